#pragma once

#include "halyx/downloads/batch_download.h"
#include "mod_manager/install/mod_install_source.h"
#include "models/halyx_download_progress.h"
#include "models/mod_info.h"
#include "models/mod_variant.h"
#include "utils/state/completer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

// The records of one batch installation: its sources (entries), what their scans found, and
// how far each has come.

// A mod found in a source: its mod_info.json and what it says.
struct ExtractedModInfo {
    SourcedFile extractedFile;
    ModInfo modInfo;

    bool operator==(const ExtractedModInfo&) const = default;
};

// What the scan of one source found.
struct ScannedArchive {
    // The first mod found.
    ModInfo modInfo;
    // The installed variant with the first mod's id and version.
    std::optional<ModVariant> existingVariant;
    bool hasMultipleMods = false;
    QList<ExtractedModInfo> mods;
    // Every path of the source as listed.
    QStringList filePaths;
};

enum class BatchStatus { pending, scanning, confirming, installing, complete };
enum class BatchEntryStatus { queued, scanning, scanned, extracting, done, failed, skipped };

// "BatchStatus.<member>" and "BatchEntryStatus.<member>".
QString toString(BatchStatus status);
QString toString(BatchEntryStatus status);
bool isTerminal(BatchEntryStatus status);

// One failure of an entry: a mod that could not be installed.
struct BatchEntryError {
    std::exception_ptr err;
    std::optional<ModInfo> modInfo;
    std::optional<StackTrace> st;
};

struct BatchEntry {
    QString id;
    // The archive file or folder handed in.
    QString source;
    BatchEntryStatus status = BatchEntryStatus::queued;
    std::optional<ScannedArchive> scanResult;
    std::optional<std::pair<int, int>> progress;
    std::optional<QString> phase;
    std::exception_ptr error;
    std::optional<QString> errorMessage;
    std::shared_ptr<ModInstallSource> installSource;
    // The found mods to install; none means all that the scan found.
    std::optional<QList<ExtractedModInfo>> selectedMods;
    std::optional<QString> currentModName;
    QList<ModInfo> installedModInfos;
    QStringList installedFolders;
    QList<BatchEntryError> errors;
    Completer<> completer;
    bool isFinalized = false;
    std::shared_ptr<BatchDownload> download;

    // The mod being installed, else the scanned mod's name or id, else the source's name.
    QString displayName() const;
    // The install progress a download shows for this entry.
    std::optional<HalyxDownloadProgress> progressDisplay() const;
};

// A mod chosen in the selection dialog, with the entry it was found in.
struct BatchModRef {
    std::shared_ptr<BatchEntry> entry;
    ExtractedModInfo mod;
};

struct BatchInstallation {
    QString id;
    QList<std::shared_ptr<BatchEntry>> entries;
    BatchStatus status = BatchStatus::pending;

    // Every entry is in a terminal status (true without entries).
    bool isFinished() const;
};
