/*
 * Links catalog entries to installed mods and adds entries for further mods found in forum
 * threads. The installed mods are first indexed by id, names, thread and Nexus id, so each entry
 * needs a few hash lookups instead of a walk over the mods. modRepoEntriesProvider extends the
 * loaded catalog with the synthesized entries, and catalogLinksProvider matches that longer list,
 * so added entries can link to installed mods as well. The added entries carry partOfThreadTitle,
 * which the matching uses to keep them from linking through the address of the thread they share.
 */
#include "catalog/data/catalog_matching.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/data/download_candidates.h"
#include "catalog/data/forum_data_manager.h"
#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "mod_records/mod_records_store.h"
#include "utils/search/catalog_sorting.h"
#include "utils/string_utils.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The name lower-cased with everything but a-z and 0-9 removed (letters outside ASCII too).
QString catalogFuzzyKey(const QString& name) { return alphanumericLower(name); }

// Lookup tables from a key to a position in the mod list they were built from. The positions mean
// something only for that same list, unchanged in order and length.
struct InstalledModKeys {
    QHash<QString, qsizetype> byId;
    QHash<QString, qsizetype> byExactName;
    QHash<QString, qsizetype> byFuzzyName;
    QHash<QString, qsizetype> byThreadId;
    QHash<QString, qsizetype> byNexusId;
};

// For names, thread ids and Nexus ids the first mod in list order keeps a key that several share.
// Names and version checker data come from the mod's highest version only.
InstalledModKeys installedModKeys(const QList<Mod>& mods) {
    InstalledModKeys keys;
    const auto claim = [](QHash<QString, qsizetype>& map, const QString& key, qsizetype index) {
        if (!key.isEmpty() && !map.contains(key)) map.insert(key, index);
    };
    for (qsizetype i = 0; i < mods.size(); ++i) {
        const Mod& mod = mods[i];
        // Stored before the variant check, so a mod without variants can still be found by id or
        // through its record.
        keys.byId.insert(mod.id(), i);
        const std::optional<ModVariant> variant = mod.findHighestVersion();
        if (!variant) continue;
        const QString name = variant->modInfo.name.value_or(QString());
        if (!name.trimmed().isEmpty()) {
            claim(keys.byExactName, catalogEntryKey(name), i);
            claim(keys.byFuzzyName, catalogFuzzyKey(name), i);
        }
        // The id also serves as a loose name, so id "big_ships" is found by an entry named "Big
        // Ships", both folding to "bigships". An earlier mod's id can take a key before a later
        // mod's name does.
        claim(keys.byFuzzyName, catalogFuzzyKey(mod.id()), i);
        if (const auto& checker = variant->versionCheckerInfo) {
            if (checker->modThreadId) claim(keys.byThreadId, *checker->modThreadId, i);
            if (checker->modNexusId) claim(keys.byNexusId, *checker->modNexusId, i);
        }
    }
    return keys;
}

std::optional<qint64> catalogThreadTopicId(const ModRepoEntry& entry) {
    return extractForumTopicId(entry.getUrls().value(ModUrlType::Forum));
}

}  // namespace

QList<std::pair<CatalogLink, CatalogLinkSignal>> matchCatalogToInstalledWithSignals(
    const QList<ModRepoEntry>& entries, const QList<Mod>& mods, const std::optional<ModRecords>& records) {
    const InstalledModKeys keys = installedModKeys(mods);
    // Maps an entry's name key to the installed mod that a saved record ties it to. Records of
    // mods no longer installed are left out, so such an entry can still link by a later rule. When
    // two records name the same entry, the one visited last wins.
    QHash<QString, qsizetype> persisted;
    if (records) {
        for (const QString& recordKey : records->records.keys()) {
            const ModRecord& record = *records->records.find(recordKey);
            if (!record.modId || !keys.byId.contains(*record.modId)) continue;
            const std::optional<CatalogSource> catalog = record.catalog();
            if (!catalog || !catalog->name) continue;
            persisted.insert(catalogEntryKey(*catalog->name), keys.byId.value(*record.modId));
        }
    }
    QList<std::pair<CatalogLink, CatalogLinkSignal>> links;
    for (const ModRepoEntry& entry : entries) {
        const QString key = catalogEntryKey(entry.name);
        // An entry without a usable name gets no link, even if it has a mod id or a thread
        // address.
        if (key.isEmpty()) continue;
        std::optional<std::pair<qsizetype, CatalogLinkSignal>> found;
        // Does nothing once a mod has been found, so the order of the calls below is the order of
        // precedence. A missing value is passed over in the same way.
        const auto tryIn = [&found](const QHash<QString, qsizetype>& map, const std::optional<QString>& value,
                                    CatalogLinkSignal signal) {
            if (found || !value) return;
            if (const auto hit = map.constFind(*value); hit != map.cend()) found = {*hit, signal};
        };
        tryIn(persisted, key, CatalogLinkSignal::persistedRecord);
        // An entry split from a thread has the address of the whole thread, so its thread id would
        // lead to the thread's main mod. Such an entry is matched by record and name alone.
        if (!entry.partOfThreadTitle) {
            const QMap<ModUrlType, QString> urls = entry.getUrls();
            tryIn(keys.byId, entry.modId, CatalogLinkSignal::modId);
            tryIn(keys.byThreadId, extractForumThreadId(urls.value(ModUrlType::Forum)), CatalogLinkSignal::threadId);
            tryIn(keys.byNexusId, extractNexusModId(urls.value(ModUrlType::NexusMods)), CatalogLinkSignal::nexusId);
        }
        tryIn(keys.byExactName, key, CatalogLinkSignal::exactName);
        const QString fuzzy = catalogFuzzyKey(entry.name);
        // A name without ASCII letters or digits, such as one wholly in Chinese, folds to empty
        // text and cannot be matched by this rule.
        if (!fuzzy.isEmpty()) tryIn(keys.byFuzzyName, fuzzy, CatalogLinkSignal::fuzzyName);
        if (found) links.append({CatalogLink{entry, mods[found->first]}, found->second});
    }
    return links;
}

QList<CatalogLink> matchCatalogToInstalled(const QList<ModRepoEntry>& entries, const QList<Mod>& mods,
                                           const std::optional<ModRecords>& records) {
    QList<CatalogLink> links;
    for (auto& [link, signal] : matchCatalogToInstalledWithSignals(entries, mods, records)) links.append(link);
    return links;
}

QList<ModRepoEntry> withSynthesizedAddonEntries(const QList<ModRepoEntry>& entries,
                                                const ForumIndexByTopicId& forumIndex) {
    // With no forum data there is nothing to add, and with no entries there is no thread to start
    // from.
    if (entries.isEmpty() || forumIndex.isEmpty()) return entries;
    // Holds the names of the whole catalog before any thread is looked at, so a mod listed later
    // in the catalog is not added a second time.
    QSet<QString> known;
    for (const ModRepoEntry& entry : entries) {
        if (!entry.name.trimmed().isEmpty()) known.insert(catalogEntryKey(entry.name));
    }
    QSet<QString> synthesizedKeys;
    QList<ModRepoEntry> synthesized;
    for (const ModRepoEntry& entry : entries) {
        const std::optional<qint64> topicId = catalogThreadTopicId(entry);
        if (!topicId) continue;
        const auto thread = forumIndex.constFind(*topicId);
        // A thread with fewer than two mods has nothing beyond the mod its entry already stands
        // for.
        if (thread == forumIndex.cend() || !thread->llm || thread->llm->mods.size() < 2) continue;
        const QList<ForumLlmMod>& mods = thread->llm->mods;
        // A single main mod is taken to be what the entry stands for, even if their names differ.
        // With two or more mains that cannot be told, so each is judged by its name. For an entry
        // "A" whose thread lists main "A2" and add-on "B", only "B" is added; if "B" were a main
        // too, "A2" would be added as well, unless modNamesMatch pairs it with "A".
        const auto mainCount = std::count_if(mods.cbegin(), mods.cend(),
                                             [](const ForumLlmMod& mod) { return mod.role == LlmModRole::main; });
        for (const ForumLlmMod& mod : mods) {
            const QString key = catalogEntryKey(mod.name);
            if (key.isEmpty() || known.contains(key) || synthesizedKeys.contains(key)) continue;
            if (modNamesMatch(mod.name, entry.name)) continue;
            if (mod.role == LlmModRole::main && mainCount == 1) continue;
            ModRepoEntry addon;
            addon.name = mod.name;
            addon.gameVersionReq = thread->gameVersion ? thread->gameVersion : entry.gameVersionReq;
            addon.authorsList = entry.authorsList;
            // Only the forum address is carried over. The entry's other addresses, such as a
            // direct download, belong to the entry's own mod and would offer the wrong file here.
            addon.urls = QMap<ModUrlType, QString>{{ModUrlType::Forum, entry.getUrls().value(ModUrlType::Forum)}};
            // Marks the entry as split from a thread; the matching and the choice of AI data both
            // test this field.
            addon.partOfThreadTitle = thread->title;
            // Keeps a mod that two threads list, or that one thread lists twice, from being added
            // again.
            synthesizedKeys.insert(key);
            synthesized.append(addon);
        }
    }
    if (synthesized.isEmpty()) return entries;
    return entries + synthesized;
}

const Provider<QList<ModRepoEntry>> modRepoEntriesProvider(QStringLiteral("modRepoEntriesProvider"), [](Ref& ref) {
    const auto& catalog = ref.watch(browseModsNotifierProvider);
    const QList<ModRepoEntry> items = catalog.hasValue() ? catalog.valueOrNull()->items : QList<ModRepoEntry>();
    return withSynthesizedAddonEntries(items, ref.watch(forumDataByTopicId));
});

const Provider<CatalogLinks> catalogLinksProvider(QStringLiteral("catalogLinksProvider"), [](Ref& ref) {
    const QList<ModRepoEntry>& entries = ref.watch(modRepoEntriesProvider);
    const QList<Mod> mods = ref.watch(ModState::mods);
    const auto& records = ref.watch(AppState::modRecordsStore);
    // Until the records have loaded the matching runs without them. Since the store is watched,
    // the links are computed again when it has a value, and an entry may then link to another mod.
    std::optional<ModRecords> loaded;
    if (records.hasValue()) loaded = *records.valueOrNull();
    return CatalogLinks(matchCatalogToInstalled(entries, mods, loaded));
});
