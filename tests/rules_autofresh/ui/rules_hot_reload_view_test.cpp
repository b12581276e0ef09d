/*
 * Runs the hot reload widget inside a mod manager fixture and checks when its watcher polls.
 * Polling needs both the setting switched on and the widget visible, while the widget's colour
 * follows the setting. Alpha has a rules.csv and Beta has none, so an active watcher polls one
 * file, and a newer time on Alpha's file must reach the core file.
 */
#include "rules_autofresh/ui/rules_hot_reload_view.h"

#include "mod_manager/mod_manager_test_support.h"
#include "widgets/controls/control_theme.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class RulesHotReloadViewTest : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        core = writeFile(QStringLiteral("Starsector/data/campaign/rules.csv"), "id\n");
        QFile handle(core);
        ASSERT_TRUE(handle.open(QIODevice::ReadOnly));
        ASSERT_TRUE(handle.setFileTime(longAgo, QFileDevice::FileModificationTime));
        addVariant(QStringLiteral("Alpha"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("alpha"), QStringLiteral("1.0")));
        alphaRules = writeFile(QStringLiteral("Starsector/mods/Alpha/data/campaign/rules.csv"), "id\n");
        addVariant(QStringLiteral("Beta"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("beta"), QStringLiteral("1.0")));
        // Started last, so that the core file and both mods are already on disk.
        start();
    }
    void setEnabled(bool on) {
        // Changes one field in a copy of the current settings, and waits until the update has
        // finished.
        waitForTask(container->notifier(appSettings).update([on](const Settings& settings) {
            Settings changed = settings;
            changed.isRulesHotReloadEnabled = on;
            return changed;
        }));
    }
    const QDateTime longAgo = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    QString core;
    QString alphaRules;
};

TEST_F(RulesHotReloadViewTest, WatchesTheModsRulesOnlyWhileEnabledAndShown) {
    QWidget host;
    auto* eye = new RulesHotReload(*container, /*showLabel=*/true, 20, &host);
    host.show();
    EXPECT_EQ(eye->watcher().pollCount(), 0);  // off: no polls
    EXPECT_EQ(eye->currentColor(), controlThemeData(eye).colorScheme.onSurface);

    setEnabled(true);
    ASSERT_TRUE(runUntil([&] { return eye->watcher().pollCount() == 1; }));  // Beta has no rules file
    EXPECT_EQ(eye->currentColor(), controlThemeData(eye).colorScheme.primary);
    runFor(50ms);
    writeFile(QStringLiteral("Starsector/mods/Alpha/data/campaign/rules.csv"), "id\nchanged\n");
    QFile handle(alphaRules);
    ASSERT_TRUE(handle.open(QIODevice::ReadOnly));
    // Five seconds ahead, so that the time differs from the one SetUp left even on a coarse file
    // clock.
    ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    ASSERT_TRUE(runUntil([&] { return eye->watcher().touchCount() == 1; }));
    EXPECT_GT(QFileInfo(core).lastModified(), longAgo);

    // Hiding and showing must take effect at once, hence the plain checks; the setting change
    // below is given time to arrive through the event loop.
    host.hide();
    EXPECT_EQ(eye->watcher().pollCount(), 0);
    host.show();
    EXPECT_EQ(eye->watcher().pollCount(), 1);
    setEnabled(false);
    ASSERT_TRUE(runUntil([&] { return eye->watcher().pollCount() == 0; }));
}

}  // namespace
