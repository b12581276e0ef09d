#pragma once

// The application-state chain from the game folder to the live list of mods, bound to the
// game folder chain: installed variants, enabled_mods.json, enabled ids, mods, enabled
// variants, installed zuliIds, compatibility, whether the game runs, and per-mod metadata.

#include "halyx/state/enabled_mods_notifier.h"
#include "halyx/state/game_running_checker.h"
#include "halyx/state/mod_metadata_store.h"
#include "halyx/state/mod_variants_notifier.h"
#include "models/dependency_checks.h"
#include "models/mod.h"
#include "utils/state/provider_container.h"

#include <QHash>
#include <QStringList>

// The values pages read most, instantiated once in mod_state.cpp.
extern template class ValueNode<QList<Mod>>;
extern template class ValueNode<AsyncValue<QList<ModVariant>>>;
extern template class ValueNode<AsyncValue<EnabledMods>>;
extern template class ValueNode<AsyncValue<ModsMetadata>>;

struct ModState {
    ModState() = delete;

    static const AsyncNotifierProvider<ModVariantsNotifier> modVariants;
    static const AsyncNotifierProvider<EnabledModsNotifier> enabledModsFile;
    static const AsyncProvider<QStringList> enabledModIds;
    // Every field counts: a switched version keeps its zuliId but changes the mod.
    static const Provider<QList<Mod>> mods;
    static const Provider<QList<ModVariant>> enabledModVariants;
    static const Provider<QStringList> zuliIds;
    static const Provider<bool> modsHaveLoaded;
    static const Provider<QHash<QString, DependencyCheck>> modCompatibility;

    static const AsyncNotifierProvider<GameRunningChecker> gameRunningChecker;
    // Whether the game may be running: an undecided check counts as running, so nothing
    // touches the game's files while it might use them.
    static const AsyncProvider<bool> isGameRunning;
    // The detectors' failures of the last check; none when there were none.
    static const AsyncProvider<std::optional<QList<std::exception_ptr>>> gameRunningCheckError;
    static const StateProvider<std::optional<ProcessDetectionDiagnostics>> processDetectionDiagnostics;

    static const AsyncNotifierProvider<ModMetadataStore> modsMetadata;
};
