#include "portraits/portraits_page_controller.h"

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

QString portraitModName(const PortraitSource& variant) {
    if (!variant) return vanillaSourceName;
    return variant->modInfo.name && !variant->modInfo.name->isEmpty() ? *variant->modInfo.name : variant->modInfo.id;
}

// Metadata that names neither a faction nor a character says nothing.
std::optional<PortraitMetadata> knownMetadataOf(const PortraitMetadataMap& metadata, const QString& relativePath) {
    PortraitMetadata found = getMetadataFor(metadata, relativePath);
    if (found.factions.isEmpty() && !found.portraitId) return std::nullopt;
    return found;
}

QString portraitGenderString(const std::optional<PortraitMetadata>& metadata) {
    if (!metadata || !metadata->gender) return appText("portraits.gender.unknown"_msg);
    return portraitGenderText(*metadata->gender);
}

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

PortraitsPageInputs watchAppPortraitsPageInputs(Ref& ref) {
    PortraitsPageInputs inputs;
    if (const PortraitsBySource* list = ref.watch(AppState::portraits).valueOrNull()) inputs.portraits = *list;
    if (const PortraitMetadataMap* map = ref.watch(AppState::portraitMetadata).valueOrNull()) inputs.metadata = *map;
    inputs.isLoading =
        ref.read(AppState::portraits).isLoading() || ref.container().notifier(AppState::portraits).isScanning();
    if (const PortraitReplacements* stored = ref.watch(portraitReplacementsManager).valueOrNull()) {
        inputs.replacements = hydrateToPortraitMap(*stored, convertToPortraitMap(inputs.portraits), !inputs.isLoading);
    }
    inputs.mods = ref.watch(ModState::mods);
    return inputs;
}

PortraitsPageController::PortraitsPageController(PortraitsPageInputsWatcher inputs) : inputs_(std::move(inputs)) {}

PortraitsPageController::Scope PortraitsPageController::createScope(FilterPane pane) {
    using Item = PortraitFilterItem;
    using Field = BoolField<Item>;
    auto confirmed = std::make_shared<Field>(
        QStringLiteral("showOnlyWithMetadata"), appText("portraits.filter.confirmed"_msg),
        [](const Item& item) { return item.metadata.has_value(); },
        Field::Options{.tooltip = appText("portraits.filter.confirmedTooltip"_msg), .defaultValue = true});
    // The pane's list applies it: it needs the replacements, which the items do not carry.
    auto onlyReplaced = std::make_shared<Field>(
        QStringLiteral("showOnlyReplaced"), appText("portraits.filter.onlyReplaced"_msg),
        [](const Item&) { return true; },
        Field::Options{.tooltip = appText("portraits.filter.onlyReplacedTooltip"_msg)});
    auto onlyEnabled = std::make_shared<Field>(
        QStringLiteral("showOnlyEnabledMods"), appText("portraits.filter.onlyEnabled"_msg),
        [this](const Item& item) {
            if (!item.variant) return true;
            for (const Mod& mod : mods_) {
                if (mod.id() == item.variant->modInfo.id) return mod.findFirstEnabled().has_value();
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
            if ((a == vanillaSourceName) != (b == vanillaSourceName)) return a == vanillaSourceName;
            return a < b;
        }}));
    groups.append(std::make_shared<Chips>(QStringLiteral("gender"), appText("portraits.filter.gender"_msg),
                                          [](const Item& item) { return item.genderString; }));
    Scope scope;
    scope.filters = std::make_unique<FilterScopeController<Item>>(
        std::move(groups), FilterScope{QStringLiteral("portraits"), enumName(pane)}, pane == FilterPane::main);
    scope.onlyReplaced = onlyReplaced;
    return scope;
}

void PortraitsPageController::createFilters(Ref& ref) {
    main_ = createScope(FilterPane::main);
    left_ = createScope(FilterPane::left);
    right_ = createScope(FilterPane::right);
    main_->filters->loadPersisted(*ref.read(filterGroupPersistenceProvider));
}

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
    filtersFor(pane);
    const Scope& scope = pane == FilterPane::left ? *left_ : pane == FilterPane::right ? *right_ : *main_;
    return scope.onlyReplaced->value();
}

PortraitsPageState PortraitsPageController::build(Ref& ref) {
    if (!main_) createFilters(ref);
    PortraitsPageInputs inputs = inputs_(ref);
    mods_ = std::move(inputs.mods);
    PortraitsPageState next = previous_.value_or(PortraitsPageState{});
    if (!previous_) next.mainPaneState.showFilters = storedMainShowFilters(ref.read(appSettings));
    next.allPortraits = std::move(inputs.portraits);
    next.metadata = std::move(inputs.metadata);
    next.replacements = std::move(inputs.replacements);
    next.isLoading = inputs.isLoading;
    previous_ = next;
    if (main_->filters->hasPendingChipSelections()) {
        // The saved chips wait for their values: the items of this state have them.
        main_->filters->applyPendingChipMerge(getFilterItems());
    }
    return next;
}

QList<PortraitFilterItem> PortraitsPageController::getFilterItems() const {
    QList<PortraitFilterItem> items;
    if (!previous_) return items;
    for (const auto& [variant, portraits] : previous_->allPortraits) {
        const QString modName = portraitModName(variant);
        for (const Portrait& portrait : portraits) {
            std::optional<PortraitMetadata> metadata = knownMetadataOf(previous_->metadata, portrait.relativePath);
            const QString gender = portraitGenderString(metadata);
            items.append(PortraitFilterItem{portrait, variant, std::move(metadata), modName, gender});
        }
    }
    return items;
}

QList<PortraitEntry> PortraitsPageController::getAllImages() const {
    QList<PortraitEntry> entries;
    if (!previous_) return entries;
    for (const auto& [variant, portraits] : previous_->allPortraits) {
        for (const Portrait& portrait : portraits) entries.append({portrait, variant});
    }
    return entries;
}

QList<PortraitEntry> PortraitsPageController::getFilteredImages(FilterPane pane) {
    FilterScopeController<PortraitFilterItem>& filters = filtersFor(pane);
    QList<PortraitFilterItem> items = filters.applyChipFilters(filters.applyNonChipFilters(getFilterItems()));
    const PortraitsPageState& current = *previous_;
    const bool onlyReplaced = showOnlyReplaced(pane);
    QList<PortraitEntry> entries;
    entries.reserve(items.size());
    for (PortraitFilterItem& item : items) {
        if (onlyReplaced && !current.replacements.contains(item.image.hash)) continue;
        entries.append({std::move(item.image), std::move(item.variant)});
    }
    sortImages(entries);
    const QString query = current.pane(pane).searchQuery;
    if (!query.isEmpty()) entries = searchImages(entries, query, current.metadata);
    return entries;
}

void PortraitsPageController::sortImages(QList<PortraitEntry>& entries) {
    static const QRegularExpression portraitsFolder(QStringLiteral(R"re(graphics\\.*portraits\\)re"));
    struct Keyed {
        bool inPortraitsFolder;
        bool isMod;
        QString modName;
        qsizetype index;
    };
    QList<Keyed> keys;
    keys.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PortraitEntry& entry = entries.at(i);
        keys.append({portraitsFolder.match(entry.image.imageFile).hasMatch(), entry.variant.has_value(),
                     entry.variant ? portraitModName(entry.variant) : QString(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&entries](const Keyed& a, const Keyed& b) {
        if (a.inPortraitsFolder != b.inPortraitsFolder) return a.inPortraitsFolder;
        if (a.isMod != b.isMod) return !a.isMod;
        if (a.modName != b.modName) return a.modName < b.modName;
        return entries.at(a.index).image.imageFile < entries.at(b.index).image.imageFile;
    });
    QList<PortraitEntry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& key : keys) sorted.append(std::move(entries[key.index]));
    entries = std::move(sorted);
}

QList<PortraitEntry> PortraitsPageController::searchImages(const QList<PortraitEntry>& entries, const QString& query,
                                                           const PortraitMetadataMap& metadata) {
    const QString lower = query.toLower();
    // The mods search is asked once per variant: a pane holds thousands of images of few mods.
    QHash<QString, bool> variantMatches;
    QList<PortraitEntry> kept;
    for (const PortraitEntry& entry : entries) {
        if (lower == QLatin1String("vanilla") && !entry.variant) {
            kept.append(entry);
            continue;
        }
        if (entry.variant) {
            const QString id = entry.variant->zuliId();
            auto known = variantMatches.constFind(id);
            if (known == variantMatches.cend())
                known = variantMatches.insert(id, !searchModVariants({*entry.variant}, query).isEmpty());
            if (*known) {
                kept.append(entry);
                continue;
            }
        }
        if (entry.image.imageFile.toLower().contains(lower)) {
            kept.append(entry);
            continue;
        }
        const std::optional<PortraitMetadata> found = knownMetadataOf(metadata, entry.image.relativePath);
        if (!found) continue;
        bool matches = (found->portraitId && found->portraitId->toLower().contains(lower)) ||
                       (found->gender && portraitGenderText(*found->gender).toLower().contains(lower));
        for (const FactionInfo& faction : found->factions) {
            if (matches) break;
            matches = faction.id.toLower().contains(lower) ||
                      (faction.displayName && faction.displayName->toLower().contains(lower));
        }
        if (matches) kept.append(entry);
    }
    return kept;
}

void PortraitsPageController::emitAgain() {
    PortraitsPageState next = state();
    previous_ = next;
    setState(std::move(next));
}

void PortraitsPageController::changePane(FilterPane pane, const std::function<void(FilterPaneState&)>& change) {
    PortraitsPageState next = state();
    change(pane == FilterPane::left    ? next.leftPaneState
           : pane == FilterPane::right ? next.rightPaneState
                                       : next.mainPaneState);
    previous_ = next;
    setState(std::move(next));
}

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

void PortraitsPageController::setShowFilters(FilterPane pane, bool show) {
    changePane(pane, [show](FilterPaneState& state) { state.showFilters = show; });
    if (pane != FilterPane::main) return;
    container().notifier(appSettings).updateUnawaited([show](const Settings& settings) {
        Settings next = settings;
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

void PortraitsPageController::onGroupChanged(FilterPane pane, const QString& groupId) {
    emitAgain();
    filtersFor(pane).maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
}

void PortraitsPageController::setChipSelections(const ChipSelections& selections) {
    filtersFor(FilterPane::main).setChipSelections(QStringLiteral("mod"), selections);
    emitAgain();
}

void PortraitsPageController::refreshPortraits() {
    ProviderContainer& owner = container();
    [](ProviderContainer& owner) -> QCoro::Task<> {
        auto metadata = owner.notifier(AppState::portraitMetadata).rescan();
        co_await metadata;
        auto portraits = owner.notifier(AppState::portraits).rescan();
        co_await portraits;
    }(owner);
}
