#pragma once

// The game's data as the game loads it with the chosen mods: the core plus every mod source,
// merged by three rules.
//  1. Rows and items keyed by an id: the first source in merge order that defines the id wins
//     (a mod over the core; between mods, the one earlier in load order).
//  2. JSON files that several sources ship under one relative path: merged key by key, the
//     core first and the mods after it in load order, so later sources override values and
//     extend lists.
//  3. Weapons and ships: the row chosen by rule 1, joined with the side file (".wpn",
//     ".ship") that declares its id, merged from all sources' copies by rule 2.
// Pure functions over parsed data; sources are given in merge order (mods in load order, the
// core last). Problems go to a LogCollapser and each entry point logs them as one warning.

#include "models/merge_source.h"
#include "starsector_json/log_collapser.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One source's rows or items, in file order.
template <class T>
struct SourceItems {
    QList<T> items;
    MergeSource source;
};

// One source's parsed copy of a JSON file (an object).
struct SourceJson {
    Json json;
    MergeSource source;
};

// All of one source's files of a kind (each a parsed object), by their path relative to the
// source folder.
struct SourceFiles {
    QMap<QString, Json> filesByPath;
    MergeSource source;
};

// An item and the source it was taken from.
template <class T>
struct WinningItem {
    T item;
    MergeSource source;
};

// A row of descriptions.csv and its source.
struct WinningRow {
    Json row;
    MergeSource source;
};

// How many items one source appended to one list.
struct ListContribution {
    int count = 0;
    QString source;  // the source's display name

    bool operator==(const ListContribution&) const = default;
};

// By source display name, the top-level keys of a merged object that the source touched.
using TopLevelKeysBySource = QHash<QString, QSet<QString>>;

// The merge of one JSON file across sources.
struct DeepMergeResult {
    Json merged = Json::object();
    // By list path (the keys from the top joined by "."), the items each source appended, one
    // entry per source in first-contribution order.
    QHash<QString, QList<ListContribution>> listContributions;
    // Who set what. Under the path of an object (empty at the top): its plain values' keys to
    // the source that set them last. Under a list's path: its appended text items to the
    // source that appended them.
    QHash<QString, QHash<QString, QString>> valueSources;
    // The sources that took part, in the order applied (the core first).
    QList<MergeSource> sources;

    // Every key a source set at the top level, plus the first path segment of every other
    // value and list it set.
    TopLevelKeysBySource topLevelKeysBySource() const;

    // The result of merging nothing.
    static const DeepMergeResult& empty();

    bool operator==(const DeepMergeResult&) const = default;
};

// A merged file and its path relative to the source folders.
struct MergedFile {
    DeepMergeResult file;
    QString path;
};

// One weapon or ship: the winning row and the side file that declares its id.
struct MergedSpec {
    QString id;  // the row's id, trimmed
    Json row;
    MergeSource rowSource;
    // None when no side file declares the id.
    std::optional<Json> fileJson;
    // The last source applied to the side file: the one whose values won.
    std::optional<MergeSource> fileSource;
    std::optional<QString> filePath;
    // Every source whose rows define the id, in merge order (the winner first).
    QList<MergeSource> rowSources;
    QList<MergeSource> fileSources;
    TopLevelKeysBySource topLevelKeysBySource;
};

// ---- Entry points: each collects its problems and logs them once under its label ----------

// Rule 1 over any items ("Merging items"). `idOf` gives an item's id (none or empty: skipped).
template <class T, class IdOf>
QList<T> mergeById(const QList<SourceItems<T>>& sources, IdOf idOf);

// Rule 1 over rows of descriptions.csv keyed by "id" and "type" ("Merging descriptions.csv").
QList<WinningRow> mergeDescriptions(const QList<SourceItems<Json>>& sources);

// Rule 3: rows of weapon_data.csv with the ".wpn" files declaring "id" ("Merging weapons").
QList<MergedSpec> mergeWeapons(const QList<SourceItems<Json>>& rows, const QList<SourceFiles>& files);
// Rule 3: rows of ship_data.csv with the ".ship" files declaring "hullId" ("Merging ships").
QList<MergedSpec> mergeShips(const QList<SourceItems<Json>>& rows, const QList<SourceFiles>& files);
// The same, giving up the inputs: rows and files move into the result instead of being copied.
QList<MergedSpec> mergeWeapons(QList<SourceItems<Json>>&& rows, QList<SourceFiles>&& files);
QList<MergedSpec> mergeShips(QList<SourceItems<Json>>&& rows, QList<SourceFiles>&& files);

// Rule 2 per relative path, in order of first appearance.
QList<MergedFile> mergeShipSkins(const QList<SourceFiles>& sources);  // "Merging ship skins"
// The same, giving up the files: their values move into the result instead of being copied.
QList<MergedFile> mergeShipSkins(QList<SourceFiles>&& sources);
QList<MergedFile> mergeFactions(const QList<SourceFiles>& sources);   // "Merging factions"

// Rule 2 over one file: "data/world/factions/default_ship_roles.json", "data/config/
// hull_styles.json", "data/config/engine_styles.json", and the mods' "data/config/halyx.json"
// plus the caller's built-in entry.
DeepMergeResult mergeShipRoles(const QList<SourceJson>& sources);       // "Merging ship roles"
DeepMergeResult mergeHullStyles(const QList<SourceJson>& sources);      // "Merging hull styles"
DeepMergeResult mergeEngineStyles(const QList<SourceJson>& sources);    // "Merging engine styles"
DeepMergeResult mergeHalyxModConfig(const QList<SourceJson>& sources);  // "Merging Halyx mod config"

// ---- The steps, with the collapser given -------------------------------------------------

// "[<source>] duplicate <noun> key "<key>" in one source; keeping the first and ignoring the rest."
QString duplicateKeyMessage(const QString& sourceName, const QString& noun, const QString& key);

// Rule 1: the first source that has a key wins; within one source a repeated key keeps the
// first item and is reported. Winners in the order their keys were first stored.
template <class T, class KeyOf>
QList<WinningItem<T>> mergeFirstSourceWins(const QList<SourceItems<T>>& sources, KeyOf keyOf, const QString& noun,
                                           LogCollapser& collapser) {
    QList<WinningItem<T>> winners;
    QSet<QString> stored;
    QSet<QString> seenInSource;
    for (const SourceItems<T>& source : sources) {
        seenInSource.clear();
        for (const T& item : source.items) {
            const std::optional<QString> key = keyOf(item);
            if (!key || key->isEmpty()) continue;
            if (seenInSource.contains(*key)) {
                collapser.add(duplicateKeyMessage(source.source.name, noun, *key));
                continue;
            }
            seenInSource.insert(*key);
            if (stored.contains(*key)) continue;
            stored.insert(*key);
            winners.append(WinningItem<T>{item, source.source});
        }
    }
    return winners;
}

// The row's values in these columns as trimmed texts (absent or null as ""), joined with
// " | "; none when all are empty.
std::optional<QString> csvKey(const Json& row, const QStringList& columns);

// Rule 2 over one file: the core's copy first, then the others in the given order.
DeepMergeResult deepMerge(const QList<SourceJson>& sources, LogCollapser& collapser);

// Rule 2 per relative path: each path gathers the copies of the sources that have it, in
// source order. Paths in order of first appearance.
QList<MergedFile> mergeFilesByPath(const QList<SourceFiles>& sources, LogCollapser& collapser);
// The same, giving up the files: their values move into the result instead of being copied.
QList<MergedFile> mergeFilesByPath(QList<SourceFiles>&& sources, LogCollapser& collapser);

// Each source's paths sorted as plain texts, sources in order, each path at its first
// appearance: the earliest source with a path decides its place.
QStringList pathsInResolutionOrder(const QList<SourceFiles>& sources);

// Rule 3. `idKey` is the key inside a side file that declares the id; `fileKind` (".wpn")
// and `noun` ("weapon") name things in messages.
QList<MergedSpec> mergeSpecs(LogCollapser& collapser, const QList<SourceItems<Json>>& rows, const QString& idKey,
                             const QString& fileKind, const QList<SourceFiles>& files, const QString& noun);
// The same, giving up the rows and files, which move into the result instead of being copied.
QList<MergedSpec> mergeSpecs(LogCollapser& collapser, QList<SourceItems<Json>>&& rows, const QString& idKey,
                             const QString& fileKind, QList<SourceFiles>&& files, const QString& noun);

// ---- Templates -------------------------------------------------------------------------

template <class T, class IdOf>
QList<T> mergeById(const QList<SourceItems<T>>& sources, IdOf idOf) {
    LogCollapser collapser;
    QList<WinningItem<T>> winners = mergeFirstSourceWins(
        sources, [&idOf](const T& item) -> std::optional<QString> { return idOf(item); }, QStringLiteral("items"),
        collapser);
    collapser.flush(QStringLiteral("Merging items"));
    QList<T> items;
    items.reserve(winners.size());
    for (WinningItem<T>& winner : winners) items.append(std::move(winner.item));
    return items;
}
