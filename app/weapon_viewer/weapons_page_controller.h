#pragma once

// What the weapons page shows besides the grid's own order and layout: the list for the
// shared "only enabled mods" setting, the list after the rules, the filters and the search,
// the filter groups (scope "weapons"/"main"), the search fields and the page's five saved
// switches. Lives for the whole run, so selections and the query survive leaving the page.

#include "models/mod.h"
#include "utils/enum_table.h"
#include "utils/state/provider_container.h"
#include "weapon_viewer/weapons_manager.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/viewer_background_search.h"
#include "widgets/filter_engine/search_field.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The page's switches, saved as the settings' weaponsPageState; a missing key reads as off.
struct WeaponsPageStatePersisted {
    bool splitPane = false;
    bool useContainFit = false;
    bool showFilters = false;
    bool alwaysShowGlow = false;
    bool advancedFilters = false;

    static WeaponsPageStatePersisted fromJson(const std::optional<Json>& json);
    Json toJson() const;
    bool operator==(const WeaponsPageStatePersisted&) const = default;
};

enum class WeaponSpoilerLevel { noSpoilers, showAllSpoilers };
HALYX_ENUM_TABLE(WeaponSpoilerLevel, noSpoilers, false, {WeaponSpoilerLevel::noSpoilers, "noSpoilers", "noSpoilers"},
                 {WeaponSpoilerLevel::showAllSpoilers, "showAllSpoilers", "showAllSpoilers"});

// True at showAllSpoilers; otherwise only without the tag "codex_unlockable". The codex and
// the faction fleets hide spoilers by the same rule.
bool weaponMatchesSpoilerLevel(const Weapon& weapon, WeaponSpoilerLevel level);

struct WeaponsPageState {
    WeaponsPageStatePersisted persisted;
    QList<Weapon> allWeapons;
    // What the grid shows.
    QList<Weapon> filteredWeapons;
    // After the enabled, hidden, spoiler and range rules, before the chips and the search.
    QList<Weapon> weaponsBeforeGridFilter;
    QHash<QString, QString> weaponSearchIndices;
    // As typed.
    QString currentSearchQuery;
    bool isLoading = false;

    bool operator==(const WeaponsPageState&) const = default;
};

// What a build reads; the application's providers unless a test hands in its own.
struct WeaponsPageInputs {
    bool onlyEnabled = false;
    // None while the list has no value.
    WeaponList weapons;
    QList<Mod> mods;
    bool isLoading = false;
};
using WeaponsPageInputsWatcher = std::function<WeaponsPageInputs(Ref&)>;
WeaponsPageInputs watchAppWeaponsPageInputs(Ref& ref);

// The mod a weapon comes from as the page names it: its name, else its id; none for the core.
std::optional<QString> weaponModName(const Weapon& weapon);

// The page's search keys, in the order the search bar lists them.
QList<SearchField<Weapon>> weaponSearchFields();

class WeaponsPageController final : public Notifier<WeaponsPageState> {
public:
    explicit WeaponsPageController(WeaponsPageInputsWatcher inputs = watchAppWeaponsPageInputs);

    WeaponsPageState build(Ref& ref) override;

    // Nothing when the query is the current one.
    void updateSearchQuery(const QString& text);
    // Records the trimmed query at the head of weaponsSearchHistory; nothing else changes.
    void submitSearchQuery();
    void toggleSplitPane();
    void toggleUseContainFit();
    void toggleShowFilters();
    void toggleAlwaysShowGlow();
    // Nothing when the mode is already `on`.
    void setAdvancedMode(bool on);
    // Every group back to its defaults; "Only Enabled Mods" stays at the shared setting.
    void clearAllFilters();
    // After the panel changed a group: a changed "Only Enabled Mods" goes to the shared
    // setting; any other change filters again and saves the group when its saving is on.
    void onGroupChanged(const QString& groupId);
    // Replaces the "mod" chips' selections (true: include) and filters again.
    void setChipSelections(const ChipSelections& selections);

    FilterScopeController<Weapon>& filters() { return *filters_; }
    const QList<std::shared_ptr<FilterGroup<Weapon>>>& filterGroups() const { return filters_->groups(); }
    int activeFilterCount() const { return filters_->activeCount(); }
    bool showEnabled() const;
    bool showHidden() const;
    WeaponSpoilerLevel weaponSpoilerLevel() const;
    QList<SearchFieldMeta> searchFieldsMeta() const;

private:
    void createFilters(Ref& ref);
    WeaponsPageState filtered(WeaponsPageState state);
    // The search texts of a new list; on our pool for a long one, applied when they arrive.
    void indexList(const QList<Weapon>& list);
    // Shows `next`; the lists it replaces are let go of on our pool.
    void publish(WeaponsPageState next);
    void publishFiltered();
    void toggle(bool WeaponsPageStatePersisted::*member);

    WeaponsPageInputsWatcher inputs_;
    std::unique_ptr<FilterScopeController<Weapon>> filters_;
    // The language of the filters' texts.
    QString filtersLanguage_;
    std::shared_ptr<BoolField<Weapon>> showEnabledField_;
    std::shared_ptr<BoolField<Weapon>> showHiddenField_;
    std::shared_ptr<EnumField<Weapon, WeaponSpoilerLevel>> spoilerField_;
    QList<SearchField<Weapon>> searchFields_;
    QHash<QString, SearchField<Weapon>> searchFieldsByKey_;
    ViewerBackgroundSearch<Weapon> search_{[](const Weapon& w) { return w.id; },
                                           [](const Weapon& w) { return searchTextOf(w.toMap()); }};
    QList<Mod> mods_;
    WeaponList lastList_;
    bool hasBuilt_ = false;
    std::optional<WeaponsPageState> previous_;
    ViewerPicks<WeaponsPageState, Weapon> picks_{{&WeaponsPageState::allWeapons,
                                                  &WeaponsPageState::weaponsBeforeGridFilter,
                                                  &WeaponsPageState::filteredWeapons}};
};

extern const NotifierProvider<WeaponsPageController> weaponsPageControllerProvider;
