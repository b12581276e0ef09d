#pragma once

// The registry of the application's shared providers. Each member is created the first time
// anything reads it and lives for the whole run.

#include "halyx/game_folder_chain.h"
#include "halyx/mod_state.h"
#include "halyx/navigation.h"
#include "mod_manager/audit_log.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ThemeManager;  // themes/theme_manager.h
class ModRecordsStore;  // mod_records/mod_records_store.h
class ActivityHistoryStore;  // halyx/activity_history.h

struct AppState {
    AppState() = delete;

    // Pages and navigation requests: each request is set by one side and cleared by the side
    // that acts on it.
    static const StateProvider<bool> isWindowFocused;
    // The shell's root element, for notifiers that must show a dialog or a notice; null when
    // none is stored or it no longer lives.
    static const StateProvider<QPointer<QObject>> appContext;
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

    // The game folder chain and the mod state, under the registry's names.
    static constexpr const auto& gameFolder = GameFolderChain::gameFolder;
    static constexpr const auto& gameCoreFolder = GameFolderChain::gameCoreFolder;
    static constexpr const auto& modsFolder = GameFolderChain::modsFolder;
    static constexpr const auto& savesFolder = GameFolderChain::savesFolder;
    static constexpr const auto& gameExecutable = GameFolderChain::gameExecutable;
    static constexpr const auto& starsectorVersion = GameFolderChain::starsectorVersion;
    static constexpr const auto& canWriteToModsFolder = GameFolderChain::canWriteToModsFolder;
    static constexpr const auto& canWriteToStarsectorFolder = GameFolderChain::canWriteToStarsectorFolder;
    static constexpr const auto& modVariants = ModState::modVariants;
    static constexpr const auto& enabledModsFile = ModState::enabledModsFile;
    static constexpr const auto& enabledModIds = ModState::enabledModIds;
    static constexpr const auto& mods = ModState::mods;
    static constexpr const auto& enabledModVariants = ModState::enabledModVariants;
    static constexpr const auto& zuliIds = ModState::zuliIds;
    static constexpr const auto& modsHaveLoaded = ModState::modsHaveLoaded;
    static constexpr const auto& modCompatibility = ModState::modCompatibility;
    static constexpr const auto& isGameRunning = ModState::isGameRunning;
    static constexpr const auto& gameRunningCheckError = ModState::gameRunningCheckError;
    static constexpr const auto& processDetectionDiagnostics = ModState::processDetectionDiagnostics;
    static constexpr const auto& modsMetadata = ModState::modsMetadata;
    static constexpr const auto& modAudit = ::modAudit;
    static constexpr const auto& versionCheckResults = versionCheckResultsProvider;
};
