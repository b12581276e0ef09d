/*
 * Tests the launcher at three levels: the tooltip built from plain inputs, the icon's colours and
 * pixels, and the button widget inside a real container. The first two call plain functions with a
 * theme. The button tests share a fixture that writes a game script into a temporary folder,
 * points the settings at it and reads launches from a fake platform's list of starts. A recent
 * launch is remembered outside the container, so it has to be forgotten between tests and between
 * two launches in one test.
 */
#include "launcher/ui/launcher_button.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_state.h"
#include "launcher/game_launch.h"
#include "utils/platform/fake_platform.h"
#include "widgets/controls/disable.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A missing label gives "(none)", which keeps an absent label apart from one that is there but
// empty. Rich text is run through a QTextDocument, so the expectations compare what the user
// reads, with line breaks as "\n" and no markup. Text in another format comes back as it was set.
QString labelText(QWidget* tooltip, const char* name) {
    auto* label = tooltip->findChild<QLabel*>(QLatin1String(name));
    if (!label) return QStringLiteral("(none)");
    QTextDocument document;
    document.setHtml(label->text());
    return label->textFormat() == Qt::RichText ? document.toPlainText() : label->text();
}

// One inputs value is changed step by step, so each later tooltip also carries the settings made
// for the ones before it.
TEST(LauncherTooltip, SaysWhatAClickWillDo) {
    const HalyxThemeData theme;
    LauncherTooltipInputs inputs;
    inputs.gameVersion = QStringLiteral("0.98a-RC8");
    inputs.appName = QStringLiteral("Halyx");

    // The builder hands back a widget without a parent, so the unique_ptr has to delete it.
    std::unique_ptr<QWidget> plain(buildLauncherTooltip(inputs, theme));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipTitle"), QStringLiteral("Launch 0.98a-RC8"));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipBody"), QStringLiteral("RAM: (unknown RAM) MB"));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipTip"),
              QStringLiteral("\nTip: Halyx is never required to launch the game."));
    EXPECT_EQ(labelText(plain.get(), "launcherTooltipWarning"), QStringLiteral("(none)"));

    // The body names just the file of a custom executable, so "/games/Starsector/my-launcher.sh"
    // becomes "my-launcher.sh", on a line above the RAM.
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

    // The custom executable, the RAM and Direct Launch are still set here, yet a single label is
    // left: a running game replaces the body, the tip and the warning.
    inputs.running = true;
    std::unique_ptr<QWidget> running(buildLauncherTooltip(inputs, theme));
    EXPECT_EQ(labelText(running.get(), "launcherTooltipTitle"), QStringLiteral("Game is running"));
    EXPECT_EQ(running->findChildren<QLabel*>().size(), 1);
}

// A darkening by n takes n percent of 255, rounded, from each channel. For 15 that is 38.25, so
// 200 becomes 162; for 5 it is 12.75, so 200 becomes 187. For 70 it is 178.5, taken as 179: the
// tint's 200, 100 and 250 become 21, 0 and 71, the middle one stopping at 0.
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

    // The rainbow look has no border colour and takes both letter and glow from onSurface instead
    // of primary. The background passed in wins over the theme's surfaceContainer.
    const StarsectorIconColors rainbow = starsectorIconColors(theme, QColor(1, 2, 3), true);
    EXPECT_EQ(rainbow.border, std::nullopt);
    EXPECT_EQ(rainbow.letterFill, QColor(240, 240, 240));
    EXPECT_EQ(rainbow.glow, QColor(240, 240, 240));
    EXPECT_EQ(rainbow.background, QColor(1, 2, 3));
}

// The icon keeps what it drew for recent looks: painted again after other looks (more than it
// keeps, so some were dropped), every look gives the pixels it gave the first time, and looks
// that differ in glow, colour, letter size or pixel ratio never share a picture.
TEST(StarsectorIcon, RepaintedLooksMatchTheirFirstPaint) {
    HalyxThemeData theme;
    theme.colorScheme.primary = QColor(90, 160, 250);
    theme.colorScheme.surfaceContainer = QColor(20, 20, 30);
    theme.colorScheme.onSurface = QColor(240, 240, 240);
    struct Look {
        StarsectorIconStyle style;
        qreal ratio = 1.0;
    };
    std::vector<Look> looks;
    // Nine glow radii, 2 to 10, with all else equal. With the top bar look and the two rainbow
    // ones that makes twelve looks.
    for (int step = 0; step <= 8; ++step) {
        StarsectorIconStyle style;
        style.glowRadius = 2 + step;  // a hover's steps
        style.letterSize = 20;
        looks.push_back({style});
    }
    StarsectorIconStyle topBar;
    topBar.letterSize = 30;
    topBar.height = 38;
    topBar.width = 42;
    looks.push_back({topBar});
    StarsectorIconStyle rainbow;
    rainbow.rainbow = true;
    rainbow.backgroundColor = QColor(60, 10, 10);
    looks.push_back({rainbow});
    // The same style as the look before it, so the pixel ratio alone tells the two apart.
    looks.push_back({rainbow, 2.0});
    const auto paint = [&theme](const Look& look) {
        // The image is sized in device pixels, 128 by 128 at ratio 2, while the painter works in a
        // logical square of 64 by 64. The ratio must be set before the painter is opened on the
        // image.
        QImage image(QSize(64, 64) * look.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(look.ratio);
        // A new QImage has undefined contents, and whole images are compared below, so unpainted
        // pixels need a known colour.
        image.fill(Qt::black);
        QPainter painter(&image);
        paintStarsectorIcon(painter, QRectF(0, 0, 64, 64), look.style, theme);
        return image;
    };
    std::vector<QImage> first;
    for (const Look& look : looks) first.push_back(paint(look));
    for (std::size_t i = 0; i < looks.size(); ++i) {
        for (std::size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(first[i], first[j]) << i << " and " << j;
    }
    // The index is unsigned, so it is tested before it is lowered: the loop runs from 11 down to 0
    // and stops without wrapping. Going backwards and then forwards asks for the looks in two
    // different orders.
    for (std::size_t i = looks.size(); i-- > 0;) EXPECT_EQ(paint(looks[i]), first[i]) << "look " << i;
    for (std::size_t i = 0; i < looks.size(); ++i) EXPECT_EQ(paint(looks[i]), first[i]) << "look " << i;
}

// Gives each test its own container, game folder and fake platform, with no recent launch
// remembered.
class LauncherButtonTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // A launch left over from an earlier test would make the first click here count as a
        // repeat and start nothing.
        forgetRecentLaunchForTests();
        writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
        // The update is a task, so it is waited for; a button made earlier could still see
        // settings without the game folder.
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            changed.checkIfGameIsRunning = false;
            return changed;
        }));
    }
    void TearDown() override {
        // Gives work still queued on the event loop time to finish while the container is alive.
        // After the move in the next step the container reference must no longer be used.
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        forgetRecentLaunchForTests();
        SettingsFolderTest::TearDown();
    }
    // Has to stay declared above the reference, since members are initialised in declaration order
    // and the reference binds to what this pointer holds.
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
    // The checker answers asynchronously, so the click waits until it has a value.
    ASSERT_TRUE(waitUntil([&] { return container.read(ModState::gameRunningChecker).hasValue(); }));
    EXPECT_FALSE(button->isGameRunning());
    EXPECT_EQ(text->text(), QStringLiteral("LAUNCH"));
    text->click();
    ASSERT_TRUE(waitUntil([&] { return platform->starts.size() == 1; }));
    // Comes after the first start has been recorded, so a second start would have to show up as a
    // new entry in the list.
    text->click();
    // An absence can't be waited for, so the loop runs for a fixed time in which a wrong second
    // start could appear.
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(platform->starts.size(), 1u);
    EXPECT_EQ(platform->starts.front().program, path(QStringLiteral("game/starsector.sh")));
}

// The sidebar's and the full top bar's buttons, clicked through their window where the user
// clicks: the wrapper that greys them out while the game runs lets the click through.
TEST_F(LauncherButtonTest, TheBarsButtonsLaunchWhenClickedWhereTheyAre) {
    ASSERT_TRUE(waitUntil([&] { return container.read(ModState::gameRunningChecker).hasValue(); }));
    for (const auto& [name, config] : {std::pair{"sidebar", LauncherButtonConfig::sidebar()},
                                       std::pair{"top bar", LauncherButtonConfig::topBar()}}) {
        SCOPED_TRACE(name);
        // Without this the top bar's click would follow the sidebar's launch too closely and be
        // ignored as a repeat.
        forgetRecentLaunchForTests();
        // The fake platform keeps its starts over both passes, so the count is compared with the
        // one before the click: 0 to 1 for the sidebar, then 1 to 2 for the top bar.
        const std::size_t before = platform->starts.size();
        QWidget host;
        host.resize(200, 100);
        auto* button = new LauncherButton(container, config, &host);
        host.show();
        // The host needs a native window on screen before windowHandle() can be sent a click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QWidget* control = button->control();
        // The click goes to the window rather than to the control, so Qt itself finds the widget
        // under the point. That is why the control's centre is mapped to the host's coordinates.
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, control->mapTo(&host, control->rect().center()));
        ASSERT_TRUE(waitUntil([&] { return platform->starts.size() == before + 1; }));
        EXPECT_EQ(platform->starts.back().program, path(QStringLiteral("game/starsector.sh")));
    }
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
