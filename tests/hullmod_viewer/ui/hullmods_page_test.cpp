/*
 * Drives a HullmodsPage in a window of its own over a small game folder on disk and checks what a
 * user would see and do there. The fixture writes the folder, points the provider container at it
 * and waits for the rows to load before a test body runs. The tests then act through mouse and key
 * events or by setting a provider, and read the outcome from the page's widgets, its controller or
 * the stored settings. Loading, menus and stored settings settle on later turns of the event loop,
 * so they are waited for with runUntil.
 */
#include "hullmod_viewer/ui/hullmods_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/navigation.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/game_data/hullmod_codex_card.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/layout/viewer_split_pane.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A game folder with a core of its own, the real VIC (disabled) and MagicLib (enabled), read
// by the application's own providers; the page is shown in a window of its own.
class HullmodsPageTest : public SettingsFolderTest {
protected:
    // The folder is complete before setGameFolder hands it to the container, so the first load
    // already meets the core table, both mods and the enabled list.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("MagicLib"), QStringLiteral("VIC")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        // By letters and digits alone "Armor~Alpha" comes before "Armor Beta" (a blank would
        // sort first, a tilde last); the last row's icon is one only VIC has.
        writeFile(QStringLiteral("Starsector/data/hullmods/hull_mods.csv"),
                  "id,name,tier,cost_frigate,sprite\n"
                  "core_zeta,Zeta Drive,1,5,graphics/hullmods/core_zeta.png\n"
                  "core_tilde,Armor~Alpha,2,3,\n"
                  "core_armor,Armor Beta,1,10,\n"
                  "core_borrowed,Borrowed Icon,1,2,graphics/hullmods/vic_aerodynamics.png\n");
        // The only icon file the core gets. The tilde and armor rows name no sprite, and the
        // borrowed row names a path that this folder's core does not hold.
        writeFile(QStringLiteral("Starsector/graphics/hullmods/core_zeta.png"), pngBytes());
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": ["MagicLib"]})");
        setGameFolder(*container, game);

        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        // The window is the page's parent and owns it, so nothing here deletes the page directly.
        page = new HullmodsPage(*container, window.get());
        page->resize(1400, 900);
        window->show();
        // The core table supplies only four rows, so a count of 50 is reached only once the mods'
        // hull mods are in as well. If the wait fails, the fatal assertion in SetUp keeps the test
        // body from running on a half-loaded page.
        ASSERT_TRUE(runUntil(
            [&] {
                const HullmodsPageState& state = container->read(hullmodsPageControllerProvider);
                return !state.isLoading && state.allHullmods.size() >= 50 && page->topGridController().has_value();
            },
            std::chrono::seconds(60)));
    }
    // The page was built on *container, so the window and its page go first and the container
    // after them. The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        window.reset();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    // A real 16 by 16 PNG encoded in memory, so that the icon can be decoded and is not merely a
    // path that exists.
    static QByteArray pngBytes() {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // A snapshot of the order at the time of the call: ask again after anything that changes the
    // filters.
    QStringList displayedIds() const {
        QStringList ids;
        for (const Hullmod& hullmod : page->hullmodsInDisplayedOrder()) ids.append(hullmod.id);
        return ids;
    }
    // The built row of `id` in `grid`, scrolled into view first when needed.
    QWidget* rowOf(const QString& id, QWidget* grid = nullptr) {
        // Without a grid the top one is searched. In compare mode a test has to pass the bottom
        // grid to look there.
        QWidget* in = grid ? grid : page->frame()->topGrid();
        QWidget* found = nullptr;
        // The result of the wait is not passed on: a row that never becomes visible leaves the
        // pointer null, and that is what the caller gets.
        runUntil([&] {
            for (QWidget* row : in->findChildren<QWidget*>()) {
                // Rows are known by their "hullmodId" property. Other widgets answer an empty
                // string for it and so cannot match an id.
                if (row->property("hullmodId").toString() == id && row->isVisible()) found = row;
            }
            return found != nullptr;
        });
        return found;
    }
    // The button is a toggle, so a second call undoes the first.
    void clickToolbarCompare() { QTest::mouseClick(page->frame()->toolbar()->compareToggle(), Qt::LeftButton); }

    // Declared before the window and therefore destroyed after it, the same order TearDown keeps
    // by hand.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    std::unique_ptr<QWidget> window;
    // Not owned here: it dangles once the window is reset.
    HullmodsPage* page = nullptr;
    QString game;
};

}  // namespace

TEST_F(HullmodsPageTest, GroupsByModWithTheCoreFirstAndSortsByNameLettersAndDigitsOnly) {
    const QList<Hullmod> shown = page->hullmodsInDisplayedOrder();
    ASSERT_FALSE(shown.isEmpty());
    QStringList modColumn;
    // Collapses runs of the same mod into one entry each. Rows of Vanilla, Vanilla, MagicLib, VIC
    // give three entries; a stray Vanilla row after VIC would add a fourth, while the set of names
    // below stays at three.
    for (const Hullmod& hullmod : shown) {
        const QString mod = hullmodModName(hullmod).value_or(QStringLiteral("Vanilla"));
        if (modColumn.isEmpty() || modColumn.last() != mod) modColumn.append(mod);
    }
    // Hidden hull mods are off at first: VIC's shown ones and MagicLib's, after the core.
    EXPECT_EQ(modColumn.first(), QStringLiteral("Vanilla"));
    EXPECT_EQ(modColumn.size(), QSet<QString>(modColumn.begin(), modColumn.end()).size()) << "one group per mod";
    EXPECT_LT(modColumn.indexOf(QStringLiteral("MagicLib")), modColumn.indexOf(QStringLiteral("VIC")));
    // Down to letters and digits the names read ArmorAlpha, ArmorBeta, BorrowedIcon, ZetaDrive.
    // The table lists zeta first, so file order would not pass.
    EXPECT_EQ(displayedIds().mid(0, 4), (QStringList{"core_tilde", "core_armor", "core_borrowed", "core_zeta"}));
    // The group header names the game core "Vanilla".
    const QStringList texts = [&] {
        // A header's text may sit in a plain label, in a TextHalyx or in a painted cell, so all
        // three are gathered before the search.
        QStringList all;
        for (QLabel* label : page->frame()->topGrid()->findChildren<QLabel*>()) all.append(label->text());
        for (TextHalyx* text : page->frame()->topGrid()->findChildren<TextHalyx*>()) all.append(text->text());
        for (const OxleGridPaintedCellPlace& cell : oxleGridPaintedCells(page->frame()->topGrid()))
            all.append(cell.text);
        return all;
    }();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& text) { return text.contains(QStringLiteral("Vanilla")); }));
}

TEST_F(HullmodsPageTest, CompareModeShowsASecondGridOfTheSameRowsAndStoresTheSwitch) {
    EXPECT_EQ(page->grids().size(), 1);
    // The grids are counted straight after the click with no wait, so the page has to add the
    // second one while handling the click.
    clickToolbarCompare();
    ASSERT_EQ(page->grids().size(), 2);
    EXPECT_EQ(page->frame()->splitPane()->splitter()->count(), 2);
    QWidget* bottom = page->grids().last();
    ASSERT_NE(rowOf(QStringLiteral("core_zeta"), bottom), nullptr);
    EXPECT_EQ(page->grids().first()->props().sharedItems, page->grids().last()->props().sharedItems);
    // There may be no stored state until a switch is first saved, hence the check before it is
    // decoded.
    ASSERT_TRUE(runUntil([&] {
        const auto& stored = container->read(appSettings).hullmodsPageState;
        return stored && HullmodsPageStatePersisted::fromJson(stored).splitPane;
    }));
    clickToolbarCompare();
    EXPECT_EQ(page->grids().size(), 1);
}

TEST_F(HullmodsPageTest, ACoreHullmodsRowMenuHoldsOnlyCopyIdAndItsDataFolder) {
    QWidget* row = rowOf(QStringLiteral("core_armor"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::RightButton, {}, row->rect().center());
    auto* region = row->findChild<ContextMenuRegion*>();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(runUntil([&] { return region->openMenu() != nullptr; }));
    // Guarded pointer, since the route may be gone once the menu closes.
    QPointer<ContextMenuRoute> route = region->openMenu();
    QStringList labels;
    // Entries are held by their base type, and the cast passes over whatever is not a MenuItem, so
    // only real items are compared.
    for (const auto& entry : route->menuWidget()->state().menu().entries) {
        if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels.append(item->label);
    }
    EXPECT_EQ(labels, (QStringList{"Copy ID", "Open hullmod data folder"}));
    route->pop(std::nullopt);

    // A mod's hull mod adds its mod's folder and forum page.
    const QList<Hullmod> shown = page->hullmodsInDisplayedOrder();
    const auto fromMod = std::find_if(shown.begin(), shown.end(),
                                      [](const Hullmod& hullmod) { return hullmod.modVariant().has_value(); });
    ASSERT_NE(fromMod, shown.end());
    // The two entries of a core row plus the two a mod adds. The menu is built directly here, with
    // no need to scroll to the row and open it.
    EXPECT_EQ(page->rowMenu(*fromMod).entries.size(), 4);
}

TEST_F(HullmodsPageTest, TheDetailsDialogPagesThroughTheRowsAsShownWithButtonsAndArrowKeys) {
    QWidget* row = rowOf(QStringLiteral("core_armor"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(runUntil([&] { return page->openDialog() != nullptr && page->openDialog()->isVisible(); }));
    // Turns null when the dialog is destroyed, which the last check of this test relies on.
    QPointer<QDialog> dialog = page->openDialog();
    EXPECT_TRUE(dialog->isModal());
    auto* pager = dialog->findChild<DialogPager*>();
    ASSERT_NE(pager, nullptr);
    const QStringList order = displayedIds();
    // The pager counts in the displayed order: tilde 0, armor 1, borrowed 2, zeta 3. The dialog
    // therefore opens at 1.
    EXPECT_EQ(pager->currentIndex(), order.indexOf(QStringLiteral("core_armor")));
    // Looks the card up anew at each call because the current page changes. The card's first label
    // is taken as the name, and no card gives an empty string.
    const auto shownId = [&] {
        auto* card = pager->currentPage()->findChild<HullmodCodexCard*>();
        return card ? card->findChildren<QLabel*>().first()->text() : QString();
    };
    EXPECT_EQ(shownId(), QStringLiteral("Armor Beta"));

    // The keys walk 1 to 2 with Right, back to 1 with Left and on to 0 with Up, so Up steps back
    // just as Left does.
    QTest::keyClick(pager, Qt::Key_Right);
    EXPECT_EQ(pager->currentIndex(), order.indexOf(QStringLiteral("core_borrowed")));
    EXPECT_EQ(shownId(), QStringLiteral("Borrowed Icon"));
    QTest::keyClick(pager, Qt::Key_Left);
    QTest::keyClick(pager, Qt::Key_Up);
    EXPECT_EQ(pager->currentIndex(), order.indexOf(QStringLiteral("core_tilde")));
    // The first row: a step back is refused.
    QTest::keyClick(pager, Qt::Key_Left);
    EXPECT_EQ(pager->currentIndex(), 0);

    auto* close = pager->currentPage()->findChild<QPushButton*>(QStringLiteral("hullmodDetailsClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing has to destroy the dialog; one that is only hidden would keep the pointer set.
    EXPECT_TRUE(runUntil([&] { return dialog.isNull(); }));
}

TEST_F(HullmodsPageTest, ARequestToViewVicSelectsOnlyItsChip) {
    container->notifier(AppState::viewerFilterRequest)
        .set(ViewerFilterRequest{HalyxTools::hullmods, QStringLiteral("VIC")});
    // The page clears a request it has taken, so an empty provider tells that the filter can be
    // examined.
    ASSERT_TRUE(runUntil([&] { return !container->read(AppState::viewerFilterRequest).has_value(); }));
    auto chips = std::dynamic_pointer_cast<ChipFilterGroup<Hullmod>>(
        container->notifier(hullmodsPageControllerProvider).filters().findGroup(QStringLiteral("mod")));
    ASSERT_NE(chips, nullptr);
    // One selection in all, and the next line shows it is VIC: chips of other mods are neither
    // included nor excluded.
    EXPECT_EQ(chips->selections().size(), 1);
    EXPECT_TRUE(chips->selections().isIncluded(QStringLiteral("VIC")));
    const QList<Hullmod> shown = page->hullmodsInDisplayedOrder();
    ASSERT_FALSE(shown.isEmpty());
    // This rules out core rows too: their mod name is an empty optional, which never equals a
    // string.
    for (const Hullmod& hullmod : shown) EXPECT_EQ(hullmodModName(hullmod), QStringLiteral("VIC"));

    // A request for another viewer is left for it.
    container->notifier(AppState::viewerFilterRequest)
        .set(ViewerFilterRequest{HalyxTools::weapons, QStringLiteral("MagicLib")});
    // The page looks at a request on a later turn: a turn queued behind its look says it has looked.
    bool looked = false;
    QTimer::singleShot(0, [&looked] { looked = true; });
    ASSERT_TRUE(runUntil([&] { return looked; }));
    EXPECT_TRUE(container->read(AppState::viewerFilterRequest).has_value());
}

TEST_F(HullmodsPageTest, WithOnlyEnabledModsOnAnIconOnlyADisabledModProvidesIsNotShown) {
    // The rows can be built before every source's files are known; they are built again then.
    const auto hasCell = [&](const QString& id, const QString& cell) {
        QWidget* row = rowOf(id);
        return row && row->findChild<QWidget*>(cell) != nullptr;
    };
    // The starting point has to be seen first: the borrowed icon is found through VIC although
    // that mod is disabled. Otherwise a missing icon later on could just mean that the files were
    // not read yet.
    ASSERT_TRUE(runUntil([&] {
        return hasCell(QStringLiteral("core_borrowed"), QStringLiteral("hullmodSprite")) &&
               hasCell(QStringLiteral("core_zeta"), QStringLiteral("hullmodSprite")) &&
               hasCell(QStringLiteral("core_armor"), QStringLiteral("hullmodMissingSprite"));
    }));

    // Through the filter panel, as the user does it.
    QTest::mouseClick(page->frame()->collapsedFilterButton(), Qt::LeftButton);
    ASSERT_NE(page->frame()->filtersPanel(), nullptr);
    CheckboxWithLabel* onlyEnabled = nullptr;
    // The box is found by the text of its label.
    for (auto* box : page->frame()->filtersPanel()->findChildren<CheckboxWithLabel*>()) {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Only Enabled Mods")) onlyEnabled = box;
        }
    }
    ASSERT_NE(onlyEnabled, nullptr);
    ASSERT_TRUE(runUntil([&] { return onlyEnabled->isVisible(); }));
    // Clicks 6 pixels from the left edge at half height; without a point, mouseClick would take
    // the centre of the widget.
    QTest::mouseClick(onlyEnabled, Qt::LeftButton, {}, QPoint(6, onlyEnabled->height() / 2));
    ASSERT_TRUE(runUntil([&] { return container->notifier(hullmodsPageControllerProvider).showEnabled(); }));
    ASSERT_TRUE(runUntil([&] {
        // The row is fetched again on each turn, since a rebuild may have replaced the widget.
        QWidget* borrowed = rowOf(QStringLiteral("core_borrowed"));
        return borrowed && borrowed->findChild<QWidget*>(QStringLiteral("hullmodMissingSprite")) != nullptr;
    }));
    // The counterpart: an icon the core itself provides survives the switch.
    EXPECT_NE(rowOf(QStringLiteral("core_zeta"))->findChild<QWidget*>(QStringLiteral("hullmodSprite")), nullptr);
    for (const Hullmod& hullmod : page->hullmodsInDisplayedOrder()) {
        EXPECT_NE(hullmodModName(hullmod), QStringLiteral("VIC"));
    }
}

TEST_F(HullmodsPageTest, PointingAtANameOrAnIconGivesItsHoverCardFromTheFirstEntry) {
    QWidget* row = rowOf(QStringLiteral("core_zeta"));
    ASSERT_NE(row, nullptr);
    TextHalyx* name = nullptr;
    for (TextHalyx* text : row->findChildren<TextHalyx*>()) {
        if (text->text() == QStringLiteral("Zeta Drive")) name = text;
    }
    ASSERT_NE(name, nullptr);
    QWidget* icon = row->findChild<QWidget*>(QStringLiteral("hullmodSprite"));
    ASSERT_NE(icon, nullptr);
    // No tooltip exists until the pointer enters, so the ones found below come from the events
    // sent.
    EXPECT_EQ(MovingTooltip::of(name), nullptr);
    EXPECT_EQ(MovingTooltip::of(icon), nullptr);
    // The cast gives both list elements the same type, without which the loop's list could not be
    // deduced.
    for (QWidget* target : {static_cast<QWidget*>(name), icon}) {
        const QPointF at(target->rect().center());
        // The event carries the same point in widget, window and screen coordinates. sendEvent
        // delivers it before returning, so the tooltip must be there on the first entry.
        QEnterEvent enter(at, target->mapTo(target->window(), at), target->mapToGlobal(at));
        QApplication::sendEvent(target, &enter);
        EXPECT_NE(MovingTooltip::of(target), nullptr);
    }
}

TEST_F(HullmodsPageTest, StretchIconsToFitFromTheOverflowMenuIsStoredWithTheOtherSwitches) {
    OverflowMenuButton* overflow = page->frame()->overflowButton();
    QTest::mouseClick(overflow, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return overflow->openedMenu() != nullptr; }));
    QPointer<ContextMenuRoute> route = overflow->openedMenu();
    // The click below aims at an entry's widget, so it waits until the menu reports its position
    // as verified.
    ASSERT_TRUE(runUntil([&] { return route && route->menuWidget()->state().isPositionVerified(); }));
    ContextMenuState& menu = route->menuWidget()->state();
    // Fatal on purpose of range: the entry at index 1 is taken next.
    ASSERT_EQ(menu.menu().entries.size(), 2);
    QWidget* fit = menu.entryView(menu.menu().entries.at(1).get());
    ASSERT_NE(fit, nullptr);
    QTest::mouseClick(fit, Qt::LeftButton, {}, fit->rect().center());
    ASSERT_TRUE(runUntil([&] {
        const auto& stored = container->read(appSettings).hullmodsPageState;
        return stored && HullmodsPageStatePersisted::fromJson(stored).useContainFit;
    }));
    // Decoded once more outside the wait to show that turning on one switch left the other two
    // off.
    const HullmodsPageStatePersisted stored =
        HullmodsPageStatePersisted::fromJson(container->read(appSettings).hullmodsPageState);
    EXPECT_FALSE(stored.splitPane);
    EXPECT_FALSE(stored.showFilters);
}
