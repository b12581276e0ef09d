#include "halyx/downloads/download_manager.h"

#include "mod_manager/batch_entry.h"

#include <QUuid>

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
