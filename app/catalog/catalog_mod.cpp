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
