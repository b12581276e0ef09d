#include "mod_manager/install/download_hand_off.h"

#include "halyx/downloads/download_manager.h"
#include "mod_manager/install/batch_installation.h"

#include <QPointer>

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
