#pragma once

// One entry of the download list: a download that ends in an installation, or an
// installation of a picked file without a download. The download engine fills in the task's
// side; the batch installer the installation's.

#include "models/halyx_download_progress.h"
#include "models/mod_info.h"
#include "utils/search/download_source_hint.h"

#include <QString>

#include <optional>

enum class DownloadTaskStatus { queued, retrievingFileInfo, downloading, paused, completed, failed, canceled };

struct Download {
    QString id;
    QString displayName;
    // The task's request address; a picked file's path for an installation-only entry.
    QString url;
    DownloadTaskStatus taskStatus = DownloadTaskStatus::queued;
    qint64 bytesReceived = 0;
    qint64 bytesTotal = 0;
    std::optional<DownloadSourceHint> sourceHint;
    // Set for a download that updates an installed mod.
    std::optional<ModInfo> modInfo;
    std::optional<HalyxDownloadProgress> installProgress;
    bool isInstallComplete = false;
    bool isInstallCancelled = false;

    // The task is still running, or it completed and its installation has not ended.
    bool isInProgress() const;

    bool operator==(const Download&) const = default;
};
