#include "launcher/ui/launch_precheck_dialog.h"

#include "launcher/game_launch.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "utils/platform/fake_platform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class LaunchPrecheckDialogTest : public ModManagerWindowFixture {
protected:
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
        ASSERT_TRUE(runUntil([this] {
            return !performLaunchPrecheck(waitForTask(currentLaunchPrecheckInputs(*container))).isEmpty();
        }));
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("launchPrecheckDialog")) delete widget;
        }
        forgetRecentLaunchForTests();
        ModManagerWindowFixture::TearDown();
    }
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
    waitForTask(launchGame(*container, window.get()));
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Launch Precheck Failed"));
    const QList<QLabel*> messages = dialog->findChildren<QLabel*>(QStringLiteral("precheckMessage"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first()->text(), QStringLiteral("Dependency LazyLib is disabled"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("precheckMod"))->text(), QStringLiteral("alpha 1.0"));
    EXPECT_TRUE(platform->starts.empty());

    QPointer<QDialog> guarded(dialog);
    auto* fix = dialog->findChild<QPushButton*>(QStringLiteral("precheckFix"));
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->text(), QStringLiteral("Enable"));
    fix->click();
    ASSERT_TRUE(runUntil([&] { return guarded.isNull() || !guarded->isVisible(); }));
    EXPECT_TRUE(enabledIdsOnDisk().contains(QStringLiteral("lazylib")));
    EXPECT_TRUE(platform->starts.empty());  // the user launches again
}

TEST_F(LaunchPrecheckDialogTest, LaunchAnywayLaunchesAndTheDialogStays) {
    waitForTask(launchGame(*container, window.get()));
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("precheckLaunchAnyway"))->click();
    ASSERT_TRUE(runUntil([&] { return platform->starts.size() == 1; }));
    EXPECT_EQ(platform->starts.front().program, game + QStringLiteral("/starsector.sh"));
    EXPECT_TRUE(platform->starts.front().arguments.isEmpty());
    EXPECT_EQ(platform->starts.front().workingFolder, game);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LaunchPrecheckDialogTest, WithThePrecheckOffTheGameStartsAtOnce) {
    setPrecheck(false);
    waitForTask(launchGame(*container, window.get()));
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_EQ(platform->starts.size(), 1u);
}

}  // namespace
