/*
 * Derives the game's folders, executable and version, and whether the mods folder accepts files,
 * from the settings. Small selecting providers first cut the settings down to single values; the
 * folder providers watch those and, where no override applies, build a path from the game folder.
 * They hand on a path without checking here that it exists; the version lookup, the write probe
 * and the advice functions do that check. The version lookup tries the core folder's jar, then the
 * log, then the version remembered in the settings, and stores what it finds for later starts.
 */
#include "halyx/state/game_folder_chain.h"

#include "compression/archive_by_signature.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "l10n/app_localizations.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_path.h"
#include "utils/game/game_folder_paths.h"
#include "utils/game/game_version.h"
#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

using OptionalPath = std::optional<QString>;

// Selections of the settings: each recomputes its watchers only when its own value changes.
const Provider<OptionalPath> _gameDir(QStringLiteral("settings.gameDir"),
                                      [](Ref& ref) { return ref.watch(appSettings).gameDir; });

// An override's switch and its path, which are set independently: the switch may be on with no
// path. Both are compared, so editing the path counts as a change even while the switch is off.
struct FolderOverride {
    bool enabled = false;
    OptionalPath path;
    bool operator==(const FolderOverride&) const = default;
};

const Provider<FolderOverride> _customCoreFolder(QStringLiteral("settings.customCoreFolder"), [](Ref& ref) {
    const Settings& settings = ref.watch(appSettings);
    return FolderOverride{settings.useCustomCoreFolderPath, settings.customCoreFolderPath};
});

const Provider<FolderOverride> _customSavesFolder(QStringLiteral("settings.customSavesFolder"), [](Ref& ref) {
    const Settings& settings = ref.watch(appSettings);
    return FolderOverride{settings.useCustomSavesPath, settings.customSavesPath};
});

const Provider<FolderOverride> _customGameExecutable(QStringLiteral("settings.customGameExecutable"), [](Ref& ref) {
    const Settings& settings = ref.watch(appSettings);
    return FolderOverride{settings.useCustomGameExePath, settings.customGameExePath};
});

// The mods folder reduced to one path text, so the provider follows only that text.
const Provider<OptionalPath> _modsFolderPath(QStringLiteral("settings.modsFolderPath"), [](Ref& ref) -> OptionalPath {
    const Settings& settings = ref.watch(appSettings);
    // Both the switch and a path are needed. With the switch on but no path, the folder derived
    // from the game folder is used, unlike the core and saves overrides.
    if (settings.hasCustomModsDir && settings.modsDir) return normalizePath(*settings.modsDir);
    if (!settings.gameDir) return std::nullopt;
    return generateModsFolderPath(*settings.gameDir);
});

// No path at all counts as a missing folder, and so does a path that leads to a file.
bool folderExists(const OptionalPath& folder) { return folder && QFileInfo(*folder).isDir(); }

// Wraps a value already at hand in a task, for async providers that have nothing to wait for.
QCoro::Task<OptionalPath> ready(OptionalPath value) { co_return value; }

}  // namespace

bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    // QTemporaryFile replaces the XXXXXX with characters that give an unused name, so the probe
    // cannot overwrite a file that is already there.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".halyx-write-test-XXXXXX")));
    return probe.open();  // removed again when the probe goes
}

std::optional<QString> missingGameFolderAdvice(const std::optional<QString>& gameFolder) {
    // Blank text is treated as no choice: a path of two spaces gets the same advice as none.
    if (!gameFolder || gameFolder->trimmed().isEmpty()) return appText("gamePaths.advice.noGameFolder"_msg);
    if (!QFileInfo(*gameFolder).isDir()) {
        return appText("gamePaths.advice.gameFolderMissing"_msg).arg(QDir::toNativeSeparators(*gameFolder));
    }
    return std::nullopt;
}

// Decides which folder to blame. With the game folder /games/ss, a missing /games/ss/mods lies
// inside it, so the game folder is checked first, while a missing /data/mods gets the mods folder
// message directly. The slash added to the prefix keeps /games/ss2/mods from counting as inside
// /games/ss.
std::optional<QString> missingModsFolderAdvice(const std::optional<QString>& gameFolder,
                                               const std::optional<QString>& modsFolder) {
    if (modsFolder && QFileInfo(*modsFolder).isDir()) return std::nullopt;
    // A mods folder of its own (the settings' override) may lie anywhere; the derived one is
    // missing because the game folder is.
    if (!modsFolder || !gameFolder || QDir::cleanPath(*modsFolder).startsWith(QDir::cleanPath(*gameFolder) + u'/')) {
        // If the game folder does exist, no advice comes back and the messages below apply.
        if (std::optional<QString> advice = missingGameFolderAdvice(gameFolder)) return advice;
    }
    if (!modsFolder) return appText("gamePaths.advice.noGameFolder"_msg);
    return appText("gamePaths.advice.modsFolderMissing"_msg).arg(QDir::toNativeSeparators(*modsFolder));
}

const AsyncProvider<OptionalPath> GameFolderChain::gameFolder(QStringLiteral("gameFolder"),
                                                              [](Ref& ref) { return ready(ref.watch(_gameDir)); });

const AsyncProvider<OptionalPath> GameFolderChain::gameCoreFolder(
    QStringLiteral("gameCoreFolder"), [](Ref& ref) -> QCoro::Task<OptionalPath> {
        const FolderOverride custom = ref.watch(_customCoreFolder);
        if (custom.enabled) co_return custom.path;  // no fall-back to the derived folder
        // Watched only past the override check, so while an override is on this provider does not
        // depend on the game folder.
        auto folderTask = ref.watchFuture(gameFolder);
        const OptionalPath folder = co_await folderTask;
        if (!folder) co_return std::nullopt;
        co_return generateGameCorePath(*folder);
    });

const AsyncProvider<OptionalPath> GameFolderChain::modsFolder(
    QStringLiteral("modsFolder"), [](Ref& ref) { return ready(ref.watch(_modsFolderPath)); });

const AsyncProvider<OptionalPath> GameFolderChain::savesFolder(
    QStringLiteral("savesFolder"), [](Ref& ref) -> QCoro::Task<OptionalPath> {
        const FolderOverride custom = ref.watch(_customSavesFolder);
        // As with the core folder, an override that is on without a path gives no saves folder,
        // not the derived one.
        if (custom.enabled) co_return custom.path;
        auto folderTask = ref.watchFuture(gameFolder);
        const OptionalPath folder = co_await folderTask;
        if (!folder) co_return std::nullopt;
        co_return generateSavesFolderPath(*folder);
    });

const AsyncProvider<OptionalPath> GameFolderChain::gameExecutable(
    QStringLiteral("gameExecutable"), [](Ref& ref) -> QCoro::Task<OptionalPath> {
        const FolderOverride custom = ref.watch(_customGameExecutable);
        // Differs from the core and saves overrides: switched on without a path, it falls through
        // to the default executable.
        if (custom.enabled && custom.path) co_return custom.path;
        auto folderTask = ref.watchFuture(gameFolder);
        const OptionalPath folder = co_await folderTask;
        if (!folder) co_return std::nullopt;
        co_return getDefaultGameExecutable(*folder);
    });

const AsyncProvider<OptionalPath> GameFolderChain::starsectorVersion(
    QStringLiteral("starsectorVersion"), [](Ref& ref) -> QCoro::Task<OptionalPath> {
        const OptionalPath gameDir = ref.watch(_gameDir);
        auto coreTask = ref.watchFuture(gameCoreFolder);
        const OptionalPath coreFolder = co_await coreTask;
        // Without both folders there is no version at all; the remembered one is not offered
        // either.
        if (!folderExists(gameDir) || !folderExists(coreFolder)) co_return std::nullopt;
        // Recomputes once the archive tool is ready; the log is not tried meanwhile.
        const AsyncValue<std::shared_ptr<ArchiveInterface>>& tool = ref.watch(archiveProvider);
        if (!tool.hasData()) co_return std::nullopt;

        // The version is what compatibility waits for: it is published at once, and the
        // settings file that remembers it for a start without a readable log is written later.
        ProviderContainer& container = ref.container();
        // The update receives the settings current when it runs and changes one field of a copy,
        // so other edits made meanwhile are kept. The version is captured by value because the
        // update may run after the caller's string is gone.
        const auto remember = [&container](const QString& version) {
            container.notifier(appSettings).updateUnawaited([version](const Settings& settings) {
                Settings changed = settings;
                changed.lastStarsectorVersion = version;
                return changed;
            });
        };

        const QString obfFailed =
            QStringLiteral("Failed to read starsector version from obf jar, falling back to log.");
        // A folder without the jar is reported as a failure of the read, without raising one.
        if (const std::optional<FileSystemException> missing = missingObfJar(*coreFolder)) {
            Fimber::e(obfFailed, *missing);
        } else {
            try {
                auto reading = getStarsectorVersionFromObf(*coreFolder);
                const OptionalPath version = co_await reading;
                // A missing or empty version is no error: nothing is logged and the log is tried
                // next.
                if (version && !version->isEmpty()) {
                    remember(*version);
                    co_return version;
                }
            } catch (...) {
                Fimber::e(obfFailed, std::current_exception());
            }
        }

        // Read and not watched: remember changes this very setting, and watching it would make the
        // provider recompute because of its own write.
        const OptionalPath stored = ref.read(appSettings).lastStarsectorVersion;
        std::exception_ptr failure;
        GameLogVersion found;
        try {
            auto lookingUp = lookUpStarsectorVersionInLog(*gameDir);
            found = co_await lookingUp;
        } catch (...) {
            failure = std::current_exception();
        }
        // The lookup can fail by throwing or by reporting a failure in its result. Both are logged
        // as warnings and answered with the remembered version, which may be none.
        if (failure || found.failure) {
            const QString logFailed = QStringLiteral("Failed to read starsector version from log");
            if (failure) {
                Fimber::w(logFailed, failure);
            } else {
                Fimber::w(logFailed, *found.failure);
            }
            co_return stored;
        }
        // The log was read without trouble but named no version. The remembered one is returned
        // and not written again.
        if (!found.version) co_return stored;
        remember(*found.version);
        co_return found.version;
    });

// The mods folder must really accept new files: a folder that exists but is read-only would
// let every later operation fail halfway.
const AsyncProvider<bool> GameFolderChain::canWriteToModsFolder(
    QStringLiteral("canWriteToModsFolder"), [](Ref& ref) -> QCoro::Task<bool> {
        // Without a game folder the answer is no, even when a custom mods folder is set and
        // accepts files.
        if (!ref.watch(_gameDir)) co_return false;
        auto folderTask = ref.watchFuture(modsFolder);
        const OptionalPath folder = co_await folderTask;
        // A snapshot: nothing here watches the disk, so changed permissions show only when the
        // provider is computed again.
        co_return folder && canCreateFilesIn(*folder);
    });
