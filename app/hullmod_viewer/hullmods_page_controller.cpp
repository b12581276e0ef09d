/*
 * Turns the hull mod list, the mods and the loading flag into the state the hull mods page shows,
 * and handles its filters, search and switches. A build makes sure the filters exist in the
 * current language, refreshes the search texts and runs `filtered`; changes to the query or the
 * filters run `filtered` again on the current state. Build and user actions alike store their
 * result in `previous_`, from which the next build goes on, so the query and the switches outlast
 * a change of the list. The switches and the submitted queries also go to the settings.
 */
#include "hullmod_viewer/hullmods_page_controller.h"

#include "descriptions/descriptions_manager.h"
#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "widgets/filter_engine/filter_group_persistence.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <QSet>

#include <algorithm>

namespace {

// Splits at commas, trims and drops empty pieces: "a, ,b" gives a and b. No text gives no pieces.
QStringList hullmodCommaPieces(const std::optional<QString>& text) {
    QStringList pieces;
    if (!text) return pieces;
    for (const QString& piece : text->split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) pieces.append(trimmed);
    }
    return pieces;
}

// An absent cost stays absent instead of turning into 0, which a numeric search would take for a
// real cost.
std::optional<double> hullmodNumber(const std::optional<qint64>& value) {
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

// "Vanilla" is the chip's value, not its label: createFilters compares against this same text to
// translate it and to sort it first, so the two must match.
QString hullmodChipMod(const Hullmod& hullmod) { return hullmodModName(hullmod).value_or(QStringLiteral("Vanilla")); }

// Each key is the name under which createFilters files the field for the search. The descriptions
// are in the language current at this call, so the fields are made again along with the filters.
QList<SearchField<Hullmod>> hullmodSearchFields() {
    using Field = SearchField<Hullmod>;
    QList<Field> fields;
    fields.append(Field::string(QStringLiteral("tier"), appText("hullmods.search.tier"_msg),
                                [](const Hullmod& h) -> std::optional<QString> {
                                    // The tier is a number but is offered as text; a hull mod
                                    // without one has no value for this field.
                                    return h.tier ? std::optional(QString::number(*h.tier)) : std::nullopt;
                                }));
    fields.append(Field::string(QStringLiteral("tech"), appText("hullmods.search.tech"_msg),
                                [](const Hullmod& h) { return h.techManufacturer; }));
    Field mod;
    // Put together by hand because it needs its own matcher, which looks for a part of the name,
    // and its own suggestions.
    mod.key = QStringLiteral("mod");
    mod.description = appText("hullmods.search.mod"_msg);
    mod.valueSuggestions = [](const QList<Hullmod>& items) {
        // Many hull mods share a mod, so the set leaves each name once.
        QSet<QString> names;
        for (const Hullmod& hullmod : items) {
            if (const auto name = hullmodModName(hullmod)) names.insert(*name);
        }
        // A QSet has no fixed order; sorting keeps the suggestions in the same order each time.
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    mod.matcher = [](const Hullmod& hullmod, DslOperator op, const QString& value) {
        // Only equality has a meaning for names; with another operator nothing matches.
        if (op != DslOperator::equals) return false;
        const std::optional<QString> name = hullmodModName(hullmod);
        // Ignores case and accepts a part of the name: "pack" finds "Ship Pack". Hull mods of the
        // game core have no mod name and do not match, whatever the value.
        return name && name->toLower().contains(value.toLower());
    };
    fields.append(std::move(mod));
    fields.append(Field::multiValue(QStringLiteral("tag"), appText("hullmods.search.tag"_msg),
                                    [](const Hullmod& h) { return std::optional(hullmodCommaPieces(h.tags)); }));
    fields.append(Field::multiValue(QStringLiteral("uitag"), appText("hullmods.search.uitag"_msg),
                                    [](const Hullmod& h) { return std::optional(hullmodCommaPieces(h.uiTags)); }));
    fields.append(Field::numeric(QStringLiteral("rarity"), appText("hullmods.search.rarity"_msg),
                                 [](const Hullmod& h) { return h.rarity; }));
    fields.append(Field::numeric(QStringLiteral("value"), appText("hullmods.search.value"_msg),
                                 [](const Hullmod& h) { return h.baseValue; }));
    fields.append(Field::numeric(QStringLiteral("costfrigate"), appText("hullmods.search.costfrigate"_msg),
                                 [](const Hullmod& h) { return hullmodNumber(h.costFrigate); }));
    fields.append(Field::numeric(QStringLiteral("costdest"), appText("hullmods.search.costdest"_msg),
                                 [](const Hullmod& h) { return hullmodNumber(h.costDest); }));
    fields.append(Field::numeric(QStringLiteral("costcruiser"), appText("hullmods.search.costcruiser"_msg),
                                 [](const Hullmod& h) { return hullmodNumber(h.costCruiser); }));
    fields.append(Field::numeric(QStringLiteral("costcapital"), appText("hullmods.search.costcapital"_msg),
                                 [](const Hullmod& h) { return hullmodNumber(h.costCapital); }));
    return fields;
}

// Awaited so that a failed write of the settings file is logged, not lost.
QCoro::Task<> storeHullmodsPageSwitches(ProviderContainer& container, HullmodsPageStatePersisted persisted) {
    const ProviderComputationHold hold = container.holdWhileRunning();
    try {
        // The change is applied to the settings handed to the updater, not to a copy read earlier,
        // so it does not put back old values of other settings. `persisted` is captured by value
        // because the coroutine can go on after its caller has returned.
        auto updating = container.notifier(appSettings).update([persisted](const Settings& settings) {
            Settings next = settings;
            next.hullmodsPageState = mergedViewerPageSwitches(settings.hullmodsPageState, persisted.toJson());
            return next;
        });
        co_await updating;
    } catch (...) {
        // The caller drops the task, so an exception let out of here would reach nobody.
        Fimber::w(QStringLiteral("Saving the hull mods page switches failed."), std::current_exception());
    }
}

}  // namespace

// Accepts whatever the settings hold: without an object the struct's own defaults stand.
HullmodsPageStatePersisted HullmodsPageStatePersisted::fromJson(const std::optional<Json>& json) {
    HullmodsPageStatePersisted persisted;
    if (!json || !json->is_object()) return persisted;
    const auto flag = [&](const char* key) {
        const auto found = json->find(key);
        // A missing key or a value of another type reads as false, so "splitPane": 1 leaves the
        // switch off. The type test keeps get<bool> from throwing.
        return found != json->end() && found->is_boolean() && found->get<bool>();
    };
    persisted.splitPane = flag("splitPane");
    persisted.useContainFit = flag("useContainFit");
    persisted.showFilters = flag("showFilters");
    return persisted;
}

// Writes the keys that fromJson reads; a renamed key would lose the stored switch.
Json HullmodsPageStatePersisted::toJson() const {
    Json json = Json::object();
    json["splitPane"] = splitPane;
    json["useContainFit"] = useContainFit;
    json["showFilters"] = showFilters;
    return json;
}

// Showing all spoilers lets every hull mod through without a look at its tags. Otherwise either of
// the two tags is enough to hide it.
bool hullmodMatchesSpoilerLevel(const Hullmod& hullmod, HullmodSpoilerLevel level) {
    if (level == HullmodSpoilerLevel::showAllSpoilers) return true;
    const QSet<QString>& tags = hullmod.tagsAsSet();
    return !tags.contains(QStringLiteral("codex_unlockable")) &&
           !tags.contains(QStringLiteral("codex_require_related"));
}

// Nullopt means the game core and nothing else, since a mod without a name is given by its id.
std::optional<QString> hullmodModName(const Hullmod& hullmod) {
    const auto& variant = hullmod.modVariant();
    if (!variant) return std::nullopt;
    return variant->modInfo.name ? *variant->modInfo.name : variant->modInfo.id;
}

HullmodsPageInputs watchAppHullmodsPageInputs(Ref& ref) {
    // Only so the page builds again when descriptions arrive.
    ref.watch(descriptionsNotifierProvider);
    HullmodsPageInputs inputs;
    // Left unset while the list has no value yet; build then works with an empty list.
    if (const QList<Hullmod>* list = ref.watch(hullmodListNotifierProvider).valueOrNull()) inputs.hullmods = *list;
    inputs.mods = ref.watch(ModState::mods);
    inputs.isLoading = ref.watch(isLoadingHullmodsList);
    return inputs;
}

HullmodsPageController::HullmodsPageController(HullmodsPageInputsWatcher inputs) : inputs_(std::move(inputs)) {}

// Makes the filters, their groups and the search fields from scratch. Their labels are fixed when
// they are made, so another language needs new objects. The fields are stored as members as well
// as in the groups because `filtered` reads their values directly.
void HullmodsPageController::createFilters(Ref& ref) {
    // The matcher accepts everything because the real test is in `filtered`: whether a mod is
    // enabled is known from `mods_`, not from the hull mod. The same holds for the hidden and
    // spoiler fields below, whose rules are applied there in one pass.
    showEnabledField_ = std::make_shared<BoolField<Hullmod>>(
        QStringLiteral("showEnabled"), appText("hullmods.filter.showEnabled"_msg), [](const Hullmod&) { return true; },
        BoolField<Hullmod>::Options{.tooltip = appText("hullmods.filter.showEnabledTooltip"_msg)});
    // Being on means that nothing is held back, yet the field starts off, so hidden hull mods are
    // left out at first.
    showHiddenField_ = std::make_shared<BoolField<Hullmod>>(
        QStringLiteral("showHidden"), appText("hullmods.filter.showHidden"_msg), [](const Hullmod&) { return true; },
        BoolField<Hullmod>::Options{
            .tooltip = appText("hullmods.filter.showHiddenTooltip"_msg), .defaultValue = true, .initialValue = false});
    // The inactive value is the level at which hullmodMatchesSpoilerLevel rejects nothing; the
    // default, by contrast, does hide hull mods.
    spoilerField_ =
        std::make_shared<EnumField<Hullmod, HullmodSpoilerLevel>>(EnumField<Hullmod, HullmodSpoilerLevel>::Parts{
            .defaultValue = HullmodSpoilerLevel::noSpoilers,
            .inactiveValue = HullmodSpoilerLevel::showAllSpoilers,
            .label = appText("hullmods.filter.spoilers"_msg),
            .options = {HullmodSpoilerLevel::noSpoilers, HullmodSpoilerLevel::showAllSpoilers},
            .matcher = [](const Hullmod&, HullmodSpoilerLevel) { return true; },
            .optionLabel =
                [](HullmodSpoilerLevel level) {
                    return level == HullmodSpoilerLevel::noSpoilers ? appText("hullmods.filter.noSpoilers"_msg)
                                                                    : appText("hullmods.filter.showAllSpoilers"_msg);
                },
            .optionTooltip = [](HullmodSpoilerLevel level) -> std::optional<QString> {
                return level == HullmodSpoilerLevel::noSpoilers ? appText("hullmods.filter.noSpoilersTooltip"_msg)
                                                                : appText("hullmods.filter.showAllSpoilersTooltip"_msg);
            },
            .optionIcon = {}});
    using Chips = ChipFilterGroup<Hullmod>;
    QList<std::shared_ptr<FilterGroup<Hullmod>>> groups;
    // The group shares the field objects with the members, so a change made through the group is
    // what `filtered` sees.
    groups.append(std::make_shared<CompositeFilterGroup<Hullmod>>(
        QStringLiteral("general"), appText("hullmods.filter.general"_msg),
        QList<std::shared_ptr<FilterField<Hullmod>>>{showEnabledField_, showHiddenField_, spoilerField_}));
    // Stays untranslated as a value, so a selection means the same in every language; only the
    // displayed name is looked up.
    const QString vanilla = QStringLiteral("Vanilla");
    groups.append(std::make_shared<Chips>(QStringLiteral("mod"), appText("hullmods.filter.mod"_msg), hullmodChipMod,
                                          Chips::Options{.displayNameGetter =
                                                             [vanilla](const QString& value) {
                                                                 return value == vanilla
                                                                            ? appText("hullmods.filter.vanilla"_msg)
                                                                            : value;
                                                             },
                                                         .sortComparator =
                                                             [vanilla](const QString& a, const QString& b) {
                                                                 // When just one side is Vanilla, that side goes
                                                                 // first: "Alpha" against "Vanilla" gives false, the
                                                                 // reverse true. Two equal values fall through to `<`
                                                                 // and give false, as a sort comparator must.
                                                                 if ((a == vanilla) != (b == vanilla))
                                                                     return a == vanilla;
                                                                 return a < b;
                                                             }}));
    // Hull mods without a manufacturer share the empty text as their value.
    groups.append(std::make_shared<Chips>(QStringLiteral("techManufacturer"),
                                          appText("hullmods.filter.techManufacturer"_msg),
                                          [](const Hullmod& h) { return h.techManufacturer.value_or(QString()); }));
    // A hull mod can have several UI tags, so the single-value getter is only a filler and
    // valuesGetter supplies the values: "a, b" puts it under both a and b.
    groups.append(std::make_shared<Chips>(
        QStringLiteral("uiTags"), appText("hullmods.filter.uiTags"_msg), [](const Hullmod&) { return QString(); },
        Chips::Options{.valuesGetter = [](const Hullmod& h) { return hullmodCommaPieces(h.uiTags); }}));
    filters_ = std::make_unique<FilterScopeController<Hullmod>>(
        std::move(groups), FilterScope{QStringLiteral("hullmods"), QStringLiteral("main")});
    // Must follow the making of the groups, which receive the stored selections. Read and not
    // watched, so a change of the provider does not run build again.
    filters_->loadPersisted(*ref.read(filterGroupPersistenceProvider));
    searchFields_ = hullmodSearchFields();
    // The keys do not depend on the language, so on a later run each insert replaces the field of
    // the old language and none is left over.
    for (const SearchField<Hullmod>& field : searchFields_) searchFieldsByKey_.insert(field.key, field);
}

HullmodsPageState HullmodsPageController::build(Ref& ref) {
    // Has to come first, as the code below uses `filters_` and the three fields without a null
    // test. Watching the language makes a change of it run build again.
    makeFiltersInLanguage(
        ref.watch(appliedLanguageProvider), filtersLanguage_, filters_, [&] { createFilters(ref); }, showEnabledField_,
        showHiddenField_, spoilerField_);
    HullmodsPageInputs inputs = inputs_(ref);
    // Kept because `filtered` also runs outside build, after a filter or query change, when the
    // inputs are not at hand.
    mods_ = std::move(inputs.mods);
    const QList<Hullmod> list = inputs.hullmods.value_or(QList<Hullmod>{});
    // Comes before `filtered`, so that what it changes in the chips counts in this build.
    filters_->applyPendingChipMerge(list);
    // Compares the lists' shared storage, not their elements, so it costs the same for a list of
    // any length. `lastList_` holds on to that storage, so another list cannot turn up at the same
    // place. An equal list in storage of its own merely counts as new.
    const bool sameList = lastList_ && lastList_->isSharedWith(list) && lastList_->size() == list.size();
    // Making the search text of each hull mod is the costly part, so it is left out while the list
    // is the same and texts exist.
    if (!sameList || searchTexts_.texts.isEmpty()) {
        searchTexts_ = buildViewerSearchTexts(
            list, searchTexts_, [](const Hullmod& h) { return h.id; },
            [](const Hullmod& h) { return searchTextOf(h.toMap()); });
    }
    lastList_ = list;

    // Only the first build takes the switches from the settings; later ones go on from
    // `previous_`. The settings are read, not watched, so saving a switch does not cause a build.
    HullmodsPageState state = previous_.value_or(
        HullmodsPageState{.persisted = HullmodsPageStatePersisted::fromJson(ref.read(appSettings).hullmodsPageState)});
    state.allHullmods = list;
    state.hullmodSearchIndices = searchTexts_.texts;
    state.isLoading = inputs.isLoading;
    // The mods affect the result only through the show-enabled rule. With the same list and that
    // rule off, as when only descriptions or mods changed, the lists already in the state are
    // kept; with it on they are filtered again, since a mod may have been switched.
    if (!(sameList && previous_ && !showEnabledField_->value())) state = filtered(std::move(state));
    previous_ = state;
    return state;
}

// Computes both result lists from the list, query and search texts in `state` and from the
// members' filters and mods. Changes no member, so callers must store and publish the result.
HullmodsPageState HullmodsPageController::filtered(HullmodsPageState state) const {
    const bool onlyEnabled = showEnabledField_->value();
    const bool showHidden = showHiddenField_->value();
    const HullmodSpoilerLevel spoilers = spoilerField_->value();
    QHash<QString, bool> enabledMods;
    // Looked up by mod id once per hull mod below; the map spares a walk through all mods each
    // time.
    for (const Mod& mod : mods_) enabledMods.insert(mod.id(), mod.isEnabledOnUi());
    const auto pageRules = [&](const QList<Hullmod>& items) {
        QList<Hullmod> kept;
        kept.reserve(items.size());
        for (const Hullmod& hullmod : items) {
            // Hull mods of the game core have no variant and pass this rule. One whose mod is not
            // in the map counts as not enabled and is dropped.
            if (onlyEnabled && hullmod.modVariant() && !enabledMods.value(hullmod.modVariant()->modInfo.id, false)) {
                continue;
            }
            // Either flag is enough to hide, and an absent flag counts as not hidden.
            if (!showHidden && (hullmod.hidden.value_or(false) || hullmod.hiddenEverywhere.value_or(false))) continue;
            if (!hullmodMatchesSpoilerLevel(hullmod, spoilers)) continue;
            kept.append(hullmod);
        }
        return kept;
    };
    ViewerFilterResult<Hullmod> result = runViewerFilterPipeline<Hullmod>(
        state.allHullmods, *filters_, pageRules, state.currentSearchQuery, searchFieldsByKey_,
        state.hullmodSearchIndices, [](const Hullmod& h) { return h.id; });
    // Both stages are kept in the state: the list before the grid filter and the final one.
    state.hullmodsBeforeGridFilter = std::move(result.beforeGridFilter);
    state.filteredHullmods = std::move(result.filtered);
    return state;
}

// For use after a change to the filters; the query and switches in the current state stay as they
// are.
void HullmodsPageController::publishFiltered() {
    HullmodsPageState next = filtered(state());
    // Copied before `next` is moved into the state. Without it the next build could start from an
    // older state and bring back the old result.
    previous_ = next;
    setState(std::move(next));
}

void HullmodsPageController::updateSearchQuery(const QString& text) {
    HullmodsPageState next = state();
    // Set ahead of `filtered`, which takes the query from the state it is given.
    next.currentSearchQuery = text;
    next = filtered(std::move(next));
    previous_ = next;
    setState(std::move(next));
}

void HullmodsPageController::submitSearchQuery() {
    const QString query = state().currentSearchQuery;
    // Blank queries stay out of the history; others are passed on untrimmed, just as typed.
    if (query.trimmed().isEmpty()) return;
    // The query is captured by value, so the updater does not depend on this call's locals
    // whenever it runs.
    container().notifier(appSettings).updateUnawaited([query](const Settings& settings) {
        Settings next = settings;
        next.hullmodsSearchHistory = searchHistoryWith(settings.hullmodsSearchHistory, query);
        return next;
    });
}

void HullmodsPageController::persist(const HullmodsPageStatePersisted& persisted) {
    // Not awaited: the page need not wait for the write, and the coroutine logs a failure itself.
    storeHullmodsPageSwitches(container(), persisted);
}

// Flips the switch that `member` points to. No filtering is needed, since `filtered` does not look
// at the switches.
void HullmodsPageController::toggle(bool HullmodsPageStatePersisted::*member) {
    HullmodsPageState next = state();
    next.persisted.*member = !(next.persisted.*member);
    previous_ = next;
    // Taken before `next` is moved away on the following line.
    const HullmodsPageStatePersisted persisted = next.persisted;
    setState(std::move(next));
    persist(persisted);
}

void HullmodsPageController::toggleSplitPane() { toggle(&HullmodsPageStatePersisted::splitPane); }
void HullmodsPageController::toggleShowFilters() { toggle(&HullmodsPageStatePersisted::showFilters); }
void HullmodsPageController::toggleUseContainFit() { toggle(&HullmodsPageStatePersisted::useContainFit); }

void HullmodsPageController::clearAllFilters() {
    filters_->clearAll();
    publishFiltered();
}

void HullmodsPageController::onGroupChanged(const QString& groupId) {
    // The filter already has its new value when this is called. All groups are applied again,
    // whichever changed; `groupId` matters only for what is stored.
    publishFiltered();
    filters_->maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
}

void HullmodsPageController::setChipSelections(const ChipSelections& selections) {
    // "mod" is the id createFilters gives the group of mod chips.
    filters_->setChipSelections(QStringLiteral("mod"), selections);
    publishFiltered();
}

// The fields exist only once the first build has made them; before that this and the next getter
// answer false.
bool HullmodsPageController::showEnabled() const { return showEnabledField_ && showEnabledField_->value(); }
bool HullmodsPageController::showHidden() const { return showHiddenField_ && showHiddenField_->value(); }
HullmodSpoilerLevel HullmodsPageController::hullmodSpoilerLevel() const {
    // Before the first build this gives the same level as the field's default, so spoilers are not
    // shown early.
    return spoilerField_ ? spoilerField_->value() : HullmodSpoilerLevel::noSpoilers;
}

QList<SearchFieldMeta> HullmodsPageController::searchFieldsMeta() const {
    QList<SearchFieldMeta> metas;
    // The whole list, not the filtered one, so suggestions such as mod names do not shrink with
    // the current filters.
    const QList<Hullmod> items = state().allHullmods;
    for (const SearchField<Hullmod>& field : searchFields_) metas.append(field.toMeta(items));
    return metas;
}

const NotifierProvider<HullmodsPageController> hullmodsPageControllerProvider(
    QStringLiteral("hullmodsPageControllerProvider"));
