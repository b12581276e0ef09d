/*
 * Keeps the game's memory settings files and the RAM they hold as asynchronous state, and derives
 * the current RAM and the write check from it. Scanning and rewriting the files go through
 * runInBackground, and the coroutines here await the result. Each operation changes the settings
 * or the files first and then calls rebuild, so the new state comes from a fresh read of the disk
 * and not from the value that was asked for.
 */
#include "vmparams/vmparams_manager.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QFileInfo>

namespace {

// Narrows the settings to the one list that build depends on, so that build watches this list and
// not the settings as a whole.
const Provider<QStringList> _storedVmparamsPaths(QStringLiteral("settings.vmparamsFilePaths"),
                                                 [](Ref& ref) { return ref.watch(appSettings).vmparamsFilePaths; });

// The arguments are taken by value and copied again into the lambda, so neither the coroutine nor
// the background work refers to a caller's variables after a suspension.
QCoro::Task<VmparamsManagerState> buildInBackground(std::optional<QString> gameFolder, QStringList stored) {
    auto building = runInBackground([gameFolder, stored] { return buildVmparamsState(gameFolder, stored); });
    VmparamsManagerState state = co_await building;
    co_return state;
}

}  // namespace

QCoro::Task<VmparamsManagerState> VmparamsManager::build(Ref& ref) {
    const QStringList stored = ref.watch(_storedVmparamsPaths);
    auto folderTask = ref.watchFuture(GameFolderChain::gameFolder);
    const std::optional<QString> gameFolder = co_await folderTask;
    auto building = buildInBackground(gameFolder, stored);
    VmparamsManagerState state = co_await building;
    co_return state;
}

// Reads its inputs where build watches them, and replaces the state only at the end through
// setData, so the old state stays visible meanwhile. The notifier may be gone after any co_await,
// hence the check of the token before its members or the container are touched again.
QCoro::Task<> VmparamsManager::rebuild() {
    const LifetimeToken alive = lifetimeToken();
    ProviderContainer& owner = container();
    auto folderTask = owner.future(GameFolderChain::gameFolder);
    const std::optional<QString> gameFolder = co_await folderTask;
    if (alive.expired()) co_return;
    auto building = buildInBackground(gameFolder, owner.read(appSettings).vmparamsFilePaths);
    VmparamsManagerState state = co_await building;
    if (alive.expired()) co_return;
    setData(std::move(state));
}

// The settings update must be finished before rebuild starts, because rebuild reads the stored
// paths from the settings.
QCoro::Task<> VmparamsManager::setSelectedFiles(QStringList paths) {
    const LifetimeToken alive = lifetimeToken();
    auto hold = container().holdWhileRunning();
    auto updating = container().notifier(appSettings).update([paths](const Settings& settings) {
        Settings changed = settings;
        changed.vmparamsFilePaths = paths;
        return changed;
    });
    co_await updating;
    if (alive.expired()) co_return;
    auto rebuilding = rebuild();
    co_await rebuilding;
}

QCoro::Task<> VmparamsManager::changeRamAmount(double ramInMb) {
    const LifetimeToken alive = lifetimeToken();
    auto hold = container().holdWhileRunning();
    const VmparamsManagerState* loaded = state().valueOrNull();
    // Copied before the first suspension, since a rebuild can replace the state that `loaded`
    // points into. With no state loaded the list is empty: no file is written, but the rebuild
    // still runs.
    const QStringList files = loaded ? loaded->selectedVmparamsFiles : QStringList();
    auto writing = runInBackground([files, ramInMb] { return changeRamInVmparamsFiles(files, ramInMb); });
    co_await writing;
    if (alive.expired()) co_return;
    auto rebuilding = rebuild();
    co_await rebuilding;
}

const AsyncNotifierProvider<VmparamsManager> vmparamsManagerProvider(QStringLiteral("vmparamsManager"), [] {
    return std::make_unique<VmparamsManager>();
});

const Provider<std::optional<QString>> currentRamAmountInMb(QStringLiteral("currentRamAmountInMb"), [](Ref& ref) {
    const AsyncValue<VmparamsManagerState>& state = ref.watch(vmparamsManagerProvider);
    // An error counts as no value, even if the state still carries an earlier one.
    const VmparamsManagerState* value = state.hasError() ? nullptr : state.valueOrNull();
    return value ? value->currentRamInMb : std::nullopt;
});

// Every selected file must take a write: the memory settings change them all. No file counts
// as not writable.
const AsyncProvider<bool> GameFolderChain::canWriteToStarsectorFolder(
    QStringLiteral("canWriteToStarsectorFolder"), [](Ref& ref) -> QCoro::Task<bool> {
        auto stateTask = ref.watchFuture(vmparamsManagerProvider);
        const VmparamsManagerState state = co_await stateTask;
        if (state.selectedVmparamsFiles.isEmpty()) co_return false;
        // One missing or unwritable file decides the answer, and the files after it are not looked
        // at.
        for (const QString& file : state.selectedVmparamsFiles) {
            if (!QFileInfo::exists(file) || isNotWritable(file)) {
                Fimber::d(QStringLiteral("Cannot find or write to: ") + file);
                co_return false;
            }
        }
        co_return true;
    });
