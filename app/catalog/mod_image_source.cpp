/*
 * Builds picture sources from optional text, giving none for unusable input, so callers need no
 * separate check for emptiness or scheme; the scheme matches in either letter case.
 */
#include "catalog/mod_image_source.h"

std::optional<ModImageSource> ModImageSource::file(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    return ModImageSource{FileModImage{*path}};
}

std::optional<ModImageSource> ModImageSource::web(const std::optional<QString>& url) {
    if (!url || url->isEmpty()) return std::nullopt;
    if (!url->startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
        !url->startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return std::nullopt;
    return ModImageSource{WebModImage{*url}};
}
