/*
 * Drives a store that keeps one file per mod variant in a folder named after its domain, using
 * real files below a temporary cache root. Writes are only queued, so a test queues them, calls
 * flush() to wait until they are on disk, and then compares the folder listing, the entries read
 * back and the recorded log lines. Files a test plants itself stand for corrupt, foreign or
 * misplaced cache content. The schema version passed to a read has to match the one given at the
 * write, otherwise the entry counts as a miss.
 */
#include "viewer_cache/cached_variant_store.h"

#include "models/models_test_support.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class CachedVariantStoreTest : public TempFolderTest {
protected:
    QString cacheRoot() const { return path(QStringLiteral("cache/viewer")); }
    QString domainFile(const QString& name) const { return cacheRoot() + QStringLiteral("/ships/") + name; }
    // Waits for the queued writes to finish. ASSERT_TRUE returns from this helper only, so after a
    // timeout the test is marked failed but its body still runs on.
    void flush() {
        QFuture<void> flushed = store.flush();
        ASSERT_TRUE(runUntil([&] { return flushed.isFinished(); }));
    }
    // Lines logged on the write thread reach the loggers through the event loop.
    bool loggedOnce(LogLevel level, const QString& text) const {
        // Waits for the first match, then requires that there is exactly one. A duplicate that
        // arrives after the wait has ended is not noticed.
        return runUntil([&] { return log.count(level, text) >= 1; }) && log.count(level, text) == 1;
    }

    // Every file below the cache root, relative to it.
    QStringList filesBelowRoot() const {
        QStringList files;
        QDirIterator it(cacheRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(QDir(cacheRoot()).relativeFilePath(it.next()));
        // QDirIterator promises no order, so the names are sorted, and the expected lists in the
        // tests have to be written in that same order.
        files.sort();
        return files;
    }

    LogRecorder log;
    // Declared after log and therefore destroyed before it, so the recorder is still there while
    // the store shuts down.
    CachedVariantStore store{QStringLiteral("ships"), cacheRoot()};
};

}  // namespace

TEST_F(CachedVariantStoreTest, WritesOneFilePerVariantAndReadsBackOnlyCurrentSchemaVersions) {
    CacheFingerprint fingerprint;
    // Only the first write carries a fingerprint. The other entry that is read back must therefore
    // hold std::nullopt rather than an empty fingerprint.
    fingerprint.files[QStringLiteral("data/hulls/ship_data.csv")] = 42;
    store.write(QStringLiteral("magiclib-1.5.6"), "magic", 5, fingerprint);
    // Schema version 4 while the read below asks for 5: this is the one file behind the schema
    // mismatch line.
    store.write(QStringLiteral("vic-1.0"), "vic", 4);
    store.write(QStringLiteral("lazylib-3.0"), "lazy", 5);
    flush();
    EXPECT_EQ(filesBelowRoot(),
              (QStringList{QStringLiteral("ships/lazylib-3.0.mp"), QStringLiteral("ships/magiclib-1.5.6.mp"),
                           QStringLiteral("ships/vic-1.0.mp")}));
    // Planted after the listing was compared, so it does not show up there. It makes the one
    // decode failure.
    writeFile(QStringLiteral("cache/viewer/ships/broken-1.mp"), "not msgpack");

    // Five ids give two hits: magiclib and lazylib match version 5, vic has version 4, broken-1
    // cannot be decoded and missing-2 has no file.
    const auto hits =
        store.readAll({QStringLiteral("magiclib-1.5.6"), QStringLiteral("vic-1.0"), QStringLiteral("lazylib-3.0"),
                       QStringLiteral("broken-1"), QStringLiteral("missing-2")},
                      5);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits.at(QStringLiteral("magiclib-1.5.6")), (CachedEntry{"magic", fingerprint}));
    EXPECT_EQ(hits.at(QStringLiteral("lazylib-3.0")), (CachedEntry{"lazy", std::nullopt}));
    EXPECT_EQ(
        log.count(LogLevel::info, QStringLiteral("[ships] cache: 1 file(s) skipped due to schema version mismatch.")),
        1);
    EXPECT_EQ(log.count(LogLevel::info,
                        QStringLiteral("[ships] cache: 1 file(s) skipped due to decode failure (corrupt or renamed).")),
              1);
    // Two lines in total, one per kind of skip, which shows that the absent missing-2 is passed
    // over without a line of its own.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("cache:")), 2);
}

TEST_F(CachedVariantStoreTest, WritesOfOneStoreLandInTheOrderTheyWereQueued) {
    // All twenty writes go to the same file, so the payload left at the end tells which one landed
    // last. Any order that does not end with i = 19 fails.
    for (int i = 0; i < 20; ++i) store.write(QStringLiteral("mod-1"), QByteArray::number(i), 1);
    flush();
    EXPECT_EQ(store.readAll({QStringLiteral("mod-1")}, 1).at(QStringLiteral("mod-1")).payload, "19");
}

TEST_F(CachedVariantStoreTest, TheCoreFileCountsOnlyForTheGameVersionItWasReadFrom) {
    // Nothing has been written yet, so a missing core file is an empty result and not an error.
    EXPECT_FALSE(store.readVanilla(QStringLiteral("0.97a"), 1));
    store.writeVanilla(QStringLiteral("0.97a"), "core", 1);
    flush();
    ASSERT_TRUE(QFile::exists(domainFile(QStringLiteral("_vanilla.mp"))));
    EXPECT_EQ(store.readVanilla(QStringLiteral("0.97a"), 1), (CachedEntry{"core", std::nullopt}));
    // The version of the game matches here and the schema version does not; the next line is the
    // reverse. Either difference alone makes a miss.
    EXPECT_FALSE(store.readVanilla(QStringLiteral("0.97a"), 2));
    EXPECT_FALSE(store.readVanilla(QStringLiteral("0.98a"), 1));
    // Four reads were made, but only the one for 0.98a may log this line.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("[ships] vanilla cache: game version mismatch (cached=0.97a, "
                                                       "current=0.98a), treating as miss.")),
              1);
}

TEST_F(CachedVariantStoreTest, PruningKeepsTheCoreTemporaryAndForeignFiles) {
    store.write(QStringLiteral("a-1"), "a", 1);
    store.write(QStringLiteral("b-1"), "b", 1);
    store.writeVanilla(QStringLiteral("0.98a"), "core", 1);
    flush();
    // Starts like the name of a cached variant but ends in .tmp, so pruning must leave it alone
    // even though a-1 is not in the set to keep.
    writeFile(QStringLiteral("cache/viewer/ships/a-1.mp.7.tmp"), "partial");
    writeFile(QStringLiteral("cache/viewer/ships/notes.txt"), "mine");
    writeFile(QStringLiteral("cache/viewer/weapons/c-1.mp"), "other domain");

    // The listing is compared without a flush in between, so the removal has to be complete when
    // the call returns.
    store.pruneExcept({QStringLiteral("b-1")});
    EXPECT_EQ(filesBelowRoot(), (QStringList{QStringLiteral("ships/_vanilla.mp"), QStringLiteral("ships/a-1.mp.7.tmp"),
                                             QStringLiteral("ships/b-1.mp"), QStringLiteral("ships/notes.txt"),
                                             QStringLiteral("weapons/c-1.mp")}));
    // An empty set means that no variant is kept: b-1.mp goes too, while the core file, which is
    // never named in the set, stays.
    store.pruneExcept({});
    EXPECT_EQ(filesBelowRoot(), (QStringList{QStringLiteral("ships/_vanilla.mp"), QStringLiteral("ships/a-1.mp.7.tmp"),
                                             QStringLiteral("ships/notes.txt"), QStringLiteral("weapons/c-1.mp")}));
}

// Covers ids with separators and parent references. Of the six, three become plain file names
// inside the domain folder and three are refused, and both planted files must keep their place and
// stay unread.
TEST_F(CachedVariantStoreTest, AZuliIdThatIsAPathReadsAndWritesNothingOutsideTheDomainFolder) {
    // Mod descriptors are written by hand: an id and version can hold anything.
    writeFile(QStringLiteral("cache/viewer/escape.mp"),
              CacheEnvelope{1, QStringLiteral("x"), {}, "outside", {}}.encode());
    writeFile(QStringLiteral("cache/viewer/ships/sub/inner.mp"),
              CacheEnvelope{1, QStringLiteral("x"), {}, "inner", {}}.encode());
    const QStringList ids{QStringLiteral("../escape"), QStringLiteral("sub/inner"), QStringLiteral(".."),
                          QStringLiteral("..\\up"),    QStringLiteral("/abs"),      QStringLiteral("a\\b")};
    for (const QString& id : ids) store.write(id, "written", 1);
    flush();
    // The id ".." plus ".mp" gives "...mp", an ordinary file name, and a backslash turns into an
    // underscore. The ids that contain a forward slash leave no file.
    EXPECT_EQ(filesBelowRoot(),
              (QStringList{QStringLiteral("escape.mp"), QStringLiteral("ships/...mp"), QStringLiteral("ships/.._up.mp"),
                           QStringLiteral("ships/a_b.mp"), QStringLiteral("ships/sub/inner.mp")}));
    const auto hits = store.readAll(QSet<QString>(ids.cbegin(), ids.cend()), 1);
    EXPECT_EQ(hits.size(), 3u);
    // The planted files hold "outside" and "inner", so a read that followed an id out of its
    // folder would show up by its payload.
    for (const auto& [id, entry] : hits) EXPECT_EQ(entry.payload, "written") << id.toStdString();
    EXPECT_FALSE(hits.contains(QStringLiteral("../escape")));
    EXPECT_FALSE(hits.contains(QStringLiteral("sub/inner")));
    // Three refused ids, three warnings. The lines arrive through the event loop and may come
    // later than the end of the flush, hence the wait.
    EXPECT_TRUE(
        runUntil([&] { return log.count(LogLevel::warning, QStringLiteral("[ships] cache write failed for ")) == 3; }));
}

TEST_F(CachedVariantStoreTest, AWriteThatFailsAfterItsTemporaryFileExistsLeavesNoTemporaryFile) {
    // A folder in the way of the rename: the temporary file is complete when the write fails.
    writeFile(QStringLiteral("cache/viewer/ships/mod-1.mp/occupied"), "x");
    store.write(QStringLiteral("mod-1"), "payload", 1);
    // A second write behind the failing one shows that a failure does not stop the queue.
    store.write(QStringLiteral("mod-2"), "payload", 1);
    flush();
    EXPECT_EQ(filesBelowRoot(),
              (QStringList{QStringLiteral("ships/mod-1.mp/occupied"), QStringLiteral("ships/mod-2.mp")}));
    EXPECT_TRUE(loggedOnce(LogLevel::warning, QStringLiteral("[ships] cache write failed for mod-1: ")));
}

// Stores of one domain share their target files, so their serials must differ to keep the
// temporary names apart. The final name carries no serial: "abc" is always ships/abc.mp.
TEST_F(CachedVariantStoreTest, TwoStoresOfOneDomainUseTheirOwnTemporaryNames) {
    CachedVariantStore other(QStringLiteral("ships"), cacheRoot());
    EXPECT_NE(other.serial(), store.serial());
    EXPECT_EQ(store.cacheFilePath(QStringLiteral("abc")), domainFile(QStringLiteral("abc.mp")));
}
