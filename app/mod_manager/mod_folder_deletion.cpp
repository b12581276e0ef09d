/*
 * Chooses which variant folders start selected for deletion, and moves a folder to the trash after
 * checking where it really lies. deleteModFolder does the path checks and reports a refusal or a
 * failed move as an outcome. deleteModFolderAndReload runs it in the background against the
 * configured mods folder, then reloads the variants unless the deletion was refused.
 */
#include "mod_manager/mod_folder_deletion.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform/platform_file_operations.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QStringList initialModFolderDeletionSelection(const QList<ModVariant>& variants, const QList<Mod>& mods) {
    QStringList all;
    QStringList notEnabled;
    for (const ModVariant& variant : variants) {
        all << variant.modFolder;
        if (!variant.isEnabled(mods)) notEnabled << variant.modFolder;
    }
    // Of three variants with one enabled, the other two are returned; with none or all three
    // enabled, all three are.
    if (notEnabled.isEmpty() || notEnabled.size() == all.size()) return all;
    return notEnabled;
}

ModFolderDeletionResult deleteModFolder(const QString& folder, const QString& modsFolder) {
    ModFolderDeletionResult result;
    result.folder = folder;
    const QFileInfo entry(folder);
    const QString root = QFileInfo(modsFolder).canonicalFilePath();
    const QString resolved = entry.canonicalFilePath();
    // exists() follows links and is false for one that leads nowhere, so isSymLink() keeps such a
    // link from counting as gone; its empty resolved path is then refused below.
    const bool missing = !entry.exists() && !entry.isSymLink();
    // The mods folder itself is refused even when it is missing; anything else that is gone
    // needs no decision.
    if (QDir::cleanPath(entry.absoluteFilePath()) == QDir::cleanPath(QFileInfo(modsFolder).absoluteFilePath()) ||
        (!root.isEmpty() && resolved == root)) {
        result.outcome = ModFolderDeletionOutcome::refused;
        return result;
    }
    if (missing) {
        result.outcome = ModFolderDeletionOutcome::alreadyGone;
        return result;
    }
    // A link that leads out of the mods folder (or that leads nowhere) is judged by where it
    // leads: the trash would move what the user never meant.
    const QString prefix = root + u'/';
    // The slash in the prefix keeps siblings out: with the root /g/mods, the folder /g/mods2/a
    // does not begin with /g/mods/.
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(prefix) || resolved.size() <= prefix.size()) {
        result.outcome = ModFolderDeletionOutcome::refused;
        return result;
    }
    try {
        moveToTrash(folder);
        result.outcome = ModFolderDeletionOutcome::movedToTrash;
    } catch (const FileSystemException& error) {
        result.outcome = ModFolderDeletionOutcome::failed;
        result.error = error.message();
    }
    return result;
}

QCoro::Task<ModFolderDeletionResult> deleteModFolderAndReload(ProviderContainer& container, QString folder) {
    auto hold = container.holdWhileRunning();
    auto reading = container.future(GameFolderChain::modsFolder);
    const std::optional<QString> modsFolder = co_await reading;
    if (!modsFolder || modsFolder->isEmpty()) throw HalyxException(QStringLiteral("No mods folder is configured."));

    // The lambda holds its own copies of both paths, so the background work refers to nothing in
    // this coroutine.
    auto deleting = runInBackground([folder, root = *modsFolder] { return deleteModFolder(folder, root); });
    const ModFolderDeletionResult result = co_await deleting;
    if (result.outcome == ModFolderDeletionOutcome::refused) {
        Fimber::e(QStringLiteral("Refusing to delete the mods root folder"));
        co_return result;
    }
    if (result.outcome == ModFolderDeletionOutcome::failed) {
        Fimber::w(QStringLiteral("Failed to delete ") + folder + QStringLiteral(": ") + result.error);
    }
    auto reloading = container.notifier(ModState::modVariants).reloadModVariants();
    co_await reloading;
    co_return result;
}
