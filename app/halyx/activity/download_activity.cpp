/*
 * Follows the download list and turns it into the shell's activity list, the popup and unseen
 * counts, and history entries. Each publication is examined at once for downloads that ended or
 * newly appeared, and the findings gather in a record shared with a timer. The timer's delivery,
 * after the current event, publishes the newest list and passes the finished entries to the
 * history store. Separately, a small check decides whether an update of the companion mod should
 * be offered.
 */
#include "halyx/activity/download_activity.h"

#include "halyx/activity/activity_state.h"
#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "utils/logging.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace {

// Turns an empty text into none, so that the next source in a chain of fallbacks gets its turn.
std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

ActivityStatus activityStatusOf(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::queued: return ActivityStatus::queued;
    case DownloadStatus::retrievingFileInfo: return ActivityStatus::retrievingFileInfo;
    case DownloadStatus::downloading: return ActivityStatus::downloading;
    case DownloadStatus::completed: return ActivityStatus::completed;
    case DownloadStatus::failed: return ActivityStatus::failed;
    case DownloadStatus::paused: return ActivityStatus::paused;
    case DownloadStatus::canceled: return ActivityStatus::canceled;
    }
    return ActivityStatus::queued;
}

// Not awaited by the caller; a failure is logged and the download stays handled.
QCoro::Task<> recordDetached(ProviderContainer& container, ActivityHistoryEntry entry) {
    auto holding = container.holdWhileRunning();
    try {
        // Waits for the stored history to load before adding to it. A failed load ends in the same
        // catch as a failed recording, so neither reaches the caller.
        auto loading = container.future(AppState::activityHistoryStore);
        co_await loading;
        auto recording = container.notifier(AppState::activityHistoryStore).recordCompletion(std::move(entry));
        co_await recording;
    } catch (...) {
        Fimber::w(QStringLiteral("Error recording a finished download"), std::current_exception());
    }
}

// Without settings the panel counts as closed.
bool isActivityPanelOpen(ProviderContainer& container) {
    try {
        return container.read(appSettings).isActivityPanelOpen;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Gives the history entry for a download that has ended, or none while it is still going on. A
// live task's status is preferred to the one copied into the download. A successful download alone
// is not enough: its installation must have ended too.
std::optional<ActivityHistoryEntry> finishedDownloadActivity(const Download& download, const QDateTime& now) {
    const DownloadStatus status = download.task ? download.task->status.value() : download.taskStatus;
    const bool unsuccessful = status == DownloadStatus::failed || status == DownloadStatus::canceled;
    if (!unsuccessful && !download.isInstallComplete && !download.isInstallCancelled) return std::nullopt;
    // A download that arrived but whose installation was cancelled leaves no trace in the history;
    // one that itself failed or was canceled does, whatever became of its installation.
    if (!unsuccessful && download.isInstallCancelled) return std::nullopt;

    const bool installError = download.hasInstallError();
    // An installation error outranks cancellation: canceled with such an error is recorded as
    // failed, canceled without one as canceled. A completed download with an installation error is
    // failed as well.
    const bool cancelled = status == DownloadStatus::canceled && !installError;
    const bool failed = !cancelled && (unsuccessful || installError);

    const std::optional<ModInfo> installed =
        download.installedVariant ? std::optional<ModInfo>(download.installedVariant->modInfo) : std::nullopt;
    ActivityHistoryEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> name;
    // The name comes from the first source that has one: the installed variant's name, its id, the
    // download's mod info name, its id, and last the display name.
    if (installed) name = installed->name ? installed->name : nonEmpty(installed->id);
    if (!name && download.modInfo)
        name = download.modInfo->name ? download.modInfo->name : nonEmpty(download.modInfo->id);
    entry.modName = name.value_or(download.displayName);
    // Id and version each fall back on their own, so an installed variant without a version can
    // still get the version from the download's mod info.
    if (installed) entry.modId = nonEmpty(installed->id);
    if (!entry.modId && download.modInfo) entry.modId = nonEmpty(download.modInfo->id);
    std::optional<Version> version = installed ? installed->version : std::nullopt;
    if (!version && download.modInfo) version = download.modInfo->version;
    if (version) entry.modVersion = version->toString();
    // An installation-only entry's task names no folder to download into.
    const bool downloaded =
        download.task && (!download.task->request().directory.isEmpty() || download.task->request().intoFreshFolder);
    entry.sourceType = downloaded ? ActivitySourceType::download : ActivitySourceType::archive;
    const QString url = download.task ? download.task->request().url : download.url;
    entry.sourceDetail = nonEmpty(url);
    entry.timestamp = now;
    entry.status = cancelled ? ActivityStatus::canceled : failed ? ActivityStatus::failed : ActivityStatus::completed;
    if (failed && download.task && download.task->error) entry.errorMessage = download.task->errorText();
    return entry;
}

// Hands out each ended download once over the recorder's lifetime. It is called with the full list
// every time, and the ids in handled_ keep repeated publications from recording an entry again.
QList<ActivityHistoryEntry> FinishedDownloadRecorder::take(const QList<Download>& downloads, const QDateTime& now) {
    QList<ActivityHistoryEntry> entries;
    for (const Download& download : downloads) {
        if (handled_.contains(download.id)) continue;
        const DownloadStatus status = download.task ? download.task->status.value() : download.taskStatus;
        const bool unsuccessful = status == DownloadStatus::failed || status == DownloadStatus::canceled;
        if (!unsuccessful && !download.isInstallComplete && !download.isInstallCancelled) continue;
        // Marked before the entry is built and even when none results, as with a cancelled
        // installation. From then on, later states of the same id are ignored.
        handled_.insert(download.id);
        if (auto entry = finishedDownloadActivity(download, now)) entries.append(*entry);
    }
    return entries;
}

ActivityEntry shellActivityEntry(const Download& download) {
    ActivityEntry shown;
    shown.id = download.id;
    shown.title = download.displayName;
    shown.status = activityStatusOf(download.taskStatus);
    // A negative total is shown as 0, the shell's value for an unknown size, so it cannot lower
    // the summed total of the progress bar.
    shown.downloaded = {download.bytesReceived, std::max<qint64>(download.bytesTotal, 0)};
    if (download.installProgress) {
        shown.installProgress =
            ActivityProgress{download.installProgress->bytesReceived, download.installProgress->bytesTotal,
                             download.installProgress->isIndeterminate, download.installProgress->customStatus};
    }
    shown.installEnded = download.isInstallComplete || download.isInstallCancelled;
    if (download.installedVariant) {
        // Unlike the history entry, the shell entry takes id and name from one source: once a
        // variant is installed, the download's mod info is not consulted for gaps.
        shown.modId = nonEmpty(download.installedVariant->modInfo.id);
        shown.modName = download.installedVariant->modInfo.name;
        shown.iconPath = download.installedVariant->iconFilePath();
    } else if (download.modInfo) {
        shown.modId = nonEmpty(download.modInfo->id);
        shown.modName = download.modInfo->name;
        // Only what a scan already found: no disk look-up while the list is published.
        if (shown.modId) {
            if (const auto cached = ModVariant::iconCache().find(*shown.modId)) shown.iconPath = *cached;
        }
    }
    return shown;
}

// The recorder, the pending findings and the known ids are held by shared pointers in the
// callbacks, so they outlive this call and last as long as a callback needs them.
void connectDownloadsToActivity(ProviderContainer& container, QObject* owner, std::function<QDateTime()> clock) {
    auto recorder = std::make_shared<FinishedDownloadRecorder>();
    // What the publications since the last delivery finished, and whether a delivery is due:
    // thousands of publications in one event (a long link queued at once) make one delivery
    // of the newest list, not one copy of the list each.
    struct Due {
        bool scheduled = false;
        QList<ActivityHistoryEntry> finished;
        // Entries that joined the list: each is an activity that started.
        int started = 0;
    };
    auto due = std::make_shared<Due>();
    // Every entry id the list has held; an id is never reused.
    auto listed = std::make_shared<QSet<QString>>();
    // Becomes null when the container is destroyed. Both the listener and the delayed delivery
    // test it, since the container may go or be retired between the two.
    const QPointer<ProviderContainer> guard(&container);
    container.listen(downloadManager, owner,
                     [guard, owner, recorder, due, listed, clock = std::move(clock)](const QList<Download>& downloads) {
                         if (!guard || guard->isRetired()) return;
                         // Done at each publication, not at delivery: a download that ends and
                         // leaves the list before the timer fires is still recorded, with the time
                         // at which its end was noticed.
                         due->finished += recorder->take(downloads, clock());
                         for (const Download& download : downloads) {
                             // Counts an id at its first sighting only, so progress updates of a
                             // listed download do not count as new starts.
                             if (!listed->contains(download.id)) {
                                 listed->insert(download.id);
                                 ++due->started;
                             }
                         }
                         if (due->scheduled) return;
                         due->scheduled = true;
                         // Providers are not changed while the list is being published: the button and the
                         // history follow after the current event, one entry after the other in list order.
                         QTimer::singleShot(0, owner, [guard, due] {
                             // The flag is cleared and the findings are taken out before any
                             // provider is changed. A publication set off by the changes below
                             // then starts a fresh batch with its own delivery, and nothing is
                             // delivered twice.
                             due->scheduled = false;
                             const QList<ActivityHistoryEntry> finished = std::exchange(due->finished, {});
                             const int started = std::exchange(due->started, 0);
                             if (!guard || guard->isRetired()) return;
                             // Reads the list as it is now, so of many publications in one event
                             // only the newest state is shown.
                             const QList<Download>& downloads = guard->read(downloadManager);
                             QList<ActivityEntry> shown;
                             shown.reserve(downloads.size());
                             for (const Download& download : downloads) shown.append(shellActivityEntry(download));
                             guard->notifier(ActivityState::downloads).set(shown);
                             // A new entry opens the popup, unless the panel shows it already.
                             if (started > 0 && !isActivityPanelOpen(*guard)) {
                                 auto& count = guard->notifier(ActivityState::startedCount);
                                 count.set(guard->read(ActivityState::startedCount) + started);
                             }
                             for (const ActivityHistoryEntry& entry : finished) {
                                 // Starts the recording without waiting for it; the entry is
                                 // copied into the coroutine, so it outlives this loop.
                                 recordDetached(*guard, entry);
                                 if (!guard->read(appSettings).isActivityPanelOpen) {
                                     auto& unseen = guard->notifier(ActivityState::unseenCount);
                                     // Each finished entry adds one while the panel is closed:
                                     // three ending together raise a count of 2 to 5. An open
                                     // panel already shows them, so they do not count as unseen.
                                     unseen.set(guard->read(ActivityState::unseenCount) + 1);
                                 }
                             }
                         });
                     });
}

// Makes at most one offer per object and returns the enabled version that is out of date, not the
// bundled one. Only a real offer sets offered_, so an empty list, a disabled companion mod or one
// without a version leaves the question open for a later call.
std::optional<Version> CompanionModUpdateCheck::offerFor(const QList<Mod>& mods) {
    if (offered_ || mods.isEmpty()) return std::nullopt;
    for (const Mod& mod : mods) {
        if (mod.id() != QLatin1String(companionModId)) continue;
        const std::optional<ModVariant> enabled = mod.findFirstEnabled();
        if (!enabled || !enabled->modInfo.version) return std::nullopt;
        // Written with less-than alone, so an equal or newer enabled version brings no offer.
        if (!(*enabled->modInfo.version < Version::parse(QLatin1String(bundledVersion)))) return std::nullopt;
        offered_ = true;
        return enabled->modInfo.version;
    }
    return std::nullopt;
}
