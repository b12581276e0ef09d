#include "launcher/ui/launcher_button.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_state.h"
#include "launcher/game_launch.h"
#include "utils/platform/fake_platform.h"
#include "widgets/controls/disable.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QString labelText(QWidget* tooltip, const char* name) {
    auto* label = tooltip->findChild<QLabel*>(QLatin1String(name));
    if (!label) return QStringLiteral("(none)");
    QTextDocument document;
    document.setHtml(label->text());
    return label->textFormat() == Qt::RichText ? document.toPlainText() : label->text();
}

TEST(LauncherTooltip, SaysWhatAClickWillDo) {
    const HalyxThemeData theme;
    LauncherTooltipInputs inputs;
    inputs.gameVersion = QStringLiteral("0.98a-RC8");
    inputs.appName = QStringLiteral("Halyx");

    std::unique_ptr<QWidget> plain(buildLauncherTooltip(inputs, theme));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipTitle"), QStringLiteral("Launch 0.98a-RC8"));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipBody"), QStringLiteral("RAM: (unknown RAM) MB"));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipTip"),
              QStringLiteral("\nTip: Halyx is never required to launch the game."));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipWarning"), QStringLiteral("(none)"));

    inputs.useCustomGameExePath = true;
    inputs.gameExecutable = QStringLiteral("/games/Starsector/my-launcher.sh");
    inputs.ramInMb = QStringLiteral("4096");
    inputs.enableDirectLaunch = true;
    std::unique_ptr<QWidget> custom(buildLauncherTooltip(inputs, theme));
    EXPECT_EQ(labelText(custom.get(), "launcherTooltipBody"),
              QStringLiteral("Executable: my-launcher.sh\nRAM: 4096 MB"));
    EXPECT_EQ(labelText(custom.get(), "launcherTooltipWarning"),
              QStringLiteral("Direct Launch is on.\nInvisible ships, zoomed-in combat,\nand more may result."));
    EXPECT_TRUE(custom->findChild<QLabel*>(QStringLiteral("launcherTooltipWarning"))
                    ->styleSheet()
                    .contains(QStringLiteral("#c8fdd418")));  // amber at alpha 200

    inputs.running = true;
    std::unique_ptr<QWidget> running(buildLauncherTooltip(inputs, theme));
    EXPECT_EQ(labelText(running.get(), "launcherTooltipTitle"), QStringLiteral("Game is running"));
    EXPECT_EQ(running->findChildren<QLabel*>().size(), 1);
}

TEST(StarsectorIconColors, DarkeningLowersEachChannelByItsShareOf255) {
    HalyxThemeData theme;
    theme.colorScheme.primary = QColor(200, 200, 200);
    theme.colorScheme.surfaceTint = QColor(200, 100, 250);
    theme.colorScheme.surfaceContainer = QColor(20, 20, 30);
    theme.colorScheme.onSurface = QColor(240, 240, 240);
    const StarsectorIconColors colors = starsectorIconColors(theme, std::nullopt, false);
    EXPECT_EQ(colors.border, QColor(162, 162, 162));      // 15 lowers by 38
    EXPECT_EQ(colors.letterFill, QColor(187, 187, 187));  // 5 lowers by 13
    EXPECT_EQ(colors.letterOutline, QColor(21, 0, 71));   // 70 lowers by 179, not below 0
    EXPECT_EQ(colors.background, QColor(20, 20, 30));
    EXPECT_EQ(colors.glow, QColor(200, 200, 200));

    const StarsectorIconColors rainbow = starsectorIconColors(theme, QColor(1, 2, 3), true);
    EXPECT_EQ(rainbow.border, std::nullopt);
    EXPECT_EQ(rainbow.letterFill, QColor(240, 240, 240));
    EXPECT_EQ(rainbow.glow, QColor(240, 240, 240));
    EXPECT_EQ(rainbow.background, QColor(1, 2, 3));
}

class LauncherButtonTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        forgetRecentLaunchForTests();
        writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            changed.checkIfGameIsRunning = false;
            return changed;
        }));
    }
    void TearDown() override {
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        forgetRecentLaunchForTests();
        SettingsFolderTest::TearDown();
    }
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    FakePlatformScope platform;
};

TEST_F(LauncherButtonTest, TheCardsButtonLaunchesOnceForADoubleClick) {
    QWidget host;
    auto* button = new LauncherButton(container, LauncherButtonConfig::card(), &host);
    host.show();
    auto* text = qobject_cast<QPushButton*>(button->control());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return container.read(ModState::gameRunningChecker).hasValue(); }));
    EXPECT_FALSE(button->isGameRunning());
    EXPECT_EQ(text->text(), QStringLiteral("LAUNCH"));
    text->click();
    ASSERT_TRUE(waitUntil([&] { return platform->starts.size() == 1; }));
    text->click();
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(platform->starts.size(), 1u);
    EXPECT_EQ(platform->starts.front().program, path(QStringLiteral("game/starsector.sh")));
}

TEST_F(LauncherButtonTest, TheIconsOfTheBarsHaveTheirSizes) {
    QWidget host;
    auto* sidebar = new LauncherButton(container, LauncherButtonConfig::sidebar(), &host);
    auto* topBar = new LauncherButton(container, LauncherButtonConfig::topBar(), &host);
    EXPECT_EQ(sidebar->control()->objectName(), QStringLiteral("launcherIcon"));
    EXPECT_GE(sidebar->control()->width(), 32);
    EXPECT_GE(topBar->control()->width(), 42);
    EXPECT_GT(topBar->control()->height(), sidebar->control()->height());
    // The tooltip sits on the wrapper, which still sees the pointer while the control is off.
    EXPECT_NE(MovingTooltip::of(sidebar->tooltipTarget()), nullptr);
    EXPECT_NE(sidebar->tooltipTarget(), sidebar->control());
}

}  // namespace
