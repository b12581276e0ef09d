#pragma once

// The registry of the application's shared providers. It only declares them: each member is
// defined beside its owner, and code that reads one includes the owner's header for the value's
// type. Each member is created the first time anything reads it and lives for the whole run.
// The game folder chain and the mod state keep their providers under their own names
// (GameFolderChain, ModState).

#include "utils/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

struct NavigationRequest;  // halyx/shell/navigation.h
struct ViewerFilterRequest;  // halyx/shell/navigation.h
class ThemeManager;  // themes/theme_manager.h
class ModRecordsStore;  // mod_records/mod_records_store.h
class ActivityHistoryStore;  // halyx/activity/activity_history.h
class SelfUpdater;  // halyx/self_update/self_updater.h
class TipsNotifier;  // tips/tips_notifier.h
class VramEstimatorNotifier;  // vram_estimator/vram_estimator_state.h
struct GPUInfo;               // vram_estimator/gpu_info.h
class PortraitsNotifier;      // portraits/portraits_notifier.h
class PortraitMetadataNotifier;  // portraits/portrait_metadata_notifier.h

struct AppState {
    AppState() = delete;

    // Pages and navigation requests: each request is set by one side and cleared by the side
    // that acts on it.
    static const StateProvider<bool> isWindowFocused;
    // The shell's root element, for notifiers that must show a dialog or a notice; null when
    // none is stored or it no longer lives.
    static const StateProvider<QPointer<QObject>> appContext;
    // The requests are defined with the navigation (halyx/shell/navigation.cpp).
    static const StateProvider<std::optional<NavigationRequest>> navigationRequest;
    static const StateProvider<std::optional<ViewerFilterRequest>> viewerFilterRequest;
    static const StateProvider<std::optional<QString>> activeHighlightKey;
    static const StateProvider<bool> ignoringDrop;

    // The colour themes and the active one (defined with ThemeManager).
    static const AsyncNotifierProvider<ThemeManager> themeData;
    // What is known of each mod and where it came from (defined with ModRecordsStore).
    static const AsyncNotifierProvider<ModRecordsStore> modRecordsStore;
    // The finished activities, newest first (defined with ActivityHistoryStore).
    static const AsyncNotifierProvider<ActivityHistoryStore> activityHistoryStore;
    // Updating Halyx itself; its state is what the update toast shows.
    static const NotifierProvider<SelfUpdater> selfUpdate;
    // The loading-screen tips of every installed mod (defined with TipsNotifier).
    static const AsyncNotifierProvider<TipsNotifier> tipsProvider;
    // The VRAM estimator's scanned mods and scan progress, and the graphics adapter's memory
    // (defined with VramEstimatorNotifier).
    static const AsyncNotifierProvider<VramEstimatorNotifier> vramEstimatorProvider;
    static const AsyncProvider<std::optional<GPUInfo>> gpuInfo;
    // Every portrait of the game core and the mods by source, and what the game data says of
    // them (defined with PortraitsNotifier and PortraitMetadataNotifier).
    static const AsyncNotifierProvider<PortraitsNotifier> portraits;
    static const AsyncNotifierProvider<PortraitMetadataNotifier> portraitMetadata;
};
