#include "models/mods_folder_watcher.h"

#include "support/test_support.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>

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

}  // namespace
