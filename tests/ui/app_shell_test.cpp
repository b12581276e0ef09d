#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "halyx/shell/nav_order.h"
#include "themes/theme_manager.h"
#include "halyx/settings/settings_test_support.h"
#include "rules_autofresh/ui/rules_hot_reload_view.h"
#include "ui/app_shell.h"
#include "toolbar/toolbar_buttons.h"
#include "toolbar/top_bars.h"
#include "ui/app_sidebar.h"
#include "widgets/layout/faded_scrollable.h"
#include "widgets/layout/lazy_indexed_stack.h"
#include "mod_manager/mod_list_export.h"
#include "support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/toast_displayer.h"
#include "widgets/controls/theme_line.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/icons/halyx_icons.h"
#include "utils/files/file_system_exception.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QApplication>
#include <QKeyEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class AppShellTest : public SettingsFolderTest {
protected:
    // The bars read the theme, which loads in the background: the loading must end before the
    // container goes.
    void TearDown() override {
        // A settings change may have started new loads; the state's own async work (themes,
        // enabled mods) must not outlive the container.
        waitForThemes(container);
        pump(std::chrono::milliseconds(200));
        retireDrained(std::move(ownedContainer));
        SettingsFolderTest::TearDown();
    }
    static void waitForThemes(ProviderContainer& c) {
        (void)c.read(AppState::themeData);
        ASSERT_TRUE(waitUntil([&] { return !c.read(AppState::themeData).isLoading(); }));
    }
    void storeSettings(const std::function<void(Settings&)>& change) {
        Settings settings;
        change(settings);
        SettingsFileManager(configFolder()).writeSync(settings);
    }
    Settings storedSettings() const {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return Settings::fromJson(Json::parse(file.readAll().toStdString()));
    }

    static QAbstractButton* button(const AppShell& shell, HalyxTools tool) {
        return shell.sidebar()->findChild<QAbstractButton*>(QStringLiteral("tool-") + HalyxToolsMapper::encode(tool));
    }
    // The sidebar's navigation, top to bottom: page names and "|" for dividers.
    static QStringList navigation(const AppShell& shell) {
        QStringList items;
        for (QObject* child : shell.sidebar()->findChildren<QObject*>()) {
            const QString name = child->objectName();
            if (name.startsWith(QStringLiteral("tool-"))) items << name.mid(5);
            if (name.startsWith(QStringLiteral("divider-"))) items << QStringLiteral("|");
        }
        return items;
    }
    static QString shownPage(const AppShell& shell) {
        const auto* pages = shell.findChild<LazyIndexedStack*>(QStringLiteral("pages"));
        const QWidget* page = shell.currentPageWidget();
        if (!page || !page->isVisibleTo(pages) || pages->currentPage() != page) return {};
        return page->objectName();
    }

    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *ownedContainer;
};

TEST_F(AppShellTest, EveryPageIsReachableFromTheSidebarAndStoredAsDefaultTool) {
    storeSettings([](Settings& s) { s.debugMode = true; });
    AppShell shell(container);
    EXPECT_EQ(shell.currentPage(), HalyxTools::dashboard);  // a first start shows the dashboard

    for (const HalyxTools tool : allHalyxTools) {
        SCOPED_TRACE(toString(tool).toStdString());
        QAbstractButton* item = button(shell, tool);
        ASSERT_NE(item, nullptr);
        item->click();
        EXPECT_EQ(shell.currentPage(), tool);
        EXPECT_EQ(shownPage(shell), QStringLiteral("page-") + HalyxToolsMapper::encode(tool));
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(container.read(appSettings).defaultTool, tool);
    }
    // Only the page shown is marked.
    int checked = 0;
    for (QAbstractButton* b : shell.sidebar()->findChildren<QAbstractButton*>()) checked += b->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);

    // Pages are built once and kept.
    QWidget* dashboard = shell.pageWidget(HalyxTools::dashboard);
    button(shell, HalyxTools::dashboard)->click();
    EXPECT_EQ(shell.pageWidget(HalyxTools::dashboard), dashboard);

    EXPECT_TRUE(waitUntil([&] { return storedSettings().defaultTool == HalyxTools::dashboard; }));
}

// The shown sidebar, clicked where the user clicks: the entry opens its page and the file keeps
// it, and the toggle opens the sidebar and the file keeps that too.
TEST_F(AppShellTest, ClicksOnTheShownSidebarOpenThePageAndTheSidebarAndTheFileKeepsBoth) {
    AppShell shell(container);
    shell.resize(1000, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QAbstractButton* ships = button(shell, HalyxTools::ships);
    ASSERT_NE(ships, nullptr);
    ASSERT_TRUE(ships->isVisible());
    QTest::mouseClick(ships, Qt::LeftButton, {}, ships->rect().center());
    EXPECT_EQ(shell.currentPage(), HalyxTools::ships);
    EXPECT_EQ(shownPage(shell), QStringLiteral("page-ships"));
    EXPECT_TRUE(waitUntil([&] { return storedSettings().defaultTool == HalyxTools::ships; }));

    auto* toggle = shell.sidebar()->findChild<QAbstractButton*>(QStringLiteral("sidebarToggle"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(shell.sidebar()->isCollapsed());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_FALSE(shell.sidebar()->isCollapsed());
    EXPECT_TRUE(waitUntil([&] { return !storedSettings().isSidebarCollapsed; }));
    EXPECT_EQ(storedSettings().defaultTool, HalyxTools::ships);
}

// The shown full top bar, clicked through its window where the user clicks: a tab and an icon
// open their pages, and the file keeps the page shown.
TEST_F(AppShellTest, ClicksOnTheShownFullTopBarOpenThePagesAndTheFileKeepsThem) {
    storeSettings([](Settings& s) { s.useTopToolbar = true; });
    AppShell shell(container);
    shell.resize(1280, 720);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    ASSERT_NE(shell.fullTopBar(), nullptr);
    for (const HalyxTools tool : {HalyxTools::dashboard, HalyxTools::ships, HalyxTools::modManager}) {
        SCOPED_TRACE(toString(tool).toStdString());
        QAbstractButton* item = nullptr;
        // The bar places its entries once it has its width.
        ASSERT_TRUE(waitUntil([&] {
            item = shell.fullTopBar()->findChild<QAbstractButton*>(QStringLiteral("tool-") +
                                                                   HalyxToolsMapper::encode(tool));
            return item != nullptr && item->isVisible();
        }));
        QTest::mouseClick(shell.windowHandle(), Qt::LeftButton, {}, item->mapTo(&shell, item->rect().center()));
        EXPECT_EQ(shell.currentPage(), tool);
        EXPECT_EQ(shownPage(shell), QStringLiteral("page-") + HalyxToolsMapper::encode(tool));
        EXPECT_TRUE(waitUntil([&] { return storedSettings().defaultTool == tool; }));
    }
}

TEST_F(AppShellTest, TheLastPageShownIsTheFirstPageAtTheNextStart) {
    {
        ScopedContainer first;
        waitForThemes(*first);
        AppShell shell(*first);
        button(shell, HalyxTools::ships)->click();
        EXPECT_TRUE(waitUntil([&] { return storedSettings().defaultTool == HalyxTools::ships; }));
    }
    SettingsFileManager::resetInstanceForTests();
    ScopedContainer next;
    waitForThemes(*next);
    AppShell shell(*next);
    EXPECT_EQ(shell.currentPage(), HalyxTools::ships);
    EXPECT_EQ(shownPage(shell), QStringLiteral("page-ships"));
    EXPECT_TRUE(button(shell, HalyxTools::ships)->isChecked());
    // Pages not yet shown are not built.
    EXPECT_EQ(shell.pageWidget(HalyxTools::dashboard), nullptr);
}

TEST_F(AppShellTest, TheSidebarListsPagesInTheUsersOrderWithSettingsAtTheBottom) {
    storeSettings([](Settings& s) {
        s.navIconOrder = navOrderToJson({NavToolEntry{HalyxTools::ships}, NavDividerEntry{},
                                         NavToolEntry{HalyxTools::dashboard}, NavToolEntry{HalyxTools::codex}});
    });
    AppShell shell(container);
    // Without debug mode the sector map and the codex are not shown.
    EXPECT_EQ(navigation(shell).join(QLatin1Char(',')),
              QStringLiteral("ships,|,dashboard,modManager,modProfiles,catalog,brannix,weapons,hullmods,factions,"
                             "portraits,vramEstimator,tips,settings"));
    EXPECT_EQ(button(shell, HalyxTools::codex), nullptr);

    // A move is shown at once.
    container.notifier(navOrderProvider).reorder(0, 3);
    EXPECT_EQ(navigation(shell).mid(0, 3).join(QLatin1Char(',')), QStringLiteral("|,dashboard,ships"));

    // Turning debug mode on shows the hidden pages where the order has them.
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.debugMode = true; });
    }));
    EXPECT_EQ(navigation(shell).mid(0, 4).join(QLatin1Char(',')), QStringLiteral("|,dashboard,ships,codex"));
    EXPECT_NE(button(shell, HalyxTools::sectorMap), nullptr);
}

// The list is built again on a move, on debug mode and on a collapse: each time only the page
// shown is checked and drawn as chosen, and every other entry looks as it did before.
TEST_F(AppShellTest, TheSidebarKeepsThePageShownMarkedWhenItsListIsBuiltAgain) {
    storeSettings([](Settings& s) { s.defaultTool = HalyxTools::ships; });
    waitForThemes(container);
    AppShell shell(container);
    const auto looks = [&shell] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old entries
        QMap<QString, QString> styles;
        for (QAbstractButton* b : shell.sidebar()->findChildren<QAbstractButton*>()) {
            if (!b->objectName().startsWith(QStringLiteral("tool-"))) continue;
            // An entry without a sheet of its own looks as the list's sheet says.
            const QString sheet = b->styleSheet().isEmpty() ? b->parentWidget()->styleSheet() : b->styleSheet();
            EXPECT_FALSE(sheet.isEmpty());
            styles.insert(b->objectName(), (b->isChecked() ? QStringLiteral("checked ") : QString()) + sheet);
        }
        return styles;
    };
    const QMap<QString, QString> first = looks();
    ASSERT_TRUE(first.value(QStringLiteral("tool-ships")).startsWith(QStringLiteral("checked ")));
    ASSERT_NE(first.value(QStringLiteral("tool-ships")).mid(8), first.value(QStringLiteral("tool-dashboard")));
    EXPECT_EQ(std::count_if(first.cbegin(), first.cend(), [](const QString& s) { return s.startsWith("checked "); }),
              1);

    container.notifier(navOrderProvider).reorder(0, 3);
    EXPECT_EQ(looks(), first);
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.debugMode = true; });
    }));
    QMap<QString, QString> withDebugPages = looks();
    for (auto it = first.cbegin(); it != first.cend(); ++it) EXPECT_EQ(withDebugPages.value(it.key()), it.value());
    EXPECT_FALSE(withDebugPages.value(QStringLiteral("tool-codex")).startsWith(QStringLiteral("checked ")));

    // Opened or collapsed, the entries change their look together; the page shown is still the
    // one marked.
    auto* toggle = shell.sidebar()->findChild<QAbstractButton*>(QStringLiteral("sidebarToggle"));
    ASSERT_NE(toggle, nullptr);
    const bool wasCollapsed = shell.sidebar()->isCollapsed();
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.sidebar()->isCollapsed() != wasCollapsed; }));
    const QMap<QString, QString> collapsed = looks();  // or opened
    EXPECT_TRUE(collapsed.value(QStringLiteral("tool-ships")).startsWith(QStringLiteral("checked ")));
    EXPECT_EQ(std::count_if(collapsed.cbegin(), collapsed.cend(),
                            [](const QString& s) { return s.startsWith("checked "); }),
              1);
    EXPECT_NE(collapsed.value(QStringLiteral("tool-ships")), first.value(QStringLiteral("tool-ships")));
    EXPECT_EQ(button(shell, HalyxTools::ships)->text().isEmpty(), shell.sidebar()->isCollapsed());
}

// The icons drawn ahead of the shell, in the theme loaded, are the ones its sidebar draws first:
// the shell built next takes every one, collapsed or open, and shows them as drawn.
TEST_F(AppShellTest, TheSidebarTakesEveryIconDrawnAheadOfIt) {
    for (const bool collapsed : {true, false}) {
        SCOPED_TRACE(collapsed ? "collapsed" : "open");
        SettingsFileManager::resetInstanceForTests();
        storeSettings([collapsed](Settings& s) {
            s.isSidebarCollapsed = collapsed;
            s.defaultTool = HalyxTools::ships;
        });
        ScopedContainer state;
        waitForThemes(*state);
        QPixmapCache::clear();
        const QList<HalyxIconRequest> ahead = AppSidebar::iconsAhead(*state, HalyxTools::ships);
        AppShell::drawIconsAhead(*state);
        halyxIconsAheadPool().waitForDone();
        ASSERT_GT(ahead.size(), 2);
        for (const HalyxIconRequest& request : ahead)
            EXPECT_TRUE(isHalyxIconDrawnAhead(request)) << request.name.toStdString();
        AppShell shell(*state);
        ASSERT_EQ(shell.sidebar()->isCollapsed(), collapsed);
        for (const HalyxIconRequest& request : ahead)
            EXPECT_FALSE(isHalyxIconDrawnAhead(request)) << request.name.toStdString();
        const QColor primary = toolbarColors(*state).primary;
        EXPECT_EQ(button(shell, HalyxTools::ships)->icon().pixmap(20, 20).toImage(),
                  toolIcon(HalyxTools::ships, primary, 20).pixmap(20, 20).toImage());
    }
}

// The small buttons' icons of either top bar, drawn ahead in the theme loaded, are taken by the
// shell built next and shown as drawn, the debug button's in its own colour.
TEST_F(AppShellTest, TheTopBarsTakeEveryIconDrawnAheadOfThem) {
    for (const bool topToolbar : {false, true}) {
        SCOPED_TRACE(topToolbar ? "full top bar" : "compact top bar");
        SettingsFileManager::resetInstanceForTests();
        storeSettings([topToolbar](Settings& s) {
            s.useTopToolbar = topToolbar;
            s.debugMode = true;
        });
        ScopedContainer state;
        waitForThemes(*state);
        QPixmapCache::clear();
        const QList<HalyxIconRequest> ahead = barButtonIconRequests(*state, topToolbar);
        AppShell::drawIconsAhead(*state);
        halyxIconsAheadPool().waitForDone();
        ASSERT_GE(ahead.size(), 8);
        for (const HalyxIconRequest& request : ahead)
            EXPECT_TRUE(isHalyxIconDrawnAhead(request)) << request.name.toStdString();
        AppShell shell(*state);
        for (const HalyxIconRequest& request : ahead)
            EXPECT_FALSE(isHalyxIconDrawnAhead(request)) << request.name.toStdString();
        auto* debug = shell.findChild<QAbstractButton*>(QStringLiteral("debugToolbarButton"));
        ASSERT_NE(debug, nullptr);
        EXPECT_EQ(
            debug->icon().pixmap(20, 20).toImage(),
            glyphIcon(QStringLiteral("bug-outlined"), toolbarColors(*state).tertiary, 20).pixmap(20, 20).toImage());
    }
}

// The page a start opens on is the one entry marked, a list entry or the settings entry below it.
TEST_F(AppShellTest, TheSidebarMarksThePageTheStartOpensOn) {
    for (const HalyxTools first : {HalyxTools::ships, HalyxTools::settings}) {
        SCOPED_TRACE(toString(first).toStdString());
        SettingsFileManager::resetInstanceForTests();
        storeSettings([first](Settings& s) { s.defaultTool = first; });
        ScopedContainer state;
        waitForThemes(*state);
        AppShell shell(*state);
        QStringList checked;
        for (QAbstractButton* b : shell.sidebar()->findChildren<QAbstractButton*>()) {
            if (b->isChecked()) checked << b->objectName();
        }
        EXPECT_EQ(checked, QStringList{QStringLiteral("tool-") + HalyxToolsMapper::encode(first)});
    }
}

TEST_F(AppShellTest, TheSidebarsNavigationListFadesWhereMoreEntriesLie) {
    AppShell shell(container);
    auto* list = shell.sidebar()->findChild<FadedScrollable*>(QStringLiteral("sidebarNavScroll"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isAncestorOf(shell.sidebar()->navigationList()));
    // A window too low for every entry: the list scrolls and fades towards its end.
    shell.resize(1000, 360);
    shell.show();
    ASSERT_TRUE(waitUntil([&] { return list->fadeState().scrollable; }));
    EXPECT_EQ(list->fadeStops().last(), (ScrollFadeStop{1.0, true}));
    // Tall enough for all of them: nothing fades.
    shell.resize(1000, 2000);
    EXPECT_TRUE(waitUntil([&] { return !list->fadeState().scrollable; }));
    EXPECT_TRUE(list->fadeStops().isEmpty());
}

TEST_F(AppShellTest, InRearrangeModeOnlyTheSettingsEntrySwitchesPages) {
    AppShell shell(container);
    container.notifier(navOrderProvider).toggleDragMode();
    button(shell, HalyxTools::ships)->click();
    EXPECT_EQ(shell.currentPage(), HalyxTools::dashboard);
    EXPECT_FALSE(button(shell, HalyxTools::ships)->isChecked());
    button(shell, HalyxTools::settings)->click();
    EXPECT_EQ(shell.currentPage(), HalyxTools::settings);
}

TEST_F(AppShellTest, NavigationRequestsSwitchPages) {
    AppShell shell(container);
    container.notifier(AppState::navigationRequest).set(NavigationRequest{HalyxTools::catalog, std::nullopt});
    EXPECT_EQ(shell.currentPage(), HalyxTools::catalog);
    EXPECT_EQ(container.read(AppState::navigationRequest), std::nullopt);
    EXPECT_EQ(container.read(appSettings).defaultTool, HalyxTools::catalog);
}

TEST_F(AppShellTest, PagesComeFromTheFactory) {
    QList<HalyxTools> built;
    AppShell shell(container, [&built](HalyxTools tool) -> QWidget* {
        built << tool;
        return tool == HalyxTools::tips ? new QFrame : nullptr;
    });
    button(shell, HalyxTools::tips)->click();
    EXPECT_NE(qobject_cast<QFrame*>(shell.currentPageWidget()), nullptr);
    button(shell, HalyxTools::weapons)->click();
    EXPECT_EQ(shownPage(shell), QStringLiteral("page-weapons"));
    button(shell, HalyxTools::tips)->click();
    button(shell, HalyxTools::weapons)->click();
    // Each page is built on its first visit only; pages never visited are never built.
    EXPECT_EQ(built, (QList<HalyxTools>{HalyxTools::dashboard, HalyxTools::tips, HalyxTools::weapons}));
}

}  // namespace

namespace {

// A screen reader names every button of the bars: the pages by their label, the icon buttons
// by their title, in both layouts and whether the sidebar shows its labels or not.
TEST_F(AppShellTest, EveryButtonOfTheBarsHasItsTitleAsAccessibleName) {
    struct Case {
        const char* name;
        bool topToolbar;
        bool collapsed;
    };
    for (const Case c :
         {Case{"sidebar collapsed", false, true}, Case{"sidebar open", false, false}, Case{"top bar", true, true}}) {
        SCOPED_TRACE(c.name);
        waitForTask(container.notifier(appSettings).update([c](const Settings& s) {
            return s.copyWith([c](Settings& n) {
                n.useTopToolbar = c.topToolbar;
                n.isSidebarCollapsed = c.collapsed;
            });
        }));
        AppShell shell(container);
        shell.resize(1400, 800);
        shell.show();
        waitForThemes(container);
        QList<QWidget*> bars{shell.sidebar(), shell.compactTopBar(), shell.fullTopBar()};
        QStringList unnamed;
        int pages = 0;
        for (QWidget* bar : bars) {
            if (bar == nullptr) continue;
            for (QAbstractButton* b : bar->findChildren<QAbstractButton*>()) {
                if (!b->isVisibleTo(&shell)) continue;
                if (b->accessibleName().trimmed().isEmpty())
                    unnamed << b->objectName() + u'/' + b->metaObject()->className();
                if (b->objectName().startsWith(QStringLiteral("tool-"))) {
                    ++pages;
                    const HalyxTools tool = HalyxToolsMapper::decode(b->objectName().mid(5));
                    EXPECT_EQ(b->accessibleName(), HalyxToolsUI::label(tool)) << b->objectName().toStdString();
                }
            }
        }
        EXPECT_GT(pages, 0);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u' ').toStdString();
    }
}

TEST_F(AppShellTest, TheSidebarCollapsesAsStoredAndShowsTooltipsOnlyWhenCollapsed) {
    AppShell shell(container);
    AppSidebar* sidebar = shell.sidebar();
    // The default is collapsed, taken at once: the width animates only when it is toggled.
    EXPECT_TRUE(sidebar->isCollapsed());
    EXPECT_EQ(sidebar->width(), 56);
    auto* widthAnimation = sidebar->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(widthAnimation, nullptr);
    EXPECT_EQ(widthAnimation->state(), QAbstractAnimation::Stopped);
    QAbstractButton* ships = button(shell, HalyxTools::ships);
    EXPECT_TRUE(ships->text().isEmpty());
    EXPECT_EQ(ships->toolTip(), QStringLiteral("Ship Viewer"));
    EXPECT_EQ(button(shell, HalyxTools::settings)->toolTip(), QStringLiteral("Settings"));
    auto* toggle = sidebar->findChild<QAbstractButton*>(QStringLiteral("sidebarToggle"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Expand sidebar"));

    toggle->click();
    EXPECT_FALSE(container.read(appSettings).isSidebarCollapsed);
    EXPECT_FALSE(sidebar->isCollapsed());
    EXPECT_EQ(widthAnimation->state(), QAbstractAnimation::Running);
    ships = button(shell, HalyxTools::ships);
    EXPECT_EQ(ships->text(), QStringLiteral("Ships"));
    EXPECT_TRUE(ships->toolTip().isEmpty());
    EXPECT_EQ(button(shell, HalyxTools::settings)->text(), QStringLiteral("Settings"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Collapse sidebar"));
    EXPECT_TRUE(waitUntil([&] { return sidebar->width() == 200; }, 2s));
    EXPECT_TRUE(waitUntil([&] { return !storedSettings().isSidebarCollapsed; }));
}

TEST_F(AppShellTest, RearrangeModeShowsItsBarAndEndsByTheDoneButtonOrEscape) {
    AppShell shell(container);
    AppSidebar* sidebar = shell.sidebar();
    auto* done = sidebar->findChild<QAbstractButton*>(QStringLiteral("exitRearrangeMode"));
    auto* bar = sidebar->findChild<QWidget*>(QStringLiteral("rearrangeModeBar"));
    EXPECT_FALSE(done->isVisibleTo(sidebar));
    EXPECT_FALSE(bar->isVisibleTo(sidebar));

    auto& controller = container.notifier(navOrderProvider);
    controller.toggleDragMode();
    EXPECT_TRUE(done->isVisibleTo(sidebar));
    EXPECT_TRUE(bar->isVisibleTo(sidebar));
    EXPECT_EQ(done->toolTip(), QStringLiteral("Exit rearrange mode"));
    // Styled only as they first show, in the theme in force.
    const ToolbarColors colors = toolbarColors(container);
    EXPECT_EQ(done->icon().pixmap(16, 16).toImage(),
              glyphIcon(QStringLiteral("check"), colors.onSuccess, 16).pixmap(16, 16).toImage());
    EXPECT_TRUE(done->styleSheet().contains(colors.success.name(QColor::HexArgb)));
    EXPECT_TRUE(bar->styleSheet().contains(colors.success.name(QColor::HexArgb)));
    done->click();
    EXPECT_FALSE(container.read(navOrderProvider).isInDragMode);
    EXPECT_FALSE(done->isVisibleTo(sidebar));

    // Escape with the focus on an item inside the sidebar ends the mode and is consumed.
    controller.toggleDragMode();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(button(shell, HalyxTools::ships), &escape);
    EXPECT_FALSE(container.read(navOrderProvider).isInDragMode);
    EXPECT_TRUE(escape.isAccepted());
    // Outside rearrange mode the key passes on.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(sidebar, &again);
    EXPECT_FALSE(again.isAccepted());
}

}  // namespace

#include "toolbar/toolbar_buttons.h"
#include "toolbar/top_bars.h"

#include <QLayout>
#include <QMimeData>

namespace {

QStringList storedOrder(const Settings& settings) {
    QStringList names;
    if (!settings.navIconOrder) return names;
    for (const NavOrderEntry& entry : navOrderFromJson(*settings.navIconOrder)) {
        if (const auto* tool = std::get_if<NavToolEntry>(&entry)) {
            names << HalyxToolsMapper::encode(tool->tool);
        } else {
            names << QStringLiteral("|");
        }
    }
    return names;
}

TEST_F(AppShellTest, EveryPageIsReachableFromTheTopBar) {
    storeSettings([](Settings& s) {
        s.debugMode = true;
        s.useTopToolbar = true;
    });
    AppShell shell(container);
    ASSERT_NE(shell.fullTopBar(), nullptr);
    EXPECT_EQ(shell.sidebar(), nullptr);
    EXPECT_EQ(shell.compactTopBar(), nullptr);
    for (const HalyxTools tool : allHalyxTools) {
        SCOPED_TRACE(toString(tool).toStdString());
        // The settings page has its own button; every other page is a tab or an icon.
        auto* item = tool == HalyxTools::settings
                         ? shell.fullTopBar()->findChild<QAbstractButton*>(QStringLiteral("settingsNavButton"))
                         : shell.fullTopBar()->findChild<QAbstractButton*>(QStringLiteral("tool-") +
                                                                           HalyxToolsMapper::encode(tool));
        ASSERT_NE(item, nullptr);
        item->click();
        EXPECT_EQ(shell.currentPage(), tool);
        EXPECT_EQ(shownPage(shell), QStringLiteral("page-") + HalyxToolsMapper::encode(tool));
        EXPECT_EQ(container.read(appSettings).defaultTool, tool);
    }
    // Tabs before the divider, icons after it.
    EXPECT_EQ(shell.fullTopBar()->navigationItems().join(QLatin1Char(',')),
              QStringLiteral("dashboard,modManager,modProfiles,catalog,brannix,|,codex,ships,weapons,hullmods,factions,"
                             "sectorMap,portraits,vramEstimator,tips"));
}

TEST_F(AppShellTest, SwitchingLayoutsKeepsThePagesAndThePageShown) {
    AppShell shell(container);
    shell.resize(1280, 720);
    shell.show();
    ASSERT_NE(shell.sidebar(), nullptr);
    ASSERT_NE(shell.compactTopBar(), nullptr);
    button(shell, HalyxTools::ships)->click();
    QWidget* ships = shell.currentPageWidget();

    // The compact bar has no layout toggle: the setting switches it (as the settings page does).
    EXPECT_EQ(shell.compactTopBar()->findChild<ToolbarLayoutToggle*>(), nullptr);
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.useTopToolbar = true; });
    }));
    EXPECT_TRUE(shell.usesTopToolbar());
    ASSERT_NE(shell.fullTopBar(), nullptr);
    EXPECT_EQ(shell.sidebar(), nullptr);
    EXPECT_EQ(shell.currentPage(), HalyxTools::ships);
    EXPECT_EQ(shell.currentPageWidget(), ships);
    EXPECT_TRUE(ships->isVisible());
    auto* tab = shell.fullTopBar()->findChild<QAbstractButton*>(QStringLiteral("tool-ships"));
    EXPECT_TRUE(tab->isChecked());

    // The full bar's toggle goes back to the sidebar.
    auto* toggle = shell.fullTopBar()->findChild<ToolbarLayoutToggle*>();
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_TRUE(waitUntil([&] { return shell.sidebar() != nullptr; }));
    EXPECT_FALSE(shell.usesTopToolbar());
    EXPECT_TRUE(button(shell, HalyxTools::ships)->isChecked());
    EXPECT_EQ(shell.currentPageWidget(), ships);
    EXPECT_TRUE(waitUntil([&] { return !storedSettings().useTopToolbar; }));
}

TEST_F(AppShellTest, TheStripsScrollPositionBelongsToTheShellAndOutlivesTheBars) {
    AppShell shell(container);
    shell.resize(420, 600);  // too narrow for the strip of buttons
    shell.show();
    ASSERT_NE(shell.compactTopBar(), nullptr);
    EXPECT_EQ(shell.compactTopBar()->strip()->controller(), shell.scrollController());
    QScrollBar* compact = shell.compactTopBar()->strip()->scrollArea()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return compact->maximum() > 40; }));
    EXPECT_EQ(compact->value(), compact->maximum());  // scrolled from the right: the right end shows
    compact->setValue(compact->maximum() - 30);       // the user scrolls 30 to the left
    EXPECT_EQ(shell.scrollController()->offsetFromEnd(), 30);

    // A wider window keeps the same distance from the right end.
    shell.resize(440, 600);
    ASSERT_TRUE(waitUntil([&] { return compact->value() == compact->maximum() - 30; }));

    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.useTopToolbar = true; });
    }));
    ASSERT_NE(shell.fullTopBar(), nullptr);
    EXPECT_EQ(shell.fullTopBar()->strip()->controller(), shell.scrollController());
    QScrollBar* full = shell.fullTopBar()->strip()->scrollArea()->horizontalScrollBar();
    pump(50ms);
    EXPECT_EQ(full->value(), std::max(full->minimum(), full->maximum() - 30));
    EXPECT_EQ(shell.scrollController()->offsetFromEnd(), 30);

    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.useTopToolbar = false; });
    }));
    ASSERT_NE(shell.compactTopBar(), nullptr);
    shell.resize(440, 600);  // the full bar's minimum width widened the window
    compact = shell.compactTopBar()->strip()->scrollArea()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return compact->maximum() > 40 && compact->value() == compact->maximum() - 30; }))
        << compact->value() << " of " << compact->maximum();
}

class SidebarDragTest : public AppShellTest {
protected:
    // Drops the item at visible position `from` into the list at `at` (list coordinates).
    static void drop(AppSidebar* sidebar, int from, QPoint at) {
        QMimeData mime;
        mime.setData(AppSidebar::mimeType(), QByteArray::number(from));
        QWidget* list = sidebar->navigationList();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &dropEvent);
        EXPECT_TRUE(dropEvent.isAccepted());
    }
    static QWidget* item(AppSidebar* sidebar, const QString& name) { return sidebar->findChild<QWidget*>(name); }
    // An expanded shell with its sidebar in rearrange mode, laid out.
    std::unique_ptr<AppShell> openInRearrangeMode() {
        storeSettings([](Settings& s) { s.isSidebarCollapsed = false; });
        auto shell = std::make_unique<AppShell>(container);
        shell->resize(1280, 900);
        shell->show();
        container.notifier(navOrderProvider).toggleDragMode();
        pump(std::chrono::milliseconds(50));  // lays the rebuilt list out
        return shell;
    }
};

TEST_F(SidebarDragTest, DraggingInRearrangeModeWritesTheNavOrder) {
    const std::unique_ptr<AppShell> shell = openInRearrangeMode();
    AppSidebar* sidebar = shell->sidebar();

    // Ships (visible position 6: codex is hidden) into the gap before the divider (position 5).
    QWidget* divider = item(sidebar, QStringLiteral("divider-5"));
    ASSERT_NE(divider, nullptr);
    drop(sidebar, 6, divider->geometry().topLeft() + QPoint(4, 1));
    EXPECT_TRUE(waitUntil([&] {
        return storedOrder(storedSettings()).join(QLatin1Char(',')) ==
               QStringLiteral(
                   "dashboard,modManager,modProfiles,catalog,brannix,ships,|,codex,weapons,hullmods,"
                   "factions,sectorMap,portraits,vramEstimator,tips");
    }));
    EXPECT_EQ(navigation(*shell).mid(4, 3).join(QLatin1Char(',')), QStringLiteral("brannix,ships,|"));

    // After the last visible item: the very end of the whole order.
    pump(std::chrono::milliseconds(50));
    QWidget* tips = item(sidebar, QStringLiteral("tool-tips"));
    drop(sidebar, 0, tips->geometry().bottomLeft() + QPoint(4, 8));
    EXPECT_TRUE(waitUntil([&] { return storedOrder(storedSettings()).last() == QStringLiteral("dashboard"); }));

    // Outside rearrange mode a drop is refused and nothing moves.
    container.notifier(navOrderProvider).exitDragMode();
    QMimeData mime;
    mime.setData(AppSidebar::mimeType(), QByteArray::number(0));
    QDragEnterEvent enter(QPoint(4, 4), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar->navigationList(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(SidebarDragTest, TheItemsMakeRoomWhereTheDraggedItemWouldLand) {
    const std::unique_ptr<AppShell> shell = openInRearrangeMode();
    AppSidebar* sidebar = shell->sidebar();
    QWidget* list = sidebar->navigationList();
    auto* layout = list->layout();
    QMimeData mime;
    mime.setData(AppSidebar::mimeType(), QByteArray::number(0));
    auto moveTo = [&](QPoint at) {
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        EXPECT_TRUE(move.isAccepted());
    };

    QWidget* divider = item(sidebar, QStringLiteral("divider-5"));
    const QPoint aboveDivider = divider->geometry().topLeft() + QPoint(4, 1);
    QDragEnterEvent enter(aboveDivider, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    moveTo(aboveDivider);
    QWidget* room = sidebar->dragRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(layout->indexOf(room), 5);
    EXPECT_TRUE(waitUntil([&] { return room->height() == 40; })) << "the room opens to an item's height";
    // The divider moved down by the room and the pointer still falls into the same gap.
    pump(std::chrono::milliseconds(20));
    moveTo(aboveDivider);
    EXPECT_EQ(layout->indexOf(sidebar->dragRoom()), 5);

    // Further up, the same room moves there.
    QWidget* modManager = item(sidebar, QStringLiteral("tool-modManager"));
    moveTo(modManager->geometry().topLeft() + QPoint(4, 1));
    EXPECT_EQ(sidebar->dragRoom(), room);
    EXPECT_EQ(layout->indexOf(room), 1);

    // Leaving the list closes it; a drop closes it too.
    QDragLeaveEvent leave;
    QApplication::sendEvent(list, &leave);
    EXPECT_EQ(sidebar->dragRoom(), nullptr);
    QDragEnterEvent enterAgain(aboveDivider, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enterAgain);
    moveTo(aboveDivider);
    ASSERT_NE(sidebar->dragRoom(), nullptr);
    drop(sidebar, 0, aboveDivider);
    EXPECT_EQ(sidebar->dragRoom(), nullptr);
}

TEST_F(SidebarDragTest, TheBottomEntriesStayAndTheRulesEntryFlipsHotReload) {
    AppShell shell(container);
    shell.show();
    AppSidebar* sidebar = shell.sidebar();
    auto* rules = sidebar->findChild<QAbstractButton*>(QStringLiteral("rulesHotReload"));
    ASSERT_NE(rules, nullptr);
    // Collapsed: no label, the tooltip stands for it.
    EXPECT_TRUE(rules->text().isEmpty());
    EXPECT_TRUE(rules->toolTip().contains(QStringLiteral("rules.csv hot reload is Disabled.")));
    rules->click();
    EXPECT_TRUE(waitUntil([&] { return container.read(appSettings).isRulesHotReloadEnabled; }));
    EXPECT_TRUE(rules->toolTip().contains(QStringLiteral("rules.csv hot reload is Enabled.")));
    // Its eye is its icon, without a caption of its own: collapsed, a caption would not fit.
    auto* eye = rules->findChild<RulesHotReload*>();
    ASSERT_NE(eye, nullptr);
    auto* caption = eye->findChild<QLabel*>(QStringLiteral("rulesHotReloadCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->isVisibleTo(eye));
    EXPECT_TRUE(rules->rect().contains(QRect(eye->mapTo(rules, QPoint()), eye->size())));
    // Expanded, it reads "rules.csv" as the others read their names, and the tooltip goes.
    sidebar->findChild<QAbstractButton*>(QStringLiteral("sidebarToggle"))->click();
    EXPECT_TRUE(waitUntil([&] { return sidebar->width() == 200; }, 2s));
    EXPECT_EQ(rules->text(), QStringLiteral("rules.csv"));
    EXPECT_TRUE(rules->toolTip().isEmpty());
    // The eye sits on the others' icon column, left of the label.
    const QWidget* settingsEntry = button(shell, HalyxTools::settings);
    const int iconCentre = settingsEntry->mapTo(sidebar, QPoint(3 + 13 + 12, 0)).x();
    EXPECT_EQ(eye->mapTo(sidebar, QPoint(eye->width() / 2, 0)).x(), iconCentre);
    // Neither it nor settings are in the list that is dragged.
    EXPECT_FALSE(sidebar->navigationList()->isAncestorOf(rules));
    EXPECT_FALSE(sidebar->navigationList()->isAncestorOf(button(shell, HalyxTools::settings)));
}

TEST_F(AppShellTest, TheAssistantButtonShowsOnlyWhenForcedOrOnItsDay) {
    EXPECT_FALSE(isChatbotShown(Settings{}, QDate(2026, 4, 1)));
    Settings onItsDay;
    onItsDay.showAprilFools2026 = true;
    EXPECT_TRUE(isChatbotShown(onItsDay, QDate(2026, 4, 1)));
    EXPECT_FALSE(isChatbotShown(onItsDay, QDate(2026, 4, 2)));
    Settings forced;
    forced.forceShowAprilFools2026 = true;
    EXPECT_TRUE(isChatbotShown(forced, QDate(2026, 12, 17)));

    storeSettings([](Settings& s) { s.forceShowAprilFools2026 = true; });
    AppShell shell(container);
    EXPECT_NE(shell.sidebar()->findChild<QWidget*>(QStringLiteral("chatbotButton")), nullptr);
}

}  // namespace

#include "halyx/activity/ui/activity_panel.h"
#include "ui/activity_panel_frame.h"

#include <QMouseEvent>
#include <QPushButton>

namespace {

TEST(ActivityPanelWidth, DraggingIsKeptBetween230And400) {
    EXPECT_EQ(resizedActivityPanelWidth(320, -1000), 400);  // far to the left
    EXPECT_EQ(resizedActivityPanelWidth(320, 1000), 230);   // far to the right
    EXPECT_EQ(resizedActivityPanelWidth(320, -30), 350);
}

// The shell shown at its usual size, and the row that holds its pages and the activity panel.
ShellBodyRow* shownBodyRow(AppShell& shell) {
    shell.resize(1280, 720);
    shell.show();
    runFor(std::chrono::milliseconds(50));
    return shell.findChild<ShellBodyRow*>();
}

TEST_F(AppShellTest, TheActivityPanelIsPinnedBesideThePagesOrLiesOverThem) {
    storeSettings([](Settings& s) { s.isActivityPanelOpen = true; });
    AppShell shell(container);
    auto* row = shownBodyRow(shell);
    ASSERT_NE(row, nullptr);
    QWidget* box = row->panelBox();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(row->isOverlay());
    // Pinned: the pages get narrower.
    EXPECT_LE(shell.findChild<LazyIndexedStack*>(QStringLiteral("pages"))->width() + box->width(), row->width());

    // Dragging the handle left widens the panel, step by step through the settings.
    auto* handle = box->findChild<ActivityResizeHandle*>();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(500, 300), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(470, 300), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    EXPECT_TRUE(waitUntil([&] { return container.read(appSettings).activityPanelWidth == 350.0; }));

    // Overlay: a press on a page closes the panel and still reaches the page.
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.activityPanelMode = ActivityPanelMode::overlay; });
    }));
    EXPECT_TRUE(row->isOverlay());
    EXPECT_TRUE(box->isVisible());
    // A press on the panel keeps it open.
    ASSERT_TRUE(container.read(appSettings).isActivityPanelOpen);
    QMouseEvent onPanel(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box->findChild<ActivityPanel*>(), &onPanel);
    pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(container.read(appSettings).isActivityPanelOpen);

    QWidget* page = shell.currentPageWidget();
    auto* control = new QPushButton(QStringLiteral("page control"), page);
    control->show();
    bool pressed = false;
    QObject::connect(control, &QPushButton::pressed, [&] { pressed = true; });
    QMouseEvent onPage(QEvent::MouseButtonPress, QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &onPage);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(waitUntil([&] { return !container.read(appSettings).isActivityPanelOpen; }));
    EXPECT_FALSE(box->isVisible());
}

TEST_F(AppShellTest, AClosedActivityPanelIsBuiltTheFirstTimeItOpens) {
    AppShell shell(container);
    auto* row = shownBodyRow(shell);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->panelBox()->isVisible());
    EXPECT_EQ(row->findChild<ActivityPanel*>(), nullptr);

    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.isActivityPanelOpen = true; });
    }));
    EXPECT_TRUE(waitUntil([&] { return row->panelBox()->isVisible(); }));
    auto* panel = row->panelBox()->findChild<ActivityPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GT(panel->width(), 0);

    // Closed and opened again: the same panel, not a second one.
    for (const bool open : {false, true}) {
        waitForTask(container.notifier(appSettings).update([open](const Settings& s) {
            return s.copyWith([open](Settings& c) { c.isActivityPanelOpen = open; });
        }));
        EXPECT_TRUE(waitUntil([&] { return row->panelBox()->isVisible() == open; }));
    }
    EXPECT_EQ(row->panelBox()->findChildren<ActivityPanel*>(), QList<ActivityPanel*>{panel});
}

TEST_F(AppShellTest, TheModRecordsFillThemselvesFromTheShellsStart) {
    writeFile(QStringLiteral("Starsector/starsector.sh"), "#!/bin/sh\n");
    copyTree(fixturePath(QStringLiteral("mods/LazyLib")), path(QStringLiteral("Starsector/mods/LazyLib")));
    storeSettings([this](Settings& s) { s.gameDir = path(QStringLiteral("Starsector")); });
    AppShell shell(container);
    // Only the file is looked at: reading the store here would create it.
    QFile records(configFolder() + QStringLiteral("/halyx_mod_records-v1.json"));
    EXPECT_TRUE(waitUntil([&] {
        if (!records.open(QIODevice::ReadOnly)) return false;
        const QByteArray content = records.readAll();
        records.close();
        return content.contains("\"lw_lazylib\"") && content.contains("\"installPath\"");
    }, std::chrono::seconds(60)));
}

}  // namespace

TEST_F(AppShellTest, CopyingTheModListShowsItsNoticeAsASnackBar) {
    ScopedAppLanguage english(QLocale::English);
    AppShell shell(container);
    shell.resize(1000, 700);
    shell.show();
    QWidget page;
    page.setParent(&shell);
    copyModListToClipboardFromMods(container, {}, &page);
    SnackBarHost* host = SnackBarHost::of(&shell);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->notice(), nullptr);
    const auto* label = host->notice()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Copied mod list to clipboard."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Mods (0)\n"));
}

TEST_F(AppShellTest, SettingsThatCannotBeSavedAreToldOnceInAToastNamingTheFolderAndTheReason) {
    if (rerunWithoutPermissionOverrides()) return;
    ScopedAppLanguage english(QLocale::English);
    storeSettings([](Settings& s) { s.debugMode = false; });
    QFile::setPermissions(settingsFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray before = [this] {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto& notifier = container.notifier(appSettings);
    // A change made before the shell is shown fails first: the shell tells of it when it comes.
    EXPECT_THROW(waitForTask(notifier.update(
                     [](const Settings& s) { return s.copyWith([](Settings& c) { c.debugMode = true; }); })),
                 FileSystemException);

    AppShell shell(container);
    shell.resize(1000, 700);
    shell.show();
    ToastDisplayer* toasts = shell.toastDisplayer();
    ASSERT_TRUE(waitUntil([&] { return toasts->toasts().size() == 1; }));
    const auto* text = toasts->toasts().first()->findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("could not write to the folder ") + configFolder() + u':'))
        << text->text().toStdString();
    EXPECT_TRUE(text->text().contains(QStringLiteral("halyx_settings-v1.json is read-only")))
        << text->text().toStdString();

    // Later failures of the run add no toast.
    EXPECT_THROW(waitForTask(notifier.update([](const Settings& s) {
                     return s.copyWith([](Settings& c) { c.pinFavorites = !c.pinFavorites; });
                 })),
                 FileSystemException);
    pump(std::chrono::milliseconds(100));
    EXPECT_EQ(toasts->toasts().size(), 1);

    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

namespace {

// The widgets Tab visits from the sidebar's collapse button, by name, until the focus leaves
// the bars.
QStringList tabStopsThroughTheBars(AppShell& shell) {
    auto* toggle = shell.sidebar()->findChild<QWidget*>(QStringLiteral("sidebarToggle"));
    if (toggle == nullptr) return {};
    toggle->setFocus(Qt::TabFocusReason);
    QStringList stops;
    for (int presses = 0; presses < 40; ++presses) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) break;
        const bool inBars = shell.sidebar()->isAncestorOf(focus) || focus == shell.sidebar();
        QWidget* compact = shell.findChild<CompactTopBar*>();
        if (!inBars && !(compact && compact->isAncestorOf(focus))) break;
        stops << (focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                : focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return stops;
}

}  // namespace

// The bars' parts are made in the order Tab visits them: the sidebar's collapse button, its
// list, the bottom entries, the pages in the user's order, then the top bar's buttons left to
// right.
TEST_F(AppShellTest, TabGoesThroughTheSidebarThenTheTopBar) {
    // A folder of its own: the system's temporary folder may hold anything, and the start reads
    // the game folder it is given.
    const QTemporaryDir gameFolder;
    ASSERT_TRUE(gameFolder.isValid());
    storeSettings([&gameFolder](Settings& s) {
        s.isSidebarCollapsed = false;
        s.gameDir = gameFolder.path();
    });
    waitForThemes(container);
    AppShell shell(container);
    shell.resize(1400, 900);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QStringList expected{QStringLiteral("sidebarToggle"), QStringLiteral("sidebarNavScroll"),
                         QStringLiteral("rulesHotReload"), QStringLiteral("tool-settings")};
    for (const VisibleNavEntry& visible : visibleNavEntries(container.read(navOrderProvider).entries, false)) {
        if (const auto* tool = std::get_if<NavToolEntry>(&visible.entry)) {
            expected << QStringLiteral("tool-") + HalyxToolsMapper::encode(tool->tool);
        }
    }
    expected << QStringLiteral("QScrollArea") << QStringLiteral("gameFolderButton") << QStringLiteral("logFileButton")
             << QStringLiteral("activityButton") << QStringLiteral("donateButton") << QStringLiteral("changelogButton")
             << QStringLiteral("aboutButton");
    EXPECT_EQ(tabStopsThroughTheBars(shell), expected);
}

// A divider draws a line of one pixel inside its margins and nothing else, in its colour of the
// theme in force, and in the next theme's as soon as that is applied.
TEST_F(AppShellTest, TheBarsDividersDrawTheirLineInsideTheirMarginsInTheThemeInForce) {
    storeSettings([](Settings& s) { s.isSidebarCollapsed = false; });
    waitForThemes(container);
    AppShell shell(container);
    shell.resize(1400, 900);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // The top bar's divider goes unnamed among the named buttons.
    const auto topBarDivider = [&shell]() -> QWidget* {
        for (QWidget* child : shell.compactTopBar()->findChildren<QWidget*>()) {
            if (dynamic_cast<ThemeLine*>(child)) return child;
        }
        return nullptr;
    };
    struct Case {
        QWidget* divider;
        QString name;
        QRect (*line)(QSize);
        QColor (*color)(const ToolbarColors&);
    };
    static const auto sidebarLine = +[](const ToolbarColors& c) {
        QColor color = c.onSurface;
        color.setAlpha(120);
        return color;
    };
    static const auto topBarLine = +[](const ToolbarColors& c) {
        QColor color = c.divider;
        color.setAlpha(100);
        return color;
    };
    // Across the sidebar 16 in from each side, 8 down; the top bar's fills its 1 by 16.
    static const auto across = +[](QSize size) { return QRect(16, 8, size.width() - 32, 1); };
    static const auto whole = +[](QSize size) {
        EXPECT_EQ(size, QSize(1, 16));
        return QRect(QPoint(), size);
    };
    const QList<Case> cases{
        {shell.sidebar()->findChild<QWidget*>(QStringLiteral("settingsDivider")), QStringLiteral("settingsDivider"),
         across, sidebarLine},
        {shell.sidebar()->findChild<QWidget*>(QStringLiteral("divider-5")), QStringLiteral("divider-5"), across,
         sidebarLine},
        {topBarDivider(), QStringLiteral("top bar"), whole, topBarLine},
    };
    // The pixels the divider alone paints, over nothing.
    const auto painted = [](QWidget* divider) {
        QImage image(divider->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        divider->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        QWidget* divider = c.divider;
        ASSERT_NE(divider, nullptr);
        ASSERT_TRUE(divider->isVisible());
        const QImage image = painted(divider);
        EXPECT_EQ(divider->height(), c.name == QStringLiteral("top bar") ? 16 : 17);
        const QRect line = c.line(divider->size());
        const QColor expected = c.color(toolbarColors(container));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (!line.contains(x, y)) {
                    ASSERT_EQ(pixel.alpha(), 0) << x << "," << y;
                    continue;
                }
                ASSERT_NEAR(pixel.alpha(), expected.alpha(), 1) << x << "," << y;
                ASSERT_NEAR(pixel.red(), expected.red(), 2) << x << "," << y;
                ASSERT_NEAR(pixel.green(), expected.green(), 2) << x << "," << y;
                ASSERT_NEAR(pixel.blue(), expected.blue(), 2) << x << "," << y;
            }
        }
    };
    for (const Case& c : cases) check(c);
    const QColor darkLine = cases.front().color(toolbarColors(container));

    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.themeKey = QStringLiteral("Daybreak"); });
    }));
    ASSERT_TRUE(waitUntil([&] {
        const ThemeState* state = container.read(AppState::themeData).valueOrNull();
        return state && state->currentTheme.id == QStringLiteral("Daybreak");
    }));
    ASSERT_NE(cases.front().color(toolbarColors(container)), darkLine);
    for (const Case& c : cases) check(c);
}

// The entries not chosen take their look from the list's style sheet: a live theme switch
// draws them, and the chosen one, as a sidebar built in that theme draws them.
TEST_F(AppShellTest, ALiveThemeSwitchDrawsTheSidebarsEntriesAsASidebarBuiltInThatTheme) {
    storeSettings([](Settings& s) {
        s.defaultTool = HalyxTools::ships;
        s.isSidebarCollapsed = false;
    });
    waitForThemes(container);
    const auto shown = [](AppShell& shell) {
        shell.resize(1400, 900);
        shell.show();
        return QTest::qWaitForWindowExposed(&shell);
    };
    const auto look = [](const AppShell& shell, HalyxTools tool) { return button(shell, tool)->grab().toImage(); };
    AppShell shell(container);
    ASSERT_TRUE(shown(shell));
    const QImage darkChosen = look(shell, HalyxTools::ships);
    const QImage darkOther = look(shell, HalyxTools::dashboard);

    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.themeKey = QStringLiteral("Daybreak"); });
    }));
    ASSERT_TRUE(waitUntil([&] {
        const ThemeState* state = container.read(AppState::themeData).valueOrNull();
        return state && state->currentTheme.id == QStringLiteral("Daybreak");
    }));
    AppShell built(container);
    ASSERT_TRUE(shown(built));
    EXPECT_EQ(look(shell, HalyxTools::ships), look(built, HalyxTools::ships));
    EXPECT_EQ(look(shell, HalyxTools::dashboard), look(built, HalyxTools::dashboard));
    EXPECT_NE(look(shell, HalyxTools::ships), darkChosen);
    EXPECT_NE(look(shell, HalyxTools::dashboard), darkOther);
}
