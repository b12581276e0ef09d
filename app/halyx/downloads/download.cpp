#include "halyx/downloads/download.h"

bool Download::isInProgress() const {
    if (taskStatus == DownloadStatus::completed) return !isInstallComplete;
    return isActive(taskStatus);
}

bool Download::hasInstallError() const { return isInstallComplete && task && task->error; }

std::optional<ModVariant> Download::resolveInstalledVariant() const {
    if (!isTerminal(taskStatus)) return std::nullopt;
    return installedVariant;
}
