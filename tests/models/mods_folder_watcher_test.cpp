#include "models/mods_folder_watcher.h"

#include "support/test_support.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ModsFolderWatcherTest : public TempFolderTest {
protected:
    // Lets the event loop deliver the folder's reports until `count` calls arrived (or a while passed).
    void waitForCalls(qsizetype count) {
        runUntil([&] { return calls.size() >= count; });
        // Reports that should not come get a moment to show up.
        runFor(std::chrono::milliseconds(200));
    }
    // A change that must not be reported: a second watch on `folder` sees it, and then the
    // reports that should not come get the same moment.
    void changeSeenByAWitness(const QString& folder, const std::function<void()>& change) {
        QList<QStringList> witnessed;
        auto witness =
            addModsFolderFileWatcher(folder, [&witnessed](const QStringList& files) { witnessed.append(files); });
        change();
        EXPECT_TRUE(runUntil([&] { return !witnessed.isEmpty(); }));
        runFor(std::chrono::milliseconds(200));
    }
    QList<QStringList> calls;
};

TEST_F(ModsFolderWatcherTest, EachCreationAndDeletionIsReportedOnItsOwn) {
    QDir().mkpath(path(QStringLiteral("mods/old")));
    auto watch = addModsFolderFileWatcher(path(QStringLiteral("mods")), [this](const QStringList& files) { calls.append(files); });

    QDir().mkpath(path(QStringLiteral("mods/new")));
    waitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{path(QStringLiteral("mods/new"))});

    calls.clear();
    QDir(path(QStringLiteral("mods/old"))).removeRecursively();
    waitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{path(QStringLiteral("mods/old"))});

    // A rename: the old name goes, the new one comes.
    calls.clear();
    QDir(path(QStringLiteral("mods"))).rename(QStringLiteral("new"), QStringLiteral("renamed"));
    waitForCalls(2);
    EXPECT_EQ(calls, (QList<QStringList>{{path(QStringLiteral("mods/new"))}, {path(QStringLiteral("mods/renamed"))}}));

    // Changes deep inside a mod folder are not the mods folder's.
    calls.clear();
    changeSeenByAWitness(path(QStringLiteral("mods/renamed")),
                         [&] { writeFile(QStringLiteral("mods/renamed/data/x.txt"), "x"); });
    EXPECT_TRUE(calls.isEmpty());

    // Ending the watch ends the reports.
    watch.reset();
    changeSeenByAWitness(path(QStringLiteral("mods")), [&] { QDir().mkpath(path(QStringLiteral("mods/after"))); });
    EXPECT_TRUE(calls.isEmpty());
}

// Sets an entry's modification time, as an unpacker that keeps the archive's times would.
void setModified(const QString& file, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

TEST_F(ModsFolderWatcherTest, TheDatedListingHoldsEveryEntryWithWhatItPointsTo) {
    QDir().mkpath(path(QStringLiteral("mods/Alpha")));
    QDir().mkpath(path(QStringLiteral("mods/.hidden")));
    writeFile(QStringLiteral("mods/enabled_mods.json"), "12345");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("mods/Alpha")), path(QStringLiteral("mods/linked"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("mods/dangling"))));
    setModified(path(QStringLiteral("mods/Alpha")), 1'700'000'000);

    const std::optional<DatedFolderListing> listing = datedFolderListing(path(QStringLiteral("mods")));
    ASSERT_TRUE(listing.has_value());
    QStringList names = listing->keys();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".hidden"), QStringLiteral("Alpha"), QStringLiteral("dangling"),
                                  QStringLiteral("enabled_mods.json"), QStringLiteral("linked")}));
    EXPECT_TRUE(listing->value(QStringLiteral("Alpha")).isFolder);
    EXPECT_EQ(listing->value(QStringLiteral("Alpha")).modifiedNs, 1'700'000'000LL * 1'000'000'000);
    EXPECT_TRUE(listing->value(QStringLiteral("linked")).isFolder);
    EXPECT_EQ(listing->value(QStringLiteral("linked")), listing->value(QStringLiteral("Alpha")));
    EXPECT_FALSE(listing->value(QStringLiteral("dangling")).isFolder);
    EXPECT_FALSE(listing->value(QStringLiteral("enabled_mods.json")).isFolder);
    EXPECT_EQ(listing->value(QStringLiteral("enabled_mods.json")).size, 5);

    int error = 0;
    EXPECT_FALSE(datedFolderListing(path(QStringLiteral("missing")), &error).has_value());
    EXPECT_EQ(error, ENOENT);
}

// The scan lists the mods folder on its worker and the watch starts later from that listing:
// what changed in between is reported once the watch starts, as if it had been watching.
TEST_F(ModsFolderWatcherTest, AChangeBetweenTheBaselineAndTheStartIsReported) {
    QDir().mkpath(path(QStringLiteral("mods/Old")));
    QDir().mkpath(path(QStringLiteral("mods/Kept")));
    QDir().mkpath(path(QStringLiteral("mods/Touched")));
    setModified(path(QStringLiteral("mods/Touched")), 1'600'000'000);
    const std::optional<DatedFolderListing> baseline = datedFolderListing(path(QStringLiteral("mods")));
    ASSERT_TRUE(baseline.has_value());

    QDir().mkpath(path(QStringLiteral("mods/New")));
    ASSERT_TRUE(QDir(path(QStringLiteral("mods/Old"))).removeRecursively());
    setModified(path(QStringLiteral("mods/Touched")), 1'600'000'100);
    auto watch = addModsFolderFileWatcher(path(QStringLiteral("mods")), *baseline,
                                          [this](const QStringList& files) { calls.append(files); });
    waitForCalls(3);
    EXPECT_EQ(calls, (QList<QStringList>{{path(QStringLiteral("mods/New"))},
                                         {path(QStringLiteral("mods/Old"))},
                                         {path(QStringLiteral("mods/Touched"))}}));

    // Later changes are compared with what was reported, not with the baseline.
    calls.clear();
    QDir().mkpath(path(QStringLiteral("mods/Later")));
    waitForCalls(1);
    EXPECT_EQ(calls, QList<QStringList>{{path(QStringLiteral("mods/Later"))}});
}

TEST_F(ModsFolderWatcherTest, AWatchStartedFromACurrentListingReportsOnlyLaterChanges) {
    QDir().mkpath(path(QStringLiteral("mods/Alpha")));
    writeFile(QStringLiteral("mods/enabled_mods.json"), "{}");
    auto watch =
        addModsFolderFileWatcher(path(QStringLiteral("mods")), *datedFolderListing(path(QStringLiteral("mods"))),
                                 [this](const QStringList& files) { calls.append(files); });
    QDir().mkpath(path(QStringLiteral("mods/Beta")));
    waitForCalls(1);
    EXPECT_EQ(calls, QList<QStringList>{{path(QStringLiteral("mods/Beta"))}});
}

// The folder is listed again on a worker, one listing at a time: reports that come while one
// is taken are neither lost nor passed on twice.
TEST_F(ModsFolderWatcherTest, ABurstOfChangesIsReportedOnceEachWhileListingsRunOneAtATime) {
    QDir().mkpath(path(QStringLiteral("mods")));
    auto watch =
        addModsFolderFileWatcher(path(QStringLiteral("mods")), *datedFolderListing(path(QStringLiteral("mods"))),
                                 [this](const QStringList& files) { calls.append(files); });
    QList<QStringList> expected;
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("mods/Mod%1").arg(i, 2, 10, QLatin1Char('0'));
        QDir().mkpath(path(name));
        expected.append(QStringList{path(name)});
        // The event loop runs between some of them, so reports arrive while a listing is out.
        if (i % 7 == 0) QCoreApplication::processEvents();
    }
    waitForCalls(expected.size());
    QList<QStringList> sorted = calls;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
}

TEST_F(ModsFolderWatcherTest, AWatchEndedWhileItsFirstListingRunsReportsNothing) {
    QDir().mkpath(path(QStringLiteral("mods/Old")));
    const DatedFolderListing baseline = *datedFolderListing(path(QStringLiteral("mods")));
    ASSERT_TRUE(QDir(path(QStringLiteral("mods/Old"))).removeRecursively());
    auto watch = addModsFolderFileWatcher(path(QStringLiteral("mods")), baseline,
                                          [this](const QStringList& files) { calls.append(files); });
    watch.reset();
    changeSeenByAWitness(path(QStringLiteral("mods")), [&] { QDir().mkpath(path(QStringLiteral("mods/after"))); });
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
