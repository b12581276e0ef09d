/*
 * Turns the ships page's state into grids, filter cards, menus and dialogs. The constructor wires
 * a viewer frame to the controller; from then on a state change goes through showState(), which
 * updates the frame and hands the grids new props only when their inputs differ from those last
 * handed over. gridProps() bundles the columns, the groupings and the row callbacks, which lead
 * back to the page for the details dialog and the row menu. The top grid's controller, once
 * reported, supplies the displayed order and the CSV export.
 */
#include "ship_viewer/ui/ships_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"
#include "mod_manager/homebrew_grid/ui/viewer_grid_props.h"
#include "ship_viewer/ship_list_building.h"
#include "ship_viewer/ui/ship_image_cell.h"
#include "ship_viewer/ui/ship_name_cell.h"
#include "utils/number_utils.h"
#include "utils/string_utils.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/export/ui/export_or_copy_dialog.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"
#include "widgets/filter_engine/viewer_grid_values.h"
#include "widgets/game_data/ship_codex_card.h"
#include "widgets/game_data/ship_details_dialog.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/mod_controls/ui/viewer_row_menu.h"
#include "widgets/mod_sources/ui/mod_data_file_menu.h"
#include "widgets/tooltip/attach_on_first_enter.h"

#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString shipModColumnText(const Ship& ship) { return viewerModCellText(shipModName(ship)); }

// Falls back to the id itself when the map has no such system or the system has no name, so a cell
// shows the raw id rather than nothing. An absent id is looked up as empty text and stays absent
// when that finds no name.
std::optional<QString> shipSystemName(const ShipSystemsById& systems, const std::optional<QString>& id) {
    const auto found = systems.constFind(id.value_or(QString()));
    if (found != systems.cend() && found->name) return *found->name;
    return id;
}

class ModShipGridGroup final : public OxleGridGroup<Ship> {
public:
    ModShipGridGroup() : OxleGridGroup(QStringLiteral("mod"), appText("shipsPage.groupMod"_msg)) {}
    // The heading is the same text the mod column paints, so a group and its cells read alike.
    QString getGroupName(const Ship& ship, const std::optional<SortValue>&) const override {
        return shipModColumnText(ship);
    }
    // The game core's empty text sorts first.
    SortValue getGroupSortValue(const Ship& ship) const override {
        return SortValue(shipModName(ship).value_or(QString()).toLower());
    }
};

class HullSizeShipGridGroup final : public OxleGridGroup<Ship> {
public:
    HullSizeShipGridGroup() : OxleGridGroup(QStringLiteral("hullSize"), appText("shipsPage.groupHullSize"_msg)) {}
    QString getGroupName(const Ship& ship, const std::optional<SortValue>&) const override {
        return shipSizeGroupName(ship);
    }
    // Sort values are texts: the listed sizes give their index, "Frigate" "0" up to "Station" "4",
    // and any other name gives "5 " and itself, which as text comes after them and orders the
    // unlisted names among themselves. A sixth listed size would get the index 5, so the prefix
    // has to grow with the list.
    SortValue getGroupSortValue(const Ship& ship) const override {
        static const QStringList order{QStringLiteral("Frigate"), QStringLiteral("Destroyer"),
                                       QStringLiteral("Cruiser"), QStringLiteral("Capital"), QStringLiteral("Station")};
        const QString name = shipSizeGroupName(ship);
        const qsizetype index = order.indexOf(name);
        return SortValue(index >= 0 ? QString::number(index) : QStringLiteral("5 ") + name);
    }
};

// Grouped by a text of the ship: "None" for an absent or empty one, ordered by the upper case.
class TextShipGridGroup final : public OxleGridGroup<Ship> {
public:
    TextShipGridGroup(QString key, QString label, std::optional<QString> Ship::*member)
        : OxleGridGroup(std::move(key), std::move(label)), member_(member) {}
    QString getGroupName(const Ship& ship, const std::optional<SortValue>&) const override {
        const std::optional<QString>& value = ship.*member_;
        return value && !value->isEmpty() ? *value : appText("shipsPage.noGroupValue"_msg);
    }
    // Absent and empty values both give the empty text, matching the one heading they share in
    // getGroupName(). Two spellings that differ only in case get the same sort value, although
    // their headings differ.
    SortValue getGroupSortValue(const Ship& ship) const override {
        return SortValue((ship.*member_).value_or(QString()).toUpper());
    }

private:
    std::optional<QString> Ship::*member_;
};

}  // namespace

// Only an absent name or designation falls through to the next choice; one that is present but
// empty is returned as it is.
QString shipDisplayName(const Ship& ship) {
    if (ship.name) return *ship.name;
    if (ship.designation) return *ship.designation;
    return ship.id;
}

// The local helpers stack: field goes through number; number, count and textField go through
// textColumn; textColumn goes through column. The helpers capture this call's locals by reference
// and are not kept, while the functions stored in the columns copy what they need. The exception
// is the container, which the sprite and name cells hold by reference, so it must outlive the
// columns.
QList<OxleGridColumn<Ship>> shipsGridColumns(ProviderContainer& container, const ShipsPageState& state,
                                             std::shared_ptr<const ShipCardLists> cardLists) {
    // Without lists from the caller the cards get a fixed copy of the state's. The page passes its
    // own shared object instead, which it goes on updating after the columns are made.
    if (cardLists == nullptr) cardLists = std::make_shared<const ShipCardLists>(state.weaponsMap, state.hullmodsMap);
    using Column = OxleGridColumn<Ship>;
    using Text = std::function<std::optional<QString>(const Ship&)>;
    QList<Column> columns;
    columns.reserve(54);
    int position = 0;
    const auto column = [&](const char* key, QString name, double width) {
        Column c;
        c.key = QString::fromLatin1(key);
        c.name = std::move(name);
        c.isSortable = true;
        // Each call takes the next position, so "modVariant" gets 0, "sprite" 1 and "hullName" 2.
        // Calls must come in the order the columns are appended, and a column put in the middle
        // moves the default position of those after it.
        c.defaultState.position = position++;
        c.defaultState.width = width;
        return c;
    };
    const auto textColumn = [&](const char* key, MessageId name, const Text& text,
                                std::function<SortValue(const Ship&)> sort, double width = 100) {
        Column c = column(key, appText(name), width);
        c.getSortValue = std::move(sort);
        // The export and the cell use the same text function, so they agree. Absent text is
        // painted as an empty cell but stays absent for the export.
        c.csvValue = text;
        c.itemCellPainter = [text](const Ship& ship, const CellBuilderModifiers&) {
            return OxleGridPaintedCell{text(ship).value_or(QString())};
        };
        columns.append(std::move(c));
    };
    const auto textField = [&](const char* key, MessageId name, const Text& text, double width = 100) {
        textColumn(
            key, name, text, [text](const Ship& ship) { return viewerSortValue(text(ship)); }, width);
    };
    // Text and sorting read the same value but treat it apart: the text is formatted, the order
    // comes from the number, so 90 and 1000 are not compared as texts. A missing value stays
    // missing in both and does not turn into 0.
    const auto number = [&](const char* key, MessageId name, std::function<std::optional<double>(const Ship&)> read) {
        textColumn(
            key, name,
            [read](const Ship& ship) -> std::optional<QString> {
                const std::optional<double> value = read(ship);
                return value ? std::optional(viewerValueText(value)) : std::nullopt;
            },
            [read](const Ship& ship) { return viewerSortValue(read(ship)); });
    };
    const auto field = [&](const char* key, MessageId name, std::optional<double> Ship::*member) {
        number(key, name, [member](const Ship& ship) { return ship.*member; });
    };
    const auto count = [&](const char* key, MessageId name, std::function<int(const Ship&)> read) {
        textColumn(
            key, name, [read](const Ship& ship) { return std::optional(QString::number(read(ship))); },
            [read](const Ship& ship) { return SortValue(read(ship)); }, 120);
    };

    Column mod = column("modVariant", appText("shipsPage.column.modVariant"_msg), 120);
    // Three forms of one name: a sort value, the raw name for the export, where a ship without a
    // mod has none, and the cell text from shipModColumnText().
    mod.getSortValue = [](const Ship& ship) { return viewerModSortValue(shipModName(ship)); };
    mod.csvValue = [](const Ship& ship) { return shipModName(ship); };
    mod.itemCellPainter = [](const Ship& ship, const CellBuilderModifiers&) {
        return OxleGridPaintedCell{shipModColumnText(ship)};
    };
    columns.append(std::move(mod));

    Column sprite = column("sprite", QString(), 50);
    sprite.isSortable = false;
    sprite.csvValue = [](const Ship& ship) { return ship.spriteFile; };
    // The switches are copied into the cell builder, so existing columns never see a toggle. That
    // is why both are part of ShipsGridInputs: a change there makes the page build new columns.
    const bool containFit = state.persisted.useContainFit;
    const bool alwaysGlow = state.persisted.alwaysShowEngineGlow;
    sprite.itemCellBuilder = [&container, containFit, alwaysGlow](const Ship& ship,
                                                                  const CellBuilderModifiers& modifiers) -> QWidget* {
        // The glow shows on a hovered row, or on every row when the switch is on.
        return new ShipImageCell(container, ship.spriteFile, ship, containFit, alwaysGlow || modifiers.isHovering);
    };
    columns.append(std::move(sprite));

    Column name = column("hullName", appText("shipsPage.column.hullName"_msg), 200);
    name.getSortValue = [](const Ship& ship) { return SortValue(viewerNameSortKey(shipDisplayName(ship))); };
    name.csvValue = [](const Ship& ship) { return std::optional(shipDisplayName(ship)); };
    // The card uses the ship systems as they were when the columns were built, unlike the weapons
    // and hullmods, which it reads through the shared lists.
    const ShipSystemsById cardSystems = state.shipSystemsMap;
    name.itemCellBuilder = [&container, cardSystems, cardLists](const Ship& ship,
                                                                const CellBuilderModifiers&) -> QWidget* {
        auto* cell = new ShipNameCell(shipDisplayName(ship), ship.isSkin);
        // Its font is known only once it sits in the row: it lays out its name and badge itself.
        oxleGridFillCell(cell);
        // The card is the game's tooltip of the ship; made when the pointer first comes.
        cell->setCursor(Qt::BlankCursor);
        // The lambda owns a copy of the ship and a share of the lists, so it depends on neither
        // the grid's row nor this call. It looks into the lists only when it runs, so weapons or
        // hullmods that arrived after the row was built still reach the card.
        new AttachOnFirstEnter(cell, [&container, cell, ship, cardSystems, cardLists] {
            ShipCodexCard::tooltip(cell, container, ship, cardSystems, cardLists->weapons, cardLists->hullmods);
        });
        return cell;
    };
    columns.append(std::move(name));

    textField("id", "shipsPage.column.id"_msg, [](const Ship& s) { return std::optional(s.id); });
    textField(
        "hullSize", "shipsPage.column.hullSize"_msg,
        [](const Ship& s) { return std::optional(s.hullSizeForDisplay()); }, 80);
    count("weaponSlotCount", "shipsPage.column.weaponSlotCount"_msg,
          [](const Ship& s) { return s.mountableWeaponSlotCount(); });
    // A ship without the list counts as 0 and not as a blank, here and in the two columns below,
    // so such ships sort together with those whose list is empty.
    count("builtInWeaponCount", "shipsPage.column.builtInWeaponCount"_msg,
          [](const Ship& s) { return int(s.builtInWeapons ? s.builtInWeapons->size() : 0); });
    count("builtInModCount", "shipsPage.column.builtInModCount"_msg,
          [](const Ship& s) { return int(s.builtInMods ? s.builtInMods->size() : 0); });
    count("builtInWingCount", "shipsPage.column.builtInWingCount"_msg,
          [](const Ship& s) { return int(s.builtInWings ? s.builtInWings->size() : 0); });
    textField(
        "techManufacturer", "shipsPage.column.techManufacturer"_msg, [](const Ship& s) { return s.techManufacturer; },
        220);
    textField("designation", "shipsPage.column.designation"_msg, [](const Ship& s) { return s.designation; });
    const ShipSystemsById systems = state.shipSystemsMap;
    // Shown, sorted and exported by the system's name and not by its id. The text changes when the
    // systems arrive, so the map has to be among the grid inputs.
    textField("systemId", "shipsPage.column.systemId"_msg,
              [systems](const Ship& s) { return shipSystemName(systems, s.systemId); });
    // The key and the field have different names here: this column reads suppliesRec, and
    // "supplyCostPerMonth" further down reads suppliesMo.
    field("deploymentPoints", "shipsPage.column.deploymentPoints"_msg, &Ship::suppliesRec);
    field("fleetPts", "shipsPage.column.fleetPts"_msg, &Ship::fleetPts);
    field("hitpoints", "shipsPage.column.hitpoints"_msg, &Ship::hitpoints);
    field("armorRating", "shipsPage.column.armorRating"_msg, &Ship::armorRating);
    field("maxFlux", "shipsPage.column.maxFlux"_msg, &Ship::maxFlux);
    field("fluxDissipation", "shipsPage.column.fluxDissipation"_msg, &Ship::fluxDissipation);
    field("ordnancePoints", "shipsPage.column.ordnancePoints"_msg, &Ship::ordnancePoints);
    field("fighterBays", "shipsPage.column.fighterBays"_msg, &Ship::fighterBays);
    field("maxSpeed", "shipsPage.column.maxSpeed"_msg, &Ship::maxSpeed);
    field("acceleration", "shipsPage.column.acceleration"_msg, &Ship::acceleration);
    field("deceleration", "shipsPage.column.deceleration"_msg, &Ship::deceleration);
    field("maxTurnRate", "shipsPage.column.maxTurnRate"_msg, &Ship::maxTurnRate);
    field("turnAcceleration", "shipsPage.column.turnAcceleration"_msg, &Ship::turnAcceleration);
    field("mass", "shipsPage.column.mass"_msg, &Ship::mass);
    // Changes only the text's case for display, sorting and export; an absent text stays absent.
    const auto titled = [](const std::optional<QString>& text) {
        return text ? std::optional(toTitleCase(*text)) : std::nullopt;
    };
    textField("shieldType", "shipsPage.column.shieldType"_msg,
              [titled](const Ship& s) { return titled(s.shieldType); });
    textField("defenseId", "shipsPage.column.defenseId"_msg,
              [systems](const Ship& s) { return shipSystemName(systems, s.defenseId); });
    field("shieldArc", "shipsPage.column.shieldArc"_msg, &Ship::shieldArc);
    field("shieldUpkeep", "shipsPage.column.shieldUpkeep"_msg, &Ship::shieldUpkeep);
    field("shieldEfficiency", "shipsPage.column.shieldEfficiency"_msg, &Ship::shieldEfficiency);
    field("phaseCost", "shipsPage.column.phaseCost"_msg, &Ship::phaseCost);
    field("phaseUpkeep", "shipsPage.column.phaseUpkeep"_msg, &Ship::phaseUpkeep);
    field("minCrew", "shipsPage.column.minCrew"_msg, &Ship::minCrew);
    field("maxCrew", "shipsPage.column.maxCrew"_msg, &Ship::maxCrew);
    field("cargo", "shipsPage.column.cargo"_msg, &Ship::cargo);
    field("fuel", "shipsPage.column.fuel"_msg, &Ship::fuel);
    field("fuelPerLY", "shipsPage.column.fuelPerLY"_msg, &Ship::fuelPerLY);
    field("range", "shipsPage.column.range"_msg, &Ship::range);
    field("maxBurn", "shipsPage.column.maxBurn"_msg, &Ship::maxBurn);
    number("sensorProfile", "shipsPage.column.sensorProfile"_msg, [](const Ship& s) { return s.sensorProfile(); });
    number("sensorStrength", "shipsPage.column.sensorStrength"_msg, [](const Ship& s) { return s.sensorStrength(); });
    // Shown and exported as credits, sorted by the number behind them.
    textColumn(
        "baseValue", "shipsPage.column.baseValue"_msg,
        [](const Ship& s) { return std::optional(asCredits(s.baseValue)); },
        [](const Ship& s) { return viewerSortValue(s.baseValue); });
    field("crPercentPerDay", "shipsPage.column.crPercentPerDay"_msg, &Ship::crPercentPerDay);
    field("crToDeploy", "shipsPage.column.crToDeploy"_msg, &Ship::crToDeploy);
    field("peakCrSec", "shipsPage.column.peakCrSec"_msg, &Ship::peakCrSec);
    field("crLossPerSec", "shipsPage.column.crLossPerSec"_msg, &Ship::crLossPerSec);
    field("supplyCostPerMonth", "shipsPage.column.supplyCostPerMonth"_msg, &Ship::suppliesMo);
    textField("rarity", "shipsPage.column.rarity"_msg, [](const Ship& s) { return s.rarity; });
    textField("breakProb", "shipsPage.column.breakProb"_msg, [](const Ship& s) { return s.breakProb; });
    field("minPieces", "shipsPage.column.minPieces"_msg, &Ship::minPieces);
    field("maxPieces", "shipsPage.column.maxPieces"_msg, &Ship::maxPieces);
    textField("travelDrive", "shipsPage.column.travelDrive"_msg, [](const Ship& s) { return s.travelDrive; });
    textField("style", "shipsPage.column.style"_msg, [titled](const Ship& s) { return titled(s.style); });
    return columns;
}

QList<std::shared_ptr<OxleGridGroup<Ship>>> shipsGridGroupings() {
    return {std::make_shared<UngroupedViewerGridGroup<Ship>>("shipsPage.groupNone"_msg, "shipsPage.allShips"_msg),
            std::make_shared<ModShipGridGroup>(), std::make_shared<HullSizeShipGridGroup>(),
            std::make_shared<TextShipGridGroup>(QStringLiteral("techManufacturer"), appText("shipsPage.groupTech"_msg),
                                                &Ship::techManufacturer),
            std::make_shared<TextShipGridGroup>(QStringLiteral("designation"),
                                                appText("shipsPage.groupDesignation"_msg), &Ship::designation)};
}

ShipsPage::ShipsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("shipsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const ShipsPageState& state = container_.read(shipsPageControllerProvider);
    ViewerPageFrame::Options options;
    wireViewerPageController(options, container_, shipsPageControllerProvider, shipSourcesProvider,
                             &Settings::shipsSearchHistory, frame_);
    options.name = QStringLiteral("ships");
    options.title = appText("shipsPage.title"_msg);
    options.overflowEntries = [this] { return overflowEntries(); };
    options.buildGrid = [this](bool isTop) { return buildGrid(isTop); };
    options.buildFilterCards = [this] { return buildFilterCards(); };
    // frame_ is still null while the frame's constructor runs. buildGrid() relies on that to tell
    // a grid made during this call from those the frame asks for later, so the assignment must not
    // be split from the construction.
    frame_ = new ViewerPageFrame(std::move(options), this);
    layout->addWidget(frame_);

    // The callback reads the state when it runs and does not keep the reference from above, so
    // showState() gets the current one. The grid settings are watched too because gridInputs()
    // contains them.
    followViewerPageState(this, container_, shipsPageControllerProvider, settingsSelector<&Settings::shipsGridState>(),
                          [this] { showState(container_.read(shipsPageControllerProvider)); });
    followViewerFilterRequests(this, container_, shipsPageControllerProvider, HalyxTools::ships);
    // Fills the frame once at the start. If a top grid was already built from these inputs, this
    // call finds them in gridsShown_ and hands over no rows.
    showState(state);
}

ShipsPageController& ShipsPage::controller() const { return container_.notifier(shipsPageControllerProvider); }

void ShipsPage::showState(const ShipsPageState& state) {
    // Asks whether both lists share storage, which costs the same for any number of ships. shown_
    // holds its own share of the old list, so a later edit elsewhere detaches and is seen as a
    // change. An equal list in separate storage also counts as changed. This must run before
    // shown_ is overwritten below.
    const bool itemsChanged = !shown_ || !shown_->shipsBeforeGridFilter.isSharedWith(state.shipsBeforeGridFilter);
    frame_->setPageState(viewerPageStateOf(state, controller(), state.allShips, state.filteredShips, itemsChanged));
    shown_ = state;
    // Read by the name cells' cards made from now on.
    cardLists_->weapons = state.weaponsMap;
    cardLists_->hullmods = state.hullmodsMap;
    // The grids copy every row they are handed: a change that leaves what they show alone (the
    // descriptions or the cards' lists arriving, a query that keeps the same ships) does not hand
    // them the rows again.
    const ShipsGridInputs inputs = gridInputs();
    if (inputs == gridsShown_) return;
    const QList<OxleGrid<Ship>*> all = grids();
    // grids() puts the top grid first, so index 0 is the one whose props carry onLoaded.
    for (int index = 0; index < all.size(); ++index) all.at(index)->setProps(gridProps(index == 0));
    gridsShown_ = inputs;
}

// Whatever a cell or grid depends on besides the card lists belongs in here. A value used by the
// columns but left out would change without the grids being handed new props.
ShipsPage::ShipsGridInputs ShipsPage::gridInputs() const {
    const ShipsPageState& state = container_.read(shipsPageControllerProvider);
    return ShipsGridInputs{state.filteredShips, state.persisted.useContainFit, state.persisted.alwaysShowEngineGlow,
                           state.shipSystemsMap, container_.read(appSettings).shipsGridState};
}

// The lists and the systems are compared by shared storage, the rest by value. An equal copy in
// other storage counts as a difference, which costs a needless rebuild but does not hide a change.
bool ShipsPage::ShipsGridInputs::operator==(const ShipsGridInputs& other) const {
    return items.isSharedWith(other.items) && containFit == other.containFit && engineGlow == other.engineGlow &&
           shipSystems.isSharedWith(other.shipSystems) && gridState == other.gridState;
}

// Keeps the frame's order, which callers rely on to find the top grid, and passes over widgets
// that are not ship grids.
QList<OxleGrid<Ship>*> ShipsPage::grids() const {
    QList<OxleGrid<Ship>*> all;
    for (QWidget* grid : frame_->grids()) {
        if (auto* typed = dynamic_cast<OxleGrid<Ship>*>(grid)) all.append(typed);
    }
    return all;
}

OxleGridProps<Ship> ShipsPage::gridProps(bool isTop) const {
    const ShipsPageState& state = container_.read(shipsPageControllerProvider);
    OxleGridProps<Ship> props;
    // Comes first so that the assignments below stand over whatever it sets.
    setViewerGridProps(props, state.filteredShips, container_, &Settings::shipsGridState);
    // Unlike the other viewers: sorted by the hull's name, and taller rows for the sprites.
    props.defaultSortField = QStringLiteral("hullName");
    props.rowHeight = 48;
    // A search over thousands of ships: the rows it keeps are put in order on our pool too.
    props.ordersInBackgroundFrom = viewerBackgroundSearchFrom;
    props.columns = shipsGridColumns(container_, state, cardLists_);
    props.groups = shipsGridGroupings();
    // The method is const, but the callbacks need the page itself: buildRow() is not const and
    // onLoaded writes topController_. They hold a bare pointer, so a grid with these props must
    // not outlive the page.
    auto* self = const_cast<ShipsPage*>(this);
    props.rowBuilder = [self](QWidget* defaultRow, const Ship& ship, const RowBuilderModifiers<Ship>&) {
        return self->buildRow(defaultRow, ship);
    };
    // Only the top grid reports its controller. In compare mode the export and the dialog's order
    // therefore follow the top grid, and the bottom one has no say in them.
    if (isTop) {
        props.onLoaded = [self](const OxleGridController<Ship>& controller) { self->topController_ = controller; };
    }
    // Cells read the switches and the ship systems besides the ship.
    props.rowsRevision = qHashMulti(0, state.persisted.useContainFit, state.persisted.alwaysShowEngineGlow,
                                    quintptr(state.shipSystemsMap.isEmpty() ? 0 : state.shipSystemsMap.size()));
    return props;
}

QWidget* ShipsPage::buildGrid(bool isTop) {
    auto* grid = new OxleGrid<Ship>(gridProps(isTop));
    // The grid the frame builds first starts from what the page shows: the page's first state
    // needs no second copy of the rows.
    if (isTop && frame_ == nullptr) gridsShown_ = gridInputs();
    grid->setObjectName(isTop ? QStringLiteral("shipsTopGrid") : QStringLiteral("shipsBottomGrid"));
    return grid;
}

// Adds the page's behaviour to the grid's own row and returns that same row. The click and menu
// handlers keep a copy of the ship and a guarded page pointer: once the page is gone a click does
// nothing and the menu is empty. The menu is made on request, not with the row.
QWidget* ShipsPage::buildRow(QWidget* defaultRow, const Ship& ship) {
    QPointer<ShipsPage> self(this);
    defaultRow->setProperty("shipId", ship.id);
    onViewerRowClick(defaultRow, [self, ship] {
        if (self) self->openDetails(ship);
    });
    new ContextMenuRegion(
        defaultRow, [self, ship]() -> ContextMenu { return self ? self->rowMenu(ship) : ContextMenu{}; }, &container_);
    return defaultRow;
}

// Each file entry appears only when the ship has something to open, so a ship without data files,
// CSV files and a sprite gets just what viewerRowMenu() makes of the id, host and mod.
ContextMenu ShipsPage::rowMenu(const Ship& ship) {
    ViewerRowMenuParts parts;
    parts.id = ship.id;
    parts.host = this;
    if (!ship.dataFiles.isEmpty()) {
        parts.itemEntries.append(buildOpenModDataFileMenuItem(
            ship.dataFiles, ship.isSkin ? appText("shipsPage.openSkinFile"_msg) : appText("shipsPage.openShipFile"_msg),
            ModDataFileNotes::merged()));
    }
    if (!ship.csvFiles.isEmpty()) {
        parts.itemEntries.append(buildOpenModDataFileMenuItem(ship.csvFiles, appText("shipsPage.openShipDataCsv"_msg),
                                                              ModDataFileNotes::oneWins()));
    }
    if (ship.spriteFile) {
        // Opens the folder that holds the sprite, not the image: for "/mods/a/graphics/ship.png"
        // that is "/mods/a/graphics".
        parts.itemEntries.append(buildOpenSingleFolderMenuItem(QFileInfo(*ship.spriteFile).absolutePath(), this));
    }
    parts.modVariant = ship.modVariant();
    return viewerRowMenu(parts);
}

// Until the top grid has reported its controller, displayed stays empty and the filtered list is
// what is left to go by.
QList<Ship> ShipsPage::shipsInDisplayedOrder() const {
    std::optional<QList<Ship>> displayed;
    if (topController_) displayed = topController_->lastDisplayedItemsReadonly();
    return viewerItemsInDisplayedOrder(displayed, container_.read(shipsPageControllerProvider).filteredShips);
}

// The order is taken at the click, so the dialog pages through the rows as they stood then.
// dialog_ is a guarded pointer and turns null by itself when the dialog is destroyed.
void ShipsPage::openDetails(const Ship& ship) {
    dialog_ = showShipDetailsDialog(this, container_, ship, shipsInDisplayedOrder());
}

ContextMenuEntries ShipsPage::overflowEntries() {
    const QColor iconColor = controlThemeData(this).iconColor;
    // A copy taken when the entries are made: the check marks below show the switches as of this
    // call, so the menu needs new entries after a toggle.
    const ShipsPageStatePersisted persisted = container_.read(shipsPageControllerProvider).persisted;
    ContextMenuEntries entries;
    QPointer<ShipsPage> self(this);
    entries.append(OverflowMenuItem{
        appText("viewerPages.exportCsv"_msg),
        halyxIcon(QStringLiteral("assets/images/icon-export-horiz.svg"), iconColor, 20), [self] {
            if (!self || !self->topController_) return;
            // Copies the controller, so the export function does not depend on the page after the
            // dialog opens. The container is held by pointer because it is not the page's own, and
            // the choice of enabled mods is fixed at this moment.
            const OxleGridController<Ship> grid = *self->topController_;
            ProviderContainer* container = &self->container_;
            const bool onlyEnabled = self->controller().showEnabled();
            // The first function exports the top grid through its controller. The second reads the
            // ship list from its provider and so passes by the page's search and filters. Neither
            // does its work before the dialog calls it.
            showExportOrCopyDialog(
                self, QStringLiteral("ship"), [grid] { return grid.toCsv(); },
                [container, onlyEnabled] {
                    return shipsAsCsv(shipsOf(container->read(shipListNotifierProvider(onlyEnabled))));
                });
        }}.toEntry(0));
    OverflowMenuCheckItem fit;
    fit.title = appText("viewerPages.stretchIcons"_msg);
    fit.icon = halyxIcon(QStringLiteral("open-in-full"), iconColor, 20);
    fit.checked = persisted.useContainFit;
    // The tap only tells the controller. The cells change when the new state comes back through
    // showState(), where the switch makes the grid inputs differ; the glow entry below works the
    // same way.
    fit.onTap = [self] {
        if (self) self->controller().toggleUseContainFit();
    };
    entries.append(fit.toEntry(1));
    OverflowMenuCheckItem glow;
    glow.title = appText("shipsPage.alwaysShowEngineGlow"_msg);
    glow.icon = halyxIcon(QStringLiteral("blueprint-engines"), iconColor, 20);
    glow.checked = persisted.alwaysShowEngineGlow;
    glow.onTap = [self] {
        if (self) self->controller().toggleAlwaysShowEngineGlow();
    };
    entries.append(glow.toEntry(2));
    return entries;
}

QList<FilterCard*> ShipsPage::buildFilterCards() {
    const ShipsPageState& state = container_.read(shipsPageControllerProvider);
    QList<FilterCard*> cards;
    for (const auto& group : controller().filterGroups()) {
        // The callback keeps the group's id, not the group, and passes it to the controller when a
        // choice changes.
        const QString id = group->id();
        QPointer<ShipsPage> self(this);
        // The card gets the ships from before the grid filters, not filteredShips, so ships that
        // the filters hide still count for it.
        FilterCard* card = filterGroupCard<Ship>(
            group, controller().filters().scope(), state.shipsBeforeGridFilter,
            [self, id] {
                if (self) self->controller().onGroupChanged(id);
            },
            true, &container_);
        // A group may yield no card; it is left out, so the result can be shorter than the list of
        // groups.
        if (card) cards.append(card);
    }
    return cards;
}

QWidget* createShipsPage(ProviderContainer& container, QWidget* parent) { return new ShipsPage(container, parent); }

#include "moc_ships_page.cpp"
