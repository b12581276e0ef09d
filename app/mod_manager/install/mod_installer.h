#pragma once

#include "halyx/settings/settings_enums.h"
#include "mod_manager/install/batch_entry.h"
#include "mod_manager/install/mod_install_source.h"
#include "models/mod.h"
#include "models/mod_info.h"
#include "models/mod_variant.h"
#include "utils/state/async_mutex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;

// The outcome of installing one mod. Failures are answered here, not thrown.
struct InstallModResult {
    // The mods folder the mod was installed into.
    QString destinationFolder;
    std::exception_ptr err;
    ModInfo modInfo;
    // The archive file or folder it came from.
    QString sourceFileEntity;
    std::optional<StackTrace> st;
    // Where the new variant lies (absolute), once it is in place.
    std::optional<QString> installedFolder;
};

// Putting one mod from a source into the mods folder, and pruning old versions of a mod as the
// settings say. The mod manager offers these operations; the batch installer calls them.
//
// A new version is first created in a staging folder inside the mods folder, checked, and then
// moved into place with one rename, so a failed install leaves neither a half folder nor any
// change to the versions already installed.
class ModInstaller {
public:
    explicit ModInstaller(ProviderContainer& container);

    // The folder name the new version gets in the mods folder. With
    // doNotChangeNameForHighestVersion and a new highest version, the folder of the currently
    // highest version is first renamed to its versioned name (one rename: all or nothing) and
    // its old name is answered. Throws when that rename fails. Runs under the mods folder's
    // install lock.
    QCoro::Task<QString> setUpNewHighestModVersionFolder(ModInfo modInfo, QString sourceFolderName,
                                                         FolderNamingSetting folderNaming, QList<Mod> installedMods,
                                                         QString modsFolder);

    // Installs the folder holding the chosen mod_info.json into the mods folder, disabled when
    // another variant of the mod is enabled, then prunes old versions. The files are staged
    // first; then, under the mods folder's install lock, what is installed is looked at again,
    // the name is chosen and the folder moved into place, so that two installs of one mod
    // never both take a fresh name.
    // With `folderNaming`, `folderName` is the name the mod has in its source and the final
    // name is chosen as setUpNewHighestModVersionFolder does, from what is installed at that
    // moment; without it, `folderName` is the name (another when that folder belongs to another
    // mod or version). One version of a mod exists once: the installed variant of the same id
    // and version (`replacing`, or whichever is installed by then) is swapped out, to the
    // trash, only once the new copy is in place.
    QCoro::Task<InstallModResult> installMod(ExtractedModInfo mod, QList<Mod> installedMods, QStringList allFilePaths,
                                             std::shared_ptr<ModInstallSource> installSource, QString modsFolder,
                                             QString folderName, std::function<void(const QString&)> onPhaseChanged,
                                             std::function<void(int, int)> onProgress,
                                             std::optional<ModVariant> replacing = std::nullopt,
                                             std::optional<FolderNamingSetting> folderNaming = std::nullopt);

    // Moves the variants of the mod beyond keepLastNVersions to the trash (or, in a dry run,
    // only says which), keeping the given zuliIds. Answers the variants removed.
    QCoro::Task<QList<ModVariant>> cleanUpModVariantsBasedOnRetainSetting(QString modId, QStringList zuliIdsToKeep,
                                                                          bool dryRun);
    // For every installed mod, the variants a clean-up would remove; removes nothing.
    QCoro::Task<QList<ModVariant>> cleanUpAllModVariantsBasedOnRetainSetting();

private:
    // setUpNewHighestModVersionFolder's work; the caller holds the install lock.
    QCoro::Task<QString> chooseFolderName(ModInfo modInfo, QString sourceFolderName, FolderNamingSetting folderNaming,
                                          QList<Mod> installedMods, QString modsFolder);
    // The installed mods as the state knows them now, else (before the first scan) `given`.
    QList<Mod> currentMods(const QList<Mod>& given);

    ProviderContainer& container_;
};

// The install lock of a mods folder, one per folder for the whole process: the check of what is
// installed, the choice of a new folder's name and the move into place happen under it.
AsyncMutex& modsFolderInstallLock(const QString& modsFolder);

// The mods with the variant of `removed`'s zuliId left out of its mod: what is installed once
// an install has replaced that variant.
QList<Mod> withoutVariant(const QList<Mod>& mods, const ModVariant& removed);

// The folder a path lies in within its source: "." for a file at the top level. Both "/" and
// "\" separate.
QString parentPathInSource(const QString& path);
// The name a mod's folder gets in the mods folder: `wanted` (a folder name from the archive, or
// one made of the mod's name and version) made one safe folder name (fixFilenameForFileSystem)
// that never begins with the staging folders' prefix, which would make the folder look like
// an interrupted install's leftover; else the same of the mod's id; else "mod".
QString modFolderName(const QString& wanted, const QString& modId);
// `name` when no folder of that name exists in `folder` (or it is `allowedExisting`), else the
// first free "<name> (2)", "<name> (3)", ...
QString freeFolderName(const QString& folder, const QString& name, const std::optional<QString>& allowedExisting = {});
