/*
 * Tests when the game log panel loads a log and what it shows before and after. A log file is on
 * disk in every test, so having no log means that none was loaded. Loading starts by itself once
 * mods are known, or else by the reload button, and the result lives in the container, where a
 * later panel finds it. Tests that expect nothing to load run the event loop for a while first, so
 * that an unwanted load would have time to show.
 */
#include "dashboard/ui/game_log_panel.h"

#include "brannix/brannix_state.h"
#include "brannix/log_lines_model.h"
#include "widgets/game_log/brannix_log.h"
#include "dashboard/ui/dashboard_page.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_state.h"
#include "support/test_support.h"
#include "ui/page_parts.h"
#include "utils/platform/fake_platform.h"
#include "themes/theme_manager.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Four lines, one of them a stack trace line that belongs to the error above it. The panel is
// expected to make three rows of them.
const QByteArray panelLogText =
    "10 [Thread-7] INFO  data.scripts.Loader  - loading\n"
    "11 [Thread-7] ERROR com.fs.starfarer.Main  - java.lang.NullPointerException\n"
    "\tat data.scripts.MyPlugin.advance(MyPlugin.java:59)\n"
    "12 [main] INFO  a  - done\n";

// `panel` is a guarded pointer: when a test deletes the panel itself it becomes null, and the
// delete in TearDown then does nothing.
class GameLogPanelTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        logPath = writeFile(QStringLiteral("game/starsector.log"), panelLogText);
    }
    void TearDown() override {
        // Panel first, container last, with the event loop run in between to let pending work
        // finish.
        delete panel;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }

    // The game folder, with one small mod when `withMod`; returns once the mods are known.
    void useGame(bool withMod) {
        // The mod is written before the folder is set, so it is already there when the settings
        // change makes the app look for mods.
        if (withMod) {
            writeFile(QStringLiteral("game/mods/Tiny/mod_info.json"),
                      R"({"id": "tiny", "name": "Tiny", "version": "1.0", "gameVersion": "0.98a-RC8"})");
        }
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
        if (withMod) {
            ASSERT_TRUE(runUntil([&] { return !container.read(ModState::mods).isEmpty(); }));
        }
    }
    // Null as long as the state has no data or its data is empty. The pointer leads into the
    // container's state, so it should be fetched again after anything that may replace the log.
    const LogChips* currentLog() {
        const auto& state = container.read(BrannixState::logRawContents);
        return state.hasData() && *state.valueOrNull() ? &**state.valueOrNull() : nullptr;
    }
    GameLogPanel* makePanel() {
        panel = new GameLogPanel(container);
        panel->resize(900, 500);
        panel->show();
        return panel;
    }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QPointer<GameLogPanel> panel;
    QString logPath;
};

// Goes through both states of one panel: first nothing loaded and an "Open" that does nothing,
// then the log after a reload by hand.
TEST_F(GameLogPanelTest, WithoutModsTheLogWaitsForReload) {
    FakePlatformScope platform;
    useGame(false);
    GameLogPanel* shown = makePanel();
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(currentLog(), nullptr);
    EXPECT_FALSE(shown->noLogLabel()->isHidden());
    EXPECT_EQ(shown->noLogLabel()->text(), QStringLiteral("No log loaded"));
    EXPECT_EQ(shown->errorLines(), nullptr);
    // The place for the file name before the bullet is empty when there is no log.
    EXPECT_EQ(shown->fileLine()->text(), QStringLiteral(" •   last updated unknown"));
    // Without a log "Open" opens nothing.
    shown->openButton()->click();
    EXPECT_TRUE(platform->opened.isEmpty());

    shown->reloadButton()->click();
    ASSERT_TRUE(runUntil([&] { return shown->errorLines() != nullptr; }));
    EXPECT_TRUE(shown->noLogLabel()->isHidden());
    EXPECT_EQ(shown->errorLines()->model().rowCount(), 3);
    EXPECT_TRUE(shown->fileLine()->text().startsWith(QStringLiteral("starsector.log •   last updated ")));
    // The age in the middle depends on when the test runs, so only the beginning and the end of
    // the line are checked.
    EXPECT_TRUE(shown->fileLine()->text().endsWith(QStringLiteral(" ago")));
    EXPECT_EQ(shown->fileLine()->toolTip(), logPath);
    shown->openButton()->click();
    EXPECT_EQ(platform->opened, QStringList{logPath});
}

TEST_F(GameLogPanelTest, WithoutALogTheLineReadsInEachLanguage) {
    struct Case {
        QLocale::Language language;
        const char* withoutLog;
        const char* withLog;
    };
    // The Chinese line without a log has no bullet, so the two forms are compared separately. With
    // a log only the beginning is given, because the age follows it.
    const Case cases[] = {
        {QLocale::English, " •   last updated unknown", "starsector.log •   last updated "},
        {QLocale::Chinese, "最后更新于 未知", "starsector.log •   最后更新于 "},
    };
    useGame(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withoutLog);
        const ScopedAppLanguage language(c.language);
        // The cases share one container, so the log loaded for the first language would otherwise
        // still be there for the second.
        container.notifier(BrannixState::logRawContents).setData(std::nullopt);
        GameLogPanel* shown = makePanel();
        EXPECT_EQ(shown->fileLine()->text().toStdString(), c.withoutLog);
        QTest::mouseClick(shown->reloadButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return shown->errorLines() != nullptr; }));
        EXPECT_TRUE(shown->fileLine()->text().startsWith(QString::fromUtf8(c.withLog)))
            << shown->fileLine()->text().toStdString();
        delete shown;
    }
}

TEST_F(GameLogPanelTest, TheHeadersButtonsTakeTheTextColourOfTheNextTheme) {
    // Following the theme changes the palette and font of the whole application, so they are saved
    // here and put back at the end for the tests that come after.
    const QPalette savedPalette = QApplication::palette();
    const QFont savedFont = QApplication::font();
    QObject themed;
    followAppTheme(container, &themed);
    const ThemeState dark = waitForTask(container.future(AppState::themeData));
    GameLogPanel* shown = makePanel();
    const QColor darkInk = dark.themeData.palette().color(QPalette::WindowText);
    EXPECT_EQ(shown->openButton()->palette().color(QPalette::ButtonText), darkInk);

    const HalyxTheme daybreak = *dark.availableThemes.find(QStringLiteral("Daybreak"));
    waitForTask(container.notifier(AppState::themeData).switchThemes(daybreak));
    const QColor lightInk = convertToThemeData(daybreak).palette().color(QPalette::WindowText);
    // With equal colours the wait below would prove nothing.
    ASSERT_NE(lightInk, darkInk);
    EXPECT_TRUE(runUntil([&] { return shown->openButton()->palette().color(QPalette::ButtonText) == lightInk; }));
    EXPECT_EQ(shown->reloadButton()->palette().color(QPalette::ButtonText), lightInk);

    qApp->setStyleSheet(QString());
    QApplication::setPalette(savedPalette);
    QApplication::setFont(savedFont);
}

TEST_F(GameLogPanelTest, OnceModsAreKnownTheLogLoadsByItself) {
    useGame(true);
    GameLogPanel* shown = makePanel();
    ASSERT_TRUE(runUntil([&] { return shown->errorLines() != nullptr; }));
    EXPECT_EQ(currentLog()->filePath, logPath);
}

TEST_F(GameLogPanelTest, LeavingBeforeTheFrameEndsLoadsNothing) {
    useGame(true);
    // Deleted before the event loop has run, so a load the panel has scheduled must be dropped
    // with it and must not leave the loading flag set.
    delete makePanel();
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(currentLog(), nullptr);
    EXPECT_FALSE(container.read(BrannixState::isLoadingLog));
    // A later panel schedules it again.
    GameLogPanel* shown = makePanel();
    EXPECT_TRUE(runUntil([&] { return shown->errorLines() != nullptr; }));
}

TEST_F(GameLogPanelTest, ALogParsedElsewhereIsShownAndNotParsedAgain) {
    // A log given as text has no file path, which is how it is told apart from the game's own log
    // further down.
    container.notifier(BrannixState::logRawContents)
        .parseLogAndSetState(LogFile{std::nullopt, QStringLiteral("1 [Thread-1] ERROR a  - pasted")});
    ASSERT_TRUE(runUntil([&] { return currentLog() != nullptr; }));
    useGame(true);
    GameLogPanel* shown = makePanel();
    ASSERT_TRUE(runUntil([&] { return shown->errorLines() != nullptr; }));
    // Time for the panel to load the game's log by mistake. That would set a path and give three
    // rows instead of one.
    runFor(std::chrono::milliseconds(300));
    ASSERT_NE(currentLog(), nullptr);
    EXPECT_FALSE(currentLog()->filePath);
    EXPECT_EQ(shown->errorLines()->model().rowCount(), 1);
}

TEST_F(GameLogPanelTest, TheDashboardHoldsThePanelBesideTheLaunchCard) {
    useGame(true);
    auto* page = createDashboardPage(container);
    panel = nullptr;
    page->resize(1200, 800);
    page->show();
    ASSERT_NE(page->gameLog(), nullptr);
    EXPECT_TRUE(runUntil([&] { return page->gameLog()->errorLines() != nullptr; }));
    // The page is not held by the fixture, so it has to be deleted here, before TearDown retires
    // the container.
    delete page;
}

}  // namespace
