/*
 * Works out what the factions page shows from the merged list, the filters, the search query and
 * the stored page settings. build watches the inputs, prepares filters and search index, and
 * produces the state through filtered. Changes then take one of two routes. The query and the
 * filters live in this object, and changing them calls refilter, which reuses the list of the
 * current state. View mode, sorting and the spawn choices are written to the app settings instead,
 * and come back through the watched inputs into another build. Nothing may call refilter or
 * searchFieldsMeta before the first build, as both read its state.
 */
#include "faction_viewer/faction_viewer_controller.h"

#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "widgets/filter_engine/filter_group_persistence.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <QSet>

#include <algorithm>

namespace {

// The pointer to member lets one helper serve all the doctrine search fields. A faction without a
// doctrine yields no value, not 0, so it can be told apart from one whose value is 0.
std::optional<double> doctrineValue(const Faction& faction, qint64 FactionDoctrine::*member) {
    if (!faction.doctrine) return std::nullopt;
    return double((*faction.doctrine).*member);
}

// The help texts are translated when this runs, so the list has to be made again after a change of
// language; createFilters does that.
QList<SearchField<Faction>> factionSearchFields() {
    using Field = SearchField<Faction>;
    QList<Field> fields;
    fields.append(Field::string(QStringLiteral("id"), appText("factions.search.id"_msg),
                                [](const Faction& f) { return std::optional(f.id); }));
    Field name;
    name.key = QStringLiteral("name");
    name.description = appText("factions.search.name"_msg);
    name.valueSuggestions = [](const QList<Faction>& items) {
        // The set removes names shared by several factions, and the sort is needed because a QSet
        // has no stable order.
        QSet<QString> names;
        for (const Faction& faction : items) names.insert(faction.displayName);
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    name.matcher = [](const Faction& faction, DslOperator op, const QString& value) {
        // Text has no order to compare by here, so an operator other than equals matches nothing.
        if (op != DslOperator::equals) return false;
        const QString wanted = value.toLower();
        // Part of either name is enough: "heg" finds "Hegemony". A faction without a long name is
        // judged by the short one alone.
        return faction.displayName.toLower().contains(wanted) ||
               (faction.displayNameLong && faction.displayNameLong->toLower().contains(wanted));
    };
    fields.append(std::move(name));
    Field source;
    source.key = QStringLiteral("source");
    source.description = appText("factions.search.source"_msg);
    source.valueSuggestions = [](const QList<Faction>& items) {
        QSet<QString> names;
        for (const Faction& faction : items) {
            for (const FactionSource& entry : faction.sources) names.insert(entry.name);
        }
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    source.matcher = [](const Faction& faction, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        return std::any_of(faction.sources.cbegin(), faction.sources.cend(), [&](const FactionSource& entry) {
            // The whole name has to match, apart from case: "big" does not find a source named
            // "Big Mod", unlike in the name field. One matching source is enough, so a faction is
            // also found through a mod that merely patches it.
            return entry.name.compare(value, Qt::CaseInsensitive) == 0;
        });
    };
    fields.append(std::move(source));
    fields.append(Field::numeric(QStringLiteral("ships"), appText("factions.search.ships"_msg),
                                 [](const Faction& f) { return std::optional(double(f.knownShipIds.size())); }));
    fields.append(Field::numeric(QStringLiteral("weapons"), appText("factions.search.weapons"_msg),
                                 [](const Faction& f) { return std::optional(double(f.knownWeaponIds.size())); }));
    fields.append(Field::numeric(QStringLiteral("fighters"), appText("factions.search.fighters"_msg),
                                 [](const Faction& f) { return std::optional(double(f.knownFighterIds.size())); }));
    Field hidden;
    hidden.key = QStringLiteral("hidden");
    hidden.description = appText("factions.search.hidden"_msg);
    hidden.valueSuggestions = [](const QList<Faction>&) {
        return QStringList{QStringLiteral("true"), QStringLiteral("false")};
    };
    hidden.matcher = [](const Faction& faction, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        // Anything but "true" is taken as false, so "no" lists the visible factions just as
        // "false" does.
        const bool wantHidden = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        // The data stores the opposite of what the field asks: a faction is hidden when it is not
        // shown in the intel tab.
        return wantHidden ? !faction.showInIntelTab : faction.showInIntelTab;
    };
    fields.append(std::move(hidden));
    const auto doctrineField = [&](const char* key, const QString& help, qint64 FactionDoctrine::*member) {
        // `member` is captured by value because the getter is stored in the field and outlives
        // this call.
        fields.append(Field::numeric(QString::fromLatin1(key), help,
                                     [member](const Faction& f) { return doctrineValue(f, member); }));
    };
    doctrineField("aggression", appText("factions.search.aggression"_msg), &FactionDoctrine::aggression);
    doctrineField("warships", appText("factions.search.warships"_msg), &FactionDoctrine::warships);
    doctrineField("carriers", appText("factions.search.carriers"_msg), &FactionDoctrine::carriers);
    doctrineField("phase", appText("factions.search.phase"_msg), &FactionDoctrine::phaseShips);
    doctrineField("fleetsize", appText("factions.search.fleetsize"_msg), &FactionDoctrine::numShips);
    doctrineField("shipsize", appText("factions.search.shipsize"_msg), &FactionDoctrine::shipSize);
    doctrineField("officerquality", appText("factions.search.officerquality"_msg), &FactionDoctrine::officerQuality);
    doctrineField("shipquality", appText("factions.search.shipquality"_msg), &FactionDoctrine::shipQuality);
    return fields;
}

// The text the free search runs on, stored in lower case so that the work is done once per list
// and not once per query.
QString factionIndexText(const Faction& faction) {
    QStringList parts{faction.id, faction.displayName};
    if (faction.displayNameLong) parts.append(*faction.displayNameLong);
    if (faction.displayNameWithArticle) parts.append(*faction.displayNameWithArticle);
    parts.append(faction.sourceNames());
    // The line break keeps neighbouring parts apart: without it, id "ab" and name "cd" would be
    // found by "bc", which is in neither.
    return parts.join(QLatin1Char('\n')).toLower();
}

QString factionChipValue(const Faction& faction) {
    return faction.sources.isEmpty() ? appText("factions.filter.unknownSource"_msg) : faction.sources.first().name;
}

// Names all sources, so a faction touched by two mods can be picked through either of them.
QStringList factionChipValues(const Faction& faction) {
    QStringList names;
    for (const FactionSource& source : faction.sources) names.append(source.name);
    return names;
}

// Awaited so that a failed write of the settings file is logged, not lost.
QCoro::Task<> storeFactionViewerState(ProviderContainer& container,
                                      std::function<void(FactionViewerStatePersisted&)> change) {
    // Kept in the coroutine's frame, so it lasts across the co_await below until the write has
    // ended.
    const ProviderComputationHold hold = container.holdWhileRunning();
    try {
        // The change is applied to the settings passed in, not to the page's state, so a field
        // stored in the meantime is not overwritten with an older value. `change` is captured by
        // value, as the caller may have returned by then.
        auto updating = container.notifier(appSettings).update([change](const Settings& settings) {
            Settings next = settings;
            // The whole record is read and written back: a stored field of the wrong type returns
            // to its default, and a key this struct does not know is dropped.
            FactionViewerStatePersisted persisted = FactionViewerStatePersisted::fromJson(settings.factionViewerState);
            change(persisted);
            next.factionViewerState = persisted.toJson();
            return next;
        });
        // Awaiting inside the try brings a failure of the write into the catch below. persist
        // drops the task, so an exception that left this coroutine would reach nobody.
        co_await updating;
    } catch (...) {
        Fimber::w(QStringLiteral("Saving the factions page state failed."), std::current_exception());
    }
}

// Enums are stored by member name. A missing key, a value that is not text and an unknown name all
// give `fallback`, so renaming a member quietly resets what users have stored.
template <class E>
E enumField(const Json& json, const char* key, E fallback) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return fallback;
    const QString name = fromStd(found->get<std::string>());
    for (const auto& member : EnumTable<E>::members) {
        if (name == QLatin1String(member.name)) return member.value;
    }
    return fallback;
}

}  // namespace

QString factionGallerySortLabel(FactionGallerySortField field) {
    // No default case, so the compiler can warn when a new sort field has no label; the empty text
    // after the switch is for a value outside the enum.
    switch (field) {
    case FactionGallerySortField::name: return QStringLiteral("Name");
    case FactionGallerySortField::ships: return QStringLiteral("Ships");
    case FactionGallerySortField::weapons: return QStringLiteral("Weapons");
    case FactionGallerySortField::aggression: return QStringLiteral("Aggression");
    case FactionGallerySortField::shipQuality: return QStringLiteral("Ship Quality");
    case FactionGallerySortField::officerQuality: return QStringLiteral("Officer Quality");
    case FactionGallerySortField::source: return QStringLiteral("Source");
    }
    return {};
}

// Reads field by field, so one damaged entry does not cost the others. Missing or non-object JSON
// gives a default record.
FactionViewerStatePersisted FactionViewerStatePersisted::fromJson(const std::optional<Json>& json) {
    FactionViewerStatePersisted persisted;
    if (!json || !json->is_object()) return persisted;
    // Callers pass the freshly built record's own value as the fallback, which keeps the defaults
    // in one place, the struct.
    const auto flag = [&](const char* key, bool fallback) {
        const auto found = json->find(key);
        return found != json->end() && found->is_boolean() ? found->get<bool>() : fallback;
    };
    persisted.viewMode = enumField(*json, "viewMode", persisted.viewMode);
    persisted.showFilters = flag("showFilters", persisted.showFilters);
    persisted.gallerySortField = enumField(*json, "gallerySortField", persisted.gallerySortField);
    persisted.gallerySortAscending = flag("gallerySortAscending", persisted.gallerySortAscending);
    const auto key = json->find("spawnFactionKey");
    // toJson may have stored null for no faction; that is not a string, so the field then stays as
    // constructed.
    if (key != json->end() && key->is_string()) persisted.spawnFactionKey = fromStd(key->get<std::string>());
    const auto role = json->find("spawnRole");
    if (role != json->end() && role->is_string()) persisted.spawnRole = fromStd(role->get<std::string>());
    return persisted;
}

// The keys must be the ones fromJson looks up: a key changed on one side alone would silently lose
// the stored value.
Json FactionViewerStatePersisted::toJson() const {
    Json json = Json::object();
    json["viewMode"] = toStd(enumName(viewMode));
    json["showFilters"] = showFilters;
    json["gallerySortField"] = toStd(enumName(gallerySortField));
    json["gallerySortAscending"] = gallerySortAscending;
    json["spawnFactionKey"] = optionalTextToJson(spawnFactionKey);
    json["spawnRole"] = toStd(spawnRole);
    return json;
}

// The watched values the page depends on; a change in one of them leads to a new build.
FactionViewerInputs watchAppFactionViewerInputs(Ref& ref) {
    FactionViewerInputs inputs;
    inputs.persisted = ref.watch(settingsSelector<&Settings::factionViewerState>());
    inputs.onlyEnabledMods = ref.watch(onlyEnabledModsProvider);
    inputs.isLoading = ref.watch(isLoadingFactionsList);
    // Must come after the flag has been read, because the flag selects which merged list is
    // watched.
    inputs.factions = ref.watch(mergedFactionListProvider(inputs.onlyEnabledMods));
    return inputs;
}

FactionViewerController::FactionViewerController(FactionViewerInputsWatcher inputs) : inputs_(std::move(inputs)) {}

// Makes everything that holds translated text: filter groups and search fields. It runs through
// makeFiltersInLanguage in build, not on its own.
void FactionViewerController::createFilters(Ref& ref) {
    // The predicate lets every faction through: the field serves as the switch, and filtered reads
    // its value and applies the rule itself. The switch starts on although its default is off, so
    // the initial and the default value must not be mixed up.
    hideHidden_ = std::make_shared<BoolField<Faction>>(
        QStringLiteral("hideHidden"), appText("factions.filter.hideHidden"_msg), [](const Faction&) { return true; },
        BoolField<Faction>::Options{
            .tooltip = appText("factions.filter.hideHiddenTooltip"_msg), .defaultValue = false, .initialValue = true});
    hideModOnly_ = std::make_shared<BoolField<Faction>>(
        QStringLiteral("hideModOnly"), appText("factions.filter.hideModOnly"_msg), [](const Faction&) { return true; });
    using Chips = ChipFilterGroup<Faction>;
    QList<std::shared_ptr<FilterGroup<Faction>>> groups;
    groups.append(std::make_shared<CompositeFilterGroup<Faction>>(
        QStringLiteral("visibility"), appText("factions.filter.visibility"_msg),
        QList<std::shared_ptr<FilterField<Faction>>>{hideHidden_, hideModOnly_}));
    // The id "source" is used again by setChipSelections, and the two have to agree.
    groups.append(std::make_shared<Chips>(QStringLiteral("source"), appText("factions.filter.source"_msg),
                                          factionChipValue, Chips::Options{.valuesGetter = factionChipValues}));
    filters_ = std::make_unique<FilterScopeController<Faction>>(
        std::move(groups), FilterScope{QStringLiteral("factions"), QStringLiteral("main")});
    // Needs the finished groups to restore into. Stored chip selections are completed later, in
    // build, when the factions are known.
    filters_->loadPersisted(*ref.read(filterGroupPersistenceProvider));
    searchFields_ = factionSearchFields();
    // The field keys are fixed, so another run replaces the entries and leaves no old translation
    // behind.
    for (const SearchField<Faction>& field : searchFields_) fieldsByKey_.insert(field.key, field);
}

// The one place where the visible list is made, used by build and refilter alike. searchIndex_
// must already belong to `all`, which build sees to before calling.
QList<Faction> FactionViewerController::filtered(const QList<Faction>& all, const QString& query,
                                                 FactionViewMode mode) {
    const bool hideHidden = hideHidden_->value();
    const bool hideModOnly = hideModOnly_->value();
    // The two visibility rules, run by the pipeline alongside the filter groups. With both
    // switches off the list passes unchanged.
    const auto pageRules = [&](const QList<Faction>& items) {
        QList<Faction> kept;
        kept.reserve(items.size());
        for (const Faction& faction : items) {
            if (hideHidden && !faction.showInIntelTab) continue;
            if (hideModOnly && faction.isModOnly()) continue;
            kept.append(faction);
        }
        return kept;
    };
    // In the spawn-weights view the query belongs to that view's own table.
    const QString effective = mode == FactionViewMode::spawnWeights ? QString() : query;
    // The key function must return the key build used to fill searchIndex_, otherwise a faction's
    // text would not be found.
    return runViewerFilterPipeline<Faction>(all, *filters_, pageRules, effective, fieldsByKey_, searchIndex_,
                                            [](const Faction& f) { return f.mergeKey; })
        .filtered;
}

FactionViewerState FactionViewerController::build(Ref& ref) {
    // Comes first, since the rest of build uses filters_ and the switches. Watching the language
    // here makes a change of it run build again.
    makeFiltersInLanguage(
        ref.watch(appliedLanguageProvider), filtersLanguage_, filters_, [&] { createFilters(ref); }, hideHidden_,
        hideModOnly_);
    const FactionViewerInputs inputs = inputs_(ref);
    FactionViewerState state;
    state.persisted = FactionViewerStatePersisted::fromJson(inputs.persisted);
    // Replaces a missing list with an empty one, so allFactions is not null and refilter and
    // searchFieldsMeta can dereference it without a check.
    state.allFactions = inputs.factions ? inputs.factions : std::make_shared<const QList<Faction>>();
    // The restored "source" selections join the group once their values exist.
    filters_->applyPendingChipMerge(*state.allFactions);
    // Compares the list objects, not their contents: the merged list is replaced and not modified,
    // so the same pointer means the index is still right. Holding the old list in indexedList_
    // also prevents a new one from appearing at its address.
    if (indexedList_ != state.allFactions) {
        // Emptied first, or factions that are no longer in the list would keep their entries.
        searchIndex_.clear();
        for (const Faction& faction : *state.allFactions)
            searchIndex_.insert(faction.mergeKey, factionIndexText(faction));
        indexedList_ = state.allFactions;
    }
    // The query is kept in a member because the state is built from scratch here; that way the
    // search survives a change of settings or mods.
    state.searchQuery = query_;
    state.isLoading = inputs.isLoading;
    state.onlyEnabledMods = inputs.onlyEnabledMods;
    state.filteredFactions = filtered(*state.allFactions, query_, state.persisted.viewMode);
    return state;
}

// Applies a changed query or filter to the list already in the state, with no new merge or index.
// Callers change query_ or filters_ first, then call this.
void FactionViewerController::refilter() {
    FactionViewerState next = state();
    next.searchQuery = query_;
    next.filteredFactions = filtered(*next.allFactions, query_, next.persisted.viewMode);
    setState(std::move(next));
}

void FactionViewerController::updateSearchQuery(const QString& query) {
    query_ = query;
    refilter();
}

// Adds the query to the search history; what is shown does not change. A query of nothing but
// spaces is not stored. The trimming affects the history alone, and query_ stays as typed.
void FactionViewerController::submitSearchQuery() {
    const QString query = query_.trimmed();
    if (query.isEmpty()) return;
    container().notifier(appSettings).updateUnawaited([query](const Settings& settings) {
        Settings next = settings;
        // Starts from the history in the settings passed in, so an entry added just before is not
        // lost.
        next.factionSearchHistory = searchHistoryWith(settings.factionSearchHistory, query);
        return next;
    });
}

// Stored as an app setting of its own, outside the persisted page state, and not set in the state
// here.
void FactionViewerController::setOnlyEnabledMods(bool value) {
    container().notifier(appSettings).updateUnawaited([value](const Settings& settings) {
        Settings next = settings;
        next.onlyEnabledMods = value;
        return next;
    });
}

// Starts the write and returns at once. The dropped task is harmless to the caller, as
// storeFactionViewerState catches its own failures. The visible state changes when the new
// settings reach build.
void FactionViewerController::persist(std::function<void(FactionViewerStatePersisted&)> change) {
    storeFactionViewerState(container(), std::move(change));
}

void FactionViewerController::setViewMode(FactionViewMode mode) {
    persist([mode](FactionViewerStatePersisted& p) { p.viewMode = mode; });
}

void FactionViewerController::toggleShowFilters() {
    // The new value is worked out from the state the user sees and then stored as it is, so the
    // callback does not depend on what it finds in the settings.
    const bool value = !state().persisted.showFilters;
    persist([value](FactionViewerStatePersisted& p) { p.showFilters = value; });
}

void FactionViewerController::setGallerySortField(FactionGallerySortField field) {
    persist([field](FactionViewerStatePersisted& p) { p.gallerySortField = field; });
}

void FactionViewerController::toggleGallerySortDirection() {
    const bool value = !state().persisted.gallerySortAscending;
    persist([value](FactionViewerStatePersisted& p) { p.gallerySortAscending = value; });
}

void FactionViewerController::setSpawnRole(const QString& role) {
    persist([role](FactionViewerStatePersisted& p) { p.spawnRole = role; });
}

// An empty `key` clears the choice, which toJson stores as null.
void FactionViewerController::setSpawnFaction(const std::optional<QString>& key) {
    persist([key](FactionViewerStatePersisted& p) { p.spawnFactionKey = key; });
}

void FactionViewerController::showSpawnWeightsFor(const QString& key) {
    // Both fields change in one write, so the spawn-weights view does not appear for a moment with
    // the previously chosen faction.
    persist([key](FactionViewerStatePersisted& p) {
        p.viewMode = FactionViewMode::spawnWeights;
        p.spawnFactionKey = key;
    });
}

void FactionViewerController::setChipSelections(const ChipSelections& selections) {
    filters_->setChipSelections(QStringLiteral("source"), selections);
    refilter();
}

void FactionViewerController::onGroupChanged(const QString& groupId) {
    // Given to the persistence before the refresh; the group id tells the controller which group
    // was touched.
    filters_->maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
    refilter();
}

// Clears the filter groups but leaves query_ alone, so a search in progress still narrows the
// list.
void FactionViewerController::clearAllFilters() {
    filters_->clearAll();
    refilter();
}

QList<SearchFieldMeta> FactionViewerController::searchFieldsMeta() const {
    QList<SearchFieldMeta> metas;
    // Suggestions come from all factions, not the filtered ones; otherwise the current query would
    // remove the very values the user might switch to.
    const QList<Faction>& items = *state().allFactions;
    for (const SearchField<Faction>& field : searchFields_) metas.append(field.toMeta(items));
    return metas;
}

// Works on its own copy of the list, so the caller's order, and the shared list behind it, stay
// untouched.
QList<Faction> FactionViewerController::sortForGallery(QList<Faction> factions, FactionGallerySortField field,
                                                       bool ascending) {
    const auto doctrine = [](const Faction& f, qint64 FactionDoctrine::*member) {
        // For sorting, a missing doctrine counts as 0 and the faction lines up with the real
        // zeros; the search fields treat it as having no value.
        return f.doctrine ? (*f.doctrine).*member : 0;
    };
    const auto number = [&](const Faction& f) -> qint64 {
        switch (field) {
        case FactionGallerySortField::ships: return f.knownShipIds.size();
        case FactionGallerySortField::weapons: return f.knownWeaponIds.size();
        case FactionGallerySortField::aggression: return doctrine(f, &FactionDoctrine::aggression);
        case FactionGallerySortField::shipQuality: return doctrine(f, &FactionDoctrine::shipQuality);
        case FactionGallerySortField::officerQuality: return doctrine(f, &FactionDoctrine::officerQuality);
        // Name and source end up here in theory, but they are compared as text below and do not
        // use this number.
        default: return 0;
        }
    };
    const bool byText = field == FactionGallerySortField::name || field == FactionGallerySortField::source;
    QList<QPair<QString, qsizetype>> texts;
    const auto textOf = [&](const Faction& f) {
        // Sorting by source uses the text of all source names, not just the first, and ignores
        // case.
        return field == FactionGallerySortField::name ? f.displayName.toLower() : f.sourceNames().toLower();
    };
    // Descending order swaps the operands instead of negating the result. Two factions with 5
    // ships each then compare as 5 < 5, false both ways, which std::stable_sort requires of equal
    // items; negation would claim each comes before the other. Ties thus keep their incoming order
    // in both directions.
    std::stable_sort(factions.begin(), factions.end(), [&](const Faction& a, const Faction& b) {
        const Faction& first = ascending ? a : b;
        const Faction& second = ascending ? b : a;
        if (byText) return textOf(first) < textOf(second);
        return number(first) < number(second);
    });
    return factions;
}

const NotifierProvider<FactionViewerController> factionViewerControllerProvider(
    QStringLiteral("factionViewerControllerProvider"));
