/*
 * Turns the merged catalog into the list the grid shows and answers which linked installed mods
 * have an update. A build stores the watched inputs in members, creates the filter groups once,
 * settles the game-version choice and then runs search, filters and sort. User actions copy the
 * current state, change one part and publish the result, which is also kept in previous_ so that
 * the next rebuild starts from it. The filter groups keep their selections outside the published
 * state, and some of their predicates read the controller's members, so those members must be set
 * before filtering.
 */
#include "catalog/data/catalog_page_controller.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/data/catalog_matching.h"
#include "catalog/data/catalog_mods.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/json/record_mapping.h"
#include "utils/search/mod_search.h"
#include "widgets/filter_engine/filter_group_persistence.h"

#include <QSet>

namespace {

// The visited name is the key in the stored JSON, so renaming it makes an already saved value
// unreadable. This list drives copyWith, toJson and fromJson alike: a new persisted field has to
// be added here to be copied, written and read.
struct CatalogPageStatePersistedFields {
    template <class S = CatalogPageStatePersisted, class Visit>
    static void forEach(Visit&& visit) {
        visit("showFilters", &S::showFilters, BoolCodec{});
    }
};

// Used for copyWith only. These fields are marked in-memory because just the persisted part is
// written to the settings, and that happens through its own field list.
struct CatalogPageStateFields {
    template <class S = CatalogPageState, class Visit>
    static void forEach(Visit&& visit) {
        visit("persisted", &S::persisted, InMemoryField{});
        visit("allMods", &S::allMods, InMemoryField{});
        visit("displayedMods", &S::displayedMods, InMemoryField{});
        visit("currentSearchQuery", &S::currentSearchQuery, InMemoryField{});
        visit("selectedSort", &S::selectedSort, InMemoryField{});
        visit("sortAscending", &S::sortAscending, InMemoryField{});
        visit("isLoading", &S::isLoading, InMemoryField{});
    }
};

// The version group and field ids are used both to build the filter and to look up its saved
// choice, so changing either one loses the choice a user has stored.
const QString catalogStatusGroupId = QStringLiteral("status");
const QString catalogAttributesGroupId = QStringLiteral("attributes");
const QString catalogVersionGroupId = QStringLiteral("version");
const QString catalogCategoryGroupId = QStringLiteral("category");
const QString catalogVersionFieldId = QStringLiteral("versionBucket");

// The chips' order: the known attributes first, in this order, any other key after them.
int declaredAttrIndex(const QString& key) {
    // For example "discord" gives 2, and an unlisted key gives 7, the size of the list. Unlisted
    // keys therefore compare as equal to each other and sort behind "archived", which gives 6.
    static const QStringList order{QStringLiteral("download"), QStringLiteral("sourceCode"), QStringLiteral("discord"),
                                   QStringLiteral("index"),    QStringLiteral("forum"),      QStringLiteral("wip"),
                                   QStringLiteral("archived")};
    const qsizetype index = order.indexOf(key);
    return index < 0 ? int(order.size()) : int(index);
}

// The list wins whenever it is present, even if it is empty; the single required version is used
// only when there is no list. A mod with neither gives an empty list and so matches no chosen game
// version.
QStringList catalogModGameVersions(const CatalogMod& mod) {
    if (mod.entry.gameVersions) return *mod.entry.gameVersions;
    if (mod.entry.gameVersionReq) return {*mod.entry.gameVersionReq};
    return {};
}

// The default input source. Version checks and metadata stay optional, so the page can be built
// without them: without check results no update is reported, and without metadata no update counts
// as muted.
CatalogPageInputs applicationCatalogInputs(Ref& ref) {
    CatalogPageInputs inputs;
    inputs.isLoading = ref.watch(isLoadingCatalog);
    inputs.mods = ref.watch(catalogModsProvider);
    inputs.links = ref.watch(catalogLinksProvider);
    inputs.versionChecks = ref.watch(versionCheckResultsProvider).optionalValue();
    inputs.metadata = ref.watch(ModState::modsMetadata).optionalValue();
    return inputs;
}

}  // namespace

CatalogPageStatePersisted CatalogPageStatePersisted::copyWith(const Changes& changes) const {
    return copyWithFields<CatalogPageStatePersistedFields>(*this, changes);
}

Json CatalogPageStatePersisted::toJson() const { return writeFields<CatalogPageStatePersistedFields>(*this); }

// Absent JSON or JSON that is not an object gives the defaults silently, while a failure during
// reading is logged first.
CatalogPageStatePersisted CatalogPageStatePersisted::fromJson(const std::optional<Json>& json) {
    CatalogPageStatePersisted persisted;
    if (!json || !json->is_object()) return persisted;
    try {
        readFields<CatalogPageStatePersistedFields>(JsonRecordReader(*json, "CatalogPageStatePersisted"), persisted);
    } catch (const std::exception&) {
        Fimber::w(QStringLiteral("The catalog page state could not be read; using the defaults."),
                  std::current_exception());
        // A fresh object is returned because the one being read into may already be partly filled
        // when the exception arrives.
        return CatalogPageStatePersisted{};
    }
    return persisted;
}

CatalogPageState CatalogPageState::copyWith(const Changes& changes) const {
    return copyWithFields<CatalogPageStateFields>(*this, changes);
}

// Three things must hold: a check exists, it reports an update, and the user has not hidden that
// remote version. A mod without merged metadata cannot have hidden anything, so its update is
// shown.
bool hasUpdateToShowInCatalog(const Mod& mod, const std::optional<VersionCheckerState>& results,
                              const std::optional<ModsMetadata>& metadata) {
    const std::optional<VersionCheckComparison> check = updateCheck(mod, results);
    if (!check || !check->hasUpdate()) return false;
    const std::optional<ModMetadata> merged = metadata ? metadata->getMergedModMetadata(mod.id()) : std::nullopt;
    return !(merged && merged->isUpdateHidden(check->remoteVersionString().value_or(QString())));
}

// An unknown key is its own label, so a new attribute still gets a readable chip. A new known key
// belongs both here and in the order list of declaredAttrIndex.
QString catalogAttributeLabel(const QString& key) {
    if (key == QLatin1String("download")) return appText("catalog.attribute.download"_msg);
    if (key == QLatin1String("sourceCode")) return appText("catalog.attribute.sourceCode"_msg);
    if (key == QLatin1String("discord")) return QStringLiteral("Discord");
    if (key == QLatin1String("index")) return appText("catalog.attribute.index"_msg);
    if (key == QLatin1String("forum")) return appText("catalog.attribute.forum"_msg);
    if (key == QLatin1String("wip")) return appText("catalog.attribute.wip"_msg);
    if (key == QLatin1String("archived")) return appText("catalog.attribute.archived"_msg);
    return key;
}

// An empty function selects the application's source. The source is only stored here; it runs in
// build, which supplies the Ref.
CatalogPageController::CatalogPageController(InputsSource inputs)
    : inputs_(inputs ? std::move(inputs) : InputsSource(applicationCatalogInputs)) {}

// Called once, from the first build. The lambdas capture this and read the members when they are
// called, not when they are created, so the same groups keep working as later builds replace the
// links, checks and version groups.
std::unique_ptr<FilterScopeController<CatalogMod>> CatalogPageController::buildFilters() {
    using Group = FilterScopeController<CatalogMod>::GroupPtr;
    using Field = std::shared_ptr<FilterField<CatalogMod>>;

    const QString installedOption = QStringLiteral("installed");
    auto installed = std::make_shared<StringChoiceField<CatalogMod>>(
        QStringLiteral("installed"), appText("catalog.filter.installed"_msg),
        QStringList{installedOption, QStringLiteral("available")},
        [installedOption](const CatalogMod& mod, const std::optional<QString>& choice) {
            if (!choice) return true;
            // Both sides are booleans that must agree. With "available" chosen the right side is
            // false, so a mod without an installed copy gives false == false and passes.
            return mod.installedMod.has_value() == (*choice == installedOption);
        },
        appText("catalog.filter.installedAny"_msg),
        [installedOption](const QString& option) {
            return option == installedOption ? appText("catalog.filter.onlyInstalled"_msg)
                                             : appText("catalog.filter.notInstalled"_msg);
        });
    BoolField<CatalogMod>::Options updateOptions;
    updateOptions.badgeCount = [this] { return updatesCount(); };
    updateOptions.labelSuffix = [this](QObject* parent) -> QObject* {
        const int muted = mutedUpdatesCount();
        // There is no suffix when nothing is muted, or when the page has not yet handed in a view
        // builder.
        if (muted < 1 || !mutedSuffixView_) return nullptr;
        return mutedSuffixView_(parent, muted);
    };
    auto hasUpdate = std::make_shared<BoolField<CatalogMod>>(
        QStringLiteral("hasUpdate"), appText("catalog.filter.hasUpdate"_msg),
        [this](const CatalogMod& mod) { return mod.installedMod && hasUpdateToShow(*mod.installedMod); },
        std::move(updateOptions));
    auto status = std::make_shared<CompositeFilterGroup<CatalogMod>>(
        catalogStatusGroupId, appText("catalog.filter.status"_msg), QList<Field>{installed, hasUpdate});

    ChipFilterGroup<CatalogMod>::Options attributeOptions;
    attributeOptions.valuesGetter = [](const CatalogMod& mod) { return mod.attributeKeys; };
    attributeOptions.displayNameGetter = catalogAttributeLabel;
    attributeOptions.sortComparator = [](const QString& a, const QString& b) {
        return declaredAttrIndex(a) < declaredAttrIndex(b);
    };
    auto attributes = std::make_shared<ChipFilterGroup<CatalogMod>>(
        catalogAttributesGroupId, QStringLiteral("Attributes"), [](const CatalogMod&) { return QString(); },
        std::move(attributeOptions));

    // Starts without options because the catalog's versions are not known yet;
    // refreshVersionChoices fills them in on each build.
    auto versionBucket = std::make_shared<StringChoiceField<CatalogMod>>(
        catalogVersionFieldId, appText("catalog.filter.gameVersion"_msg), QStringList{},
        [this](const CatalogMod& mod, const std::optional<QString>& choice) {
            if (!choice) return true;
            const auto group = std::find_if(versionGroups_.cbegin(), versionGroups_.cend(),
                                            [&](const VersionGroup& one) { return one.baseVersion == *choice; });
            // A choice that no current group stands for matches nothing, unlike no choice at all,
            // which matches everything.
            if (group == versionGroups_.cend()) return false;
            // The choice is a base version, while mods name raw ones. If group "1.0" holds the raw
            // versions "1.0" and "1.0-RC2", a mod listing "0.9" and "1.0-RC2" passes, since one
            // shared version is enough.
            const QStringList versions = catalogModGameVersions(mod);
            return std::any_of(versions.cbegin(), versions.cend(),
                               [&](const QString& version) { return group->rawVersions.contains(version); });
        },
        appText("catalog.filter.allVersions"_msg));
    auto version = std::make_shared<CompositeFilterGroup<CatalogMod>>(
        catalogVersionGroupId, appText("catalog.filter.gameVersion"_msg), QList<Field>{versionBucket});

    ChipFilterGroup<CatalogMod>::Options categoryOptions;
    categoryOptions.valuesGetter = [](const CatalogMod& mod) { return mod.entry.getCategories(); };
    auto category = std::make_shared<ChipFilterGroup<CatalogMod>>(
        catalogCategoryGroupId, appText("catalog.filter.category"_msg), [](const CatalogMod&) { return QString(); },
        std::move(categoryOptions));

    return std::make_unique<FilterScopeController<CatalogMod>>(
        QList<Group>{status, attributes, version, category},
        FilterScope{QStringLiteral("catalog"), QStringLiteral("main")});
}

// Null until the first build has created the filters. The field belongs to its group, so callers
// use the pointer at once and do not keep it.
StringChoiceField<CatalogMod>* CatalogPageController::versionChoiceField() const {
    if (!filters_) return nullptr;
    const auto group =
        std::dynamic_pointer_cast<CompositeFilterGroup<CatalogMod>>(filters_->findGroup(catalogVersionGroupId));
    if (!group) return nullptr;
    return dynamic_cast<StringChoiceField<CatalogMod>*>(group->fieldById(catalogVersionFieldId).get());
}

// Brings the field in line with versionGroups_, so it must run after that list is replaced and
// before the default version is considered. An empty catalog leaves a pending choice waiting; the
// first catalog with versions settles it, either by selecting it or by dropping it.
void CatalogPageController::refreshVersionChoices() {
    StringChoiceField<CatalogMod>* field = versionChoiceField();
    if (!field) return;
    QStringList keys;
    for (const VersionGroup& group : versionGroups_) keys.append(group.baseVersion);
    field->setOptions(keys);
    // A choice restored while the catalog was still loading waits for the options, as saved
    // chip selections wait for their values.
    if (pendingVersionChoice_ && !keys.isEmpty()) {
        if (keys.contains(*pendingVersionChoice_)) {
            field->setSelected(*pendingVersionChoice_);
            // A restored choice counts as the default having been applied, which stops build from
            // considering the newest version.
            versionDefaultApplied_ = true;
        }
        pendingVersionChoice_.reset();
    }
    // A selection whose option has gone would match no mod, so it is cleared, which lets all
    // versions through.
    if (field->selected() && !keys.contains(*field->selected())) field->setSelected(std::nullopt);
}

CatalogPageState CatalogPageController::build(Ref& ref) {
    const CatalogPageInputs inputs = inputs_(ref);
    // The update filter and the version filter read these members, so they are replaced before
    // anything below filters the new catalog.
    links_ = inputs.links;
    versionCheckState_ = inputs.versionChecks;
    modsMetadata_ = inputs.metadata;
    versionGroups_ = extractVersionGroups(inputs.mods);

    // Created once only, so that selections survive every later rebuild.
    if (!filters_) {
        filters_ = buildFilters();
        const std::shared_ptr<FilterGroupPersistence> persistence = ref.read(filterGroupPersistenceProvider);
        filters_->loadPersisted(*persistence);
        // The saved version choice is read separately, since the field has no options at this
        // point. It is parked in pendingVersionChoice_ until refreshVersionChoices can check it
        // against real ones.
        if (const std::optional<PersistedFilterGroup> saved =
                persistence->read(filters_->scope(), catalogVersionGroupId)) {
            const auto choice = saved->selections.find(toStd(catalogVersionFieldId));
            if (choice != saved->selections.end() && choice->is_string())
                pendingVersionChoice_ = fromStd(choice->get<std::string>());
        }
    }
    filters_->applyPendingChipMerge(inputs.mods);
    refreshVersionChoices();
    // Runs once, when versions first appear. The flag is set even if a choice already exists, so a
    // user who later picks all versions is not moved back to the newest one by the next rebuild.
    if (!versionDefaultApplied_ && !versionGroups_.isEmpty()) {
        StringChoiceField<CatalogMod>* field = versionChoiceField();
        if (field && !field->selected()) field->setSelected(versionGroups_.first().baseVersion);
        versionDefaultApplied_ = true;
    }

    CatalogPageState state;
    // Later builds carry on from the last state, keeping the query, the sort and the open column.
    // The settings are consulted only for the first one.
    if (previous_) {
        state = *previous_;
    } else {
        state.persisted = CatalogPageStatePersisted::fromJson(ref.read(appSettings).catalogPageState);
    }
    state.allMods = inputs.mods;
    state.isLoading = inputs.isLoading;
    state = processAllFilters(state);
    previous_ = state;
    return state;
}

// Derives displayedMods from the given state and the filter groups' current selections, and
// returns a new state without publishing it. It needs filters_ to exist.
CatalogPageState CatalogPageController::processAllFilters(const CatalogPageState& state) const {
    // Positions into the whole catalog all the way: a catalog mod is a large record, and only
    // what the grid shows is copied.
    const QList<CatalogMod>& all = state.allMods;
    QList<qsizetype> searched;
    if (state.currentSearchQuery.isEmpty()) {
        searched.reserve(all.size());
        for (qsizetype i = 0; i < all.size(); ++i) searched.append(i);
    } else {
        // The texts are reused while the catalog is still the same shared list, so typing does not
        // rebuild them. Holding a copy in searchTextsOf_ keeps that buffer alive, so a different
        // catalog cannot turn up at the same address and be mistaken for it.
        if (!searchTexts_ || !searchTextsOf_.isSharedWith(all) || searchTextsOf_.size() != all.size()) {
            searchTexts_.emplace(all);
            searchTextsOf_ = all;
        }
        searched = searchCatalogModPositions(*searchTexts_, state.currentSearchQuery);
    }
    // The chip groups, then every other active group, as the filter scope applies them.
    QList<const FilterGroup<CatalogMod>*> active;
    for (const auto& group : filters_->groups()) {
        if (auto* chips = dynamic_cast<ChipFilterGroup<CatalogMod>*>(group.get())) {
            if (chips->selections().isEmpty()) continue;
            // In this mode the group is given the whole catalog and the search hits before any mod
            // is matched, so this has to come before the loop that calls matches.
            if (chips->logicMode() == ChipLogicMode::all) chips->updateKnownValues(all, searched);
            active.append(chips);
        }
    }
    for (const auto& group : filters_->groups()) {
        if (!dynamic_cast<const ChipFilterGroup<CatalogMod>*>(group.get()) && group->isActive())
            active.append(group.get());
    }
    // These pointers lead into state.allMods, which stays unchanged until the end of the function.
    // Sorting then moves pointers rather than whole records.
    std::vector<const CatalogMod*> kept;
    kept.reserve(size_t(searched.size()));
    for (const qsizetype position : std::as_const(searched)) {
        const CatalogMod& mod = all.at(position);
        if (std::all_of(active.cbegin(), active.cend(),
                        [&mod](const FilterGroup<CatalogMod>* group) { return group->matches(mod); }))
            kept.push_back(&mod);
    }
    sortCatalogModPointers(kept, state.selectedSort, state.sortAscending);
    CatalogPageState next = state;
    next.displayedMods.clear();
    next.displayedMods.reserve(qsizetype(kept.size()));
    for (const CatalogMod* mod : kept) next.displayedMods.append(*mod);
    return next;
}

// The copy into previous_ must come before the move. Without it the next rebuild would start from
// an older state and undo the user's change.
void CatalogPageController::publish(CatalogPageState state) {
    previous_ = state;
    setState(std::move(state));
}

void CatalogPageController::updateSearchQuery(const QString& text) {
    CatalogPageState next = state();
    next.currentSearchQuery = text;
    publish(processAllFilters(next));
}

// The direction is reset on every call, even when the key is already selected.
void CatalogPageController::setSort(CatalogSortKey key) {
    CatalogPageState next = state();
    next.selectedSort = key;
    next.sortAscending = key == CatalogSortKey::name;
    publish(processAllFilters(next));
}

void CatalogPageController::toggleSortDirection() {
    CatalogPageState next = state();
    next.sortAscending = !next.sortAscending;
    publish(processAllFilters(next));
}

void CatalogPageController::toggleShowFilters() {
    CatalogPageState next = state();
    next.persisted.showFilters = !next.persisted.showFilters;
    // Copied out first, because next is moved away by the publish call and is still needed for
    // saving.
    const CatalogPageStatePersisted persisted = next.persisted;
    publish(std::move(next));
    persistUiState(persisted);
}

// The JSON is made first and captured by value, so the queued update does not depend on the
// argument still existing. The update starts from the settings it is given and replaces one field,
// leaving other settings as they are.
void CatalogPageController::persistUiState(const CatalogPageStatePersisted& persisted) {
    try {
        const Json json = persisted.toJson();
        container().notifier(appSettings).updateUnawaited([json](const Settings& settings) {
            Settings next = settings;
            next.catalogPageState = json;
            return next;
        });
    } catch (const std::exception&) {
        Fimber::w(QStringLiteral("Failed to persist catalog page state"), std::current_exception());
    }
}

void CatalogPageController::clearAllFilters() {
    state();  // the scope exists once the state has been built
    filters_->clearAll();
    // Without this, a saved choice still waiting for its options would come back after the user
    // had cleared everything.
    pendingVersionChoice_.reset();
    // The newest version is chosen again at once, so that a later rebuild for some other
    // reason does not change the filters under the user.
    versionDefaultApplied_ = false;
    // With no versions loaded yet the flag stays false, and build picks the newest version once
    // there is one.
    if (!versionGroups_.isEmpty()) {
        if (StringChoiceField<CatalogMod>* field = versionChoiceField())
            field->setSelected(versionGroups_.first().baseVersion);
        versionDefaultApplied_ = true;
    }
    publish(processAllFilters(state()));
}

// The filter view has already changed the group itself, so the unchanged state only needs
// filtering again. The grid is updated before the group is saved.
void CatalogPageController::onGroupChanged(const QString& groupId) {
    publish(processAllFilters(state()));
    filters_->maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
}

int CatalogPageController::activeFilterCount() const { return filters_ ? filters_->activeCount() : 0; }

QList<FilterScopeController<CatalogMod>::GroupPtr> CatalogPageController::filterGroups() const {
    return filters_ ? filters_->groups() : QList<FilterScopeController<CatalogMod>::GroupPtr>{};
}

// There are two levels of absence: no value means the name has no linked installed mod, while a
// status with an empty updateCheck means the mod is linked but its check is unknown.
std::optional<CatalogEntryStatus> CatalogPageController::statusForModName(const QString& name) const {
    const std::optional<CatalogLink> link = links_.linkForName(name);
    if (!link) return std::nullopt;
    return CatalogEntryStatus{updateCheck(link->mod, versionCheckState_)};
}

bool CatalogPageController::hasUpdateToShow(const Mod& mod) const {
    return hasUpdateToShowInCatalog(mod, versionCheckState_, modsMetadata_);
}

// Counts mod ids rather than links, so two entries linked to the same installed mod add one.
int CatalogPageController::updatesCount() const {
    QSet<QString> ids;
    for (const CatalogLink& link : links_.all()) {
        if (hasUpdateToShow(link.mod)) ids.insert(link.mod.id());
    }
    return int(ids.size());
}

// Counts the mods that have an update but fail hasUpdateToShow, which leaves those the user hid.
// With five updated mods of which two are hidden, this gives 2 and updatesCount gives 3.
int CatalogPageController::mutedUpdatesCount() const {
    QSet<QString> ids;
    for (const CatalogLink& link : links_.all()) {
        const std::optional<VersionCheckComparison> check = updateCheck(link.mod, versionCheckState_);
        if (check && check->hasUpdate() && !hasUpdateToShow(link.mod)) ids.insert(link.mod.id());
    }
    return int(ids.size());
}

const NotifierProvider<CatalogPageController> catalogPageControllerProvider(
    QStringLiteral("catalogPageControllerProvider"));
