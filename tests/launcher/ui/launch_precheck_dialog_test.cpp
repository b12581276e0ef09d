/*
 * Tests the dialog that launchGame() shows when the precheck finds problems, with a real window
 * and a fake platform that records starts. SetUp() arranges one lasting problem: Alpha is enabled
 * while LazyLib, which it needs, is not. The tests then press the dialog's buttons and keys and
 * look at three things: whether the dialog stays, what reached the disk and how many games were
 * started. Much of this happens through the event loop, so results are awaited with runUntil().
 */
#include "launcher/ui/launch_precheck_dialog.h"

#include "halyx/state/mod_state.h"
#include "launcher/game_launch.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LaunchPrecheckDialogTest : public ModManagerWindowFixture {
protected:
    // Alpha names LazyLib as a dependency, but only alpha goes into the enabled mods, which gives
    // the one problem. The mod folders and files are written before start(), so the window finds
    // them when it loads.
    void SetUp() override {
        ModManagerWindowFixture::SetUp();
        forgetRecentLaunchForTests();
        addVariant(QStringLiteral("Alpha"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("alpha"), QStringLiteral("1.0"),
                           QStringLiteral(R"([{"id": "lazylib", "name": "LazyLib"}])")));
        addVariant(QStringLiteral("LazyLib"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("lazylib"), QStringLiteral("3.0")));
        writeEnabledMods({QStringLiteral("alpha")});
        writeFile(QStringLiteral("Starsector/starsector.sh"), "#!/bin/sh\n");
        start();
        // The compatibility results arrive some time after the start. A launch before that would
        // find no problem and show no dialog.
        ASSERT_TRUE(runUntil([this] {
            return !performLaunchPrecheck(waitForTask(currentLaunchPrecheckInputs(*container))).isEmpty();
        }));
    }
    void TearDown() override {
        // Some tests leave the dialog open. It is deleted before the base fixture ends, because it
        // was created with that fixture's container and window.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("launchPrecheckDialog")) delete widget;
        }
        forgetRecentLaunchForTests();
        ModManagerWindowFixture::TearDown();
    }
    // Visibility counts too, since a dialog that has been closed can live on until it is deleted.
    // Gives null when none is shown.
    QDialog* shownDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("launchPrecheckDialog") && widget->isVisible()) {
                return qobject_cast<QDialog*>(widget);
            }
        }
        return nullptr;
    }
    void setPrecheck(bool on) {
        waitForTask(container->notifier(appSettings).update([on](const Settings& settings) {
            Settings changed = settings;
            changed.enableLauncherPrecheck = on;
            return changed;
        }));
    }
    FakePlatformScope platform;
};

TEST_F(LaunchPrecheckDialogTest, ProblemsShowTheDialogAndAFixClosesItWithoutLaunching) {
    // The dialog is looked up once this task is done, so launchGame() must not wait for the user
    // to answer it.
    waitForTask(launchGame(*container, window.get()));
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Launch Precheck Failed"));
    const QList<QLabel*> messages = dialog->findChildren<QLabel*>(QStringLiteral("precheckMessage"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first()->text(), QStringLiteral("Dependency LazyLib is disabled"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("precheckMod"))->text(), QStringLiteral("alpha 1.0"));
    EXPECT_TRUE(platform->starts.empty());

    // Becomes null when the dialog is deleted, so the wait below works whether closing hides it or
    // destroys it.
    QPointer<QDialog> guarded(dialog);
    auto* fix = dialog->findChild<QPushButton*>(QStringLiteral("precheckFix"));
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->text(), QStringLiteral("Enable"));
    // The theme's outlined kind, clicked as a user clicks it.
    EXPECT_NE(qobject_cast<HalyxOutlinedButton*>(fix), nullptr);
    QTest::mouseClick(fix, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return guarded.isNull() || !guarded->isVisible(); }));
    // The fix must have reached the enabled mods file and not just the state in memory.
    EXPECT_TRUE(enabledIdsOnDisk().contains(QStringLiteral("lazylib")));
    EXPECT_TRUE(platform->starts.empty());  // the user launches again
}

TEST_F(LaunchPrecheckDialogTest, LaunchAnywayLaunchesAndTheDialogStays) {
    waitForTask(launchGame(*container, window.get()));
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("precheckLaunchAnyway"))->click();
    // The click only sets the launch going; the start is recorded later, from the event loop.
    ASSERT_TRUE(runUntil([&] { return platform->starts.size() == 1; }));
    EXPECT_EQ(platform->starts.front().program, game + QStringLiteral("/starsector.sh"));
    EXPECT_TRUE(platform->starts.front().arguments.isEmpty());
    EXPECT_EQ(platform->starts.front().workingFolder, game);
    EXPECT_TRUE(dialog->isVisible());
}

// Follows the button through one game: disabled after the start, still disabled while the game is
// reported as running, and enabled again once it is reported as ended. Only then may a second
// start happen.
TEST_F(LaunchPrecheckDialogTest, LaunchAnywayStartsOneGameUntilThatGameHasEnded) {
    waitForTask(launchGame(*container, window.get()));
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto* anyway = dialog->findChild<QPushButton*>(QStringLiteral("precheckLaunchAnyway"));
    QTest::mouseClick(anyway, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return platform->starts.size() == 1; }));
    // A launch made a while ago, whose game is still starting: the recent-launch guard is over.
    forgetRecentLaunchForTests();
    // With the recent launch forgotten, it is the disabled button that keeps this click from
    // starting a second game.
    QTest::mouseClick(anyway, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(platform->starts.size(), 1u);
    EXPECT_FALSE(anyway->isEnabled());
    EXPECT_TRUE(dialog->isVisible());

    // The running state is set by hand, standing in for the check that would notice the game.
    auto& running = container->notifier(ModState::gameRunningChecker);
    running.setData(GameRunningCheck{GameRunningState::running});
    EXPECT_FALSE(anyway->isEnabled());
    running.setData(GameRunningCheck{GameRunningState::notRunning});
    EXPECT_TRUE(anyway->isEnabled());
    QTest::mouseClick(anyway, Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return platform->starts.size() == 2; }));
}

TEST_F(LaunchPrecheckDialogTest, WithManyProblemsTheListScrollsAndLaunchAnywayStaysInView) {
    const QList<LaunchPrecheckError> one = performLaunchPrecheck(waitForTask(currentLaunchPrecheckInputs(*container)));
    ASSERT_EQ(one.size(), 1);
    // The same problem 300 times makes a list far too tall for the dialog without scrolling.
    QPointer<QDialog> dialog =
        createLaunchPrecheckDialog(*container, window.get(), QList<LaunchPrecheckError>(300, one.first()));
    showDialog(dialog);
    // As on X without a window manager: the focus would stay with the window behind.
    window->activateWindow();
    ASSERT_TRUE(runUntil([&] { return dialog->isVisible(); }));
    auto* anyway = dialog->findChild<QPushButton*>(QStringLiteral("precheckLaunchAnyway"));
    EXPECT_FALSE(anyway->visibleRegion().isEmpty());
    // Maps the button's rectangle into the dialog's coordinates; a button pushed below the lower
    // edge would fail here.
    EXPECT_TRUE(dialog->rect().contains(QRect(anyway->mapTo(dialog.data(), QPoint(0, 0)), anyway->size())));
    auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("precheckScroll"));
    ASSERT_NE(scroll, nullptr);
    // A maximum above 0 means the content is taller than the visible part, so the list really
    // scrolls.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(dialog->height(), dialog->screen()->availableGeometry().height());

    // The keys reach the dialog as it opens; Escape dismisses it and starts nothing.
    ASSERT_TRUE(runUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == dialog || dialog->isAncestorOf(focus));
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(runUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    EXPECT_TRUE(platform->starts.empty());
}

// The same problem still exists here, so the missing dialog is due to the setting alone.
TEST_F(LaunchPrecheckDialogTest, WithThePrecheckOffTheGameStartsAtOnce) {
    setPrecheck(false);
    waitForTask(launchGame(*container, window.get()));
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_EQ(platform->starts.size(), 1u);
}

}  // namespace
