#include "halyx/downloads/download.h"

bool Download::isInProgress() const {
    switch (taskStatus) {
    case DownloadTaskStatus::queued:
    case DownloadTaskStatus::retrievingFileInfo:
    case DownloadTaskStatus::downloading:
    case DownloadTaskStatus::paused:
        return true;
    case DownloadTaskStatus::completed:
        return !isInstallComplete;
    case DownloadTaskStatus::failed:
    case DownloadTaskStatus::canceled:
        return false;
    }
    return false;
}
