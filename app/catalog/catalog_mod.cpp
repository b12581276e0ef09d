#include "catalog/catalog_mod.h"

QString catalogSortKeyLabel(CatalogSortKey key) {
    switch (key) {
    case CatalogSortKey::name: return QStringLiteral("Name");
    case CatalogSortKey::date: return QStringLiteral("Newest");
    case CatalogSortKey::version: return QStringLiteral("Game Version");
    case CatalogSortKey::mostViewed: return QStringLiteral("Popular");
    case CatalogSortKey::mostReplies: return QStringLiteral("Most Discussed");
    case CatalogSortKey::lastActivity: return QStringLiteral("Recently Active");
    }
    return {};
}

std::optional<QString> CatalogMod::licenseUrl() const {
    if (!license) return std::nullopt;
    for (const QChar c : *license) {
        if (c.isSpace()) return std::nullopt;
    }
    if (license->startsWith(QStringLiteral("http://")) || license->startsWith(QStringLiteral("https://")))
        return license;
    return std::nullopt;
}
