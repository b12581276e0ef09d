#pragma once

// The side of a download list entry that the batch installer writes: the download list
// implements it, the installer (which lies above the list) only knows it by this interface.

#include "models/halyx_download_progress.h"
#include "models/mod_variant.h"

#include <QString>

#include <exception>
#include <optional>

// The download that an entry installs, as the download engine offers it to the installer.
class BatchDownload {
public:
    virtual ~BatchDownload() = default;
    // Where the file was downloaded from; empty when unknown.
    virtual QString address() const = 0;
    // The catalog entry the download was started from, when it was.
    virtual std::optional<QString> catalogEntryName() const { return std::nullopt; }
    virtual void setInstallProgress(const std::optional<HalyxDownloadProgress>& progress) = 0;
    virtual void setInstalledVariant(const ModVariant& variant) = 0;
    virtual bool taskHasError() const = 0;
    virtual void setTaskError(std::exception_ptr error) = 0;
    virtual bool isInstallComplete() const = 0;
    virtual void setInstallComplete() = 0;
    // The user cancelled the installation of this download.
    virtual void cancelInstallation() = 0;
};
