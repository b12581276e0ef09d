#pragma once

// What the factions page shows: the merged factions for the only-enabled-mods setting, those
// left after the two filter groups (scope "factions"/"main") and the search, and the page's
// saved choices (the view, the filters panel, the gallery's order, the spawn-weights view's
// faction and role). Lives for the whole run, so the query and the selections survive leaving
// the page.

#include "faction_viewer/faction_manager.h"
#include "utils/enum_table.h"
#include "utils/state/provider_container.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/search_field.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum class FactionViewMode { gallery, grid, spawnWeights };
HALYX_ENUM_TABLE(FactionViewMode, gallery, false, {FactionViewMode::gallery, "gallery", "gallery"},
                 {FactionViewMode::grid, "grid", "grid"},
                 {FactionViewMode::spawnWeights, "spawnWeights", "spawnWeights"});

enum class FactionGallerySortField { name, ships, weapons, aggression, shipQuality, officerQuality, source };
HALYX_ENUM_TABLE(FactionGallerySortField, ships, false, {FactionGallerySortField::name, "name", "name"},
                 {FactionGallerySortField::ships, "ships", "ships"},
                 {FactionGallerySortField::weapons, "weapons", "weapons"},
                 {FactionGallerySortField::aggression, "aggression", "aggression"},
                 {FactionGallerySortField::shipQuality, "shipQuality", "shipQuality"},
                 {FactionGallerySortField::officerQuality, "officerQuality", "officerQuality"},
                 {FactionGallerySortField::source, "source", "source"});

// Shown in English in both languages.
QString factionGallerySortLabel(FactionGallerySortField field);

struct FactionViewerStatePersisted {
    FactionViewMode viewMode = FactionViewMode::gallery;
    bool showFilters = false;
    FactionGallerySortField gallerySortField = FactionGallerySortField::ships;
    bool gallerySortAscending = false;
    std::optional<QString> spawnFactionKey;
    QString spawnRole = QStringLiteral("combatMedium");

    // Field by field: a missing or unreadable field (an unknown member name) takes its default.
    static FactionViewerStatePersisted fromJson(const std::optional<Json>& json);
    Json toJson() const;
    bool operator==(const FactionViewerStatePersisted&) const = default;
};

struct FactionViewerState {
    FactionViewerStatePersisted persisted;
    FactionList allFactions = std::make_shared<const QList<Faction>>();
    QList<Faction> filteredFactions;
    QString searchQuery;
    bool isLoading = false;
    bool onlyEnabledMods = false;

    bool operator==(const FactionViewerState&) const = default;
};

// What a build reads; the application's providers unless a test hands in its own.
struct FactionViewerInputs {
    std::optional<Json> persisted;
    bool onlyEnabledMods = false;
    bool isLoading = false;
    FactionList factions;
};
using FactionViewerInputsWatcher = std::function<FactionViewerInputs(Ref&)>;
FactionViewerInputs watchAppFactionViewerInputs(Ref& ref);

class FactionViewerController final : public Notifier<FactionViewerState> {
public:
    explicit FactionViewerController(FactionViewerInputsWatcher inputs = watchAppFactionViewerInputs);

    FactionViewerState build(Ref& ref) override;

    void updateSearchQuery(const QString& query);
    // Records the trimmed query at the head of factionSearchHistory (10 at most, no repeats).
    void submitSearchQuery();
    void setOnlyEnabledMods(bool value);
    void setViewMode(FactionViewMode mode);
    void toggleShowFilters();
    void setGallerySortField(FactionGallerySortField field);
    void toggleGallerySortDirection();
    void setSpawnRole(const QString& role);
    void setSpawnFaction(const std::optional<QString>& key);
    // The spawn-weights view on that faction, in one write of the settings.
    void showSpawnWeightsFor(const QString& key);
    // Replaces the "source" chips' selections (true: include) and filters again.
    void setChipSelections(const ChipSelections& selections);
    // After the panel changed a group: filters again and saves the group when its saving is on.
    void onGroupChanged(const QString& groupId);
    // Every group back to its default; the saved selections are not written.
    void clearAllFilters();

    FilterScopeController<Faction>& filters() { return *filters_; }
    const QList<std::shared_ptr<FilterGroup<Faction>>>& filterGroups() const { return filters_->groups(); }
    int activeFilterCount() const { return filters_ ? filters_->activeCount() : 0; }
    QList<SearchFieldMeta> searchFieldsMeta() const;

    static QList<Faction> sortForGallery(QList<Faction> factions, FactionGallerySortField field, bool ascending);

private:
    void createFilters(Ref& ref);
    QList<Faction> filtered(const QList<Faction>& all, const QString& query, FactionViewMode mode);
    void refilter();
    void persist(std::function<void(FactionViewerStatePersisted&)> change);

    FactionViewerInputsWatcher inputs_;
    std::unique_ptr<FilterScopeController<Faction>> filters_;
    // The language of the filters' texts.
    QString filtersLanguage_;
    std::shared_ptr<BoolField<Faction>> hideHidden_;
    std::shared_ptr<BoolField<Faction>> hideModOnly_;
    QList<SearchField<Faction>> searchFields_;
    QHash<QString, SearchField<Faction>> fieldsByKey_;
    QString query_;
    QHash<QString, QString> searchIndex_;
    FactionList indexedList_;
};

extern const NotifierProvider<FactionViewerController> factionViewerControllerProvider;
