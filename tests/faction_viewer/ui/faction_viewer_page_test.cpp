/*
 * Drives the faction viewer's page over a game folder written to disk and checks what the page
 * shows, what reaches the settings file and which views get built. The fixture writes the folder,
 * points a provider container at it and waits for the factions to load before a test body runs.
 * Tests act by mouse, keyboard or controller calls and then poll with runUntil, since results
 * arrive over later turns of the event loop. The page reads its state through the container, so
 * its window has to go before the container is drained, both at the end of a test and when
 * startAgain replaces the two.
 */
#include "faction_viewer/ui/faction_viewer_page.h"

#include "faction_viewer/ui/faction_card.h"
#include "faction_viewer/ui/faction_profile_dialog.h"
#include "faction_viewer/ui/spawn_weights_view.h"
#include "faction_viewer/ui/vanilla_share_bar.h"
#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/navigation.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/game_data/ship_codex_card.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/layout/adaptive_grid_view.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A game folder with a small core of our own (the player and the pirates, the pirates known
// to nobody's list of additions but the core's) and copies of the four fixture mods, all
// enabled, read by the application's own providers; the page is shown in a window of its own.
class FactionViewerPageTest : public SettingsFolderTest {
protected:
    // The files come first, then the container learns the folder, then the page is made, and the
    // last step waits for the load. A fatal failure in here makes gtest skip the test body, but
    // TearDown still runs, which is why that checks page for null.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("VIC"), QStringLiteral("Nexerelin"), QStringLiteral("MagicLib"),
                                   QStringLiteral("LazyLib")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        // These paths are relative to the core data folder's parent, Starsector. A faction file
        // has to be listed here as well as written, which is why the long table's test rewrites
        // this list to add its armada.
        writeFile(QStringLiteral("Starsector/data/world/factions/factions.csv"),
                  "faction\ndata/world/factions/player.faction\ndata/world/factions/pirates.faction\n");
        writeFile(QStringLiteral("Starsector/data/world/factions/player.faction"),
                  R"({"id": "player", "displayName": "Player", "color": [170, 222, 255]})");
        writeFile(QStringLiteral("Starsector/data/world/factions/pirates.faction"),
                  R"({"id": "pirates", "displayName": "Pirates", "color": [200, 40, 40],
                      "knownShips": {"hulls": ["kite"]}})");
        // These are mod ids, not the folder names copied above: the folder LazyLib is enabled as
        // lw_lazylib, for example.
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"),
                  R"({"enabledMods": ["vic", "nexerelin", "MagicLib", "lw_lazylib"]})");
        // Set once the files are all in place, so that the providers' first read finds a complete
        // game.
        setGameFolder(*container, game);

        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        // The window owns the page as its child. No layout joins the two, so the page is given its
        // size by hand on the next line.
        page = new FactionViewerPage(*container, window.get());
        page->resize(1400, 900);
        window->show();
        // Three things have to hold: loading is over, the mods' factions are merged in (vic stands
        // for them), and the page has built its first gallery. The 90 seconds are a ceiling, not a
        // delay, as the wait ends once the condition is true.
        ASSERT_TRUE(runUntil(
            [&] {
                const FactionViewerState& state = container->read(factionViewerControllerProvider);
                return !state.isLoading && state.allFactions && factionNamed(QStringLiteral("vic")) &&
                       page->gallery() != nullptr;
            },
            std::chrono::seconds(90)));
    }
    // An open profile dialog goes first, while the page that tracks it still exists. Then the
    // window takes the page with it, the container's work is drained with no page left to hear of
    // it, and the base cleans up last.
    void TearDown() override {
        if (page && page->openDialog()) delete page->openDialog();
        window.reset();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    // Looks the faction up by its merge key, not its display name, and gives null while the
    // factions are not loaded. The pointer leads into the list held by the container's state, so
    // use it at once and don't keep it over a change of state or a new start.
    const Faction* factionNamed(const QString& key) const {
        const FactionViewerState& state = container->read(factionViewerControllerProvider);
        if (!state.allFactions) return nullptr;
        for (const Faction& faction : *state.allFactions) {
            if (faction.mergeKey == key) return &faction;
        }
        return nullptr;
    }
    // The gallery's card of the faction, built (and scrolled to) first.
    FactionCard* cardOf(const QString& key) {
        AdaptiveGridView* gallery = page->gallery();
        if (!gallery) return nullptr;
        const QList<Faction>& shown = page->galleryFactions();
        // The gallery's items stand in the order of galleryFactions, so the index in this list is
        // also the item to build. A faction that a filter has taken out gives null.
        for (qsizetype index = 0; index < shown.size(); ++index) {
            if (shown.at(index).mergeKey != key) continue;
            // Held by a QPointer because the wait below turns the event loop, where a rebuilt
            // gallery may delete the card. The wait then ends at once and null is returned instead
            // of a dangling pointer.
            QPointer<FactionCard> card = qobject_cast<FactionCard*>(gallery->ensureItem(int(index)));
            if (!card) return nullptr;
            gallery->ensureWidgetVisible(card);
            // A gallery's cards fill in their content a few a turn.
            if (!runUntil([&] { return !card || card->hasContent(); }) || !card) return nullptr;
            return card;
        }
        return nullptr;
    }
    // An unreadable or missing file gives an empty string, so a poll for stored text goes on
    // waiting until the first write has happened.
    QString settingsText() const {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Takes the labels of the menu's own entries in order. Entries that are not a MenuItem are
    // passed over, and nothing nested is looked into.
    static QStringList menuLabels(const ContextMenu& menu) {
        QStringList labels;
        for (const auto& entry : menu.entries) {
            if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels.append(item->label);
        }
        return labels;
    }
    void clickMode(FactionViewMode mode) {
        // The mode's enum value is used as the segment's index, so the switch has to list its
        // segments in the order of FactionViewMode.
        QAbstractButton* segment = page->modeSwitch()->segmentButton(int(mode));
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }
    // The pointer rests on the widget `find` gives: its tooltip, once shown, or null. The views
    // build again as late lists arrive, so the widget is looked up each time; the pointer enters
    // again while the tooltips wait for a scroll of the page to settle.
    static QWidget* hoverTooltip(const std::function<QWidget*()>& find) {
        QPointer<QWidget> entry;
        // The result of the wait is dropped on purpose: on a time-out entry is still null, and the
        // callers assert on that.
        runUntil([&] {
            QWidget* target = find();
            MovingTooltip* tip = target ? MovingTooltip::of(target) : nullptr;
            if (!tip) return false;
            if (tip->isShown()) {
                entry = tip->overlayEntry();
                return true;
            }
            // While a show is pending no further enter is sent, so the tooltip's wait can run out
            // undisturbed. Once it is neither shown nor pending, the next poll enters again.
            if (!tip->isShowPending()) {
                const QPointF at(target->rect().center());
                // The event takes the same point in the widget's, the window's and the screen's
                // coordinates. It is sent straight to the widget, so the real mouse cursor plays
                // no part.
                QEnterEvent event(at, target->mapTo(target->window(), at), target->mapToGlobal(at));
                QApplication::sendEvent(target, &event);
            }
            return false;
        });
        return entry;
    }
    // The program ends (its running work drained, the caches written) and starts again, the
    // page in a window of that height; the log holds the new start's lines alone.
    void startAgain(int height = 900) {
        // The old page and container are gone before the new container is made, so the new start
        // reads what the old one left on disk. Pointers taken earlier from the page or its state
        // no longer hold. It returns without waiting for the load, so callers wait for what they
        // need.
        window.reset();
        page = nullptr;
        retireDrained(std::move(container));
        container = std::make_unique<ProviderContainer>();
        setGameFolder(*container, game);
        // Cleared after the drain, so that what the old start logs while it ends is dropped too.
        logLines.clear();
        window = std::make_unique<QWidget>();
        window->resize(1400, height);
        page = new FactionViewerPage(*container, window.get());
        page->resize(1400, height);
        window->show();
    }
    // Gives false on a time-out instead of failing the test, so callers wrap it in ASSERT_TRUE.
    bool waitForSpawnWeights() {
        return runUntil([&] { return container->read(spawnWeightsReadyProvider(false)); }, std::chrono::seconds(90));
    }

    // Declared ahead of the window because members are destroyed in reverse order: should TearDown
    // not get that far, the window and its page still go before the container.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it dangles after window.reset() unless set to null, as startAgain
    // does.
    FactionViewerPage* page = nullptr;
    QString game;
};

}  // namespace

TEST_F(FactionViewerPageTest, TheGalleryShowsACardPerFactionWithCountsAndFollowsTheSortControl) {
    const FactionViewerState& state = container->read(factionViewerControllerProvider);
    // The factions hidden from the intel tab are filtered out at first.
    const auto hidden = std::count_if(state.allFactions->begin(), state.allFactions->end(),
                                      [](const Faction& faction) { return !faction.showInIntelTab; });
    // At least two hidden factions make sure the filter has something to do. The next line then
    // accounts for every faction: those shown plus those hidden make up the whole list.
    EXPECT_GE(hidden, 2);
    EXPECT_EQ(state.filteredFactions.size() + hidden, state.allFactions->size());
    EXPECT_EQ(page->galleryFactions().size(), state.filteredFactions.size());
    // The heading counts all the factions, not just those that pass the filter.
    EXPECT_TRUE(page->frame()->toolbar()->headingText().contains(QString::number(state.allFactions->size())));

    FactionCard* vic = cardOf(QStringLiteral("vic"));
    ASSERT_NE(vic, nullptr);
    EXPECT_EQ(vic->findChild<TextHalyx*>(QStringLiteral("factionName"))->text(), QStringLiteral("VIC"));
    EXPECT_EQ(vic->findChild<QLabel*>(QStringLiteral("factionPrefix"))->text(), QStringLiteral("ASCV"));
    const QList<QWidget*> pips = vic->findChildren<QWidget*>(QStringLiteral("doctrinePips"));
    ASSERT_EQ(pips.size(), 8);
    EXPECT_EQ(pips[0]->property("filled").toInt(), 4);
    EXPECT_TRUE(
        vic->findChild<QLabel*>(QStringLiteral("factionStats"))->text().startsWith(QStringLiteral("Ships: 22")));

    // Most ships first; the arrow turns the order round and is stored.
    const auto ships = [&](const QList<Faction>& list) {
        QList<qsizetype> counts;
        for (const Faction& faction : list) counts.append(faction.knownShipIds.size());
        return counts;
    };
    QList<qsizetype> descending = ships(page->galleryFactions());
    // Sorted when read from the back means descending from the front, with ties allowed: counts of
    // 22, 5, 5, 1 read backwards are 1, 5, 5, 22.
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    auto* direction = page->sortControl()->findChild<QToolButton*>(QStringLiteral("factionsSortDirection"));
    EXPECT_EQ(direction->toolTip(), QStringLiteral("Descending"));
    QTest::mouseClick(direction, Qt::LeftButton);
    // The tooltip's change is the sign that the new direction has arrived, and only then is the
    // gallery's list read again.
    ASSERT_TRUE(runUntil([&] { return direction->toolTip() == QStringLiteral("Ascending"); }));
    QList<qsizetype> ascending = ships(page->galleryFactions());
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    // The setting reaches the file some turns later, hence the poll. The text has to match the
    // file's spacing too, with one space after the colon.
    EXPECT_TRUE(runUntil([&] { return settingsText().contains(QStringLiteral("\"gallerySortAscending\": true")); }));
}

TEST_F(FactionViewerPageTest, TheViewSwitchShowsTheGridAndTheSpawnWeightsAndStoresTheMode) {
    EXPECT_TRUE(page->sortControl()->isVisible());
    clickMode(FactionViewMode::grid);
    ASSERT_TRUE(runUntil([&] { return page->grid() != nullptr; }));
    // The sort control belongs to the gallery and is hidden with it.
    EXPECT_FALSE(page->sortControl()->isVisible());
    EXPECT_TRUE(runUntil([&] { return settingsText().contains(QStringLiteral("\"viewMode\": \"grid\"")); }));

    clickMode(FactionViewMode::spawnWeights);
    ASSERT_TRUE(runUntil([&] { return page->spawnWeightsView() != nullptr; }));
    // The one search field serves all the views, and its hint tells what a search will narrow:
    // ships here, factions once the gallery is back.
    EXPECT_EQ(page->frame()->searchBar()->field()->placeholderText(), QStringLiteral("Search ships..."));
    EXPECT_TRUE(runUntil([&] { return settingsText().contains(QStringLiteral("\"viewMode\": \"spawnWeights\"")); }));

    clickMode(FactionViewMode::gallery);
    ASSERT_TRUE(runUntil([&] { return page->gallery() != nullptr; }));
    EXPECT_EQ(page->frame()->searchBar()->field()->placeholderText(), QStringLiteral("Search factions..."));

    // A search that matches nothing shows the empty text, in any view.
    QTest::keyClicks(page->frame()->searchBar()->field(), QStringLiteral("nosuchfactionanywhere"));
    ASSERT_TRUE(runUntil([&] { return page->emptyText() != nullptr; }));
    EXPECT_EQ(page->emptyText()->text(), QStringLiteral("No factions found."));
}

TEST_F(FactionViewerPageTest, AViewShownBeforeComesBackAsItWasUnlessWhatItShowsChangedMeanwhile) {
    // The QPointers tell a kept view from one built again: a deleted view turns its pointer null.
    // The waits below test the pointer itself before comparing, as otherwise null would equal null
    // and pass for the same view.
    QPointer<AdaptiveGridView> gallery = page->gallery();
    clickMode(FactionViewMode::grid);
    ASSERT_TRUE(runUntil([&] { return page->grid() != nullptr; }));
    QPointer<QWidget> grid = page->grid();
    clickMode(FactionViewMode::spawnWeights);
    ASSERT_TRUE(runUntil([&] { return page->spawnWeightsView() != nullptr; }));
    QPointer<SpawnWeightsView> spawn = page->spawnWeightsView();
    // Taken after each of the three views has been built once, so any later rise is a view made
    // again.
    const int builds = page->viewBuilds();

    // Back and forth: each view shows again, none is built again.
    clickMode(FactionViewMode::gallery);
    ASSERT_TRUE(runUntil([&] { return gallery && page->gallery() == gallery; }));
    EXPECT_TRUE(gallery->isVisible());
    clickMode(FactionViewMode::grid);
    ASSERT_TRUE(runUntil([&] { return grid && page->grid() == grid; }));
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(gallery->isVisible());
    clickMode(FactionViewMode::spawnWeights);
    ASSERT_TRUE(runUntil([&] { return spawn && page->spawnWeightsView() == spawn; }));
    EXPECT_EQ(page->viewBuilds(), builds);

    // A search typed in the grid: the grid follows it in place; the gallery, made for the whole
    // list, is made again for the matches when shown.
    clickMode(FactionViewMode::grid);
    // The typing has to wait until the grid is the view shown, since the rest depends on the grid
    // being the one that follows the search.
    ASSERT_TRUE(runUntil([&] { return page->grid() == grid; }));
    QTest::keyClicks(page->frame()->searchBar()->field(), QStringLiteral("volkov"));
    // Asks for the same grid widget as well as the number of factions, so a grid built anew with
    // the right content would not pass. sharedItems is tested before its size is read, as it may
    // be null.
    const auto gridShows = [&](qsizetype count) {
        return page->grid() == grid && page->grid()->props().sharedItems &&
               page->grid()->props().sharedItems->size() == count;
    };
    ASSERT_TRUE(runUntil([&] { return gridShows(1); }));
    // The query matches vic by some text other than its key or its short name.
    EXPECT_EQ(page->grid()->props().sharedItems->first().mergeKey, QStringLiteral("vic"));
    EXPECT_EQ(page->viewBuilds(), builds);
    clickMode(FactionViewMode::gallery);
    ASSERT_TRUE(runUntil([&] { return page->gallery() && page->galleryFactions().size() == 1; }));
    EXPECT_EQ(page->galleryFactions().first().mergeKey, QStringLiteral("vic"));
    // One build more than before: the gallery for the matches. The grid's change of content has
    // cost none.
    EXPECT_EQ(page->viewBuilds(), builds + 1);
    // Goes beyond the list of factions and checks that the new gallery really builds the card and
    // fills it.
    EXPECT_NE(cardOf(QStringLiteral("vic")), nullptr);

    // The search cleared while the gallery shows: the grid shows every faction again on return.
    QTest::keyClick(page->frame()->searchBar()->field(), Qt::Key_A, Qt::ControlModifier);
    // With the whole text selected, one Backspace empties the field in a single edit, not a letter
    // at a time.
    QTest::keyClick(page->frame()->searchBar()->field(), Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return page->galleryFactions().size() > 1; }));
    clickMode(FactionViewMode::grid);
    ASSERT_TRUE(
        runUntil([&] { return gridShows(container->read(factionViewerControllerProvider).filteredFactions.size()); }));
    // Guards the wait above, which would also be content with a filtered list that still held a
    // single faction.
    EXPECT_GT(page->grid()->props().sharedItems->size(), 1);
}

TEST_F(FactionViewerPageTest, AKeptSpawnWeightsViewTurnsToAnotherFactionOnlyOnceShownAgain) {
    clickMode(FactionViewMode::spawnWeights);
    // The view can exist before it has settled on a faction, so both are waited for.
    ASSERT_TRUE(runUntil([&] { return page->spawnWeightsView() && page->spawnWeightsView()->shownFaction(); }));
    QPointer<SpawnWeightsView> spawn = page->spawnWeightsView();
    const QString before = spawn->shownFaction()->mergeKey;
    // Picks whichever of the two the view does not show yet, so the choice below is a real change
    // whatever faction it started with.
    const QString other = before == QStringLiteral("vic") ? QStringLiteral("pirates") : QStringLiteral("vic");
    clickMode(FactionViewMode::gallery);
    ASSERT_TRUE(runUntil([&] { return page->gallery() != nullptr; }));

    // Chosen while the gallery shows: stored, but the hidden view stays as it was.
    container->notifier(factionViewerControllerProvider).setSpawnFaction(other);
    // Waiting for the file also lets the event loop turn, so a hidden view that followed the
    // choice would have had the time to show it before the check below.
    ASSERT_TRUE(
        runUntil([&] { return settingsText().contains(QStringLiteral("\"spawnFactionKey\": \"%1\"").arg(other)); }));
    ASSERT_TRUE(spawn && spawn->shownFaction());
    EXPECT_EQ(spawn->shownFaction()->mergeKey, before);

    clickMode(FactionViewMode::spawnWeights);
    // The comparison with spawn requires the kept view itself to turn to the other faction; a
    // newly built view showing it would not do.
    ASSERT_TRUE(runUntil([&] {
        return page->spawnWeightsView() == spawn && spawn->shownFaction() && spawn->shownFaction()->mergeKey == other;
    }));
}

TEST_F(FactionViewerPageTest, TheRowMenuOffersTheModFolderOnlyForAFactionAModAdds) {
    FactionCard* player = cardOf(QStringLiteral("player"));
    ASSERT_NE(player, nullptr);
    QTest::mouseClick(player, Qt::RightButton, {}, player->rect().center());
    auto* region = player->findChild<ContextMenuRegion*>();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(runUntil([&] { return region->openMenu() != nullptr; }));
    // The route may be deleted once it is popped, so the labels are copied out before that and the
    // pointer is not used afterwards.
    QPointer<ContextMenuRoute> route = region->openMenu();
    const QStringList playerLabels = menuLabels(route->menuWidget()->state().menu());
    // Closes the menu with no entry chosen, so none of its actions run.
    route->pop(std::nullopt);
    EXPECT_TRUE(playerLabels.contains(QStringLiteral("Copy ID")));
    EXPECT_TRUE(playerLabels.contains(QStringLiteral("Open faction folder")));
    EXPECT_FALSE(playerLabels.contains(QStringLiteral("Open Mod Folder")));

    // For vic the menu is asked of the page directly, without a click, since the player's card has
    // already shown that a right click opens it.
    const QStringList vicLabels = menuLabels(page->rowMenu(*factionNamed(QStringLiteral("vic"))));
    EXPECT_TRUE(vicLabels.contains(QStringLiteral("Open Mod Folder")));
}

TEST_F(FactionViewerPageTest, ATapOpensTheProfileAndSeeAllShipsOpensTheSpawnWeightsInOneWrite) {
    ASSERT_TRUE(waitForSpawnWeights());
    FactionCard* vic = cardOf(QStringLiteral("vic"));
    ASSERT_NE(vic, nullptr);
    QTest::mouseClick(vic, Qt::LeftButton, {}, QPoint(vic->width() / 2, 100));
    ASSERT_TRUE(runUntil([&] { return page->openDialog() != nullptr && page->openDialog()->isVisible(); }));
    // The button pressed near the end closes this dialog and may delete it, so the pointer has to
    // be able to turn null.
    QPointer<QDialog> dialog = page->openDialog();

    // VIC's wings come in through their tag and show as their hulls' ships.
    const auto tileTitles = [&] {
        QStringList titles;
        for (auto* tile : dialog->findChildren<HalyxExpansionTile*>(QStringLiteral("fleetGroupTile"))) {
            titles.append(tile->property("title").toString());
        }
        return titles;
    };
    ASSERT_TRUE(
        runUntil([&] { return tileTitles().contains(QStringLiteral("Known Fighters: 4")); }, std::chrono::seconds(60)))
        << tileTitles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("profilePortraitCounts"))->text(),
              QStringLiteral("9 male, 12 female"));

    // A known ship's chip shows the ship's codex card as its tooltip and opens it in a dialog.
    const auto visibleShipChip = [&]() -> QWidget* {
        // Opens the tile when it is closed, so looking for a chip also changes the dialog. It
        // gives null until a chip is visible, and hoverTooltip simply asks again on its next poll.
        for (auto* tile : dialog->findChildren<HalyxExpansionTile*>(QStringLiteral("fleetGroupTile"))) {
            if (!tile->property("title").toString().startsWith(QStringLiteral("Known Ships"))) continue;
            if (!tile->isExpanded()) tile->setExpanded(true);
            for (QWidget* chip : tile->findChildren<QWidget*>(QStringLiteral("fleetChipClickable"))) {
                if (chip->isVisible()) return chip;
            }
        }
        return nullptr;
    };
    QPointer<QWidget> shipTooltip = hoverTooltip(visibleShipChip);
    ASSERT_NE(shipTooltip, nullptr);
    EXPECT_NE(shipTooltip->findChild<QWidget*>(QStringLiteral("shipCardStats")), nullptr);
    // Looked up again because the chips may have been replaced while the tooltip was awaited.
    QPointer<QWidget> shipChip = visibleShipChip();
    ASSERT_NE(shipChip, nullptr);
    // The tooltip is told that the pointer left, so that it is out of the way before the click
    // opens the dialog.
    MovingTooltip::of(shipChip)->pointerExited();
    QTest::mouseClick(shipChip, Qt::LeftButton, {}, shipChip->rect().center());
    QPointer<QDialog> shipDialog;
    ASSERT_TRUE(runUntil([&] {
        // The ship's dialog is a window of its own, so it is found by its object name among the
        // application's top-level widgets. Hidden ones are passed over.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("fleetShipDialog") && top->isVisible())
                shipDialog = qobject_cast<QDialog*>(top);
        }
        return shipDialog != nullptr;
    }));
    EXPECT_NE(shipDialog->findChild<ShipCodexCard*>(), nullptr);
    shipDialog->close();
    // Waits for the dialog to be deleted, not merely hidden: the pointer turns null on deletion.
    ASSERT_TRUE(runUntil([&] { return !shipDialog; }));
    // Maps each flag chip's text to its mark, which has three forms: true, false, or an invalid
    // QVariant for a chip without a mark.
    QHash<QString, QVariant> marks;
    for (QWidget* chip : dialog->findChildren<QWidget*>(QStringLiteral("profileFlagChip"))) {
        marks.insert(chip->property("flagText").toString(), chip->property("mark"));
    }
    EXPECT_EQ(marks.value(QStringLiteral("offers commissions")), QVariant(true));
    EXPECT_EQ(marks.value(QStringLiteral("cares about atrocities")), QVariant(false));
    // A number shows its value and no mark.
    ASSERT_TRUE(marks.contains(QStringLiteral("AICore value mult: 2")));
    EXPECT_FALSE(marks.value(QStringLiteral("AICore value mult: 2")).isValid());
    for (const QString& text : marks.keys()) EXPECT_FALSE(text.contains(QStringLiteral("punitive")));

    // Gathers what the stored viewer state becomes from here on. Listening starts right before the
    // button is pressed, so earlier writes do not count.
    QList<std::optional<Json>> writes;
    container->listen(settingsSelector<&Settings::factionViewerState>(), dialog.data(),
                      [&](const std::optional<Json>& value) { writes.append(value); });
    // The shares are worked out in the background: the button comes with them.
    QPointer<QPushButton> seeAll;
    ASSERT_TRUE(runUntil([&] {
        seeAll = dialog->findChild<QPushButton*>(QStringLiteral("profileSeeAllShips"));
        return seeAll != nullptr;
    }));
    QTest::mouseClick(seeAll, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !dialog || !dialog->isVisible(); }));
    ASSERT_TRUE(runUntil([&] { return page->spawnWeightsView() && page->spawnWeightsView()->shownFaction(); }));
    // The mode and the faction have to be stored together. Two writes would pass through a state
    // with the new mode and the old faction, and the view could be built for that one first.
    ASSERT_EQ(writes.size(), 1);
    const FactionViewerStatePersisted written = FactionViewerStatePersisted::fromJson(writes.first());
    EXPECT_EQ(written.viewMode, FactionViewMode::spawnWeights);
    EXPECT_EQ(written.spawnFactionKey, QStringLiteral("vic"));
    EXPECT_EQ(page->spawnWeightsView()->shownFaction()->mergeKey, QStringLiteral("vic"));
}

TEST_F(FactionViewerPageTest, TheSpawnWeightsViewShowsARolesShipsAndFollowsTheRolePicker) {
    ASSERT_TRUE(waitForSpawnWeights());
    container->notifier(factionViewerControllerProvider).showSpawnWeightsFor(QStringLiteral("vic"));
    ASSERT_TRUE(runUntil([&] { return page->spawnWeightsView() && page->spawnWeightsView()->shownFaction(); }));
    QPointer<SpawnWeightsView> view = page->spawnWeightsView();
    QPointer<QComboBox> roles = view->findChild<QComboBox*>(QStringLiteral("spawnRolePicker"));
    ASSERT_NE(roles, nullptr);
    // findText gives -1 for a text that is not in the list, which the next line rules out before
    // the index is used.
    const int phaseSmall = roles->findText(QStringLiteral("Phase Small"));
    ASSERT_GE(phaseSmall, 0);
    roles->setCurrentIndex(phaseSmall);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to stand for one.
    emit roles->activated(phaseSmall);
    // The picker shows the readable name while the view knows the role by its id, so Phase Small
    // becomes phaseSmall here.
    ASSERT_TRUE(runUntil([&] {
        return page->spawnWeightsView() && page->spawnWeightsView()->shownRole() == QStringLiteral("phaseSmall") &&
               !page->spawnWeightsView()->groupViews().isEmpty();
    }));
    // The view builds again as late lists arrive: every look goes through the view shown now.
    const auto firstGroup = [&]() -> SpawnShipGroupView* {
        SpawnWeightsView* shown = page->spawnWeightsView();
        return shown && !shown->groupViews().isEmpty() ? shown->groupViews().first() : nullptr;
    };
    // Settled once the file that set the weight is known.
    ASSERT_TRUE(runUntil([&] { return firstGroup() && firstGroup()->findChild<QToolButton*>("spawnOpenFile"); }));
    EXPECT_EQ(page->spawnWeightsView()->groupViews().size(), 1);
    QPointer<SpawnShipGroupView> group = firstGroup();
    EXPECT_EQ(group->property("hullId").toString(), QStringLiteral("vic_nybbas"));
    auto* groupRow = qobject_cast<SpawnTableRow*>(group->groupRow());
    ASSERT_NE(groupRow, nullptr);
    // The weight is shown as it was set, while the share is the part of the role's total. With a
    // single ship in the role, 0.25 out of 0.25 gives 100.0% and a full bar.
    EXPECT_EQ(groupRow->weightText(), QStringLiteral("0.25"));
    EXPECT_EQ(groupRow->shareText(), QStringLiteral("100.0%"));
    EXPECT_EQ(groupRow->barFraction(), 1.0);
    EXPECT_NE(groupRow->findChild<QLabel*>(QStringLiteral("spawnPriorityStar")), nullptr);
    EXPECT_NE(page->spawnWeightsView()->findChild<QWidget*>(QStringLiteral("spawnPriorityLegend")), nullptr);
    // The hull's thumbnail and name carry its codex card.
    const auto shipCell = [&]() -> QWidget* {
        SpawnShipGroupView* shown = firstGroup();
        QWidget* thumb = shown ? shown->groupRow()->findChild<QWidget*>(QStringLiteral("spawnShipThumb")) : nullptr;
        // The parent of the thumbnail is the cell that holds both picture and name, and it is the
        // cell that has the tooltip.
        return thumb ? thumb->parentWidget() : nullptr;
    };
    QPointer<QWidget> rowTooltip = hoverTooltip(shipCell);
    ASSERT_NE(rowTooltip, nullptr);
    EXPECT_NE(rowTooltip->findChild<QWidget*>(QStringLiteral("shipCardStats")), nullptr);
    if (QWidget* cell = shipCell()) MovingTooltip::of(cell)->pointerExited();
    // Taken again, since the view may have been built anew during the hover and the earlier
    // pointer turned null.
    group = firstGroup();
    ASSERT_NE(group, nullptr);
    // Expanded: the one variant, with the file that set it.
    QTest::mouseClick(group->tile()->header(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return group && group->tile()->isExpanded(); }));
    QStringList variants;
    for (QWidget* row : group->findChildren<QWidget*>(QStringLiteral("spawnVariantRow"))) {
        variants.append(row->findChild<TextHalyx*>(QStringLiteral("spawnRowName"))->text());
    }
    EXPECT_EQ(variants, QStringList{QStringLiteral("vic_nybbas_tachlance")});
    // The button carries the path of the file that set the weight. Either the faction's own file
    // or the default roles may be the source, so both are accepted.
    const QString file = group->findChild<QToolButton*>(QStringLiteral("spawnOpenFile"))->property("file").toString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("vic.faction")) ||
                file.endsWith(QStringLiteral("default_ship_roles.json")))
        << file.toStdString();

    // The search narrows the ships here, not the factions.
    QTest::keyClicks(page->frame()->searchBar()->field(), QStringLiteral("nothinglikeit"));
    ASSERT_TRUE(runUntil([&] {
        // The view is asked for again on each poll, as the search may lead to another one being
        // built.
        return page->spawnWeightsView() &&
               page->spawnWeightsView()->findChild<QWidget*>(QStringLiteral("spawnNoShips"));
    }));
    EXPECT_EQ(container->read(factionViewerControllerProvider).filteredFactions.size(),
              page->spawnWeightsView()->findChild<QComboBox*>(QStringLiteral("spawnFactionPicker"))->count());
}

TEST_F(FactionViewerPageTest, ALongSpawnTableBuildsTheGroupsInViewInTheirOrderAsItScrolls) {
    // The core gains an armada that knows 40 hulls of its own, with weights that tie in pairs;
    // the program starts again over it.
    QByteArray csv = "name,id,designation,tech/manufacturer,fleet pts,hitpoints\n";
    QStringList roleEntries;
    QStringList hulls;
    for (int h = 0; h < 40; ++h) {
        const QString id = QStringLiteral("armada_hull_%1").arg(h);
        hulls.append(QLatin1Char('"') + id + QLatin1Char('"'));
        // The values follow the header's columns, so the first row reads Armada 0, armada_hull_0,
        // Frigate, Armada, 5 and 1000.
        csv += QStringLiteral("Armada %1,%2,Frigate,Armada,5,1000\n").arg(h).arg(id).toUtf8();
        // The first arg() fills every %1, both the hull id and the one in the sprite's path, and
        // the second then fills %2 with the number.
        writeFile(QStringLiteral("Starsector/data/hulls/%1.ship").arg(id),
                  QStringLiteral(R"({"hullId": "%1", "hullName": "Armada %2", "hullSize": "FRIGATE",
                      "spriteName": "graphics/ships/%1.png", "width": 40, "height": 40, "center": [20, 20]})")
                      .arg(id)
                      .arg(h)
                      .toUtf8());
        writeFile(QStringLiteral("Starsector/data/variants/%1_standard.variant").arg(id),
                  QStringLiteral(R"({"variantId": "%1_standard", "hullId": "%1", "displayName": "Standard"})")
                      .arg(id)
                      .toUtf8());
        // The integer division makes the pairs: hulls 0 and 1 weigh 1, hulls 2 and 3 weigh 2, and
        // so on up to 20 for hulls 38 and 39. The order within a tie is thereby part of what is
        // checked.
        roleEntries.append(QStringLiteral("\"%1_standard\": %2").arg(id).arg(1 + h / 2));
    }
    writeFile(QStringLiteral("Starsector/data/hulls/ship_data.csv"), csv);
    writeFile(QStringLiteral("Starsector/data/world/factions/default_ship_roles.json"),
              QStringLiteral("{\"combatMedium\": {%1}}").arg(roleEntries.join(QStringLiteral(", "))).toUtf8());
    // The whole list is written again, so the player and the pirates are repeated to stay in the
    // game.
    writeFile(QStringLiteral("Starsector/data/world/factions/factions.csv"),
              "faction\ndata/world/factions/player.faction\ndata/world/factions/pirates.faction\n"
              "data/world/factions/armada.faction\n");
    writeFile(QStringLiteral("Starsector/data/world/factions/armada.faction"),
              QStringLiteral(R"({"id": "armada", "displayName": "Armada", "color": [90, 160, 220],
                  "knownShips": {"hulls": [%1]}})")
                  .arg(hulls.join(QStringLiteral(", ")))
                  .toUtf8());
    // The low window leaves most of the 40 groups out of view, which the checks on scrolling need.
    startAgain(520);
    ASSERT_TRUE(waitForSpawnWeights());

    const QString role = QStringLiteral("combatMedium");
    const auto& weightsProvider = factionSpawnWeightsProvider(QStringLiteral("armada"), false);
    // Held to the end of the test, so that the weights keep a listener between the reads below.
    ProviderSubscription weightsKept = container->listen(weightsProvider, [](const auto&) {});
    ASSERT_TRUE(runUntil([&] {
        const auto weights = container->read(weightsProvider);
        return weights && weights->role(role) && weights->role(role)->size() == 40;
    }, std::chrono::seconds(60)));
    QStringList expected;
    // The expected order comes from the grouping function itself, so the test compares the table
    // with that function and does not restate the rule for sorting.
    for (const SpawnShipGroup& group : spawnShipGroups(*container->read(weightsProvider)->role(role), QString()))
        expected.append(group.entries.first().hullId);
    ASSERT_EQ(expected.size(), 40);
    FactionViewerController& controller = container->notifier(factionViewerControllerProvider);
    // The role is set before the view is asked for, so the armada's table can open on it directly.
    controller.setSpawnRole(role);
    controller.showSpawnWeightsFor(QStringLiteral("armada"));
    // Gives the view only when it shows the role and has at least one group built, and null
    // otherwise, so every look waits out a view that is still being put together.
    const auto view = [&]() -> SpawnWeightsView* {
        SpawnWeightsView* shown = page->spawnWeightsView();
        return shown && shown->shownRole() == role && shown->groupsArea() && shown->builtGroupCount() > 0 ? shown
                                                                                                          : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return view() != nullptr; }));
    ASSERT_EQ(view()->groupCount(), expected.size());

    // Every group in view is built, each at its place in the table.
    QMap<int, QString> seen;
    const auto viewSettled = [&] {
        SpawnWeightsView* shown = view();
        if (!shown) return false;
        QScrollArea* area = shown->groupsArea();
        // The part of the table in view, in the coordinates of the scrolled body, which are also
        // those of the groups' geometry.
        const QRect visible(QPoint(0, area->verticalScrollBar()->value()), area->viewport()->size());
        int covered = 0;
        for (SpawnShipGroupView* group : shown->groupViews()) {
            if (!group->geometry().intersects(visible) || !group->isVisible()) continue;
            seen.insert(group->y(), group->property("hullId").toString());
            covered += group->geometry().intersected(visible).height();
        }
        const int body = area->widget()->height();
        // The groups have to fill the viewport, or what is left of the body if that is less. In a
        // viewport 400 high scrolled to 1000 of a body of 1200, 200 are enough. Adding up heights
        // works because the groups do not overlap.
        return covered >= std::min(visible.height(), body - visible.y());
    };
    ASSERT_TRUE(runUntil(viewSettled));
    // Fewer groups built than counted shows that those out of view are left for later.
    EXPECT_LT(view()->builtGroupCount(), view()->groupCount());
    QPointer<QScrollArea> area = view()->groupsArea();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The area needs the focus to take the Page Down keys that follow.
    area->setFocus();
    while (bar->value() < bar->maximum()) {
        const int before = bar->value();
        QTest::keyClick(area, Qt::Key_PageDown);
        // Each key has to move the table on. Without this check, a key that did nothing would keep
        // the loop going for ever.
        ASSERT_GT(bar->value(), before);
        ASSERT_TRUE(runUntil(viewSettled));
    }
    // One pass from top to bottom has met every group once, in the expected order.
    EXPECT_EQ(QStringList(seen.values()), expected);
    // The hull of a group can be asked for by its index, whether or not the group is built at the
    // moment.
    for (int index = 0; index < expected.size(); ++index) EXPECT_EQ(view()->groupHullId(index), expected.at(index));

    // A group that scrolled in shows its ship's card and opens onto its variants, moving those
    // below it down.
    const auto lastWithShip = [&]() -> SpawnShipGroupView* {
        SpawnWeightsView* shown = view();
        if (!shown) return nullptr;
        // Copied into one list, so that the two reverse iterators below belong to the same
        // container.
        const QList<SpawnShipGroupView*> groups = shown->groupViews();
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            if ((*it)->groupRow()->findChild<QWidget*>(QStringLiteral("spawnShipThumb"))) return *it;
        }
        return nullptr;
    };
    ASSERT_NE(lastWithShip(), nullptr);
    QPointer<QWidget> card = hoverTooltip([&]() -> QWidget* {
        SpawnShipGroupView* group = lastWithShip();
        return group ? qobject_cast<SpawnTableRow*>(group->groupRow())->shipCell() : nullptr;
    });
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("shipCardStats")), nullptr);
    if (SpawnShipGroupView* group = lastWithShip())
        MovingTooltip::of(qobject_cast<SpawnTableRow*>(group->groupRow())->shipCell())->pointerExited();

    // Back at the top, the first two groups built are the first two of the table, which the checks
    // on their places depend on.
    bar->setValue(0);
    ASSERT_TRUE(runUntil(viewSettled));
    QPointer<SpawnShipGroupView> first = view()->groupViews().first();
    QPointer<SpawnShipGroupView> second = view()->groupViews().at(1);
    // Noted before the click, as the wait below knows by it that the second group has moved.
    const int secondTop = second->y();
    QTest::mouseClick(first->tile()->header(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return first && second && second->y() > secondTop; }));
    EXPECT_TRUE(first->tile()->isExpanded());
    // The second group starts exactly where the first, now taller, ends: no gap and no overlap.
    EXPECT_EQ(second->y(), first->y() + first->height());
    const QList<QWidget*> variants = first->findChildren<QWidget*>(QStringLiteral("spawnVariantRow"));
    ASSERT_FALSE(variants.isEmpty());
    EXPECT_TRUE(variants.first()->isVisible());
}

TEST_F(FactionViewerPageTest, WeightsWorkedOutAgainToTheSameValuesKeepTheTableAsItIs) {
    ASSERT_TRUE(waitForSpawnWeights());
    container->notifier(factionViewerControllerProvider).showSpawnWeightsFor(QStringLiteral("vic"));
    ASSERT_TRUE(runUntil([&] {
        SpawnWeightsView* shown = page->spawnWeightsView();
        return shown && shown->groupsArea() && shown->builtGroupCount() > 0;
    }));
    // The groups' rows may be made again as other lists arrive; the table itself must stay.
    const QPointer<QScrollArea> area = page->spawnWeightsView()->groupsArea();

    // A new result of the same values, as a list that arrives late gives.
    const auto& weightsProvider = factionSpawnWeightsProvider(QStringLiteral("vic"), false);
    // Keeping the old result alive also keeps its address taken, so the new one cannot land on it
    // and the comparison of addresses below means something.
    const std::shared_ptr<const FactionSpawnWeights> before = container->read(weightsProvider);
    // Drops the cached result, so the next read works the weights out again.
    container->invalidate(weightsProvider);
    const std::shared_ptr<const FactionSpawnWeights> after = container->read(weightsProvider);
    ASSERT_NE(after.get(), before.get());
    // Another object with the same content. Only with both checks passed does the rest of the test
    // show that equal values leave the table alone.
    ASSERT_EQ(*after, *before);
    // A rebuild would be scheduled for the next turn; one more turn has passed.
    bool turned = false;
    // The second timer is started from within the first, so it fires a turn later, after anything
    // the new result had scheduled for the next turn.
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { turned = true; }); });
    ASSERT_TRUE(runUntil([&] { return turned; }));
    EXPECT_FALSE(area.isNull());
    EXPECT_EQ(page->spawnWeightsView()->groupsArea(), area.data());
}

TEST_F(FactionViewerPageTest, AHiddenPageBuildsNoViewAndCatchesUpWhenShown) {
    const int builds = page->viewBuilds();
    page->hide();
    container->notifier(factionViewerControllerProvider).updateSearchQuery(QStringLiteral("vic"));
    container->notifier(factionViewerControllerProvider).setViewMode(FactionViewMode::grid);
    // Waits until the mode has reached the state, so the count below is taken after the hidden
    // page could have reacted.
    runUntil(
        [&] { return container->read(factionViewerControllerProvider).persisted.viewMode == FactionViewMode::grid; });
    EXPECT_EQ(page->viewBuilds(), builds);
    page->show();
    ASSERT_TRUE(runUntil([&] { return page->grid() != nullptr; }));
    // Two changes were made while the page was hidden, the search and the mode, yet one build
    // makes up for both.
    EXPECT_EQ(page->viewBuilds(), builds + 1);
}

TEST_F(FactionViewerPageTest, AViewerFilterRequestNarrowsTheFactionsToTheMod) {
    container->notifier(AppState::viewerFilterRequest)
        .set(ViewerFilterRequest{HalyxTools::factions, QStringLiteral("VIC")});
    // The request is emptied once it has been taken up, so it is not applied a second time.
    ASSERT_TRUE(runUntil([&] { return !container->read(AppState::viewerFilterRequest).has_value(); }));
    ASSERT_TRUE(runUntil([&] {
        const QList<Faction>& shown = container->read(factionViewerControllerProvider).filteredFactions;
        // The test for an empty list matters, since all_of is true for one and the wait would end
        // before any faction had passed the filter.
        return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](const Faction& faction) {
            return faction.sourceNames().contains(QStringLiteral("VIC"));
        });
    }));
    ASSERT_TRUE(runUntil([&] { return cardOf(QStringLiteral("vic")) != nullptr; }));
    // The pirates come from the core, so the filter leaves them without a card.
    EXPECT_EQ(cardOf(QStringLiteral("pirates")), nullptr);
}

TEST_F(FactionViewerPageTest, AStartServedWhollyFromTheCachesStillMakesTheSpawnWeightsReady) {
    // With a known game version the core's own data is kept as well.
    writeFile(QStringLiteral("Starsector/starsector.log"), "Starting Starsector 0.97a-RC11 launcher\n");
    ASSERT_TRUE(waitForSpawnWeights());
    startAgain();
    ASSERT_TRUE(waitForSpawnWeights());
    // The second start may end only after its factions have been logged, so the third finds them
    // in the cache.
    ASSERT_TRUE(runUntil([&] { return countLogLines(QStringLiteral("(factions).")) > 0; }));

    startAgain();
    ASSERT_TRUE(waitForSpawnWeights());
    FactionCard* vic = cardOf(QStringLiteral("vic"));
    ASSERT_NE(vic, nullptr);
    EXPECT_TRUE(runUntil([&] { return vic->findChild<VanillaShareBar*>(QStringLiteral("factionFleetWeights")); }));
    // The factions and the ships came from the caches: no source of theirs was read again.
    for (const char* domain : {"(factions).", "(ships)."}) {
        // The line for each kind of data may come after the weights are ready, so it is awaited
        // before the log is searched.
        ASSERT_TRUE(runUntil([&] { return countLogLines(QString::fromLatin1(domain)) > 0; })) << domain;
        const auto line = std::find_if(logLines.cbegin(), logLines.cend(), [&](const QString& text) {
            return text.contains(QLatin1String("from cache")) && text.contains(QLatin1String(domain));
        });
        ASSERT_NE(line, logLines.cend()) << domain;
        // A line that speaks of the cache is not enough: a count other than 0 would mean that some
        // of the data was read from its source again.
        EXPECT_TRUE(line->contains(QLatin1String("refreshed 0 variants"))) << line->toStdString();
    }
}
