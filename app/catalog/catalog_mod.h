#pragma once

#include "catalog/mod_repo_entry.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One mod as the catalog page shows it: its catalog entry with what the forum adds.
struct CatalogMod {
    ModRepoEntry entry;
    // The entry's name when not empty, else the forum post's title, else the forum
    // index's title, else "???".
    QString name;
    // The forum post's date, else the forum index's creation date, else the entry's
    // dateTimeCreated.
    std::optional<QDateTime> createdAt;
    // The forum index's counts and last post; absent without a forum index record.
    std::optional<qint64> views;
    std::optional<qint64> replies;
    std::optional<QDateTime> lastPostDate;

    bool operator==(const CatalogMod&) const = default;
};

// The catalog page's sort orders, in member order.
enum class CatalogSortKey { name, date, version, mostViewed, mostReplies, lastActivity };

// "Name", "Newest", "Game Version", "Popular", "Most Discussed", "Recently Active".
QString catalogSortKeyLabel(CatalogSortKey key);
