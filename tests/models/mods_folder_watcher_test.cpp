#include "models/mods_folder_watcher.h"

#include "support/test_support.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

class ModsFolderWatcherTest : public TempFolderTest {
protected:
    // Lets the event loop deliver the folder's reports until `count` calls arrived (or a while passed).
    void waitForCalls(qsizetype count) {
        QDeadlineTimer deadline(10000);
        while (calls.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Reports that should not come get a moment to show up.
        QDeadlineTimer settle(200);
        while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
    writeFile(QStringLiteral("mods/renamed/data/x.txt"), "x");
    waitForCalls(1);
    EXPECT_TRUE(calls.isEmpty());

    // Ending the watch ends the reports.
    watch.reset();
    QDir().mkpath(path(QStringLiteral("mods/after")));
    waitForCalls(1);
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
