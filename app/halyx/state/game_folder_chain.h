#pragma once

// The first links of the application-state chain: from the game folder and the folder
// overrides in the settings to the game's folders, executable, version and writability.
// Each provider watches only the settings fields it needs (through a selecting provider), so
// a change of any other setting recomputes none of them.

#include "utils/state/provider_container.h"

#include <QString>
#include <QStringList>

#include <optional>

struct GameFolderChain {
    GameFolderChain() = delete;

    static const AsyncProvider<std::optional<QString>> gameFolder;
    static const AsyncProvider<std::optional<QString>> gameCoreFolder;
    static const AsyncProvider<std::optional<QString>> modsFolder;
    static const AsyncProvider<std::optional<QString>> savesFolder;
    static const AsyncProvider<std::optional<QString>> gameExecutable;
    static const AsyncProvider<std::optional<QString>> starsectorVersion;
    static const AsyncProvider<bool> canWriteToModsFolder;
    // Whether every selected vmparams file can be written (defined with the vmparams manager,
    // vmparams/vmparams_manager.cpp).
    static const AsyncProvider<bool> canWriteToStarsectorFolder;
};

// Whether a file can really be created in the folder (made and removed again).
bool canCreateFilesIn(const QString& folder);

// What the user is told when there is no mods folder to write to, and where to pick the right
// one: no game folder chosen, a game folder that does not exist, or one without its mods
// folder. None when the mods folder is there (any other failure is a matter of permissions).
std::optional<QString> missingModsFolderAdvice(const std::optional<QString>& gameFolder,
                                               const std::optional<QString>& modsFolder);
// The same for the game folder: none chosen, or one that does not exist.
std::optional<QString> missingGameFolderAdvice(const std::optional<QString>& gameFolder);
