#pragma once

// What a download button shows for its target: idle, starting (pressed, no download listed
// yet), downloading or installing. Computed afresh from the download list and the pending
// clicks on every change; the buttons keep no state of their own.

#include "halyx/downloads/download.h"
#include "models/halyx_download_progress.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

enum class ModDownloadPhase { idle, starting, downloading, installing };

struct ModDownloadStatus {
    ModDownloadPhase phase = ModDownloadPhase::idle;
    // 0..1; none for an indeterminate spinner.
    std::optional<double> progress;

    // "Starting…", "Downloading…", "Installing…"; none while idle.
    std::optional<QString> message() const;

    bool operator==(const ModDownloadStatus&) const = default;
};

ModDownloadStatus modDownloadStatusOf(const QList<Download>& downloads, const QSet<DownloadTarget>& pending,
                                      const DownloadTarget& target);

// The text under a download's progress bar: the custom status; else "<received> / <total>" in
// megabytes, or the total alone when both are equal; empty while both are zero.
QString downloadProgressText(const HalyxDownloadProgress& progress);
// The bar's fraction: none while indeterminate, else received / total within 0..1.
std::optional<double> downloadProgressFraction(const HalyxDownloadProgress& progress);

// Files picked with the add-mods button, split by name: a mod_info.json (enabled or disabled)
// stands for the folder that holds it, anything else is an archive. Both keep the picked order.
struct PickedModFiles {
    QStringList archives;
    QStringList modInfoFiles;

    bool operator==(const PickedModFiles&) const = default;
};
PickedModFiles splitPickedModFiles(const QStringList& paths);
