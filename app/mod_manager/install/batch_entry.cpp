/*
 * Answers questions about batch and entry records: status names, whether work has ended, an
 * entry's display name and its progress. Nothing here changes a record; the answers come from
 * whichever fields are filled so far, so they can be asked for at any stage of an install.
 */
#include "mod_manager/install/batch_entry.h"

#include "l10n/app_localizations.h"

#include <QFileInfo>

QString toString(BatchStatus status) {
    // Indexed by the enum's value, so the order must match BatchStatus: confirming is 2 and gives
    // "BatchStatus.confirming". A new member needs its name at the same position.
    static const char* const names[] = {"pending", "scanning", "confirming", "installing", "complete"};
    return QStringLiteral("BatchStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

QString toString(BatchEntryStatus status) {
    static const char* const names[] = {"queued", "scanning", "scanned", "extracting", "done", "failed", "skipped"};
    return QStringLiteral("BatchEntryStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

bool isTerminal(BatchEntryStatus status) {
    return status == BatchEntryStatus::done || status == BatchEntryStatus::failed ||
           status == BatchEntryStatus::skipped;
}

QString BatchEntry::displayName() const {
    if (currentModName) return *currentModName;
    if (scanResult) return scanResult->modInfo.name.value_or(scanResult->modInfo.id);
    // QFileInfo gives an empty fileName for a path ending in a slash; chopping lets "/tmp/MyMod/"
    // read "MyMod".
    QString path = source;
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return QFileInfo(path).fileName();
}

namespace {

// The extraction reports its phases by name; the user reads them in the active language.
QString phaseStatusText(const QString& phase) {
    if (phase == QLatin1String("Extracting")) return appText("install.progress.extracting"_msg);
    if (phase == QLatin1String("Moving into place")) return appText("install.progress.movingIntoPlace"_msg);
    return phase + QStringLiteral("...");
}

}  // namespace

std::optional<HalyxDownloadProgress> BatchEntry::progressDisplay() const {
    const bool extracting = !phase || *phase == QLatin1String("Extracting");
    if (!progress) {
        if (!phase) return std::nullopt;
        return HalyxDownloadProgress{0, 0, true, phaseStatusText(*phase)};
    }
    // The byte fields carry file counts here: 12 of 340 while extracting reads "12 / 340" and a
    // translated ending. In another phase the count stays, but the bar is indeterminate.
    HalyxDownloadProgress display;
    display.bytesReceived = progress->first;
    display.bytesTotal = progress->second;
    display.isIndeterminate = !extracting;
    display.customStatus = extracting ? QString::number(progress->first) + QStringLiteral(" / ") +
                                            QString::number(progress->second) + appText("install.progress.files"_msg)
                                      : phaseStatusText(*phase);
    return display;
}

bool BatchInstallation::isFinished() const {
    for (const auto& entry : entries) {
        if (!isTerminal(entry->status)) return false;
    }
    return true;
}
