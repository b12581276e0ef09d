/*
 * Builds the weapons page: a frame with a toolbar menu, filter cards and up to several grids, all
 * fed from the page controller's state. State or grid-setting changes arrive in showState, which
 * always updates the frame but gives the grids new props only when something they draw from has
 * changed. The first build and later updates both take their props from gridProps, so the two
 * agree. The top grid also hands over its controller, which the CSV export and the details dialog
 * use to follow what is on screen. Menu and row callbacks hold a guarded pointer to the page, as
 * they can run after it is gone.
 */
#include "weapon_viewer/ui/weapons_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/ui/viewer_grid_props.h"
#include "utils/string_utils.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapons_manager.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/export/ui/export_or_copy_dialog.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"
#include "widgets/filter_engine/viewer_grid_values.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/game_data/weapon_codex_card.h"
#include "widgets/game_data/weapon_details_dialog.h"
#include "widgets/game_data/weapon_image_cell.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/mod_controls/ui/viewer_row_menu.h"
#include "widgets/mod_sources/ui/mod_data_file_menu.h"
#include "widgets/tooltip/text_halyx.h"

#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int weaponSpriteSize = 40;

QString weaponModColumnText(const Weapon& weapon) { return viewerModCellText(weaponModName(weapon)); }

// One line of text, cut with an ellipsis at the right when the column is too narrow. The label is
// created without a parent, so whoever receives the cell has to take ownership.
QWidget* weaponTextCell(const QString& text, const std::optional<QFont>& font = std::nullopt) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    if (font) label->setFont(*font);
    return label;
}

// The theme's large label style at the grid's size, for the Mod and Name cells.
QFont weaponLargeLabelFont() {
    QFont font = controlThemeData(nullptr).textTheme.style(TextStyleRole::labelLarge).toFont(QFont());
    font.setPixelSize(14);
    return font;
}

// Missing text stays missing instead of becoming an empty string, so the value helpers can still
// tell the two apart.
std::optional<QString> titleCased(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return toTitleCase(*text);
}

// Groups rows by mod. The heading uses the same text as the Mod column, while the sort value is
// built separately from the lower-cased mod name, so letter case does not affect group order.
class ModNameWeaponGridGroup final : public OxleGridGroup<Weapon> {
public:
    ModNameWeaponGridGroup() : OxleGridGroup(QStringLiteral("modId"), appText("weaponsPage.groupMod"_msg)) {}
    QString getGroupName(const Weapon& weapon, const std::optional<SortValue>&) const override {
        return weaponModColumnText(weapon);
    }
    // Eight blanks for the game core, so that its group sorts first.
    SortValue getGroupSortValue(const Weapon& weapon) const override {
        const std::optional<QString> name = weaponModName(weapon);
        return SortValue(name ? name->toLower() : QStringLiteral("        "));
    }
};

}  // namespace

// Returns the full column set for the given switches. The cell builders copy the switches but keep
// a reference to the container, so the container must outlive every grid using these columns, and
// a changed switch takes effect only through a newly built list.
QList<OxleGridColumn<Weapon>> weaponsGridColumns(ProviderContainer& container,
                                                 const WeaponsPageStatePersisted& switches) {
    using Column = OxleGridColumn<Weapon>;
    QList<Column> columns;
    int position = 0;
    // Each call takes the next default position, so the order of the calls below is the default
    // column order. Inserting a column in the middle shifts the default position of all that
    // follow.
    const auto column = [&](QString key, QString name, double width, bool visible = true) {
        Column c;
        c.key = std::move(key);
        c.name = std::move(name);
        c.isSortable = true;
        c.defaultState.position = position++;
        c.defaultState.width = width;
        c.defaultState.isVisible = visible;
        return c;
    };
    // A value column: sorted by the value, showing and exporting its text. `getter` is a field
    // of the weapon or a function of it.
    const auto col = [&](const char* key, MessageId header, auto getter, double width = 100, bool visible = true) {
        Column c = column(QString::fromLatin1(key), appText(header), width, visible);
        // std::invoke accepts both a member pointer such as &Weapon::range and a lambda. The
        // getter is captured by value because these closures outlive this function; capturing it
        // by reference would leave them dangling.
        c.getSortValue = [getter](const Weapon& weapon) { return viewerSortValue(std::invoke(getter, weapon)); };
        c.csvValue = [getter](const Weapon& weapon) {
            return std::optional(viewerValueText(std::invoke(getter, weapon)));
        };
        c.itemCellPainter = [getter](const Weapon& weapon, const CellBuilderModifiers&) {
            return OxleGridPaintedCell{viewerValueText(std::invoke(getter, weapon))};
        };
        columns.append(std::move(c));
    };

    const QFont large = weaponLargeLabelFont();
    Column mod = column(QStringLiteral("modVariant"), appText("weaponsPage.columnMod"_msg), 120);
    // Sorting works on the mod name through its own helper, not on the cell text, so the wording
    // shown in the cell does not decide the order.
    mod.getSortValue = [](const Weapon& weapon) { return viewerModSortValue(weaponModName(weapon)); };
    // English in both languages, unlike the cell.
    mod.csvValue = [](const Weapon& weapon) {
        return std::optional(weaponModName(weapon).value_or(QStringLiteral("Vanilla")));
    };
    mod.itemCellPainter = [large](const Weapon& weapon, const CellBuilderModifiers&) {
        return OxleGridPaintedCell{weaponModColumnText(weapon), large};
    };
    columns.append(std::move(mod));

    Column sprite = column(QStringLiteral("spritePaths"), QString(), 40);
    // Overrides the default from column(): a picture has no value to sort by, and no getSortValue
    // is set here. The export still lists the sprite paths, joined by commas.
    sprite.isSortable = false;
    sprite.csvValue = [](const Weapon& weapon) { return std::optional(weapon.allSpriteFiles().join(u',')); };
    const WeaponImageFit fit = switches.useContainFit ? WeaponImageFit::contain : WeaponImageFit::scaleDown;
    const bool alwaysGlow = switches.alwaysShowGlow;
    // The two switches are fixed in the closure when the columns are built. That is why gridProps
    // also folds them into rowsRevision.
    sprite.itemCellBuilder = [&container, fit, alwaysGlow](const Weapon& weapon,
                                                           const CellBuilderModifiers& modifiers) -> QWidget* {
        auto* cell = new WeaponImageCell(weapon, fit, weaponSpriteSize, nullptr, &container);
        cell->setObjectName(QStringLiteral("weaponSprite"));
        cell->setAlwaysShowGlow(alwaysGlow);
        // The hover state is the one passed in for this build of the cell.
        cell->setHovering(modifiers.isHovering);
        return cell;
    };
    columns.append(std::move(sprite));

    Column name = column(QStringLiteral("name"), appText("weaponsPage.columnName"_msg), 150);
    // Sorts by a key derived from the name, while the cell and the export use the display name
    // itself.
    name.getSortValue = [](const Weapon& weapon) { return SortValue(viewerNameSortKey(weapon.displayName())); };
    name.csvValue = [](const Weapon& weapon) { return std::optional(weapon.displayName()); };
    name.itemCellBuilder = [&container, large](const Weapon& weapon, const CellBuilderModifiers&) -> QWidget* {
        QWidget* cell = weaponTextCell(weapon.displayName(), large);
        // The label fills its whole cell, so the blank cursor and the tooltip apply across the
        // cell and not just over the letters.
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The card covers the row; the pointer would hide its figures.
        cell->setCursor(Qt::BlankCursor);
        // The card is set up in a callback, not with the cell, which keeps building a row cheap.
        // The callback owns a copy of the weapon, since the reference passed to the builder may
        // not last until it runs.
        attachOnFirstEnter(cell, [&container, cell, weapon] { WeaponCodexCard::tooltip(cell, container, weapon); });
        return cell;
    };
    columns.append(std::move(name));

    // The id is wrapped in an optional so that it passes through the same value helpers as the
    // optional fields.
    col("id", "weaponsPage.columnId"_msg, [](const Weapon& w) { return std::optional(w.id); });
    // The getter serves sorting, export and display alike, so the title-cased text appears in all
    // three.
    col("weaponType", "weaponsPage.columnWeaponType"_msg, [](const Weapon& w) { return titleCased(w.weaponType); });
    col(
        "size", "weaponsPage.columnSize"_msg, [](const Weapon& w) { return titleCased(w.size); }, 80);
    col(
        "damageType", "weaponsPage.columnDamageType"_msg, [](const Weapon& w) { return titleCased(w.damageType); }, 90);
    col("techManufacturer", "weaponsPage.columnTech"_msg, &Weapon::techManufacturer, 150);
    // A final false means the column exists but starts hidden; a width must then be given as well,
    // because it comes before that argument.
    col("specClass", "weaponsPage.columnSpecClass"_msg, &Weapon::specClass, 100, false);
    col("primaryRoleStr", "weaponsPage.columnRole"_msg, &Weapon::primaryRoleStr, 110, false);
    col("accuracyStr", "weaponsPage.columnAccuracy"_msg, &Weapon::accuracyStr, 100, false);
    col("trackingStr", "weaponsPage.columnTracking"_msg, &Weapon::trackingStr, 100, false);
    col("speedStr", "weaponsPage.columnSpeed"_msg, &Weapon::speedStr, 90, false);
    col("turnRateStr", "weaponsPage.columnTurnRateText"_msg, &Weapon::turnRateStr, 110, false);
    col("damagePerShot", "weaponsPage.columnDamagePerShot"_msg, &Weapon::damagePerShot, 110);
    col("impact", "weaponsPage.columnImpact"_msg, &Weapon::impact, 80, false);
    col("op", "weaponsPage.columnOp"_msg, &Weapon::ops, 110);
    col("baseValue", "weaponsPage.columnCost"_msg, &Weapon::baseValue, 80);
    col("energyPerShot", "weaponsPage.columnFluxPerShot"_msg, &Weapon::energyPerShot, 90);
    col("energyPerSecond", "weaponsPage.columnFluxPerSecond"_msg, &Weapon::energyPerSecond, 90);
    col("range", "weaponsPage.columnRange"_msg, &Weapon::range, 80);
    col("damagePerSecond", "weaponsPage.columnDamagePerSecond"_msg, &Weapon::damagePerSecond, 90);
    col("ammo", "weaponsPage.columnAmmo"_msg, &Weapon::ammo, 80);
    col("ammoPerSec", "weaponsPage.columnAmmoPerSecond"_msg, &Weapon::ammoPerSec, 90, false);
    col("reloadSize", "weaponsPage.columnReloadSize"_msg, &Weapon::reloadSize, 100, false);
    col("emp", "weaponsPage.columnEmp"_msg, &Weapon::emp, 80);
    col("chargeup", "weaponsPage.columnChargeup"_msg, &Weapon::chargeup, 90, false);
    col("chargedown", "weaponsPage.columnChargedown"_msg, &Weapon::chargedown, 100, false);
    col("burstSize", "weaponsPage.columnBurstSize"_msg, &Weapon::burstSize, 90, false);
    col("burstDelay", "weaponsPage.columnBurstDelay"_msg, &Weapon::burstDelay, 100, false);
    col("minSpread", "weaponsPage.columnMinSpread"_msg, &Weapon::minSpread, 100, false);
    col("maxSpread", "weaponsPage.columnMaxSpread"_msg, &Weapon::maxSpread, 100, false);
    col("spreadPerShot", "weaponsPage.columnSpreadPerShot"_msg, &Weapon::spreadPerShot, 110, false);
    col("spreadDecayPerSec", "weaponsPage.columnSpreadDecay"_msg, &Weapon::spreadDecayPerSec, 110, false);
    col("autofireAccBonus", "weaponsPage.columnAutofireBonus"_msg, &Weapon::autofireAccBonus, 110, false);
    col("projSpeed", "weaponsPage.columnProjSpeed"_msg, &Weapon::projSpeed, 100, false);
    col("beamSpeed", "weaponsPage.columnBeamSpeed"_msg, &Weapon::beamSpeed, 100, false);
    col("launchSpeed", "weaponsPage.columnLaunchSpeed"_msg, &Weapon::launchSpeed, 110, false);
    col("flightTime", "weaponsPage.columnFlightTime"_msg, &Weapon::flightTime, 100, false);
    col("projHitpoints", "weaponsPage.columnProjHp"_msg, &Weapon::projHitpoints, 90, false);
    // A separate column from turnRateStr above: that one shows the weapon's text for the turn
    // rate, this one the turnRate field, and each has its own key.
    col("turnRate", "weaponsPage.columnTurnRate"_msg, &Weapon::turnRate, 90);
    col("tier", "weaponsPage.columnTier"_msg, &Weapon::tier, 60);
    col("rarity", "weaponsPage.columnRarity"_msg, &Weapon::rarity, 80, false);
    col("hints", "weaponsPage.columnHints"_msg, &Weapon::hints, 150, false);
    col("tags", "weaponsPage.columnTags"_msg, &Weapon::tags, 150, false);
    col("groupTag", "weaponsPage.columnGroupTag"_msg, &Weapon::groupTag, 120, false);
    return columns;
}

// Offers no grouping first and grouping by mod second. New group objects are made on each call, so
// two grids never share one.
QList<std::shared_ptr<OxleGridGroup<Weapon>>> weaponsGridGroupings() {
    return {
        std::make_shared<UngroupedViewerGridGroup<Weapon>>("weaponsPage.groupNone"_msg, "weaponsPage.allWeapons"_msg),
        std::make_shared<ModNameWeaponGridGroup>()};
}

// The order matters here: the options are filled before the frame takes them, the frame exists
// before the page starts following changes, and the closing showState needs frame_ to be set.
WeaponsPage::WeaponsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("weaponsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const WeaponsPageState& state = container_.read(weaponsPageControllerProvider);
    ViewerPageFrame::Options options;
    wireViewerPageController(options, container_, weaponsPageControllerProvider, weaponSourcesProvider,
                             &Settings::weaponsSearchHistory, frame_);
    options.name = QStringLiteral("weapons");
    options.title = appText("weaponsPage.title"_msg);
    // These callbacks capture the page directly, without a guard: the frame that holds them is a
    // child of the page and is destroyed with it.
    options.overflowEntries = [this] { return overflowEntries(); };
    options.buildGrid = [this](bool isTop) { return buildGrid(isTop); };
    options.buildFilterCards = [this] { return buildFilterCards(); };
    // Reads the controller's state on each call instead of keeping the value from construction, so
    // the answer follows later mode changes.
    options.advancedMode = [this] { return container_.read(weaponsPageControllerProvider).persisted.advancedFilters; };
    options.onAdvancedModeChanged = [this](bool on) { controller().setAdvancedMode(on); };
    frame_ = new ViewerPageFrame(std::move(options), this);
    layout->addWidget(frame_);

    // One callback serves two sources, the page state and the saved grid state in the settings. It
    // reads the page state again when it runs, because a settings change brings none with it.
    followViewerPageState(this, container_, weaponsPageControllerProvider,
                          settingsSelector<&Settings::weaponsGridState>(),
                          [this] { showState(container_.read(weaponsPageControllerProvider)); });
    followViewerFilterRequests(this, container_, weaponsPageControllerProvider, HalyxTools::weapons);
    showState(state);
}

WeaponsPageController& WeaponsPage::controller() const { return container_.notifier(weaponsPageControllerProvider); }

// Brings the frame and, if needed, the grids in line with a state. It runs once from the
// constructor and then on every followed change, so an unchanged grid must cost little.
void WeaponsPage::showState(const WeaponsPageState& state) {
    // The grids of the first state were just built from it.
    const bool gridsCurrent = !shown_;
    // isSharedWith asks whether both lists use the same storage; it does not compare weapons. That
    // takes constant time however long the list is, but an equal list built anew counts as
    // changed. shown_ must still hold the previous state here, so this line and the one above come
    // before its assignment.
    const bool itemsChanged = !shown_ || !shown_->weaponsBeforeGridFilter.isSharedWith(state.weaponsBeforeGridFilter);
    frame_->setPageState(viewerPageStateOf(state, controller(), state.allWeapons, state.filteredWeapons, itemsChanged));
    shown_ = state;
    const WeaponsGridInputs inputs = gridInputs();
    // Skips the grids when the list, both switches and the saved grid state are what they already
    // show, for example after a change that touches only the filter panel. On the first call the
    // inputs are merely recorded for the next comparison.
    if (gridsCurrent || inputs == gridsShown_) {
        gridsShown_ = inputs;
        return;
    }
    const QList<OxleGrid<Weapon>*> all = grids();
    // Index 0 is the top grid, so only that one is given the onLoaded callback again.
    for (int index = 0; index < all.size(); ++index) all.at(index)->setProps(gridProps(index == 0));
    gridsShown_ = inputs;
}

// Collects what the grids depend on. A new switch or setting that alters columns or rows has to be
// added here and to operator==, or the grids will keep showing the old look until something else
// changes.
WeaponsPage::WeaponsGridInputs WeaponsPage::gridInputs() const {
    const WeaponsPageState& state = container_.read(weaponsPageControllerProvider);
    return WeaponsGridInputs{state.filteredWeapons, state.persisted.useContainFit, state.persisted.alwaysShowGlow,
                             container_.read(appSettings).weaponsGridState};
}

// The list is compared by shared storage and the rest by value. Keeping a copy of the list in
// gridsShown_ also keeps its storage alive, so a new list cannot land on the same address and be
// taken for the old one.
bool WeaponsPage::WeaponsGridInputs::operator==(const WeaponsGridInputs& other) const {
    return items.isSharedWith(other.items) && containFit == other.containFit && glow == other.glow &&
           gridState == other.gridState;
}

// The frame knows its grids only as plain widgets; the cast recovers the type and drops anything
// else. The frame's order is kept, which showState relies on to find the top grid.
QList<OxleGrid<Weapon>*> WeaponsPage::grids() const {
    QList<OxleGrid<Weapon>*> all;
    for (QWidget* grid : frame_->grids()) {
        if (auto* typed = dynamic_cast<OxleGrid<Weapon>*>(grid)) all.append(typed);
    }
    return all;
}

// Assembles everything a grid needs from the current state. It is used both to create a grid and
// to refresh one, so a prop set anywhere else would be lost at the next refresh.
OxleGridProps<Weapon> WeaponsPage::gridProps(bool isTop) const {
    const WeaponsPageState& state = container_.read(weaponsPageControllerProvider);
    OxleGridProps<Weapon> props;
    setViewerGridProps(props, state.filteredWeapons, container_, &Settings::weaponsGridState);
    props.columns = weaponsGridColumns(container_, state.persisted);
    props.groups = weaponsGridGroupings();
    // This method is const, but the callbacks it hands out later build rows and store the
    // controller, which need a page that can be changed.
    auto* self = const_cast<WeaponsPage*>(this);
    props.rowBuilder = [self](QWidget* defaultRow, const Weapon& weapon, const RowBuilderModifiers<Weapon>&) {
        return self->buildRow(defaultRow, weapon);
    };
    // With two grids on screen, only the top one reports its controller. Otherwise the last grid
    // to load would decide the export and the order in the details dialog.
    if (isTop) {
        props.onLoaded = [self](const OxleGridController<Weapon>& controller) { self->topController_ = controller; };
    }
    // Changes with either switch, so that rows already built can be told apart from rows built
    // with the new settings. The weapons themselves stay the same in that case and would not show
    // the difference.
    props.rowsRevision = qHashMulti(0, state.persisted.useContainFit, state.persisted.alwaysShowGlow);
    return props;
}

QWidget* WeaponsPage::buildGrid(bool isTop) {
    auto* grid = new OxleGrid<Weapon>(gridProps(isTop));
    grid->setObjectName(isTop ? QStringLiteral("weaponsTopGrid") : QStringLiteral("weaponsBottomGrid"));
    return grid;
}

// Adds behaviour to the grid's own row and returns that same widget: a property with the weapon
// id, a click that opens the details and a context menu. Both callbacks copy the weapon, so they
// do not depend on the list the row came from.
QWidget* WeaponsPage::buildRow(QWidget* defaultRow, const Weapon& weapon) {
    // The row's callbacks hold a QPointer, which turns null when the page is destroyed. A click
    // then does nothing and the menu comes up empty.
    QPointer<WeaponsPage> self(this);
    defaultRow->setProperty("weaponId", weapon.id);
    onViewerRowClick(defaultRow, [self, weapon] {
        if (self) self->openDetails(weapon);
    });
    new ContextMenuRegion(
        defaultRow, [self, weapon]() -> ContextMenu { return self ? self->rowMenu(weapon) : ContextMenu{}; },
        &container_);
    return defaultRow;
}

// Builds the menu when it is asked for, not with the row. The file entries appear only for weapons
// that have such files, in the order ".wpn", CSV, folders.
ContextMenu WeaponsPage::rowMenu(const Weapon& weapon) {
    ViewerRowMenuParts parts;
    parts.id = weapon.id;
    parts.host = this;
    if (!weapon.wpnFiles.isEmpty()) {
        parts.itemEntries.append(buildOpenModDataFileMenuItem(weapon.wpnFiles, appText("weapons.dialog.openWpn"_msg)));
    }
    if (!weapon.csvFiles.isEmpty()) {
        parts.itemEntries.append(buildOpenModDataFileMenuItem(weapon.csvFiles, appText("weapons.dialog.openCsv"_msg),
                                                              ModDataFileNotes::oneWins()));
    }
    // The folder entry needs csvFile, because its first folder is the one holding that file. The
    // folder of the ".wpn" file is added as a second one when there is such a file; without it the
    // entry still works with one folder.
    if (!weapon.allSpriteFiles().isEmpty() && weapon.csvFile) {
        std::optional<QString> second;
        if (weapon.wpnFile) second = QFileInfo(*weapon.wpnFile).absolutePath();
        parts.itemEntries.append(buildOpenSingleFolderMenuItem(QFileInfo(*weapon.csvFile).absolutePath(), this,
                                                               appText("weapons.dialog.openFolders"_msg), second));
    }
    parts.modVariant = weapon.modVariant();
    return viewerRowMenu(parts);
}

QList<Weapon> WeaponsPage::weaponsInDisplayedOrder() const {
    std::optional<QList<Weapon>> displayed;
    // topController_ stays empty until the top grid has loaded. The helper then receives no
    // displayed list and has the filtered weapons to fall back on.
    if (topController_) displayed = topController_->lastDisplayedItemsReadonly();
    return viewerItemsInDisplayedOrder(displayed, container_.read(weaponsPageControllerProvider).filteredWeapons);
}

// Passes the weapons in the order the grid shows them along with the chosen one, so the dialog's
// sequence matches the sorting and grouping on screen.
void WeaponsPage::openDetails(const Weapon& weapon) {
    dialog_ = showWeaponDetailsDialog(this, container_, weapon, weaponsInDisplayedOrder());
}

// Builds the toolbar menu anew on each request, so the check marks reflect the switches at that
// moment. The numbers given to toEntry run 0, 1, 2 in the order the entries are appended.
ContextMenuEntries WeaponsPage::overflowEntries() {
    const QColor iconColor = controlThemeData(this).iconColor;
    const WeaponsPageStatePersisted& switches = container_.read(weaponsPageControllerProvider).persisted;
    ContextMenuEntries entries;
    QPointer<WeaponsPage> self(this);
    entries.append(OverflowMenuItem{
        appText("viewerPages.exportCsv"_msg),
        halyxIcon(QStringLiteral("assets/images/icon-export-horiz.svg"), iconColor, 20), [self] {
            // The export needs the top grid's controller, so before that grid has loaded the entry
            // does nothing.
            if (!self || !self->topController_) return;
            // Copied out of the page because the export callbacks are handed to the dialog and do
            // not go through the page pointer. For the same reason the container is captured as
            // its own pointer.
            const OxleGridController<Weapon> grid = *self->topController_;
            ProviderContainer* container = &self->container_;
            // Read once at the click, so switching between enabled and all weapons afterwards does
            // not alter what this dialog exports.
            const bool onlyEnabled = self->controller().showEnabled();
            // Offers two sources: the first callback takes the CSV of the grid with its columns,
            // the second that of the weapon list from the provider, which does not pass through
            // the page's filters. Each text is produced only when its callback is called.
            showExportOrCopyDialog(
                self, QStringLiteral("weapon"), [grid] { return grid.toCsv(); },
                [container, onlyEnabled] {
                    return weaponsAsCsv(weaponsOf(container->read(weaponListNotifierProvider(onlyEnabled))));
                });
        }}.toEntry(0));
    OverflowMenuCheckItem fit;
    fit.title = appText("viewerPages.stretchIcons"_msg);
    fit.icon = halyxIcon(QStringLiteral("open-in-full"), iconColor, 20);
    fit.checked = switches.useContainFit;
    // Only tells the controller. The new value comes back through the followed state and
    // showState, which then rebuilds the columns.
    fit.onTap = [self] {
        if (self) self->controller().toggleUseContainFit();
    };
    entries.append(fit.toEntry(1));
    OverflowMenuCheckItem glow;
    glow.title = appText("weaponsPage.alwaysShowGlow"_msg);
    glow.icon = halyxIcon(QStringLiteral("sparkle"), iconColor, 20);
    glow.checked = switches.alwaysShowGlow;
    glow.onTap = [self] {
        if (self) self->controller().toggleAlwaysShowGlow();
    };
    entries.append(glow.toEntry(2));
    return entries;
}

// The cards receive the weapons from before the grid filter, not the filtered ones. Otherwise
// choosing one value would remove the others from the list the card works with.
QList<FilterCard*> WeaponsPage::buildFilterCards() {
    QPointer<WeaponsPage> self(this);
    return filterGroupCards<Weapon>(
        controller().filterGroups(), controller().filters().scope(),
        container_.read(weaponsPageControllerProvider).weaponsBeforeGridFilter,
        [self](const QString& id) {
            // Passes on just the id of the changed group; the controller does the filtering, and
            // the result returns through showState.
            if (self) self->controller().onGroupChanged(id);
        },
        &container_);
}

QWidget* createWeaponsPage(ProviderContainer& container, QWidget* parent) { return new WeaponsPage(container, parent); }

#include "moc_weapons_page.cpp"
