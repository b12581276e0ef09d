/*
 * Installs a mod by building it completely in a staging folder and then moving it into the mods
 * folder with renames. installMod drives this: it extracts without a lock, and from the choice of
 * the final folder name on it works under the lock of that mods folder. There it reads the state
 * afresh, swaps out an equal version, reloads the changed folders and trims old versions by the
 * retention setting. The order matters, because the trimming and the next install both rely on the
 * reloaded state.
 */
#include "mod_manager/install/mod_installer.h"

#include "compression/archive_by_signature.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/install/staging_folders.h"
#include "models/mod_folder_reader.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_system_exception.h"
#include "utils/platform/platform_file_operations.h"
#include "utils/state/provider_container.h"
#include "utils/string_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString stagingPrefix = QLatin1String(stagingFolderPrefix);

// Makes paths comparable as text: /m/./A/ and /m/x/../A both become /m/A. Links are not resolved.
QString cleanPath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// A disk that filled up while a mod was staged names the mods folder, the folder the user
// knows, rather than a staging folder inside it.
std::exception_ptr namingTheModsFolder(const std::exception_ptr& error, const QString& modsFolder) {
    try {
        std::rethrow_exception(error);
    } catch (const DiskFullException& full) {
        const QString folder = cleanPath(modsFolder);
        // The slash keeps siblings apart: with the mods folder /g/mods, a path in /g/mods2 does
        // not match. Other errors are handed back as they came.
        if (cleanPath(full.folder()).startsWith(folder + u'/')) {
            return std::make_exception_ptr(DiskFullException(folder, QString(), full.osError()));
        }
    } catch (...) {}
    return error;
}

QList<ModVariant> variantsOf(const QList<Mod>& mods, const QString& modId) {
    QList<ModVariant> variants;
    for (const Mod& mod : mods) {
        if (mod.id() == modId) variants << mod.modVariants();
    }
    return variants;
}

std::optional<Mod> findMod(const QList<Mod>& mods, const QString& modId) {
    for (const Mod& mod : mods) {
        if (mod.id() == modId) return mod;
    }
    return std::nullopt;
}

bool hasStagingPrefix(const QString& name) { return name.startsWith(stagingPrefix, Qt::CaseInsensitive); }

// A name that is one folder below the mods folder, nothing else, and that the clean-up of
// interrupted installs never takes for one of theirs.
void requireSingleFolderName(const QString& name) {
    if (!isSafeFileName(name) || hasStagingPrefix(name)) {
        throw FileSystemException(QStringLiteral("Not a usable mod folder name: \"") + name + u'"', name);
    }
}

void renameFolder(const QString& from, const QString& to) {
    if (!QDir().rename(from, to)) {
        throw FileSystemException(QStringLiteral("Could not rename ") + from + QStringLiteral(" to ") + to, from);
    }
}

// Swaps two folders in one step, so that no moment exists in which neither copy is in place.
// False when the file system cannot (the caller then falls back to two renames).
bool exchangeFolders(const QString& first, const QString& second) {
#ifdef RENAME_EXCHANGE
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    // Linux swaps the two names atomically here. Both folders must exist and lie on the same file
    // system.
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
#else
    Q_UNUSED(first);
    Q_UNUSED(second);
    return false;
#endif
}

QCoro::Task<void> reloadFolders(ProviderContainer& container, QStringList folders) {
    try {
        // A failed reload is logged and goes no further: the folders have changed on disk by then,
        // and that work should not count as failed for it.
        auto reload = container.notifier(ModState::modVariants).reloadModVariantsFromFolders(folders);
        co_await reload;
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Could not reload mod folders ") + folders.join(QStringLiteral(", ")), error);
    }
}

}  // namespace

QString parentPathInSource(const QString& path) {
    QString normal = path;
    // Either slash may occur in a source path. Mod\data\a.csv gives Mod/data, and a bare
    // mod_info.json gives ".", which installMod takes to mean the whole source.
    normal.replace(u'\\', u'/');
    const qsizetype slash = normal.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : normal.left(slash);
}

QString modFolderName(const QString& wanted, const QString& modId) {
    for (const QString& candidate : {wanted, modId}) {
        // The prefix is cut off until none is left, since a name may carry it twice, and each
        // remainder is fixed again because the cut exposes a new beginning. A name that comes out
        // empty gives way to the mod's id, and that to "mod".
        QString name = fixFilenameForFileSystem(candidate);
        while (hasStagingPrefix(name)) name = fixFilenameForFileSystem(name.mid(stagingPrefix.size()));
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("mod");
}

// The answer holds just as long as nobody else adds folders, so the callers here ask for it under
// the install lock. With MyMod and MyMod (2) taken, the result is MyMod (3).
QString freeFolderName(const QString& folder, const QString& name, const std::optional<QString>& allowedExisting) {
    const auto isFree = [&](const QString& candidate) {
        const QString path = folder + u'/' + candidate;
        // The folder about to be replaced counts as free, so the new copy can take over its name.
        if (allowedExisting && cleanPath(path) == cleanPath(*allowedExisting)) return true;
        // exists() follows links and is false for a broken one, which still occupies the name;
        // hence the second test.
        return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
    };
    if (isFree(name)) return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + QStringLiteral(" (%1)").arg(n);
        if (isFree(candidate)) return candidate;
    }
}

// Removes every variant with this zuliId, whatever its folder. The mod itself stays in the list
// even when no variant is left.
QList<Mod> withoutVariant(const QList<Mod>& mods, const ModVariant& removed) {
    QList<Mod> result;
    for (const Mod& mod : mods) {
        if (mod.id() != removed.modInfo.id) {
            result.append(mod);
            continue;
        }
        QList<ModVariant> variants;
        for (const ModVariant& variant : mod.modVariants()) {
            if (variant.zuliId() != removed.zuliId()) variants.append(variant);
        }
        result.append(mod.copyWith({.modVariants = variants}));
    }
    return result;
}

AsyncMutex& modsFolderInstallLock(const QString& modsFolder) {
    // Used on the event loop's thread only; a lock lives as long as the process.
    static std::map<QString, std::unique_ptr<AsyncMutex>> locks;
    // The canonical path gives one lock to different spellings of the same folder and to links to
    // it. It is empty while the folder does not exist, and then the cleaned path serves as the
    // key.
    const QFileInfo info(modsFolder);
    const QString canonical = info.canonicalFilePath();
    const QString key = canonical.isEmpty() ? cleanPath(modsFolder) : canonical;
    // The first use of a key adds an empty entry. Entries are not removed, so the returned
    // reference stays valid while other locks are added.
    std::unique_ptr<AsyncMutex>& lock = locks[key];
    if (!lock) lock = std::make_unique<AsyncMutex>();
    return *lock;
}

ModInstaller::ModInstaller(ProviderContainer& container) : container_(container) {}

// The state wins once it has loaded, because the caller's list may date from before another
// install.
QList<Mod> ModInstaller::currentMods(const QList<Mod>& given) {
    return container_.read(ModState::modVariants).hasValue() ? container_.read(ModState::mods) : given;
}

// Takes the install lock for callers that want just the name. installMod holds it already and
// therefore calls chooseFolderName directly.
QCoro::Task<QString> ModInstaller::setUpNewHighestModVersionFolder(ModInfo modInfo, QString sourceFolderName,
                                                                   FolderNamingSetting folderNaming,
                                                                   QList<Mod> installedMods, QString modsFolder) {
    auto locking = modsFolderInstallLock(modsFolder).lock();
    const AsyncMutex::Guard guard = co_await locking;
    auto choosing = chooseFolderName(std::move(modInfo), std::move(sourceFolderName), folderNaming,
                                     std::move(installedMods), modsFolder);
    const QString name = co_await choosing;
    co_return name;
}

// Besides choosing a name this can change the disk: the highest installed version may be renamed
// to give up its folder name. The caller must therefore hold the install lock. The name returned
// may still be taken, which installMod settles with freeFolderName.
QCoro::Task<QString> ModInstaller::chooseFolderName(ModInfo modInfo, QString sourceFolderName,
                                                    FolderNamingSetting folderNaming, QList<Mod> installedMods,
                                                    QString modsFolder) {
    // Every name below comes from the mod or its archive: each is made a safe folder name.
    const QString versionedName = modFolderName(ModVariant::generateUniqueVariantFolderName(modInfo), modInfo.id);
    sourceFolderName = modFolderName(sourceFolderName, modInfo.id);
    if (folderNaming == FolderNamingSetting::doNotChangeNamesEver) {
        Fimber::i(QStringLiteral("Not changing folder names for highest version. Using original folder name: ") +
                  sourceFolderName + u'.');
        co_return sourceFolderName;
    }
    if (folderNaming == FolderNamingSetting::allFoldersVersioned) co_return versionedName;

    // From here on the highest version is meant to have the plain folder name, and lower ones a
    // versioned name.
    const QList<ModVariant> others = variantsOf(installedMods, modInfo.id);
    if (others.isEmpty()) {
        Fimber::i(QStringLiteral("No other versions of ") + modInfo.id +
                  QStringLiteral(" found. Using original folder name: ") + sourceFolderName + u'.');
        co_return sourceFolderName;
    }
    QStringList versions;
    for (const ModVariant& variant : others) {
        versions << (variant.modInfo.version ? variant.modInfo.version->toString() : QStringLiteral("null"));
    }
    Fimber::i(QStringLiteral("Found other versions of ") + modInfo.id + QStringLiteral(": ") +
              versions.join(QStringLiteral(", ")));
    for (const ModVariant& variant : others) {
        // The new mod gets a versioned name unless it is strictly higher than each other variant:
        // with 1.3 installed, 1.2 and another 1.3 both end here. A missing version on either side
        // cannot be ranked and is treated the same way.
        if (!variant.modInfo.version || !modInfo.version || variant.modInfo.version->compareTo(*modInfo.version) >= 0) {
            co_return versionedName;
        }
    }

    Fimber::i(QStringLiteral("New version is higher than all existing versions."));
    const ModVariant* highest = &others.first();
    for (const ModVariant& variant : others) {
        const Version candidate = variant.modInfo.version.value_or(Version::zero());
        if (candidate.compareTo(highest->modInfo.version.value_or(Version::zero())) > 0) highest = &variant;
    }
    const QString highestFolder = highest->modFolder;
    const QString highestFolderName = QFileInfo(highestFolder).fileName();
    const QString highestVersionedName =
        modFolderName(ModVariant::generateUniqueVariantFolderName(highest->modInfo), highest->modInfo.id);
    // The highest version already sits under its versioned name, so it has no plain name to give
    // up and nothing on disk moves.
    if (highestFolderName == highestVersionedName) {
        Fimber::w(QStringLiteral("Wanted to avoid renaming highest version folder per user settings, but existing "
                                 "folder name contains mod version number, which is what we wanted to rename it "
                                 "to.\nExisting: ") +
                  highestFolderName + QStringLiteral(". Would rename to: ") + highestVersionedName +
                  QStringLiteral("\nUsing fallback name instead for new version (") + sourceFolderName +
                  QStringLiteral(") and leaving existing folder alone."));
        co_return sourceFolderName;
    }

    // One rename of the whole folder: either the old version sits complete under its new name,
    // or nothing moved.
    const QString targetName = freeFolderName(modsFolder, highestVersionedName);
    const QString target = modsFolder + u'/' + targetName;
    Fimber::i(QStringLiteral("Moving files from highest version folder (") + highestFolder +
              QStringLiteral(") to new versioned folder (") + targetName + QStringLiteral(")."));
    try {
        renameFolder(highestFolder, target);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error moving files from highest version folder (") + highestFolder +
                  QStringLiteral(") to new versioned folder (") + targetName + QStringLiteral("). Skipping mod ") +
                  modInfo.zuliId() + u'\n' + QString::fromUtf8(error.what()));
        // The install must not go on as if the name had been given up; installMod turns this into
        // its result.
        throw;
    }
    // Both paths are reloaded, so that the state drops the old place and learns the new one while
    // the lock is still held.
    const QStringList moved{highestFolder, target};
    auto reload = reloadFolders(container_, moved);
    co_await reload;
    // The new version inherits the name: if 1.0 sat in MyMod, it now has its versioned name and
    // 1.1 goes to MyMod. The name comes from an existing folder, so it is made usable like the
    // others.
    co_return modFolderName(highestFolderName, modInfo.id);
}

// Errors from the steps in the try block are returned in result.err instead of being thrown.
// installedFolder is filled as soon as the new copy is in place, so a result can carry both when a
// later step fails. Without folderNaming, folderName is used as given, apart from a number that
// freeFolderName may add.
QCoro::Task<InstallModResult> ModInstaller::installMod(
    ExtractedModInfo mod, QList<Mod> installedMods, QStringList allFilePaths,
    std::shared_ptr<ModInstallSource> installSource, QString modsFolder, QString folderName,
    std::function<void(const QString&)> onPhaseChanged, std::function<void(int, int)> onProgress,
    std::optional<ModVariant> replacing, std::optional<FolderNamingSetting> folderNaming) {
    InstallModResult result;
    result.destinationFolder = modsFolder;
    result.modInfo = mod.modInfo;
    result.sourceFileEntity = installSource->entity();
    const ModInfo& modInfo = mod.modInfo;
    QString staging;
    // Keeps the leftover clean-up away from this install's staging folder until it is gone.
    StagingFolderClaim stagingClaim;
    try {
        requireSingleFolderName(folderName);

        // The folder that holds the mod info file is the mod's root, however deep it lies in the
        // source.
        const QString modInfoParent = parentPathInSource(mod.extractedFile.sourceFile);
        const bool wholeSource = modInfoParent == QLatin1String(".");
        const QString parentPrefix = modInfoParent + u'/';
        const auto relativeToModFolder = [wholeSource, parentPrefix](const QString& path) -> std::optional<QString> {
            QString normal = path;
            normal.replace(u'\\', u'/');
            if (wholeSource) return normal;
            // With the mod info in Pack/MyMod, Pack/MyMod/data/a.csv gives data/a.csv, while
            // Pack/readme.txt and Pack/MyModX/a.csv give nothing. The size test drops an entry for
            // the mod folder itself.
            if (!normal.startsWith(parentPrefix) || normal.size() == parentPrefix.size()) return std::nullopt;
            return normal.mid(parentPrefix.size());
        };
        Fimber::d([&] {
            QStringList siblings;
            for (const QString& path : allFilePaths) {
                if (parentPathInSource(path) == modInfoParent) siblings << path;
            }
            return QStringLiteral("Mod info (") + modInfoParent + QStringLiteral(") siblings: ") +
                   siblings.join(QStringLiteral(", "));
        }());

        staging = stagingClaim.create(modsFolder);
        QList<std::pair<std::exception_ptr, std::optional<StackTrace>>> errors;
        ModInstallCallbacks callbacks;
        callbacks.fileFilter = [relativeToModFolder](const QString& path) {
            return relativeToModFolder(path).has_value();
        };
        // With the folder name MyMod, data/a.csv goes to MyMod/data/a.csv, so the mod ends up as
        // one folder below staging that a single rename can move.
        callbacks.pathTransform = [relativeToModFolder, folderName](const QString& path) {
            return folderName + u'/' + relativeToModFolder(path).value_or(QString());
        };
        const QString sourcePath = installSource->entity();
        // Capturing errors by reference works because the list lives in this coroutine until
        // createFilesAtDestination has been awaited.
        callbacks.onError = [&errors, sourcePath](std::exception_ptr error, const std::optional<StackTrace>& st) {
            errors.append({error, st});
            Fimber::e(QStringLiteral("Error extracting file: ") + sourcePath, error, st);
        };
        callbacks.onPhaseChanged = onPhaseChanged;
        callbacks.onProgress = onProgress;

        auto archiveTask = container_.future(archiveProvider);
        const std::shared_ptr<ArchiveInterface> archive = co_await archiveTask;
        auto creating = installSource->createFilesAtDestination(staging, archive, callbacks);
        const QList<SourcedFile> created = co_await creating;
        const QString stagedFolder = staging + u'/' + folderName;
        Fimber::i(QStringLiteral("Extracted %1 files in mod ").arg(created.size()) + modInfo.id + u' ' +
                  (modInfo.version ? modInfo.version->toString() : QStringLiteral("null")) + QStringLiteral(" to '") +
                  modsFolder + u'/' + folderName + u'\'');

        for (const auto& [error, st] : errors) {
            try {
                // Files missing from an archive are reported without an exception, so the install
                // is made to fail here, before an installed version is touched. Other reported
                // errors were logged by onError and do not stop the install by themselves.
                std::rethrow_exception(error);
            } catch (const ModInstallValidationException&) {
                throw;
            } catch (...) {}
        }
        // The mod info must have arrived as well. The error names it by its path in the source,
        // not in staging.
        if (!getModInfoFile(stagedFolder)) {
            throw ModInstallValidationException({mod.extractedFile.sourceFile});
        }

        // From here to the end, what is installed cannot change under this install: the state
        // it reads was brought up to date by the install that held the lock before.
        auto locking = modsFolderInstallLock(modsFolder).lock();
        // As a local of the try block, the guard covers the reload and the retention clean-up and
        // is gone before the catch block runs. Extraction is over by now, so a big mod does not
        // hold up other installs while it unpacks.
        const AsyncMutex::Guard installLock = co_await locking;
        const QList<Mod> installedNow = currentMods(installedMods);
        std::optional<ModVariant> sameVersion;
        for (const ModVariant& variant : variantsOf(installedNow, modInfo.id)) {
            // The state can still list a folder that has since been deleted, so the folder must
            // exist to count.
            if (variant.zuliId() == modInfo.zuliId() && QFileInfo(variant.modFolder).isDir()) sameVersion = variant;
        }
        if (!sameVersion && replacing && QFileInfo(replacing->modFolder).isDir()) sameVersion = replacing;
        if (sameVersion && (!replacing || cleanPath(sameVersion->modFolder) != cleanPath(replacing->modFolder))) {
            Fimber::i(modInfo.zuliId() + QStringLiteral(" is installed already in ") + sameVersion->modFolder +
                      QStringLiteral("; the new copy replaces it."));
        }
        // From here on replacing describes what is on disk, not what the caller passed. It is
        // empty when no such folder exists.
        replacing = sameVersion;
        // The copy about to go is left out, so it neither affects the name nor counts as the
        // enabled variant: replacing the one enabled version leaves the new copy as it came.
        const QList<Mod> others = replacing ? withoutVariant(installedNow, *replacing) : installedNow;
        QString targetName = folderName;
        if (folderNaming) {
            auto choosing = chooseFolderName(modInfo, folderName, *folderNaming, others, modsFolder);
            targetName = co_await choosing;
            requireSingleFolderName(targetName);
        }
        const std::optional<Mod> existingMod = findMod(others, modInfo.id);

        // Disabled before it appears in the mods folder, so the game never sees two enabled.
        if (existingMod && existingMod->findFirstEnabled()) {
            Fimber::i(QStringLiteral("There is already an enabled variant for ") + modInfo.id +
                      QStringLiteral(". Disabling newly installed variant ") + modInfo.zuliId() +
                      QStringLiteral(" so both aren't enabled."));
            const QString active = stagedFolder + QStringLiteral("/mod_info.json");
            if (QFileInfo::exists(active)) {
                const QString disabled = stagedFolder + QStringLiteral("/mod_info.json.disabled");
                // QFile::rename does not overwrite, so a disabled file that came with the mod
                // would make it fail.
                QFile::remove(disabled);
                if (!QFile::rename(active, disabled)) {
                    throw FileSystemException(QStringLiteral("Could not disable ") + active, active);
                }
            }
        }

        // Into place with one rename. A same-version variant is swapped with the new copy in one
        // step where the file system can; else it is set aside first and put back when the new
        // copy cannot take its place.
        const std::optional<QString> replacedFolder =
            replacing ? std::optional<QString>(cleanPath(replacing->modFolder)) : std::nullopt;
        const QString finalName = freeFolderName(modsFolder, targetName, replacedFolder);
        const QString finalFolder = modsFolder + u'/' + finalName;
        // Replacing the folder MyMod under the target name MyMod takes the old place. With another
        // target name the new copy lands beside the old one, which then goes to the trash from
        // where it is.
        const bool takesReplacedPlace = replacedFolder && cleanPath(finalFolder) == *replacedFolder;
        // Set aside under its own name, so that it reaches the trash as the user knew it.
        const QString setAside = staging + QStringLiteral("/.replaced/") + finalName;
        QString oldCopy = takesReplacedPlace ? setAside : replacedFolder.value_or(QString());
        // Staged under the name it has in its source; an exchange leaves the old copy there, so
        // it first takes the final name.
        QString staged = stagedFolder;
        if (takesReplacedPlace && finalName != folderName) {
            renameFolder(stagedFolder, staging + u'/' + finalName);
            staged = staging + u'/' + finalName;
        }
        if (takesReplacedPlace && exchangeFolders(staged, *replacedFolder)) {
            // The old copy now sits where the new one was staged; a kill from here on leaves
            // the new copy in place and the old one inside the staging folder.
            oldCopy = staged;
        } else {
            if (takesReplacedPlace) {
                // A rename does not create parent folders, so this one must be there first.
                QDir().mkpath(staging + QStringLiteral("/.replaced"));
                renameFolder(*replacedFolder, setAside);
            }
            try {
                renameFolder(staged, finalFolder);
            } catch (...) {
                if (takesReplacedPlace) renameFolder(setAside, *replacedFolder);
                throw;
            }
        }
        result.installedFolder = cleanPath(finalFolder);

        QStringList changed{finalFolder};
        bool stagingEmpty = true;
        if (replacedFolder) {
            try {
                // The new copy is in place already, so a failure to trash the old one is logged
                // and the install still counts.
                moveToTrash(oldCopy);
                Fimber::i(QStringLiteral("Deleted existing variant folder before replacing: ") + *replacedFolder);
            } catch (const std::exception& error) {
                Fimber::e(QStringLiteral("Failed to delete existing variant for replacement"), error);
                // The old copy lies inside the staging folder in this case, so deleting staging
                // would destroy it for good.
                if (takesReplacedPlace) stagingEmpty = false;
            }
            if (!takesReplacedPlace) changed << *replacedFolder;
        }
        if (stagingEmpty) {
            deleteRecursively(staging, modsFolder);
        } else {
            Fimber::w(QStringLiteral("The replaced copy of ") + modInfo.zuliId() + QStringLiteral(" stays in ") +
                      staging);
        }
        // Tells the end of the method to leave staging alone, whether it was deleted or is kept
        // for the old copy. If the deletion above throws, the path is still set and the end tries
        // once more.
        staging.clear();

        // Must finish before the clean-up, which finds the variants through the state.
        auto reload = reloadFolders(container_, changed);
        co_await reload;
        // Protects the version just installed, even when newer ones already fill the limit.
        const QStringList keep{modInfo.zuliId()};
        auto cleanUp = cleanUpModVariantsBasedOnRetainSetting(modInfo.id, keep, false);
        co_await cleanUp;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        result.err = namingTheModsFolder(error, modsFolder);
        result.st = stackTraceOfException(error);
        Fimber::e(QStringLiteral("Error installing mod: ") + exceptionText(error), error, result.st);
    }
    if (!staging.isEmpty()) {
        // Only this install's own partial copy is there.
        try {
            // A failure here is logged and not thrown, so that the result with the first error
            // still reaches the caller.
            deleteRecursively(staging, modsFolder);
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error deleting staging folder: ") + staging, error);
        }
    }
    co_return result;
}

// Returns the variants beyond the limit, including those whose folder could not be moved to the
// trash. It takes no lock itself; installMod calls it while holding the install lock.
QCoro::Task<QList<ModVariant>> ModInstaller::cleanUpModVariantsBasedOnRetainSetting(QString modId,
                                                                                    QStringList zuliIdsToKeep,
                                                                                    bool dryRun) {
    const std::optional<qint64> keepLast = container_.read(appSettings).keepLastNVersions;
    if (!keepLast) {
        Fimber::i(QStringLiteral("keepLastNVersions setting is null (infinite). Not removing old mod variants."));
        co_return QList<ModVariant>{};
    }
    // Keeping none would remove every version of every mod.
    if (*keepLast < 1) {
        Fimber::w(
            QStringLiteral("keepLastNVersions is %1; keeping at least one version, not removing any.").arg(*keepLast));
        co_return QList<ModVariant>{};
    }
    const std::optional<Mod> mod = findMod(container_.read(ModState::mods), modId);
    if (!mod) {
        Fimber::e(QStringLiteral("Mod not found: ") + modId);
        co_return QList<ModVariant>{};
    }
    QList<ModVariant> kept;
    std::vector<ModVariant> others;
    // Protected variants count toward the limit but stay even beyond it. With a limit of 2,
    // versions 1.0, 1.1 and 1.2, and 1.0 protected, 1.2 fills the second place and 1.1 goes.
    for (const ModVariant& variant : mod->modVariants()) {
        if (zuliIdsToKeep.contains(variant.zuliId())) {
            kept.append(variant);
        } else {
            others.push_back(variant);
        }
    }
    // The operands are swapped to sort the newest first, so the loop below fills the free places
    // from the top.
    stableSortByComparison(others, [](const ModVariant& a, const ModVariant& b) { return b.compareTo(a); });
    for (const ModVariant& variant : others) {
        if (kept.size() >= *keepLast) break;
        kept.append(variant);
    }
    QList<ModVariant> toRemove;
    for (const ModVariant& variant : mod->modVariants()) {
        if (!kept.contains(variant)) toRemove.append(variant);
    }
    if (toRemove.isEmpty()) co_return toRemove;

    Fimber::i(QStringLiteral("Removing %1 old mod variants for ").arg(toRemove.size()) + modId +
              QStringLiteral(". Keeping %1 variants.").arg(kept.size()));
    QStringList removedFolders;
    for (const ModVariant& variant : toRemove) {
        if (dryRun) {
            Fimber::i(QStringLiteral("Dry run: Would delete mod folder ") + variant.modFolder);
            continue;
        }
        // Each folder is tried by itself: one that fails stays out of removedFolders and does not
        // stop the rest.
        try {
            moveToTrash(variant.modFolder);
            Fimber::i(QStringLiteral("Deleted mod folder: ") + variant.modFolder);
            removedFolders << variant.modFolder;
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error deleting mod folder: ") + variant.modFolder, error);
        }
    }
    if (!dryRun && !removedFolders.isEmpty()) {
        auto reload = reloadFolders(container_, removedFolders);
        co_await reload;
    }
    co_return toRemove;
}

QCoro::Task<QList<ModVariant>> ModInstaller::cleanUpAllModVariantsBasedOnRetainSetting() {
    if (!container_.read(appSettings).keepLastNVersions) {
        Fimber::i(QStringLiteral("No version limit is set; keeping all mod versions."));
        co_return QList<ModVariant>{};
    }
    QList<ModVariant> all;
    for (const Mod& mod : container_.read(ModState::mods)) {
        // The last argument makes this a dry run: the folders stay where they are, and the answer
        // tells which variants the limit would remove. No zuliIds are protected, so the newest
        // versions alone fill the limit.
        auto task = cleanUpModVariantsBasedOnRetainSetting(mod.id(), QStringList(), true);
        const QList<ModVariant> removed = co_await task;
        all << removed;
    }
    if (all.isEmpty()) Fimber::i(QStringLiteral("No old mod versions need to be removed."));
    co_return all;
}
