/*
 * Runs the weapons page in a shown window over game folders written for the purpose and checks
 * what it shows after real clicks and key presses. The fixtures follow one path: write the files,
 * point the container at the folder, open the page and wait for its list, so a test body starts
 * from a loaded page. After acting, the tests mostly poll with runUntil, since loading, filtering
 * and menus finish on later turns of the event loop. Results are read from the page's displayed
 * order, the controller's state or the widgets. The window must be gone before the container that
 * its page uses.
 */
#include "weapon_viewer/ui/weapons_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/navigation.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/export/ui/export_or_copy_dialog.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/game_data/weapon_image_cell.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/layout/viewer_split_pane.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The page in a window of its own.
WeaponsPage* openWeaponsPage(ProviderContainer& container, std::unique_ptr<QWidget>& window) {
    // The caller owns the window, and the page is created under it. The returned pointer is
    // therefore good only until the window is reset, and must not be deleted by itself.
    window = std::make_unique<QWidget>();
    window->resize(1400, 900);
    auto* page = new WeaponsPage(container, window.get());
    // No layout is set on the window, so the page does not follow the window's size and is given
    // the same size by hand.
    page->resize(1400, 900);
    window->show();
    return page;
}

// Once the page's list is loaded with at least `weapons` weapons and its top grid reported.
bool listsAtLeast(ProviderContainer& container, const WeaponsPage& page, qsizetype weapons) {
    // The state is read afresh at each poll. A finished load is not enough by itself: the size
    // check also refuses a list that is still too short. When the 90 seconds run out the result is
    // false, so callers have to assert on it.
    return runUntil(
        [&] {
            const WeaponsPageState& state = container.read(weaponsPageControllerProvider);
            return !state.isLoading && state.allWeapons.size() >= weapons && page.topGridController().has_value();
        },
        std::chrono::seconds(90));
}

// A game folder with a small core of its own and copies of the real VIC and Nexerelin, read by
// the application's own providers; the page is shown in a window of its own.
class WeaponsPageTest : public SettingsFolderTest {
protected:
    // The base fixture goes first because path and writeFile are needed straight away. The whole
    // game folder is written before setGameFolder is called, so the providers never meet a
    // half-written one.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("VIC"), QStringLiteral("Nexerelin")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        // By letters and digits alone "DualA" comes before "Dual (II)" (a blank would sort first).
        writeFile(QStringLiteral("Starsector/data/weapons/weapon_data.csv"),
                  "name,id,tier,ammo,hints,tags\n"
                  "Dual (II),core_dual,1,,SHOW_IN_CODEX,\n"
                  "DualA,core_linked,2,0,,\n"
                  "Magazine,core_magazine,3,20,,\n"
                  "Bare,core_bare,1,5,,\n"
                  "Secret,core_secret,1,,SYSTEM,\n");
        // The offsets are pairs of numbers: core_dual and core_linked have two pairs,
        // core_magazine only one. The search for "barrels:2" has to list the first two and leave
        // out the third, although core_linked and core_magazine share the barrel mode LINKED.
        writeFile(QStringLiteral("Starsector/data/weapons/core_dual.wpn"),
                  R"({"id": "core_dual", "type": "BALLISTIC", "size": "LARGE", "barrelMode": "DUAL_LINKED",
                      "turretSprite": "graphics/weapons/core_dual.png", "turretOffsets": [10, 2, 10, -2]})");
        writeFile(QStringLiteral("Starsector/data/weapons/core_linked.wpn"),
                  R"({"id": "core_linked", "type": "ENERGY", "size": "MEDIUM", "barrelMode": "LINKED",
                      "turretSprite": "graphics/weapons/core_dual.png", "turretOffsets": [10, 2, 10, -2]})");
        writeFile(QStringLiteral("Starsector/data/weapons/core_magazine.wpn"),
                  R"({"id": "core_magazine", "type": "MISSILE", "size": "SMALL", "barrelMode": "LINKED",
                      "turretSprite": "graphics/weapons/core_dual.png", "turretOffsets": [10, 2]})");
        writeFile(QStringLiteral("Starsector/data/weapons/core_secret.wpn"),
                  R"({"id": "core_secret", "type": "ENERGY", "size": "SMALL"})");
        // Three weapons name this one image. It has to be a picture that decodes, because the glow
        // test waits for a sprite cell to report itself loaded.
        writeFile(QStringLiteral("Starsector/graphics/weapons/core_dual.png"), pngBytes());
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": ["VIC"]})");
        setGameFolder(*container, game);

        page = openWeaponsPage(*container, window);
        // The five core rows cannot reach 200, so this passes only once weapons of the copied mods
        // are in the list too.
        ASSERT_TRUE(listsAtLeast(*container, *page, 200));
    }
    void TearDown() override {
        // The order matters: the page was given a reference to the container, so the window and
        // the page in it go first. The container is then handed over to retireDrained, and the
        // folder's own teardown comes last. The page pointer dangles from the first step on.
        window.reset();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    // Encodes a plain 16 by 24 picture in memory, so no image file has to be kept beside the test.
    static QByteArray pngBytes() {
        QImage image(16, 24, QImage::Format_ARGB32);
        image.fill(Qt::darkGray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    WeaponsPageController& controller() { return container->notifier(weaponsPageControllerProvider); }
    // The ids come in the order the grid shows them, after filtering, grouping and sorting, so
    // tests can compare positions as well as presence.
    QStringList displayedIds() const {
        QStringList ids;
        for (const Weapon& weapon : page->weaponsInDisplayedOrder()) ids.append(weapon.id);
        return ids;
    }
    bool shows(const QString& id) const { return displayedIds().contains(id); }
    // The built row of `id` in the top grid, scrolled into view first when needed.
    QWidget* rowOf(const QString& id) {
        // Rows are recognised by their "weaponId" property, and only a visible one counts. The
        // search is repeated because rows may be built after the call. If none turns up in time
        // the result is null, so callers assert on it before clicking.
        QWidget* found = nullptr;
        runUntil([&] {
            for (QWidget* row : page->frame()->topGrid()->findChildren<QWidget*>()) {
                if (row->property("weaponId").toString() == id && row->isVisible()) found = row;
            }
            return found != nullptr;
        });
        return found;
    }
    FiltersPanel* openFilters() {
        // A null panel means that it is collapsed, and only then is the button clicked. An open
        // panel is left as it is.
        if (!page->frame()->filtersPanel()) {
            QTest::mouseClick(page->frame()->collapsedFilterButton(), Qt::LeftButton);
        }
        FiltersPanel* panel = nullptr;
        runUntil([&] {
            // The pointer is fetched anew at each poll, since the panel may not exist until the
            // click has been handled.
            panel = page->frame()->filtersPanel();
            return panel && panel->isVisible();
        });
        return panel;
    }
    // The chip card of the panel that offers `value`.
    GridFilterWidget* chipCardOffering(FiltersPanel* panel, const QString& value) {
        // The panel mixes kinds of cards, so those that are not chip grids are passed over. The
        // value is the raw one, such as "LARGE", and not the label on the chip. The result is null
        // when no card offers it.
        for (FilterCard* card : panel->cards()) {
            auto* chips = dynamic_cast<GridFilterWidget*>(card);
            if (chips && chips->visibleValues().contains(value)) return chips;
        }
        return nullptr;
    }
    QString chipLabel(const QString& groupId, const QString& value) {
        // An unknown group id, or a group that is not made of chips, gives an empty label instead
        // of a crash, and the comparison in the test then fails.
        auto group = std::dynamic_pointer_cast<ChipFilterGroup<Weapon>>(controller().filters().findGroup(groupId));
        return group ? group->displayName(value) : QString();
    }
    void typeSearch(const QString& text) {
        QLineEdit* field = page->frame()->searchBar()->field();
        // The text goes in as single key presses at the cursor, so the search bar handles it as it
        // would a user's typing. Nothing is cleared first: a test that searches twice has to empty
        // the field in between.
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Opens the overflow menu (export, stretch, glow) and clicks its entry at `index`.
    void clickOverflowEntry(int index) {
        // The ASSERT macros need a function that returns void, and they leave only this helper. A
        // calling test runs on after a failure here.
        OverflowMenuButton* overflow = page->frame()->overflowButton();
        QTest::mouseClick(overflow, Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return overflow->openedMenu() != nullptr; }));
        // The route can vanish while the loop waits, so it is held by a QPointer and tested before
        // each use. The click waits until the menu's position is verified, because the entry could
        // still move before that.
        QPointer<ContextMenuRoute> route = overflow->openedMenu();
        ASSERT_TRUE(runUntil([&] { return route && route->menuWidget()->state().isPositionVerified(); }));
        ContextMenuState& menu = route->menuWidget()->state();
        // The callers count on fixed places, 0 for export and 2 for the glow switch. A new entry
        // in the menu fails here instead of letting the wrong one be clicked.
        ASSERT_EQ(menu.menu().entries.size(), 3);
        QWidget* entry = menu.entryView(menu.menu().entries.at(index).get());
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    }
    QStringList menuLabels(const ContextMenu& menu) {
        QStringList labels;
        // Entries that are not a MenuItem have no label to give and are left out, so the expected
        // lists in the tests name items only.
        for (const auto& entry : menu.entries) {
            if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels.append(item->label);
        }
        return labels;
    }

    // Declared before the window on purpose of order: members are destroyed in reverse, so the
    // window still goes before the container if TearDown has not emptied them.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    std::unique_ptr<QWidget> window;
    WeaponsPage* page = nullptr;
    QString game;
};

}  // namespace

TEST_F(WeaponsPageTest, FirstStartCountsTwoActiveFiltersAndClearAllShowsHiddenWeapons) {
    // Before anything is clicked two filters count as active: the one that hides core_secret and
    // the spoiler level. "Clear all" removes only the first, so the count goes from 2 to 1.
    ASSERT_NE(page->frame()->collapsedFilterButton(), nullptr);
    EXPECT_EQ(page->frame()->collapsedFilterButton()->countPill()->count(), 2);
    EXPECT_FALSE(shows(QStringLiteral("core_secret")));
    // The title counts every weapon and says how many are shown.
    const WeaponsPageState& state = container->read(weaponsPageControllerProvider);
    EXPECT_LT(state.filteredWeapons.size(), state.allWeapons.size());
    const QString heading = page->frame()->toolbar()->heading()->text();
    EXPECT_TRUE(heading.contains(QString::number(state.allWeapons.size()))) << heading.toStdString();
    EXPECT_TRUE(heading.contains(QString::number(state.filteredWeapons.size()))) << heading.toStdString();
    EXPECT_TRUE(heading.contains(QStringLiteral("Weapons"))) << heading.toStdString();

    FiltersPanel* panel = openFilters();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->clearAllButton()->isVisible());
    QTest::mouseClick(panel->clearAllButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return shows(QStringLiteral("core_secret")); }));
    // The spoiler level stays at "No spoilers", still counted: Nexerelin's codex-locked gun stays out.
    EXPECT_EQ(controller().activeFilterCount(), 1);
    EXPECT_EQ(controller().weaponSpoilerLevel(), WeaponSpoilerLevel::noSpoilers);
    EXPECT_FALSE(shows(QStringLiteral("nex_alicorn")));
    // The panel and its pill are looked up again at each poll, so the check does not rely on the
    // widgets found before the click.
    ASSERT_TRUE(runUntil([&] {
        FiltersPanel* now = page->frame()->filtersPanel();
        auto* pill = now ? now->findChild<ActiveFilterCountPill*>(QStringLiteral("activeFilterCount")) : nullptr;
        return pill && pill->count() == 1;
    }));
}

TEST_F(WeaponsPageTest, SizeChipsGoByLabelAndTheHintChipIsTitleCasedAndFilters) {
    FiltersPanel* panel = openFilters();
    ASSERT_NE(panel, nullptr);
    // The values are upper case as in the ".wpn" files, while the chips are compared by label. In
    // label order that is Large, Medium, Small, which is not the order of size.
    GridFilterWidget* sizes = chipCardOffering(panel, QStringLiteral("LARGE"));
    ASSERT_NE(sizes, nullptr);
    QStringList sizeLabels;
    for (const QString& value : sizes->visibleValues()) sizeLabels.append(chipLabel(QStringLiteral("size"), value));
    EXPECT_EQ(sizeLabels, (QStringList{"Large", "Medium", "Small"}));

    GridFilterWidget* hints = chipCardOffering(panel, QStringLiteral("show_in_codex"));
    ASSERT_NE(hints, nullptr);
    // The CSV cell "SHOW_IN_CODEX" becomes the value "show_in_codex", and its chip reads "Show In
    // Codex".
    EXPECT_EQ(chipLabel(QStringLiteral("hint"), QStringLiteral("show_in_codex")), QStringLiteral("Show In Codex"));
    // The chips share one widget, so a click needs the rectangle of the wanted chip. It is waited
    // for because an empty rectangle would give no usable point to click.
    ASSERT_TRUE(runUntil([&] { return !hints->chips()->chipRect(QStringLiteral("show_in_codex")).isEmpty(); }));
    QTest::mouseClick(hints->chips(), Qt::LeftButton, {},
                      hints->chips()->chipRect(QStringLiteral("show_in_codex")).center());
    // Waiting for core_linked to go shows that the filter has been applied, and core_dual staying
    // shows that it did not empty the list. The loop then checks each weapon left, the mods'
    // included.
    ASSERT_TRUE(runUntil([&] { return !shows(QStringLiteral("core_linked")) && shows(QStringLiteral("core_dual")); }));
    for (const Weapon& weapon : page->weaponsInDisplayedOrder()) {
        EXPECT_TRUE(weapon.hintsAsSet().contains(QStringLiteral("show_in_codex"))) << weapon.id.toStdString();
    }
}

TEST_F(WeaponsPageTest, TypedSearchKeysFindUnlimitedAmmoAndTwoBarrels) {
    // "none" covers both a missing ammo value, as for core_dual, and an ammo of 0, as for
    // core_linked. That is why the loop below reads a missing value as 0. core_bare has 5 and must
    // not appear.
    typeSearch(QStringLiteral("ammo:none"));
    ASSERT_TRUE(runUntil([&] {
        return shows(QStringLiteral("core_dual")) && shows(QStringLiteral("core_linked")) &&
               !shows(QStringLiteral("core_magazine"));
    }));
    EXPECT_FALSE(shows(QStringLiteral("core_bare")));
    for (const Weapon& weapon : page->weaponsInDisplayedOrder()) EXPECT_EQ(weapon.ammo.value_or(0), 0);

    QLineEdit* field = page->frame()->searchBar()->field();
    // The full query is made of the text and the pills, so an empty text does not yet mean an
    // empty query. Once the text is used up, the extra Backspace goes to the pills. The loop ends
    // only when neither is left.
    while (!page->frame()->searchBar()->fullQuery().isEmpty()) {
        QTest::keyClick(field, Qt::Key_Backspace);
        if (page->frame()->searchBar()->text().isEmpty() && !page->frame()->searchBar()->pills().isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        }
    }
    typeSearch(QStringLiteral("barrels:2"));
    // With the field emptied core_magazine may be listed again, so its absence is what shows that
    // the new search has been applied.
    ASSERT_TRUE(runUntil([&] {
        return shows(QStringLiteral("core_dual")) && shows(QStringLiteral("core_linked")) &&
               !shows(QStringLiteral("core_magazine"));
    }));
    for (const Weapon& weapon : page->weaponsInDisplayedOrder()) EXPECT_EQ(weapon.barrelCount(), 2);
}

TEST_F(WeaponsPageTest, GroupsByModWithTheCoreFirstSortsByNameLettersAndExportsVanilla) {
    const QStringList ids = displayedIds();
    ASSERT_GE(ids.size(), 4);
    // Compared by letters and digits alone the names run "bare", "duala", "dualii", "magazine",
    // and "a" comes before "i". core_secret is hidden at this point and so does not stand between
    // the others or after them.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"core_bare", "core_linked", "core_dual", "core_magazine"}));

    clickOverflowEntry(0);
    ExportOrCopyDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The dialog is a window of its own and not a child of the page, so it is looked for among
        // the application's top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<ExportOrCopyDialog*>(top); found && found->isVisible()) dialog = found;
        }
        return dialog != nullptr;
    }));
    QTest::mouseClick(dialog->gridDataChoice(), Qt::LeftButton);
    ASSERT_TRUE(dialog->gridDataChoice()->isChecked());
    // Emptied first, so that the text read below can only come from this press of the copy button.
    QApplication::clipboard()->clear();
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    const auto dual = std::find_if(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.contains(QStringLiteral(",core_dual,")); });
    ASSERT_NE(dual, lines.end());
    EXPECT_TRUE(dual->startsWith(QStringLiteral("Vanilla,"))) << dual->toStdString();
    EXPECT_TRUE(dual->contains(QStringLiteral("graphics/weapons/core_dual.png")));
    // Closed here so that the dialog is not left open when the fixture takes the window down.
    dialog->accept();
}

TEST_F(WeaponsPageTest, AWeaponWithoutSpritesHasNoDataFolderItem) {
    QWidget* row = rowOf(QStringLiteral("core_bare"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::RightButton, {}, row->rect().center());
    auto* region = row->findChild<ContextMenuRegion*>();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(runUntil([&] { return region->openMenu() != nullptr; }));
    QPointer<ContextMenuRoute> route = region->openMenu();
    // core_bare has a CSV row but neither a ".wpn" nor sprites, so only the two items that need no
    // such file remain.
    EXPECT_EQ(menuLabels(route->menuWidget()->state().menu()), (QStringList{"Copy ID", "Open weapon_data.csv"}));
    route->pop(std::nullopt);

    const QList<Weapon> shown = page->weaponsInDisplayedOrder();
    const auto dual = std::find_if(shown.begin(), shown.end(),
                                   [](const Weapon& weapon) { return weapon.id == QLatin1String("core_dual"); });
    ASSERT_NE(dual, shown.end());
    // The menu is asked for directly here, without opening it. core_dual has a ".wpn" and a
    // sprite, which adds the two items that core_bare lacks.
    EXPECT_EQ(menuLabels(page->rowMenu(*dual)),
              (QStringList{"Copy ID", "Open .wpn file", "Open weapon_data.csv", "Open weapon data folder(s)"}));
    // A mod's weapon adds its mod's folder and forum page.
    const auto fromMod =
        std::find_if(shown.begin(), shown.end(), [](const Weapon& weapon) { return weapon.modVariant().has_value(); });
    ASSERT_NE(fromMod, shown.end());
    const QStringList modLabels = menuLabels(page->rowMenu(*fromMod));
    EXPECT_TRUE(modLabels.contains(QStringLiteral("Open Mod Folder")));
}

TEST_F(WeaponsPageTest, TheDetailsDialogPagesThroughTheRowsAsShown) {
    QWidget* row = rowOf(QStringLiteral("core_linked"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(runUntil([&] { return page->openDialog() != nullptr && page->openDialog()->isVisible(); }));
    // Held by a QPointer because the dialog is expected to delete itself on closing. The last
    // check waits for the pointer to become null.
    QPointer<QDialog> dialog = page->openDialog();
    EXPECT_TRUE(dialog->isModal());
    auto* pager = dialog->findChild<DialogPager*>();
    ASSERT_NE(pager, nullptr);
    const QStringList order = displayedIds();
    // The label is searched for on the current page at each call, since paging changes which page
    // that is. A missing label gives an empty text, which matches no id.
    const auto shownId = [&] {
        auto* id = pager->currentPage()->findChild<QLabel*>(QStringLiteral("weaponDialogId"));
        return id ? id->text() : QString();
    };
    // The order starts core_bare, core_linked, core_dual, so the dialog opens at index 1. Right
    // leads to core_dual at 2, and two steps Left go by way of core_linked back to core_bare at 0.
    EXPECT_EQ(pager->currentIndex(), order.indexOf(QStringLiteral("core_linked")));
    EXPECT_EQ(shownId(), QStringLiteral("core_linked"));
    QTest::keyClick(pager, Qt::Key_Right);
    EXPECT_EQ(shownId(), QStringLiteral("core_dual"));
    QTest::keyClick(pager, Qt::Key_Left);
    QTest::keyClick(pager, Qt::Key_Left);
    EXPECT_EQ(shownId(), QStringLiteral("core_bare"));
    dialog->close();
    EXPECT_TRUE(runUntil([&] { return dialog.isNull(); }));
}

TEST_F(WeaponsPageTest, ARequestFromTheModsPageSelectsOnlyThatModsChip) {
    container->notifier(AppState::viewerFilterRequest)
        .set(ViewerFilterRequest{HalyxTools::weapons, QStringLiteral("VIC")});
    // The request is emptied once the page has taken it up, and only then do the chip selections
    // tell anything.
    ASSERT_TRUE(runUntil([&] { return !container->read(AppState::viewerFilterRequest).has_value(); }));
    auto chips = std::dynamic_pointer_cast<ChipFilterGroup<Weapon>>(controller().filters().findGroup("mod"));
    ASSERT_NE(chips, nullptr);
    // A single selection shows that the request leaves no other chip of the group set. The rows
    // follow the chips later, hence the second wait for core_dual to disappear.
    EXPECT_EQ(chips->selections().size(), 1);
    EXPECT_TRUE(chips->selections().isIncluded(QStringLiteral("VIC")));
    ASSERT_TRUE(runUntil([&] { return !shows(QStringLiteral("core_dual")); }));
    const QList<Weapon> shown = page->weaponsInDisplayedOrder();
    ASSERT_FALSE(shown.isEmpty());
    for (const Weapon& weapon : shown) EXPECT_EQ(weaponModName(weapon), QStringLiteral("VIC"));
}

TEST_F(WeaponsPageTest, CompareModeShowsASecondGridAndTheSwitchesAreStored) {
    EXPECT_EQ(page->grids().size(), 1);
    QTest::mouseClick(page->frame()->toolbar()->compareToggle(), Qt::LeftButton);
    ASSERT_EQ(page->grids().size(), 2);
    EXPECT_EQ(page->grids().first()->props().sharedItems, page->grids().last()->props().sharedItems);
    // The stored text may be absent until the first save, so it is tested before being parsed.
    // Polling is needed as the settings may be written after the click.
    ASSERT_TRUE(runUntil([&] {
        const auto& stored = container->read(appSettings).weaponsPageState;
        return stored && WeaponsPageStatePersisted::fromJson(stored).splitPane;
    }));
    QTest::mouseClick(page->frame()->toolbar()->compareToggle(), Qt::LeftButton);
    EXPECT_EQ(page->grids().size(), 1);

    // The sprite cells follow "Always show weapon glow" from the overflow menu.
    clickOverflowEntry(2);
    ASSERT_TRUE(runUntil([&] { return controller().state().persisted.alwaysShowGlow; }));
    // The row and its cell are looked up again at each poll, since the switch may cause rows to be
    // rebuilt. The bound just under 1 avoids asking for an exact floating point value.
    ASSERT_TRUE(runUntil([&] {
        QWidget* dual = rowOf(QStringLiteral("core_dual"));
        auto* cell = dual ? dual->findChild<WeaponImageCell*>() : nullptr;
        return cell && cell->isLoaded() && cell->glowIntensity() > 0.99;
    }));
}

namespace {

// A core of thousands of weapon rows alone: the page's searches then run on our pool.
class LongWeaponsPageTest : public SettingsFolderTest {
protected:
    // Also the number the page must list before a test starts, so SetUp waits for the full list
    // and not for a part of it.
    static constexpr int rows = 2600;
    void SetUp() override {
        SettingsFolderTest::SetUp();
        QByteArray csv = "name,id\n";
        for (int n = 0; n < rows; ++n) {
            // Each seventh row, starting from 0, is a "Zeta" and the others are "Gun". So 14 gives
            // "Zeta 14,w_14" and 15 gives "Gun 15,w_15". Both places marked %2 are filled by the
            // one number, which ties each id to its name.
            csv += QStringLiteral("%1 %2,w_%2\n")
                       .arg(n % 7 ? QStringLiteral("Gun") : QStringLiteral("Zeta"))
                       .arg(n)
                       .toUtf8();
        }
        writeFile(QStringLiteral("Starsector/data/weapons/weapon_data.csv"), csv);
        setGameFolder(*container, path(QStringLiteral("Starsector")));
        page = openWeaponsPage(*container, window);
        ASSERT_TRUE(listsAtLeast(*container, *page, rows));
    }
    void TearDown() override {
        // The same order as in the other fixture: the page goes before the container it refers to.
        window.reset();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // A set is enough here, because these tests ask which rows are shown and not in what order.
    QSet<QString> displayedIds() const {
        QSet<QString> ids;
        for (const Weapon& weapon : page->weaponsInDisplayedOrder()) ids.insert(weapon.id);
        return ids;
    }

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    std::unique_ptr<QWidget> window;
    WeaponsPage* page = nullptr;
};

}  // namespace

// Typed letter by letter, the search shows the last query's rows when they arrive, and the
// field keeps what was typed, its cursor and its selection.
TEST_F(LongWeaponsPageTest, TypingShowsTheLastQuerysRowsAndKeepsTheField) {
    QSet<QString> zetas;
    // The same step of 7 as in the CSV: 0 to 2597 gives 372 ids, so the heading has to say "(372
    // shown)".
    for (int n = 0; n < rows; n += 7) zetas.insert(QStringLiteral("w_%1").arg(n));
    QLineEdit* field = page->frame()->searchBar()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("zeta"));
    ASSERT_TRUE(runUntil([&] { return displayedIds() == zetas; }));
    // The rows are compared a second time once no computation is in flight, so a result that
    // arrives late has had its chance to replace them.
    ASSERT_TRUE(runUntil([&] { return container->computationsInFlight() == 0; }));
    EXPECT_EQ(displayedIds(), zetas);
    EXPECT_EQ(field->text(), QStringLiteral("zeta"));
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_TRUE(page->frame()->toolbar()->headingText().contains(QStringLiteral("(%1 shown)").arg(zetas.size())));

    // A selected word stays selected while the rows of the query arrive.
    QTest::keyClicks(field, QStringLiteral(" 7"));
    field->setSelection(0, 4);
    ASSERT_TRUE(runUntil([&] { return container->computationsInFlight() == 0; }));
    EXPECT_EQ(field->selectedText(), QStringLiteral("zeta"));
    for (const QString& id : displayedIds())
        EXPECT_TRUE(zetas.contains(id) && id.contains(QLatin1Char('7'))) << id.toStdString();

    // With everything selected one Backspace empties the field, and all 2600 rows have to come
    // back.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return displayedIds().size() == rows; }));
    EXPECT_EQ(field->text(), QString());
}
