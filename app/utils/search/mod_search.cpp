/*
 * Turns installed mods and online catalog entries into search tags and runs comma-separated
 * queries against them. Installed mods go through FuzzyMatcher: a variant's tags are created,
 * prepared and cached under its zuliId, and the scores decide the order of the results. Catalog
 * entries are matched by plain containment in their joined lower-case tags, without scores. In
 * both searches a leading "-" makes a term exclude what it reaches. The caches are shared between
 * threads behind one mutex, which is not held while tags are made.
 */
#include "utils/search/mod_search.h"

#include "models/standing_variant.h"
#include "utils/search/fuzzy_matcher.h"
#include "utils/background_pool.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Terms scoring this or more do not count as a match in the installed-mods search.
constexpr double matchCutOff = 1.0;
// Both penalties lie above FuzzyMatcher::scoreCutOff, so prepare leaves out the tags that carry
// them.
constexpr double slugPenalty = 10;
constexpr double descriptionPenalty = 15;

// Latin letters with a stroke do not decompose into a base letter and a mark.
QChar withoutStroke(QChar c) {
    switch (c.unicode()) {
    case u'ø': return u'o';
    case u'Ø': return u'O';
    case u'ł': return u'l';
    case u'Ł': return u'L';
    case u'đ': return u'd';
    case u'Đ': return u'D';
    case u'ħ': return u'h';
    case u'Ħ': return u'H';
    default: return c;
    }
}

QString withoutAccents(const QString& text) {
    // Form D splits an accented letter into its base letter and combining marks, and the loop
    // drops the marks from U+0300 to U+036F: "é" becomes "e". toSlug depends on this, since its
    // pattern knows ASCII letters only.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.unicode() >= 0x0300 && c.unicode() <= 0x036F) continue;
        result += withoutStroke(c);
    }
    return result;
}

// The terms of a query: its comma-separated parts, trimmed, empty ones dropped.
QStringList queryTerms(const QString& query) {
    // "tart, ,-dr" gives "tart" and "-dr"; the dash stays on the term for the searches to read.
    QStringList terms;
    for (const QString& part : query.split(QLatin1Char(','))) {
        const QString term = part.trimmed();
        if (!term.isEmpty()) terms.append(term);
    }
    return terms;
}

// Tags are computed once per variant id and per catalog entry name for the whole run.
struct TagCaches {
    // Guards all three maps and is held for lookups and inserts only. It is not recursive:
    // preparedModVariantSearchTags calls getModVariantSearchTags, which locks it again, so it must
    // be released before that call.
    QMutex mutex;
    QHash<QString, QList<SearchTag>> modSearchTags;
    // The same tags made ready for the matcher, so a keystroke only matches.
    QHash<QString, std::shared_ptr<const FuzzyMatcher::PreparedItem>> preparedModSearchTags;
    // Keyed by the name alone: a later entry of the same name gets the tags made for the first
    // one.
    QHash<QString, QList<SearchTag>> catalogModSearchTags;
};


TagCaches& tagCaches() {
    // Created on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static TagCaches caches;
    return caches;
}

}  // namespace

// Splits at changes of case and at digits as well as at separators: "GraphicsLib2" gives
// "graphics-lib-2". The lookahead makes a run of capitals leave its last letter to the word that
// follows, so "HMIProject" gives "hmi-project" and not "hmip-roject". A text without ASCII letters
// or digits, once accents are removed, gives an empty slug.
QString toSlug(const QString& text) {
    // Anything but ASCII letters and digits never belongs to a word, so it separates words. One
    // per thread: tags are also made on a worker thread.
    thread_local const QRegularExpression word(QStringLiteral("[A-Z]?[a-z]+|[A-Z]+(?![a-z])|[0-9]+"));
    QStringList words;
    auto it = word.globalMatch(withoutAccents(text));
    while (it.hasNext()) words.append(it.next().captured().toLower());
    return words.join(QLatin1Char('-'));
}

// Skipping empty parts matters for an empty slug, which gives no words instead of one empty word;
// slugAcronym calls front() on each word and needs it to be non-empty.
QStringList slugWords(const QString& slug) { return slug.split(QLatin1Char('-'), Qt::SkipEmptyParts); }

// "graphics-lib-2" gives "gl2", and an empty slug an empty acronym, which the tag makers then
// leave out.
QString slugAcronym(const QString& slug) {
    QString acronym;
    for (const QString& word : slugWords(slug)) acronym += word.front();
    return acronym;
}

const QList<QStringList>& modAuthorAliasGroups() {
    // Names one author publishes under: handles, other spellings of a handle, short forms.
    static const QList<QStringList> groups = {
        {QStringLiteral("Dark.Revenant"), QStringLiteral("DarkRevenant"), QStringLiteral("DR")},
        {QStringLiteral("LazyWizard"), QStringLiteral("Lazy Wizard")},
        {QStringLiteral("Tartiflette"), QStringLiteral("Tart")},
        {QStringLiteral("Nicke535"), QStringLiteral("Nicke")},
        {QStringLiteral("Brassfinch"), QStringLiteral("Brass Finch")},
        {QStringLiteral("MesoTroniK"), QStringLiteral("Meso")},
        {QStringLiteral("AxleMC131"), QStringLiteral("Axle")},
        {QStringLiteral("Lukas04"), QStringLiteral("Lukas22041")},
        {QStringLiteral("theDragn"), QStringLiteral("Dragn")},
        {QStringLiteral("Schaf-Unschaf"), QStringLiteral("Schaf Unschaf"), QStringLiteral("SchafUnschaf")},
        {QStringLiteral("PureTilt"), QStringLiteral("Pure Tilt")},
        {QStringLiteral("King Alfonzo"), QStringLiteral("KingAlfonzo"), QStringLiteral("Alfonzo")},
        {QStringLiteral("Harmful Mechanic"), QStringLiteral("HarmfulMechanic")},
        {QStringLiteral("SafariJohn"), QStringLiteral("Safari John")},
        {QStringLiteral("Nia Tahl"), QStringLiteral("NiaTahl")},
        {QStringLiteral("Techpriest"), QStringLiteral("Tech Priest")},
        {QStringLiteral("Sundog"), QStringLiteral("Sun Dog")},
        {QStringLiteral("tomatopaste"), QStringLiteral("Tomato Paste")},
        {QStringLiteral("DaLucas"), QStringLiteral("Da Lucas")},
        {QStringLiteral("SirHartley"), QStringLiteral("Sir Hartley")},
        {QStringLiteral("Ruddygreat"), QStringLiteral("Ruddy Great")},
        {QStringLiteral("Inventor Raccoon"), QStringLiteral("InventorRaccoon")},
        {QStringLiteral("BigBrainEnergy"), QStringLiteral("Big Brain Energy")},
        {QStringLiteral("IonDragonX"), QStringLiteral("Ion Dragon X")},
        {QStringLiteral("PrincessOfEvil"), QStringLiteral("Princess of Evil")},
        {QStringLiteral("Ontheheavens"), QStringLiteral("On the Heavens")},
        {QStringLiteral("Stormy Fairweather"), QStringLiteral("StormyFairweather")},
        {QStringLiteral("CaptainChaos"), QStringLiteral("Captain Chaos")},
        {QStringLiteral("Mr. THG"), QStringLiteral("MrTHG"), QStringLiteral("THG")},
        {QStringLiteral("Deathfly"), QStringLiteral("Death Fly")},
        {QStringLiteral("Kentington"), QStringLiteral("Kent")},
        {QStringLiteral("Avanitia"), QStringLiteral("Avan")},
        {QStringLiteral("Cycerin"), QStringLiteral("Cyc")},
    };
    return groups;
}

QStringList getModAuthorAliases(const QString& author) {
    // Asked once per mod while a thousand mods are indexed: each known name is lowered once,
    // and a name of two groups belongs to the first of them.
    static const QHash<QString, QStringList> aliasesByName = [] {
        QHash<QString, QStringList> byName;
        for (const QStringList& group : modAuthorAliasGroups()) {
            for (const QString& name : group) {
                const QString key = name.trimmed().toLower();
                if (byName.contains(key)) continue;
                // The aliases leave out the name itself and spellings that differ only in case or
                // outer spaces: "dr" maps to "Dark.Revenant" and "DarkRevenant".
                QStringList others;
                for (const QString& other : group) {
                    if (other.trimmed().toLower() != key) others.append(other);
                }
                byName.insert(key, others);
            }
        }
        return byName;
    }();
    // An author in no group gets an empty list.
    return aliasesByName.value(author.trimmed().toLower());
}

QList<SearchTag> createSearchTags(const ModInfo& modInfo) {
    QList<SearchTag> tags;
    auto add = [&tags](const std::optional<QString>& text, double penalty) {
        if (!text || text->isEmpty()) return;
        const SearchTag tag{*text, penalty};
        // Skips a tag equal to an earlier one, as when a mod's name and id are the same text, so
        // the matcher does not compare it twice. The original case is kept because one-character
        // terms are matched with their case.
        if (!tags.contains(tag)) tags.append(tag);
    };

    add(modInfo.name, 0);
    add(modInfo.id, 0);
    if (modInfo.name) {
        const QString slug = toSlug(*modInfo.name);
        add(slug, slugPenalty);
        for (const QString& word : slugWords(slug)) add(word, slugPenalty);
        // Unlike the slug and its words, the acronym carries no penalty, so "ll" is an exact hit
        // for "LazyLib".
        add(slugAcronym(slug), 0);
    }
    add(modInfo.author, 0);
    if (modInfo.author) {
        for (const QString& alias : getModAuthorAliases(*modInfo.author)) add(alias, 0);
    }
    add(modInfo.gameVersion, 0);
    add(modInfo.originalGameVersion, 0);
    return tags;
}

QList<SearchTag> getModVariantSearchTags(const ModVariant& variant) {
    // Tags stay cached under this id until the program ends, so a change to the variant's name,
    // author or versions shows in the search only if the id changes with it.
    const QString key = variant.zuliId();
    TagCaches& caches = tagCaches();
    {
        // The lock ends with this block. Tags are created without it, so a slow variant does not
        // hold up other threads, at the price that two threads may create the same tags.
        QMutexLocker lock(&caches.mutex);
        const auto cached = caches.modSearchTags.constFind(key);
        if (cached != caches.modSearchTags.cend()) return *cached;
    }
    const QList<SearchTag> tags = createSearchTags(variant.modInfo);
    QMutexLocker lock(&caches.mutex);
    // Another thread may have been first; its tags stay.
    if (!caches.modSearchTags.contains(key)) caches.modSearchTags.insert(key, tags);
    // Read back under the same lock, so that all callers get the stored tags even when their own
    // came second.
    return caches.modSearchTags.value(key);
}

namespace {

std::shared_ptr<const FuzzyMatcher::PreparedItem> preparedModVariantSearchTags(const ModVariant& variant) {
    const QString key = variant.zuliId();
    TagCaches& caches = tagCaches();
    {
        QMutexLocker lock(&caches.mutex);
        const auto cached = caches.preparedModSearchTags.constFind(key);
        if (cached != caches.preparedModSearchTags.cend()) return *cached;
    }
    // The tags the variant keeps for the whole run, so both caches agree.
    std::shared_ptr<const FuzzyMatcher::PreparedItem> prepared = FuzzyMatcher::prepare(getModVariantSearchTags(variant));
    QMutexLocker lock(&caches.mutex);
    // Looked up again because another thread may have stored its item while the lock was released;
    // returning that one keeps a single prepared item per id.
    const auto cached = caches.preparedModSearchTags.constFind(key);
    if (cached != caches.preparedModSearchTags.cend()) return *cached;
    caches.preparedModSearchTags.insert(key, prepared);
    return prepared;
}

}  // namespace

namespace {

// The positions of the variants the query finds, in the order searchModVariants lists them.
// Variants are only pointed at: a search copies none.
QList<qsizetype> searchVariantIndexes(const QList<const ModVariant*>& variants, const QStringList& terms) {
    // Both lists run parallel to `variants`: a match's index is valid in all three, so no variant
    // may be skipped in the loop below. The pointers must not be null.
    std::vector<std::shared_ptr<const FuzzyMatcher::PreparedItem>> items;
    items.reserve(static_cast<std::size_t>(variants.size()));
    QStringList ids;
    ids.reserve(variants.size());
    for (const ModVariant* variant : variants) {
        items.push_back(preparedModVariantSearchTags(*variant));
        ids.append(variant->zuliId());
    }
    const FuzzyMatcher matcher = FuzzyMatcher::ofPrepared(std::move(items));

    std::vector<FuzzyMatch> positives;
    // Variants a negative term reaches, and every equal copy of them in the list.
    QSet<QString> negatives;
    for (const QString& term : terms) {
        // "-lazylib" against "lazylib" has 7 of 8 characters matching and no common prefix, a
        // similarity of 0.958, so it scores (1 - 0.958) * 8 = 0.33 and stays under the cut-off.
        const bool isNegative = term.startsWith(QLatin1Char('-'));
        // A negative term is matched with its "-": the dash costs a little distance, no more.
        for (const FuzzyMatch& match : matcher.find(term)) {
            // Stricter than the matcher's own cut-off. A one-letter query scores exactly 1 against
            // a longer tag it shares nothing with, so the comparison has to exclude the limit
            // itself.
            if (match.score >= matchCutOff) continue;
            if (isNegative) negatives.insert(ids[match.index]);
            else positives.push_back(match);
        }
    }

    QList<qsizetype> found;
    if (!positives.empty()) {
        // Each term's matches arrive sorted, but one term's follow another's; sorting them
        // together ranks the terms against each other. Equal scores keep the order of the terms,
        // then that of the variants.
        std::stable_sort(positives.begin(), positives.end(),
                         [](const FuzzyMatch& a, const FuzzyMatch& b) { return a.score < b.score; });
        // A variant several terms reach is listed once, where its best score puts it.
        QSet<qsizetype> listed;
        for (const FuzzyMatch& match : positives) {
            if (listed.contains(match.index)) continue;
            listed.insert(match.index);
            // Checked only after all terms have run, so it does not matter where in the query a
            // negative term stands.
            if (!negatives.contains(ids[match.index])) found.append(match.index);
        }
    } else if (!negatives.isEmpty()) {
        // No positive term reached anything, but a negative one did: the variants it did not reach
        // are listed in their given order.
        for (qsizetype i = 0; i < variants.size(); ++i) {
            if (!negatives.contains(ids[i])) found.append(i);
        }
    }
    return found;
}

}  // namespace

QList<ModVariant> searchModVariants(const QList<ModVariant>& variants, const QString& query) {
    const QStringList terms = queryTerms(query);
    // A query of nothing but commas and spaces has no terms and returns the whole list.
    if (terms.isEmpty() || variants.isEmpty()) return variants;
    QList<const ModVariant*> pointers;
    pointers.reserve(variants.size());
    // The pointers lead into the caller's list, which must not change until the search returns.
    // Both lists have the same positions, so the indexes found can be read from `variants`
    // directly.
    for (const ModVariant& variant : variants) pointers.append(&variant);
    QList<ModVariant> found;
    for (const qsizetype index : searchVariantIndexes(pointers, terms)) found.append(variants[index]);
    return found;
}

void prepareModSearchTagsInBackground(const QList<Mod>& mods) {
    if (mods.isEmpty()) return;
    // The tag caches are shared with the search under their mutex; the mods are copies.
    auto preparing = QtConcurrent::run(&backgroundPool(), [mods] {
        for (const Mod& mod : mods) {
            // The result is dropped because filling the caches is the purpose. A search that
            // starts before this has finished makes the tags it still lacks itself.
            if (const ModVariant* standing = standingVariant(mod)) preparedModVariantSearchTags(*standing);
        }
    });
    Q_UNUSED(preparing);
}

QList<Mod> searchMods(const QList<Mod>& mods, const QString& query) {
    const QStringList terms = queryTerms(query);
    if (terms.isEmpty()) return mods;

    QList<const ModVariant*> representatives;
    representatives.reserve(mods.size());
    // The first mod each representative variant stands for.
    QHash<QString, qsizetype> modIndexByVariantId;
    for (qsizetype i = 0; i < mods.size(); ++i) {
        const ModVariant* representative = standingVariant(mods[i]);
        // A mod without a standing variant cannot be found by any term. Skipping it also shifts
        // the positions: when mod 0 has none, representative 0 belongs to mod 1, which is why the
        // way back goes through the variant id.
        if (representative == nullptr) continue;
        representatives.append(representative);
        const QString id = representative->zuliId();
        if (!modIndexByVariantId.contains(id)) modIndexByVariantId.insert(id, i);
    }
    if (representatives.isEmpty()) return {};

    QList<Mod> found;
    QSet<qsizetype> listed;
    for (const qsizetype index : searchVariantIndexes(representatives, terms)) {
        const auto modIndex = modIndexByVariantId.constFind(representatives[index]->zuliId());
        // Mods whose representatives share an id all lead to the first of them, and `listed` keeps
        // that one from being returned twice.
        if (modIndex == modIndexByVariantId.cend() || listed.contains(*modIndex)) continue;
        listed.insert(*modIndex);
        found.append(mods[*modIndex]);
    }
    return found;
}

QList<SearchTag> createCatalogModSearchTags(const ModRepoEntry& entry) {
    QList<SearchTag> tags;
    auto addTag = [&tags](const std::optional<QString>& text, double penalty) {
        if (!text || text->isEmpty()) return;
        // Lower-cased here because the catalog search tests containment with case, against terms
        // it has lower-cased itself. Repeated tags are kept, unlike in createSearchTags.
        tags.append({text->toLower(), penalty});
    };

    addTag(entry.name, 0);
    const QString slug = toSlug(entry.name);
    addTag(slug, slugPenalty);
    for (const QString& word : slugWords(slug)) addTag(word, slugPenalty);
    addTag(slugAcronym(slug), 0);
    if (entry.authorsList) {
        for (const QString& author : *entry.authorsList) {
            addTag(author, 0);
            for (const QString& alias : getModAuthorAliases(author)) addTag(alias, 0);
        }
    }
    if (entry.categories) {
        for (const QString& category : *entry.categories) addTag(category, 0);
    }
    if (entry.sources) {
        for (const ModSource source : *entry.sources) addTag(toString(source), 0);
    }
    if (entry.urls) {
        // Iterating the map gives the links and not their types, so a query can hit any part of an
        // address.
        for (const QString& url : *entry.urls) addTag(url, 0);
    }
    addTag(entry.gameVersionReq, 0);
    addTag(entry.modVersion, 0);
    // The catalog search does not read penalties: a word found only in the description counts as
    // much there as one in the name.
    addTag(entry.description, descriptionPenalty);
    return tags;
}

QList<SearchTag> getCatalogModSearchTags(const ModRepoEntry& entry) {
    // Nameless entries would otherwise all share the tags of the first of them.
    if (entry.name.isEmpty()) return createCatalogModSearchTags(entry);

    TagCaches& caches = tagCaches();
    {
        QMutexLocker lock(&caches.mutex);
        const auto cached = caches.catalogModSearchTags.constFind(entry.name);
        if (cached != caches.catalogModSearchTags.cend()) return *cached;
    }
    const QList<SearchTag> tags = createCatalogModSearchTags(entry);
    QMutexLocker lock(&caches.mutex);
    if (!caches.catalogModSearchTags.contains(entry.name)) caches.catalogModSearchTags.insert(entry.name, tags);
    return caches.catalogModSearchTags.value(entry.name);
}

namespace {

// Joins a mod's tags: a character no text of a mod or a query is expected to hold.
constexpr QChar tagSeparator(0xFFFF);

}  // namespace

// Joins each mod's tags into one text, so that a single containment test covers them all. The
// separator after every tag keeps a hit from spanning two of them: the tags "lazy" and "lib" do
// not answer to "lazylib".
CatalogSearchTexts::CatalogSearchTexts(const QList<CatalogMod>& mods) {
    texts_.reserve(mods.size());
    for (qsizetype position = 0; position < mods.size(); ++position) {
        const QList<SearchTag> tags = getCatalogModSearchTags(mods.at(position).entry);
        QString text;
        bool odd = false;
        for (const SearchTag& tag : tags) {
            odd = odd || tag.term.contains(tagSeparator);
            text += tag.term;
            text += tagSeparator;
        }
        // A tag that holds the separator itself would look like two in the joined text, so such a
        // mod keeps its tags for one-by-one testing.
        if (odd) oddTags_.insert(position, tags);
        // Added for odd mods too, since positions in texts_ have to equal positions in `mods`.
        texts_.append(text);
    }
}

// `term` must already be lower-cased, as the tags are, and `position` must lie within the list the
// texts were built from.
bool CatalogSearchTexts::matches(qsizetype position, const QString& term) const {
    // A query part that is only "-" arrives here as an empty term and so reaches every mod.
    if (term.isEmpty()) return true;
    if (const auto odd = oddTags_.constFind(position); odd != oddTags_.cend())
        return std::any_of(odd->cbegin(), odd->cend(), [&](const SearchTag& tag) { return tag.term.contains(term); });
    // A term holding the separator would match across two tags of the joined text.
    if (term.contains(tagSeparator)) {
        for (const QStringView tag : QStringView(texts_.at(position)).split(tagSeparator)) {
            if (tag.contains(term)) return true;
        }
        return false;
    }
    return texts_.at(position).contains(term);
}

QList<qsizetype> searchCatalogModPositions(const CatalogSearchTexts& texts, const QString& query) {
    const QStringList terms = queryTerms(query);
    QList<qsizetype> found;
    if (terms.isEmpty()) {
        found.reserve(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) found.append(i);
        return found;
    }
    // Filled term by term, so mods the first term reaches come before those only a later one does;
    // within a term they keep list order. The flags beside it, one per mod, keep a mod from being
    // added twice.
    QList<qsizetype> positives;
    QList<bool> inPositives(texts.size(), false);
    QList<bool> negatives(texts.size(), false);
    bool anyNegative = false;
    for (const QString& term : terms) {
        const bool isNegative = term.startsWith(QLatin1Char('-'));
        // The dash is cut off, unlike in the installed-mods search, because containment would look
        // for it literally.
        const QString text = (isNegative ? term.mid(1) : term).toLower();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // A mod already counted needs no second test.
            if (isNegative ? negatives.at(i) : inPositives.at(i)) continue;
            if (!texts.matches(i, text)) continue;
            if (isNegative) {
                negatives[i] = true;
                anyNegative = true;
            } else {
                inPositives[i] = true;
                positives.append(i);
            }
        }
    }
    if (!positives.isEmpty()) {
        // Exclusions apply once all terms have run, so "lib, -old" and "-old, lib" give the same
        // result.
        for (const qsizetype i : std::as_const(positives)) {
            if (!negatives.at(i)) found.append(i);
        }
    } else if (anyNegative) {
        // Only exclusions reached anything: the remaining mods are listed in their given order.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (!negatives.at(i)) found.append(i);
        }
    }
    return found;
}

QList<CatalogMod> searchCatalogMods(const QList<CatalogMod>& mods, const QString& query) {
    // Returns before the texts are built, which would make the tags of every mod for nothing.
    if (queryTerms(query).isEmpty()) return mods;
    QList<CatalogMod> found;
    // The texts are built for this one query and dropped after it; a caller searching the same
    // list repeatedly can keep a CatalogSearchTexts and call searchCatalogModPositions itself.
    for (const qsizetype i : searchCatalogModPositions(CatalogSearchTexts(mods), query)) found.append(mods.at(i));
    return found;
}
