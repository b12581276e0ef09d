#pragma once

// The application's list of downloads and installations. Only what the shared mod controls
// use is here so far: the list itself, installation-only entries and the hand-over of an
// update; the download engine adds its downloads to the same list and sets the engine hook.

#include "halyx/downloads/download.h"
#include "models/version_checker_info.h"
#include "utils/state/provider_container.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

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
    // Downloads a file and hands it to the batch installer; the download engine sets it.
    using DownloadEngine = std::function<void(const DownloadRequest& request)>;

    HalyxDownloadManager() = default;
    Q_DISABLE_COPY_MOVE(HalyxDownloadManager)

    QList<Download> build(Ref& ref) override;

    // Adds an entry whose task is already completed, for installing a picked file or folder
    // without a download; the batch installer reports through it.
    Download addInstallation(const QString& displayName, const QString& path);
    // Replaces an entry of the same id (the installer's progress and end).
    void updateDownload(const Download& download);
    // What the batch installer reports an entry's installation through: it lands in the
    // entry of this list (nothing once the entry or the list is gone).
    std::shared_ptr<BatchDownload> batchDownloadFor(const Download& entry);

    void setDownloadEngine(DownloadEngine engine) { engine_ = std::move(engine); }
    // Whether an entry of exactly this address is in progress.
    bool isDownloadInProgress(const QString& url) const;
    // Starts a download that ends in an installation and returns at once; nothing when the
    // address is already in progress. False when no download engine is there to take it.
    bool downloadAndInstallMod(const QString& displayName, const QString& url,
                               const std::optional<DownloadSourceHint>& sourceHint,
                               const std::optional<ModInfo>& modInfo = std::nullopt, bool skipConfirmation = false);
    // An update from a mod's remote version file: without a direct download address its
    // forum topic, else its Nexus Mods page, opens in the browser and the answer is false;
    // with one, the download is started (or already runs) and the answer is true.
    bool downloadUpdateViaBrowser(const VersionCheckerInfo& remote, const ModInfo& modInfo);

private:
    DownloadEngine engine_;
};

extern const NotifierProvider<HalyxDownloadManager> downloadManager;
