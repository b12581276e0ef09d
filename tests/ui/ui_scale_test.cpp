/*
 * Covers the interface scale factor from its limits to its effect on real windows. Requested
 * factors are first made usable, then installed for the whole process, and followUiScaleFactor
 * ties the installed value to the stored settings. Windows already shown keep their device pixels
 * and change logical size, while later windows keep the logical size they ask for.
 */
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "ui/ui_scale.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(UiScale, UnusableFactorsAreLimitedAndTheLogShowsDecimals) {
    struct Case {
        double requested;
        double installed;
    };
    const Case cases[] = {
        {1.0, 1.0},   {1.25, 1.25}, {2.0, 2.0},  {0.1, 0.5}, {10.0, 4.0},
        {0.0, 1.0},   {-2.0, 1.0},  {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
    };
    // Finite positive factors are clamped to 0.5 to 4.0, so 0.1 gives 0.5 and 10.0 gives 4.0.
    // Zero, negative, NaN and infinite ones fall back to 1.0 instead of the nearest limit.
    for (const Case& c : cases) EXPECT_EQ(usableUiScaleFactor(c.requested), c.installed) << c.requested;
    EXPECT_EQ(scaleFactorText(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(scaleFactorText(2.0), QStringLiteral("2.0"));
    EXPECT_EQ(scaleFactorText(1.25), QStringLiteral("1.25"));
}

class UiScaleTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The factor outlives the test's own objects, so it is put back to 1.0 or later tests
        // would start scaled.
        installUiScaleFactor(1.0);
        SettingsFolderTest::TearDown();
    }
};

TEST_F(UiScaleTest, TheSettingsFactorRescalesTheShownWindowAtOnceAndOnEveryChange) {
    Settings stored;
    stored.windowScaleFactor = 2.0;
    // Written before the container exists, so its first read of the settings already finds 2.0.
    SettingsFileManager(configFolder()).writeSync(stored);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QLabel(QStringLiteral("content"));
    layout->addWidget(content);
    window.resize(400, 300);
    window.show();
    // The rescaling is checked on a native window that is really on screen, so the test waits
    // until it is exposed.
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // The sizes below assume a starting ratio of 1.0, where 400 by 300 logical equals device
    // pixels.
    EXPECT_DOUBLE_EQ(window.devicePixelRatioF(), 1.0);

    ProviderContainer container;
    QObject owner;
    followUiScaleFactor(container, &owner);
    EXPECT_EQ(installedUiScaleFactor(), 2.0);
    EXPECT_EQ(countLogLines(QStringLiteral("Scale factor set to 2.0")), 1);
    // The window keeps its 400 by 300 device pixels; everything in it is drawn twice as large.
    EXPECT_EQ(window.size(), QSize(200, 150));
    EXPECT_DOUBLE_EQ(window.devicePixelRatioF(), 2.0);
    EXPECT_DOUBLE_EQ(content->devicePixelRatioF(), 2.0);
    EXPECT_EQ(content->size(), QSize(200, 150));  // laid out again in the new logical size

    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.windowScaleFactor = 1.25; });
    }));
    EXPECT_EQ(countLogLines(QStringLiteral("Scale factor changed to 1.25")), 1);
    EXPECT_EQ(installedUiScaleFactor(), 1.25);
    // Worked from the device pixels again, not from the last logical size: 400 / 1.25 = 320 and
    // 300 / 1.25 = 240.
    EXPECT_EQ(window.size(), QSize(320, 240));
    EXPECT_DOUBLE_EQ(window.devicePixelRatioF(), 1.25);

    // Other settings leave the factor (and the log) alone.
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.debugMode = !c.debugMode; });
    }));
    // The shorter text matches both the "set to" and the "changed to" line, so 2 means nothing was
    // added.
    EXPECT_EQ(countLogLines(QStringLiteral("Scale factor")), 2);

    // A window made afterwards starts at the factor in force.
    QWidget later;
    later.resize(100, 80);
    later.show();
    ASSERT_TRUE(waitUntil([&] { return later.windowHandle() && later.windowHandle()->isExposed(); }));
    EXPECT_DOUBLE_EQ(later.devicePixelRatioF(), 1.25);
    EXPECT_EQ(later.size(), QSize(100, 80));
}

}  // namespace
