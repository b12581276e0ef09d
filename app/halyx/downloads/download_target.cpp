/*
 * Decides whether an entry of the download list belongs to a target by comparing ids, then
 * addresses, then names, each brought to a common form first. Blank text becomes no value at that
 * stage, so two missing fields don't count as equal. The list search applies this test in list
 * order and passes over entries that aren't in progress.
 */
#include "halyx/downloads/download_target.h"

#include "mod_manager/version_checker.h"

#include <QHash>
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
    // Unlike names, the address isn't lower-cased here, because its path can depend on case.
    return fixUrl(trimmed);
}

QString orNull(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

}  // namespace

bool DownloadTarget::matches(const Download& download) const {
    const auto ownId = normalisedName(modId);
    const auto downloadId = normalisedName(download.modInfo ? std::optional<QString>(download.modInfo->id) : std::nullopt);
    // Two known ids settle the answer either way: "abc" against "abd" gives false even when
    // address and names agree.
    if (ownId && downloadId) return *ownId == *downloadId;

    const auto ownUrl = normalisedUrl(url);
    const auto downloadUrl = normalisedUrl(download.url);
    if (ownUrl && downloadUrl && *ownUrl == *downloadUrl) return true;

    QSet<QString> ownNames;
    for (const auto& name : {normalisedName(catalogName), normalisedName(displayName)})
        if (name) ownNames.insert(*name);
    const auto hintName = normalisedName(download.sourceHint ? std::optional<QString>(download.sourceHint->modName)
                                                             : std::nullopt);
    // Either name of the download may meet either name of the target, so a hint name " Foo "
    // matches a catalogue name "foo".
    for (const auto& name : {hintName, normalisedName(download.displayName)})
        if (name && ownNames.contains(*name)) return true;
    return false;
}

QString DownloadTarget::toString() const {
    return QStringLiteral("DownloadTarget(modId: %1, url: %2, catalogName: %3, displayName: %4)")
        .arg(orNull(modId), orNull(url), orNull(catalogName), orNull(displayName));
}

size_t qHash(const DownloadTarget& target, size_t seed) {
    // A missing field and an empty one hash as the same text, so the has_value flags keep them
    // apart, as equality does.
    return qHashMulti(seed, target.modId.value_or(QString()), target.url.value_or(QString()),
                      target.catalogName.value_or(QString()), target.displayName.value_or(QString()),
                      target.modId.has_value(), target.url.has_value(), target.catalogName.has_value(),
                      target.displayName.has_value());
}

std::optional<Download> findActiveDownload(const QList<Download>& downloads, const DownloadTarget& target) {
    for (const auto& download : downloads)
        if (download.isInProgress() && target.matches(download)) return download;
    return std::nullopt;
}
