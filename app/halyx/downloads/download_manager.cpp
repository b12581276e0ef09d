#include "halyx/downloads/download_manager.h"

#include "mod_manager/batch_entry.h"
#include "mod_manager/version_checker.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QUuid>

#include <algorithm>

namespace {

class DownloadListBatchDownload final : public BatchDownload {
public:
    DownloadListBatchDownload(HalyxDownloadManager* manager, LifetimeToken alive, Download entry)
        : manager_(manager), alive_(std::move(alive)), entry_(std::move(entry)) {}

    QString address() const override { return entry_.url; }
    void setInstallProgress(const std::optional<HalyxDownloadProgress>& progress) override {
        entry_.installProgress = progress;
        publish();
    }
    void setInstalledVariant(const ModVariant&) override {}
    bool taskHasError() const override { return error_ != nullptr; }
    void setTaskError(std::exception_ptr error) override { error_ = std::move(error); }
    bool isInstallComplete() const override { return entry_.isInstallComplete; }
    void setInstallComplete() override {
        entry_.isInstallComplete = true;
        publish();
    }
    void cancelInstallation() override {
        entry_.isInstallCancelled = true;
        entry_.isInstallComplete = true;
        publish();
    }

private:
    void publish() {
        if (alive_.expired()) return;
        manager_->updateDownload(entry_);
    }

    HalyxDownloadManager* manager_;
    LifetimeToken alive_;
    Download entry_;
    std::exception_ptr error_;
};

}  // namespace

const NotifierProvider<HalyxDownloadManager> downloadManager(QStringLiteral("downloadManager"));

QList<Download> HalyxDownloadManager::build(Ref&) { return {}; }

Download HalyxDownloadManager::addInstallation(const QString& displayName, const QString& path) {
    Download entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.displayName = displayName;
    entry.url = path;
    entry.taskStatus = DownloadTaskStatus::completed;
    QList<Download> list = state();
    list.append(entry);
    setState(std::move(list));
    return entry;
}

void HalyxDownloadManager::updateDownload(const Download& download) {
    QList<Download> list = state();
    for (auto& entry : list)
        if (entry.id == download.id) entry = download;
    setState(std::move(list));
}

std::shared_ptr<BatchDownload> HalyxDownloadManager::batchDownloadFor(const Download& entry) {
    return std::make_shared<DownloadListBatchDownload>(this, lifetimeToken(), entry);
}

bool HalyxDownloadManager::isDownloadInProgress(const QString& url) const {
    const QList<Download>& list = state();
    return std::any_of(list.cbegin(), list.cend(),
                       [&url](const Download& entry) { return entry.url == url && entry.isInProgress(); });
}

bool HalyxDownloadManager::downloadAndInstallMod(const QString& displayName, const QString& url,
                                                 const std::optional<DownloadSourceHint>& sourceHint,
                                                 const std::optional<ModInfo>& modInfo, bool skipConfirmation) {
    if (isDownloadInProgress(url)) return true;
    if (!engine_) {
        Fimber::w(QStringLiteral("No download engine to download ") + url);
        return false;
    }
    engine_(DownloadRequest{displayName, url, sourceHint, modInfo, skipConfirmation});
    return true;
}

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
