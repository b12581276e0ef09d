/*
 * Gives a download target its log text and a hash that agrees with its equality.
 */
#include "models/download_target.h"

#include <QHash>

namespace {

QString orNull(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

}  // namespace

QString DownloadTarget::toString() const {
    return QStringLiteral("DownloadTarget(modId: %1, url: %2, catalogName: %3, displayName: %4)")
        .arg(orNull(modId), orNull(url), orNull(catalogName), orNull(displayName));
}

size_t qHash(const DownloadTarget& target, size_t seed) {
    // An absent field hashes like an empty string, so the has_value flags are added to tell apart
    // the two, which operator== treats as different.
    return qHashMulti(seed, target.modId.value_or(QString()), target.url.value_or(QString()),
                      target.catalogName.value_or(QString()), target.displayName.value_or(QString()),
                      target.modId.has_value(), target.url.has_value(), target.catalogName.has_value(),
                      target.displayName.has_value());
}
