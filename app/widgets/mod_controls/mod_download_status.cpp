/*
 * Turns raw download state into what the download controls show, and sorts picked files by name.
 * The functions are pure: each result depends on the arguments alone, so callers can recompute on
 * any change. A missing progress value stands for an indeterminate display, which is different
 * from a fraction of 0.
 */
#include "widgets/mod_controls/mod_download_status.h"

#include "l10n/app_localizations.h"
#include "utils/number_utils.h"

#include <QFileInfo>

#include <algorithm>

std::optional<QString> ModDownloadStatus::message() const {
    switch (phase) {
    case ModDownloadPhase::idle:
        return std::nullopt;
    case ModDownloadPhase::starting:
        return appText("modControls.starting"_msg);
    case ModDownloadPhase::downloading:
        return appText("modControls.downloading"_msg);
    case ModDownloadPhase::installing:
        return appText("modControls.installing"_msg);
    }
    return std::nullopt;
}

ModDownloadStatus modDownloadStatusOf(const QList<Download>& downloads, const QSet<DownloadTarget>& pending,
                                      const DownloadTarget& target) {
    const auto active = findActiveDownload(downloads, target);
    // A pending click counts only while no active download is found; once one is listed, its own
    // state decides.
    if (!active) return {pending.contains(target) ? ModDownloadPhase::starting : ModDownloadPhase::idle, std::nullopt};
    if (active->taskStatus == DownloadStatus::completed && !active->isInstallComplete)
        return {ModDownloadPhase::installing, std::nullopt};
    std::optional<double> progress;
    // Without a known total there is no fraction to give, and the check also keeps the division
    // away from zero. 512 of 1024 bytes gives 0.5.
    if (active->taskStatus == DownloadStatus::downloading && active->bytesTotal >= 1)
        progress = std::clamp(double(active->bytesReceived) / double(active->bytesTotal), 0.0, 1.0);
    return {ModDownloadPhase::downloading, progress};
}

QString downloadProgressText(const HalyxDownloadProgress& progress) {
    if (progress.customStatus) return *progress.customStatus;
    // Must come before the equality test, which 0 and 0 would also pass.
    if (progress.bytesReceived == 0 && progress.bytesTotal == 0) return {};
    if (progress.bytesReceived == progress.bytesTotal) return bytesAsReadableMB(progress.bytesTotal);
    return bytesAsReadableMB(progress.bytesReceived) + QStringLiteral(" / ") + bytesAsReadableMB(progress.bytesTotal);
}

std::optional<double> downloadProgressFraction(const HalyxDownloadProgress& progress) {
    if (progress.isIndeterminate) return std::nullopt;
    // With no total to divide by, the bar is full as soon as any byte has arrived and empty before
    // that.
    if (progress.bytesTotal <= 0) return progress.bytesReceived > 0 ? 1.0 : 0.0;
    return std::clamp(double(progress.bytesReceived) / double(progress.bytesTotal), 0.0, 1.0);
}

PickedModFiles splitPickedModFiles(const QStringList& paths) {
    // Whole file names are compared, case included, so "Mod_Info.json" lands among the archives.
    static const QStringList modInfoNames{QStringLiteral("mod_info.json"), QStringLiteral("mod_info.json.disabled"),
                                          QStringLiteral("mod_info.json.disabled-by-Halyx"),
                                          QStringLiteral("mod_info.json.disabled-by-ZULI")};
    PickedModFiles result;
    for (const auto& path : paths)
        (modInfoNames.contains(QFileInfo(path).fileName()) ? result.modInfoFiles : result.archives).append(path);
    return result;
}
