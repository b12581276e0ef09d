#pragma once

// The mods page's search: free words are looked up in a per-mod search text, and the fields
// name, id, author, version, gameversion, dependency and enabled ask one property each of the
// mod's displayed variant (its first enabled variant, else its highest version). The state
// outlives the page, so the query and its result survive leaving and re-entering it.

#include "models/mod.h"
#include "utils/state/provider_container.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/search_field.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct ModsGridSearchState {
    QList<Mod> allMods;
    // The mods of allMods that match the query, in the same order.
    QList<Mod> filteredMods;
    // Each mod's search text by mod id.
    QHash<QString, QString> modSearchIndices;
    // As typed.
    QString currentSearchQuery;

    struct Changes {
        std::optional<QList<Mod>> allMods = {};
        std::optional<QList<Mod>> filteredMods = {};
        std::optional<QHash<QString, QString>> modSearchIndices = {};
        std::optional<QString> currentSearchQuery = {};
    };
    ModsGridSearchState copyWith(const Changes& changes) const;

    bool operator==(const ModsGridSearchState&) const = default;
};

// The lines a mod is found by, lower-cased and joined with "\n": the displayed variant's name,
// id, author, version, game version, original game version and description; "true" or "false"
// for whether the mod is enabled; each dependency's name and id; the name's slug, the slug's
// words and, with two words or more, their initials; the author's other names. Empty for a mod
// without a variant.
QString buildModSearchText(const Mod& mod);

// The seven fields, in the order the search bar lists them.
QList<SearchField<Mod>> modsGridSearchFields();

class ModsGridSearchController final : public Notifier<ModsGridSearchState> {
public:
    static constexpr qsizetype searchHistoryLimit = 10;
    // Where the mods come from; the application's list unless a test hands in its own.
    using ModsSource = std::function<QList<Mod>(Ref&)>;

    explicit ModsGridSearchController(ModsSource mods = {});

    ModsGridSearchState build(Ref& ref) override;
    // A switched variant keeps its zuliId, which is all a mod's comparison looks at: the page
    // must still get the mods with their new folders.
    bool updateShouldNotify(const ModsGridSearchState& previous, const ModsGridSearchState& next) const;

    // The search box's text, on every change.
    void updateSearchQuery(const QString& query);
    // Records the current query, trimmed, at the head of the mods search history (without an
    // older equal entry, at most ten). A blank query changes nothing; the filter stays.
    void submitSearchQuery();
    // One entry per field, in field order; suggestions come from the current mods.
    QList<SearchFieldMeta> searchFieldsMeta() const;

    // The page's filter groups (scope "mods"/"main"): the mods' authors as chips. They apply to
    // what the search keeps.
    FilterScopeController<Mod>& filters() { return *filters_; }
    std::shared_ptr<ChipFilterGroup<Mod>> authorGroup() const { return authorGroup_; }
    // After the filters panel changed a group: saves it when its saving is on and filters again.
    void filtersChanged(const QString& groupId);

    // The history as it becomes after `query` is submitted.
    static QStringList historyWith(const QStringList& history, const QString& query);

private:
    // Why a mod's text was built: it is built again once its displayed variant or its enabled
    // state changes, so a new version or an enable is found.
    struct IndexedAs {
        std::optional<ModInfo> displayed;
        bool enabled = false;
        bool operator==(const IndexedAs&) const = default;
    };

    QList<Mod> filter(const QList<Mod>& mods, const QString& query, const QHash<QString, QString>& texts) const;
    // Gives every mod of the state that has none its text now.
    void indexMissing(ModsGridSearchState& state);
    // Makes the texts of `mods` on a worker and adds them unless the list changed meanwhile.
    QCoro::Task<> indexInBackground(QList<Mod> mods, quint64 list);

    ModsSource mods_;
    std::shared_ptr<ChipFilterGroup<Mod>> authorGroup_;
    std::unique_ptr<FilterScopeController<Mod>> filters_;
    QList<SearchField<Mod>> fields_;
    QHash<QString, SearchField<Mod>> fieldsByKey_;
    // The language of the fields' and the author group's texts.
    QString textsLanguage_;
    QHash<QString, IndexedAs> indexedAs_;
    std::optional<ModsGridSearchState> previous_;
    // Counts the lists built: a text made in the background for an older list is dropped.
    quint64 listsBuilt_ = 0;
};

// Application-wide: the search survives the page.
extern const NotifierProvider<ModsGridSearchController> modsGridSearchControllerProvider;
