#pragma once

#include "halyx/state/derived_mod_lists.h"
#include "halyx/state/mod_list_cache.h"
#include "halyx/state/state_inputs.h"
#include "models/mod_variant.h"
#include "models/mods_folder_watcher.h"
#include "utils/state/async_mutex.h"
#include "utils/state/debouncer.h"
#include "utils/state/provider_container.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace mods_scan_detail {
struct FolderScan;
}

// Every installed mod variant: one for each folder of the mods folder that holds a readable
// mod_info.json, active or disabled. While the first scan of a run reads the folders, the list
// the previous run saved is read beside it and shown if it comes first; the scan's list always
// replaces it. The mods folder is watched and only the folders that changed are read again.
// Other parts reload all or some folders after they changed them.
//
// Reloads run one at a time, in the order they were asked for.
class ModVariantsNotifier final : public AsyncNotifier<QList<ModVariant>> {
public:
    struct Inputs {
        const OptionalPathProvider& gameFolder;
        const OptionalPathProvider& modsFolder;
        const OptionalPathProvider& gameCoreFolder;
    };

    static constexpr std::chrono::milliseconds defaultDebounce{250};

    explicit ModVariantsNotifier(Inputs inputs, std::chrono::milliseconds debounce = defaultDebounce);
    ~ModVariantsNotifier() override;
    Q_DISABLE_COPY_MOVE(ModVariantsNotifier)

    QCoro::Task<QList<ModVariant>> build(Ref& ref) override;
    // A list is news when any field of a variant changed, not only its zuliId.
    bool updateShouldNotify(const AsyncValue<QList<ModVariant>>& previous,
                            const AsyncValue<QList<ModVariant>>& next) const;

    // When false, changes seen in the mods folder are ignored: a part that changes many
    // folders at once switches it off and reloads when it is done.
    bool shouldAutomaticallyReloadOnFilesChanged = true;

    // The first full scan of the mods folder has finished.
    bool hasLoaded() const { return hasLoaded_; }
    bool isReloading() const { return isReloadingInternal_; }

    // Reloads everything, or only the folders of the given variants.
    QCoro::Task<> reloadModVariants(std::optional<QList<ModVariant>> onlyVariants = std::nullopt);
    // Reloads the given folders (a folder that no longer exists drops out of the list), or,
    // given none, scans the whole mods folder. Failures reach the caller.
    QCoro::Task<> reloadModVariantsFromFolders(std::optional<QStringList> folders);
    // The variants of the folder's direct subfolders (in listing order) and, when asked, of the
    // folder itself (last). Empty when the folder does not exist or no game is configured.
    QCoro::Task<QList<ModVariant>> getModsVariantsInFolder(QString folder, bool includeFolderItself);
    // The reaction to changed entries of the mods folder: reloads the top-level folders they
    // lie in, or rebuilds when the change is the mods folder's own.
    QCoro::Task<> onModsFolderChanged(QStringList files);

    ModListCache& cache() { return cache_; }
    // The mods and compatibility derived beside the list published last, when they were.
    DerivedModLists& derivedLists() { return *derivedLists_; }
    // The watch on the mods folder, when one runs.
    const ModsFolderWatch* folderWatch() const { return watch_.get(); }

private:
    struct Folders {
        QString gameFolder;
        QString modsFolder;
        QString gameCoreFolder;
    };
    // The configured folders, watched so that a change rebuilds this provider; none when one is
    // not configured.
    QCoro::Task<std::optional<Folders>> watchFolders();
    QCoro::Task<> reloadLocked(std::optional<QStringList> folders);
    // Reads the list the last run saved and shows it unless the full scan beside it (the
    // count of full scans when it began) has ended first; runs detached.
    QCoro::Task<> showSavedList(QString modsFolder, int scan);
    // Saves the list for the next launch, in the background.
    QCoro::Task<> writeCache(QList<ModVariant> variants, QString modsFolder);
    // getModsVariantsInFolder, handing out the folder's dated listing when asked.
    QCoro::Task<QList<ModVariant>> readFolder(QString folder, bool includeFolderItself,
                                              std::optional<DatedFolderListing>* listingOut);
    // Starts the first full scan at once when the folders are already known, before this
    // build first waits; the scan that follows takes its result if the folders still agree.
    void startScanAhead();
    // The variants of a list about to be published (the held list's copies where they agree)
    // and, when they are news, their mods and compatibility: all on a worker.
    struct Prepared;
    QCoro::Task<Prepared> prepare(QList<ModVariant> variants);
    void publish(QList<ModVariant> variants);
    void publish(Prepared prepared);
    void startWatch(const QString& modsFolder);
    void filesChanged(const QStringList& files);

    Inputs inputs_;
    std::optional<Ref> ref_;
    std::optional<QList<ModVariant>> held_;
    bool hasLoaded_ = false;
    bool isReloadingInternal_ = false;
    // Set when the first full scan ended, until its list has been published.
    mutable bool loadToAnnounce_ = false;
    // The full scan that runs and has not published yet, whose saved list may show (0: none).
    int savedListScan_ = 0;
    int fullScans_ = 0;
    AsyncMutex reloadLock_;
    std::unique_ptr<ModsFolderWatch> watch_;
    // The listing the last full scan took of the mods folder, until a watch starts from it.
    QString scanListingFolder_;
    std::optional<DatedFolderListing> scanListing_;
    Debouncer<void> debouncer_;
    // The changes seen since the debouncer last ran its action.
    QStringList pendingChanges_;
    ModListCache cache_;
    struct ScanAhead {
        QString modsFolder;
        QString gameCoreFolder;
        QCoro::Task<mods_scan_detail::FolderScan> scan;
    };
    std::optional<ScanAhead> scanAhead_;
    std::unique_ptr<DerivedModLists> derivedLists_;
    // What the last full scan's mods are being derived into beside it, until its list is published.
    std::optional<QFuture<std::optional<DerivedModLists::Lists>>> scanDerived_;
};

// Reads the candidate folders into variants, skipping those without a descriptor: the scan's
// reading step, shared with the benchmark. Failures are collected into one warning entry.
QCoro::Task<QList<ModVariant>> readModVariantsInFolders(QStringList candidates, QString gameCoreFolder);
