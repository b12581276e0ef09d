#include "mod_manager/ui/mods_grid_page_hooks.h"
#include "catalog/data/catalog_manager.h"

#include "../homebrew_grid/ui/grid_rows_test_support.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_group_row.h"
#include "mod_manager/mods_grid_search_controller.h"
#include "mod_manager/ui/favorite_button.h"
#include "mod_manager/ui/mod_data_warning_icon.h"
#include "mod_manager/ui/mod_version_selection_dropdown.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_menus_test_support.h"
#include "mod_manager/mods_groupings.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/ui/category_cell.h"
#include "support/local_http_server.h"
#include "ui/page_parts.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "support/rows_across_settings_write.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/disable.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/mod_controls/ui/mod_update_icon.h"
#include "widgets/tooltip/hoverable_widget.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// A remote version file of version 1.<minor>.
QByteArray wiredRemoteVersion(int minor) {
    return QStringLiteral("{ modName: \"remote\", modVersion: { major: 1, minor: %1, patch: 0 } }").arg(minor).toUtf8();
}

class ModsPageAsShownTest : public ModManagerWindowFixture {
protected:
    void SetUp() override {
        ModManagerWindowFixture::SetUp();
        ASSERT_TRUE(server.listen());
    }
    void TearDown() override {
        page.reset();
        if (started) {
            waitForTask(container->notifier(versionCheckResultsProvider).settingsManager().waitForPendingWrites());
            waitForTask(container->notifier(ModState::modsMetadata).settingsManager().waitForPendingWrites());
        }
        ModManagerWindowFixture::TearDown();
    }

    // A hand-made mod whose version file (served by the test's server) says `remoteMinor`; its
    // own version file says `localCheckerVersion`.
    void addCheckedMod(const QString& id, const QString& version, bool enabled, int remoteMinor,
                       const QString& localCheckerVersion = {}) {
        const QString folder = id + QLatin1Char('-') + version;
        const QString marker = enabled ? QStringLiteral("mod_info.json") : QStringLiteral("mod_info.json.disabled");
        addVariant(folder, marker, modInfo(id, version));
        const QString route = QStringLiteral("/") + id + QStringLiteral(".version");
        server.route(route, [remoteMinor](const LocalHttpRequest&) {
            return LocalHttpResponse::text(wiredRemoteVersion(remoteMinor));
        });
        const QStringList parts =
            (localCheckerVersion.isEmpty() ? version : localCheckerVersion).split(QLatin1Char('.'));
        const QString local =
            QStringLiteral(
                "{ \"masterVersionFile\": \"%1\", \"modName\": \"%2\", \"modVersion\": "
                "{ \"major\": %3, \"minor\": %4, \"patch\": %5 }, "
                "\"changelogURL\": \"%6\" }")
                .arg(server.url(route), id, parts.value(0), parts.value(1), parts.value(2, QStringLiteral("0")),
                     server.url(QStringLiteral("/changelog.txt")));
        addVariant(folder, QStringLiteral("checker.version"), local.toUtf8());
        addVariant(folder, QStringLiteral("data/config/version/version_files.csv"), "version file\nchecker.version\n");
        if (enabled) enabledMods.append(id);
    }

    void setSettings(const std::function<void(Settings&)>& change) {
        waitForTask(container->notifier(appSettings).update([change](const Settings& settings) {
            Settings changed = settings;
            change(changed);
            return changed;
        }));
    }

    void showPage() {
        page.reset(createModsGridPage(*container, window.get()));
        page->resize(1500, 800);
        page->show();
        ASSERT_TRUE(runUntil([&] { return page->gridController().has_value(); }));
        // The rows wait for the stores they read: a list already in shows once they answered.
        if (!container->read(ModState::mods).isEmpty()) {
            ASSERT_TRUE(runUntil([&] { return !page->filteredMods().isEmpty(); }));
        }
    }

    QStringList idsOf(const QList<Mod>& mods) const {
        QStringList ids;
        for (const Mod& mod : mods) ids.append(mod.id());
        ids.sort();
        return ids;
    }

    // Every text the page's cells show now.
    QStringList shownTexts() const {
        QStringList texts;
        for (const TextHalyx* text : page->findChildren<TextHalyx*>()) texts.append(text->text());
        for (const QLabel* label : page->findChildren<QLabel*>()) texts.append(label->text());
        for (const OxleGridPaintedCellPlace& cell : oxleGridPaintedCells(page.get())) texts.append(cell.text);
        return texts;
    }

    // The key of the row at the top of the grid's view, below its header.
    QString firstVisibleRowKey() const {
        OxleGridScrollView* view = page->grid()->scrollView();
        QWidget* entry = view->entryWidget(view->firstVisibleEntry());
        auto* row = qobject_cast<OxleGridRowParts*>(entry);
        if (row == nullptr && entry != nullptr) row = entry->findChild<OxleGridRowParts*>();
        return row != nullptr ? row->key() : QString();
    }

    // `count` disabled mods named mod_000 onwards.
    void addPlainMods(int count) {
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("mod_%1").arg(i, 3, 10, QLatin1Char('0'));
            addVariant(id, QStringLiteral("mod_info.json.disabled"), modInfo(id, QStringLiteral("1.0")));
        }
    }

    LocalHttpServer server;
    QStringList enabledMods;
    std::unique_ptr<ModsGridPage> page;
};

}  // namespace

TEST_F(ModsPageAsShownTest, CellsAreControlsAndReadableTextsNeverRawValues) {
    for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) addFixtureMod(QString::fromLatin1(mod));
    // A version file saying 1.3 beside a mod_info.json saying 1.2: a data issue; 1.2.0 against 1.2
    // is none.
    addCheckedMod(QStringLiteral("mismatch"), QStringLiteral("1.2"), true, 2, QStringLiteral("1.3.0"));
    addCheckedMod(QStringLiteral("samever"), QStringLiteral("1.2"), true, 2, QStringLiteral("1.2.0"));
    writeEnabledMods(enabledMods);
    start();
    waitForTask(container->future(ModState::modsMetadata));
    waitForTask(container->notifier(ModState::modsMetadata)
                    .updateModUserMetadata(QStringLiteral("samever"), [](const ModMetadata& metadata) {
                        ModMetadata changed = metadata;
                        changed.isFavorited = true;
                        changed.firstSeen = QDateTime(QDate(2024, 5, 1), QTime(13, 45)).toMSecsSinceEpoch();
                        return changed;
                    }));
    showPage();

    ASSERT_TRUE(runUntil([&] { return !page->findChildren<FavoriteButton*>().isEmpty(); }));
    EXPECT_FALSE(page->findChildren<ModVersionSelectionDropdown*>().isEmpty());
    EXPECT_FALSE(page->findChildren<CategoryCell*>().isEmpty());
    EXPECT_FALSE(page->findChildren<ModUpdateIcon*>().isEmpty());
    EXPECT_NE(page->findChild<SmartSearchBar*>(), nullptr);

    // No raw values: no "false" of the favourites, no ISO dates, no mod's text form.
    const QStringList texts = shownTexts();
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT"));
    for (const QString& text : texts) {
        EXPECT_NE(text, QStringLiteral("false"));
        EXPECT_NE(text, QStringLiteral("true"));
        EXPECT_FALSE(isoDate.match(text).hasMatch()) << text.toStdString();
        EXPECT_FALSE(text.startsWith(QStringLiteral("Mod("))) << text.toStdString();
    }
    const QString firstSeen = modsGridDateCellText(QDateTime(QDate(2024, 5, 1), QTime(13, 45)).toMSecsSinceEpoch());
    EXPECT_TRUE(texts.contains(firstSeen)) << firstSeen.toStdString();
    bool favoriteShown = false;
    for (const FavoriteButton* button : page->findChildren<FavoriteButton*>()) favoriteShown |= button->isFavorite();
    EXPECT_TRUE(favoriteShown);

    // The data-issue icon stands before 1.3-against-1.2 only, and goes with "Show Mod Data Warnings".
    QList<ModDataWarningIcon*> warnings;
    for (ModDataWarningIcon* icon : page->findChildren<ModDataWarningIcon*>()) {
        if (icon->isVisibleTo(page.get())) warnings.append(icon);
    }
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.front()->issues().size(), 1);
    setSettings([](Settings& settings) { settings.modsGridShowDataWarnings = false; });
    EXPECT_TRUE(runUntil([&] { return page->findChildren<ModDataWarningIcon*>().isEmpty(); }));

    // The search box filters the grid through the search controller.
    container->notifier(modsGridSearchControllerProvider).updateSearchQuery(QStringLiteral("samever"));
    EXPECT_TRUE(runUntil([&] { return idsOf(page->filteredMods()) == QStringList{"samever"}; }));
    container->notifier(modsGridSearchControllerProvider).updateSearchQuery(QString());
    EXPECT_TRUE(runUntil([&] { return page->filteredMods().size() == 6; }));
}

TEST_F(ModsPageAsShownTest, UpdatesSectionFollowsVisibilityAndDisabledModsWithRealVersionChecks) {
    addCheckedMod(QStringLiteral("alpha"), QStringLiteral("1.0"), true, 1);  // update, enabled
    addCheckedMod(QStringLiteral("beta"), QStringLiteral("1.0"), false, 1);  // update, disabled
    addCheckedMod(QStringLiteral("gamma"), QStringLiteral("1.0"), true, 1);  // update, this version muted
    addCheckedMod(QStringLiteral("delta"), QStringLiteral("1.1"), true, 1);  // up to date
    writeEnabledMods(enabledMods);
    start();
    waitForTask(container->future(ModState::modsMetadata));
    waitForTask(container->notifier(ModState::modsMetadata)
                    .updateModUserMetadata(QStringLiteral("gamma"), [](const ModMetadata& metadata) {
                        ModMetadata changed = metadata;
                        changed.mutedUpdateVersion = QStringLiteral("1.1.0");
                        return changed;
                    }));
    setSettings([](Settings& settings) { settings.modsGridUpdateVisibility = ModsGridUpdateVisibility::showAll; });
    showPage();
    // Every remote file answered, over the loopback server.
    ASSERT_TRUE(runUntil([&] { return page->derivedLists().updates.size() == 3; }, 20s));
    for (const char* mod : {"alpha", "beta", "gamma", "delta"}) {
        EXPECT_GE(server.requestCount(QStringLiteral("/%1.version").arg(QLatin1String(mod))), 1) << mod;
    }
    // Mods whose version file names a changelog show the horn in their update cell.
    EXPECT_FALSE(page->findChildren<QLabel*>(QStringLiteral("changelogHorn")).isEmpty());

    const struct {
        ModsGridUpdateVisibility visibility;
        bool showDisabled;
        QStringList expected;
    } cases[] = {
        {ModsGridUpdateVisibility::hide, true, {}},
        {ModsGridUpdateVisibility::hide, false, {}},
        {ModsGridUpdateVisibility::showUnmuted, true, {"alpha", "beta"}},
        {ModsGridUpdateVisibility::showUnmuted, false, {"alpha"}},
        {ModsGridUpdateVisibility::showAll, true, {"alpha", "beta", "gamma"}},
        {ModsGridUpdateVisibility::showAll, false, {"alpha", "gamma"}},
    };
    for (const auto& c : cases) {
        setSettings([&c](Settings& settings) {
            settings.modsGridUpdateVisibility = c.visibility;
            settings.modsGridUpdatesShowDisabledMods = c.showDisabled;
        });
        page->rebuildNow();
        EXPECT_EQ(idsOf(page->derivedLists().updates), c.expected)
            << int(c.visibility) << " disabled shown: " << c.showDisabled;
        EXPECT_EQ(idsOf(page->grid()->props().pinnedItems), c.expected);
        // The pinned header's menu: "Updates Visibility", "Only show enabled mods", a divider.
        EXPECT_EQ(page->grid()->props().pinnedGroupMenuEntries.size(), 3);
    }
}

TEST_F(ModsPageAsShownTest, GroupedByCategoryDropsMoveCheckedModsAndRepeatListsAModInEachGroup) {
    for (const char* id : {"one", "two", "three"})
        addVariant(QString::fromLatin1(id), QStringLiteral("mod_info.json"),
                   modInfo(QString::fromLatin1(id), QStringLiteral("1.0")));
    writeEnabledMods({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    start();
    waitForTask(container->future(categoryManagerProvider));
    auto& categories = container->notifier(categoryManagerProvider);
    const auto idNamed = [&](const QString& name) {
        for (const Category& category : container->read(categoryManagerProvider).valueOrNull()->categories) {
            if (category.name == name) return category.id;
        }
        ADD_FAILURE() << "no category " << name.toStdString();
        return QString();
    };
    const QString graphics = idNamed(QStringLiteral("Graphics"));
    const QString utility = idNamed(QStringLiteral("Utility"));
    waitForTask(categories.addCategoryToMod(QStringLiteral("three"), utility, true));
    waitForTask(categories.addCategoryToMod(QStringLiteral("three"), graphics, false));
    setSettings([](Settings& settings) {
        settings.modsGridState =
            settings.modsGridState.copyWith({.groupingSetting = gridGroupingBy(QStringLiteral("category"))});
    });
    showPage();

    const auto headerNamed = [&](const QString& name) -> DragTargetGroupHeader* {
        for (DragTargetGroupHeader* target : page->findChildren<DragTargetGroupHeader*>()) {
            auto* header = target->findChild<OxleGridGroupHeaderView*>();
            if (header == nullptr) header = qobject_cast<OxleGridGroupHeaderView*>(target->header());
            if (header != nullptr && header->look().name == name) return target;
        }
        return nullptr;
    };
    const auto primaryOf = [&](const QString& modId) -> QString {
        const std::optional<Category> primary =
            primaryCategoryOf(*container->read(categoryManagerProvider).valueOrNull(), modId);
        return primary ? primary->name : QString();
    };
    const auto categoriesOf = [&](const QString& modId) {
        return categoriesForMod(*container->read(categoryManagerProvider).valueOrNull(), modId).size();
    };

    // The Category column names the primary category and counts the others.
    ASSERT_TRUE(runUntil([&] {
        for (const CategoryCell* cell : page->findChildren<CategoryCell*>()) {
            // The name fills the column rather than the width of its margins.
            if (cell->isVisibleTo(page.get()) && cell->labelText() == QStringLiteral("Utility +1")) {
                return cell->labelRect().width() > 100;
            }
        }
        return false;
    }));

    // Two checked rows dropped on "Graphics": it becomes their primary category.
    ASSERT_TRUE(runUntil([&] { return headerNamed(QStringLiteral("Utility")) != nullptr; }));
    std::unique_ptr<QMimeData> twoRows(oxleGridDragMimeData({{"one", "two"}, "category"}));
    DragTargetGroupHeader* utilityHeader = headerNamed(QStringLiteral("Utility"));
    ASSERT_NE(utilityHeader, nullptr);
    // Only "three" is in a category, so Graphics has no group yet: drop on Utility, then on Graphics
    // once it shows.
    ASSERT_TRUE(gridDropOnto(utilityHeader, *twoRows));
    ASSERT_TRUE(runUntil([&] { return primaryOf(QStringLiteral("one")) == QStringLiteral("Utility"); }));
    EXPECT_EQ(primaryOf(QStringLiteral("two")), QStringLiteral("Utility"));

    // With "Repeat Mods In Each Category", "three" (Utility and Graphics) is listed in both groups,
    // and a drop on its Graphics group goes to Graphics, not to the group's first mod's primary
    // category.
    setSettings([](Settings& settings) { settings.modsGridShowModInAllCategories = true; });
    ASSERT_TRUE(runUntil([&] { return headerNamed(QStringLiteral("Graphics")) != nullptr; }));
    int threeListed = 0;
    for (const Mod& mod : page->gridController()->lastDisplayedItemsReadonly()) threeListed += mod.id() == u"three";
    EXPECT_EQ(threeListed, 2);
    ASSERT_TRUE(gridDropOnto(headerNamed(QStringLiteral("Graphics")), *twoRows));
    ASSERT_TRUE(runUntil([&] { return primaryOf(QStringLiteral("one")) == QStringLiteral("Graphics"); }));
    EXPECT_EQ(primaryOf(QStringLiteral("two")), QStringLiteral("Graphics"));

    // A category group's header menu: the bulk actions for its mods, then its category's own
    // entries, the repeat option and "Manage Categories..."; "Uncategorized" and the other
    // groupings have the bulk actions alone, "None" nothing.
    ModsGridPageHooks hooks = modsGridPageHooks(*container, modsPageOutsideParts(*container));
    ModsGridPage linked(*container, hooks);
    const QList<Mod> groupMods{modById(QStringLiteral("one")), modById(QStringLiteral("two"))};
    const auto labels = [](const ContextMenuEntries& entries) {
        QStringList shown;
        for (const auto& entry : entries) {
            if (auto* item = dynamic_cast<MenuItem*>(entry.get())) shown.append(item->label);
            if (dynamic_cast<MenuDivider*>(entry.get())) shown.append(QStringLiteral("---"));
        }
        return shown;
    };
    const QStringList bulk = labels(hooks.groupHeaderMenuEntries(groupMods, QStringLiteral("author"), std::nullopt));
    ASSERT_FALSE(bulk.isEmpty());
    const QStringList graphicsMenu = labels(
        hooks.groupHeaderMenuEntries(groupMods, QStringLiteral("category"), SortValue(QStringLiteral("graphics"))));
    EXPECT_EQ(graphicsMenu.mid(0, bulk.size()), bulk);
    EXPECT_EQ(graphicsMenu.mid(bulk.size(), 1), QStringList{"---"});
    EXPECT_EQ(graphicsMenu.mid(graphicsMenu.size() - 3),
              (QStringList{"---", "Repeat Mods In Each Category", "Manage Categories..."}));
    EXPECT_EQ(
        labels(hooks.groupHeaderMenuEntries(groupMods, QStringLiteral("category"), SortValue(modGroupLastSortValue))),
        bulk);
    EXPECT_TRUE(hooks.groupHeaderMenuEntries(groupMods, QStringLiteral("none"), std::nullopt).isEmpty());

    // A right click on the shown "Utility" header opens its entries for the mods it holds now,
    // then the grid's own header entries after a divider.
    DragTargetGroupHeader* shownUtility = headerNamed(QStringLiteral("Utility"));
    ASSERT_NE(shownUtility, nullptr);
    ContextMenuRegion* region = nullptr;
    for (ContextMenuRegion* candidate : shownUtility->findChildren<ContextMenuRegion*>()) {
        auto* target = qobject_cast<QWidget*>(candidate->parent());
        if (target != nullptr && target->findChild<OxleGridGroupHeaderView*>() != nullptr) region = candidate;
    }
    ASSERT_NE(region, nullptr);
    auto* regionTarget = static_cast<QWidget*>(region->parent());
    QTest::mouseClick(regionTarget, Qt::RightButton, {}, regionTarget->rect().center());
    ASSERT_TRUE(runUntil([&] { return region->openMenu() != nullptr; }));
    QPointer<ContextMenuRoute> route = region->openMenu();
    const QStringList opened = labels(route->menuWidget()->state().menu().entries);
    QList<Mod> inUtility;
    for (const char* id : {"one", "two", "three"}) {
        for (const Category& category :
             categoriesForMod(*container->read(categoryManagerProvider).valueOrNull(), QString::fromLatin1(id))) {
            if (category.id == utility) inUtility.append(modById(QString::fromLatin1(id)));
        }
    }
    const QStringList utilityMenu =
        labels(hooks.groupHeaderMenuEntries(inUtility, QStringLiteral("category"), SortValue(utility)));
    ASSERT_FALSE(utilityMenu.isEmpty());
    EXPECT_EQ(opened.mid(0, utilityMenu.size()), utilityMenu);
    EXPECT_EQ(opened.mid(utilityMenu.size(), 1), QStringList{"---"});
    EXPECT_GT(opened.size(), utilityMenu.size() + 1);
    route->pop(std::nullopt);

    // Dropped on "Uncategorized", they lose every category.
    std::unique_ptr<QMimeData> threeRows(oxleGridDragMimeData({{"one", "two"}, "category"}));
    setSettings([](Settings& settings) { settings.modsGridShowModInAllCategories = false; });
    waitForTask(categories.moveModsToCategory({QStringLiteral("three")}, std::nullopt));
    ASSERT_TRUE(runUntil([&] { return headerNamed(QStringLiteral("Uncategorized")) != nullptr; }));
    ASSERT_TRUE(gridDropOnto(headerNamed(QStringLiteral("Uncategorized")), *threeRows));
    ASSERT_TRUE(
        runUntil([&] { return categoriesOf(QStringLiteral("one")) == 0 && categoriesOf(QStringLiteral("two")) == 0; }));
}

TEST_F(ModsPageAsShownTest, AGroupHeadersMenuShowsItsIconsAndItsHeaderStyleIsWrittenToTheSettingsFile) {
    for (const char* id : {"one", "two"})
        addVariant(QString::fromLatin1(id), QStringLiteral("mod_info.json"),
                   modInfo(QString::fromLatin1(id), QStringLiteral("1.0")));
    writeEnabledMods({QStringLiteral("one")});
    start();
    setSettings([](Settings& settings) {
        settings.modsGridState =
            settings.modsGridState.copyWith({.groupingSetting = gridGroupingBy(QStringLiteral("author"))});
    });
    showPage();
    const GroupHeaderStyle before = container->read(appSettings).modsGridState.groupingSetting->headerStyle;
    const GroupHeaderStyle chosen =
        before == GroupHeaderStyle::large ? GroupHeaderStyle::small : GroupHeaderStyle::large;

    // A right click on a shown header, where the user clicks.
    ContextMenuRegion* region = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (ContextMenuRegion* candidate : page->findChildren<ContextMenuRegion*>()) {
            auto* on = qobject_cast<QWidget*>(candidate->parent());
            if (on == nullptr || !on->isVisible()) continue;
            if (qobject_cast<OxleGridGroupHeaderView*>(on) != nullptr ||
                on->findChild<OxleGridGroupHeaderView*>() != nullptr)
                region = candidate;
        }
        return region != nullptr;
    }));
    auto* regionTarget = static_cast<QWidget*>(region->parent());
    QTest::mouseClick(regionTarget, Qt::RightButton, {}, regionTarget->rect().center());
    ASSERT_TRUE(runUntil([&] {
        return region->openMenu() != nullptr && region->openMenu()->menuWidget() != nullptr &&
               region->openMenu()->menuWidget()->state().isPositionVerified();
    }));
    QPointer<ContextMenuRoute> route = region->openMenu();
    ContextMenuState& menu = route->menuWidget()->state();
    MenuItem* headerStyle = nullptr;
    for (const auto& entry : menu.menu().entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item != nullptr && item->label == appText("gridHeaders.groupHeader.headerStyle"_msg)) headerStyle = item;
    }
    ASSERT_NE(headerStyle, nullptr);
    // Its icon, made as the menu shows it, is a real picture.
    EXPECT_FALSE(headerStyle->icon.pixmap(20, 20).isNull());

    const auto clickView = [](QWidget* view) {
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    };
    clickView(menu.entryView(headerStyle));
    ASSERT_TRUE(
        runUntil([&] { return menu.openSubmenu() != nullptr && menu.openSubmenu()->state().isPositionVerified(); }));
    ContextMenuState& styles = menu.openSubmenu()->state();
    const QString chosenLabel = appText(chosen == GroupHeaderStyle::large ? "gridHeaders.groupHeader.tallCard"_msg
                                                                          : "gridHeaders.groupHeader.line"_msg);
    const QString currentLabel = appText(before == GroupHeaderStyle::large    ? "gridHeaders.groupHeader.tallCard"_msg
                                         : before == GroupHeaderStyle::medium ? "gridHeaders.groupHeader.shortCard"_msg
                                                                              : "gridHeaders.groupHeader.line"_msg);
    MenuItem* choice = nullptr;
    for (const auto& entry : styles.menu().entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item == nullptr) continue;
        // The current style alone carries the check mark.
        EXPECT_EQ(item->icon.pixmap(20, 20).isNull(), item->label != currentLabel) << item->label.toStdString();
        if (item->label == chosenLabel) choice = item;
    }
    ASSERT_NE(choice, nullptr);
    clickView(styles.entryView(choice));
    ASSERT_TRUE(runUntil([&] { return route.isNull() || route->isPopped(); }));

    const auto stored = [&]() -> std::optional<GroupHeaderStyle> {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        try {
            const Settings settings = Settings::fromJson(Json::parse(file.readAll().toStdString()));
            if (!settings.modsGridState.groupingSetting) return std::nullopt;
            return settings.modsGridState.groupingSetting->headerStyle;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    EXPECT_TRUE(runUntil([&] { return stored() == chosen; }));
}

TEST_F(ModsPageAsShownTest, OnARealGameFolderEnablingFromThePageWritesWhatModManagementWrites) {
    // The demo's game folder: the four fixture mods as they ship, LazyLib enabled. Their version
    // files name the loopback server instead of their authors' hosts.
    static const QRegularExpression address(QStringLiteral("https?://[^\"\\s]+"));
    for (const char* name : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) {
        const QString folder = mods + QLatin1Char('/') + QLatin1String(name);
        copyTree(fixturePath(QStringLiteral("mods/") + QLatin1String(name)), folder);
        QDirIterator files(folder, {QStringLiteral("*.version")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QString text = QString::fromUtf8(readAllBytes(file));
            text.replace(address, server.url(QStringLiteral("/remote/") + QLatin1String(name)));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(text.toUtf8());
        }
    }
    server.route(QStringLiteral("/remote/Nexerelin"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::text(wiredRemoteVersion(0)); });
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    setSettings([](Settings& settings) { settings.lastStarsectorVersion = QStringLiteral("0.98a-RC8"); });
    showPage();
    EXPECT_EQ(idsOf(page->filteredMods()), (QStringList{"MagicLib", "lw_lazylib", "nexerelin", "vic"}));

    // What enabling changes: enabled_mods.json's bytes and the descriptors' names.
    const auto gameState = [&] {
        QStringList state{QString::fromUtf8(readAllBytes(mods + QStringLiteral("/enabled_mods.json")))};
        const QMap<QString, QByteArray> files = snapshot();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.key().section(QLatin1Char('/'), -1).startsWith(QStringLiteral("mod_info.json")))
                state.append(it.key());
        }
        return state;
    };
    const QStringList before = gameState();
    ModVersionSelectionDropdown* control = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (ModVersionSelectionDropdown* candidate : page->findChildren<ModVersionSelectionDropdown*>()) {
            // The control of Nexerelin's row: the version its button enables is Nexerelin's.
            const auto& action = candidate->selection().mainAction;
            if (candidate->isVisibleTo(page.get()) && candidate->isUsable() && action &&
                action->modInfo.id == u"nexerelin") {
                control = candidate;
            }
        }
        return control != nullptr;
    }));
    control->mainButton()->click();
    ASSERT_TRUE(runUntil([&] { return enabledIdsOnDisk().contains(QStringLiteral("nexerelin")); }));
    const QStringList fromPage = gameState();
    EXPECT_EQ(enabledIdsOnDisk(), (QStringList{"lw_lazylib", "nexerelin"}));

    // The same change made by mod management itself, from the same start (the descriptors as
    // they were, the file as mod management writes it), gives the same files.
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("nexerelin")), std::nullopt));
    ASSERT_TRUE(runUntil([&] { return enabledIdsOnDisk() == QStringList{"lw_lazylib"}; }));
    EXPECT_EQ(gameState().mid(1), before.mid(1));
    const Mod nexerelin = modById(QStringLiteral("nexerelin"));
    waitForTask(manager().changeActiveModVariant(nexerelin, nexerelin.modVariants().front()));
    EXPECT_EQ(gameState(), fromPage);
}

TEST_F(ModsPageAsShownTest, TheRefreshButtonIsBusyWhileAProfileIsBeingActivated) {
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({});
    start();
    showPage();
    auto* refresh = page->findChild<RefreshModsButton*>();
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(runUntil([&] { return !refresh->isBusy(); }));

    container->notifier(ModProfileManagerNotifier::activationInProgress).set(true);
    EXPECT_TRUE(runUntil([&] { return refresh->isBusy(); }));
    container->notifier(ModProfileManagerNotifier::activationInProgress).set(false);
    EXPECT_TRUE(runUntil([&] { return !refresh->isBusy(); }));
}

// The overflow list is made as it opens, from the settings as they are then (the repeat entry
// only while grouped by category), and its entries act.
TEST_F(ModsPageAsShownTest, TheOverflowListIsMadeAsItOpensFromTheSettingsThen) {
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({});
    start();
    showPage();
    auto* overflow = page->findChild<OverflowMenuButton*>(QStringLiteral("modsOverflowButton"));
    ASSERT_NE(overflow, nullptr);
    const auto openedEntries = [&]() -> ContextMenuEntries {
        QTest::mouseClick(overflow, Qt::LeftButton);
        QPointer<ContextMenuRoute> route = overflow->openedMenu();
        if (!runUntil([&] { return route && route->menuWidget() != nullptr; })) return {};
        ContextMenuEntries entries = route->menuWidget()->state().menu().entries;
        route->pop(std::nullopt);
        EXPECT_TRUE(route->isPopped());
        return entries;
    };
    setSettings([](Settings& s) {
        s.modsGridState = s.modsGridState.copyWith({.groupingSetting = gridGroupingBy(QStringLiteral("author"))});
    });
    const ContextMenuEntries byAuthor = openedEntries();
    ASSERT_FALSE(byAuthor.isEmpty());
    setSettings([](Settings& s) {
        s.modsGridState = s.modsGridState.copyWith({.groupingSetting = gridGroupingBy(QStringLiteral("category"))});
    });
    const ContextMenuEntries byCategory = openedEntries();
    EXPECT_EQ(byCategory.size(), byAuthor.size() + 1);

    const bool pinned = container->read(appSettings).pinFavorites;
    ASSERT_NE(byCategory.first()->asItem(), nullptr);
    byCategory.first()->asItem()->onSelected();
    EXPECT_TRUE(runUntil([&] { return container->read(appSettings).pinFavorites != pinned; }));
}

TEST_F(ModsPageAsShownTest, ASettingTheRowsDoNotShowBuildsNoRowAgain) {
    for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) addFixtureMod(QString::fromLatin1(mod));
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    showPage();
    ASSERT_TRUE(runUntil([&] { return page->gridController()->lastDisplayedItemsReadonly().size() == 4; }));
    // What arrives later builds the rows again by right: it has all arrived before the rows are
    // taken.
    waitForEverythingTheRowsShow();

    // The write that builds the rows again comes last: colourful rows ask for icon palettes,
    // whose arrival builds them again later.
    const std::vector<SettingsWriteForRows> writes{
        {"the toasts' duration", [](Settings& s) { s.toastDurationSeconds += 5; }, false},
        {"the dashboard's colourful rows",
         [](Settings& s) { s.dashboardModListColorful = !s.dashboardModListColorful; }, false},
        {"the page's colourful rows", [](Settings& s) { s.modsGridColorful = !s.modsGridColorful; }, true},
    };
    for (const SettingsWriteForRows& write : writes) {
        page->rebuildNow();
        // A busy machine builds the rows in view over several turns, a stale row standing in meanwhile.
        ASSERT_TRUE(runUntil([&] { return !page->grid()->scrollView()->isHoldingFrame(); }));
        QStringList ids;
        for (const Mod& mod : page->gridController()->lastDisplayedItemsReadonly()) ids.append(mod.id());
        checkRowsAcrossSettingsWrite(*container, write, ids,
                                     [&](const QString& id) { return page->grid()->rowWidget(id); });
    }
}

namespace {

// The open menu of the page's window, once it has found its place.
ContextMenuState* placedMenu(QWidget* window) {
    auto* route = window->findChild<ContextMenuRoute*>();
    if (route == nullptr || route->isPopped() || route->menuWidget() == nullptr) return nullptr;
    ContextMenuState& state = route->menuWidget()->state();
    return state.isPositionVerified() ? &state : nullptr;
}

QWidget* menuRow(const ContextMenuState& state, const QString& label) {
    for (const std::shared_ptr<ContextMenuEntry>& entry : state.menu().entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item != nullptr && item->label == label) return state.entryView(item);
    }
    return nullptr;
}

}  // namespace

TEST_F(ModsPageAsShownTest, AVersionPickedFromTheRowsListBecomesTheEnabledOne) {
    addVariant(QStringLiteral("Multi 1.0"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("multi"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("Multi 2.0"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("multi"), QStringLiteral("2.0")));
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({QStringLiteral("multi")});
    start();
    showPage();

    const auto listButton = [&]() -> QToolButton* {
        QWidget* row = page->grid()->rowWidget(QStringLiteral("multi"));
        auto* button = row ? row->findChild<QToolButton*>(QStringLiteral("versionListButton")) : nullptr;
        return button != nullptr && button->isVisibleTo(page.get()) ? button : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return listButton() != nullptr; }));
    // The pointer on the row: the row is built for its hover, and again when the menu covers it.
    QTest::mouseMove(listButton());
    ASSERT_TRUE(runUntil([&] {
        auto* row = qobject_cast<OxleGridRowParts*>(page->grid()->rowWidget(QStringLiteral("multi")));
        return row != nullptr && row->isHovering() && listButton() != nullptr;
    }));
    QPointer<ModVersionSelectionDropdown> opener;
    for (QWidget* at = listButton(); at != nullptr && opener.isNull(); at = at->parentWidget())
        opener = qobject_cast<ModVersionSelectionDropdown*>(at);
    ASSERT_NE(opener, nullptr);
    QTest::mouseClick(listButton(), Qt::LeftButton);
    ContextMenuState* menu = nullptr;
    ASSERT_TRUE(runUntil([&] { return (menu = placedMenu(window.get())) != nullptr; }));
    QWidget* older = menuRow(*menu, QStringLiteral("1.0"));
    ASSERT_NE(older, nullptr);
    // The open menu covers the row, so the pointer has left it, as the window system says under
    // X; the offscreen platform keeps no pointer to tell it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page->grid()->rowWidget(QStringLiteral("multi"))->findChild<HoverableWidget*>(), &leave);
    // The old row's widgets go as the event loop goes on (a nested loop leaves that to the outer one).
    ASSERT_TRUE(runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opener.isNull();
    }));
    QTest::mouseClick(older, Qt::LeftButton);

    EXPECT_TRUE(runUntil([&] { return exists(QStringLiteral("Multi 1.0/mod_info.json")); }, 10s));
    EXPECT_TRUE(exists(QStringLiteral("Multi 2.0/mod_info.json.disabled")));
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("multi")});
}

TEST_F(ModsPageAsShownTest, ANewSearchStartsAtTheTopOfTheList) {
    // More matches than the page shows, so the old position would still be within the list.
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("mod_%1").arg(i, 3, 10, QLatin1Char('0'));
        addVariant(id, QStringLiteral("mod_info.json.disabled"), modInfo(id, QStringLiteral("1.0")));
    }
    writeEnabledMods({});
    start();
    showPage();
    OxleGridScrollController* vertical = page->grid()->scrollView()->vertical();
    ASSERT_TRUE(runUntil([&] { return vertical->maximum() > 0; }));
    vertical->setOffset(vertical->maximum());
    ASSERT_TRUE(runUntil([&] { return page->grid()->rowWidget(QStringLiteral("mod_199")) != nullptr; }));

    auto* search = page->findChild<SmartSearchBar*>();
    ASSERT_NE(search, nullptr);
    auto* field = search->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("mod_1"));
    ASSERT_TRUE(runUntil([&] {
        const QStringList ids = idsOf(page->filteredMods());
        return ids.contains(QStringLiteral("mod_100")) && !ids.contains(QStringLiteral("mod_099"));
    })) << idsOf(page->filteredMods()).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(runUntil([&] {
        QWidget* first = page->grid()->rowWidget(QStringLiteral("mod_100"));
        return vertical->offset() == 0 && first != nullptr && first->isVisibleTo(page.get());
    })) << vertical->offset();
}

TEST_F(ModsPageAsShownTest, TabReachesTheGridAndTheControlsOfItsCurrentRowAndSpaceEnablesTheMod) {
    addPlainMods(40);
    writeEnabledMods({});
    start();
    showPage();
    window->activateWindow();
    ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));
    // The catalog's first load (refused here) feeds the rows again when it ends: the keys
    // start on a settled page.
    ASSERT_TRUE(runUntil([&] { return !container->read(isLoadingCatalog); }));
    OxleGridScrollView* view = page->grid()->scrollView();
    auto* field = page->findChild<SmartSearchBar*>()->findChild<QLineEdit*>();
    field->setFocus();

    // From the search field, Tab reaches the grid as one stop, with its first row framed.
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != view; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), view);
    EXPECT_FALSE(view->focusFrameRect().isEmpty());

    // Down to the twelfth mod, past the group header, kept in view.
    for (int i = 0; i < 12; ++i) QTest::keyClick(view, Qt::Key_Down);
    auto* current = qobject_cast<OxleGridRowParts*>(view->entryWidget(view->currentEntry()));
    ASSERT_NE(current, nullptr);
    const QString id = current->key();
    EXPECT_EQ(id, QStringLiteral("mod_011"));
    const int top = current->mapTo(view->viewport(), QPoint(0, 0)).y();
    EXPECT_GE(top, view->headerAreaHeight());
    EXPECT_LE(top + current->height(), view->viewport()->height());
    // Until the enabled-mods file is read, a mod's dependencies are unknown and its "Enable" is
    // switched off, no Tab stop; on a busy machine the row shows them only after the keys above.
    ASSERT_TRUE(runUntil([&] {
        auto* row = qobject_cast<OxleGridRowParts*>(view->entryWidget(view->currentEntry()));
        auto* button = row != nullptr && row->key() == id
                           ? row->findChild<QPushButton*>(QStringLiteral("versionMainButton"))
                           : nullptr;
        return !container->read(ModState::modCompatibility).isEmpty() && button != nullptr &&
               !isDisabledByWrapper(button);
    }));

    // Tab goes through that row's controls only, each framed, to its "Enable".
    QWidget* enable = nullptr;
    for (int presses = 0; presses < 10 && enable == nullptr; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Late data (sizes, the catalog) may build the row again under load, and the focus then
        // comes back to the control in its place: it must be in whichever widget shows the mod.
        const auto focusInRow = [&] {
            auto* row = qobject_cast<OxleGridRowParts*>(view->entryWidget(view->currentEntry()));
            return row != nullptr && row->key() == id && row->isAncestorOf(QApplication::focusWidget());
        };
        ASSERT_TRUE(runUntil(focusInRow)) << presses;
        QWidget* focus = QApplication::focusWidget();
        const QRect control(focus->mapTo(view->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(view->focusFrameRect().contains(control)) << focus->objectName().toStdString();
        if (focus->objectName() == u"versionMainButton") enable = focus;
    }
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(enable)->text(), QStringLiteral("Enable"));

    QTest::keyClick(enable, Qt::Key_Space);
    EXPECT_TRUE(runUntil([&] { return enabledIdsOnDisk() == QStringList{id}; }));
    EXPECT_TRUE(exists(id + QStringLiteral("/mod_info.json")));
    // The row moved to the enabled group: the keyboard stays in the grid, on the row now in its
    // place, framed.
    EXPECT_TRUE(runUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        auto* now = qobject_cast<OxleGridRowParts*>(view->entryWidget(view->currentEntry()));
        return focus == view && now != nullptr && now->key() == QStringLiteral("mod_012") &&
               !view->focusFrameRect().isEmpty();
    }));
}

TEST_F(ModsPageAsShownTest, TheFirstVisibleRowStaysWhenAnInstallOrANewLookChangesTheList) {
    addPlainMods(300);
    writeEnabledMods({});
    start();
    showPage();
    OxleGridScrollController* vertical = page->grid()->scrollView()->vertical();
    ASSERT_TRUE(runUntil([&] { return vertical->maximum() > 200 * 40; }));
    vertical->setOffset(200 * 40 + 7);
    ASSERT_TRUE(runUntil([&] { return firstVisibleRowKey().startsWith(QStringLiteral("mod_")); }));
    const QString anchor = firstVisibleRowKey();

    // An installed folder read in, as the installer reads what it put in place.
    const auto install = [&](const QString& id, qsizetype shownAfter) {
        addVariant(id, QStringLiteral("mod_info.json.disabled"), modInfo(id, QStringLiteral("1.0")));
        waitForTask(
            container->notifier(ModState::modVariants).reloadModVariantsFromFolders(QStringList{mods + '/' + id}));
        ASSERT_TRUE(runUntil([&] { return page->filteredMods().size() == shownAfter; }));
    };
    // Each change the way it reaches the page: an install (named to sort above), a setting that
    // changes every row's look, a second install.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"install", [&] { install(QStringLiteral("aaa_new"), 301); }},
        {"rows' look",
         [&] { setSettings([](Settings& settings) { settings.modsGridColorful = !settings.modsGridColorful; }); }},
        {"second install", [&] { install(QStringLiteral("aab_new"), 302); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        // The page rebuilds on the next turn; the rows come as they are built.
        runFor(50ms);
        EXPECT_TRUE(runUntil([&] { return !firstVisibleRowKey().isEmpty(); })) << name;
        EXPECT_EQ(firstVisibleRowKey(), anchor) << name;
    }
}

TEST_F(ModsPageAsShownTest, ArrivingResultsBuildAgainOnlyTheRowsOfTheirMods) {
    // Every remote file says 1.0 at first: no update.
    for (const char* mod : {"alpha", "beta", "gamma"})
        addCheckedMod(QLatin1String(mod), QStringLiteral("1.0"), true, 0);
    writeEnabledMods(enabledMods);
    start();
    setSettings([](Settings& settings) { settings.modsGridUpdateVisibility = ModsGridUpdateVisibility::showAll; });
    showPage();
    ASSERT_TRUE(runUntil(
        [&] {
            const VersionCheckerState* checks = container->read(versionCheckResultsProvider).valueOrNull();
            return checks != nullptr && checks->versionCheckResultsByZuliId.size() == 3;
        },
        20s));
    waitForTask(container->future(versionCheckResultsProvider));
    page->rebuildNow();
    // A busy machine builds the rows in view over several turns, a stale row standing in meanwhile.
    ASSERT_TRUE(runUntil([&] { return !page->grid()->scrollView()->isHoldingFrame(); }));
    const QPointer<QWidget> alphaRow = page->grid()->rowWidget(QStringLiteral("alpha"));
    const QPointer<QWidget> betaRow = page->grid()->rowWidget(QStringLiteral("beta"));
    const QPointer<QWidget> gammaRow = page->grid()->rowWidget(QStringLiteral("gamma"));
    ASSERT_TRUE(alphaRow && betaRow && gammaRow);
    EXPECT_TRUE(page->derivedLists().updates.isEmpty());

    // Alpha is checked again and now has an update: its row alone is built again.
    server.route(QStringLiteral("/alpha.version"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::text(wiredRemoteVersion(5)); });
    std::optional<ModVariant> alpha;
    for (const Mod& mod : container->read(ModState::mods)) {
        if (mod.id() == QStringLiteral("alpha")) alpha = mod.modVariants().first();
    }
    ASSERT_TRUE(alpha);
    waitForTask(container->notifier(versionCheckResultsProvider).refresh(true, false, QList<ModVariant>{*alpha}));
    ASSERT_TRUE(runUntil([&] { return page->derivedLists().updates.size() == 1; }));
    // The row is built again on a later turn than the lists that say so.
    EXPECT_TRUE(runUntil([&] { return page->grid()->rowWidget(QStringLiteral("alpha")) != alphaRow.data(); }));
    EXPECT_EQ(page->grid()->rowWidget(QStringLiteral("beta")), betaRow.data());
    EXPECT_EQ(page->grid()->rowWidget(QStringLiteral("gamma")), gammaRow.data());
}

TEST_F(ModsPageAsShownTest, TheSearchBarMakesPillsAndTheAuthorChipsFilterTheRealMods) {
    for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) addFixtureMod(QString::fromLatin1(mod));
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    showPage();
    ASSERT_TRUE(runUntil([&] { return page->filteredMods().size() == 4; }));

    auto* search = page->findChild<SmartSearchBar*>();
    ASSERT_NE(search, nullptr);
    search->field()->setFocus();
    QTest::keyClicks(search->field(), QStringLiteral("-enabled:true "));
    ASSERT_EQ(search->pills().size(), 1);
    EXPECT_TRUE(search->pills().first().negated);
    ASSERT_TRUE(runUntil([&] { return page->filteredMods().size() == 3; }));
    EXPECT_FALSE(idsOf(page->filteredMods()).contains(QStringLiteral("lw_lazylib")));

    auto* filtersButton = page->findChild<QToolButton*>(QStringLiteral("modsFiltersButton"));
    ASSERT_NE(filtersButton, nullptr);
    QTest::mouseClick(filtersButton, Qt::LeftButton);
    QPointer<QWidget> popup;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("modsFiltersPopup") && widget->isVisible()) popup = widget;
        }
        return popup != nullptr;
    }));
    auto* card = dynamic_cast<GridFilterWidget*>(popup->findChild<QFrame*>(QStringLiteral("chipFilterCard")));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->visibleValues(), (QStringList{"Astarat, PureTilt", "Histidine (original by Zaphide)", "LazyWizard",
                                                  "Modding Community: Dark.Revenant, LazyWizard, Nicke, Originem, "
                                                  "Rubi, Schaf-Unschaf, Snrasha, Tartiflette, Wyvern..."}));
    const QRect chip = card->chips()->chipRect(QStringLiteral("Histidine (original by Zaphide)"));
    QTest::mouseClick(card->chips(), Qt::LeftButton, {}, chip.center());
    ASSERT_TRUE(runUntil([&] { return page->filteredMods().size() == 1; }));
    EXPECT_EQ(idsOf(page->filteredMods()), QStringList{"nexerelin"});
    // Excluded, the author's mod goes and the search's other two stay.
    QTest::mouseClick(card->chips(), Qt::LeftButton, {}, chip.center());
    ASSERT_TRUE(runUntil([&] { return page->filteredMods().size() == 2; }));
    EXPECT_FALSE(idsOf(page->filteredMods()).contains(QStringLiteral("nexerelin")));
    EXPECT_EQ(filtersButton->findChild<QLabel*>(QStringLiteral("activeFilterCount"))->text(), QStringLiteral("1"));
    // The chips' clicks keep the panel open: no card of it was ever a window of its own.
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isVisible());
    popup->close();
}
