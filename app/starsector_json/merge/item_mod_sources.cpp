/*
 * Builds the record of which sources an item's table row and side file come from, and the list of
 * files a user may open for it. buildItemModSources fills an ItemModSources, naming changed areas
 * through mapAreaNames, and hands it to share, which returns an existing equal instance or stores
 * the new one. The shared table is guarded by a mutex, with a per-thread table in front of it.
 * collectModDataFiles works on its own and shares no state with the rest.
 */
#include "starsector_json/merge/item_mod_sources.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Covers each field that the comparison in share looks at, so equal contents give equal keys. A
// vanilla row without ignored sources or changes gives "true|Vanilla|"; a winning change by A in
// area x adds "|Afalsetrue:x".
QString sharingKey(const ItemModSources& sources) {
    QString key = boolText(sources.hasStatsRow) + QLatin1Char('|') + sources.statsSource + QLatin1Char('|') +
                  sources.ignoredStatsSources.join(QLatin1Char(','));
    for (const ModSourceChange& change : sources.changes) {
        key += QLatin1Char('|') + change.sourceName + boolText(change.isBase) + boolText(change.isWinner) +
               QLatin1Char(':') + change.areas.join(QLatin1Char(','));
    }
    return key;
}

// The shared instances by their key. Names may hold the key's separators, so instances
// under one key are told apart by their contents.
struct SharedItemModSources {
    // Must be held for each access to byKey, since items are built on several threads.
    QMutex mutex;
    QHash<QString, QList<std::shared_ptr<const ItemModSources>>> byKey;
};

SharedItemModSources& sharedItemModSources() {
    // Built on first use; the language makes this initialisation happen once even when several
    // threads arrive together.
    static SharedItemModSources shared;
    return shared;
}

std::shared_ptr<const ItemModSources> share(ItemModSources sources) {
    const QString key = sharingKey(sources);
    // Thousands of items are built side by side: each thread first looks among the shared
    // instances it met before, so most items take no lock. It holds only instances of the
    // shared table, which keeps them all anyway.
    thread_local QHash<QString, QList<std::shared_ptr<const ItemModSources>>> met;
    // Creates an empty list for a new key. The reference stays valid to the end because nothing
    // else is inserted into met during this call.
    QList<std::shared_ptr<const ItemModSources>>& known = met[key];
    for (const auto& candidate : known) {
        if (*candidate == sources) return candidate;
    }
    SharedItemModSources& shared = sharedItemModSources();
    const QMutexLocker lock(&shared.mutex);
    QList<std::shared_ptr<const ItemModSources>>& candidates = shared.byKey[key];
    // Searched again under the lock, because another thread may have added an equal instance that
    // this thread has not met yet.
    for (const auto& candidate : candidates) {
        if (*candidate == sources) {
            known.append(candidate);
            return candidate;
        }
    }
    // The key was computed before this move empties sources. The instance is const because many
    // items, on different threads, may hold it.
    auto instance = std::make_shared<const ItemModSources>(std::move(sources));
    candidates.append(instance);
    known.append(instance);
    return instance;
}

}  // namespace

std::optional<QString> ItemModSources::fileWinner() const {
    if (changes.isEmpty()) return std::nullopt;
    return changes.first().sourceName;
}

QStringList mapAreaNames(const QSet<QString>& keys, const AreaMap& areaMap) {
    QStringList labels;
    for (const auto& [key, label] : areaMap) {
        // The outer loop runs over the area map, not the keys, so the labels come out in a fixed
        // order whatever the set's order. Two keys with the label "X" add it once.
        if (!label.isEmpty() && keys.contains(key) && !labels.contains(label)) labels.append(label);
    }
    // The area table is short: a scan beats hashing it afresh for each of thousands of items.
    const auto known = [&areaMap](const QString& key) {
        return std::any_of(areaMap.cbegin(), areaMap.cend(), [&key](const auto& area) { return area.first == key; });
    };
    // An empty key set passes all_of, so it yields no labels at all. A known key with an empty
    // label adds nothing here either.
    if (!std::all_of(keys.cbegin(), keys.cend(), known)) labels.append(QStringLiteral("other details"));
    return labels;
}

std::shared_ptr<const ItemModSources> buildItemModSources(const AreaMap& areaMap, const QList<MergeSource>& rowSources,
                                                          const TopLevelKeysBySource& topLevelKeysBySource,
                                                          const QList<MergeSource>& fileSources, bool hasStatsRow) {
    ItemModSources sources;
    sources.hasStatsRow = hasStatsRow;
    sources.statsSource = rowSources.isEmpty() ? QStringLiteral("Vanilla") : rowSources.first().name;
    // Starts at 1 because entry 0 supplied the row: for rows from A, B and C, A is the source used
    // and B and C are ignored.
    for (qsizetype i = 1; i < rowSources.size(); ++i) sources.ignoredStatsSources.append(rowSources[i].name);
    const QList<MergeSource> displayOrder = sideFileSourcesInDisplayOrder(fileSources);
    sources.changes.reserve(displayOrder.size());
    for (qsizetype i = 0; i < displayOrder.size(); ++i) {
        const MergeSource& source = displayOrder[i];
        // The first source in display order is marked as the winner even when it is the game core.
        ModSourceChange change{source.name, source.isVanilla, i == 0, {}};
        if (!source.isVanilla) change.areas = mapAreaNames(topLevelKeysBySource.value(source.name), areaMap);
        sources.changes.append(std::move(change));
    }
    return share(std::move(sources));
}

QList<ModDataFile> collectModDataFiles(const QList<MergeSource>& sources,
                                       const std::function<std::optional<QString>(const MergeSource&)>& pathOf) {
    QList<ModDataFile> files;
    for (const MergeSource& source : sources) {
        const std::optional<QString> path = pathOf(source);
        if (!path || path->isEmpty()) continue;
        // files.isEmpty() is read before the append, so sources skipped above do not count: if the
        // first source has no path, the second one's file becomes the winner.
        files.append(ModDataFile{source.name, source.modVariant, *path, files.isEmpty()});
    }
    return files;
}
