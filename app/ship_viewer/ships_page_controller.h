#pragma once

// What the ships page shows besides the grid's own order and layout: the ship list for the
// shared "only enabled mods" setting with the ship systems, weapons and hull mods it names,
// the list after the filters and the search, the filter groups (scope "ships"/"main"), the
// search fields and the page's five saved switches. Lives for the whole run, so selections,
// the query and the switches survive leaving the page.

#include "hullmod_viewer/hullmods_manager.h"
#include "models/mod.h"
#include "ship_systems_manager/ship_systems_manager.h"
#include "ship_viewer/ship_manager.h"
#include "ship_viewer/ship_spoiler_level.h"
#include "utils/state/provider_container.h"
#include "weapon_viewer/weapons_manager.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/viewer_background_search.h"
#include "widgets/filter_engine/search_field.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The page's switches, saved as the settings' shipsPageState; a missing key reads as off.
struct ShipsPageStatePersisted {
    bool splitPane = false;
    bool showFilters = false;
    bool useContainFit = false;
    bool alwaysShowEngineGlow = false;
    bool advancedFilters = false;

    static ShipsPageStatePersisted fromJson(const std::optional<Json>& json);
    Json toJson() const;
    bool operator==(const ShipsPageStatePersisted&) const = default;
};

struct ShipsPageState {
    ShipsPageStatePersisted persisted;
    // Ship id to its lower-cased search text.
    QHash<QString, QString> shipSearchIndices;
    ShipSystemsById shipSystemsMap;
    WeaponsById weaponsMap;
    HullmodsById hullmodsMap;
    // Stations with at least one resolved module.
    QSet<QString> shipsWithModuleIds;
    // Hulls some station variant mounts as a module.
    QSet<QString> moduleShipIds;
    QList<Ship> allShips;
    // What the grid shows.
    QList<Ship> filteredShips;
    // After the general and range groups and the module-ship rule, before the chips and the
    // search: the filter panel counts its chip values over these.
    QList<Ship> shipsBeforeGridFilter;
    // As typed.
    QString currentSearchQuery;
    bool isLoading = false;

    // The name, else the designation, else the id of the first ship with this id; the id
    // itself when no ship has it.
    QString hullNameById(const QString& baseHullId) const;
};

// What a build reads; the application's providers unless a test hands in its own.
struct ShipsPageInputs {
    bool onlyEnabled = false;
    // None while the list has no value.
    ShipList ships;
    ShipSystemsById shipSystems;
    WeaponsById weapons;
    HullmodsById hullmods;
    ModuleVariants moduleVariants;
    VariantHullIds variantHullIds;
    QList<Mod> mods;
    bool isLoading = false;
};
using ShipsPageInputsWatcher = std::function<ShipsPageInputs(Ref&)>;
ShipsPageInputs watchAppShipsPageInputs(Ref& ref);

// The mod a ship comes from as the page names it: its name, else its id; none for the core.
std::optional<QString> shipModName(const Ship& ship);
// The chip and group name of a station: "Station" in every language.
QString shipSizeGroupName(const Ship& ship);

// The page's search keys, in the order the search bar lists them; "hullmod" names come from
// `hullmodsById` when asked (it may fill later).
QList<SearchField<Ship>> shipSearchFields(std::function<const HullmodsById&()> hullmodsById);

class ShipsPageController final : public Notifier<ShipsPageState> {
public:
    explicit ShipsPageController(ShipsPageInputsWatcher inputs = watchAppShipsPageInputs);

    ShipsPageState build(Ref& ref) override;

    // Sets the query and filters again; nothing when it is the current one.
    void updateSearchQuery(const QString& text);
    // Records the trimmed query at the head of shipsSearchHistory; nothing else changes.
    void submitSearchQuery();
    void toggleSplitPane();
    void toggleShowFilters();
    void toggleUseContainFit();
    void toggleAlwaysShowEngineGlow();
    // Nothing when the mode is already `on`.
    void setAdvancedMode(bool on);
    // Every group back to its defaults; "Only Enabled Mods" stays at the shared setting.
    void clearAllFilters();
    // After the panel changed a group: a changed "Only Enabled Mods" goes to the shared
    // setting; any other change filters again and saves the group when its saving is on.
    void onGroupChanged(const QString& groupId);
    // Replaces the "mod" chips' selections (true: include) and filters again.
    void setChipSelections(const ChipSelections& selections);

    FilterScopeController<Ship>& filters() { return *filters_; }
    const QList<std::shared_ptr<FilterGroup<Ship>>>& filterGroups() const { return filters_->groups(); }
    int activeFilterCount() const { return filters_->activeCount(); }
    QList<SearchFieldMeta> searchFieldsMeta() const;
    // The shared setting, read.
    bool showEnabled() const;
    bool showModuleShips() const;
    SpoilerLevel spoilerLevel() const;

private:
    void createFilters(Ref& ref);
    QString techManufacturerLabel(const QString& upperCased) const;
    ShipsPageState filtered(ShipsPageState state);
    // The chips and the query alone, over the ships the last full pass kept before them.
    ShipsPageState searched(ShipsPageState state);
    // The search texts of a new list; on our pool for a long one, applied when they arrive.
    void indexList(const QList<Ship>& list);
    QHash<QString, SearchField<Ship>> fieldsForBackground() const;
    void publish(ShipsPageState next);
    void toggle(bool ShipsPageStatePersisted::*member);

    ShipsPageInputsWatcher inputs_;
    std::unique_ptr<FilterScopeController<Ship>> filters_;
    // The language of the filters' texts.
    QString filtersLanguage_;
    std::shared_ptr<CompositeFilterGroup<Ship>> general_;
    std::shared_ptr<BoolField<Ship>> showEnabledField_;
    std::shared_ptr<BoolField<Ship>> showModuleShipsField_;
    std::shared_ptr<EnumField<Ship, SpoilerLevel>> spoilerField_;
    QList<SearchField<Ship>> searchFields_;
    QHash<QString, SearchField<Ship>> fieldsByKey_;
    ViewerBackgroundSearch<Ship> search_{[](const Ship& s) { return s.id; },
                                         [](const Ship& s) { return searchTextOf(s.toSearchMap()); }};
    // What the groups' tests read between builds.
    QHash<QString, bool> modEnabled_;
    HullmodsById hullmods_;
    ShipSystemsById shipSystems_;
    QSet<QString> shipsWithModules_;
    ShipList lastList_;
    bool hasBuilt_ = false;
    struct ModulesMemo {
        ShipList ships;
        ModuleVariants moduleVariants;
        VariantHullIds hullIds;
        QSet<QString> result;
    };
    std::optional<ModulesMemo> modulesMemo_;
    mutable ShipList techLabelsList_;
    mutable bool techLabelsKnown_ = false;
    mutable QHash<QString, QString> techLabels_;
    std::optional<ShipsPageState> previous_;
    ViewerPicks<ShipsPageState, Ship> picks_{
        {&ShipsPageState::allShips, &ShipsPageState::shipsBeforeGridFilter, &ShipsPageState::filteredShips}};
};

extern const NotifierProvider<ShipsPageController> shipsPageControllerProvider;
