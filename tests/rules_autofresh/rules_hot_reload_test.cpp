/*
 * Checks that a change to a mod's rules.csv moves the modified time of the core rules.csv forward
 * while the core's content stays as it was. The fixture dates the core file to 2020 and the mod
 * file to a minute ago, and saveModRules gives the mod file a newer time for the polling watcher
 * to notice. The tests call watch, let the event loop run, then compare touchCount, the core
 * file's time and the log.
 */
#include "rules_autofresh/rules_hot_reload.h"

#include "models/models_test_support.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class RulesHotReloadTest : public TempFolderTest {
protected:
    void SetUp() override {
        core = writeFile(QStringLiteral("game/data/campaign/rules.csv"), "id,trigger\n");
        setTime(core, long_ago);
        modRules = writeFile(QStringLiteral("game/mods/Alpha/data/campaign/rules.csv"), "id,trigger\n");
        setTime(modRules, QDateTime::currentDateTime().addSecs(-60));
    }
    // Qt sets a file time through an open handle, and ReadOnly opens it without truncating the
    // content. A failed ASSERT leaves this helper but not the test that called it.
    static void setTime(const QString& file, const QDateTime& time) {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadOnly));
        ASSERT_TRUE(handle.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // A save of the mod's file: new content, a modified time later than any before.
    void saveModRules() {
        ++saves;
        writeFile(QStringLiteral("game/mods/Alpha/data/campaign/rules.csv"), "id,trigger\nsave," + QByteArray::number(saves));
        // The rising offset keeps the times apart even when saves come faster than the file
        // system's clock ticks: the first save is dated one second ahead, the second two.
        setTime(modRules, QDateTime::currentDateTime().addSecs(saves));
    }
    QDateTime coreTime() const { return QFileInfo(core).lastModified(); }

    const QDateTime long_ago = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    QString core;
    QString modRules;
    int saves = 0;
    LogRecorder log;
};

TEST_F(RulesHotReloadTest, EachSaveOfAModsRulesTouchesTheCoreFileAndCountsOn) {
    RulesHotReloadWatcher watcher(20);
    watcher.watch({modRules}, core);
    EXPECT_EQ(watcher.pollCount(), 1);
    runFor(60ms);
    EXPECT_EQ(watcher.touchCount(), 0);
    EXPECT_EQ(coreTime(), long_ago);

    for (int expected = 1; expected <= 3; ++expected) {
        saveModRules();
        ASSERT_TRUE(runUntil([&] { return watcher.touchCount() == expected; }));
    }
    EXPECT_GT(coreTime(), QDateTime::currentDateTime().addSecs(-30));
    // The logged number is the count before the touch, so three touches log 0, 1 and 2, once each.
    for (int count = 0; count <= 2; ++count) {
        EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("touching vanilla rules.csv last modified date. Count: ") +
                                                QString::number(count)),
                  1);
    }
    QFile content(core);
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), "id,trigger\n");  // only the time changes
}

TEST_F(RulesHotReloadTest, DeletingTouchesOnceAndRestoringTouchesAgain) {
    RulesHotReloadWatcher watcher(20);
    watcher.watch({modRules}, core);
    runFor(40ms);
    QFile::remove(modRules);
    ASSERT_TRUE(runUntil([&] { return watcher.touchCount() == 1; }));
    // A file that stays away is one change: further polls of the missing file must not raise the
    // count.
    runFor(150ms);
    EXPECT_EQ(watcher.touchCount(), 1);
    saveModRules();
    ASSERT_TRUE(runUntil([&] { return watcher.touchCount() == 2; }));
}

TEST_F(RulesHotReloadTest, StoppedNothingIsPolledAndAMissingCoreFileIsStillCounted) {
    RulesHotReloadWatcher watcher(20);
    watcher.watch({modRules}, core);
    watcher.stop();
    EXPECT_EQ(watcher.pollCount(), 0);
    saveModRules();
    runFor(150ms);
    EXPECT_EQ(watcher.touchCount(), 0);
    EXPECT_EQ(coreTime(), long_ago);

    // Without a core path the change is still counted, but no file is touched.
    watcher.watch({modRules}, std::nullopt);
    runFor(40ms);
    saveModRules();
    ASSERT_TRUE(runUntil([&] { return watcher.touchCount() == 1; }));
    EXPECT_EQ(coreTime(), long_ago);
}

TEST_F(RulesHotReloadTest, OnlyVariantsWithARulesFileAreWatched) {
    ModVariant withRules;
    withRules.modFolder = path(QStringLiteral("game/mods/Alpha"));
    ModVariant without;
    without.modFolder = path(QStringLiteral("game/mods/Beta"));
    EXPECT_EQ(modRulesFiles({without, withRules}), QStringList{modRules});
}

}  // namespace
