/*
 * Drives an OnboardingCarousel through its child widgets, looked up by object name, and checks
 * which answers reach the stored settings and when its buttons can be used. Each test builds a
 * local dialog on the fixture's container and reads or writes settings through that same
 * container, so both sides work on one state. A setting the dialog should open with has to be
 * stored before the dialog is constructed.
 */
#include "halyx/app_settings_notifier.h"
#include "halyx/settings_test_support.h"
#include "halyx_app.h"
#include "onboarding/onboarding_carousel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class OnboardingCarouselTest : public SettingsFolderTest {
protected:
    template <class W>
    W* child(const OnboardingCarousel& dialog, const char* name) {
        // findChild gives null when no child has both this name and type W, and most callers use
        // the result directly, so a renamed widget crashes the test.
        return dialog.findChild<W*>(QString::fromLatin1(name));
    }
    // A member outlives the dialogs, which are locals of the test bodies and hold on to it.
    ProviderContainer container;
};

TEST_F(OnboardingCarouselTest, TheCloseButtonStoresOnlyThatCrashReportsAreOff) {
    const Settings before = container.read(appSettings);
    OnboardingCarousel dialog(container, nullptr);
    dialog.show();
    child<QLineEdit>(dialog, "gameFolderField")->setText(QStringLiteral("/somewhere"));
    child<QRadioButton>(dialog, "allowReporting")->click();
    child<QToolButton>(dialog, "onboardingClose")->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    const Settings after = container.read(appSettings);
    EXPECT_EQ(after.allowCrashReporting, false);
    // With the one expected change put back, the whole objects must match, so a stored
    // "/somewhere" would fail here.
    EXPECT_EQ(after.copyWith([&](Settings& s) { s.allowCrashReporting = before.allowCrashReporting; }), before);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(OnboardingCarouselTest, ReopenedWithOneVersionKeptTheCountIsDisabledAndShowsNoLimit) {
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.keepLastNVersions = 1; });
    }));
    OnboardingCarousel dialog(container, nullptr);
    EXPECT_TRUE(child<QRadioButton>(dialog, "keepOneVersion")->isChecked());
    auto* count = child<QComboBox>(dialog, "versionCount");
    EXPECT_FALSE(count->isEnabledTo(&dialog));
    EXPECT_EQ(count->currentText(), QStringLiteral(" ∞"));
    // Choosing "keep all" enables the count; choosing one again keeps 1 whatever it shows.
    child<QRadioButton>(dialog, "keepAllVersions")->click();
    EXPECT_TRUE(count->isEnabledTo(&dialog));
    count->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it by hand; index 4 stands for 6 versions.
    emit count->activated(4);
    EXPECT_EQ(dialog.answers().versionCount, 6);
    child<QRadioButton>(dialog, "keepOneVersion")->click();
    EXPECT_FALSE(dialog.answers().keepSeveralVersions);
    EXPECT_EQ(applyOnboardingAnswers(Settings(), dialog.answers()).keepLastNVersions, 1);
}

TEST_F(OnboardingCarouselTest, NextAndFinishWaitForAGameFolderAndEscapeDoesNotLeave) {
    OnboardingCarousel dialog(container, nullptr);
    dialog.show();
    auto* next = child<QPushButton>(dialog, "onboardingNext");
    EXPECT_FALSE(next->isEnabled());
    // Goes there directly, since Next is still disabled without a folder.
    dialog.goToPage(2);
    EXPECT_FALSE(child<QPushButton>(dialog, "onboardingFinish")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(dialog, "onboardingBack")->isVisible());
    dialog.goToPage(0);
    EXPECT_FALSE(child<QPushButton>(dialog, "onboardingBack")->isVisible());

    writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
    child<QLineEdit>(dialog, "gameFolderField")->setText(path(QStringLiteral("game")));
    EXPECT_TRUE(next->isEnabled());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
