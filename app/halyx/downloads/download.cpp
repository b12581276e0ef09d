/*
 * Answers two questions about entries of the download list: whether one still has work ahead, and
 * whether it belongs to a given target. Ids and names are compared trimmed and in lower case,
 * addresses after fixUrl(), and a blank value counts as absent. findActiveDownload() joins both
 * tests and returns a copy of the first entry that passes.
 */
#include "halyx/downloads/download.h"

#include "utils/net/fix_url.h"

#include <QSet>

namespace {

std::optional<QString> normalisedName(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    QString result = name->trimmed().toLower();
    if (result.isEmpty()) return std::nullopt;
    return result;
}

std::optional<QString> normalisedUrl(const std::optional<QString>& url) {
    if (!url) return std::nullopt;
    const QString trimmed = url->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return fixUrl(trimmed);
}

}  // namespace

bool Download::isInProgress() const {
    // A completed transfer still has its installation ahead, so the entry stays in progress until
    // that has ended.
    if (taskStatus == DownloadStatus::completed) return !isInstallComplete;
    return isActive(taskStatus);
}

bool Download::hasInstallError() const { return isInstallComplete && task && task->error; }

std::optional<ModVariant> Download::resolveInstalledVariant() const {
    if (!isTerminal(taskStatus)) return std::nullopt;
    return installedVariant;
}

bool matchesDownload(const DownloadTarget& target, const Download& download) {
    const auto ownId = normalisedName(target.modId);
    const auto downloadId =
        normalisedName(download.modInfo ? std::optional<QString>(download.modInfo->id) : std::nullopt);
    // Two ids settle the matter: if they differ, an equal address or name no longer counts.
    if (ownId && downloadId) return *ownId == *downloadId;

    const auto ownUrl = normalisedUrl(target.url);
    const auto downloadUrl = normalisedUrl(download.url);
    // Different addresses do not rule a match out; the names are still compared.
    if (ownUrl && downloadUrl && *ownUrl == *downloadUrl) return true;

    QSet<QString> ownNames;
    for (const auto& name : {normalisedName(target.catalogName), normalisedName(target.displayName)})
        if (name) ownNames.insert(*name);
    const auto hintName =
        normalisedName(download.sourceHint ? std::optional<QString>(download.sourceHint->modName) : std::nullopt);
    for (const auto& name : {hintName, normalisedName(download.displayName)})
        if (name && ownNames.contains(*name)) return true;
    return false;
}

std::optional<Download> findActiveDownload(const QList<Download>& downloads, const DownloadTarget& target) {
    for (const auto& download : downloads)
        if (download.isInProgress() && matchesDownload(target, download)) return download;
    return std::nullopt;
}
