#pragma once

// The catalog page's logic: its state, its four filter groups, search then chips then the
// other groups then the sort, the part of the state kept in the settings, and the update
// questions about the installed mods the entries are linked to.

#include "catalog/catalog_link.h"
#include "catalog/catalog_mod.h"
#include "halyx/state/mod_metadata.h"
#include "mod_manager/version_checker.h"
#include "utils/json.h"
#include "utils/search/catalog_sorting.h"
#include "utils/search/mod_search.h"
#include "utils/state/provider_container.h"
#include "widgets/filter_engine/filter_scope_controller.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What survives a restart: whether the filter column is open.
struct CatalogPageStatePersisted {
    bool showFilters = false;

    struct Changes {
        std::optional<bool> showFilters = {};
    };
    CatalogPageStatePersisted copyWith(const Changes& changes) const;

    // {"showFilters": bool}; null or unreadable reads as the default.
    Json toJson() const;
    static CatalogPageStatePersisted fromJson(const std::optional<Json>& json);

    bool operator==(const CatalogPageStatePersisted&) const = default;
};

struct CatalogPageState {
    CatalogPageStatePersisted persisted;
    // The whole merged catalog, in the catalog's order.
    QList<CatalogMod> allMods;
    // What the grid shows: searched, filtered and sorted.
    QList<CatalogMod> displayedMods;
    // As typed.
    QString currentSearchQuery;
    CatalogSortKey selectedSort = CatalogSortKey::mostViewed;
    bool sortAscending = false;
    bool isLoading = false;

    struct Changes {
        std::optional<CatalogPageStatePersisted> persisted = {};
        std::optional<QList<CatalogMod>> allMods = {};
        std::optional<QList<CatalogMod>> displayedMods = {};
        std::optional<QString> currentSearchQuery = {};
        std::optional<CatalogSortKey> selectedSort = {};
        std::optional<bool> sortAscending = {};
        std::optional<bool> isLoading = {};
    };
    CatalogPageState copyWith(const Changes& changes) const;

    bool operator==(const CatalogPageState&) const = default;
};

// The linked installed mod's update check, which may itself be unknown.
struct CatalogEntryStatus {
    std::optional<VersionCheckComparison> updateCheck;
};

// What the controller watches, in one value so tests can hand in their own.
struct CatalogPageInputs {
    bool isLoading = false;
    QList<CatalogMod> mods;
    CatalogLinks links;
    std::optional<VersionCheckerState> versionChecks;
    std::optional<ModsMetadata> metadata;

    bool operator==(const CatalogPageInputs&) const = default;
};

// An update newer than the installed version that the user did not mute.
bool hasUpdateToShowInCatalog(const Mod& mod, const std::optional<VersionCheckerState>& results,
                              const std::optional<ModsMetadata>& metadata);

// The chips' label of an attribute key ("download" reads "Has Download Link").
QString catalogAttributeLabel(const QString& key);

class CatalogPageController final : public Notifier<CatalogPageState> {
public:
    using InputsSource = std::function<CatalogPageInputs(Ref&)>;
    // Builds the "+ N" view after the "Has Update" label; filled by the page's UI code.
    using MutedSuffixView = std::function<QObject*(QObject* parent, int mutedCount)>;

    // Without a source, the application's catalog, links, version checks and metadata.
    explicit CatalogPageController(InputsSource inputs = {});

    CatalogPageState build(Ref& ref) override;

    void updateSearchQuery(const QString& text);
    // Name sorts ascending at first, every other key descending.
    void setSort(CatalogSortKey key);
    void toggleSortDirection();
    // Publishes the flipped column state, then stores it; the list is not filtered again.
    void toggleShowFilters();
    // Every group back to its defaults; the newest game version is chosen again at the next
    // rebuild that finds no choice.
    void clearAllFilters();
    // After a filter view changed a group: filters again, then saves the group when its
    // saving is on.
    void onGroupChanged(const QString& groupId);

    int activeFilterCount() const;
    QList<FilterScopeController<CatalogMod>::GroupPtr> filterGroups() const;
    FilterScopeController<CatalogMod>& filters() { return *filters_; }
    // Present when the named entry is linked to an installed mod.
    std::optional<CatalogEntryStatus> statusForModName(const QString& name) const;
    int updatesCount() const;
    int mutedUpdatesCount() const;
    // The version groups of the catalog, newest first.
    const QList<VersionGroup>& versionGroups() const { return versionGroups_; }

    // The page hands in how its panel shows the muted count.
    void setMutedSuffixView(MutedSuffixView view) { mutedSuffixView_ = std::move(view); }

private:
    bool hasUpdateToShow(const Mod& mod) const;
    std::unique_ptr<FilterScopeController<CatalogMod>> buildFilters();
    StringChoiceField<CatalogMod>* versionChoiceField() const;
    void refreshVersionChoices();
    CatalogPageState processAllFilters(const CatalogPageState& state) const;
    void publish(CatalogPageState state);
    void persistUiState(const CatalogPageStatePersisted& persisted);

    InputsSource inputs_;
    std::unique_ptr<FilterScopeController<CatalogMod>> filters_;
    CatalogLinks links_;
    std::optional<VersionCheckerState> versionCheckState_;
    std::optional<ModsMetadata> modsMetadata_;
    QList<VersionGroup> versionGroups_;
    bool versionDefaultApplied_ = false;
    // A saved game-version choice read before its option existed.
    std::optional<QString> pendingVersionChoice_;
    std::optional<CatalogPageState> previous_;
    MutedSuffixView mutedSuffixView_;
    // The search texts of the catalog last searched, made again when the catalog changes.
    mutable QList<CatalogMod> searchTextsOf_;
    mutable std::optional<CatalogSearchTexts> searchTexts_;
};

extern const NotifierProvider<CatalogPageController> catalogPageControllerProvider;
