/*
 * Keeps the published list of downloads and, for mods, starts the installation once the file has
 * arrived. Each entry shares a task with the code that fetches the file; when the task's status or
 * byte count changes, the values are copied into the entry and the list is published again. Edits
 * copy the current list, change the entry with the matching id and publish the result. A mod
 * download also starts a coroutine that waits for the task and passes the file to the installer,
 * which reports back through a per-entry adapter. Callbacks and coroutines that can outlive the
 * manager check a lifetime token before they touch it.
 */
#include "halyx/downloads/download_manager.h"

#include "halyx/app_state.h"
#include "halyx/downloads/batch_download.h"
#include "halyx/downloads/download_engine.h"
#include "l10n/app_localizations.h"
#include "mod_records/mod_records_store.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "utils/net/fix_url.h"
#include "utils/net/http_client.h"
#include "utils/platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>

template class ValueNode<QList<Download>>;

namespace {

// Handle through which an installer reports on one list entry. The raw manager pointer may be used
// only while the token is alive; the handle's own copy of the entry lets it keep answering after
// the manager is gone or the entry has left the list.
class DownloadListBatchDownload final : public BatchDownload {
public:
    DownloadListBatchDownload(HalyxDownloadManager* manager, LifetimeToken alive, Download entry)
        : manager_(manager), alive_(std::move(alive)), entry_(std::move(entry)) {}

    QString address() const override { return entry_.url; }
    std::optional<QString> catalogEntryName() const override {
        if (!entry_.sourceHint) return std::nullopt;
        return entry_.sourceHint->modName;
    }
    void setInstallProgress(const std::optional<HalyxDownloadProgress>& progress) override {
        change([&](Download& entry) { entry.installProgress = progress; });
    }
    void setInstalledVariant(const ModVariant& variant) override {
        change([&](Download& entry) { entry.installedVariant = variant; });
    }
    bool taskHasError() const override { return entry_.task && entry_.task->error; }
    // The error goes on the shared task, where installWhenDownloaded looks before it deletes the
    // folder. The empty change alters no field and just publishes the list again.
    void setTaskError(std::exception_ptr error) override {
        if (entry_.task) entry_.task->error = std::move(error);
        change([](Download&) {});
    }
    bool isInstallComplete() const override { return current().isInstallComplete; }
    void setInstallComplete() override {
        change([](Download& entry) { entry.isInstallComplete = true; });
    }
    void cancelInstallation() override {
        if (alive_.expired()) return;
        manager_->cancelInstallation(current());
    }

private:
    // The listed entry wins over the copy held here, because other code may have changed it since
    // the last report.
    Download current() const {
        if (!alive_.expired()) {
            if (auto listed = manager_->entry(entry_.id)) return *listed;
        }
        return entry_;
    }
    // Starts from the current entry so that a report does not undo changes made elsewhere. The
    // local copy is updated before the lifetime check, so later reads see the change even without
    // a manager. If the entry was removed from the list, updateDownload finds no match and does
    // not bring it back.
    template <class F>
    void change(F&& apply) {
        Download entry = current();
        apply(entry);
        entry_ = entry;
        if (alive_.expired()) return;
        manager_->updateDownload(entry);
    }

    HalyxDownloadManager* manager_;
    LifetimeToken alive_;
    Download entry_;
};

// Takes a snapshot of the live task into the entry's plain fields. An entry without a task keeps
// the values it has.
void copyTaskInto(Download& entry) {
    if (!entry.task) return;
    entry.url = entry.task->request().url;
    entry.taskStatus = entry.task->status.value();
    entry.bytesReceived = entry.task->downloaded.value().received;
    entry.bytesTotal = entry.task->downloaded.value().total;
}

QString statusLogLine(DownloadStatus status, const QString& url) {
    const QString address = addressForLog(url);
    switch (status) {
    case DownloadStatus::queued: return QStringLiteral("Download queued: ") + address;
    case DownloadStatus::retrievingFileInfo: return QStringLiteral("Retrieving file info: ") + address;
    case DownloadStatus::downloading: return QStringLiteral("Downloading: ") + address;
    case DownloadStatus::completed: return QStringLiteral("Download complete: ") + address;
    case DownloadStatus::failed: return QStringLiteral("Download failed: ") + address;
    case DownloadStatus::paused: return QStringLiteral("Download paused: ") + address;
    case DownloadStatus::canceled: return QStringLiteral("Download canceled: ") + address;
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // can warn when a new status is not handled.
    return {};
}

}  // namespace

const NotifierProvider<HalyxDownloadManager> downloadManager(QStringLiteral("downloadManager"));

HalyxDownloadManager::~HalyxDownloadManager() = default;

// Each build starts from an empty list; no earlier entries are restored.
QList<Download> HalyxDownloadManager::build(Ref&) { return {}; }

std::optional<Download> HalyxDownloadManager::entry(const QString& id) const {
    for (const Download& listed : state())
        if (listed.id == id) return listed;
    return std::nullopt;
}

// Every entry is refreshed from its task first, so publishing an unchanged list is enough to show
// new progress. It also means that an edit to the address, status or byte counts of an entry with
// a task is overwritten here.
void HalyxDownloadManager::publish(QList<Download> list) {
    for (Download& entry : list) copyTaskInto(entry);
    setState(std::move(list));
}

// The engine returns the running task for a repeated address and folder, so two list entries with
// different ids can share one task.
std::optional<Download> HalyxDownloadManager::addDownload(const QString& displayName, const QString& url,
                                                          const QString& directory,
                                                          const std::optional<ModInfo>& modInfo,
                                                          const std::optional<DownloadSourceHint>& sourceHint) {
    return addEntry(displayName, container().read(downloadManagerInstance)->addDownload(url, directory), modInfo,
                    sourceHint);
}

// A null task, which the engine gives for an empty address, adds nothing and returns none.
std::optional<Download> HalyxDownloadManager::addEntry(const QString& displayName, std::shared_ptr<DownloadTask> task,
                                                       const std::optional<ModInfo>& modInfo,
                                                       const std::optional<DownloadSourceHint>& sourceHint) {
    if (!task) return std::nullopt;
    Download entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.displayName = displayName;
    entry.task = task;
    entry.sourceHint = sourceHint;
    entry.modInfo = modInfo;
    copyTaskInto(entry);
    QList<Download> list = state();
    list.append(entry);
    publish(std::move(list));
    // Listening starts after the entry is in the list, because refreshFromTask ignores an id it
    // cannot find there.
    follow(entry);
    return entry;
}

// Subscriptions are stored under the entry's id, and cancelDownload removes them with the entry.
// Status changes are logged and published at once, while byte counts go through the throttle in
// refreshFromTask.
void HalyxDownloadManager::follow(const Download& entry) {
    if (!entry.task) return;
    const QString id = entry.id;
    const QString url = entry.task->request().url;
    const LifetimeToken alive = lifetimeToken();
    auto statuses = std::make_shared<std::vector<ObservableValue<DownloadStatus>::Subscription>>();
    statuses->push_back(entry.task->status.listen([this, alive, id, url](const DownloadStatus& status) {
        if (alive.expired()) return;
        const QString line = statusLogLine(status, url);
        if (status == DownloadStatus::failed) Fimber::w(line);
        else
            Fimber::d(line);
        refreshFromTask(id, true);
    }));
    statusSubscriptions_.insert(id, statuses);
    progressSubscriptions_.insert(id, std::make_shared<ObservableValue<DownloadedAmount>::Subscription>(
                                          entry.task->downloaded.listen([this, alive, id](const DownloadedAmount&) {
                                              if (alive.expired()) return;
                                              refreshFromTask(id, false);
                                          })));
}

// The time of the last publish and the flag for a pending timer are shared by all entries, so the
// throttle limits the list as a whole and not each download. A status change bypasses it.
void HalyxDownloadManager::refreshFromTask(const QString& id, bool statusChanged) {
    const QList<Download>& list = state();
    if (std::none_of(list.cbegin(), list.cend(), [&id](const Download& listed) { return listed.id == id; })) return;
    // Many downloads at once report progress many times a second: the whole list is
    // republished at most once per interval for all of them, and the last report still lands.
    if (!statusChanged && lastProgressPublish_.isValid() &&
        lastProgressPublish_.elapsed() < progressPublishInterval.count()) {
        // The pending timer reads the tasks when it fires, so this report's values are included
        // without a second timer.
        if (progressPublishDue_) return;
        progressPublishDue_ = true;
        const LifetimeToken alive = lifetimeToken();
        // Waits for the rest of the interval: if it were 200 ms with 150 ms gone, the wait would
        // be 50 ms. The clock is read again here and may have passed the interval since the check
        // above, hence the floor at zero.
        const auto wait = std::max<qint64>(0, progressPublishInterval.count() - lastProgressPublish_.elapsed());
        QTimer::singleShot(std::chrono::milliseconds(wait), [this, alive] {
            // A status change clears the flag when it publishes, so a leftover timer does nothing
            // unless newer progress has set the flag again.
            if (alive.expired() || !progressPublishDue_) return;
            progressPublishDue_ = false;
            lastProgressPublish_.start();
            publish(state());
        });
        return;
    }
    progressPublishDue_ = false;
    lastProgressPublish_.start();
    publish(state());
}

// Lists a local file as a download that is already complete. Its task never goes to the engine and
// is not followed; the path stands in the task's address field. Cancelling such an entry therefore
// takes the installation branch of cancelDownload.
Download HalyxDownloadManager::addInstallation(const QString& displayName, const QString& path) {
    Download entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.displayName = displayName;
    // The leading :: selects the engine's request type. Unqualified, the name means this class's
    // own request, the one with five fields that downloadAndInstallMod builds.
    entry.task = std::make_shared<DownloadTask>(::DownloadRequest{path, QString()});
    entry.task->status.set(DownloadStatus::completed);
    copyTaskInto(entry);
    QList<Download> list = state();
    list.append(entry);
    publish(std::move(list));
    return entry;
}

// Stops whatever stage the entry is in, then removes it from the list. The caller's copy may be
// old, so the listed entry is looked up and the status is read from the live task.
void HalyxDownloadManager::cancelDownload(const Download& download) {
    const Download current = entry(download.id).value_or(download);
    const DownloadStatus status = current.task ? current.task->status.value() : current.taskStatus;
    if (isActive(status)) {
        // The engine cancels by address, not by entry id, so another entry that shares this task
        // is affected too.
        if (current.task) container().read(downloadManagerInstance)->cancelDownload(current.task->request().url);
    } else if (status == DownloadStatus::completed && !current.isInstallComplete) {
        cancelInstallation(current);
    }
    // Read only now, because cancelInstallation publishes a list of its own; a copy taken earlier
    // would put back the old one.
    QList<Download> list = state();
    list.removeIf([&download](const Download& listed) { return listed.id == download.id; });
    statusSubscriptions_.remove(download.id);
    progressSubscriptions_.remove(download.id);
    publish(std::move(list));
}

// Only sets flags and does not interrupt an installer call by itself. Marking the entry complete
// as well keeps a later cancelDownload from cancelling again and makes the last step of
// installWhenDownloaded leave it alone.
void HalyxDownloadManager::cancelInstallation(const Download& download) {
    QList<Download> list = state();
    for (Download& listed : list) {
        if (listed.id != download.id) continue;
        listed.isInstallCancelled = true;
        listed.isInstallComplete = true;
    }
    publish(std::move(list));
}

// Replaces the whole entry, so callers must start from the current one or they overwrite changes
// made in between. An unknown id adds nothing.
void HalyxDownloadManager::updateDownload(const Download& download) {
    QList<Download> list = state();
    for (auto& listed : list)
        if (listed.id == download.id) listed = download;
    publish(std::move(list));
}

std::shared_ptr<BatchDownload> HalyxDownloadManager::batchDownloadFor(const Download& entry) {
    return std::make_shared<DownloadListBatchDownload>(this, lifetimeToken(), entry);
}

bool HalyxDownloadManager::isDownloadInProgress(const QString& url) const {
    const QList<Download>& list = state();
    return std::any_of(list.cbegin(), list.cend(),
                       [&url](const Download& entry) { return entry.url == url && entry.isInProgress(); });
}

// True means that the download is already in progress, was passed to engine_ or has been queued
// here, not that it succeeded. False means that no entry could be added, as with an empty address.
bool HalyxDownloadManager::downloadAndInstallMod(const QString& displayName, const QString& url,
                                                 const std::optional<DownloadSourceHint>& sourceHint,
                                                 const std::optional<ModInfo>& modInfo, bool skipConfirmation) {
    if (isDownloadInProgress(url)) return true;
    if (engine_) {
        engine_(DownloadRequest{displayName, url, sourceHint, modInfo, skipConfirmation});
        return true;
    }
    // The folder is made when the download starts: a long queue holds none.
    const std::optional<Download> added = addEntry(
        displayName, container().read(downloadManagerInstance)->addDownloadIntoFreshFolder(url), modInfo, sourceHint);
    if (!added) return false;
    // The coroutine runs at once up to its first real wait and then continues on its own; its
    // result is not awaited, so it must handle its failures itself.
    auto installing = installWhenDownloaded(added->id, skipConfirmation);
    return true;
}

// The id is taken by value because the coroutine outlives the caller's string. After each wait the
// token is checked before any member is used.
QCoro::Task<void> HalyxDownloadManager::installWhenDownloaded(QString id, bool skipConfirmation) {
    const LifetimeToken alive = lifetimeToken();
    const ProviderComputationHold hold = container().holdWhileRunning();
    HalyxDownloadManager* self = this;
    const std::optional<Download> started = entry(id);
    if (!started || !started->task) co_return;
    // Holding the task keeps it alive and the wait valid even if the entry is removed from the
    // list meanwhile.
    const std::shared_ptr<DownloadTask> task = started->task;
    const QString url = task->request().url;
    const QString displayName = started->displayName;
    const std::optional<ModInfo> modInfo = started->modInfo;

    DownloadStatus status = DownloadStatus::queued;
    bool timedOut = false;
    try {
        auto waiting = whenDownloadComplete(task, completionWait);
        status = co_await waiting;
    } catch (const DownloadWaitTimeoutException&) {
        // A coroutine cannot co_await inside a catch handler, so the flag carries the timeout out
        // to the second wait below.
        timedOut = true;
    }
    if (timedOut) {
        // Not abandoned: the hand-off runs whenever the task ends.
        Fimber::w(QStringLiteral("Still waiting for the download of %1 after %2 s.")
                      .arg(addressForLog(url))
                      .arg(completionWait.count()));
        // In effect no time limit. Half of the maximum leaves room for arithmetic on the value
        // that would overflow at the full one.
        auto waiting = whenDownloadComplete(task, std::chrono::milliseconds::max() / 2);
        status = co_await waiting;
    }
    if (alive.expired()) co_return;
    if (status != DownloadStatus::completed) {
        Fimber::w(QStringLiteral("Download failed: ") + toString(status));
        co_return;
    }
    // A download into a fresh folder learns its folder only when the run starts, so the task's own
    // value comes before the requested one.
    const QString folder = task->madeFolder.value_or(task->request().directory);
    Fimber::d(QStringLiteral("Downloaded %1 to %2. Installing...").arg(addressForLog(url), folder));

    // The history is written only for a known mod and runs beside the installation, which does not
    // wait for it. A failure here is logged and does not stop the install.
    if (modInfo) {
        try {
            const QString modId = modInfo->id;
            const QString address = url;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            ModRecordsStore::RecordUpdate update = [modId, address, now](const std::optional<ModRecord>& current) {
                return withDownloadHistory(current, modId, address, now);
            };
            // The lambda captures nothing on purpose: parameters are copied into the coroutine's
            // frame, whereas captures would be destroyed with the temporary lambda at the end of
            // this statement, while the update may still be running.
            [](ProviderContainer* container, QString key, ModRecordsStore::RecordUpdate update) -> QCoro::Task<> {
                try {
                    auto task = container->notifier(AppState::modRecordsStore).updateRecord(key, update);
                    co_await task;
                } catch (...) {
                    Fimber::w(QStringLiteral("Failed to update mod record on download: ") +
                              LoggedError(std::current_exception()).text());
                }
            }(&self->container(), modId, std::move(update));
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to update mod record on download: ") + QString::fromUtf8(error.what()));
        }
    }

    std::exception_ptr failure;
    try {
        // Names are sorted and only the first one is installed: with "a.zip" and "b.zip" in the
        // folder, "a.zip" is taken. A folder counts as an entry too.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (files.isEmpty()) throw HalyxException(QStringLiteral("The download left no file in ") + folder);
        if (!self->installer_) throw HalyxException(QStringLiteral("No installer takes downloaded files."));
        const std::optional<Download> current = self->entry(id);
        // If the entry left the list during the wait, the copy from the start is used, so the
        // installer still gets a reporter.
        const std::shared_ptr<BatchDownload> reporter = self->batchDownloadFor(current.value_or(*started));
        auto installing = self->installer_(QDir(folder).filePath(files.first()), reporter, skipConfirmation);
        co_await installing;
        if (alive.expired()) co_return;
        // An installer can report a failure through setTaskError without throwing, so the task's
        // error is checked as well. After either kind of failure the folder stays on disk.
        if (!task->error && QFileInfo(folder).isDir()) {
            QDir(folder).removeRecursively();
            Fimber::i(QStringLiteral("Cleaned up downloaded file %1 at %2").arg(QFileInfo(folder).fileName(), folder));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) co_return;
    if (failure) {
        Fimber::e(QStringLiteral("Error installing mod from archive"), failure);
        // One arg call fills all three placeholders in a single pass, so a sequence such as "%20"
        // in the address is not taken for a placeholder, as it could be with chained calls.
        task->error = std::make_exception_ptr(HalyxException(
            appText("downloads.error.installFailed"_msg).arg(displayName, url, LoggedError(failure).text())));
    }
    // The entry is read again because the installer may have changed it. It is marked complete
    // after a failure too; what tells the two apart is the task's error.
    if (const std::optional<Download> current = self->entry(id); current && !current->isInstallComplete) {
        Download ended = *current;
        ended.isInstallComplete = true;
        self->updateDownload(ended);
    }
}

// Returns true only when a direct download is under way. Otherwise it opens a web page, the forum
// thread before the Nexus page, and returns false; if both ids are blank, nothing opens.
bool HalyxDownloadManager::downloadUpdateViaBrowser(const VersionCheckerInfo& remote, const ModInfo& modInfo) {
    if (!remote.hasDirectDownload()) {
        const QString threadId = remote.modThreadId.value_or(QString()).trimmed();
        const QString nexusId = remote.modNexusId.value_or(QString()).trimmed();
        if (!threadId.isEmpty()) {
            Platform::instance().openWithDefaultHandler(Constants::forumTopicUrl(threadId));
        } else if (!nexusId.isEmpty()) {
            Platform::instance().openWithDefaultHandler(Constants::nexusModPageUrl(nexusId));
        }
        return false;
    }
    const QString url = fixUrl(*remote.directDownloadURL);
    const QString version = remote.modVersion ? remote.modVersion->toString() : QString();
    // "(no name", unclosed, is the established name of such entries: keep it as it is.
    const QString displayName = remote.modName.value_or(QStringLiteral("(no name")) + QLatin1Char(' ') + version;
    return downloadAndInstallMod(displayName, url, std::nullopt, modInfo);
}
