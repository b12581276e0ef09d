#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx_app.h"
#include "l10n/app_localizations.h"
#include "onboarding/onboarding_carousel.h"
#include "widgets/link_icon.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class OnboardingCarouselTest : public SettingsFolderTest {
protected:
    template <class W>
    W* child(const OnboardingCarousel& dialog, const char* name) {
        return dialog.findChild<W*>(QString::fromLatin1(name));
    }
    void TearDown() override {
        retireDrained(std::move(ownedContainer));
        SettingsFolderTest::TearDown();
    }
    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *ownedContainer;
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

// The hint line is italic in English; Chinese has no italic face, so it stays upright there.
TEST_F(OnboardingCarouselTest, TheHintIsItalicOnlyWhereTheLanguageHasItalics) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese);
        applyAppLocale(chinese ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English));
        OnboardingCarousel dialog(container, nullptr);
        const auto* hint = child<QLabel>(dialog, "onboardingHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->font().italic(), !chinese);
    }
    AppLocalizationsSync::resetForTests();
}

// With no folder typed yet, the system's folder picker opens in the home folder, not in the
// working folder the program was started from.
TEST_F(OnboardingCarouselTest, BrowseOpensThePickerInTheHomeFolder) {
    ASSERT_NE(QDir::homePath(), QDir::currentPath());
    OnboardingCarousel dialog(container, nullptr);
    dialog.show();
    QString openedIn;
    // Runs inside the picker's own event loop, once it shows.
    const std::function<void()> answer = [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (picker == nullptr || !picker->isVisible()) {
            QTimer::singleShot(0, answer);
            return;
        }
        openedIn = picker->directory().absolutePath();
        picker->reject();
    };
    QTimer::singleShot(0, answer);
    child<QToolButton>(dialog, "gameFolderBrowse")->click();
    EXPECT_EQ(QDir(openedIn).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
    EXPECT_TRUE(child<QLineEdit>(dialog, "gameFolderField")->text().isEmpty());
}

}  // namespace

namespace {

// Drives every animation by hand: time moves only when the test says so.
class ManualAnimationClock final : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    void advanceBy(qint64 ms) {
        elapsed_ += ms;
        advance();
    }
    qint64 elapsed() const override { return elapsed_; }
    // Lets animations just started join the clock: they start from the event loop, and the
    // first tick after a start only sets the clock's origin.
    void settle() {
        // Starting takes two queued steps (the animation's timer, then the clock's timers).
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        advanceBy(0);
    }

private:
    qint64 elapsed_ = 0;
};

TEST_F(OnboardingCarouselTest, OpensWithAShortFadeAndBackAndNextSlideToTheirPage) {
    ManualAnimationClock clock;
    writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
    OnboardingCarousel dialog(container, nullptr);
    dialog.resize(640, 560);
    dialog.show();
    clock.settle();

    QPropertyAnimation* open = dialog.openAnimation();
    EXPECT_EQ(open->duration(), 100);
    EXPECT_EQ(open->easingCurve().type(), QEasingCurve::OutQuad);  // decelerating
    EXPECT_EQ(open->state(), QAbstractAnimation::Running);
    clock.advanceBy(50);
    EXPECT_GT(open->currentValue().toDouble(), 0.5);  // more than half there at half time
    EXPECT_LT(open->currentValue().toDouble(), 1.0);
    clock.advanceBy(60);
    EXPECT_EQ(open->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(dialog.windowOpacity(), 1.0);

    child<QLineEdit>(dialog, "gameFolderField")->setText(path(QStringLiteral("game")));
    auto* pages = child<QStackedWidget>(dialog, "onboardingPages");
    QWidget* first = pages->widget(0);
    QWidget* second = pages->widget(1);
    child<QPushButton>(dialog, "onboardingNext")->click();
    clock.settle();
    QVariantAnimation* slide = dialog.slideAnimation();
    EXPECT_EQ(slide->duration(), 300);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(dialog.currentPage(), 1);  // the index follows at once
    EXPECT_EQ(dialog.restingPage(), 0);
    clock.advanceBy(150);
    // Half way through an ease-in-out: both pages are in view, each half shifted to the left.
    EXPECT_NEAR(first->x(), -pages->width() / 2, 2);
    EXPECT_NEAR(second->x(), pages->width() / 2, 2);
    EXPECT_TRUE(second->isVisible());
    clock.advanceBy(30);
    EXPECT_EQ(dialog.restingPage(), 0);
    clock.advanceBy(130);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(dialog.restingPage(), 1);
    EXPECT_EQ(second->x(), 0);
    EXPECT_FALSE(first->isVisible());

    // Back in the middle of a slide: the slide jumps to its end, then the way back begins.
    child<QPushButton>(dialog, "onboardingNext")->click();
    clock.settle();
    clock.advanceBy(100);
    EXPECT_EQ(dialog.currentPage(), 2);
    EXPECT_TRUE(child<QPushButton>(dialog, "onboardingFinish")->isVisible());
    child<QPushButton>(dialog, "onboardingBack")->click();
    EXPECT_EQ(dialog.restingPage(), 2);
    EXPECT_EQ(dialog.currentPage(), 1);
    clock.settle();
    clock.advanceBy(150);
    // Going back slides the other way: the page on the left comes in.
    EXPECT_NEAR(pages->widget(1)->x(), -pages->width() / 2, 2);
    clock.advanceBy(200);
    EXPECT_EQ(dialog.restingPage(), 1);
    EXPECT_EQ(dialog.currentPage(), 1);
    EXPECT_EQ(pages->widget(1)->x(), 0);
}

TEST_F(OnboardingCarouselTest, TheInstallLinkPageShowsADrawnLinkIcon) {
    OnboardingCarousel dialog(container, nullptr);
    dialog.show();
    QWidget* page = dialog.findChild<QStackedWidget*>(QStringLiteral("onboardingPages"))->widget(2);
    auto* icon = page->findChild<LinkIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(45, 45));
    // Drawn in the text colour, on nothing.
    const QImage drawn = icon->grab().toImage();
    const QColor ink = icon->palette().color(QPalette::WindowText);
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) == ink) ++inked;
        }
    }
    EXPECT_GT(inked, 45);
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("\U0001F517"))) << label->text().toStdString();
    }
}

}  // namespace
