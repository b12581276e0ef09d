#pragma once

// What the hull mods page shows besides the grid's own order and layout: the list, the list
// after the filters and the search, the filter groups (scope "hullmods"/"main"), the search
// fields and the page's three saved switches. Lives for the whole run, so selections and the
// query survive leaving the page.

#include "hullmod_viewer/hullmods_manager.h"
#include "models/mod.h"
#include "utils/enum_table.h"
#include "utils/state/provider_container.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/search_field.h"
#include "widgets/filter_engine/viewer_background_search.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The page's switches, saved as the settings' hullmodsPageState; a missing key reads as off.
struct HullmodsPageStatePersisted {
    bool splitPane = false;
    bool useContainFit = false;
    bool showFilters = false;

    static HullmodsPageStatePersisted fromJson(const std::optional<Json>& json);
    Json toJson() const;
    bool operator==(const HullmodsPageStatePersisted&) const = default;
};

enum class HullmodSpoilerLevel { noSpoilers, showAllSpoilers };
HALYX_ENUM_TABLE(HullmodSpoilerLevel, noSpoilers, false, {HullmodSpoilerLevel::noSpoilers, "noSpoilers", "noSpoilers"},
                 {HullmodSpoilerLevel::showAllSpoilers, "showAllSpoilers", "showAllSpoilers"});

// True at showAllSpoilers; otherwise only without the tags "codex_unlockable" and
// "codex_require_related". The codex hides spoilers by the same rule.
bool hullmodMatchesSpoilerLevel(const Hullmod& hullmod, HullmodSpoilerLevel level);

struct HullmodsPageState {
    HullmodsPageStatePersisted persisted;
    QList<Hullmod> allHullmods;
    // What the grid shows.
    QList<Hullmod> filteredHullmods;
    // After the enabled, hidden and spoiler rules, before the chips and the search.
    QList<Hullmod> hullmodsBeforeGridFilter;
    QHash<QString, QString> hullmodSearchIndices;
    // As typed.
    QString currentSearchQuery;
    bool isLoading = false;

    bool operator==(const HullmodsPageState&) const = default;
};

// What a build reads; the application's providers unless a test hands in its own.
struct HullmodsPageInputs {
    // None while the list has no value.
    std::optional<QList<Hullmod>> hullmods;
    QList<Mod> mods;
    bool isLoading = false;
};
using HullmodsPageInputsWatcher = std::function<HullmodsPageInputs(Ref&)>;
HullmodsPageInputs watchAppHullmodsPageInputs(Ref& ref);

// The mod a hull mod comes from as the page names it: its name, else its id; none for the core.
std::optional<QString> hullmodModName(const Hullmod& hullmod);

class HullmodsPageController final : public Notifier<HullmodsPageState> {
public:
    explicit HullmodsPageController(HullmodsPageInputsWatcher inputs = watchAppHullmodsPageInputs);

    HullmodsPageState build(Ref& ref) override;

    void updateSearchQuery(const QString& text);
    // Records the trimmed query at the head of hullmodsSearchHistory; nothing else changes.
    void submitSearchQuery();
    void toggleSplitPane();
    void toggleShowFilters();
    void toggleUseContainFit();
    // Every group back to its defaults; the saved selections are not written.
    void clearAllFilters();
    // After the panel changed a group: filters again and saves the group when its saving is on.
    void onGroupChanged(const QString& groupId);
    // Replaces the "mod" chips' selections (true: include) and filters again.
    void setChipSelections(const ChipSelections& selections);

    FilterScopeController<Hullmod>& filters() { return *filters_; }
    const QList<std::shared_ptr<FilterGroup<Hullmod>>>& filterGroups() const { return filters_->groups(); }
    int activeFilterCount() const { return filters_->activeCount(); }
    bool showEnabled() const;
    bool showHidden() const;
    HullmodSpoilerLevel hullmodSpoilerLevel() const;
    QList<SearchFieldMeta> searchFieldsMeta() const;

private:
    void createFilters(Ref& ref);
    HullmodsPageState filtered(HullmodsPageState state) const;
    void publishFiltered();
    void persist(const HullmodsPageStatePersisted& persisted);
    void toggle(bool HullmodsPageStatePersisted::*member);

    HullmodsPageInputsWatcher inputs_;
    std::unique_ptr<FilterScopeController<Hullmod>> filters_;
    // The language of the filters' texts.
    QString filtersLanguage_;
    std::shared_ptr<BoolField<Hullmod>> showEnabledField_;
    std::shared_ptr<BoolField<Hullmod>> showHiddenField_;
    std::shared_ptr<EnumField<Hullmod, HullmodSpoilerLevel>> spoilerField_;
    QList<SearchField<Hullmod>> searchFields_;
    QHash<QString, SearchField<Hullmod>> searchFieldsByKey_;
    ViewerSearchTexts<Hullmod> searchTexts_;
    QList<Mod> mods_;
    std::optional<QList<Hullmod>> lastList_;
    std::optional<HullmodsPageState> previous_;
};

extern const NotifierProvider<HullmodsPageController> hullmodsPageControllerProvider;
