#include "mod_manager/install/download_hand_off.h"

#include "halyx/activity/activity_state.h"
#include "halyx/activity/download_activity.h"
#include "halyx/downloads/download_manager.h"
#include "mod_manager/install/batch_installation.h"

#include <QPointer>
#include <QTimer>

void connectDownloadsToInstaller(ProviderContainer& container) {
    const QPointer<ProviderContainer> owner(&container);
    container.notifier(downloadManager)
        .setInstaller([owner](QString file, std::shared_ptr<BatchDownload> download, bool skipConfirmation) -> QCoro::Task<void> {
            if (!owner || owner->isRetired()) co_return;
            auto entry = owner->notifier(batchInstallationProvider).addLateEntry(std::move(file), std::move(download),
                                                                                 skipConfirmation);
            co_await entry;
        });
}

void connectBatchToActivity(ProviderContainer& container, QObject* owner) {
    const QPointer<ProviderContainer> guard(&container);
    container.listen(batchInstallationProvider, owner, [guard, owner](const std::shared_ptr<BatchInstallation>& batch) {
        const QList<ActivityEntry> active = activeBatchEntries(batch.get());
        // Providers are not changed while the batch is being published.
        QTimer::singleShot(0, owner, [guard, active] {
            if (guard && !guard->isRetired()) guard->notifier(ActivityState::activeBatchEntries).set(active);
        });
    });
}
