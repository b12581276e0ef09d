/*
 * Gives sort orders their translated labels and decides whether a license text is itself a web
 * address.
 */
#include "catalog/catalog_mod.h"

#include "l10n/app_localizations.h"

QString catalogSortKeyLabel(CatalogSortKey key) {
    switch (key) {
    case CatalogSortKey::name: return appText("catalog.sort.name"_msg);
    case CatalogSortKey::date: return appText("catalog.sort.date"_msg);
    case CatalogSortKey::version: return appText("catalog.sort.version"_msg);
    case CatalogSortKey::mostViewed: return appText("catalog.sort.mostViewed"_msg);
    case CatalogSortKey::mostReplies: return appText("catalog.sort.mostReplies"_msg);
    case CatalogSortKey::lastActivity: return appText("catalog.sort.lastActivity"_msg);
    }
    return {};
}

std::optional<QString> CatalogMod::licenseUrl() const {
    if (!license) return std::nullopt;
    // Any white space, even at the ends, marks the license as prose, so an address followed by a
    // word is not treated as a link.
    for (const QChar c : *license) {
        if (c.isSpace()) return std::nullopt;
    }
    // The comparison is case-sensitive, so a scheme in capitals is not recognised.
    if (license->startsWith(QStringLiteral("http://")) || license->startsWith(QStringLiteral("https://")))
        return license;
    return std::nullopt;
}
