/*
 * Wires the providers so that a new scan flows from modVariants through changedModVariants to the
 * mods, the ids and the compatibility checks. Comparisons between the stages hold back news that
 * changes nothing. The mods, enabled variants and compatibility first ask the variants notifier's
 * derived lists for a result prepared on a worker, and compute it in place when there is none to
 * take. The metadata store hangs off the end of the chain, while the game check depends on the
 * folders, a setting and the window focus instead.
 */
#include "halyx/state/mod_state.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/derived_mod_lists.h"
#include "halyx/state/mod_list.h"
#include "halyx/settings/settings.h"

// These match the extern template declarations in the header. Dropping one here would leave units
// that rely on it without a definition at link time.
template class ValueNode<QList<Mod>>;
template class ValueNode<AsyncValue<QList<ModVariant>>>;
template class ValueNode<AsyncValue<EnabledMods>>;
template class ValueNode<AsyncValue<ModsMetadata>>;

namespace {

template <class T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

// A value still loading, or lost to an error, becomes the fallback, so callers cannot tell "not
// read yet" from "empty". modsHaveLoaded answers that question for the mods.
template <class T>
T valueOr(const AsyncValue<T>& value, T fallback = T()) {
    return value.hasValue() ? *value.valueOrNull() : fallback;
}

// Narrows the settings to the one flag the game check takes as input.
const Provider<bool> _checkIfGameIsRunning(QStringLiteral("settings.checkIfGameIsRunning"),
                                           [](Ref& ref) { return ref.watch(appSettings).checkIfGameIsRunning; });

}  // namespace

const AsyncNotifierProvider<ModVariantsNotifier> ModState::modVariants(QStringLiteral("modVariants"), [] {
    return std::make_unique<ModVariantsNotifier>(ModVariantsNotifier::Inputs{
        GameFolderChain::gameFolder, GameFolderChain::modsFolder, GameFolderChain::gameCoreFolder});
});

namespace {

// The installed variants, news only when a field of one changed: a scan that agrees with the
// list shown before it (the saved list, at start) computes the mods and their compatibility
// again for nothing. The agreeing list shares the one shown, so most checks end at once.
const Provider<QList<ModVariant>> changedModVariants(
    QStringLiteral("modVariants.changed"), [](Ref& ref) { return valueOr(ref.watch(ModState::modVariants)); },
    [](const QList<ModVariant>& previous, const QList<ModVariant>& next) {
        // True means watchers are told. Equal data pointers mean one shared buffer, so the field
        // by field comparison runs only for lists stored apart.
        return previous.constData() != next.constData() && !sameVariantsInEveryField(previous, next);
    });

}  // namespace

const AsyncNotifierProvider<EnabledModsNotifier> ModState::enabledModsFile(
    QStringLiteral("enabledModsFile"), [] { return std::make_unique<EnabledModsNotifier>(GameFolderChain::modsFolder); });

// This waits for the file, but mods below does not: until the ids arrive it computes with an empty
// list, and runs again once they are here.
const AsyncProvider<QStringList> ModState::enabledModIds(QStringLiteral("enabledModIds"),
                                                        [](Ref& ref) -> QCoro::Task<QStringList> {
                                                            auto reading = ref.watchFuture(enabledModsFile);
                                                            const EnabledMods content = co_await reading;
                                                            co_return enabledModIdsOf(content);
                                                        });

const Provider<QList<Mod>> ModState::mods(
    QStringLiteral("mods"),
    [](Ref& ref) {
        const QList<ModVariant> variants = ref.watch(changedModVariants);
        const QStringList ids = valueOr(ref.watch(enabledModIds));
        // The list published may come with its mods, derived on a worker from these ids.
        DerivedModLists& derived = ref.notifier(modVariants).derivedLists();
        // Recorded on every run, even when a prepared result is used: the notifier's prepare()
        // takes these ids to derive the mods of the next list on a worker.
        derived.rememberModsInputs(ids);
        if (std::optional<QList<Mod>> ready = derived.modsFor(variants, ids)) return std::move(*ready);
        // Reached when no prepared list fits, for instance when the enabled ids changed after the
        // worker had read them.
        return getModsFromVariants(variants, ids);
    },
    [](const QList<Mod>& previous, const QList<Mod>& next) { return !sameModsInEveryField(previous, next); });

const Provider<QList<ModVariant>> ModState::enabledModVariants(
    QStringLiteral("enabledModVariants"),
    [](Ref& ref) {
        const QList<Mod>& current = ref.watch(mods);
        if (auto ready = ref.notifier(modVariants).derivedLists().enabledVariantsFor(current)) return std::move(*ready);
        return enabledModVariantsOf(current);
    },
    [](const QList<ModVariant>& previous, const QList<ModVariant>& next) {
        // The mods can change without touching an enabled one, as when a disabled mod is added;
        // watchers of this list then hear nothing.
        return !sameVariantsInEveryField(previous, next);
    });

const Provider<QStringList> ModState::zuliIds(QStringLiteral("zuliIds"), [](Ref& ref) {
    // Watchers follow by value: an unchanged set of installed variants recomputes nothing.
    return ZuliIdList().update(ref.watch(changedModVariants));
});

// Watches modVariants and not changedModVariants, since a first full scan equal to the saved list
// is announced only by the former.
const Provider<bool> ModState::modsHaveLoaded(QStringLiteral("modsHaveLoaded"), [](Ref& ref) {
    // The value is ignored. Watching is what makes this run again, because hasLoaded() is asked on
    // the notifier and not watched.
    ref.watch(modVariants);
    return ref.notifier(modVariants).hasLoaded();
});

const Provider<QHash<QString, DependencyCheck>> ModState::modCompatibility(
    QStringLiteral("modCompatibility"), [](Ref& ref) {
        const QList<ModVariant> variants = ref.watch(changedModVariants);
        const std::optional<QString> version = valueOr(ref.watch(GameFolderChain::starsectorVersion));
        // Unlike the ids used for the mods, a file not read yet stays nullopt here and is distinct
        // from one that enables nothing.
        const std::optional<EnabledMods> enabledFile = ref.watch(enabledModsFile).optionalValue();
        DerivedModLists& derived = ref.notifier(modVariants).derivedLists();
        // As with the mods, this comes first so that the next list's compatibility can be derived
        // on a worker from the same file content and version.
        derived.rememberCompatibilityInputs(enabledFile, version);
        if (auto ready = derived.compatibilityFor(variants, enabledFile, version)) return std::move(*ready);
        return computeModCompatibility(variants, enabledFile, version);
    });

const StateProvider<std::optional<ProcessDetectionDiagnostics>> ModState::processDetectionDiagnostics(
    QStringLiteral("processDetectionDiagnostics"), std::nullopt);

// Its name string is "isGameRunning", while the provider called isGameRunning in code carries
// "isGameRunningValue"; mind this when searching by name.
const AsyncNotifierProvider<GameRunningChecker> ModState::gameRunningChecker(QStringLiteral("isGameRunning"), [] {
    return std::make_unique<GameRunningChecker>(GameRunningChecker::Inputs{
        _checkIfGameIsRunning, GameFolderChain::gameExecutable, GameFolderChain::gameFolder,
        AppState::isWindowFocused, processDetectionDiagnostics});
});

const AsyncProvider<bool> ModState::isGameRunning(QStringLiteral("isGameRunningValue"), [](Ref& ref) {
    const AsyncValue<GameRunningCheck>& check = ref.watch(gameRunningChecker);
    // Without a check result the first test is already true, so the null value is not dereferenced
    // and the answer is "running".
    return ready(!check.hasValue() || check.valueOrNull()->mayBeRunning());
});

const AsyncProvider<std::optional<QList<std::exception_ptr>>> ModState::gameRunningCheckError(
    QStringLiteral("gameRunningCheckError"), [](Ref& ref) {
        const AsyncValue<GameRunningCheck>& check = ref.watch(gameRunningChecker);
        // Stays nullopt both when the check reported no exceptions and when there is no check
        // result, so a present list is never empty.
        std::optional<QList<std::exception_ptr>> errors;
        if (check.hasValue() && !check.valueOrNull()->exceptions.isEmpty()) errors = check.valueOrNull()->exceptions;
        return ready(errors);
    });

// The store listens to zuliIds and only reads mods, so a change of the mods that leaves the ids
// alone, such as enabling one, starts no refill.
const AsyncNotifierProvider<ModMetadataStore> ModState::modsMetadata(
    QStringLiteral("modsMetadata"),
    [] { return std::make_unique<ModMetadataStore>(ModMetadataStore::Inputs{mods, zuliIds}); });
