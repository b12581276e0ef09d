#pragma once

// The application's list of downloads and installations. Only what the shared mod controls
// use is here so far: the list itself and installation-only entries; the download engine
// adds its downloads to the same list.

#include "halyx/downloads/download.h"
#include "utils/state/provider_container.h"

#include <QList>

#include <memory>

class BatchDownload;

class HalyxDownloadManager final : public Notifier<QList<Download>> {
public:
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
};

extern const NotifierProvider<HalyxDownloadManager> downloadManager;
