#include "halyx/state/mod_variants_notifier.h"

#include "halyx/state/derived_mod_lists.h"
#include "halyx/state/enabled_mods_notifier.h"
#include "halyx/state/mod_list.h"
#include "models/mod_folder_reader.h"
#include "utils/background_pool.h"
#include "utils/files/file_handle_limit.h"
#include "utils/files/file_path.h"
#include "utils/platform/memory_release.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/state/finished_steps.h"
#include "utils/state/run_in_background.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

QString absoluteFolder(const QString& folder) { return QDir(folder).absolutePath(); }

struct CandidateOutcome {
    std::optional<ModVariant> variant;
    QString foundLine;
    QString failureLine;
};

QString failureLineFor(const QString& folder, const LoggedError& error) {
    return QStringLiteral("Unable to read mod in ") + absoluteFolder(folder) + QStringLiteral(". (") + error.text() +
           QStringLiteral(")\n") + (error.stackTrace() ? error.stackTrace()->toString() : QString()) + QLatin1Char('\n');
}

// One candidate folder, read on a worker thread.
CandidateOutcome readCandidate(const QString& folder, const QString& gameCoreFolder) {
    CandidateOutcome outcome;
    try {
        const std::optional<ModInfo> modInfo = readModInfoBlocking(folder);
        if (!modInfo) return outcome;
        std::optional<VersionCheckerInfo> versionCheckerInfo;
        if (const std::optional<QString> versionFile = getVersionFile(folder)) {
            versionCheckerInfo = getVersionCheckerInfo(*versionFile);
        }
        const bool hasActiveModInfo =
            QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(modInfoFileNames[0]));
        ModVariant variant{*modInfo, versionCheckerInfo, folder, hasActiveModInfo, gameCoreFolder};
        outcome.foundLine =
            QStringLiteral("Found mod ") + variant.zuliId() + QStringLiteral(" in folder ") + QFileInfo(folder).fileName();
        outcome.variant = std::move(variant);
    } catch (const std::exception& error) {
        outcome.failureLine = failureLineFor(folder, LoggedError(error));
    }
    return outcome;
}

std::vector<CandidateOutcome> readCandidates(const QStringList& folders, const QString& gameCoreFolder) {
    std::vector<CandidateOutcome> outcomes;
    outcomes.reserve(static_cast<std::size_t>(folders.size()));
    for (const QString& folder : folders) outcomes.push_back(readCandidate(folder, gameCoreFolder));
    return outcomes;
}

// The folder's direct subfolders (links to folders too), by name, and its dated listing, from
// one pass over it. Throws when the folder cannot be listed.
struct FolderContents {
    QStringList subfolders;
    DatedFolderListing listing;
};

FolderContents listFolder(const QString& folder) {
    std::optional<DatedFolderListing> listing = datedFolderListing(folder);
    if (!listing) throw FileSystemException(QStringLiteral("Cannot list the folder."), folder);
    QStringList names;
    for (auto it = listing->cbegin(); it != listing->cend(); ++it) {
        if (it.value().isFolder) names.append(it.key());
    }
    std::sort(names.begin(), names.end());
    for (QString& name : names) name = folder + QLatin1Char('/') + name;
    return FolderContents{std::move(names), std::move(*listing)};
}

}  // namespace

namespace mods_scan_detail {

// The runs' outcomes in folder order as one list, with the log texts: built on a worker, so
// the scan hands one finished list back.
struct MergedOutcomes {
    QList<ModVariant> variants;
    QString found;
    QString failures;
};

}  // namespace mods_scan_detail

namespace {

using mods_scan_detail::MergedOutcomes;

MergedOutcomes mergeOutcomes(std::vector<std::vector<CandidateOutcome>> runs, QStringList failures) {
    MergedOutcomes merged;
    qsizetype count = 0;
    for (const auto& run : runs) count += static_cast<qsizetype>(run.size());
    merged.variants.reserve(count);
    QStringList found;
    found.reserve(count);
    for (auto& run : runs) {
        for (CandidateOutcome& outcome : run) {
            if (outcome.variant) merged.variants.append(std::move(*outcome.variant));
            if (!outcome.foundLine.isEmpty()) found.append(std::move(outcome.foundLine));
            if (!outcome.failureLine.isEmpty()) failures.append(std::move(outcome.failureLine));
        }
    }
    merged.found = found.join(QLatin1Char('\n'));
    merged.failures = failures.join(QString());
    return merged;
}

// How many descriptors a read of that many folders has open at once: one per pool thread
// reading a run.
int concurrentReaders(qsizetype candidates) {
    const qsizetype workers = std::max(1, backgroundPool().maxThreadCount());
    return static_cast<int>(std::clamp<qsizetype>(candidates, 1, workers));
}

// Reads the candidates on the calling worker thread and the pool beside it, in runs, each one
// file after another, and merges the outcomes in folder order. The whole read stays off the
// event loop: while the window is being built, every hop back to it would wait for the build.
MergedOutcomes readCandidatesSpread(const QStringList& candidates, const QString& gameCoreFolder) {
    const qsizetype workers = std::max(1, backgroundPool().maxThreadCount());
    const qsizetype runLength = std::max<qsizetype>(8, (candidates.size() + workers * 4 - 1) / (workers * 4));
    std::vector<QFuture<std::vector<CandidateOutcome>>> later;
    for (qsizetype first = runLength; first < candidates.size(); first += runLength) {
        later.push_back(
            QtConcurrent::run(&backgroundPool(), [folders = candidates.mid(first, runLength), gameCoreFolder] {
                return readCandidates(folders, gameCoreFolder);
            }));
    }
    std::vector<std::vector<CandidateOutcome>> runs;
    runs.reserve(later.size() + 1);
    runs.push_back(readCandidates(candidates.mid(0, runLength), gameCoreFolder));
    // Waiting for a run still queued runs it here, so the read never waits for a pool that
    // other work keeps busy.
    for (QFuture<std::vector<CandidateOutcome>>& run : later) runs.push_back(run.takeResult());
    return mergeOutcomes(std::move(runs), {});
}

QStringList limitFailureLines(const QStringList& folders, const std::exception_ptr& failure) {
    const LoggedError error(failure);
    QStringList lines;
    lines.reserve(folders.size());
    for (const QString& folder : folders) lines.append(failureLineFor(folder, error));
    return lines;
}

void logOutcomes(const MergedOutcomes& merged) {
    if (!merged.found.isEmpty()) Fimber::d(merged.found);
    if (!merged.failures.isEmpty()) Fimber::w(merged.failures);
}

}  // namespace

namespace mods_scan_detail {

// A folder's listing and the variants of its candidates, read in one pass off the event loop.
struct FolderScan {
    DatedFolderListing listing;
    MergedOutcomes merged;
    // The run's first scan only: its mods, being derived beside it (see deriveModsAhead).
    std::optional<QFuture<std::optional<DerivedModLists::Lists>>> derived;
};

}  // namespace mods_scan_detail

namespace {

using mods_scan_detail::FolderScan;

FolderScan scanFolder(const QString& folder, bool includeFolderItself, const QString& gameCoreFolder,
                      const std::exception_ptr& limitFailure) {
    FolderContents contents = listFolder(folder);
    QStringList candidates = std::move(contents.subfolders);
    if (includeFolderItself) candidates.append(folder);
    FolderScan scan{std::move(contents.listing), {}, std::nullopt};
    scan.merged = limitFailure ? mergeOutcomes({}, limitFailureLines(candidates, limitFailure))
                               : readCandidatesSpread(candidates, gameCoreFolder);
    return scan;
}

// The mods of the run's first scan, derived on a worker from the enabled mods file as it reads
// now. That scan mostly ends while the window is built, and the page takes its list in the same
// turn: deriving them there held up the first paint. The mods' provider takes them only when
// the ids it reads agree; none when the file cannot be read.
std::optional<DerivedModLists::Lists> deriveModsAhead(const QList<ModVariant>& variants, const QString& modsFolder) {
    if (variants.isEmpty()) return std::nullopt;
    const QString file = EnabledModsNotifier::enabledModsFile(modsFolder);
    DerivedModLists::Inputs inputs;
    try {
        if (!QFileInfo::exists(file)) return std::nullopt;
        inputs.enabledModIds = enabledModIdsOf(EnabledModsNotifier::readEnabledModsFile(file));
    } catch (const std::exception&) {
        // The notifier reads it again and reports it.
        return std::nullopt;
    }
    return deriveModLists(variants, std::move(inputs));
}

// scanFolder under the open-file limit. The folder's count of subfolders is not known before
// the listing: the slots are those of the most readers the scan can have at once.
QCoro::Task<FolderScan> scanFolderWithinLimit(QString folder, bool includeFolderItself, QString gameCoreFolder,
                                              bool deriveAhead = false) {
    std::optional<FolderScan> scan;
    std::exception_ptr limitFailure;
    try {
        auto scanning = withFileHandleLimit(
            [folder, includeFolderItself, gameCoreFolder, deriveAhead] {
                return runInBackground([folder, includeFolderItself, gameCoreFolder, deriveAhead] {
                    FolderScan scanned = scanFolder(folder, includeFolderItself, gameCoreFolder, {});
                    // Beside the scan's result, not before it: the list never waits for them.
                    if (deriveAhead) {
                        scanned.derived = QtConcurrent::run(
                            &backgroundPool(),
                            [variants = scanned.merged.variants, folder] { return deriveModsAhead(variants, folder); });
                    }
                    return scanned;
                });
            },
            concurrentReaders(std::numeric_limits<int>::max()));
        scan = co_await scanning;
    } catch (const FileHandleLimitTimeout&) {
        limitFailure = std::current_exception();
    }
    if (limitFailure) {
        // No slot came free in time: every folder is reported.
        auto reporting = runInBackground([folder, includeFolderItself, gameCoreFolder, limitFailure] {
            return scanFolder(folder, includeFolderItself, gameCoreFolder, limitFailure);
        });
        scan = co_await reporting;
    }
    co_return std::move(*scan);
}

}  // namespace

QCoro::Task<QList<ModVariant>> readModVariantsInFolders(QStringList candidates, QString gameCoreFolder) {
    std::optional<MergedOutcomes> merged;
    std::exception_ptr limitFailure;
    try {
        auto reading = withFileHandleLimit(
            [candidates, gameCoreFolder] {
                return runInBackground(
                    [candidates, gameCoreFolder] { return readCandidatesSpread(candidates, gameCoreFolder); });
            },
            concurrentReaders(candidates.size()));
        merged = co_await reading;
    } catch (const FileHandleLimitTimeout&) {
        limitFailure = std::current_exception();
    }
    if (limitFailure) {
        // No slot came free in time: every folder is reported.
        auto reporting = runInBackground(
            [candidates, limitFailure] { return mergeOutcomes({}, limitFailureLines(candidates, limitFailure)); });
        merged = co_await reporting;
    }
    logOutcomes(*merged);
    co_return std::move(merged->variants);
}

struct ModVariantsNotifier::Prepared {
    QList<ModVariant> variants;
    // The held list the variants already share, when they were compared with it.
    std::optional<QList<ModVariant>> sharedWith;
    std::optional<DerivedModLists::Lists> derived;
};

ModVariantsNotifier::ModVariantsNotifier(Inputs inputs, std::chrono::milliseconds debounce)
    : inputs_(inputs), debouncer_(debounce), derivedLists_(std::make_unique<DerivedModLists>()) {}

ModVariantsNotifier::~ModVariantsNotifier() { debouncer_.cancel(); }

QCoro::Task<QList<ModVariant>> ModVariantsNotifier::build(Ref& ref) {
    ref_.emplace(ref);
    Ref current = ref;
    // The saved list is decoded while the settings and folders it is checked against are
    // still being read, and the window is being built.
    cache_.readAhead();
    // So is the mods folder, when the settings already name it.
    startScanAhead();
    // Until build first waits, the container is still computing this provider: a list
    // published before then would be overwritten by its loading state.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    watch_.reset();
    debouncer_.cancel();
    pendingChanges_.clear();

    std::exception_ptr failure;
    try {
        auto reloading = reloadModVariants();
        co_await reloading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::e(QStringLiteral("Failed to reload mod variants"), failure);
        if (current.isCurrent()) setState(AsyncValue<QList<ModVariant>>::error(failure, held_));
    }

    // A newer build owns the watch.
    if (current.isCurrent()) {
        std::optional<QString> modsFolder;
        try {
            auto watching = watchSettled(current, inputs_.modsFolder);
            modsFolder = co_await watching;
        } catch (...) {
            modsFolder.reset();
        }
        if (modsFolder && QFileInfo(*modsFolder).isDir()) startWatch(*modsFolder);
    }
    co_return held_ ? QList<ModVariant>(*held_) : QList<ModVariant>();
}

bool ModVariantsNotifier::updateShouldNotify(const AsyncValue<QList<ModVariant>>& previous,
                                             const AsyncValue<QList<ModVariant>>& next) const {
    // The first full scan is news even when it agrees with the saved list shown before it:
    // what waits for the mods to have loaded hears of it.
    if (std::exchange(loadToAnnounce_, false) && next.hasValue()) return true;
    if (previous.state() != next.state() || previous.errorPointer() != next.errorPointer()) return true;
    if (previous.hasValue() != next.hasValue()) return true;
    return previous.hasValue() && !sameVariantsInEveryField(*previous.valueOrNull(), *next.valueOrNull());
}

void ModVariantsNotifier::startWatch(const QString& modsFolder) {
    auto onChanged = [this](const QStringList& files) { filesChanged(files); };
    std::optional<DatedFolderListing> baseline = std::exchange(scanListing_, std::nullopt);
    if (baseline && scanListingFolder_ == absoluteFolder(modsFolder)) {
        // The scan's listing: no listing of the folder on this thread.
        watch_ = addModsFolderFileWatcher(modsFolder, std::move(*baseline), std::move(onChanged));
    } else {
        watch_ = addModsFolderFileWatcher(modsFolder, std::move(onChanged));
    }
}

void ModVariantsNotifier::filesChanged(const QStringList& files) {
    // Every change of a burst counts, not only the last one the debouncer was given.
    for (const QString& file : files) {
        if (!pendingChanges_.contains(file)) pendingChanges_.append(file);
    }
    const LifetimeToken alive = lifetimeToken();
    debouncer_.schedule([this, alive]() -> QCoro::Task<> {
        if (alive.expired()) co_return;
        // A retired container keeps this notifier until the reload ended.
        const ProviderComputationHold hold = container().holdWhileRunning();
        const QStringList changed = std::exchange(pendingChanges_, {});
        std::exception_ptr failure;
        try {
            auto reacting = onModsFolderChanged(changed);
            co_await reacting;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Fimber::w(QStringLiteral("Failed to reload mod variants"), failure);
    });
}

QCoro::Task<> ModVariantsNotifier::reloadModVariants(std::optional<QList<ModVariant>> onlyVariants) {
    std::optional<QStringList> folders;
    if (onlyVariants) {
        folders.emplace();
        for (const ModVariant& variant : *onlyVariants) folders->append(variant.modFolder);
    }
    auto reloading = reloadModVariantsFromFolders(folders);
    co_await reloading;
}

QCoro::Task<> ModVariantsNotifier::reloadModVariantsFromFolders(std::optional<QStringList> folders) {
    // An operation others start and may leave running: a retired container keeps this notifier
    // until the reload ended.
    const ProviderComputationHold hold = container().holdWhileRunning();
    auto locking = reloadLock_.lock();
    const AsyncMutex::Guard guard = co_await locking;
    auto reloading = reloadLocked(std::move(folders));
    co_await reloading;
}

QCoro::Task<> ModVariantsNotifier::writeCache(QList<ModVariant> variants, QString modsFolder) {
    // Runs detached, past the build or reload that started it: a retired container keeps this
    // notifier, and with it the cache, until the write ended.
    const ProviderComputationHold hold = container().holdWhileRunning();
    auto writing = cache_.write(std::move(variants), std::move(modsFolder));
    co_await writing;
    // The scan's descriptors and the written document are garbage now.
    releaseFreedMemorySoon();
}

QCoro::Task<> ModVariantsNotifier::showSavedList(QString modsFolder, int scan) {
    // Runs detached beside the scan: a retired container keeps this notifier until the read
    // ended. The read itself always ends (a file read on a worker thread).
    const ProviderComputationHold hold = container().holdWhileRunning();
    auto reading = cache_.read(std::move(modsFolder));
    const std::optional<QList<ModVariant>> saved = co_await reading;
    if (!saved || saved->isEmpty()) co_return;
    if (savedListScan_ != scan) {
        Fimber::i(QStringLiteral("The saved mod list was read after the mods folder scan ended; not showing it."));
        co_return;
    }
    auto preparing = prepare(*saved);
    Prepared prepared = co_await preparing;
    if (savedListScan_ != scan) {
        Fimber::i(QStringLiteral("The saved mod list was read after the mods folder scan ended; not showing it."));
        co_return;
    }
    Fimber::i(QStringLiteral("Showing ") + QString::number(saved->size()) +
              QStringLiteral(" mod(s) from the last launch while the mods folder is read."));
    publish(std::move(prepared));
}

QCoro::Task<std::optional<ModVariantsNotifier::Folders>> ModVariantsNotifier::watchFolders() {
    if (!ref_) co_return std::nullopt;
    Ref ref = *ref_;
    auto watchingGame = watchSettled(ref, inputs_.gameFolder);
    const std::optional<QString> gameFolder = co_await watchingGame;
    auto watchingMods = watchSettled(ref, inputs_.modsFolder);
    const std::optional<QString> modsFolder = co_await watchingMods;
    if (!gameFolder || !modsFolder) co_return std::nullopt;
    auto watchingCore = watchSettled(ref, inputs_.gameCoreFolder);
    const std::optional<QString> gameCoreFolder = co_await watchingCore;
    if (!gameCoreFolder) co_return std::nullopt;
    co_return Folders{*gameFolder, *modsFolder, *gameCoreFolder};
}

QCoro::Task<> ModVariantsNotifier::reloadLocked(std::optional<QStringList> folders) {
    isReloadingInternal_ = true;
    std::exception_ptr failure;
    try {
        QString message = QStringLiteral("Loading mod variant data from disk (reading mod_info.json files).");
        if (folders) {
            QStringList names;
            for (const QString& folder : *folders) names.append(QFileInfo(folder).fileName());
            message += QStringLiteral(" Only reloading ") + names.join(QStringLiteral(", "));
        }
        Fimber::i(message);

        auto watching = watchFolders();
        const std::optional<Folders> configured = co_await watching;
        if (configured && !folders) {
            // The saved list is read beside the scan, not before it: on a warm disk the scan
            // wins and the saved list is never shown; on a cold one it shows until the scan ends.
            if (!hasLoaded_) {
                savedListScan_ = ++fullScans_;
                showSavedList(configured->modsFolder, savedListScan_);
            }
            QList<ModVariant> variants;
            std::exception_ptr scanFailure;
            try {
                // What a killed write of ours left in the mods folder (a temporary
                // enabled_mods.json) goes; the game and the other tools never look at it.
                // It only touches files at the top of the folder, so the scan of its subfolders
                // need not wait for it.
                const QString modsFolder = configured->modsFolder;
                auto cleaning = runInBackground([modsFolder] { return removeStaleTemporaryFiles(modsFolder); });
                std::exception_ptr readFailure;
                try {
                    scanListing_.reset();
                    std::optional<DatedFolderListing> listing;
                    auto scanning = readFolder(configured->modsFolder, false, &listing);
                    variants = co_await scanning;
                    // What the folder held when the scan listed it: the watch starts from it.
                    scanListingFolder_ = absoluteFolder(configured->modsFolder);
                    scanListing_ = std::move(listing);
                } catch (...) {
                    readFailure = std::current_exception();
                }
                co_await cleaning;
                if (readFailure) std::rethrow_exception(readFailure);
            } catch (...) {
                scanFailure = std::current_exception();
            }
            savedListScan_ = 0;
            if (scanFailure) std::rethrow_exception(scanFailure);
            Fimber::i(QStringLiteral("Mod folder scan finished: ") + QString::number(variants.size()) +
                      QStringLiteral(" variant(s) in ") + configured->modsFolder);
            // The list shown (the saved one, at start) is compared with the scan's on a worker;
            // publishing then finds the scan's list already sharing it.
            auto preparing = prepare(std::move(variants));
            Prepared prepared = co_await preparing;
            if (!prepared.derived && scanDerived_) {
                // A page being built takes the list in this turn: it does not wait for them then,
                // and derives them itself. Otherwise they are a moment away.
                if (!scanDerived_->isFinished() && !isRunningFinishedSteps()) {
                    const QFuture<std::optional<DerivedModLists::Lists>> deriving = *scanDerived_;
                    co_await deriving;
                }
                if (scanDerived_ && scanDerived_->isFinished()) prepared.derived = scanDerived_->result();
            }
            scanDerived_.reset();
            variants = prepared.variants;
            if (!hasLoaded_) loadToAnnounce_ = true;
            hasLoaded_ = true;
            publish(std::move(prepared));
            ModVariant::iconCache().clear();
            writeCache(variants, configured->modsFolder);
        } else if (configured) {
            // Each folder is read as the full scan reads it (the folder itself, not the mods
            // in its subfolders), so the list after a partial reload is the one a full scan
            // would give.
            QStringList existing;
            for (const QString& folder : *folders) {
                if (QFileInfo(folder).isDir()) existing.append(absoluteFolder(folder));
            }
            std::vector<QCoro::Task<QList<ModVariant>>> reads;
            reads.reserve(static_cast<std::size_t>(existing.size()));
            for (const QString& folder : existing) {
                reads.push_back(readModVariantsInFolders({folder}, configured->gameCoreFolder));
            }
            QList<ModVariant> reread;
            for (qsizetype i = 0; i < existing.size(); ++i) {
                std::exception_ptr readFailure;
                try {
                    QList<ModVariant> found = co_await reads[static_cast<std::size_t>(i)];
                    reread.append(found);
                } catch (...) {
                    readFailure = std::current_exception();
                }
                if (readFailure) {
                    Fimber::w(QStringLiteral("Error getting mod variants for folder ") + existing[i], readFailure);
                }
            }

            QSet<QString> given;
            for (const QString& folder : *folders) given.insert(canonicalModsFolder(folder));
            QList<ModVariant> variants = held_.value_or(QList<ModVariant>());
            variants.removeIf([&](const ModVariant& variant) {
                return given.contains(canonicalModsFolder(variant.modFolder));
            });
            variants.append(reread);
            publish(variants);
            for (const ModVariant& variant : reread) ModVariant::iconCache().remove(variant.modInfo.id);
            if (hasLoaded_) writeCache(variants, configured->modsFolder);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    isReloadingInternal_ = false;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QList<ModVariant>> ModVariantsNotifier::getModsVariantsInFolder(QString folder,
                                                                            bool includeFolderItself) {
    auto reading = readFolder(std::move(folder), includeFolderItself, nullptr);
    co_return co_await reading;
}

QCoro::Task<QList<ModVariant>> ModVariantsNotifier::readFolder(QString folder, bool includeFolderItself,
                                                               std::optional<DatedFolderListing>* listingOut) {
    if (!QFileInfo(folder).isDir() || !ref_) co_return QList<ModVariant>();
    Ref ref = *ref_;
    auto watchingCore = watchSettled(ref, inputs_.gameCoreFolder);
    const std::optional<QString> gameCoreFolder = co_await watchingCore;
    if (!gameCoreFolder) co_return QList<ModVariant>();

    const QString absolute = absoluteFolder(folder);
    std::optional<FolderScan> scan;
    if (listingOut) {
        // A full scan: the one started ahead serves it when it read the same folders.
        std::optional<ScanAhead> ahead = std::exchange(scanAhead_, std::nullopt);
        if (ahead && !includeFolderItself && ahead->modsFolder == absolute &&
            ahead->gameCoreFolder == *gameCoreFolder) {
            scan = co_await ahead->scan;
        }
    }
    if (!scan) {
        auto scanning = scanFolderWithinLimit(absolute, includeFolderItself, *gameCoreFolder);
        scan = co_await scanning;
    }
    if (listingOut) *listingOut = std::move(scan->listing);
    scanDerived_ = std::move(scan->derived);
    logOutcomes(scan->merged);
    co_return std::move(scan->merged.variants);
}

void ModVariantsNotifier::startScanAhead() {
    // Only a run's first build: later ones follow a change of the folders, read as they come.
    if (fullScans_ != 0 || scanAhead_) return;
    const auto known = [this](const OptionalPathProvider& provider) -> std::optional<QString> {
        const AsyncValue<std::optional<QString>>& value = container().read(provider);
        return value.hasValue() ? *value.valueOrNull() : std::nullopt;
    };
    const std::optional<QString> gameFolder = known(inputs_.gameFolder);
    const std::optional<QString> modsFolder = known(inputs_.modsFolder);
    const std::optional<QString> gameCoreFolder = known(inputs_.gameCoreFolder);
    if (!gameFolder || !modsFolder || !gameCoreFolder || !QFileInfo(*modsFolder).isDir()) return;
    const QString absolute = absoluteFolder(*modsFolder);
    scanAhead_.emplace(
        ScanAhead{absolute, *gameCoreFolder, scanFolderWithinLimit(absolute, false, *gameCoreFolder, true)});
}

QCoro::Task<> ModVariantsNotifier::onModsFolderChanged(QStringList files) {
    if (!shouldAutomaticallyReloadOnFilesChanged) {
        Fimber::i(QStringLiteral("Mods folder changed, but not reloading mod variants because "
                                 "shouldAutomaticallyReloadOnFilesChanged is false."));
        co_return;
    }
    if (isReloadingInternal_) {
        Fimber::i(QStringLiteral(
            "Mods folder changed, but not reloading mod variants because _isReloadingInternal is true."));
        co_return;
    }
    Fimber::i(QStringLiteral("Mods folder changed, reloading mods for files: ") + files.join(QStringLiteral(", ")));

    std::optional<QString> modsFolder;
    {
        auto reading = container().future(inputs_.modsFolder);
        modsFolder = co_await reading;
    }
    if (!modsFolder) co_return;

    const FilePath root(*modsFolder);
    QStringList topLevel;
    for (const QString& file : files) {
        const QString relative = FilePath(file).relativePath(root);
        if (relative.isEmpty() || relative == QLatin1String(".")) continue;
        const QString first = relative.section(QLatin1Char('/'), 0, 0);
        if (first.isEmpty() || first == QLatin1String(".") || first == QLatin1String("..")) continue;
        if (!topLevel.contains(first)) topLevel.append(first);
    }

    if (topLevel.isEmpty()) {
        // The mods folder itself changed (or something outside it): start over as a new build
        // would, with a full scan and a new watch.
        watch_.reset();
        auto reloading = reloadModVariantsFromFolders(std::nullopt);
        co_await reloading;
        if (QFileInfo(*modsFolder).isDir()) startWatch(*modsFolder);
        co_return;
    }
    QStringList folders;
    for (const QString& name : topLevel) folders.append(QDir(*modsFolder).absoluteFilePath(name));
    auto reloading = reloadModVariantsFromFolders(folders);
    co_await reloading;
}

QCoro::Task<ModVariantsNotifier::Prepared> ModVariantsNotifier::prepare(QList<ModVariant> variants) {
    const DerivedModLists::Inputs inputs = derivedLists_->lastInputs();
    // A page that takes the list now compares it and derives what it shows on this thread: the
    // worker's result would come only a turn later, after the window's first paint.
    if (isRunningFinishedSteps() || (!held_ && !inputs.any())) {
        co_return Prepared{std::move(variants), std::nullopt, std::nullopt};
    }
    auto preparing = runInBackground([held = held_, variants = std::move(variants), inputs]() mutable {
        Prepared prepared;
        prepared.variants = held ? sharingHeldVariants(*held, std::move(variants)) : std::move(variants);
        prepared.sharedWith = held;
        // The held list itself is no news: nothing is derived from it again.
        const bool news = !held || prepared.variants.constData() != held->constData();
        if (news && inputs.any() && !prepared.variants.isEmpty()) {
            prepared.derived = deriveModLists(prepared.variants, inputs);
        }
        return prepared;
    });
    Prepared prepared = co_await preparing;
    co_return prepared;
}

void ModVariantsNotifier::publish(QList<ModVariant> variants) {
    publish(Prepared{std::move(variants), std::nullopt, std::nullopt});
}

void ModVariantsNotifier::publish(Prepared prepared) {
    QList<ModVariant> variants = std::move(prepared.variants);
    const bool alreadyShared = held_ && prepared.sharedWith && held_->constData() == prepared.sharedWith->constData();
    if (held_ && !alreadyShared) variants = sharingHeldVariants(*held_, std::move(variants));
    held_ = variants;
    if (prepared.derived && prepared.derived->variants.constData() == variants.constData()) {
        derivedLists_->offer(std::move(*prepared.derived));
    } else {
        derivedLists_->withdraw();
    }
    setData(std::move(variants));
}
