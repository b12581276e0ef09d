/*
 * Runs the catalog page on sample data and checks that its parts follow each other: search, sort
 * and filters change the controller's state, and the count line and the grid's cards follow that
 * state. The set-up waits for the forum data and the links to installed mods, since the cards show
 * both. The page starts with the newest game version alone, so many tests call showAllVersions()
 * first. Cards are bound again to other entries when the list scrolls or changes, so a card
 * pointer is tied to its mod only until then. The card grid and the version badge's text are also
 * tested without a page.
 */
#include "catalog/ui/catalog_page.h"

#include "catalog/catalog_samples_fixture.h"

#include "catalog/ui/catalog_card_grid.h"
#include "catalog/ui/catalog_download_button.h"
#include "catalog/ui/catalog_mod_card.h"
#include "catalog/ui/catalog_mod_details_dialog.h"
#include "catalog/ui/catalog_mod_summary.h"
#include "catalog/ui/forum_post_dialog.h"
#include "catalog/ui/catalog_side_rail.h"
#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "mod_manager/mod_manager_test_support.h"
#include "support/catalog_test_support.h"
#include "support/test_support.h"
#include "themes/theme_conversion.h"
#include "themes/theme_manager.h"
#include "utils/platform/fake_platform.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class CatalogPageTest : public CatalogSamplesFixture {
protected:
    // LazyLib is the one enabled mod, which is why its card reads as enabled later on while
    // MagicLib's reads as installed but disabled.
    void beforeStart() override { writeEnabledMods({QStringLiteral("lw_lazylib")}); }
    void SetUp() override {
        CatalogSamplesFixture::SetUp();
        page = std::make_unique<CatalogPage>(*container);
        page->resize(1400, 900);
        page->show();
        // The catalog is in with its forum data and its links to the installed mods.
        ASSERT_TRUE(runUntil([&] {
            const CatalogPageState& now = state();
            // One mod with a view count and one linked to an installed mod are taken as the sign
            // that these data have arrived; the wait does not ask it of the whole list.
            const auto has = [&](auto test) { return std::any_of(now.allMods.cbegin(), now.allMods.cend(), test); };
            return !now.isLoading && now.allMods.size() >= 12 &&
                   has([](const CatalogMod& mod) { return mod.views.has_value(); }) &&
                   has([](const CatalogMod& mod) { return mod.installedMod.has_value(); });
        }));
    }
    // What the filter column's game-version card does when "All Versions" is chosen.
    void showAllVersions() {
        CatalogPageController& controller = container->notifier(catalogPageControllerProvider);
        auto group = std::dynamic_pointer_cast<CompositeFilterGroup<CatalogMod>>(
            controller.filters().findGroup(QStringLiteral("version")));
        // An empty choice lets each version through. The field is reached through the controller,
        // so this works while the filter column is closed.
        dynamic_cast<StringChoiceField<CatalogMod>&>(*group->fieldById(QStringLiteral("versionBucket")))
            .setSelected(std::nullopt);
        // The field was changed directly, so the controller has to be told before it filters
        // again.
        controller.onGroupChanged(QStringLiteral("version"));
        ASSERT_TRUE(runUntil([&] {
            // Looked up anew on each pass, because a card found earlier may be bound to another
            // mod while the grid fills.
            CatalogModCard* lazy = cardNamed(QStringLiteral("LazyLib"));
            // Cards are bound a few a turn: every card in view shows its entry before any is read.
            return state().displayedMods.size() == state().allMods.size() && lazy &&
                   lazy->catalogMod().installedMod && page->grid()->isComplete();
        }));
    }
    // The page goes first, while the container it was built on still exists.
    void TearDown() override {
        page.reset();
        CatalogSamplesFixture::TearDown();
    }

    // Read from the container at each call, so a condition inside runUntil sees the changes as
    // they come.
    const CatalogPageState& state() { return container->read(catalogPageControllerProvider); }
    // Covers the cards the grid has built, not the whole list. A widget of another class would be
    // in the result as null, which cardNamed() allows for.
    QList<CatalogModCard*> cards() {
        QList<CatalogModCard*> found;
        for (QWidget* card : page->grid()->builtCards()) found.append(qobject_cast<CatalogModCard*>(card));
        return found;
    }
    // Gives null when the mod is filtered out or scrolled out of view, as only built cards are
    // searched. Names are compared without blanks at either end, as in displayedNames().
    CatalogModCard* cardNamed(const QString& name) {
        for (CatalogModCard* card : cards()) {
            if (card && card->catalogMod().entry.name.trimmed() == name) return card;
        }
        return nullptr;
    }
    // Follows the displayed order and includes mods that have no card at the moment, unlike
    // cards().
    QStringList displayedNames() {
        QStringList names;
        for (const CatalogMod& mod : state().displayedMods) names.append(mod.entry.name.trimmed());
        return names;
    }

    std::unique_ptr<CatalogPage> page;
};

}  // namespace

TEST_F(CatalogPageTest, TheCountLineFollowsTheSearchTypedIntoTheField) {
    const qsizetype all = state().allMods.size();
    // At first only the newest game version's mods show.
    ASSERT_TRUE(runUntil([&] { return page->grid()->builtCards().size() == 3; }));
    // The part in brackets is there only while some mods are hidden; with all versions shown the
    // line is the bare total.
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("%1 Mods (3 shown)").arg(all));
    showAllVersions();
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("%1 Mods").arg(all));
    QTest::keyClicks(page->searchField(), QStringLiteral("lib"));
    ASSERT_TRUE(runUntil([&] { return state().currentSearchQuery == QStringLiteral("lib"); }));
    const qsizetype shown = state().displayedMods.size();
    // Makes sure that the search hides something, since the line expected below has a bracket only
    // then.
    ASSERT_LT(shown, all);
    EXPECT_TRUE(displayedNames().contains(QStringLiteral("LazyLib")));
    EXPECT_TRUE(displayedNames().contains(QStringLiteral("MagicLib")));
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("%1 Mods (%2 shown)").arg(all).arg(shown));
    // Holds while the matches fit into the view, because rows outside it have no cards.
    EXPECT_EQ(page->grid()->builtCards().size(), shown);

    // The field's clear button empties the search.
    page->searchField()->clear();
    ASSERT_TRUE(runUntil([&] { return state().currentSearchQuery.isEmpty(); }));
    // Clearing the search leaves the version choice alone, so the line returns to the full total
    // and not to the three mods from the start.
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("%1 Mods").arg(all));
}

TEST_F(CatalogPageTest, ANewThemeBuildsTheCardsAgainInItsColours) {
    ASSERT_TRUE(runUntil([&] { return !page->grid()->builtCards().isEmpty(); }));
    // Turns null when the card is deleted, which is how the end of the test tells cards built
    // again from cards merely given new colours.
    const QPointer<QWidget> before = page->grid()->builtCards().first();
    const ThemeState dark = waitForTask(container->future(AppState::themeData));
    const HalyxTheme daybreak = *dark.availableThemes.find(QStringLiteral("Daybreak"));
    // The looks sit on the buttons alone: a sheet above the cards would restyle every card
    // each time a row enters or leaves the view.
    const auto buttonSheets = [&] {
        QStringList sheets;
        for (QWidget* card : page->grid()->builtCards()) {
            for (auto* button : card->findChildren<ModDownloadButton*>()) sheets.append(button->styleSheet());
        }
        return sheets;
    };
    for (const QWidget* above = page->grid()->widget(); above; above = above->parentWidget())
        EXPECT_TRUE(above->styleSheet().isEmpty()) << above->objectName().toStdString();
    const QString darkSheet = catalogButtonStyleSheet(dark.themeData);
    // With an empty list the comparison with the dark sheet further down would pass without having
    // checked a button.
    ASSERT_FALSE(buttonSheets().isEmpty());
    // A button is drawn in its look's colour: for "Get" and "Install", the theme's info colour.
    ModDownloadButton* install = nullptr;
    for (QWidget* card : page->grid()->builtCards()) {
        for (auto* button : card->findChildren<ModDownloadButton*>()) {
            if (button->property("catalogLook").toString() == QStringLiteral("info")) install = button;
        }
    }
    ASSERT_NE(install, nullptr);
    const QImage drawn = install->grab().toImage();
    // Sampled at half the width and two pixels below the top edge, away from the label in the
    // middle.
    const QColor middle = drawn.pixelColor(drawn.width() / 2, 2);
    const QColor info = dark.themeData.extension.info;
    // The differences of the three channels are added up and may reach 24: a pixel that is off by
    // 8 in red, green and blue still passes, one that is off by 9 in each does not.
    EXPECT_LE(std::abs(middle.red() - info.red()) + std::abs(middle.green() - info.green()) +
                  std::abs(middle.blue() - info.blue()),
              24)
        << middle.name().toStdString() << " vs " << info.name().toStdString();
    for (const QString& sheet : buttonSheets()) ASSERT_EQ(sheet, darkSheet);
    waitForTask(container->notifier(AppState::themeData).switchThemes(daybreak));
    const QString lightSheet = catalogButtonStyleSheet(convertToThemeData(daybreak));
    // If both themes gave the same sheet, the wait below could not tell the new look from the old.
    ASSERT_NE(lightSheet, darkSheet);
    EXPECT_TRUE(runUntil([&] {
        const QStringList sheets = buttonSheets();
        // The old card must be gone, there must be buttons again, and the count of the new sheet
        // must equal the number of buttons, so that none is left in the old look.
        return before.isNull() && !sheets.isEmpty() && sheets.count(lightSheet) == sheets.size();
    }));
}

TEST_F(CatalogPageTest, SortChoiceAndDirectionButtonReorderTheGrid) {
    showAllVersions();
    HalyxDropdownMenu<CatalogSortKey>* sort = page->sortChoice();
    sort->setFocus();
    // From "Popular" up to the first entry, "Name".
    for (int i = 0; i < 3; ++i) QTest::keyClick(sort, Qt::Key_Up);
    ASSERT_TRUE(runUntil([&] { return state().selectedSort == CatalogSortKey::name; }));
    // The direction button has not been pressed yet: the list sorted by name comes up ascending by
    // itself.
    EXPECT_TRUE(state().sortAscending);
    EXPECT_EQ(page->sortDirectionButton()->toolTip(), QStringLiteral("Ascending"));
    const QStringList ascending = displayedNames();
    EXPECT_EQ(ascending.first(), QStringLiteral("Alpha Tools"));

    QTest::mouseClick(page->sortDirectionButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !state().sortAscending; }));
    EXPECT_EQ(page->sortDirectionButton()->toolTip(), QStringLiteral("Descending"));
    // Names that start with no letter or digit stay last in either direction.
    EXPECT_NE(displayedNames().first(), ascending.first());
}

TEST_F(CatalogPageTest, TheFilterColumnOpensWithChipsOfTheWholeCatalogAndIsRemembered) {
    showAllVersions();
    ASSERT_NE(page->collapsedFilterButton(), nullptr);
    QTest::mouseClick(page->collapsedFilterButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return page->filtersPanel() != nullptr; }));
    EXPECT_TRUE(state().persisted.showFilters);
    ASSERT_TRUE(runUntil([&] {
        // The saved state is compared as a whole, so anything stored beside showFilters, such as
        // the version choice made above, would fail here.
        const auto& saved = container->read(appSettings).catalogPageState;
        return saved && *saved == Json{{"showFilters", true}};
    }));
    // The category chips come from every entry, also those the search hides.
    QTest::keyClicks(page->searchField(), QStringLiteral("magic"));
    ASSERT_TRUE(runUntil([&] { return state().currentSearchQuery == QStringLiteral("magic"); }));
    const QList<FilterCard*> cardsNow = page->filtersPanel()->cards();
    ASSERT_EQ(cardsNow.size(), 4);
    GridFilterWidget* categories = nullptr;
    for (FilterCard* card : cardsNow) {
        auto* chips = dynamic_cast<GridFilterWidget*>(card);
        // The category card is recognised by its "Library" chip; cards that are not chip grids
        // give null in the cast and are passed over. MagicLib itself has no Library tag, so the
        // chip does not come from the mod searched for.
        if (chips && chips->visibleValues().contains(QStringLiteral("Library"))) categories = chips;
    }
    ASSERT_NE(categories, nullptr);

    // A chip filters what the search keeps.
    page->searchField()->clear();
    ASSERT_TRUE(runUntil([&] { return state().currentSearchQuery.isEmpty(); }));
    categories->clickChip(QStringLiteral("Library"), false);
    // The whole list is compared, so LazyLib has to be the single entry left.
    ASSERT_TRUE(runUntil([&] { return displayedNames() == QStringList{QStringLiteral("LazyLib")}; }));
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("%1 Mods (1 shown)").arg(state().allMods.size()));
    // The chip is the one active filter: showAllVersions() has emptied the version choice, and the
    // search is clear.
    EXPECT_EQ(container->notifier(catalogPageControllerProvider).activeFilterCount(), 1);
}

TEST_F(CatalogPageTest, CardsShowInstalledStatesTagsAndTheirMenu) {
    showAllVersions();
    CatalogModCard* lazy = cardNamed(QStringLiteral("LazyLib"));
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->downloadButton()->choice().state, CatalogDownloadState::installedEnabled);
    EXPECT_EQ(lazy->downloadButton()->label(), QStringLiteral("Installed"));
    // An installed and enabled mod gets a label in place of a button.
    EXPECT_EQ(lazy->downloadButton()->button(), nullptr);
    EXPECT_EQ(lazy->tagsText(), QStringLiteral("Library, Index"));
    ASSERT_NE(lazy->statusBar(), nullptr);
    EXPECT_EQ(lazy->statusBar()->toolTip(), QStringLiteral("Enabled"));

    CatalogModCard* magic = cardNamed(QStringLiteral("MagicLib"));
    ASSERT_NE(magic, nullptr);
    EXPECT_EQ(magic->downloadButton()->choice().state, CatalogDownloadState::installedDisabled);
    EXPECT_EQ(magic->tagsText(), QStringLiteral("Index, Modding Subforum"));

    CatalogModCard* unnamed = nullptr;
    for (CatalogModCard* card : cards()) {
        if (card->catalogMod().entry.name.isEmpty()) unnamed = card;
    }
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->nameText(), QStringLiteral("???"));

    CatalogModCard* mystery = cardNamed(QStringLiteral("Mystery Box"));
    ASSERT_NE(mystery, nullptr);
    EXPECT_EQ(mystery->downloadButton()->choice().state, CatalogDownloadState::noDownloadLink);
    ASSERT_NE(mystery->downloadButton()->button(), nullptr);
    // Here the button exists but cannot be pressed, unlike LazyLib's card, which has none.
    EXPECT_FALSE(mystery->downloadButton()->button()->isEnabled());

    // The only-Discord entry: its links hold the two Discord items and there is no "Open" part;
    // on Linux no built-in browser item anywhere.
    CatalogModCard* vic = cardNamed(QStringLiteral("V.I.C."));
    ASSERT_NE(vic, nullptr);
    QStringList labels;
    // Headers get "# " in front so that they cannot be mistaken for items with the same text.
    // Entries of other kinds are left out, so the last label is that of the last header or item.
    for (const auto& entry : vic->contextMenu().entries) {
        if (auto* header = dynamic_cast<MenuHeader*>(entry.get())) labels << QStringLiteral("# ") + header->text;
        if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels << item->label;
    }
    EXPECT_FALSE(labels.contains(QStringLiteral("# Open"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Open in Discord")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Copy Discord link")));
    EXPECT_TRUE(labels.contains(QStringLiteral("# Installed Mod")));
    EXPECT_FALSE(labels.contains(QStringLiteral("Open in the built-in browser")));
    EXPECT_EQ(labels.last(), QStringLiteral("Debug Info"));
}

TEST_F(CatalogPageTest, OnLinuxTheBrowserPanelSaysSoAndAddressesOpenInTheSystemBrowser) {
    showAllVersions();
    FakePlatformScope platform;
    SideRail* rail = page->sideRail();
    ASSERT_EQ(rail->tabs().size(), 1);
    EXPECT_EQ(rail->tabs().first()->toolTip(), QStringLiteral("Show Browser"));
    // The tab works as a switch: its tooltip names what the next click does, so it changes from
    // "Show" to "Hide" once the panel is open.
    QTest::mouseClick(rail->tabs().first(), Qt::LeftButton);
    ASSERT_EQ(rail->activePanelId(), QStringLiteral("browser"));
    EXPECT_EQ(rail->tabs().first()->toolTip(), QStringLiteral("Hide Browser"));
    ASSERT_NE(rail->panelContent(), nullptr);
    bool saysLinux = false;
    for (QLabel* label : rail->panelContent()->findChildren<QLabel*>())
        saysLinux = saysLinux || label->text() == QStringLiteral("Linux is not supported");
    EXPECT_TRUE(saysLinux);
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).catalogBrowserPanelOpen; }));

    // A drag that leaves the panel under 400 pixels closes it; one that moves it by less than
    // half a pixel changes nothing.
    rail->dragEndedAt(500.2);
    EXPECT_EQ(rail->activePanelId(), QStringLiteral("browser"));
    rail->dragEndedAt(650);
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).catalogBrowserPanelWidth == 650.0; }));
    // One pixel under the limit. The panel closes, and the closed state is saved as well.
    rail->dragEndedAt(399);
    EXPECT_EQ(rail->activePanelId(), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !container->read(appSettings).catalogBrowserPanelOpen; }));

    // A card's page opens in the system's browser and the panel stays closed.
    CatalogModCard* lazy = cardNamed(QStringLiteral("LazyLib"));
    ASSERT_NE(lazy, nullptr);
    // The item's callback is run directly, so the menu does not have to be opened on screen.
    for (const auto& entry : lazy->contextMenu().entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item && item->label == QStringLiteral("Open in your web browser")) item->onSelected();
    }
    // Also fails when no item had the label, because then nothing was opened.
    ASSERT_EQ(platform->opened.size(), 1);
    EXPECT_TRUE(platform->opened.first().contains(QStringLiteral("topic=")));
    EXPECT_EQ(rail->activePanelId(), std::nullopt);
}

TEST_F(CatalogPageTest, ASavedPanelWidthIsUsedOnlyFromFourHundredPixels) {
    // A saved 350 is below the limit of 400 and gives way to 500, while 650 is used as it stands.
    for (const auto& [saved, used] : {std::pair{350.0, 500.0}, std::pair{650.0, 650.0}}) {
        // The capture gives `saved` a name of its own because C++17 does not allow a lambda to
        // capture a structured binding directly.
        waitForTask(container->notifier(appSettings).update([saved = saved](const Settings& settings) {
            Settings changed = settings;
            changed.catalogBrowserPanelWidth = saved;
            changed.catalogBrowserPanelOpen = true;
            return changed;
        }));
        // A second page is built after the settings have changed, so it starts from the saved
        // width and the saved open state without a click.
        CatalogPage another(*container);
        another.resize(1600, 900);
        another.show();
        ASSERT_EQ(another.sideRail()->activePanelId(), QStringLiteral("browser"));
        EXPECT_EQ(another.panelWidth(), used) << saved;
        // The splitter has no real sizes until it has been laid out; value(1), the panel's part,
        // is 0 until then.
        ASSERT_TRUE(runUntil([&] { return another.sideRail()->splitter()->sizes().value(1) > 0; }));
        // Applied again now that the splitter has its real width. The check after it allows one
        // pixel for rounding.
        another.sideRail()->setState(QStringLiteral("browser"), another.panelWidth());
        EXPECT_NEAR(another.sideRail()->splitter()->sizes().value(1), used, 1.0) << saved;
    }
}

TEST(CatalogCardGridTest, OnlyTheCardsInViewAreBuilt) {
    QList<CatalogMod> mods;
    for (int i = 0; i < 3000; ++i) {
        CatalogMod mod;
        mod.entry.name = QStringLiteral("Mod %1").arg(i);
        mods.append(mod);
    }
    // Counts calls to the builder, so it includes cards that the grid has dropped since.
    int built = 0;
    CatalogCardGrid grid([&built](const CatalogMod&, QWidget* parent) {
        ++built;
        auto* card = new QWidget(parent);
        card->setProperty("catalogCard", true);
        return card;
    });
    grid.setSpacing(390, 4);
    grid.resize(1200, 800);
    grid.show();
    grid.setMods(mods, true);
    ASSERT_TRUE(runUntil([&] { return !grid.builtCards().isEmpty(); }));
    EXPECT_EQ(grid.columns(), 3);
    // Six rows of 144 pixels reach into an 800-pixel view.
    EXPECT_LE(grid.builtCards().size(), 3 * 7);
    // Twice the cards of one view, 42, leaves room for cards built again during the first layout
    // and is still far from one card for each mod.
    EXPECT_LE(built, 3 * 7 * 2);
}

TEST(CatalogVersionBadgeTest, TheBadgeComparesBaseVersions) {
    // The badge drops the letter and the release candidate: "0.97a-RC11" shows as "0.97", and
    // "0.9.5a" as "0.95". RC11 against RC8 is no mismatch because both are 0.97, while 0.96
    // against 0.97 is one. "Any" fits the installed game, and without a known installed version
    // there is no mismatch and no second tooltip line.
    const struct {
        const char* required;
        std::optional<QString> installed;
        const char* shown;
        bool mismatch;
        const char* tooltip;
    } cases[] = {
        {"0.97a-RC11", QStringLiteral("0.97a-RC8"), "0.97", false,
         "Game version required: 0.97a-RC11\nYour game: 0.97a-RC8"},
        {"0.9.5a", std::nullopt, "0.95", false, "Game version required: 0.9.5a"},
        {"0.96a", QStringLiteral("0.97a-RC8"), "0.96", true, "Game version required: 0.96a\nYour game: 0.97a-RC8"},
        {"Any", QStringLiteral("0.97a"), "Any", false, "Game version required: Any\nYour game: 0.97a"},
    };
    // The required version is added to each message, since it tells which row has failed.
    for (const auto& c : cases) {
        const CatalogVersionBadgeText text = catalogVersionBadgeText(QString::fromUtf8(c.required), c.installed);
        EXPECT_EQ(text.shown, QString::fromUtf8(c.shown)) << c.required;
        EXPECT_EQ(text.mismatch, c.mismatch) << c.required;
        EXPECT_EQ(text.tooltip, QString::fromUtf8(c.tooltip)) << c.required;
    }
}

namespace {

TEST_F(CatalogPageTest, AClickOnACardOpensItsForumPostOrElseItsDetails) {
    showAllVersions();
    // The posts are parsed once a card shows.
    ASSERT_TRUE(runUntil([&] {
        // 5444 is the topic of LazyLib's thread. Its post has to be there before the click, as the
        // click chooses the dialog by whether a post is known.
        return forumDetailsForTopic(container->read(forumDetailsByTopicId), 5444).has_value();
    }));
    const auto openedDialog = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) return dialog;
        }
        // The cast gives both return statements the same type, which a lambda without a declared
        // return type needs.
        return static_cast<QDialog*>(nullptr);
    };
    // Dialogs are deleted rather than closed, so the next call of openedDialog() cannot find the
    // previous one.
    const auto closeAll = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) delete dialog;
    };

    // LazyLib's thread has its first post: the reader opens on it.
    CatalogModCard* lazy = cardNamed(QStringLiteral("LazyLib"));
    ASSERT_NE(lazy, nullptr);
    QTest::mouseClick(lazy, Qt::LeftButton, Qt::NoModifier, QPoint(lazy->width() / 2, 8));
    ASSERT_TRUE(runUntil([&] { return openedDialog() != nullptr; }));
    EXPECT_NE(qobject_cast<ForumPostDialog*>(openedDialog()), nullptr);
    closeAll();

    // Cool Ships' thread has no first post in the bundle: its details open.
    CatalogModCard* cool = cardNamed(QStringLiteral("Cool Ships Mod (WIP)"));
    ASSERT_NE(cool, nullptr);
    QTest::mouseClick(cool, Qt::LeftButton, Qt::NoModifier, QPoint(cool->width() / 2, 8));
    ASSERT_TRUE(runUntil([&] { return openedDialog() != nullptr; }));
    // The kind of dialog is told by its class: without a post the same click leads to the details.
    EXPECT_NE(qobject_cast<CatalogModDetailsDialog*>(openedDialog()), nullptr);
    closeAll();
}

TEST_F(CatalogPageTest, HoveringACardShowsItsSummaryAfterAPause) {
    showAllVersions();
    // LazyLib's post is known: the preview is the summary with the post's data.
    ASSERT_TRUE(
        runUntil([&] { return forumDetailsForTopic(container->read(forumDetailsByTopicId), 5444).has_value(); }));
    CatalogModCard* lazy = cardNamed(QStringLiteral("LazyLib"));
    ASSERT_NE(lazy, nullptr);
    EXPECT_TRUE(lazy->hasPreview());
    MovingTooltip* tooltip = MovingTooltip::of(lazy);
    ASSERT_NE(tooltip, nullptr);
    // The tooltip waits 400 ms, so the runUntil after the mouse move has to last longer than that.
    EXPECT_EQ(tooltip->effectiveShowDelay(), std::chrono::milliseconds(400));
    const QPoint inside(lazy->width() / 2, lazy->height() / 2);
    QTest::mouseMove(lazy, inside);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    // The preview belongs to the tooltip's overlay entry and not to the card, so it is searched
    // for there.
    auto* preview = tooltip->overlayEntry()->findChild<CatalogModSummary*>(QStringLiteral("catalogCardPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_LE(preview->width(), 500);
    // value(0) gives an empty text when there are no sections, so the check fails without reading
    // past the end.
    EXPECT_EQ(preview->sectionTitles().value(0), QStringLiteral("Summary"));
    QStringList texts;
    for (QWidget* widget : preview->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) texts.append(label->text());
    }
    // The post's date comes with the gathered forum data, not with the catalog entry.
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString& text) {
        return text.startsWith(QStringLiteral("Posted "));
    })) << texts.join(QLatin1Char('|')).toStdString();
    // Leaving the card hides it.
    QTest::mouseMove(page->countLine());
    QEvent leave(QEvent::Leave);
    // The leave event is sent by hand, so that hiding does not depend on whether the simulated
    // move makes Qt deliver one.
    QCoreApplication::sendEvent(lazy, &leave);
    EXPECT_TRUE(runUntil([&] { return !tooltip->isShown(); }));

    // An entry without a post, description, pictures or download has nothing to preview: no
    // tooltip shows and a click opens nothing.
    CatalogModCard* mystery = cardNamed(QStringLiteral("Mystery Box"));
    ASSERT_NE(mystery, nullptr);
    EXPECT_FALSE(mystery->hasPreview());
    MovingTooltip* none = MovingTooltip::of(mystery);
    ASSERT_NE(none, nullptr);
    // The two steps of a hover, the pointer coming in and the delay running out, are called
    // directly. A tooltip that was going to show would do so here, with no time spent waiting.
    none->pointerEntered(mystery->mapTo(mystery->window(), QPoint(20, 20)));
    none->showTimerFired();
    EXPECT_FALSE(none->isShown());
    QTest::mouseClick(mystery, Qt::LeftButton, Qt::NoModifier, QPoint(mystery->width() / 2, 8));
    QCoreApplication::processEvents();
    // Dialogs that exist but are hidden would fail this check too.
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QDialog*>(top), nullptr);
}

}  // namespace

namespace {

// The texts a dialog shows, for telling which mod it opened on.
QStringList dialogTexts(const QDialog* dialog) {
    QStringList texts;
    // Labels come first and TextHalyx widgets after them, which is not the order on screen;
    // callers join the list and search in it.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
    for (const TextHalyx* text : dialog->findChildren<TextHalyx*>()) texts.append(text->text());
    return texts;
}

// Gives null when no dialog is visible. With several open it takes the first one Qt lists, so
// tests delete a dialog before they open the next.
QDialog* shownDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

}  // namespace

// Pages through the list by key and compares, at each stop, the built cards with the entries that
// their positions stand for. This catches a card that was moved to a new place but still shows its
// old entry.
TEST_F(CatalogPageTest, ScrollingToTheEndAndBackShowsEachEntryOnTheCardAtItsPlace) {
    showAllVersions();
    // Room for a row and a half: most of the list lies below the view.
    page->resize(1400, 330);
    CatalogCardGrid* grid = page->grid();
    // The scroll range is part of the wait: with a maximum of 0 the loops below would not run and
    // nothing would be tested.
    ASSERT_TRUE(runUntil([&] { return grid->isComplete() && grid->verticalScrollBar()->maximum() > 0; }));
    // The distance from the top of one row to the top of the next.
    const int rowHeight = int(container->read(appSettings).catalogCardSpacing) + CatalogCardGrid::cardHeight;
    // An ASSERT in here returns from the lambda only, so a failure at one stop is reported and the
    // scrolling goes on.
    const auto checkPlaces = [&](const char* where) {
        ASSERT_FALSE(grid->builtCards().isEmpty()) << where;
        const int top = grid->verticalScrollBar()->value();
        for (QWidget* shown : grid->builtCards()) {
            auto* card = qobject_cast<CatalogModCard*>(shown);
            ASSERT_NE(card, nullptr);
            ASSERT_TRUE(card->isVisible()) << where;
            // Works back from geometry to list index. With 3 columns on a grid 1200 pixels wide, a
            // card at x = 400 is in column 400 * 3 / 1200 = 1, and in row 2 it stands for entry 2
            // * 3 + 1 = 7. Whole-number division drops small offsets such as the gap between
            // cards.
            const int row = card->y() / rowHeight;
            const int column = card->x() * grid->columns() / grid->widget()->width();
            const qsizetype index = qsizetype(row) * grid->columns() + column;
            // Has to hold before the index is used in at() on the next line.
            ASSERT_LT(index, state().displayedMods.size()) << where;
            EXPECT_EQ(card->catalogMod().entry.name, state().displayedMods.at(index).entry.name) << where << index;
            EXPECT_EQ(card->nameText(),
                      card->catalogMod().entry.name.isEmpty() ? QStringLiteral("???") : card->catalogMod().entry.name);
            // Only the rows in view have cards.
            EXPECT_LT(card->y(), top + grid->viewport()->height()) << where;
            // Together with the check above, a card counts as in view as soon as a part of it is:
            // its top lies above the lower edge and its bottom below the upper edge.
            EXPECT_GT(card->y() + card->height(), top) << where;
        }
    };
    checkPlaces("at the top");
    // The names are kept for the comparison after scrolling back, the widgets to show that cards
    // are used again.
    QStringList firstNames;
    QSet<QWidget*> firstCards;
    for (QWidget* card : grid->builtCards()) {
        firstNames.append(qobject_cast<CatalogModCard*>(card)->nameText());
        firstCards.insert(card);
    }

    QScrollBar* bar = grid->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        QTest::keyClick(grid, Qt::Key_PageDown);
        // Cards are bound over several turns of the event loop, so their places are checked only
        // when the grid reports that it is done.
        ASSERT_TRUE(runUntil([&] { return grid->isComplete(); }));
        checkPlaces("scrolling down");
    }
    // The cards of the first screen now show entries further down.
    bool reused = false;
    // One widget of the first screen found among those of the last is enough to show reuse.
    for (QWidget* card : grid->builtCards()) reused = reused || firstCards.contains(card);
    EXPECT_TRUE(reused);

    while (bar->value() > 0) {
        QTest::keyClick(grid, Qt::Key_PageUp);
        ASSERT_TRUE(runUntil([&] { return grid->isComplete(); }));
        checkPlaces("scrolling up");
    }
    QStringList againNames;
    for (QWidget* card : grid->builtCards()) againNames.append(qobject_cast<CatalogModCard*>(card)->nameText());
    // The order counts as well: after the way down and back, builtCards() has to list the same
    // names in the same sequence.
    EXPECT_EQ(againNames, firstNames);
}

TEST_F(CatalogPageTest, ACardBoundToAnotherEntryShowsThatEntrysStateAndOpensIt) {
    showAllVersions();
    ASSERT_TRUE(
        runUntil([&] { return forumDetailsForTopic(container->read(forumDetailsByTopicId), 5444).has_value(); }));
    // Each search, pasted over the last, leaves a single entry: the card that showed the one
    // before shows the next.
    const auto searchFor = [&](const QString& name) -> CatalogModCard* {
        // Pasting over the selected text changes the search in one step. Typing would pass through
        // shorter searches that match other entries and bind other cards in between.
        QApplication::clipboard()->setText(name);
        QTest::keyClick(page->searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(page->searchField(), Qt::Key_V, Qt::ControlModifier);
        if (!runUntil([&] {
                const QList<QWidget*> shown = page->grid()->builtCards();
                // A single card is not enough as a sign, since the search before also left one;
                // the card must show the entry asked for.
                return page->grid()->isComplete() && shown.size() == 1 &&
                       qobject_cast<CatalogModCard*>(shown.first())->catalogMod().entry.name.trimmed() == name;
            }))
            return nullptr;
        return qobject_cast<CatalogModCard*>(page->grid()->builtCards().first());
    };
    const auto closeAll = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) delete dialog;
    };

    // If the grid deleted this card instead of binding it again, the pointer would turn null and
    // the comparisons with it below would fail.
    const QPointer<CatalogModCard> cool = searchFor(QStringLiteral("Cool Ships Mod (WIP)"));
    ASSERT_NE(cool, nullptr);
    // statusBar() gives null while there is no state to show, but the bar's widget stays in the
    // card. It is therefore looked up by name and asked for its visibility.
    const auto barShown = [](CatalogModCard* card) {
        return card->findChild<QWidget*>(QStringLiteral("catalogCardStatusBar"))->isVisible();
    };
    EXPECT_EQ(cool->statusBar(), nullptr);
    EXPECT_FALSE(barShown(cool));
    EXPECT_NE(cool->downloadButton()->choice().state, CatalogDownloadState::installedEnabled);
    QTest::mouseClick(cool, Qt::LeftButton, Qt::NoModifier, QPoint(cool->width() / 2, 8));
    ASSERT_TRUE(runUntil([&] { return shownDialog() != nullptr; }));
    EXPECT_NE(qobject_cast<CatalogModDetailsDialog*>(shownDialog()), nullptr);
    EXPECT_TRUE(dialogTexts(shownDialog()).join('\n').contains(QStringLiteral("Cool Ships Mod")));
    closeAll();

    CatalogModCard* lazy = searchFor(QStringLiteral("LazyLib"));
    ASSERT_NE(lazy, nullptr);
    // Not a new card: the one that showed Cool Ships now shows LazyLib.
    EXPECT_EQ(lazy, cool.data());
    EXPECT_EQ(lazy->nameText(), QStringLiteral("LazyLib"));
    EXPECT_EQ(lazy->downloadButton()->choice().state, CatalogDownloadState::installedEnabled);
    EXPECT_EQ(lazy->downloadButton()->label(), QStringLiteral("Installed"));
    EXPECT_EQ(lazy->tagsText(), QStringLiteral("Library, Index"));
    ASSERT_NE(lazy->statusBar(), nullptr);
    EXPECT_EQ(lazy->statusBar()->toolTip(), QStringLiteral("Enabled"));
    EXPECT_TRUE(barShown(lazy));
    QTest::mouseClick(lazy, Qt::LeftButton, Qt::NoModifier, QPoint(lazy->width() / 2, 8));
    ASSERT_TRUE(runUntil([&] { return shownDialog() != nullptr; }));
    // The widget that opened the details before now opens the post, so the click follows the entry
    // bound at the moment.
    EXPECT_NE(qobject_cast<ForumPostDialog*>(shownDialog()), nullptr);
    const QString texts = dialogTexts(shownDialog()).join('\n');
    EXPECT_TRUE(texts.contains(QStringLiteral("LazyLib")));
    // A leftover from the earlier binding would show up as the other mod's name in the dialog.
    EXPECT_FALSE(texts.contains(QStringLiteral("Cool Ships")));
    closeAll();

    // Back again: the installed parts go.
    CatalogModCard* again = searchFor(QStringLiteral("Cool Ships Mod (WIP)"));
    ASSERT_EQ(again, cool.data());
    // The bar has to go when the card is bound to a mod that is not installed, not only appear
    // when it is bound to one that is.
    EXPECT_EQ(again->statusBar(), nullptr);
    EXPECT_FALSE(barShown(again));
    // Compared with LazyLib's tags and state, because the point is that nothing of the previous
    // entry stays on the card.
    EXPECT_NE(again->tagsText(), QStringLiteral("Library, Index"));
    EXPECT_NE(again->downloadButton()->choice().state, CatalogDownloadState::installedEnabled);
}
