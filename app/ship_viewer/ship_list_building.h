#pragma once

// The ship list: the per-source payloads merged into one Ship per hull (a ship_data.csv row
// joined with its ".ship" file), then one per skin resolved onto a hull. Pure functions; the
// provider that runs them is in ship_manager.h.

#include "models/merge_source.h"
#include "ship_viewer/models/ship.h"
#include "ship_viewer/models/ships_cache_payload.h"
#include "starsector_json/log_collapser.h"
#include "starsector_json/merge/game_data_merge.h"
#include "starsector_json/merge/game_file_resolver.h"
#include "starsector_json/merge/item_mod_sources.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

// Which areas of a hull a ".ship" or ".skin" key belongs to, for the sources line.
const AreaMap& shipAreaLabels();

// The hulls in merge order, then the skins in the order they resolved. A source whose raw
// data does not decode is skipped with a warning; a hull or skin that fails is left out and
// reported once per build under "Building ships".
QList<Ship> buildShips(const QList<ShipsCachePayload>& payloads, const QList<MergeSource>& sources,
                       GameFileResolver& resolver);

// A sprite path as the game would find it.
using SpriteResolver = std::function<std::optional<QString>(const std::optional<QString>&)>;

// One merged hull; none, with its message in `failures`, when it cannot be built.
std::optional<Ship> buildHull(MergedSpec item, const std::optional<QString>& csvFile, LogCollapser& failures,
                              const SpriteResolver& resolveSprite, const QList<ModDataFile>& csvFiles,
                              const QList<ModDataFile>& dataFiles);

// How buildHullFromMsgpackRow ended: the hull built, failed (its message in `failures`), or
// left to buildHull with the item untouched.
enum class StraightHull { built, failed, leftToJson };

// buildHull for a hull whose "ship_data.csv" row is kept as its MessagePack map `rowBytes`
// (`item.row` need hold no more than its id): the row read straight, the ".ship" file's entries
// read over it and the sprite found last, giving the hull, or the failure, buildHull gives for
// the decoded row. Where the row or the file holds a form only buildHull reads alike (values
// the straight reading leaves to the JSON one, keys alike but for their letter case, nulls),
// it is left to buildHull, which the caller then gives the decoded row.
StraightHull buildHullFromMsgpackRow(MergedSpec& item, std::string_view rowBytes, const std::optional<QString>& csvFile,
                                     LogCollapser& failures, const SpriteResolver& resolveSprite,
                                     const QList<ModDataFile>& csvFiles, const QList<ModDataFile>& dataFiles,
                                     std::optional<Ship>& built);

// The list as CSV: the first ship's keys (without the data file lists) as the header, a row
// per ship, every line ended by "\r\n". Cells a spreadsheet would run as formulas are
// neutralised. An empty list gives the empty text.
QString shipsAsCsv(const QList<Ship>& ships);
