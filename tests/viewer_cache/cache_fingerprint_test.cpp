/*
 * Records what a parser read from a mod folder, changes the disk and asks whether the record still
 * holds. ParseRecorder gathers file times and folder listings, build() turns them into a
 * CacheFingerprint with paths relative to the source, and isUnchanged() compares that with the
 * folder again. File times and the names in listings count; the content of a file does not.
 */
#include "viewer_cache/cache_fingerprint.h"

#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class CacheFingerprintTest : public TempFolderTest {
protected:
    // Also called by a test to repair the folder between its cases. It writes the four files again
    // but removes nothing that a case has added.
    void SetUp() override {
        root = path(QStringLiteral("mod"));
        writeFile(QStringLiteral("mod/data/hulls/ship_data.csv"), "id\n");
        writeFile(QStringLiteral("mod/data/hulls/a.ship"), "{}");
        writeFile(QStringLiteral("mod/data/hulls/skins/b.skin"), "{}");
        writeFile(QStringLiteral("mod/data/weapons/w.wpn"), "{}");
    }

    // What a parser of hulls records: the table, and the hull folder listed recursively.
    CacheFingerprint recordHulls() const {
        ParseRecorder recorder(root);
        const QString hulls = root + QStringLiteral("/data/hulls");
        recorder.file(hulls + QStringLiteral("/ship_data.csv"));
        recorder.directory(hulls, listFolderEntries(hulls, true), true);
        // build() gives nothing when nothing was recorded; the folder record made above rules that
        // out here.
        return *recorder.build();
    }

    // The file has to be open for its time to be set. ReadWrite keeps the content, where WriteOnly
    // alone would cut it to nothing. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    static void setModified(const QString& file, qint64 milliseconds) {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            handle.setFileTime(QDateTime::fromMSecsSinceEpoch(milliseconds), QFileDevice::FileModificationTime));
    }

    QString root;
};

}  // namespace

TEST_F(CacheFingerprintTest, RecordsPathsRelativeToTheSourceWithSortedListings) {
    setModified(root + QStringLiteral("/data/hulls/ship_data.csv"), 1700000000123);
    const CacheFingerprint fingerprint = recordHulls();
    EXPECT_EQ(fingerprint.files,
              (std::map<QString, qint64>{{QStringLiteral("data/hulls/ship_data.csv"), 1700000000123}}));
    ASSERT_EQ(fingerprint.dirs.size(), 1u);
    const RecordedDirectory& hulls = fingerprint.dirs.at(QStringLiteral("data/hulls"));
    EXPECT_TRUE(hulls.recursive);
    // Folders are entries too, hence "skins" beside "skins/b.skin", and the names are relative to
    // the recorded folder, not to the source.
    EXPECT_EQ(hulls.entries, (QStringList{QStringLiteral("a.ship"), QStringLiteral("ship_data.csv"),
                                          QStringLiteral("skins"), QStringLiteral("skins/b.skin")}));
    EXPECT_EQ(CacheFingerprint::tryDecode(fingerprint.toEncodable()), fingerprint);
}

TEST_F(CacheFingerprintTest, NothingRecordedBuildsNoFingerprintAndAVanishedFileIsLeftOut) {
    ParseRecorder recorder(root);
    EXPECT_FALSE(recorder.build());
    recorder.file(root + QStringLiteral("/data/missing.csv"));
    // The missing table has no time to record, so the recorder is as empty as before the call.
    EXPECT_FALSE(recorder.build());
}

TEST_F(CacheFingerprintTest, ARecursiveRecordOfAFolderIsNotReplacedByAShallowOne) {
    const QString hulls = root + QStringLiteral("/data/hulls");
    ParseRecorder deepFirst(root);
    deepFirst.directory(hulls, listFolderEntries(hulls, true), true);
    deepFirst.directory(hulls, listFolderEntries(hulls, false));
    EXPECT_TRUE(deepFirst.build()->dirs.at(QStringLiteral("data/hulls")).recursive);
    // The recursive listing has a.ship, ship_data.csv, skins and skins/b.skin; the shallow one
    // would have only 3 entries.
    EXPECT_EQ(deepFirst.build()->dirs.at(QStringLiteral("data/hulls")).entries.size(), 4);

    ParseRecorder shallowFirst(root);
    shallowFirst.directory(hulls, listFolderEntries(hulls, false));
    shallowFirst.directory(hulls, listFolderEntries(hulls, true), true);
    EXPECT_TRUE(shallowFirst.build()->dirs.at(QStringLiteral("data/hulls")).recursive);
}

TEST_F(CacheFingerprintTest, SeesEveryChangeToWhatWasRecordedAndNothingElse) {
    const struct {
        const char* name;
        std::function<void()> change;
        bool unchanged;
    } cases[] = {
        {"nothing", [] {}, true},
        {"a file outside what was read", [this] { writeFile(QStringLiteral("mod/data/weapons/x.wpn"), "{}"); }, true},
        {"new content, same time",
         [this] {
             const QString file = root + QStringLiteral("/data/hulls/ship_data.csv");
             // The old time is read before the write and set again after it, so only the content
             // differs. A change that keeps the time goes unseen.
             const QDateTime time = QFileInfo(file).lastModified();
             writeFile(QStringLiteral("mod/data/hulls/ship_data.csv"), "id,name\n");
             setModified(file, time.toMSecsSinceEpoch());
         },
         true},
        {"the table touched",
         [this] { setModified(root + QStringLiteral("/data/hulls/ship_data.csv"), 1600000000000); }, false},
        {"a hull added deep down", [this] { writeFile(QStringLiteral("mod/data/hulls/skins/c.skin"), "{}"); }, false},
        {"a hull removed", [this] { QFile::remove(root + QStringLiteral("/data/hulls/a.ship")); }, false},
        {"the table removed", [this] { QFile::remove(root + QStringLiteral("/data/hulls/ship_data.csv")); }, false},
        {"the whole folder removed", [this] { QDir(root + QStringLiteral("/data")).removeRecursively(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded anew for each case, because files added by earlier ones, such as x.wpn and
        // c.skin, stay on the disk and have to belong to the starting state.
        const CacheFingerprint fingerprint = recordHulls();
        c.change();
        EXPECT_EQ(fingerprint.isUnchanged(root), c.unchanged);
        SetUp();
    }
}

TEST_F(CacheFingerprintTest, ADeletedFolderIsUnchangedOnlyWhenItWasRecordedEmpty) {
    // Writing a file and removing it leaves its parent folder behind, empty.
    writeFile(QStringLiteral("mod/data/empty/.keep"), "");
    QFile::remove(root + QStringLiteral("/data/empty/.keep"));
    ParseRecorder recorder(root);
    const QString empty = root + QStringLiteral("/data/empty");
    const QString weapons = root + QStringLiteral("/data/weapons");
    recorder.directory(empty, listFolderEntries(empty, false));
    recorder.directory(weapons, listFolderEntries(weapons, false));
    const CacheFingerprint both = *recorder.build();
    ASSERT_TRUE(QDir(empty).removeRecursively());
    CacheFingerprint emptyOnly = both;
    emptyOnly.dirs.erase(QStringLiteral("data/weapons"));
    // A folder that is gone lists as empty, which equals what was recorded for it.
    EXPECT_TRUE(emptyOnly.isUnchanged(root));
    ASSERT_TRUE(QDir(weapons).removeRecursively());
    // The weapons folder was recorded with w.wpn, so its empty listing now differs.
    EXPECT_FALSE(both.isUnchanged(root));
}

TEST_F(CacheFingerprintTest, ALinkToItsOwnParentIsListedOnceAndTheCheckEnds) {
    const QString hulls = root + QStringLiteral("/data/hulls");
    // A relative link is resolved from the folder it lies in: "skins/up" leads back to hulls,
    // where the listing starts, and "loop" leads to data, the parent of hulls.
    ASSERT_EQ(::symlink("..", QFile::encodeName(hulls + QStringLiteral("/skins/up")).constData()), 0);
    ASSERT_EQ(::symlink("../../data", QFile::encodeName(hulls + QStringLiteral("/loop")).constData()), 0);
    const CacheFingerprint fingerprint = recordHulls();
    const QStringList& entries = fingerprint.dirs.at(QStringLiteral("data/hulls")).entries;
    EXPECT_TRUE(entries.contains(QStringLiteral("skins/up")));
    EXPECT_TRUE(entries.contains(QStringLiteral("loop")));
    // "loop" leads to data/, a folder not yet listed: its weapons are followed, its hulls not again.
    EXPECT_TRUE(entries.contains(QStringLiteral("loop/weapons/w.wpn")));
    // The link itself is an entry, but its target is the folder already being listed, so nothing
    // below it is repeated.
    EXPECT_FALSE(entries.contains(QStringLiteral("skins/up/a.ship")));
    // The check lists the folder again, so it too has to end at the links and come to the same
    // entries.
    EXPECT_TRUE(fingerprint.isUnchanged(root));
}
