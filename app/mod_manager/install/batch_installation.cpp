/*
 * Installs mods from archives and folders in batches. create starts a batch, or hands its sources
 * to addLateEntry while an unfinished batch is the state; runPipeline then scans, asks the user
 * where shouldConfirmBatch wants it, extracts several entries at a time and finalizes. These
 * coroutines share one batch object and change it in place, and notify announces the changes.
 * Entry statuses are the hand-over between the steps: extractAll starts entries that are scanned,
 * finalize takes terminal ones not yet finalized. settleEntry completes an entry's completer,
 * which a waiting addLateEntry depends on.
 */
#include "mod_manager/install/batch_installation.h"

#include "compression/archive_by_signature.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/activity/activity_state.h"
#include "halyx/app_state.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "halyx/startup/orderly_close.h"
#include "l10n/app_localizations.h"
#include "mod_manager/install/batch_pre_scanner.h"
#include "mod_manager/install/install_recorders.h"
#include "mod_manager/install/staging_folders.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/net/http_client.h"
#include "utils/string_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString modDisplayName(const ModInfo& modInfo) { return modInfo.name.value_or(modInfo.id); }

// Gives a copy of the first match, which stays valid when the list it came from is reloaded. No
// value means that this id and version are not in the list.
std::optional<ModVariant> variantWithZuliId(const QList<ModVariant>& variants, const QString& zuliId) {
    for (const ModVariant& variant : variants) {
        if (variant.zuliId() == zuliId) return variant;
    }
    return std::nullopt;
}

// The entry starts as queued. All entries of one create call get the same download pointer (null
// for an install without one), so code that reports to the download must allow for another entry
// having done so before.
std::shared_ptr<BatchEntry> makeEntry(const QString& entity, const std::shared_ptr<BatchDownload>& download) {
    auto entry = std::make_shared<BatchEntry>();
    entry->id = newId();
    entry->source = entity;
    entry->download = download;
    return entry;
}

QString versionText(const ModInfo& modInfo) { return modInfo.version ? modInfo.version->toString() : QString(); }

// Each failure of the entry on a line of its own: the mod's name, else the entry's, and why.
std::optional<QString> errorMessageOf(const BatchEntry& entry) {
    // Built anew from the whole errors list, so it can be called again after a further failure is
    // appended, as finalize does. Without failures there is no message at all rather than an empty
    // one.
    QStringList messages;
    for (const BatchEntryError& failure : entry.errors) {
        messages << (failure.modInfo ? modDisplayName(*failure.modInfo) : entry.displayName()) + QStringLiteral(": ") +
                        exceptionText(failure.err);
    }
    return messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.join(u'\n'));
}

}  // namespace

// ---- Rules ---------------------------------------------------------------------------------------

bool shouldConfirmBatch(const QList<std::shared_ptr<BatchEntry>>& entries, bool skipConfirmation) {
    // skipConfirmation wins over everything else. Two sources ask whatever their scans found; a
    // single one asks when it failed, holds several mods or would replace an installed variant.
    // One archive with one new mod therefore installs without a dialog, and the same archive asks
    // once that version is installed.
    if (skipConfirmation) return false;
    if (entries.size() >= 2) return true;
    if (entries.size() != 1) return false;
    const BatchEntry& entry = *entries.first();
    if (entry.status == BatchEntryStatus::failed) return true;
    if (!entry.scanResult) return false;
    return entry.scanResult->hasMultipleMods || entry.scanResult->existingVariant.has_value();
}

// The lower bound matters: with a limit of 0 extractAll would start nothing and leave its entries
// scanned. The clamp works on the 64-bit value before the cast, so a huge setting becomes 6 and
// does not wrap.
int clampConcurrentExtractions(qint64 setting) { return static_cast<int>(std::clamp<qint64>(setting, 1, 6)); }

QString folderNameHint(const ExtractedModInfo& mod) {
    // The last part of the parent path is the mod's own folder: "Pack/MyMod" gives "MyMod". A
    // parent of "." means that the mod lies at the root of the source, where no folder names it,
    // so its name or id is used.
    const QString parent = parentPathInSource(mod.extractedFile.sourceFile);
    // A folder of the archive may be named anything an archive can hold (line breaks, controls).
    if (parent != QLatin1String(".")) return fixFilenameForFileSystem(parent.section(u'/', -1));
    return fixFilenameForFileSystem(modDisplayName(mod.modInfo));
}

bool liesInsideFolder(const QString& path, const QString& folder) {
    // Both paths are resolved alike, links included, so that a link into the folder counts as
    // inside it. canonicalFilePath is empty for a path that does not exist; the cleaned absolute
    // path then stands in.
    const auto resolved = [](const QString& p) {
        const QFileInfo info(p);
        const QString canonical = info.canonicalFilePath();
        return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    };
    const QString inner = resolved(path);
    const QString outer = resolved(folder);
    // The added slash keeps a neighbour with the same beginning out: "/game/mods2/A" does not lie
    // in "/game/mods".
    return inner == outer || inner.startsWith(outer + u'/');
}

// ---- Notifier ------------------------------------------------------------------------------------

// A batch (and a late entry that outlives its batch) marks the installation as running from its
// start to its end, however it ends: failed, cancelled or torn down with its coroutine.
class BatchInstallationNotifier::InstallingMark {
public:
    // Marks are counted because they overlap. A batch takes the count from 0 to 1 and sets the
    // flag, a late entry makes it 2, and the flag is cleared when the last of them brings it back
    // to 0, whichever ends first.
    explicit InstallingMark(BatchInstallationNotifier& owner)
        : owner_(owner), hold_(owner.container().holdWhileRunning()) {
        if (owner_.installingMarks_++ == 0) owner_.container().notifier(installationInProgress).set(true);
    }
    // The flag is cleared in the destructor's body, before the member hold_ is destroyed, so the
    // hold still stands while the provider is set.
    ~InstallingMark() {
        if (--owner_.installingMarks_ == 0) owner_.container().notifier(installationInProgress).set(false);
    }
    // A copy would count down a second time without having counted up, and clear the flag while an
    // install is still running.
    Q_DISABLE_COPY_MOVE(InstallingMark)

private:
    BatchInstallationNotifier& owner_;
    ProviderComputationHold hold_;
};

// The state starts as null, meaning that no batch has been created, so its readers must check the
// pointer first.
std::shared_ptr<BatchInstallation> BatchInstallationNotifier::build(Ref&) {
    // The application's records; a caller that set its own keeps them.
    if (!installRecorder_) {
        installRecorder_ = [this](QList<std::shared_ptr<BatchEntry>> entries) {
            return recordInstallsInModRecords(container(), std::move(entries));
        };
    }
    if (!activityRecorder_) {
        activityRecorder_ = [this](QList<InstallActivity> activities) {
            return recordInstallActivities(container(), std::move(activities));
        };
    }
    return nullptr;
}

// The batch is changed in place, so the state keeps the same pointer; setting it again is how
// changes inside it are announced. If a newer batch has become the state meanwhile, an older
// coroutine's call announces that newer one.
void BatchInstallationNotifier::notify() { setState(state()); }

QCoro::Task<std::shared_ptr<ArchiveInterface>> BatchInstallationNotifier::archive() {
    auto task = container().future(archiveProvider);
    std::shared_ptr<ArchiveInterface> tool = co_await task;
    co_return tool;
}

// Does not wait: while the list has no value it reads as empty, and callers then find no existing
// variant. The result is a copy, so it does not follow reloads that happen during a later
// co_await.
QList<ModVariant> BatchInstallationNotifier::installedVariants() {
    const auto& variants = container().read(ModState::modVariants);
    return variants.hasValue() ? *variants.valueOrNull() : QList<ModVariant>();
}

// Null without a presenter, and callers must check for it. A non-null result therefore also tells
// them that presenter_ may be used.
QObject* BatchInstallationNotifier::dialogContext() {
    if (!presenter_) return nullptr;
    return container().read(AppState::appContext).data();
}

QCoro::Task<void> BatchInstallationNotifier::create(QStringList entities, std::shared_ptr<BatchDownload> download,
                                                    bool skipConfirmation) {
    if (entities.isEmpty()) co_return;
    const InstallingMark installing(*this);
    // Downloads are left out of the started count and the popup, and so are installs started while
    // the activity panel is open. The count is raised even if there is no context to show the
    // popup in.
    if (!download && !container().read(appSettings).isActivityPanelOpen) {
        auto& started = container().notifier(ActivityState::startedCount);
        started.set(container().read(ActivityState::startedCount) + 1);
        if (QObject* context = dialogContext()) presenter_->showActivityStartedPopup(context);
    }
    // Decided by the entries' statuses, not by batch->status: once all entries are terminal a new
    // batch replaces the old one in the state, even if the old one is still in finalize.
    const std::shared_ptr<BatchInstallation> current = state();
    if (current && !current->isFinished()) {
        // One after the other: addLateEntry returns when its entry has settled, so the next source
        // joins after that. It reads the state anew each time and turns back to create if the
        // batch has finished by then.
        for (const QString& entity : entities) {
            auto adding = addLateEntry(entity, download, skipConfirmation);
            co_await adding;
        }
        co_return;
    }

    auto batch = std::make_shared<BatchInstallation>();
    batch->id = newId();
    // The entries are filled in before setState, as a batch without entries counts as finished and
    // another create would replace it.
    for (const QString& entity : entities) batch->entries.append(makeEntry(entity, download));
    setState(batch);
    try {
        auto pipeline = runPipeline(batch, skipConfirmation);
        co_await pipeline;
    } catch (...) {
        // Reached when a step throws outside the handling of a single mod, for example when there
        // is no mods folder. Entries that have settled keep their result, terminal ones are just
        // settled, and the rest fail with the batch's error. Settling matters even here: a late
        // entry's coroutine may be waiting for its completer.
        const std::exception_ptr error = std::current_exception();
        Fimber::e(QStringLiteral("Batch installation failed"), error, stackTraceOfException(error));
        batch->status = BatchStatus::complete;
        for (const auto& entry : batch->entries) {
            if (entry->completer.isCompleted()) continue;
            if (!isTerminal(entry->status)) {
                entry->status = BatchEntryStatus::failed;
                if (!entry->error) entry->error = error;
                if (!entry->errorMessage) entry->errorMessage = exceptionText(error);
            }
            settleEntry(*entry);
        }
    }
    notify();
}

QCoro::Task<void> BatchInstallationNotifier::addLateEntry(QString entity, std::shared_ptr<BatchDownload> download,
                                                          bool skipConfirmation) {
    const std::shared_ptr<BatchInstallation> batch = state();
    // The batch may have finished between the caller's check and this one, and a finished batch
    // has no pipeline left to join. create then starts a new batch for this source alone.
    if (!batch || batch->isFinished()) {
        auto creating = create({entity}, download, skipConfirmation);
        co_await creating;
        co_return;
    }
    const InstallingMark installing(*this);
    const std::shared_ptr<BatchEntry> entry = makeEntry(entity, download);
    // Appended before the scan: a queued entry keeps isFinished false, so sources that arrive
    // meanwhile join this batch instead of starting another.
    batch->entries.append(entry);
    notify();
    auto tool = archive();
    BatchPreScanner scanner(co_await tool, installedVariants());
    auto scanning = scanner.scanArchive(entry);
    co_await scanning;
    if (entry->status == BatchEntryStatus::failed) {
        Fimber::w(QStringLiteral("Late entry '") + entry->displayName() + QStringLiteral("' failed scan: ") +
                  entry->errorMessage.value_or(QString()));
        settleEntry(*entry);
        notify();
        co_return;
    }
    // No dialog is opened from here, so everything found is preselected. If the pipeline's own
    // dialog still offers this entry, the user's choice replaces it.
    entry->selectedMods = entry->scanResult ? entry->scanResult->mods : QList<ExtractedModInfo>();
    notify();

    const bool anyExtracting = std::any_of(batch->entries.begin(), batch->entries.end(), [](const auto& other) {
        return other->status == BatchEntryStatus::extracting;
    });
    // Before the installing phase, extractAll is still to come and will find this entry; during
    // it, the next freed slot makes fill look through the list again. With nothing extracting, or
    // the batch complete, no fill would come, and waiting for the completer might never end. The
    // entry is then extracted below.
    const bool pipelineTakesIt = batch->status == BatchStatus::scanning || batch->status == BatchStatus::confirming ||
                                 batch->status == BatchStatus::pending ||
                                 (batch->status == BatchStatus::installing && anyExtracting);
    if (pipelineTakesIt) {
        auto settled = entry->completer.future();
        co_await settled;
        co_return;
    }
    if (entry->status != BatchEntryStatus::scanned) co_return;
    auto modsFolderTask = container().future(GameFolderChain::modsFolder);
    const std::optional<QString> modsFolder = co_await modsFolderTask;
    if (!modsFolder) throw HalyxException(appText("gamePaths.advice.noGameFolder"_msg));
    // From here on fill passes this entry over, since it starts entries that are scanned and no
    // others.
    entry->status = BatchEntryStatus::extracting;
    notify();
    auto extracting = extractSingleEntry(entry, *modsFolder, container().read(appSettings).folderNamingSetting);
    co_await extracting;
    notify();
    // The whole batch is passed, but finalize takes just the entries that are terminal and not yet
    // finalized, so those recorded earlier are not recorded twice.
    auto finalizing = finalize(batch);
    co_await finalizing;
}

QCoro::Task<void> BatchInstallationNotifier::runPipeline(std::shared_ptr<BatchInstallation> batch,
                                                         bool skipConfirmation) {
    batch->status = BatchStatus::scanning;
    notify();
    {
        auto tool = archive();
        BatchPreScanner scanner(co_await tool, installedVariants());
        auto scanning = scanner.scanAll(batch->entries, [this](const std::shared_ptr<BatchEntry>&) { notify(); });
        co_await scanning;
    }
    // Failed scans are settled now because extractAll passes them over. Their status stays failed,
    // so the dialog can list them and finalize still picks them up.
    for (const auto& entry : batch->entries) {
        if (entry->status == BatchEntryStatus::failed) settleEntry(*entry);
    }

    if (!shouldConfirmBatch(batch->entries, skipConfirmation)) {
        for (const auto& entry : batch->entries) {
            // Relies on the rule that a scanned entry has a scanResult; it is read without a check
            // here and in the loop that fills the dialog.
            if (entry->status == BatchEntryStatus::scanned) entry->selectedMods = entry->scanResult->mods;
        }
    } else {
        batch->status = BatchStatus::confirming;
        notify();
        // Goes through batch->entries and not the list shown to the user, so late entries scanned
        // by now are skipped too. Failed ones keep their status. A late entry still being scanned
        // finds the batch complete afterwards and installs itself.
        const auto skipAll = [&]() {
            for (const auto& entry : batch->entries) {
                if (entry->status != BatchEntryStatus::scanned) continue;
                entry->status = BatchEntryStatus::skipped;
                settleEntry(*entry, true);
            }
            batch->status = BatchStatus::complete;
            notify();
        };
        QObject* context = dialogContext();
        // Nobody can be asked, and an install that needs confirmation must not go ahead without
        // it.
        if (!context) {
            skipAll();
            co_return;
        }
        QList<BatchModRef> refs;
        QList<ModInstallChoice<int>> choices;
        QList<InvalidInstallItem> invalidItems;
        // Read again after the scan, since other installs may have changed the list while the
        // sources were read.
        const QList<ModVariant> variants = installedVariants();
        // A copy, because addLateEntry may append to batch->entries while the dialog is open.
        // Entries appended then were not offered, so the answer must not be applied to them.
        const QList<std::shared_ptr<BatchEntry>> asked = batch->entries;
        for (const auto& entry : asked) {
            if (entry->status == BatchEntryStatus::scanned) {
                for (const ExtractedModInfo& mod : entry->scanResult->mods) {
                    const QString zuliId = createZuliId(mod.modInfo.id, mod.modInfo.version);
                    // The choice carries the position its ref is about to get, so refs must be
                    // appended right after it. An archive with two mods gets 0 and 1, the next
                    // archive's mod gets 2; the answer {1, 2} installs the second mod of the first
                    // archive and the one of the other.
                    choices.append({mod, variantWithZuliId(variants, zuliId), static_cast<int>(refs.size())});
                    refs.append({entry, mod});
                }
            } else if (entry->status == BatchEntryStatus::failed) {
                invalidItems.append({QFileInfo(entry->source).fileName(), entry->errorMessage});
            }
        }
        auto dialog = presenter_->showSelectionDialog(
            context, choices, container().read(appSettings).lastStarsectorVersion, invalidItems);
        const std::optional<QList<int>> chosen = co_await dialog;
        // No value means that the dialog was dismissed, which ends the batch here. An empty list
        // is an answer: its entries are skipped one by one below, and the pipeline goes on to
        // finalize.
        if (!chosen) {
            skipAll();
            co_return;
        }
        for (const auto& entry : asked) {
            if (entry->status != BatchEntryStatus::scanned) continue;
            QList<ExtractedModInfo> selected;
            for (int index : *chosen) {
                // Indices outside refs are ignored. Comparing the entry pointers sorts the chosen
                // mods back to the source they came from.
                if (index >= 0 && index < refs.size() && refs[index].entry == entry) selected.append(refs[index].mod);
            }
            entry->selectedMods = selected;
            if (selected.isEmpty()) {
                entry->status = BatchEntryStatus::skipped;
                settleEntry(*entry, true);
            }
        }
    }

    notify();
    batch->status = BatchStatus::installing;
    notify();
    // The limit is read once, so a changed setting takes effect with the next batch.
    auto extracting =
        extractAll(batch, clampConcurrentExtractions(container().read(appSettings).concurrentExtractions));
    co_await extracting;
    auto finalizing = finalize(batch);
    co_await finalizing;
    batch->status = BatchStatus::complete;
    notify();
}

QCoro::Task<void> BatchInstallationNotifier::extractAll(std::shared_ptr<BatchInstallation> batch, int limit) {
    auto modsFolderTask = container().future(GameFolderChain::modsFolder);
    const std::optional<QString> modsFolder = co_await modsFolderTask;
    // Thrown before anything is extracted; it passes through runPipeline to create, which fails
    // the entries that are still open.
    if (!modsFolder) throw HalyxException(appText("gamePaths.advice.noGameFolder"_msg));
    const FolderNamingSetting folderNaming = container().read(appSettings).folderNamingSetting;
    // Before this batch creates staging folders of its own; those of installs still running
    // are claimed and stay.
    moveLeftoverStagingFoldersToTrash(*modsFolder);
    Fimber::i(QStringLiteral("Starting batch extraction with concurrency=%1").arg(limit));

    int running = 0;
    Completer<> slotFreed;
    std::exception_ptr failure;
    std::vector<QCoro::Task<void>> runs;
    // The lambda refers to the locals of extractAll, so that function must not return while an
    // extraction runs. The loop on running below sees to it, also after a failure.
    const auto runOne = [&](std::shared_ptr<BatchEntry> entry) -> QCoro::Task<void> {
        try {
            auto extracting = extractSingleEntry(entry, *modsFolder, folderNaming);
            co_await extracting;
        } catch (...) {
            // An entry's own failures are recorded in it; anything else fails the batch once
            // the other extractions have ended.
            if (!failure) failure = std::current_exception();
        }
        notify();
        --running;
        slotFreed.complete();
    };
    // Starts from the top of the list each time, which is how late entries are found. The status
    // changes before runOne is called, so a later pass cannot start the same entry twice. With a
    // limit of 2 and four entries, two start at once; when one ends, running drops to 1 and the
    // third follows.
    const auto fill = [&]() {
        for (const auto& entry : batch->entries) {
            if (running >= limit || failure) break;
            if (entry->status != BatchEntryStatus::scanned) continue;
            entry->status = BatchEntryStatus::extracting;
            notify();
            ++running;
            runs.push_back(runOne(entry));
        }
    };
    fill();
    Fimber::i(QStringLiteral("Started %1 concurrent extractions").arg(running));
    while (running > 0) {
        auto freed = slotFreed.future();
        co_await freed;
        // A completer serves one round, so a new one is set before fill starts more work. Should
        // several extractions end in one round, nothing is lost: fill goes by the running count
        // and tops it up to the limit.
        slotFreed = Completer<>();
        fill();
    }
    // Entries not yet started are still scanned at this point; create's handler marks them failed.
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> BatchInstallationNotifier::extractSingleEntry(std::shared_ptr<BatchEntry> entry, QString modsFolder,
                                                                FolderNamingSetting folderNaming) {
    // A QCoro task runs at once up to its first suspension. Going back to the event loop here lets
    // fill finish its pass first; otherwise an entry without mods would settle in the middle of
    // that loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QList<ExtractedModInfo> mods;
    // An unset selection and an empty one differ: unset falls back to all that the scan found,
    // empty means that nothing was chosen and leads to skipped.
    if (entry->selectedMods) {
        mods = *entry->selectedMods;
    } else if (entry->scanResult) {
        mods = entry->scanResult->mods;
    }
    if (mods.isEmpty()) {
        entry->status = BatchEntryStatus::skipped;
        settleEntry(*entry);
        co_return;
    }

    ModInstaller installer(container());
    QList<Mod> workingMods = container().read(ModState::mods);
    const QList<ModVariant> variants = installedVariants();
    const QStringList allPaths = entry->scanResult ? entry->scanResult->filePaths : QStringList();
    // entry->error keeps the first failure, the one settleEntry hands to the download; errors
    // collects them all for the message and the error dialog.
    const auto recordFailure = [&entry](std::exception_ptr error, const std::optional<ModInfo>& modInfo,
                                        const std::optional<StackTrace>& st) {
        if (!entry->error) entry->error = error;
        entry->errors.append({error, modInfo, st});
    };

    // Installing a folder of the mods folder would copy it into itself, and replacing it would
    // remove the source while it is read.
    const bool sourceInModsFolder = liesInsideFolder(entry->source, modsFolder);
    // A game folder that is gone, or one without its mods folder, is named as such: no
    // permission would help.
    auto gameFolderTask = container().future(GameFolderChain::gameFolder);
    const std::optional<QString> gameFolder = co_await gameFolderTask;
    const std::optional<QString> missingFolder = missingModsFolderAdvice(gameFolder, modsFolder);
    const int total = static_cast<int>(mods.size());
    // Mods are installed one at a time, and a failure does not stop those after it. The refusals
    // below are thrown inside the try for that reason: they are recorded for each mod under its
    // own name.
    for (int i = 1; i <= total; ++i) {
        const ExtractedModInfo& mod = mods[i - 1];
        entry->currentModName = modDisplayName(mod.modInfo);
        notify();
        try {
            if (missingFolder) throw HalyxException(*missingFolder);
            if (sourceInModsFolder) {
                throw HalyxException(appText("install.refuse.insideModsFolder"_msg).arg(entry->source));
            }
            // Looked up in the list read before the loop, so it shows what was installed when the
            // entry began. The variant to be replaced is taken out of workingMods and stays out
            // for the mods that follow.
            const std::optional<ModVariant> existing = variantWithZuliId(variants, mod.modInfo.zuliId());
            if (existing) workingMods = withoutVariant(workingMods, *existing);
            // The final name is chosen by the installer once the files are staged, under the
            // mods folder's install lock: another install may have put this very mod in place
            // meanwhile, and then this copy replaces it.
            const QString folderName = modFolderName(folderNameHint(mod), mod.modInfo.id);
            // The download gets its progress before watchers are notified, so they find the new
            // value when they look. The entry is captured by value, which keeps it alive as long
            // as the callbacks.
            const auto afterReport = [this, entry]() {
                if (entry->download) entry->download->setInstallProgress(entry->progressDisplay());
                notify();
            };
            // A big mod counts thousands of files: its watchers (the activity panel, the
            // download's tile) hear of the count at most every 100 ms, and always of the last.
            auto lastCountReport = std::make_shared<QElapsedTimer>();
            auto installing = installer.installMod(
                mod, workingMods, allPaths, entry->installSource, modsFolder, folderName,
                [entry, afterReport](const QString& phase) {
                    entry->phase = phase;
                    afterReport();
                },
                [entry, afterReport, lastCountReport](int done, int all) {
                    entry->progress = std::make_pair(done, all);
                    // The timer is not valid before its first start, so the first count passes,
                    // and the last one passes because done equals all. Counts in between are still
                    // stored in entry->progress, so a phase report in the meantime shows the
                    // current number.
                    if (done < all && lastCountReport->isValid() && lastCountReport->elapsed() < 100) return;
                    lastCountReport->start();
                    afterReport();
                },
                existing, folderNaming);
            const InstallModResult result = co_await installing;
            // The installer can fail in two ways, with an error in its result or by throwing; both
            // end in recordFailure.
            if (!result.err) {
                entry->installedModInfos.append(mod.modInfo);
                entry->installedFolders.append(result.installedFolder.value_or(modsFolder + u'/' + folderName));
            } else {
                recordFailure(result.err, mod.modInfo, result.st);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            Fimber::e(QStringLiteral("Error extracting ") + modDisplayName(mod.modInfo) + QStringLiteral(" from ") +
                          entry->displayName(),
                      error, stackTraceOfException(error));
            recordFailure(error, mod.modInfo, stackTraceOfException(error));
        }
        entry->progress = std::make_pair(i, total);
        notify();
    }

    // displayName prefers the current mod, so without this the finished entry would keep the name
    // of its last mod in messages and in the activity history.
    entry->currentModName.reset();
    entry->errorMessage = errorMessageOf(*entry);
    // One failed mod makes the whole entry failed, even if others were installed.
    // installedModInfos still lists those, and finalize records both.
    entry->status = entry->errors.isEmpty() ? BatchEntryStatus::done : BatchEntryStatus::failed;
    // Comes before settleEntry, so the download knows its variant by the time it is marked
    // complete. A failed reload is logged and does not fail the install. With several mods
    // installed, the first one is the variant set on the download.
    if (entry->download && !entry->installedModInfos.isEmpty()) {
        entry->download->setInstallProgress(
            HalyxDownloadProgress{0, 0, true, appText("install.progress.finalizing"_msg)});
        try {
            auto reload =
                container().notifier(ModState::modVariants).reloadModVariantsFromFolders(entry->installedFolders);
            co_await reload;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Could not reload the installed folders"), error);
        }
        if (const auto variant = variantWithZuliId(installedVariants(), entry->installedModInfos.first().zuliId())) {
            entry->download->setInstalledVariant(*variant);
        }
    }
    settleEntry(*entry);
}

// Ends an entry for its download and for those waiting. An error the download already has is kept,
// and cancelling takes the place of completing. The completer comes last, so a coroutine it wakes
// finds the download in its final state.
void BatchInstallationNotifier::settleEntry(BatchEntry& entry, bool cancelled) {
    if (entry.download) {
        if (entry.status == BatchEntryStatus::failed && !entry.download->taskHasError()) {
            entry.download->setTaskError(entry.error
                                             ? entry.error
                                             : std::make_exception_ptr(HalyxException(
                                                   entry.errorMessage.value_or(QStringLiteral("Install failed")))));
        }
        if (cancelled) {
            entry.download->cancelInstallation();
        } else if (!entry.download->isInstallComplete()) {
            entry.download->setInstallComplete();
        }
    }
    entry.completer.complete();
}

QCoro::Task<void> BatchInstallationNotifier::finalize(std::shared_ptr<BatchInstallation> batch) {
    // Taken and marked at once: a late entry's own finalize may run beside this one.
    QList<std::shared_ptr<BatchEntry>> entries;
    for (const auto& entry : batch->entries) {
        if (entry->isFinalized || !isTerminal(entry->status)) continue;
        entry->isFinalized = true;
        entries.append(entry);
    }
    // No co_await stands between checking and marking the entries above, so two finalize
    // coroutines on one event loop cannot take the same one.
    if (entries.isEmpty()) co_return;
    auto& variantsNotifier = container().notifier(ModState::modVariants);
    // A copy, so that a setting changed during the awaits below does not alter how this round is
    // treated.
    const Settings settings = container().read(appSettings);

    int installedWithoutDownload = 0;
    bool anyInstalled = false;
    for (const auto& entry : entries) {
        // Entries with a download have reloaded their own folders in extractSingleEntry. Two mods
        // from a dropped archive and one from a download count as 2 here, and a count of 0 spares
        // the full reload.
        if (!entry->download) installedWithoutDownload += static_cast<int>(entry->installedModInfos.size());
        anyInstalled = anyInstalled || !entry->installedModInfos.isEmpty();
    }
    if (installedWithoutDownload > 0) {
        Fimber::i(
            QStringLiteral("Batch finalize: %1 new mods installed. Reloading mod list.").arg(installedWithoutDownload));
        // Must come before the switching below, which looks for the new variants in the loaded
        // list. If the reload fails, those not in the list are passed over there.
        try {
            auto reload = variantsNotifier.reloadModVariants();
            co_await reload;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Batch finalize: could not reload the mod list"), error);
        }
    }

    if (anyInstalled && settings.modUpdateBehavior == ModUpdateBehavior::switchToNewVersionIfWasEnabled) {
        bool anySwitched = false;
        for (const auto& entry : entries) {
            for (const ModInfo& modInfo : entry->installedModInfos) {
                // Variants and mods are read anew for each installed mod, since the switches
                // before it may have changed them.
                const auto variant = variantWithZuliId(installedVariants(), modInfo.zuliId());
                std::optional<Mod> mod;
                if (variant) {
                    for (const Mod& candidate : container().read(ModState::mods)) {
                        if (candidate.id() == variant->modInfo.id) mod = candidate;
                    }
                }
                // A mod that is not enabled stays as it is: there is no active version to move on
                // from.
                if (!variant || !mod || !mod->isEnabledInGame()) continue;
                try {
                    // switchActiveVariant_ takes the mod manager's place where it is set.
                    // Otherwise the manager's future is awaited first, so that its notifier is not
                    // used before it has been built.
                    if (switchActiveVariant_) {
                        auto switching = switchActiveVariant_(*mod, *variant);
                        co_await switching;
                    } else {
                        auto ready = container().future(modManager);
                        co_await ready;
                        auto switching = container().notifier(modManager).changeActiveModVariant(*mod, *variant);
                        co_await switching;
                    }
                    anySwitched = true;
                } catch (...) {
                    // The install stands, but the user must hear that the old version is still the
                    // one the game loads: the entry reports it like a failed mod.
                    const std::exception_ptr error = std::current_exception();
                    Fimber::w(QStringLiteral("Batch finalize: failed to activate ") + modInfo.zuliId() +
                              QStringLiteral(" after installing: ") + exceptionText(error));
                    const std::exception_ptr reported = std::make_exception_ptr(HalyxException(
                        appText("install.switch.failed"_msg).arg(versionText(modInfo), exceptionText(error))));
                    if (!entry->error) entry->error = reported;
                    entry->errors.append({reported, modInfo, stackTraceOfException(error)});
                    entry->status = BatchEntryStatus::failed;
                    entry->errorMessage = errorMessageOf(*entry);
                    // The entry was settled before finalize, so settleEntry will not pass this
                    // error on; the download is told here, unless it already has one.
                    if (entry->download && !entry->download->taskHasError()) entry->download->setTaskError(reported);
                }
            }
        }
        if (anySwitched) {
            try {
                auto reload = variantsNotifier.reloadModVariants();
                co_await reload;
            } catch (const std::exception& error) {
                Fimber::w(QStringLiteral("Batch finalize: could not reload the mod list"), error);
            }
        }
    }

    try {
        // The recorder and the notes on origin share one try: if the recorder throws, the notes
        // are left out as well. The failure is logged and the installed mods stay.
        if (installRecorder_) {
            auto recording = installRecorder_(entries);
            co_await recording;
        }
        for (const auto& entry : entries) {
            if (!entry->download || entry->download->address().isEmpty()) continue;
            const QString address = entry->download->address();
            for (const ModInfo& modInfo : entry->installedModInfos) {
                Fimber::d(QStringLiteral("Noting that ") + modInfo.zuliId() + QStringLiteral(" came from ") +
                          addressForLog(address));
                // Changes downloadedFrom on a copy of the metadata and leaves its other fields as
                // they were. The address is captured by value, so the callback does not depend on
                // this loop's variable.
                auto updating = container()
                                    .notifier(ModState::modsMetadata)
                                    .updateModVariantBaseMetadata(modInfo.id, modInfo.zuliId(),
                                                                  [address](const ModVariantMetadata& metadata) {
                                                                      ModVariantMetadata changed = metadata;
                                                                      changed.downloadedFrom = address;
                                                                      return changed;
                                                                  });
                co_await updating;
            }
        }
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to update mod records on batch install: ") + QString::fromUtf8(error.what()));
    }

    QList<InstallActivity> activities;
    // One time for the whole round, so its entries in the history belong together.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& entry : entries) {
        if (entry->download) continue;  // downloads record their own activity
        for (const ModInfo& modInfo : entry->installedModInfos) {
            activities.append({newId(), modDisplayName(modInfo), modInfo.id,
                               modInfo.version ? std::optional<QString>(versionText(modInfo)) : std::nullopt,
                               QStringLiteral("archive"), entry->source, now, false, std::nullopt});
        }
        // Not an alternative to the loop above: an archive with three mods of which one failed
        // gives two installed records and one failed record. The failed one carries the id and
        // version of the first mod found, if the scan got that far, and the message with all
        // failures.
        if (entry->status == BatchEntryStatus::failed) {
            std::optional<QString> modId;
            std::optional<QString> version;
            if (entry->scanResult) {
                modId = entry->scanResult->modInfo.id;
                if (entry->scanResult->modInfo.version) version = versionText(entry->scanResult->modInfo);
            }
            activities.append({newId(), entry->displayName(), modId, version, QStringLiteral("archive"), entry->source,
                               now, true, entry->errorMessage});
        }
    }
    if (activityRecorder_ && !activities.isEmpty()) {
        try {
            auto recording = activityRecorder_(activities);
            co_await recording;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to record the activity history of a batch install"), error);
        }
    }

    // Built from the errors lists, so an entry that failed without anything in its list adds
    // nothing to the dialog.
    QList<ModInstallFailure> failures;
    const auto modsFolderValue = container().read(GameFolderChain::modsFolder);
    // The provider's value is itself optional. A folder that is not loaded and one that is not set
    // both end up as no value, and then no dialog is shown.
    const std::optional<QString> modsFolder =
        modsFolderValue.hasValue() ? *modsFolderValue.valueOrNull() : std::optional<QString>();
    for (const auto& entry : entries) {
        if (entry->status != BatchEntryStatus::failed) continue;
        for (const BatchEntryError& failure : entry->errors) {
            failures.append({modsFolder.value_or(QString()), failure.err, failure.modInfo, entry->source, failure.st});
        }
    }
    QObject* context = dialogContext();
    if (!failures.isEmpty() && context && modsFolder) {
        // Awaited as the last step, after reloads and records are done, so a dialog left open does
        // not hold those up.
        auto dialog = presenter_->showErrorDialog(context, failures);
        co_await dialog;
    }
}

const NotifierProvider<BatchInstallationNotifier> batchInstallationProvider(
    QStringLiteral("batchInstallationProvider"));
