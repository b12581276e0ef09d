#pragma once

// The application's list of downloads and installations. Every download that ends in an
// installation comes through `downloadAndInstallMod`: the engine's task into a fresh temporary
// folder (made when the download starts), the mod's record, then the batch installer with the
// downloaded file, and the folder removed when the installation left no error. Installation-only entries stand for picked or
// dropped files. The batch installer reports back through `batchDownloadFor`.

#include "halyx/downloads/download.h"
#include "models/version_checker_info.h"
#include "utils/state/observable_value.h"
#include "utils/state/provider_container.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BatchDownload;

class HalyxDownloadManager final : public Notifier<QList<Download>> {
public:
    struct DownloadRequest {
        QString displayName;
        QString url;
        std::optional<DownloadSourceHint> sourceHint;
        std::optional<ModInfo> modInfo;
        bool skipConfirmation = false;
    };
    // Takes a download in place of the engine; for tests that must not reach the network.
    using DownloadEngine = std::function<void(const DownloadRequest& request)>;
    // Hands a downloaded file to the batch installer and completes when its entry is settled.
    using Installer =
        std::function<QCoro::Task<void>(QString file, std::shared_ptr<BatchDownload> download, bool skipConfirmation)>;

    // How long a download's end is waited for before its hand-off waits on without a limit.
    static constexpr std::chrono::seconds completionWait{7200};
    // Progress alone republishes the list at most this often (for all entries together);
    // status changes at once.
    static constexpr std::chrono::milliseconds progressPublishInterval{100};

    HalyxDownloadManager() = default;
    ~HalyxDownloadManager() override;
    Q_DISABLE_COPY_MOVE(HalyxDownloadManager)

    QList<Download> build(Ref& ref) override;
    // Entries change through their tasks: every publication is news.
    bool updateShouldNotify(const QList<Download>&, const QList<Download>&) const { return true; }

    // Queues the address on the engine into `directory` and appends an entry for it. None for
    // an empty address.
    std::optional<Download> addDownload(const QString& displayName, const QString& url, const QString& directory,
                                        const std::optional<ModInfo>& modInfo,
                                        const std::optional<DownloadSourceHint>& sourceHint);
    // Adds an entry whose task is already completed, for installing a picked file or folder
    // without a download; the batch installer reports through it.
    Download addInstallation(const QString& displayName, const QString& path);
    // Cancels the download or its installation and removes the entry.
    void cancelDownload(const Download& download);
    // Marks the entry's installation cancelled (and complete).
    void cancelInstallation(const Download& download);
    // Replaces an entry of the same id (the installer's progress and end).
    void updateDownload(const Download& download);
    // The entry of this id as it is now.
    std::optional<Download> entry(const QString& id) const;
    // What the batch installer reports an entry's installation through: it lands in the
    // entry of this list (nothing once the entry or the list is gone).
    std::shared_ptr<BatchDownload> batchDownloadFor(const Download& entry);

    void setDownloadEngine(DownloadEngine engine) { engine_ = std::move(engine); }
    void setInstaller(Installer installer) { installer_ = std::move(installer); }
    // Whether an entry of exactly this address is in progress.
    bool isDownloadInProgress(const QString& url) const;
    // Starts a download that ends in an installation and returns at once; nothing when the
    // address is already in progress. False only when nothing could be started.
    bool downloadAndInstallMod(const QString& displayName, const QString& url,
                               const std::optional<DownloadSourceHint>& sourceHint,
                               const std::optional<ModInfo>& modInfo = std::nullopt, bool skipConfirmation = false);
    // An update from a mod's remote version file: without a direct download address its
    // forum topic, else its Nexus Mods page, opens in the browser and the answer is false;
    // with one, the download is started (or already runs) and the answer is true.
    bool downloadUpdateViaBrowser(const VersionCheckerInfo& remote, const ModInfo& modInfo);

private:
    std::optional<Download> addEntry(const QString& displayName, std::shared_ptr<DownloadTask> task,
                                     const std::optional<ModInfo>& modInfo,
                                     const std::optional<DownloadSourceHint>& sourceHint);
    QCoro::Task<void> installWhenDownloaded(QString id, bool skipConfirmation);
    void follow(const Download& entry);
    void refreshFromTask(const QString& id, bool statusChanged);
    void publish(QList<Download> list);

    DownloadEngine engine_;
    Installer installer_;
    // The listening of each entry to its task, by entry id.
    QHash<QString, std::shared_ptr<std::vector<ObservableValue<DownloadStatus>::Subscription>>> statusSubscriptions_;
    QHash<QString, std::shared_ptr<ObservableValue<DownloadedAmount>::Subscription>> progressSubscriptions_;
    QElapsedTimer lastProgressPublish_;
    // A publication of progress that came too soon after the last one waits for its turn.
    bool progressPublishDue_ = false;
};

extern const NotifierProvider<HalyxDownloadManager> downloadManager;
// Instantiated once, in download_manager.cpp.
extern template class ValueNode<QList<Download>>;
