/*
 * Holds the mods page's search: it takes the mod list, keeps one lower-case search text per mod,
 * and publishes the mods that pass both the typed query and the filter chips. A build reuses the
 * texts of unchanged mods. Missing ones are made on the spot when a query needs them, else by a
 * worker whose result is merged into the state later. Typing a query or changing a chip filters
 * the stored list again without a build. Each of these paths also copies the new state to
 * `previous_`, from which the next build starts, so the query and the texts outlive a change of
 * the mod list.
 */
#include "mod_manager/mods_grid_search_controller.h"

#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_state.h"
#include "utils/json/record_mapping.h"
#include "l10n/app_localizations.h"
#include "utils/search/mod_search.h"
#include "utils/state/run_in_background.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <QSet>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace {

// The fields `copyWith` goes through. It learns of the state's members only from this list, so a
// new member has to be added here as well.
struct ModsGridSearchStateFields {
    template <class S = ModsGridSearchState, class Visit>
    static void forEach(Visit&& visit) {
        visit("allMods", &S::allMods, InMemoryField{});
        visit("filteredMods", &S::filteredMods, InMemoryField{});
        visit("modSearchIndices", &S::modSearchIndices, InMemoryField{});
        visit("currentSearchQuery", &S::currentSearchQuery, InMemoryField{});
    }
};

}  // namespace

ModsGridSearchState ModsGridSearchState::copyWith(const Changes& changes) const {
    return copyWithFields<ModsGridSearchStateFields>(*this, changes);
}

// Joins everything a plain search can hit into one lower-case text, a line for each entry, taken
// from the first enabled variant or else the highest version. A mod without a variant gets an
// empty text. What is read here has to stay covered by `IndexedAs` (the shown variant's info and
// the enabled state), because a build keeps an old text as long as those two are equal.
QString buildModSearchText(const Mod& mod) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    if (!variant) return {};
    const ModInfo& info = variant->modInfo;
    QStringList lines;
    const auto add = [&lines](const QString& text) {
        if (!text.isEmpty()) lines.append(text.toLower());
    };
    add(info.name.value_or(QString()));
    add(info.id);
    add(info.author.value_or(QString()));
    add(info.version ? info.version->toString() : QString());
    add(info.gameVersion.value_or(QString()));
    add(info.originalGameVersion.value_or(QString()));
    add(info.description.value_or(QString()));
    // The enabled state is part of the text, so switching a mod on or off makes its text stale
    // even when the shown variant stays the same.
    add(mod.isEnabledOnUi() ? QStringLiteral("true") : QStringLiteral("false"));
    for (const Dependency& dependency : info.dependencies) {
        add(dependency.name.value_or(QString()));
        add(dependency.id.value_or(QString()));
    }
    if (info.name) {
        const QString slug = toSlug(*info.name);
        add(slug);
        const QStringList words = slugWords(slug);
        for (const QString& word : words) add(word);
        // Only from two words up: a single word's acronym would add nothing useful to the text.
        if (words.size() >= 2) add(slugAcronym(slug));
    }
    if (info.author) {
        for (const QString& alias : getModAuthorAliases(*info.author)) add(alias);
    }
    // The line break keeps the end of one entry from running into the start of the next.
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Picks the same variant as `buildModSearchText`, so the field matchers, the suggestions and the
// search text agree on what a mod says. None for a mod without a variant.
std::optional<ModInfo> displayedInfo(const Mod& mod) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    if (!variant) return std::nullopt;
    return variant->modInfo;
}

// The suggestions for one field: lower-cased before they enter the set, so "Ann", "ann" and an
// empty text leave the single value "ann". A set has no fixed order, hence the sort.
template <class Getter>
QStringList distinctSortedLower(const QList<Mod>& mods, Getter texts) {
    QSet<QString> seen;
    for (const Mod& mod : mods) {
        const std::optional<ModInfo> info = displayedInfo(mod);
        if (!info) continue;
        for (const QString& text : texts(*info)) {
            if (!text.isEmpty()) seen.insert(text.toLower());
        }
    }
    QStringList values(seen.cbegin(), seen.cend());
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

QList<SearchField<Mod>> modsGridSearchFields() {
    using Field = SearchField<Mod>;
    // Wraps a getter on the variant's info into one on the mod, giving no value when the mod has
    // no variant.
    const auto text = [](auto member) {
        return [member](const Mod& mod) -> std::optional<QString> {
            const std::optional<ModInfo> info = displayedInfo(mod);
            if (!info) return std::nullopt;
            return member(*info);
        };
    };

    Field name;
    name.key = QStringLiteral("name");
    name.description = appText("modsSearch.field.name"_msg);
    name.valueSuggestions = [](const QList<Mod>& mods) {
        return distinctSortedLower(mods, [](const ModInfo& info) { return QStringList{info.name.value_or(QString())}; });
    };
    // Matches any part of the name, whatever the case: "ship" finds "Big Ship". An operator other
    // than `equals` matches nothing, as in the other matchers written out here.
    name.matcher = [](const Mod& mod, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        const std::optional<ModInfo> info = displayedInfo(mod);
        return info && info->name && info->name->contains(value, Qt::CaseInsensitive);
    };

    Field author;
    author.key = QStringLiteral("author");
    author.description = appText("modsSearch.field.author"_msg);
    author.valueSuggestions = [](const QList<Mod>& mods) {
        return distinctSortedLower(mods,
                                   [](const ModInfo& info) { return QStringList{info.author.value_or(QString())}; });
    };
    // Looking up an author's other names walks the whole alias table, too slow for every mod on
    // every keystroke: each author's names are looked up once. UI thread only.
    author.matcher = [namesOf = std::make_shared<QHash<QString, QStringList>>()](const Mod& mod, DslOperator op,
                                                                                 const QString& value) {
        if (op != DslOperator::equals) return false;
        const std::optional<ModInfo> info = displayedInfo(mod);
        if (!info || !info->author) return false;
        // The table sits behind a shared pointer, so copies of this field, as in `fields_` and
        // `fieldsByKey_`, fill and read the same one. The author's own name goes first in the
        // list, so an author without aliases is still found.
        auto names = namesOf->constFind(*info->author);
        if (names == namesOf->cend()) {
            names = namesOf->insert(*info->author, QStringList{*info->author} + getModAuthorAliases(*info->author));
        }
        return std::any_of(names->cbegin(), names->cend(),
                           [&](const QString& one) { return one.contains(value, Qt::CaseInsensitive); });
    };

    Field dependency;
    dependency.key = QStringLiteral("dependency");
    dependency.description = appText("modsSearch.field.dependency"_msg);
    // Names and ids are offered together; a dependency lacking one of them adds an empty text,
    // which `distinctSortedLower` drops.
    dependency.valueSuggestions = [](const QList<Mod>& mods) {
        return distinctSortedLower(mods, [](const ModInfo& info) {
            QStringList texts;
            for (const Dependency& one : info.dependencies) {
                texts << one.name.value_or(QString()) << one.id.value_or(QString());
            }
            return texts;
        });
    };
    dependency.matcher = [](const Mod& mod, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        const std::optional<ModInfo> info = displayedInfo(mod);
        if (!info) return false;
        return std::any_of(info->dependencies.cbegin(), info->dependencies.cend(), [&](const Dependency& one) {
            return (one.name && one.name->contains(value, Qt::CaseInsensitive)) ||
                   (one.id && one.id->contains(value, Qt::CaseInsensitive));
        });
    };

    Field enabled;
    enabled.key = QStringLiteral("enabled");
    enabled.description = appText("modsSearch.field.enabled"_msg);
    enabled.valueSuggestions = [](const QList<Mod>&) {
        return QStringList{QStringLiteral("true"), QStringLiteral("false")};
    };
    enabled.matcher = [](const Mod& mod, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        const QString wanted = value.toLower();
        if (wanted == QLatin1String("true")) return mod.isEnabledOnUi();
        if (wanted == QLatin1String("false")) return !mod.isEnabledOnUi();
        // Unlike the text fields this one takes whole words only: "TRUE" works, while "tru" or
        // "yes" matches no mod, neither enabled nor disabled.
        return false;
    };

    return {
        name,
        Field::string(QStringLiteral("id"), appText("modsSearch.field.id"_msg),
                      [](const Mod& mod) -> std::optional<QString> {
                          const std::optional<ModInfo> info = displayedInfo(mod);
                          if (!info) return std::nullopt;
                          return info->id;
                      }),
        author,
        Field::string(QStringLiteral("version"), appText("modsSearch.field.version"_msg),
                      text([](const ModInfo& info) -> std::optional<QString> {
                          if (!info.version) return std::nullopt;
                          return info.version->toString();
                      })),
        Field::string(QStringLiteral("gameversion"), appText("modsSearch.field.gameVersion"_msg),
                      text([](const ModInfo& info) { return info.gameVersion; })),
        dependency,
        enabled,
    };
}

namespace {

// Groups mods by the author as written; mods without a variant or an author share the empty value.
std::shared_ptr<ChipFilterGroup<Mod>> modsAuthorGroup() {
    return std::make_shared<ChipFilterGroup<Mod>>(QStringLiteral("author"), appText("modsSearch.filter.author"_msg),
                                                  [](const Mod& mod) {
                                                      const std::optional<ModInfo> info = displayedInfo(mod);
                                                      return info ? info->author.value_or(QString()) : QString();
                                                  });
}

}  // namespace

// Without a source of its own the controller watches `ModState::mods`. `authorGroup_` is also
// handed to the filter scope, so new texts given to it in `build` reach the chips without
// replacing the group.
ModsGridSearchController::ModsGridSearchController(ModsSource mods) : mods_(std::move(mods)) {
    if (!mods_) mods_ = [](Ref& ref) { return ref.watch(ModState::mods); };
    authorGroup_ = modsAuthorGroup();
    filters_ =
        std::make_unique<FilterScopeController<Mod>>(QList<FilterScopeController<Mod>::GroupPtr>{authorGroup_},
                                                     FilterScope{QStringLiteral("mods"), QStringLiteral("main")});
}

ModsGridSearchState ModsGridSearchController::build(Ref& ref) {
    const QList<Mod> mods = mods_(ref);
    // The fields' and the author group's texts are in the language shown, again after a change.
    const QString language = ref.watch(appliedLanguageProvider);
    // Fields are made on the first build and after a change of language. The author group is kept
    // and only takes over the texts of a freshly made one, because the filter scope already holds
    // it.
    if (fields_.isEmpty() || language != textsLanguage_) {
        if (!fields_.isEmpty()) authorGroup_->takeTextsFrom(*modsAuthorGroup());
        fields_ = modsGridSearchFields();
        fieldsByKey_.clear();
        for (const SearchField<Mod>& field : fields_) fieldsByKey_.insert(field.key, field);
        textsLanguage_ = language;
    }

    ModsGridSearchState state = previous_.value_or(ModsGridSearchState{});
    // Without a query nothing reads the texts: those still to make are made on a worker, out of
    // the way of the list reaching the page.
    const bool queryBlank = state.currentSearchQuery.trimmed().isEmpty();
    QHash<QString, QString> texts;
    QHash<QString, IndexedAs> indexedAs;
    QList<Mod> unindexed;
    texts.reserve(mods.size());
    indexedAs.reserve(mods.size());
    for (const Mod& mod : mods) {
        IndexedAs now{displayedInfo(mod), mod.isEnabledOnUi()};
        const auto known = state.modSearchIndices.constFind(mod.id());
        // A text is reused only if it exists and was made from the same info and enabled state. A
        // mod whose version changed under the same id therefore gets a new text.
        if (known != state.modSearchIndices.cend() && indexedAs_.value(mod.id()) == now) {
            texts.insert(mod.id(), *known);
        } else if (queryBlank) {
            // Left out of both tables, so the mod still counts as missing for `indexMissing` and
            // for the next build if the worker's result is dropped.
            unindexed.append(mod);
            continue;
        } else {
            texts.insert(mod.id(), buildModSearchText(mod));
        }
        indexedAs.insert(mod.id(), std::move(now));
    }
    // Replaced, not merged: entries of mods that left the list go with the old table.
    indexedAs_ = std::move(indexedAs);
    // Numbers the list the worker is started for. If build 5 comes while the worker of build 4
    // runs, 4 no longer equals 5 and that result is dropped; build 5 has asked for its own missing
    // texts.
    ++listsBuilt_;
    if (!unindexed.isEmpty()) indexInBackground(std::move(unindexed), listsBuilt_);
    // The stored chip choices and the pending merge have to be in place before `filter` runs
    // below, or the first list would ignore them.
    filters_->loadPersisted(*ref.read(filterGroupPersistenceProvider));
    filters_->applyPendingChipMerge(mods);

    state.allMods = mods;
    state.modSearchIndices = std::move(texts);
    state.filteredMods = filter(state.allMods, state.currentSearchQuery, state.modSearchIndices);
    previous_ = state;
    return state;
}

// Takes the list by value, since the coroutine goes on after `build` has returned.
QCoro::Task<> ModsGridSearchController::indexInBackground(QList<Mod> mods, quint64 list) {
    // A retired container keeps this controller until the texts are made.
    const ProviderComputationHold hold = container().holdWhileRunning();
    const LifetimeToken alive = lifetimeToken();
    struct Indexed {
        QString id;
        IndexedAs as;
        QString text;
    };
    // The worker gets only its own copy of the mods and touches no member of the controller; the
    // results are merged after the `co_await`.
    auto making = runInBackground([mods = std::move(mods)] {
        QList<Indexed> made;
        made.reserve(mods.size());
        for (const Mod& mod : mods)
            made.append({mod.id(), {displayedInfo(mod), mod.isEnabledOnUi()}, buildModSearchText(mod)});
        return made;
    });
    // Never back inside the build that started it, which a worker quick enough would allow: that
    // build's own value would then replace the texts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QList<Indexed> made = co_await making;
    // The token is tested first, before any member is read, as the controller may be gone by now.
    if (alive.expired() || list != listsBuilt_) co_return;
    ModsGridSearchState next = state();
    for (const Indexed& entry : made) {
        // A query typed meanwhile has made the missing texts already.
        if (next.modSearchIndices.contains(entry.id)) continue;
        next.modSearchIndices.insert(entry.id, entry.text);
        indexedAs_.insert(entry.id, entry.as);
    }
    // `filteredMods` stays as it is: a blank query reads no texts, and a typed one was filtered
    // after `indexMissing` had completed them.
    previous_ = next;
    setState(std::move(next));
}

// Makes the texts a build left to the worker, on the caller's copy of the state, which the caller
// then publishes. The texts hold only ids from `allMods`, so equal sizes mean none is missing:
// with 1,000 mods and 990 texts, ten are made.
void ModsGridSearchController::indexMissing(ModsGridSearchState& state) {
    if (state.modSearchIndices.size() == state.allMods.size()) return;
    for (const Mod& mod : state.allMods) {
        if (state.modSearchIndices.contains(mod.id())) continue;
        state.modSearchIndices.insert(mod.id(), buildModSearchText(mod));
        // Recorded along with the text; without this the next build would take the text for stale
        // and make it again.
        indexedAs_.insert(mod.id(), IndexedAs{displayedInfo(mod), mod.isEnabledOnUi()});
    }
}

// With a blank query the worker's merged texts alone give false, so their arrival does not rebuild
// the page.
bool ModsGridSearchController::updateShouldNotify(const ModsGridSearchState& previous,
                                                  const ModsGridSearchState& next) const {
    // Without a query the texts change nothing that is shown.
    const bool textsCount = !next.currentSearchQuery.trimmed().isEmpty();
    return previous.currentSearchQuery != next.currentSearchQuery ||
           (textsCount && previous.modSearchIndices != next.modSearchIndices) ||
           !sameModsInEveryField(previous.allMods, next.allMods) ||
           !sameModsInEveryField(previous.filteredMods, next.filteredMods);
}

// Missing texts are completed before filtering, else mods still waiting for the worker would be
// absent from the results. The query is stored as typed; trimming only decides whether it is
// blank.
void ModsGridSearchController::updateSearchQuery(const QString& query) {
    ModsGridSearchState next = state();
    next.currentSearchQuery = query;
    if (!query.trimmed().isEmpty()) indexMissing(next);
    next.filteredMods = filter(next.allMods, query, next.modSearchIndices);
    previous_ = next;
    setState(std::move(next));
}

QStringList ModsGridSearchController::historyWith(const QStringList& history, const QString& query) {
    return searchHistoryWith(history, query, searchHistoryLimit);
}

void ModsGridSearchController::submitSearchQuery() {
    const QString query = state().currentSearchQuery;
    if (query.trimmed().isEmpty()) return;
    // The history is extended from the settings handed to the callback, not from a copy read
    // earlier, so a change made in between is kept.
    container().notifier(appSettings).updateUnawaited([query](const Settings& settings) {
        Settings next = settings;
        next.modsSearchHistory = historyWith(settings.modsSearchHistory, query);
        return next;
    });
}

// Run after a chip of the group has changed: stores the group's choice, then filters the stored
// list again under the same query. If the same mods remain, `updateShouldNotify` sees no
// difference.
void ModsGridSearchController::filtersChanged(const QString& groupId) {
    filters_->maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
    ModsGridSearchState next = state();
    if (!next.currentSearchQuery.trimmed().isEmpty()) indexMissing(next);
    next.filteredMods = filter(next.allMods, next.currentSearchQuery, next.modSearchIndices);
    previous_ = next;
    setState(std::move(next));
}

// Suggestions come from all mods, not the filtered ones, so a query already typed does not narrow
// what is offered.
QList<SearchFieldMeta> ModsGridSearchController::searchFieldsMeta() const {
    QList<SearchFieldMeta> metas;
    const QList<Mod> mods = state().allMods;
    for (const SearchField<Mod>& field : fields_) metas.append(field.toMeta(mods));
    return metas;
}

// The query runs first and the chips narrow its result, so a mod has to pass both. The key
// function has to give the id under which `texts` stores each entry.
QList<Mod> ModsGridSearchController::filter(const QList<Mod>& mods, const QString& query,
                                            const QHash<QString, QString>& texts) const {
    static const std::function<QString(const Mod&)> keyOf = [](const Mod& mod) { return mod.id(); };
    return filters_->applyChipFilters(applyQuery(mods, query, fieldsByKey_, texts, keyOf));
}

const NotifierProvider<ModsGridSearchController> modsGridSearchControllerProvider(
    QStringLiteral("modsGridSearchControllerProvider"));
