/*
 * Installs the bundled companion mod into the game's mods folder, enables it, and writes the list
 * of replaced images that lies inside it. fullySetUpCompanionMod runs the whole path: copy the
 * files, stamp mod_info.json, find the mod among the loaded ones (reloading its folder if needed),
 * enable it, then have the portrait replacements synced. updateImageReplacementsConfig needs the
 * folder to be there already and rewrites just the list. File contents are written through
 * writeInsideCompanionMod, which compares resolved paths first.
 */
#include "companion_mod/companion_mod_manager.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/mod_variants_notifier.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Refuses a target that, once links are followed, would lie outside the companion mod: the
// folder is the user's to change, and a link in it must not turn a write into one elsewhere.
void writeInsideCompanionMod(const QString& installed, const QString& target, const QByteArray& bytes) {
    const QString root = QFileInfo(installed).canonicalFilePath();
    const QFileInfo targetInfo(target);
    const QString parent = QFileInfo(targetInfo.absolutePath()).canonicalFilePath();
    // An existing target is resolved itself, so a link is judged by where it leads. A new file has
    // no canonical path yet, so its folder is resolved and the name added.
    const QString resolved =
        targetInfo.exists() ? targetInfo.canonicalFilePath() : parent + QLatin1Char('/') + targetInfo.fileName();
    // An empty canonical path means the folder does not exist, so callers create the target's
    // folder first. The slash after the root matters: without it a sibling such as "Halyx-Mod-old"
    // would pass as lying inside "Halyx-Mod".
    if (root.isEmpty() || parent.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        throw FileSystemException(QStringLiteral("The file lies outside the companion mod"), target);
    writeFileAtomically(target, bytes);
}

QByteArray readCompanionSource(const QString& file) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Reading failed: ") + source.errorString(), file);
    return source.readAll();
}

// Each file is tried; the ones that failed are counted and reported together at the end, so
// one bad file neither stops the rest nor passes unseen.
void copyCompanionModFiles(const QString& from, const QString& installed) {
    int failed = 0;
    // Hidden files are asked for explicitly, as the iterator would leave them out. Files of the
    // same name are replaced; a file in the installed folder that the bundle lacks stays.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the source is kept: "data/config/a.json" in the bundle lands at
        // "data/config/a.json" in the installed folder.
        const QString relative = QDir(from).relativeFilePath(file);
        const QString target = QDir(installed).filePath(relative);
        try {
            // Must come before the write, whose check refuses a target with a missing folder.
            QDir().mkpath(QFileInfo(target).absolutePath());
            writeInsideCompanionMod(installed, target, readCompanionSource(file));
        } catch (...) {
            ++failed;
            Fimber::e(QStringLiteral("Error deleting or copying existing file '%1' when (re)installing Companion Mod.")
                          .arg(file),
                      std::current_exception());
        }
    }
    if (failed > 0) throw HalyxException(QStringLiteral("%1 files could not be copied").arg(failed));
}

void stampCompanionModInfo(const QString& installed, const QString& gameVersion) {
    const QString file = QDir(installed).filePath(QStringLiteral("mod_info.json"));
    if (!QFileInfo(file).isFile()) throw FileSystemException(QStringLiteral("mod_info.json not found"), file);
    try {
        Json info = Json::parse(readAllBytes(file).toStdString());
        // The assignments below need an object; a file holding a list or a bare value is reported
        // instead.
        if (!info.is_object()) throw HalyxException(QStringLiteral("mod_info.json is no JSON object"));
        // Three keys are set and the others in the file are kept. The id written here is the one
        // findLoadedCompanionMod looks for.
        info["gameVersion"] = toStd(gameVersion);
        info["id"] = CompanionModManager::modId;
        info["version"] = CompanionModManager::bundledVersion;
        writeInsideCompanionMod(installed, file, QByteArray::fromStdString(info.dump(2)));
    } catch (const std::exception& error) {
        throw HalyxException(QStringLiteral("Failed to update mod_info.json: %1").arg(QString::fromUtf8(error.what())));
    }
    Fimber::i(QStringLiteral("Updated mod_info.json with game version: %1").arg(gameVersion));
}

}  // namespace

// Applies the same rule as writeInsideCompanionMod but writes nothing: it returns quietly when the
// resolved target lies below the resolved folder and throws otherwise. The target's parent folder
// has to exist, though the target itself need not.
void CompanionModManager::requireInsideCompanionMod(const QString& installedFolder, const QString& target) {
    const QString root = QFileInfo(installedFolder).canonicalFilePath();
    const QFileInfo info(target);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString resolved = info.exists() ? info.canonicalFilePath() : parent + QLatin1Char('/') + info.fileName();
    if (root.isEmpty() || parent.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        throw FileSystemException(QStringLiteral("The file lies outside the companion mod"), target);
}

bool CompanionModManager::carriesCompanionMod() const { return QFileInfo(sourceFolder()).isDir(); }

// The leading ":/" is a path into Qt's resources, so the source is read from the program itself
// and not from the disk.
QString CompanionModManager::sourceFolder() const { return QStringLiteral(":/companion/Halyx-Mod"); }

QString CompanionModManager::installedFolder(const QString& modsFolder) {
    return QDir(modsFolder).filePath(QLatin1String(folderName));
}

QString CompanionModManager::replacementsFile(const QString& installedFolder) {
    return QDir(installedFolder).filePath(QStringLiteral("data/config/halyx_image_replacements.json"));
}

QCoro::Task<> CompanionModManager::copyModToModsFolder(ProviderContainer& container) {
    try {
        auto modsTask = container.future(GameFolderChain::modsFolder);
        const std::optional<QString> modsFolder = co_await modsTask;
        if (!modsFolder) throw HalyxException(QStringLiteral("Game mods folder not configured"));
        auto versionTask = container.future(GameFolderChain::starsectorVersion);
        const std::optional<QString> gameVersion = co_await versionTask;
        if (!gameVersion) throw HalyxException(QStringLiteral("Game version not available"));
        const QString installed = installedFolder(*modsFolder);
        // The folder has to exist before copying, since its canonical path is the root each write
        // is checked against. An existing folder counts as success, so a reinstall goes through
        // here too.
        if (!QDir().mkpath(installed))
            throw FileSystemException(QStringLiteral("Cannot create the companion mod's folder"), installed);
        // The copy brings the bundled mod_info.json along, so stamping has to follow it; the other
        // way round the stamp would be overwritten. If a file failed to copy, this throws and
        // nothing is stamped.
        copyCompanionModFiles(sourceFolder(), installed);
        stampCompanionModInfo(installed, *gameVersion);
        Fimber::i(QStringLiteral("Halyx companion mod copied successfully to %1").arg(installed));
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::w(QStringLiteral("Failed to copy companion mod: %1").arg(error.text()), error);
        // Logged here and passed on, so fullySetUpCompanionMod stops before it enables a mod that
        // was not fully copied.
        throw;
    }
}

QCoro::Task<> CompanionModManager::fullySetUpCompanionMod(ProviderContainer& container) {
    auto copying = copyModToModsFolder(container);
    co_await copying;
    std::optional<LoadedCompanionMod> loaded = getLoadedCompanionMod(container);
    if (!loaded) {
        // A first set-up: the mods page learns of the folder before it can enable it.
        auto modsTask = container.future(GameFolderChain::modsFolder);
        const std::optional<QString> modsFolder = co_await modsTask;
        if (modsFolder) {
            auto reading = container.notifier(ModState::modVariants)
                               .reloadModVariantsFromFolders(QStringList{installedFolder(*modsFolder)});
            co_await reading;
        }
        loaded = getLoadedCompanionMod(container);
    }
    // If the mod is still not found after the reload, enabling is skipped without an error, and
    // the sync below runs all the same.
    if (loaded) {
        auto enabling = container.notifier(modManager).changeActiveModVariant(loaded->mod, loaded->variant);
        co_await enabling;
    }
    auto syncing = container.notifier(portraitReplacementsManager).syncToCompanionModWithPortraits();
    co_await syncing;
}

// Turns the replacements into pairs of original and replacement path, one for each original.
// Backslashes become slashes first, so two spellings of one path meet. If "graphics\a.png" comes
// first and "graphics/a.png" later, the list holds one pair, at the first one's place, with the
// later one's replacement.
QList<std::pair<QString, QString>> CompanionModManager::replacementPaths(const PortraitReplacements& replacements) {
    QList<std::pair<QString, QString>> paths;
    QHash<QString, qsizetype> places;
    for (const QString& hash : replacements.keys()) {
        const ReplacedSavedPortrait& pair = replacements.at(hash);
        QString original = pair.original.relativePath;
        QString replacement = pair.replacement.relativePath;
        original.replace(QLatin1Char('\\'), QLatin1Char('/'));
        replacement.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (const auto known = places.constFind(original); known != places.cend()) {
            paths[*known].second = replacement;
        } else {
            // The size before the append is the index the new pair is about to get.
            places.insert(original, paths.size());
            paths.append({original, replacement});
        }
    }
    return paths;
}

QCoro::Task<> CompanionModManager::updateImageReplacementsConfig(ProviderContainer& container,
                                                                 PortraitReplacements replacements) {
    auto coreTask = container.future(GameFolderChain::gameCoreFolder);
    const std::optional<QString> core = co_await coreTask;
    // A missing core folder is an error to the caller, whereas a missing mods folder below is
    // logged and ends the call normally.
    if (!core) throw HalyxException(QStringLiteral("Game core folder not configured"));
    auto modsTask = container.future(GameFolderChain::modsFolder);
    const std::optional<QString> modsFolder = co_await modsTask;
    if (!modsFolder) {
        Fimber::i(
            QStringLiteral("Game mods folder not configured. Often happens before game folder has been read yet."));
        co_return;
    }
    const QString installed = installedFolder(*modsFolder);
    // The folder is not created here, as one holding just the list would be no working mod.
    if (!QFileInfo(installed).isDir())
        throw HalyxException(QStringLiteral("Halyx companion mod not found. Please copy the mod first."));
    try {
        const QString file = replacementsFile(installed);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // Made an array from the start, so no replacements at all are written as an empty list,
        // which also clears the entries of an earlier write.
        Json list = Json::array();
        for (const auto& [original, replacement] : replacementPaths(replacements))
            list.push_back(Json{{"original", toStd(original)}, {"replacement", toStd(replacement)}});
        writeInsideCompanionMod(installed, file, QByteArray::fromStdString(Json{{"replacements", list}}.dump(2)));
        Fimber::i(
            QStringLiteral("Updated halyx_image_replacements.json with %1 replacements").arg(replacements.size()));
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::e(QStringLiteral("Failed to update image replacements config: %1").arg(error.text()), error);
        throw;
    }
}

// The id and the folder must both match, so a copy of the mod under another folder name is not
// taken for the installed one. Both paths are cleaned first: "mods//Halyx-Mod/" equals
// "mods/Halyx-Mod". The comparison is by text and follows no links.
std::optional<LoadedCompanionMod> findLoadedCompanionMod(const QList<Mod>& mods, const QString& modsFolder) {
    const QString folder = QDir::cleanPath(CompanionModManager::installedFolder(modsFolder));
    for (const Mod& mod : mods) {
        if (mod.id() != QLatin1String(CompanionModManager::modId)) continue;
        for (const ModVariant& variant : mod.modVariants()) {
            if (QDir::cleanPath(variant.modFolder) == folder) return LoadedCompanionMod{mod, variant};
        }
    }
    return std::nullopt;
}

std::optional<LoadedCompanionMod> getLoadedCompanionMod(ProviderContainer& container) {
    const auto& modsFolder = container.read(GameFolderChain::modsFolder);
    // Two layers are tested: whether the provider has a value yet, and whether that value names a
    // folder. This function does not wait, so a folder still being determined gives none, just
    // like a missing one.
    if (!modsFolder.hasValue() || !*modsFolder.valueOrNull()) return std::nullopt;
    return findLoadedCompanionMod(container.read(ModState::mods), **modsFolder.valueOrNull());
}

const StateProvider<std::shared_ptr<CompanionModManager>> companionModManagerProvider(
    QStringLiteral("companionModManagerProvider"), std::make_shared<CompanionModManager>());
