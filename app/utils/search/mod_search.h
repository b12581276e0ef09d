#pragma once

#include "catalog/catalog_mod.h"
#include "catalog/mod_repo_entry.h"
#include "models/mod.h"
#include "models/mod_info.h"
#include "models/mod_variant.h"
#include "utils/search/search_tag.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Free-text search over installed mods (fuzzy, by tags) and over the online catalog (substring,
// by tags). A query holds comma-separated terms; a term starting with "-" excludes what it
// matches. A query without any term (empty, blanks or commas only) filters nothing.

// ---- Slugs ----

// The text as lower-case ASCII words joined by "-": accents dropped, words split at anything
// but ASCII letters and digits and at case changes ("ShipPack" gives "ship-pack", "XMLTools"
// "xml-tools", "Fleet Builder 2.0" "fleet-builder-2-0"). Empty when no word is left.
QString toSlug(const QString& text);
// The slug's words.
QStringList slugWords(const QString& slug);
// The first letter of each of the slug's words ("fleet-builder-2-0" gives "fb20").
QString slugAcronym(const QString& slug);

// ---- Authors ----

// The other names under which the author publishes (matched trimmed and ignoring case, the
// whole text as one name), spelled as the table has them; empty for an unknown author.
QStringList getModAuthorAliases(const QString& author);
// The alias table: each group the names of one author.
const QList<QStringList>& modAuthorAliasGroups();

// ---- Installed mods ----

// The tags of one installed variant, texts in their own case: name, id, the name's slug and
// its words (penalty 10), the slug's acronym, the author and the author's other names, the game
// version and the original game version; empty texts and repeats left out.
QList<SearchTag> createSearchTags(const ModInfo& modInfo);
// The variant's tags, computed once per variant id (mod id and version) for the whole run: a
// variant read again with the same id and version keeps its first tags.
QList<SearchTag> getModVariantSearchTags(const ModVariant& variant);

// The variants that the query's positive terms match closely (score below 1), best first, each
// listed once, without those its negative terms match. With only negative terms matching, all
// variants but those. With a query holding no term, the variants unchanged.
QList<ModVariant> searchModVariants(const QList<ModVariant>& variants, const QString& query);
// Makes the search tags of the variant that stands for each mod on a worker thread, so that the
// first search over many mods finds them made (making them for 1,000 mods stalls a keystroke).
void prepareModSearchTagsInBackground(const QList<Mod>& mods);
// searchModVariants over the variant that stands for each mod (first enabled, else the highest
// version), mapped back to the mods; mods without such a variant are never found.
QList<Mod> searchMods(const QList<Mod>& mods, const QString& query);

// ---- Catalog ----

// The tags of a catalog entry, lower-cased: name, slug and its words (penalty 10), acronym,
// authors with their other names, categories, sources ("modsource.nexusmods"), links, required
// game version, mod version, description (penalty 15). Repeats are kept.
QList<SearchTag> createCatalogModSearchTags(const ModRepoEntry& entry);
// The entry's tags, computed once per entry name for the whole run; entries with the same name
// share them. An entry without a name is tagged afresh each time.
QList<SearchTag> getCatalogModSearchTags(const ModRepoEntry& entry);

// The catalog mods that any tag of contains a positive term (ignoring case), in term order and
// then list order, each once, without those a negative term reaches. With only negative terms
// matching, all mods but those. With a query holding no term, the mods unchanged.
QList<CatalogMod> searchCatalogMods(const QList<CatalogMod>& mods, const QString& query);

// The tags of each mod of a list as one lower-cased text, made once for a list that is searched
// at every keystroke, so that a search looks up no tags and tests one text per mod and term.
class CatalogSearchTexts {
public:
    explicit CatalogSearchTexts(const QList<CatalogMod>& mods);
    qsizetype size() const { return texts_.size(); }
    // Whether a tag of the mod at `position` contains `term` (lower-cased already).
    bool matches(qsizetype position, const QString& term) const;

private:
    QStringList texts_;
    // The tags of the rare mod with a tag that holds the separator itself, tested one by one.
    QHash<qsizetype, QList<SearchTag>> oddTags_;
};
// searchCatalogMods as the positions of the mods found in the list the texts were made of.
QList<qsizetype> searchCatalogModPositions(const CatalogSearchTexts& texts, const QString& query);
