#pragma once

// Where one weapon's or ship's data comes from after a merge: whose table row is used, whose
// rows are ignored, which sources changed its side file and in which areas, and the files
// the user may open. Views explain an item's origin from these.

#include "models/merge_source.h"
#include "models/mod_variant.h"
#include "starsector_json/merge/game_data_merge.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One source's part in an item's side file.
struct ModSourceChange {
    QString sourceName;
    // The source is the game core.
    bool isBase = false;
    // First in display order: its values are the ones used for most fields.
    bool isWinner = false;
    // Labels of the areas the source changed; empty for the game core.
    QStringList areas;

    bool operator==(const ModSourceChange&) const = default;
};

struct ItemModSources {
    // False for items made only from files (ship skins).
    bool hasStatsRow = true;
    // The source whose row is used; "Vanilla" when no row source is known.
    QString statsSource;
    // The other sources that define the same row, in merge order.
    QStringList ignoredStatsSources;
    // One per source of the side file, in display order.
    QList<ModSourceChange> changes;

    // The first change's source, or none without changes.
    std::optional<QString> fileWinner() const;

    bool operator==(const ItemModSources&) const = default;
};

// An ordered map from a top-level key of an item type's side file to the label of the area
// it belongs to; an empty label marks a known key of no area (such as the id).
using AreaMap = QList<std::pair<QString, QString>>;

// The item's sources. Equal attributions share one instance for the whole run, so thousands
// of items with the same origin hold one object.
std::shared_ptr<const ItemModSources> buildItemModSources(const AreaMap& areaMap, const QList<MergeSource>& rowSources,
                                                          const TopLevelKeysBySource& topLevelKeysBySource,
                                                          const QList<MergeSource>& fileSources,
                                                          bool hasStatsRow = true);

// The labels of the areas these keys belong to, each once in the area map's order, then
// "other details" when a key is missing from the map.
QStringList mapAreaNames(const QSet<QString>& keys, const AreaMap& areaMap);

// One file that a source contributes to an item, offered to the user to open.
struct ModDataFile {
    QString sourceName;
    // None for the game core.
    std::optional<ModVariant> modVariant;
    QString file;
    // The first file of its list: the one in use, or the one used for most values.
    bool isWinner = false;

    bool operator==(const ModDataFile&) const = default;
};

// A file for each source (in the given order) whose path is set and not empty; the first
// one is the winner.
QList<ModDataFile> collectModDataFiles(const QList<MergeSource>& sources,
                                       const std::function<std::optional<QString>(const MergeSource&)>& pathOf);
