/*
 * Holds the state of the portraits page and works out which images each of its three panes shows.
 * `build` gathers lists, metadata, replacements and mods into a state, while the filter selections
 * live beside it in one scope per pane. `previous_` mirrors the last state: filter items point
 * into it, and the next `build` starts from it, so every change must update it along with the
 * state. A pane's images come from those items by filtering, sorting and searching, and are handed
 * out as positions in the list of all images.
 */
#include "portraits/portraits_page_controller.h"

#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "portraits/portrait_metadata_notifier.h"
#include "portraits/portrait_replacements.h"
#include "portraits/portraits_notifier.h"
#include "utils/search/mod_search.h"
#include "widgets/filter_engine/filter_group_persistence.h"

#include <QRegularExpression>

#include <algorithm>

const NotifierProvider<PortraitsPageController> portraitsPageControllerProvider(
    QStringLiteral("portraitsPageControllerProvider"));

namespace {

const QString vanillaSourceName = QStringLiteral("Vanilla");

// A mod whose name is missing or empty goes by its id, so its chip and its place in the sort never
// have a blank name.
QString portraitModName(const PortraitSource& variant) {
    if (!variant) return vanillaSourceName;
    return variant->modInfo.name && !variant->modInfo.name->isEmpty() ? *variant->modInfo.name : variant->modInfo.id;
}

// Metadata that names neither a faction nor a character says nothing.
const PortraitMetadata* knownMetadataOf(const PortraitMetadataMap& metadata, const QString& relativePath) {
    // The path is normalized first, since the metadata is looked up by normalized paths. Null
    // therefore means either no record or one that says nothing, and callers need not tell them
    // apart.
    const PortraitMetadata* found = metadata.find(normalizePortraitPath(relativePath));
    if (found == nullptr || (found->factions.isEmpty() && !found->portraitId)) return nullptr;
    return found;
}

// The filters are shown unless a stored boolean says otherwise; a missing page state, a missing
// key or a value of another type all give true.
bool storedMainShowFilters(const Settings& settings) {
    const std::optional<Json>& stored = settings.portraitsPageState;
    if (!stored || !stored->is_object() || !stored->contains("mainShowFilters")) return true;
    const Json& value = (*stored)["mainShowFilters"];
    return value.is_boolean() ? value.get<bool>() : true;
}

}  // namespace

const FilterPaneState& PortraitsPageState::pane(FilterPane which) const {
    switch (which) {
    case FilterPane::left: return leftPaneState;
    case FilterPane::right: return rightPaneState;
    case FilterPane::main: break;
    }
    return mainPaneState;
}

// A value that is not there yet leaves its input empty, so the page can be built before anything
// has loaded.
PortraitsPageInputs watchAppPortraitsPageInputs(Ref& ref) {
    PortraitsPageInputs inputs;
    if (const PortraitsBySource* list = ref.watch(AppState::portraits).valueOrNull()) inputs.portraits = *list;
    if (const PortraitMetadataMap* map = ref.watch(AppState::portraitMetadata).valueOrNull()) inputs.metadata = *map;
    // A plain read is enough for the list, as it is watched two lines up. The scan is watched
    // separately because a running scan publishes lists that are not complete yet.
    inputs.isLoading = ref.read(AppState::portraits).isLoading() || ref.watch(isScanningPortraits);
    if (const PortraitReplacements* stored = ref.watch(portraitReplacementsManager).valueOrNull()) {
        // The last argument is true only when nothing loads or scans: until then the list can
        // still lack a portrait that a replacement names.
        inputs.replacements = hydrateToPortraitMap(*stored, convertToPortraitMap(inputs.portraits), !inputs.isLoading);
    }
    inputs.mods = ref.watch(ModState::mods);
    return inputs;
}

PortraitsPageController::PortraitsPageController(PortraitsPageInputsWatcher inputs) : inputs_(std::move(inputs)) {}

// Builds one pane's filters from scratch: the general switches, then chips for mod and gender. The
// group and field ids are looked up elsewhere ("general", "mod"), so they must stay the same,
// while the texts follow the language.
PortraitsPageController::Scope PortraitsPageController::createScope(FilterPane pane) {
    using Item = PortraitFilterItem;
    using Field = BoolField<Item>;
    auto confirmed = std::make_shared<Field>(
        QStringLiteral("showOnlyWithMetadata"), appText("portraits.filter.confirmed"_msg),
        [](const Item& item) { return item.metadata != nullptr; },
        Field::Options{.tooltip = appText("portraits.filter.confirmedTooltip"_msg), .defaultValue = true});
    // The pane's list applies it: it needs the replacements, which the items do not carry.
    auto onlyReplaced = std::make_shared<Field>(
        QStringLiteral("showOnlyReplaced"), appText("portraits.filter.onlyReplaced"_msg),
        [](const Item&) { return true; },
        Field::Options{.tooltip = appText("portraits.filter.onlyReplacedTooltip"_msg)});
    // Reads `mods_` through the controller at each match, so a new mod list takes effect without
    // making the filters again. The mod is found by its id, not by the variant shown: any enabled
    // variant lets the image through. Images of the game core always pass, those of a mod not in
    // the list never do.
    auto onlyEnabled = std::make_shared<Field>(
        QStringLiteral("showOnlyEnabledMods"), appText("portraits.filter.onlyEnabled"_msg),
        [this](const Item& item) {
            if (!*item.variant) return true;
            for (const Mod& mod : mods_) {
                if (mod.id() == (*item.variant)->modInfo.id) return mod.findFirstEnabled().has_value();
            }
            return false;
        },
        Field::Options{.tooltip = appText("portraits.filter.onlyEnabledTooltip"_msg)});
    using Chips = ChipFilterGroup<Item>;
    QList<std::shared_ptr<FilterGroup<Item>>> groups;
    groups.append(std::make_shared<CompositeFilterGroup<Item>>(
        QStringLiteral("general"), appText("portraits.filter.general"_msg),
        QList<std::shared_ptr<FilterField<Item>>>{confirmed, onlyReplaced, onlyEnabled}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("mod"), appText("portraits.filter.mod"_msg), [](const Item& item) { return item.modName; },
        Chips::Options{.sortComparator = [](const QString& a, const QString& b) {
            // Puts the game core's chip ahead of all others and sorts the rest by name. When both
            // names are the core's, the second line returns false, as a strict ordering requires.
            if ((a == vanillaSourceName) != (b == vanillaSourceName)) return a == vanillaSourceName;
            return a < b;
        }}));
    groups.append(std::make_shared<Chips>(QStringLiteral("gender"), appText("portraits.filter.gender"_msg),
                                          [](const Item& item) { return item.genderString; }));
    Scope scope;
    // The last argument is true for the main pane alone, which is also the only one whose saved
    // selections `createFilters` loads.
    scope.filters = std::make_unique<FilterScopeController<Item>>(
        std::move(groups), FilterScope{QStringLiteral("portraits"), enumName(pane)}, pane == FilterPane::main);
    // The switch is also kept by itself, because `showOnlyReplaced` has to read its value: its own
    // predicate lets everything through.
    scope.onlyReplaced = onlyReplaced;
    return scope;
}

void PortraitsPageController::createFilters(Ref& ref) {
    main_ = createScope(FilterPane::main);
    left_ = createScope(FilterPane::left);
    right_ = createScope(FilterPane::right);
    main_->filters->loadPersisted(*ref.read(filterGroupPersistenceProvider));
}

// Asking for the state makes `build` run, which creates the three scopes. Without that, a call
// before the first build would reach into a scope that does not exist.
FilterScopeController<PortraitFilterItem>& PortraitsPageController::filtersFor(FilterPane pane) {
    if (!main_) state();
    switch (pane) {
    case FilterPane::left: return *left_->filters;
    case FilterPane::right: return *right_->filters;
    case FilterPane::main: break;
    }
    return *main_->filters;
}

const QList<std::shared_ptr<FilterGroup<PortraitFilterItem>>>& PortraitsPageController::filterGroupsFor(
    FilterPane pane) {
    return filtersFor(pane).groups();
}

bool PortraitsPageController::showOnlyReplaced(FilterPane pane) {
    // Called only to make sure that the scopes exist before one is picked below.
    filtersFor(pane);
    const Scope& scope = pane == FilterPane::left ? *left_ : pane == FilterPane::right ? *right_ : *main_;
    return scope.onlyReplaced->value();
}

// The filters must exist before the inputs are used, because the saved chips are merged into them
// at the end.
PortraitsPageState PortraitsPageController::build(Ref& ref) {
    const QString language = ref.watch(appliedLanguageProvider);
    if (!main_) {
        createFilters(ref);
    } else if (language != filtersLanguage_) {
        // Made again only for their texts: the panes' groups keep what is selected in them.
        for (const FilterPane pane : {FilterPane::main, FilterPane::left, FilterPane::right}) {
            Scope& kept = pane == FilterPane::left ? *left_ : pane == FilterPane::right ? *right_ : *main_;
            kept.filters->takeTextsFrom(*createScope(pane).filters);
        }
    }
    filtersLanguage_ = language;
    PortraitsPageInputs inputs = inputs_(ref);
    mods_ = std::move(inputs.mods);
    // Starting from the last state keeps the mode, the size and each pane's search text when only
    // the inputs have changed. The stored setting for showing filters is read at the first build
    // alone; later the state itself is ahead of it.
    PortraitsPageState next = previous_.value_or(PortraitsPageState{});
    if (!previous_) next.mainPaneState.showFilters = storedMainShowFilters(ref.read(appSettings));
    next.allPortraits = std::move(inputs.portraits);
    next.metadata = std::move(inputs.metadata);
    next.replacements = std::move(inputs.replacements);
    next.isLoading = inputs.isLoading;
    // Has to come before the chips are merged, as `getFilterItems` reads `previous_` and not
    // `next`.
    previous_ = next;
    if (main_->filters->hasPendingChipSelections()) {
        // The saved chips wait for their values: the items of this state have them.
        main_->filters->applyPendingChipMerge(getFilterItems());
    }
    return next;
}

// The items hold addresses inside `previous_`, so they must be used up before it is assigned
// again. Each takes its running number as position: with sources of 3 and 2 portraits, the first
// portrait of the second source gets 3. `getAllImages` walks in the same order, which is what
// makes the positions fit its list.
QList<PortraitFilterItem> PortraitsPageController::getFilterItems() const {
    QList<PortraitFilterItem> items;
    if (!previous_) return items;
    const QString unknown = appText("portraits.gender.unknown"_msg);
    const QString male = portraitGenderText(PortraitGender::male);
    const QString female = portraitGenderText(PortraitGender::female);
    const QString any = portraitGenderText(PortraitGender::any);
    for (const auto& [variant, portraits] : previous_->allPortraits) {
        const QString modName = portraitModName(variant);
        for (const Portrait& portrait : portraits) {
            const PortraitMetadata* metadata = knownMetadataOf(previous_->metadata, portrait.relativePath);
            // No record and a record without a gender both count as unknown; a gender other than
            // male or female gets the text for any.
            const QString& gender = !metadata || !metadata->gender                ? unknown
                                    : *metadata->gender == PortraitGender::male   ? male
                                    : *metadata->gender == PortraitGender::female ? female
                                                                                  : any;
            items.append(PortraitFilterItem{&portrait, &variant, metadata, modName, gender, items.size()});
        }
    }
    return items;
}

// Must go through sources and portraits in the same order as `getFilterItems`, or positions would
// pick the wrong images. The flat list is kept together with the source list it was made from and
// rebuilt when that differs.
QList<PortraitEntry> PortraitsPageController::getAllImages() const {
    if (!previous_) return {};
    // Equal lists are most often the same shared list: the comparison is then immediate.
    if (!allImages_.isEmpty() && allImagesOf_ == previous_->allPortraits) return allImages_;
    QList<PortraitEntry> entries;
    for (const auto& [variant, portraits] : previous_->allPortraits) {
        for (const Portrait& portrait : portraits) entries.append({portrait, variant});
    }
    allImages_ = entries;
    allImagesOf_ = previous_->allPortraits;
    return entries;
}

namespace {

// Images in a "graphics\…portraits\" folder (as Windows writes it) first, then the game core
// before the mods by name, then by path.
void sortPortraitItems(QList<PortraitFilterItem>& items) {
    static const QRegularExpression portraitsFolder(QStringLiteral(R"re(graphics\\.*portraits\\)re"));
    // The sort keys are worked out once per item, so the pattern is not run again at every
    // comparison. They point into `items`, which therefore stays untouched until the sorted copy
    // is complete.
    struct Keyed {
        bool inPortraitsFolder;
        bool isMod;
        const PortraitFilterItem* item;
    };
    QList<Keyed> keys;
    keys.reserve(items.size());
    for (const PortraitFilterItem& item : items) {
        const QString& file = item.image->imageFile;
        const bool candidate = file.contains(QLatin1Char('\\')) && portraitsFolder.match(file).hasMatch();
        keys.append({candidate, item.variant->has_value(), &item});
    }
    // Each rule decides only when those above it tie. Mod names are compared between two mods
    // only; two images of the core go straight to their paths. Items equal in everything keep
    // their order.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.inPortraitsFolder != b.inPortraitsFolder) return a.inPortraitsFolder;
        if (a.isMod != b.isMod) return !a.isMod;
        if (a.isMod && a.item->modName != b.item->modName) return a.item->modName < b.item->modName;
        return a.item->image->imageFile < b.item->image->imageFile;
    });
    QList<PortraitFilterItem> sorted;
    sorted.reserve(items.size());
    for (const Keyed& key : keys) sorted.append(*key.item);
    items = std::move(sorted);
}

// Expects the query in lower case already, as only the record's texts are lowered here. A match in
// the id, the gender's shown text or any faction's id or name is enough.
bool portraitMetadataMatches(const PortraitMetadata* found, const QString& lower) {
    if (found == nullptr) return false;
    if (found->portraitId && found->portraitId->toLower().contains(lower)) return true;
    if (found->gender && portraitGenderText(*found->gender).toLower().contains(lower)) return true;
    for (const FactionInfo& faction : found->factions) {
        if (faction.id.toLower().contains(lower) ||
            (faction.displayName && faction.displayName->toLower().contains(lower)))
            return true;
    }
    return false;
}

// Tries the source, then the file path, then the metadata, and goes on to the next item at the
// first match, so an image is kept at most once and in its old order. The answers are remembered
// by address, which works because all items of one source point to the same entry.
QList<PortraitFilterItem> searchPortraitItems(const QList<PortraitFilterItem>& items, const QString& query) {
    const QString lower = query.toLower();
    // The mods search is asked once per source, the metadata once per record: a pane holds
    // thousands of images of few mods and factions.
    QHash<const PortraitSource*, bool> sourceMatches;
    QHash<const PortraitMetadata*, bool> metadataMatches;
    QList<PortraitFilterItem> kept;
    for (const PortraitFilterItem& item : items) {
        const PortraitSource& variant = *item.variant;
        // The core is found by name only through the whole word, in any case: "van" matches its
        // images only if their path or metadata contains it.
        if (!variant && lower == QLatin1String("vanilla")) {
            kept.append(item);
            continue;
        }
        if (variant) {
            auto known = sourceMatches.constFind(item.variant);
            if (known == sourceMatches.cend())
                known = sourceMatches.insert(item.variant, !searchModVariants({*variant}, query).isEmpty());
            if (*known) {
                kept.append(item);
                continue;
            }
        }
        if (item.image->imageFile.contains(lower, Qt::CaseInsensitive)) {
            kept.append(item);
            continue;
        }
        if (item.metadata == nullptr) continue;
        auto known = metadataMatches.constFind(item.metadata);
        if (known == metadataMatches.cend())
            known = metadataMatches.insert(item.metadata, portraitMetadataMatches(item.metadata, lower));
        if (*known) kept.append(item);
    }
    return kept;
}

}  // namespace

QList<PortraitEntry> PortraitsPageController::getFilteredImages(FilterPane pane) {
    const QList<PortraitEntry> all = getAllImages();
    QList<PortraitEntry> entries;
    for (const qsizetype position : getFilteredPositions(pane)) entries.append(all.at(position));
    return entries;
}

// Narrows the items step by step and returns plain numbers, which stay usable after the items and
// their addresses are gone. They index `getAllImages` for the same list of portraits, so ask again
// after it changes.
QList<qsizetype> PortraitsPageController::getFilteredPositions(FilterPane pane) {
    FilterScopeController<PortraitFilterItem>& filters = filtersFor(pane);
    QList<PortraitFilterItem> items = filters.applyNonChipFilters(getFilterItems());
    // The general switches filter at their defaults too: "Confirmed Portraits" starts on, and a
    // ticked box that let every image through would show shield and logo pictures under it.
    if (const auto general = filters.findGroup(QStringLiteral("general")); general && !general->isActive()) {
        items.removeIf([&general](const PortraitFilterItem& item) { return !general->matches(item); });
    }
    items = filters.applyChipFilters(items);
    // Can be dereferenced because `filtersFor` above has made the first build run.
    const PortraitsPageState& current = *previous_;
    // Replacements are looked up by the image's hash, not its path, so copies with the same hash
    // pass together.
    if (showOnlyReplaced(pane)) {
        items.removeIf(
            [&current](const PortraitFilterItem& item) { return !current.replacements.contains(item.image->hash); });
    }
    // Sorting before the search is enough, since the search only drops items. Each item carries
    // its position along, so the sort does not disturb it.
    sortPortraitItems(items);
    const QString query = current.pane(pane).searchQuery;
    if (!query.isEmpty()) items = searchPortraitItems(items, query);
    QList<qsizetype> positions;
    positions.reserve(items.size());
    for (const PortraitFilterItem& item : items) positions.append(item.position);
    return positions;
}

// The selections live in the filter objects and not in the state, so after they change the state
// is set once more for whoever shows it to read the filters anew.
void PortraitsPageController::emitAgain() {
    PortraitsPageState next = state();
    previous_ = next;
    setState(std::move(next));
}

// Every change goes into `previous_` as well as the state; otherwise the next `build` would start
// from the old copy and undo it.
void PortraitsPageController::changePane(FilterPane pane, const std::function<void(FilterPaneState&)>& change) {
    PortraitsPageState next = state();
    change(pane == FilterPane::left    ? next.leftPaneState
           : pane == FilterPane::right ? next.rightPaneState
                                       : next.mainPaneState);
    previous_ = next;
    setState(std::move(next));
}

// Entering the replacer carries the main pane's search over to the left pane. An empty search is
// not carried, so it does not wipe what the left pane already has, and nothing is copied back on
// leaving.
void PortraitsPageController::setMode(PortraitsMode mode) {
    PortraitsPageState next = state();
    if (mode == PortraitsMode::replacer && !next.mainPaneState.searchQuery.isEmpty())
        next.leftPaneState.searchQuery = next.mainPaneState.searchQuery;
    next.mode = mode;
    previous_ = next;
    setState(std::move(next));
}

void PortraitsPageController::setPortraitSize(double size) {
    PortraitsPageState next = state();
    next.portraitSize = size;
    previous_ = next;
    setState(std::move(next));
}

void PortraitsPageController::updateSearchQuery(FilterPane pane, const QString& text) {
    changePane(pane, [&text](FilterPaneState& state) { state.searchQuery = text; });
}

// All panes remember this in the state, but only the main pane's choice is stored in the settings.
void PortraitsPageController::setShowFilters(FilterPane pane, bool show) {
    changePane(pane, [show](FilterPaneState& state) { state.showFilters = show; });
    if (pane != FilterPane::main) return;
    container().notifier(appSettings).updateUnawaited([show](const Settings& settings) {
        Settings next = settings;
        // Starts from the stored object so that its other keys survive; anything that is not an
        // object is replaced by a new one.
        Json stored = settings.portraitsPageState && settings.portraitsPageState->is_object()
                          ? *settings.portraitsPageState
                          : Json::object();
        stored["mainShowFilters"] = show;
        next.portraitsPageState = std::move(stored);
        return next;
    });
}

void PortraitsPageController::clearAllFilters(FilterPane pane) {
    filtersFor(pane).clearAll();
    emitAgain();
}

// For a group whose values have already changed: the page is refreshed first, then the group is
// offered for saving.
void PortraitsPageController::onGroupChanged(FilterPane pane, const QString& groupId) {
    emitAgain();
    filtersFor(pane).maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
}

// Sets the main pane's chips only; the id has to match the group made in `createScope`.
void PortraitsPageController::setChipSelections(const ChipSelections& selections) {
    filtersFor(FilterPane::main).setChipSelections(QStringLiteral("mod"), selections);
    emitAgain();
}

void PortraitsPageController::refreshPortraits() {
    ProviderContainer& owner = container();
    // The metadata is scanned first because the portrait scan takes its known paths from it.
    // Nobody awaits this task, so the lambda must not capture: captures would go with the
    // temporary lambda at the first wait, while parameters are kept in the coroutine itself.
    [](ProviderContainer& owner, LifetimeToken alive) -> QCoro::Task<> {
        auto metadata = owner.notifier(AppState::portraitMetadata).rescan();
        co_await metadata;
        // The container may have gone while the metadata was read.
        if (alive.expired()) co_return;
        auto portraits = owner.notifier(AppState::portraits).rescan();
        co_await portraits;
    }(owner, lifetimeToken());
}
