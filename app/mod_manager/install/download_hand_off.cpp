/*
 * Links the batch installer to the download list on one side and to the activity display on the
 * other. A finished download is passed on as a late entry of the batch, and each publication of
 * the batch is turned into a list of running entries for the activity state. Both links outlive
 * the call that makes them, so they hold the container through a guarded pointer and do nothing
 * once it is gone or retired.
 */
#include "mod_manager/install/download_hand_off.h"

#include "halyx/downloads/download_manager.h"
#include "mod_manager/install/batch_installation.h"

#include <QPointer>
#include <QTimer>

void connectDownloadsToInstaller(ProviderContainer& container) {
    const QPointer<ProviderContainer> owner(&container);
    container.notifier(downloadManager)
        .setInstaller(
            [owner](QString file, std::shared_ptr<BatchDownload> download, bool skipConfirmation) -> QCoro::Task<void> {
                // The download's hand-off then completes normally, with nothing installed. `owner`
                // belongs to the lambda, not to the coroutine, and is used only before the first
                // suspension.
                if (!owner || owner->isRetired()) co_return;
                auto entry = owner->notifier(batchInstallationProvider)
                                 .addLateEntry(std::move(file), std::move(download), skipConfirmation);
                co_await entry;
            });
}

QList<ActivityEntry> activeBatchEntries(const BatchInstallation* batch) {
    QList<ActivityEntry> active;
    if (!batch) return active;
    for (const auto& entry : batch->entries) {
        if (!entry || entry->download) continue;
        ActivityEntry shown;
        shown.id = entry->id;
        shown.title = entry->displayName();
        switch (entry->status) {
        case BatchEntryStatus::queued: shown.status = ActivityStatus::queued; break;
        case BatchEntryStatus::scanning: shown.status = ActivityStatus::scanning; break;
        case BatchEntryStatus::scanned: shown.status = ActivityStatus::scanned; break;
        case BatchEntryStatus::extracting: shown.status = ActivityStatus::extracting; break;
        // `continue` acts on the loop, not the switch: an entry in any other status is left out of
        // the list.
        default: continue;
        }
        if (const std::optional<HalyxDownloadProgress> progress = entry->progressDisplay()) {
            shown.installProgress = ActivityProgress{progress->bytesReceived, progress->bytesTotal,
                                                     progress->isIndeterminate, progress->customStatus};
        }
        active.append(shown);
    }
    return active;
}

void connectBatchToActivity(ProviderContainer& container, QObject* owner) {
    const QPointer<ProviderContainer> guard(&container);
    container.listen(batchInstallationProvider, owner, [guard, owner](const std::shared_ptr<BatchInstallation>& batch) {
        // Taken now rather than in the timer, because entries change in place and the list should
        // show them as they were at this publication.
        const QList<ActivityEntry> active = activeBatchEntries(batch.get());
        // Providers are not changed while the batch is being published.
        QTimer::singleShot(0, owner, [guard, active] {
            if (guard && !guard->isRetired()) guard->notifier(ActivityState::activeBatchEntries).set(active);
        });
    });
}
