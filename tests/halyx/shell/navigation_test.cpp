/*
 * Tests the page presentation functions and the shared state that lets distant parts of the
 * interface talk to each other. Labels, tooltips, icons and debug-only visibility are checked
 * directly, page by page. The other tests work on a fresh ProviderContainer: one party stores a
 * request in an AppState entry, the receiver acts on it and empties the entry again, so an empty
 * entry means that nothing is pending. Page switches happen while the request is being set,
 * whereas the highlight key follows only when the event loop next runs, so those tests must pump
 * events before they look at it.
 */
#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The texts are UTF-8 bytes and go through QString::fromUtf8 before each comparison, which the
// Chinese columns need.
struct PageTexts {
    HalyxTools tool;
    const char* label;
    const char* tooltip;
    const char* zhLabel;
    const char* zhTooltip;
};

// Each page has exactly one row. The order is free because the tests look texts up by tool, but a
// new page needs a row here or the size check in the language test stops it.
const PageTexts pageTexts[] = {
    {HalyxTools::dashboard, "Dash", "Dashboard", "仪表盘", "仪表盘"},
    {HalyxTools::modManager, "Mods", "Mod Manager", "模组", "模组管理器"},
    {HalyxTools::modProfiles, "Profiles", "Mod Profiles", "配置", "模组配置"},
    {HalyxTools::vramEstimator, "VRAM Estimator", "VRAM Estimator", "显存估算器", "显存估算器"},
    {HalyxTools::brannix, "Logs", "Log Viewer", "日志", "日志查看器"},
    {HalyxTools::portraits, "Portraits", "Portrait Viewer & Replacer", "头像", "头像查看与替换器"},
    {HalyxTools::weapons, "Weapons", "Weapon Viewer", "武器", "武器查看器"},
    {HalyxTools::ships, "Ships", "Ship Viewer", "舰船", "舰船查看器"},
    {HalyxTools::hullmods, "Hullmods", "Hullmod Viewer", "船插", "船插查看器"},
    {HalyxTools::factions, "Factions", "Faction Viewer", "势力", "势力查看器"},
    {HalyxTools::settings, "Settings", "Settings", "设置", "设置"},
    {HalyxTools::catalog, "Catalog", "Mod Catalog", "目录", "模组目录"},
    {HalyxTools::tips, "Tips", "Tips Manager", "提示", "提示管理器"},
    {HalyxTools::sectorMap, "Sector", "Sector Map", "星域", "星域地图"},
    {HalyxTools::codex, "Codex", "Codex", "图鉴", "图鉴"},
};

// Runs a local event loop that a zero timer ends again. Work that was queued before the call gets
// its turn first, which is how a test lets the postponed highlight arrive without sleeping for a
// fixed time.
void processEvents() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(PagePresentation, LabelsAndTooltipsFollowTheActiveLanguage) {
    // An ASSERT is fine here because no locale has been changed yet. The loops below use EXPECT so
    // that a wrong text doesn't leave the test before the locale is restored at its end.
    ASSERT_EQ(std::size(pageTexts), allHalyxTools.size());
    // A default-constructed QLocale takes on the current default, so this remembers what has to be
    // put back.
    const QLocale savedDefault;
    applyAppLocale(QLocale(QLocale::English));
    for (const auto& page : pageTexts) {
        SCOPED_TRACE(toString(page.tool).toStdString());
        EXPECT_EQ(HalyxToolsUI::label(page.tool), QString::fromUtf8(page.label));
        EXPECT_EQ(HalyxToolsUI::tooltip(page.tool), QString::fromUtf8(page.tooltip));
    }
    // The expected texts are in simplified characters although the locale is zh_TW: the language
    // alone selects the Chinese texts, whatever the region.
    applyAppLocale(QLocale(QStringLiteral("zh_TW")));
    for (const auto& page : pageTexts) {
        SCOPED_TRACE(toString(page.tool).toStdString());
        EXPECT_EQ(HalyxToolsUI::label(page.tool), QString::fromUtf8(page.zhLabel));
        EXPECT_EQ(HalyxToolsUI::tooltip(page.tool), QString::fromUtf8(page.zhTooltip));
    }
    // The language and the default locale belong to the whole process, so without these two steps
    // later tests would run in Chinese.
    AppLocalizationsSync::resetForTests();
    QLocale::setDefault(savedDefault);
}

TEST(PagePresentation, Icons) {
    using Kind = HalyxToolIcon::Kind;
    EXPECT_EQ(HalyxToolsUI::icon(HalyxTools::brannix),
              (HalyxToolIcon{Kind::bitmap, QStringLiteral("assets/images/brannix/icon.png"), 22, std::nullopt}));
    // This bitmap comes out 2 smaller than the size asked for: 40 gives 38, and the 22 above fits
    // the default of 24 that the codex glyph shows. The vector image below keeps its 32.
    EXPECT_EQ(HalyxToolsUI::icon(HalyxTools::brannix, std::nullopt, 40).size, 38);
    EXPECT_EQ(HalyxToolsUI::icon(HalyxTools::modManager, QColor(Qt::red), 32),
              (HalyxToolIcon{Kind::vectorImage, QStringLiteral("assets/images/icon-castigator.svg"), 32, QColor(Qt::red)}));
    EXPECT_EQ(HalyxToolsUI::icon(HalyxTools::codex).kind, Kind::glyph);
    EXPECT_EQ(HalyxToolsUI::icon(HalyxTools::codex).size, 24);
}

TEST(PagePresentation, SectorMapAndCodexShowOnlyInDebugMode) {
    for (HalyxTools tool : allHalyxTools) {
        SCOPED_TRACE(toString(tool).toStdString());
        const bool hidden = tool == HalyxTools::sectorMap || tool == HalyxTools::codex;
        // Outside debug mode exactly the two named pages are hidden. Walking through all tools
        // also catches a page that gets hidden by mistake.
        EXPECT_EQ(isNavToolVisible(tool, false), !hidden);
        EXPECT_TRUE(isNavToolVisible(tool, true));
    }
}

TEST(SharedInterfaceState, StartsEmptyFocusedAndAcceptingDrops) {
    ProviderContainer container;
    // For the optional entries EXPECT_FALSE asks whether a value is present, not what it contains.
    EXPECT_FALSE(container.read(AppState::navigationRequest));
    EXPECT_FALSE(container.read(AppState::viewerFilterRequest));
    EXPECT_FALSE(container.read(AppState::activeHighlightKey));
    EXPECT_TRUE(container.read(AppState::appContext).isNull());
    EXPECT_TRUE(container.read(AppState::isWindowFocused));
    EXPECT_FALSE(container.read(AppState::ignoringDrop));
}

TEST(SharedInterfaceState, TheStoredContextBecomesNullWhenItsElementGoes) {
    ProviderContainer container;
    auto* shell = new QObject;
    // The entry doesn't own the object. It holds a guarded pointer that turns null when the object
    // is deleted, with no further call to set, so readers must check it for null each time.
    container.notifier(AppState::appContext).set(shell);
    EXPECT_EQ(container.read(AppState::appContext).data(), shell);
    delete shell;
    EXPECT_TRUE(container.read(AppState::appContext).isNull());
}

// Connects a container to a callback that stands in for the shell and records each page it is told
// to show. Members are destroyed in reverse order, so the shell object goes before the container
// it was connected to.
class NavigationRequests : public ::testing::Test {
protected:
    ProviderContainer container;
    QObject shell;
    std::vector<HalyxTools> shown;
    std::optional<QString> highlightWhenShown;

    void SetUp() override {
        followNavigationRequests(container, &shell, [this](HalyxTools tool) {
            shown.push_back(tool);
            // Read inside the callback to capture the highlight at the very moment of the switch.
            // It also stays empty if the callback never runs, so a test has to check the shown
            // pages first.
            highlightWhenShown = container.read(AppState::activeHighlightKey);
        });
    }
    void request(HalyxTools tool, std::optional<QString> highlightKey = std::nullopt) {
        container.notifier(AppState::navigationRequest).set(NavigationRequest{tool, std::move(highlightKey)});
    }
};

// No events are pumped here, so both the switch and the clearing must be finished when set
// returns. Emptying the entry in between is what makes the second, equal request a change again.
TEST_F(NavigationRequests, TheSamePageRequestedTwiceSwitchesTwiceAndEachRequestIsCleared) {
    request(HalyxTools::ships);
    EXPECT_FALSE(container.read(AppState::navigationRequest));
    request(HalyxTools::ships);
    EXPECT_FALSE(container.read(AppState::navigationRequest));
    EXPECT_EQ(shown, (std::vector{HalyxTools::ships, HalyxTools::ships}));
}

TEST_F(NavigationRequests, AHighlightKeyIsSetOnlyAfterThePageWasShown) {
    request(HalyxTools::settings, QStringLiteral("settings.starsectorLauncher"));
    ASSERT_EQ(shown, std::vector{HalyxTools::settings});
    EXPECT_FALSE(highlightWhenShown);
    EXPECT_FALSE(container.read(AppState::activeHighlightKey));  // not before the page had its turn
    // The key is applied from the event loop, after the page had a chance to build the element to
    // be highlighted.
    processEvents();
    EXPECT_EQ(container.read(AppState::activeHighlightKey), QStringLiteral("settings.starsectorLauncher"));
}

TEST_F(NavigationRequests, ARequestWithoutHighlightKeyLeavesTheHighlightAlone) {
    container.notifier(AppState::activeHighlightKey).set(QStringLiteral("mods.grid"));
    request(HalyxTools::modManager);
    processEvents();
    EXPECT_EQ(container.read(AppState::activeHighlightKey), QStringLiteral("mods.grid"));
    // The second half starts from an empty highlight and shows that a request without a key
    // doesn't produce one either.
    container.notifier(AppState::activeHighlightKey).set(std::nullopt);
    request(HalyxTools::dashboard);
    processEvents();
    EXPECT_FALSE(container.read(AppState::activeHighlightKey));
}

TEST(ViewerFilterRequests, OnlyTheNamedViewerTakesTheRequest) {
    ProviderContainer container;
    container.notifier(AppState::viewerFilterRequest).set(ViewerFilterRequest{HalyxTools::weapons, QStringLiteral("Vic")});
    // Asking for the wrong viewer returns nothing and must leave the request in place for the
    // right one. A successful take empties the entry, so the same filter can't be applied twice.
    EXPECT_FALSE(takeViewerFilterRequest(container, HalyxTools::ships));
    EXPECT_TRUE(container.read(AppState::viewerFilterRequest));
    EXPECT_EQ(takeViewerFilterRequest(container, HalyxTools::weapons), QStringLiteral("Vic"));
    EXPECT_FALSE(container.read(AppState::viewerFilterRequest));
    EXPECT_FALSE(takeViewerFilterRequest(container, HalyxTools::weapons));
}

TEST(AppLifecycle, StartsResumedAndFollowsTheReportedState) {
    ProviderContainer container;
    std::vector<AppLifecycleState> seen;
    // The last argument makes the listener fire at once with the current state, which accounts for
    // the leading resumed in the expected list.
    auto subscription = container.listen(appLifecycleProvider, [&](AppLifecycleState state) { seen.push_back(state); },
                                         {}, true);
    auto& notifier = container.notifier(appLifecycleProvider);
    notifier.didChangeAppLifecycleState(AppLifecycleState::inactive);
    // Reporting an unchanged state doesn't notify, so four states reach the listener's source,
    // counting the initial one, but only three are seen.
    notifier.didChangeAppLifecycleState(AppLifecycleState::inactive);
    notifier.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_EQ(seen, (std::vector{AppLifecycleState::resumed, AppLifecycleState::inactive, AppLifecycleState::resumed}));
}
