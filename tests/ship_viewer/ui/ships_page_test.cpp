/*
 * Drives the whole ships page with simulated mouse and key events and checks what the user would
 * see: grid order and grouping, search, compare mode, the details dialog, context menus and
 * painted cells. The fixture writes a small game folder, points the container's settings at it and
 * waits until the ships are loaded, so each test starts from a filled grid. Loading, filtering and
 * dialogs finish some time after the action that starts them, so the helpers poll with runUntil
 * before they read a result. Container, window and page are shared by a test and its helpers and
 * made anew for the next test.
 */
#include "ship_viewer/ui/ships_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/navigation.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"
#include "ship_viewer/ui/ship_image_cell.h"
#include "ship_viewer/ui/ship_name_cell.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/game_data/ship_blueprint_view.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/layout/viewer_split_pane.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A hand-made game core (a frigate, a cruiser, a capital and a station with a module) and
// copies of VIC (enabled) and Nexerelin, read by the application's own providers; the page is
// shown in a window of its own.
class ShipsPageTest : public SettingsFolderTest {
protected:
    // The order matters: the game folder is complete on disk before the setting points at it, and
    // the page is made last. A fatal failure in here skips the test body, but TearDown still runs.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("VIC"), QStringLiteral("Nexerelin")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        // Each id matches the hullId of a .ship file written below. Only the fortress has a hint,
        // and STATION is what makes it a station although its hull size is CAPITAL_SHIP.
        writeFile("Starsector/data/hulls/ship_data.csv",
                  "name,id,designation,tech/manufacturer,fleet pts,hitpoints,max flux,base value,hints\n"
                  "Wolf,core_wolf,Frigate,High Tech,5,1500,2000,10000,\n"
                  "Eagle,core_eagle,Cruiser,Midline,14,7000,9000,120000,\n"
                  "Onslaught (XIV),core_onslaught,Battleship,XIV,40,20000,20000,500000,\n"
                  "Star Fortress,core_fortress,Station,Low Tech,0,40000,30000,0,STATION\n"
                  "Fortress Arm,core_arm,Module,Low Tech,0,5000,1000,0,\n");
        writeFile("Starsector/data/hulls/core_wolf.ship", R"({"hullId": "core_wolf", "hullSize": "FRIGATE"})");
        writeFile("Starsector/data/hulls/core_eagle.ship", R"({"hullId": "core_eagle", "hullSize": "CRUISER"})");
        writeFile("Starsector/data/hulls/core_onslaught.ship",
                  R"({"hullId": "core_onslaught", "hullSize": "CAPITAL_SHIP"})");
        // Slot M1 is the first link from the station to its module: the fortress variant puts
        // core_arm_Standard into M1, and that variant names the hull core_arm. The ids in the
        // three files must agree, or the arm is no longer tied to the station.
        writeFile("Starsector/data/hulls/core_fortress.ship",
                  R"({"hullId": "core_fortress", "hullSize": "CAPITAL_SHIP",
                      "weaponSlots": [{"id": "M1", "type": "STATION_MODULE", "size": "LARGE", "mount": "HIDDEN",
                                       "angle": 0, "arc": 0, "locations": [0, 0]}]})");
        writeFile("Starsector/data/hulls/core_arm.ship", R"({"hullId": "core_arm", "hullSize": "FRIGATE"})");
        writeFile("Starsector/data/variants/core_fortress_Standard.variant",
                  R"({"variantId": "core_fortress_Standard", "hullId": "core_fortress",
                      "modules": [{"M1": "core_arm_Standard"}]})");
        writeFile("Starsector/data/variants/core_arm_Standard.variant",
                  R"({"variantId": "core_arm_Standard", "hullId": "core_arm"})");
        writeFile("Starsector/mods/enabled_mods.json", R"({"enabledMods": ["vic"]})");
        setGameFolder(*container, game);

        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        page = new ShipsPage(*container, window.get());
        page->resize(1400, 900);
        window->show();
        // Not loading is not enough. The tests need ships from both a mod and the core, and a top
        // grid that already has its controller.
        ASSERT_TRUE(runUntil(
            [&] {
                const ShipsPageState& state = container->read(shipsPageControllerProvider);
                return !state.isLoading && shipIn(state.allShips, "vic_kobal") && shipIn(state.allShips, "core_wolf") &&
                       page->topGridController().has_value();
            },
            std::chrono::seconds(120)));
    }
    // The window goes first and takes the page with it, so no widget is left using the container
    // when that is retired. The base class cleans up last, mirroring SetUp.
    void TearDown() override {
        window.reset();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    // Returns a pointer into the given list, valid only while that list lives unchanged, or null,
    // so that it also serves as a yes or no test.
    static const Ship* shipIn(const QList<Ship>& ships, const char* id) {
        for (const Ship& ship : ships) {
            if (ship.id == QLatin1String(id)) return &ship;
        }
        return nullptr;
    }
    // The ids after filtering, grouping and sorting. The dialog's pager follows the same order, so
    // an index in this list is also a page number there.
    QStringList displayedIds() const {
        QStringList ids;
        for (const Ship& ship : page->shipsInDisplayedOrder()) ids.append(ship.id);
        return ids;
    }
    ShipsPageController& controller() { return container->notifier(shipsPageControllerProvider); }
    // The built row of `id` in `grid`, scrolled to first when asked.
    QWidget* rowOf(const QString& id, QWidget* grid = nullptr) {
        // Without a grid the top one is meant. Compare mode passes the bottom one to click there.
        QWidget* in = grid ? grid : page->frame()->topGrid();
        QWidget* found = nullptr;
        // The children are looked up afresh on every try, because rows may be built or replaced
        // while waiting. A row that never becomes visible gives null, so tests narrow the grid
        // with search() first when the ship could lie far down.
        runUntil([&] {
            for (QWidget* row : in->findChildren<QWidget*>()) {
                if (row->property("shipId").toString() == id && row->isVisible()) found = row;
            }
            return found != nullptr;
        });
        return found;
    }
    // Only the named ships in the grid, through the search bar.
    void search(const QString& query) {
        // The keys are added to what the field already holds, so a test that has searched before
        // must empty it first. The failing assertion leaves only this helper, not the test that
        // called it.
        page->frame()->searchBar()->setFocus();
        QTest::keyClicks(page->frame()->searchBar()->findChild<QLineEdit*>(), query);
        ASSERT_TRUE(runUntil([&] { return container->read(shipsPageControllerProvider).currentSearchQuery == query; }));
    }
    // The texts of the page the dialog's pager shows.
    QStringList dialogTexts(QDialog* dialog) {
        QStringList texts;
        auto* pager = dialog->findChild<DialogPager*>();
        // Only the current page is read. Labels of a neighbouring page would otherwise let a check
        // pass for the wrong ship.
        QWidget* shown = pager ? pager->currentPage() : nullptr;
        if (!shown) return texts;
        for (QLabel* label : shown->findChildren<QLabel*>()) texts.append(label->text());
        return texts;
    }
    // Null stands for a missing row as well as for a dialog that did not become visible in time,
    // so callers need just one check before they use it.
    QDialog* openDialogAt(const QString& id, QWidget* grid = nullptr) {
        QWidget* row = rowOf(id, grid);
        if (!row) return nullptr;
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center() + QPoint(200, 0));
        if (!runUntil([&] { return page->openDialog() != nullptr && page->openDialog()->isVisible(); })) return nullptr;
        return page->openDialog();
    }
    // Opens the row's context menu, reads its labels and closes it again. Entries that are not a
    // MenuItem are skipped. If no menu appears the list is empty, and a check that a label is
    // absent would pass on it, so tests also look for a label that must be present.
    QStringList menuLabels(QWidget* row) {
        QTest::mouseClick(row, Qt::RightButton, {}, row->rect().center());
        auto* region = row->findChild<ContextMenuRegion*>();
        if (!region || !runUntil([&] { return region->openMenu() != nullptr; })) return {};
        // A QPointer turns null by itself if the route is deleted, so it never dangles.
        QPointer<ContextMenuRoute> route = region->openMenu();
        QStringList labels;
        for (const auto& entry : route->menuWidget()->state().menu().entries) {
            if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels.append(item->label);
        }
        // Closes the menu without choosing an entry, so that it is not left open over the page for
        // the next click.
        route->pop(std::nullopt);
        return labels;
    }

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    std::unique_ptr<QWidget> window;
    // Owned by the window and gone once that is reset, so it must not be deleted on its own.
    ShipsPage* page = nullptr;
    QString game;
};

}  // namespace

TEST_F(ShipsPageTest, TheToolbarCountsShipsAndTheShownOnes) {
    const ShipsPageState& state = container->read(shipsPageControllerProvider);
    // Module ships are hidden at first.
    ASSERT_LT(state.filteredShips.size(), state.allShips.size());
    EXPECT_FALSE(shipIn(state.filteredShips, "core_arm"));
    // The two counts are known to differ by now, so a heading that mixed them up would fail.
    const QString heading = page->frame()->toolbar()->headingText();
    EXPECT_TRUE(heading.contains(QString::number(state.allShips.size()) + QStringLiteral(" Ships")))
        << heading.toStdString();
    EXPECT_TRUE(heading.contains(QStringLiteral("(%1 shown)").arg(state.filteredShips.size())))
        << heading.toStdString();
}

TEST_F(ShipsPageTest, GroupsByModWithTheCoreFirstAndSortsByNameLettersAndDigits) {
    const QStringList ids = displayedIds();
    // By name the order is Eagle, Onslaught, Star Fortress, Wolf. The hidden Fortress Arm would
    // come second if modules were shown.
    ASSERT_GE(ids.size(), 4);
    // "Onslaught (XIV)" sorts as OnslaughtXIV, among the core's ships before every mod's.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"core_eagle", "core_onslaught", "core_fortress", "core_wolf"}));
    QWidget* row = rowOf(QStringLiteral("core_wolf"));
    ASSERT_NE(row, nullptr);
    // A row's text lives in two places, in child text widgets and in cells the row paints without
    // a widget. Both are collected, so the check does not depend on how a column is drawn.
    QStringList texts;
    for (TextHalyx* text : row->findChildren<TextHalyx*>()) texts.append(text->text());
    for (const OxleGridPaintedCellPlace& cell : oxleGridPaintedCells(row)) texts.append(cell.text);
    EXPECT_TRUE(texts.contains(QStringLiteral("Vanilla")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10,000¢")));
}

TEST_F(ShipsPageTest, GroupingByHullSizeOrdersFrigatesFirstAndStationsLast) {
    // The update works on a copy of the settings and is not awaited, so the grid regroups some
    // time later.
    container->notifier(appSettings).updateUnawaited([](const Settings& settings) {
        Settings next = settings;
        next.shipsGridState = settings_defaults::gridState(QStringLiteral("hullName"), QStringLiteral("hullSize"));
        return next;
    });
    // The wait cannot end too early: grouped by mod, the first ship is core_eagle, a cruiser, so a
    // frigate in front means that the new grouping is in place.
    ASSERT_TRUE(runUntil([&] {
        const QList<Ship> shown = page->shipsInDisplayedOrder();
        return !shown.isEmpty() && shipSizeGroupName(shown.first()) == QStringLiteral("Frigate");
    }));
    // Neighbours of the same size are folded into one entry, so Frigate, Frigate, Destroyer
    // becomes Frigate, Destroyer. The list then holds one entry for each run of a size.
    QStringList sizes;
    for (const Ship& ship : page->shipsInDisplayedOrder()) {
        const QString size = shipSizeGroupName(ship);
        if (sizes.isEmpty() || sizes.last() != size) sizes.append(size);
    }
    // The core has no destroyer, so that group has to come from the mods. Groups after Station are
    // left out of this comparison.
    EXPECT_EQ(sizes.mid(0, 5), (QStringList{"Frigate", "Destroyer", "Cruiser", "Capital", "Station"}));
    // A size split over two runs would be listed twice and make the list longer than the set of
    // its values.
    EXPECT_EQ(sizes.size(), QSet<QString>(sizes.begin(), sizes.end()).size());
}

TEST_F(ShipsPageTest, CompareModeShowsTwoGridsAndABottomClickPagesInTheTopOrder) {
    EXPECT_EQ(page->grids().size(), 1);
    QTest::mouseClick(page->frame()->toolbar()->compareToggle(), Qt::LeftButton);
    ASSERT_EQ(page->grids().size(), 2);
    // Both grids work on the same shared items, so they cannot show different sets of ships.
    EXPECT_EQ(page->grids().first()->props().sharedItems, page->grids().last()->props().sharedItems);
    // The switch must also reach the stored page state, which happens after the click.
    ASSERT_TRUE(runUntil([&] {
        const auto& stored = container->read(appSettings).shipsPageState;
        return stored && ShipsPageStatePersisted::fromJson(stored).splitPane;
    }));
    QDialog* dialog = openDialogAt(QStringLiteral("core_onslaught"), page->grids().last());
    ASSERT_NE(dialog, nullptr);
    auto* pager = dialog->findChild<DialogPager*>();
    ASSERT_NE(pager, nullptr);
    // The click was in the bottom grid, yet the page number is the ship's place in the page's
    // displayed order.
    EXPECT_EQ(pager->currentIndex(), displayedIds().indexOf(QStringLiteral("core_onslaught")));
    // One page to the right of core_onslaught is core_fortress, the next ship by name among the
    // core's.
    QTest::keyClick(pager, Qt::Key_Right);
    EXPECT_TRUE(dialogTexts(dialog).contains(QStringLiteral("Star Fortress")))
        << dialogTexts(dialog).join('|').toStdString();
    dialog->reject();
}

TEST_F(ShipsPageTest, TheDetailsDialogShowsTheFiguresAndASkinsBaseHull) {
    search(QStringLiteral("kobal"));
    QDialog* dialog = openDialogAt(QStringLiteral("vic_kobal"));
    ASSERT_NE(dialog, nullptr);
    const QStringList texts = dialogTexts(dialog);
    // Accepts a label that reads exactly "Fleet Pts: 8" as well as one that holds both parts in
    // some other layout.
    const auto chipWith = [&](const QString& label, const QString& value) {
        return texts.contains(label + QStringLiteral(": ") + value) ||
               std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.contains(label) && text.contains(value); });
    };
    EXPECT_TRUE(chipWith(QStringLiteral("Fleet Pts"), QStringLiteral("8"))) << texts.join('|').toStdString();
    EXPECT_TRUE(chipWith(QStringLiteral("Shield Efficiency"), QStringLiteral("0.80")));
    EXPECT_TRUE(chipWith(QStringLiteral("Base Value"), QStringLiteral("20,000¢")));
    EXPECT_TRUE(texts.contains(QStringLiteral("VIC-B19 Kobal")));
    auto* pager = dialog->findChild<DialogPager*>();
    ASSERT_NE(pager, nullptr);
    const QStringList order = displayedIds();
    // Needed for the loop below: for a missing id indexOf gives -1, the loop would end at once and
    // the wrong page would be read.
    ASSERT_TRUE(order.contains(QStringLiteral("vic_kobal_alt")));
    // This only pages forward, so it relies on vic_kobal standing before its skin in the displayed
    // order.
    while (pager->currentIndex() < order.indexOf(QStringLiteral("vic_kobal_alt")))
        QTest::keyClick(pager, Qt::Key_Right);
    EXPECT_TRUE(dialogTexts(dialog).contains(QStringLiteral("of VIC-B19 Kobal")))
        << dialogTexts(dialog).join('|').toStdString();
    // The button is looked up inside the current page, since another page may have one of the same
    // name.
    QTest::mouseClick(pager->currentPage()->findChild<QPushButton*>(QStringLiteral("shipDialogClose")), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return !page->openDialog(); }));
}

TEST_F(ShipsPageTest, ASkinOffersItsSkinFileAndACoreShipNoModFolder) {
    search(QStringLiteral("kobal"));
    QWidget* skin = rowOf(QStringLiteral("vic_kobal_alt"));
    ASSERT_NE(skin, nullptr);
    const QStringList skinMenu = menuLabels(skin);
    // value(0) gives an empty string for an empty list, so a menu that failed to open fails the
    // check instead of crashing.
    EXPECT_EQ(skinMenu.value(0), QStringLiteral("Copy ID"));
    EXPECT_TRUE(skinMenu.contains(QStringLiteral("Open .skin file"))) << skinMenu.join('|').toStdString();
    EXPECT_FALSE(skinMenu.contains(QStringLiteral("Open .ship file")));
    EXPECT_TRUE(skinMenu.contains(QStringLiteral("Open Mod Folder")));

    // Select all and Backspace empty the search field, which brings the core ships back. rowOf()
    // then waits for the wolf's row to appear.
    QTest::keyClick(page->frame()->searchBar()->findChild<QLineEdit*>(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page->frame()->searchBar()->findChild<QLineEdit*>(), Qt::Key_Backspace);
    QWidget* core = rowOf(QStringLiteral("core_wolf"));
    ASSERT_NE(core, nullptr);
    const QStringList coreMenu = menuLabels(core);
    EXPECT_TRUE(coreMenu.contains(QStringLiteral("Open .ship file"))) << coreMenu.join('|').toStdString();
    EXPECT_TRUE(coreMenu.contains(QStringLiteral("Open ship_data.csv")));
    // A core ship belongs to no mod, so there is no folder to offer. The two labels found above
    // prove that the menu was really read.
    EXPECT_FALSE(coreMenu.contains(QStringLiteral("Open Mod Folder")));
}

TEST_F(ShipsPageTest, ARequestToViewVicSelectsOnlyItsChipAndIsCleared) {
    container->notifier(AppState::viewerFilterRequest)
        .set(ViewerFilterRequest{HalyxTools::ships, QStringLiteral("VIC")});
    // The page clears the request once it has taken it up, so an empty request is the sign that
    // the filter can be checked.
    ASSERT_TRUE(runUntil([&] { return !container->read(AppState::viewerFilterRequest).has_value(); }));
    // findGroup returns the general group type. The cast gives null both for a missing group and
    // for one of another kind.
    auto chips =
        std::dynamic_pointer_cast<ChipFilterGroup<Ship>>(controller().filters().findGroup(QStringLiteral("mod")));
    ASSERT_NE(chips, nullptr);
    // One selection in all, and that one VIC, means that no other mod's chip is set, neither
    // included nor excluded.
    EXPECT_EQ(chips->selections().size(), 1);
    EXPECT_TRUE(chips->selections().isIncluded(QStringLiteral("VIC")));
    const QList<Ship> shown = page->shipsInDisplayedOrder();
    // On an empty list the loop below would pass without checking a ship.
    ASSERT_FALSE(shown.isEmpty());
    for (const Ship& ship : shown) EXPECT_EQ(shipModName(ship), QStringLiteral("VIC"));
}

TEST_F(ShipsPageTest, WithTheShipSystemsAndHullModsKobalNamesItsSystemAndIsFoundByItsHullMod) {
    // SetUp waits for the ships only. Ship systems and hull mods arrive on their own, and both the
    // search by hull mod and the system's name depend on them.
    ASSERT_TRUE(runUntil(
        [&] {
            const ShipsPageState& state = container->read(shipsPageControllerProvider);
            return state.shipSystemsMap.contains(QStringLiteral("vic_adaptiveassault")) && !state.hullmodsMap.isEmpty();
        },
        std::chrono::seconds(60)));
    search(QStringLiteral("hullmod:laidlaw"));
    // search() returns once the query is stored, so the filtered rows need a wait of their own.
    ASSERT_TRUE(runUntil([&] { return displayedIds().contains(QStringLiteral("vic_kobal")); }));
    QWidget* row = rowOf(QStringLiteral("vic_kobal"));
    ASSERT_NE(row, nullptr);
    QStringList texts;
    for (TextHalyx* text : row->findChildren<TextHalyx*>()) texts.append(text->text());
    for (const OxleGridPaintedCellPlace& cell : oxleGridPaintedCells(row)) texts.append(cell.text);
    // The cell shows the name of the system, looked up by the ship's system id, and not the id
    // itself.
    EXPECT_TRUE(texts.contains(QStringLiteral("Assault Reconfiguration"))) << texts.join('|').toStdString();
}

TEST_F(ShipsPageTest, KobalsCardShowsItsShieldMountsHullModsAndSystemDescription) {
    // The card needs the names from both maps, so the wait asks for the very entries that the
    // checks below rely on.
    ASSERT_TRUE(runUntil(
        [&] {
            const ShipsPageState& state = container->read(shipsPageControllerProvider);
            return state.shipSystemsMap.contains(QStringLiteral("vic_adaptiveassault")) &&
                   state.hullmodsMap.contains(QStringLiteral("vic_dynamicshields"));
        },
        std::chrono::seconds(60)));
    search(QStringLiteral("kobal"));
    // The name cell carries the card as its tooltip once pointed at.
    QWidget* row = rowOf(QStringLiteral("vic_kobal"));
    ASSERT_NE(row, nullptr);
    QWidget* name = row->findChild<QWidget*>(QStringLiteral("shipNameCell"));
    ASSERT_NE(name, nullptr);
    const QPointF at(name->rect().center());
    // An enter event made by hand stands in for the pointer. sendEvent delivers it before
    // returning, so the tooltip can be checked straight away.
    QEnterEvent enter(at, name->mapTo(name->window(), at), name->mapToGlobal(at));
    QApplication::sendEvent(name, &enter);
    EXPECT_NE(MovingTooltip::of(name), nullptr);

    QDialog* dialog = openDialogAt(QStringLiteral("vic_kobal"));
    ASSERT_NE(dialog, nullptr);
    QWidget* card =
        dialog->findChild<DialogPager*>()->currentPage()->findChild<QWidget*>(QStringLiteral("shipDialogCard"));
    ASSERT_NE(card, nullptr);
    // The card fills in once the system's description is known.
    ASSERT_TRUE(
        runUntil([&] { return card->findChild<QLabel*>(QStringLiteral("shipCardSystemDescription")) != nullptr; }));
    // Each label is joined with the text widget that follows it, giving rows such as "Defense=Omni
    // shield". This relies on a value being the next text child after its label. The i + 1 bound
    // keeps a label at the very end from reading past the list.
    QStringList rows;
    const QList<TextHalyx*> cells = card->findChildren<TextHalyx*>();
    for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
        if (cells[i]->objectName() == QLatin1String("tooltipStatLabel"))
            rows.append(cells[i]->text() + QLatin1Char('=') + cells[i + 1]->text());
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("Defense=Omni shield"))) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Shield upkeep/sec=120"))) << rows.join('|').toStdString();
    // The mounts are read from their accessible names, which hold count, size and type in one
    // string.
    QStringList mounts;
    for (QWidget* span : card->findChildren<QWidget*>(QStringLiteral("shipCardMount")))
        mounts.append(span->accessibleName());
    EXPECT_TRUE(mounts.contains(QStringLiteral("2× Medium Hybrid"))) << mounts.join('|').toStdString();
    EXPECT_TRUE(mounts.contains(QStringLiteral("1× Medium Universal")));
    QWidget* hullmods = card->findChild<QWidget*>(QStringLiteral("shipCardHullmods"));
    ASSERT_NE(hullmods, nullptr);
    // The whole string is compared, so the order of the hull mods counts too.
    EXPECT_EQ(hullmods->accessibleName(), QStringLiteral("Aerodynamic Design, Laidlaw Tech, Convoy Drive"));
    const QList<QWidget*> items = card->findChildren<QWidget*>(QStringLiteral("shipCardHullmod"));
    ASSERT_FALSE(items.isEmpty());
    for (QWidget* item : items) EXPECT_NE(MovingTooltip::of(item), nullptr);
    EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("shipCardSystemDescription"))->text().isEmpty());
}

// Rows paint the ship's sprite fitted into the cell's box (no live blueprint per row), a ship
// without a sprite file shows the crossed-out icon and no sprite menu, and a skin's name carries
// the badge.
TEST_F(ShipsPageTest, RowsShowTheSpriteAndASkinsBadge) {
    search(QStringLiteral("kobal"));
    QWidget* kobal = rowOf(QStringLiteral("vic_kobal"));
    QWidget* skin = rowOf(QStringLiteral("vic_kobal_alt"));
    ASSERT_NE(kobal, nullptr);
    ASSERT_NE(skin, nullptr);
    auto* cell = kobal->findChild<ShipImageCell*>();
    ASSERT_NE(cell, nullptr);
    // The sprite is decoded in the background, so the picture checks have to wait for it.
    ASSERT_TRUE(runUntil([&] { return !cell->spriteImage().isNull(); }));
    EXPECT_EQ(cell->liveView(), nullptr);
    EXPECT_EQ(kobal->findChild<ShipBlueprintView*>(), nullptr);

    // The 154 by 84 hull fitted into 40 by 40, decoded at that size.
    const QString file = fixturePath(QStringLiteral("mods/VIC/graphics/ships/Kobal/vic_Kobal.png"));
    const QSize fileSize = QImageReader(file).size();
    ASSERT_TRUE(fileSize.isValid());
    // The width is the tighter side: 40 / 154 of the height 84 is 21.8, rounded to 22.
    EXPECT_EQ(cell->pictureRect().size(), QSize(40, 22));
    EXPECT_EQ(cell->pictureRect().center(), cell->rect().center());
    EXPECT_LE(cell->spriteImage().width(), 40);
    // Whole pixels shift the ratio a little: 40 / 22 is 1.82 against 1.83 for the file, well
    // within 0.1.
    EXPECT_NEAR(double(cell->spriteImage().width()) / cell->spriteImage().height(),
                double(fileSize.width()) / fileSize.height(), 0.1);
    // The cell paints the sprite itself, with no widget for the picture until the pointer comes.
    EXPECT_EQ(cell->thumbnail(), nullptr);
    EXPECT_TRUE(cell->findChildren<QWidget*>().isEmpty());
    // The cell is rendered into an image and its pixels that are not fully transparent are
    // counted. At 40 by 22 that is 880 pixels, of which more than 220 must be painted, so an empty
    // cell fails although the hull leaves its corners clear.
    const QImage shown = cell->grab(cell->pictureRect()).toImage();
    int painted = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) painted += qAlpha(shown.pixel(x, y)) > 0;
    }
    EXPECT_GT(painted, shown.width() * shown.height() / 4);
    EXPECT_FALSE(cell->spriteMenu().entries.isEmpty());
    // The pointer on the picture finds the hand, the hull's preview and the click to the file.
    QEnterEvent enter(QPointF(cell->pictureRect().center()), QPointF(cell->pictureRect().center()),
                      QPointF(cell->mapToGlobal(cell->pictureRect().center())));
    // The picture's widget is made in answer to this event, so thumbnail() is null before it and
    // set after it.
    QApplication::sendEvent(cell, &enter);
    QWidget* picture = cell->thumbnail();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), cell->pictureRect());
    EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(MovingTooltip::of(picture), nullptr);

    auto* plainName = kobal->findChild<ShipNameCell*>();
    auto* skinName = skin->findChild<ShipNameCell*>();
    ASSERT_NE(plainName, nullptr);
    ASSERT_NE(skinName, nullptr);
    EXPECT_FALSE(plainName->showsSkinBadge());
    EXPECT_TRUE(plainName->badgeRect().isEmpty());
    EXPECT_TRUE(skinName->showsSkinBadge());
    EXPECT_EQ(skinName->name(),
              shipDisplayName(*shipIn(container->read(shipsPageControllerProvider).allShips, "vic_kobal_alt")));
    // The name is drawn whole in the row's font, the badge right after it.
    EXPECT_EQ(skinName->fontMetrics().elidedText(skinName->name(), Qt::ElideRight, skinName->nameRect().width()),
              skinName->name());
    EXPECT_EQ(plainName->width(), plainName->parentWidget()->width());
    // The pointer on the painted badge gets the hint of what a skin is, and the arrow.
    const QPoint onBadge = skinName->badgeRect().center();
    // The badge is painted and has no widget of its own. The hint widget over it appears only when
    // a move event lands inside badgeRect().
    QMouseEvent move(QEvent::MouseMove, QPointF(onBadge), QPointF(skinName->mapToGlobal(onBadge)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(skinName, &move);
    QWidget* hint = skinName->findChild<QWidget*>(QStringLiteral("shipSkinBadgeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->geometry(), skinName->badgeRect());
    EXPECT_EQ(hint->cursor().shape(), Qt::ArrowCursor);
    ASSERT_NE(MovingTooltip::of(hint), nullptr);
    EXPECT_EQ(MovingTooltip::of(hint)->text(), appText("shipCard.skinBadgeTooltip"_msg));

    QTest::keyClick(page->frame()->searchBar()->findChild<QLineEdit*>(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page->frame()->searchBar()->findChild<QLineEdit*>(), Qt::Key_Backspace);
    QWidget* wolf = rowOf(QStringLiteral("core_wolf"));
    ASSERT_NE(wolf, nullptr);
    auto* bare = wolf->findChild<ShipImageCell*>();
    ASSERT_NE(bare, nullptr);
    // A hidden cell also ends the wait, since only a visible one could still show a picture.
    ASSERT_TRUE(runUntil([&] { return !bare->isVisible() || bare->thumbnail() == nullptr; }));
    // core_wolf.ship names no sprite, so there is no path to resolve and nothing for a sprite menu
    // to act on.
    EXPECT_FALSE(bare->resolvedPath().has_value());
    EXPECT_TRUE(bare->spriteMenu().entries.isEmpty());
}

// A row whose engines must glow holds the live compact blueprint instead of the sprite.
TEST_F(ShipsPageTest, AGlowingRowShowsTheLiveBlueprint) {
    const ShipsPageState& state = container->read(shipsPageControllerProvider);
    // Points into the list held by the state, so it is good only while the loaded ships stay as
    // they are.
    const Ship* kobal = shipIn(state.allShips, "vic_kobal");
    ASSERT_NE(kobal, nullptr);
    // Without engine slots there would be nothing to glow and the test would prove nothing.
    ASSERT_FALSE(kobal->engineSlotsParsed().empty());
    // The cell is built by hand, outside the grid, so that the glow does not depend on the state
    // of a row.
    auto* cell = new ShipImageCell(*container, kobal->spriteFile, *kobal, false, true, window.get());
    cell->resize(40, 40);
    cell->show();
    ASSERT_TRUE(runUntil([&] { return cell->resolvedPath().has_value(); }));
    ASSERT_NE(cell->liveView(), nullptr);
    // In this mode the live view itself is the thumbnail, and no sprite is decoded beside it.
    EXPECT_EQ(cell->thumbnail(), cell->liveView());
    EXPECT_TRUE(cell->spriteImage().isNull());
    // Deleted before TearDown. Deleting a child also takes it off the window's list, so the window
    // does not delete it again.
    delete cell;
}
