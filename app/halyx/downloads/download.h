#pragma once

// One entry of the download list: a download that ends in an installation, or an
// installation of a picked file without a download. The engine's task carries the download's
// observable status and progress; the entry carries a copy of them for readers of the list
// (brought up to date whenever the list is published) and the installation's side, which the
// batch installer writes through the download list.

#include "halyx/downloads/download_task.h"
#include "models/download_target.h"
#include "models/halyx_download_progress.h"
#include "models/mod_info.h"
#include "models/mod_variant.h"
#include "utils/search/download_source_hint.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct Download {
    QString id;
    QString displayName;
    // The engine's task, or for an installation-only entry a task made by the list.
    std::shared_ptr<DownloadTask> task;
    // The task's request address; a picked file's path for an installation-only entry.
    QString url;
    DownloadStatus taskStatus = DownloadStatus::queued;
    qint64 bytesReceived = 0;
    // -1 while the size is unknown.
    qint64 bytesTotal = 0;
    std::optional<DownloadSourceHint> sourceHint;
    // Set for a download that updates an installed mod (a mod download).
    std::optional<ModInfo> modInfo;
    std::optional<HalyxDownloadProgress> installProgress;
    bool isInstallComplete = false;
    bool isInstallCancelled = false;
    // The variant the installation produced, once the mods folder was read again.
    std::optional<ModVariant> installedVariant;

    // The task is still running, or it completed and its installation has not ended.
    bool isInProgress() const;
    // The installation ended and the task carries an error.
    bool hasInstallError() const;
    // The installed variant, once the task's status is terminal.
    std::optional<ModVariant> resolveInstalledVariant() const;

    bool operator==(const Download&) const = default;
};

// Whether the download is the target's: by mod id when both sides have one; else by address;
// else by a shared name.
bool matchesDownload(const DownloadTarget& target, const Download& download);
// The first download in progress that the target matches.
std::optional<Download> findActiveDownload(const QList<Download>& downloads, const DownloadTarget& target);
