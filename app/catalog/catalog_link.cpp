/*
 * Keeps links in first-seen order and finds them by name through a hash of positions. Keys and
 * links are parallel lists, and the hash holds the index into both, so nothing may be removed or
 * reordered in one alone.
 */
#include "catalog/catalog_link.h"

CatalogLinks::CatalogLinks(const QList<CatalogLink>& links) {
    for (const CatalogLink& link : links) {
        const QString key = catalogEntryKey(link.entry.name);
        if (const auto found = byEntryKey_.constFind(key); found != byEntryKey_.cend()) {
            // Replaces in place: "Foo" followed by " foo " leaves one link, the second, at the
            // first one's position.
            links_[*found] = link;
            continue;
        }
        // The size before the append is the new link's index, so this must come first.
        byEntryKey_.insert(key, links_.size());
        keys_.append(key);
        links_.append(link);
    }
}

std::optional<CatalogLink> CatalogLinks::linkForName(const QString& name) const {
    const auto found = byEntryKey_.constFind(catalogEntryKey(name));
    if (found == byEntryKey_.cend()) return std::nullopt;
    return links_[*found];
}

std::optional<Mod> CatalogLinks::modForEntry(const ModRepoEntry& entry) const {
    const auto found = byEntryKey_.constFind(catalogEntryKey(entry.name));
    if (found == byEntryKey_.cend()) return std::nullopt;
    return links_[*found].mod;
}

QList<CatalogLink> CatalogLinks::all() const { return links_; }

bool CatalogLinks::operator==(const CatalogLinks& other) const {
    // Equal key lists also mean equal lengths, which keeps the indexing below in range. The same
    // links in another order compare unequal.
    if (keys_ != other.keys_) return false;
    for (qsizetype i = 0; i < links_.size(); ++i) {
        if (!(links_[i].entry == other.links_[i].entry) || !(links_[i].mod == other.links_[i].mod)) return false;
    }
    return true;
}
