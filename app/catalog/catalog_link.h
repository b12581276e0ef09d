#pragma once

#include "catalog/mod_repo_entry.h"
#include "models/mod.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A catalog entry and the installed mod it belongs to.
struct CatalogLink {
    ModRepoEntry entry;
    Mod mod;
};

// The key under which a catalog entry's name is linked: lower-cased and trimmed.
inline QString catalogEntryKey(const QString& name) { return name.toLower().trimmed(); }

// The links by the key of their entry's name; a later link of the same key replaces the
// earlier one.
class CatalogLinks {
public:
    CatalogLinks() = default;
    explicit CatalogLinks(const QList<CatalogLink>& links);

    std::optional<CatalogLink> linkForName(const QString& name) const;
    std::optional<Mod> modForEntry(const ModRepoEntry& entry) const;
    // One link per key, in the order the keys first came.
    QList<CatalogLink> all() const;
    qsizetype size() const { return keys_.size(); }

    bool operator==(const CatalogLinks& other) const;

private:
    QHash<QString, qsizetype> byEntryKey_;
    QList<QString> keys_;
    QList<CatalogLink> links_;
};
