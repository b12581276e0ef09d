#include "catalog/mod_image_source.h"

#include <QUrl>

std::optional<ModImageSource> ModImageSource::file(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    return ModImageSource{FileModImage{*path}};
}

std::optional<ModImageSource> ModImageSource::web(const std::optional<QString>& url) {
    if (!url || url->isEmpty()) return std::nullopt;
    const QString scheme = QUrl(*url).scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return std::nullopt;
    return ModImageSource{WebModImage{*url}};
}
