#include "ship_viewer/ship_list_building.h"

#include "compression/squeeze.h"
#include "mod_manager/homebrew_grid/oxle_grid_csv.h"
#include "ship_viewer/ship_skin_resolution.h"
#include "starsector_json/game_csv.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/background_pool.h"
#include "utils/store/msgpack.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

// One source's decoded raw data.
struct ShipListSourceData {
    const ShipsCachePayload* payload = nullptr;
    // The unpacked raw data, which the kept rows' bytes point into.
    QByteArray unpacked;
    std::optional<ShipsRawData> raw;
    std::vector<std::string_view> keptRows;
    // The bytes of each id's first row, when that row was kept as its bytes.
    QHash<QString, std::string_view> keptRowsById;
    std::exception_ptr decodeError;
    // The "_dataFile" of each ship and skin file, by its key.
    QHash<QString, QString> shipDataFiles;
    QHash<QString, QString> skinDataFiles;
};

// The files by key, moved out of the decoded data (it serves this build alone).
QMap<QString, Json> shipListTakeFiles(Json& files, QHash<QString, QString>& dataFiles) {
    QMap<QString, Json> byName;
    for (auto& [name, object] : files.items()) {
        const QString key = fromStd(name);
        if (const auto dataFile = object.find("_dataFile"); dataFile != object.end() && dataFile->is_string()) {
            dataFiles.insert(key, fromStd(dataFile->get_ref<const std::string&>()));
        }
        // QMap::insert would copy the object: assigning moves it.
        byName[key] = std::move(object);
    }
    return byName;
}

std::optional<QString> shipListDataFileOf(const QHash<QString, ShipListSourceData>& data, const MergeSource& source,
                                          QHash<QString, QString> ShipListSourceData::*dataFiles, const QString& key) {
    const auto found = data.constFind(source.key);
    if (found == data.cend()) return std::nullopt;
    const auto dataFile = ((*found).*dataFiles).constFind(key);
    if (dataFile == ((*found).*dataFiles).cend()) return std::nullopt;
    return *dataFile;
}

// The bytes of the hull's winning row when they were kept; empty when the row is decoded.
std::string_view shipListKeptRowOf(const QHash<QString, ShipListSourceData>& data, const MergedSpec& item) {
    const auto found = data.constFind(item.rowSource.key);
    if (found == data.cend()) return {};
    return found->keptRowsById.value(item.id);
}

std::optional<QString> shipListTakeDataFile(Json& object) {
    const auto found = object.find("_dataFile");
    if (found == object.end()) return std::nullopt;
    std::optional<QString> path;
    if (found->is_string()) path = fromStd(found->get_ref<const std::string&>());
    object.erase(found);
    return path;
}

std::optional<QString> shipListSpriteName(const Json& map) {
    const auto found = map.find("spriteName");
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        throw RecordMappingException(QStringLiteral("spriteName is no text: ") + jsonTextForm(*found));
    }
    return fromStd(found->get_ref<const std::string&>());
}

QString shipCsvCell(const Json& value) {
    if (value.is_null()) return QString();
    return escapeCsvValue(neutralizeCsvFormula(jsonTextForm(value)));
}

// The "weaponSlots" of a ".ship" file moved out of it; fails on a list holding anything but
// slot maps. None when the file has no such list (a value of another kind is dropped).
std::optional<Json> shipListTakeSlotList(Json& file) {
    const auto slotList = file.find("weaponSlots");
    if (slotList == file.end()) return std::nullopt;
    Json list = std::move(*slotList);
    file.erase(slotList);
    if (list.is_array()) {
        for (const Json& slot : list) {
            if (!slot.is_object()) {
                throw RecordMappingException(QStringLiteral("a weapon slot is no object: ") + jsonTextForm(slot));
            }
        }
        return list;
    }
    // A list of slot maps kept as its bytes, read straight below.
    if (list.is_binary()) return list;
    return std::nullopt;
}

// A kept slot list read straight into slots; the entry is then cleared, or decoded for the
// map reading when the straight reading gave up.
std::optional<QList<ShipWeaponSlot>> shipListReadKeptSlots(Json& lowered) {
    const auto kept = lowered.find("weaponslots");
    if (kept == lowered.end() || !kept->is_binary()) return std::nullopt;
    std::optional<QList<ShipWeaponSlot>> slotValues = ShipWeaponSlot::listFromMsgpack(kept->get_binary());
    *kept = slotValues ? Json(nullptr) : shipWeaponSlotsAsJson(*kept);
    return slotValues;
}

void shipListFinishHull(Ship& ship, MergedSpec& item, const std::optional<QString>& csvFile,
                        const std::optional<QString>& dataFile, const QList<ModDataFile>& csvFiles,
                        const QList<ModDataFile>& dataFiles) {
    ship.setModVariant(item.rowSource.modVariant);
    if (item.fileSource) ship.spriteModVariant = item.fileSource->modVariant;
    ship.modSources =
        buildItemModSources(shipAreaLabels(), item.rowSources, item.topLevelKeysBySource, item.fileSources);
    ship.csvFile = csvFile;
    ship.dataFile = dataFile;
    ship.csvFiles = csvFiles;
    ship.dataFiles = dataFiles;
}

QString shipListFailure(const MergedSpec& item, const std::exception& error) {
    return QLatin1Char('[') + item.rowSource.name + QStringLiteral("] \"") + item.id + QStringLiteral("\": ") +
           QString::fromUtf8(error.what());
}

// Whether the hull's ".ship" file can be read over its row as buildHull reads the two joined:
// each key once whatever its letter case (key case decides nothing then), ASCII keys, no null
// value, a text or no "spriteName" and slot lists of maps only. Looked at without a change.
bool shipListFileReadsOverRow(const Json& file) {
    std::vector<std::string> lowered;
    lowered.reserve(file.size());
    for (const auto& [key, value] : file.items()) {
        if (key == "_dataFile") continue;
        if (value.is_null()) return false;
        std::string lower = key;
        for (char& c : lower) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        lowered.push_back(std::move(lower));
        if (key == "spriteName" && !value.is_string()) return false;
        if (key == "weaponSlots") {
            if (value.is_array()) {
                for (const Json& slot : value) {
                    if (!slot.is_object()) return false;
                }
            } else if (!value.is_binary()) {
                return false;
            }
        }
    }
    std::sort(lowered.begin(), lowered.end());
    return std::adjacent_find(lowered.cbegin(), lowered.cend()) == lowered.cend();
}

}  // namespace

const AreaMap& shipAreaLabels() {
    static const AreaMap labels{
        {QStringLiteral("spriteName"), QStringLiteral("sprite")},
        {QStringLiteral("style"), QStringLiteral("style")},
        {QStringLiteral("hullName"), QStringLiteral("name")},
        {QStringLiteral("hullSize"), QStringLiteral("hull size")},
        {QStringLiteral("weaponSlots"), QStringLiteral("weapon slots")},
        {QStringLiteral("engineSlots"), QStringLiteral("engines")},
        {QStringLiteral("builtInMods"), QStringLiteral("built-in hullmods")},
        {QStringLiteral("builtInWeapons"), QStringLiteral("built-in weapons")},
        {QStringLiteral("builtInWings"), QStringLiteral("built-in wings")},
        {QStringLiteral("hullId"), QString()},
        {QStringLiteral("bounds"), QStringLiteral("outline")},
        {QStringLiteral("shieldCenter"), QStringLiteral("shield")},
        {QStringLiteral("shieldRadius"), QStringLiteral("shield")},
        {QStringLiteral("center"), QStringLiteral("center point")},
        {QStringLiteral("collisionRadius"), QStringLiteral("collision size")},
        {QStringLiteral("width"), QStringLiteral("size")},
        {QStringLiteral("height"), QStringLiteral("size")},
        {QStringLiteral("viewOffset"), QStringLiteral("view offset")},
        {QStringLiteral("moduleAnchor"), QStringLiteral("module anchor")},
        {QStringLiteral("_dataFile"), QString()},
    };
    return labels;
}

std::optional<Ship> buildHull(MergedSpec item, const std::optional<QString>& csvFile, LogCollapser& failures,
                              const SpriteResolver& resolveSprite, const QList<ModDataFile>& csvFiles,
                              const QList<ModDataFile>& dataFiles) {
    try {
        Json map = item.row.is_object() ? std::move(item.row) : Json::object();
        std::optional<QString> dataFile;
        if (item.fileJson && item.fileJson->is_object()) {
            Json file = std::move(*item.fileJson);
            dataFile = shipListTakeDataFile(file);
            if (std::optional<Json> slotList = shipListTakeSlotList(file)) map["weaponSlots"] = std::move(*slotList);
            assignKeys(map, std::move(file));
        }
        map["spriteFile"] = optionalTextToJson(resolveSprite(shipListSpriteName(map)));

        Json lowered = lowerCaseKeys(std::move(map));
        std::optional<QList<ShipWeaponSlot>> slotValues = shipListReadKeptSlots(lowered);
        Ship ship = Ship::fromMap(lowered);
        if (slotValues) ship.weaponSlots = std::move(*slotValues);
        shipListFinishHull(ship, item, csvFile, dataFile, csvFiles, dataFiles);
        return ship;
    } catch (const std::exception& error) {
        failures.add(shipListFailure(item, error));
        return std::nullopt;
    }
}

StraightHull buildHullFromMsgpackRow(MergedSpec& item, std::string_view rowBytes, const std::optional<QString>& csvFile,
                                     LogCollapser& failures, const SpriteResolver& resolveSprite,
                                     const QList<ModDataFile>& csvFiles, const QList<ModDataFile>& dataFiles,
                                     std::optional<Ship>& built) {
    Json* const file = item.fileJson && item.fileJson->is_object() ? &*item.fileJson : nullptr;
    if (file && !shipListFileReadsOverRow(*file)) return StraightHull::leftToJson;
    Ship ship;
    try {
        const QByteArray view = QByteArray::fromRawData(rowBytes.data(), static_cast<qsizetype>(rowBytes.size()));
        MsgpackReader reader(view);
        if (!Ship::readMapFromMsgpack(reader, ship) || !reader.atEnd()) return StraightHull::leftToJson;
    } catch (const MsgpackException&) {
        return StraightHull::leftToJson;
    }
    try {
        std::optional<QString> dataFile;
        std::optional<QString> spriteName;
        if (file) {
            dataFile = shipListTakeDataFile(*file);
            spriteName = shipListSpriteName(*file);
            std::optional<Json> slotList = shipListTakeSlotList(*file);
            Json lowered = lowerCaseKeys(std::move(*file));
            if (slotList) lowered["weaponslots"] = std::move(*slotList);
            std::optional<QList<ShipWeaponSlot>> slotValues = shipListReadKeptSlots(lowered);
            ship.readMapOver(lowered);
            if (slotValues) ship.weaponSlots = std::move(*slotValues);
        }
        ship.spriteFile = resolveSprite(spriteName);
        shipListFinishHull(ship, item, csvFile, dataFile, csvFiles, dataFiles);
        built = std::move(ship);
        return StraightHull::built;
    } catch (const std::exception& error) {
        failures.add(shipListFailure(item, error));
        return StraightHull::failed;
    }
}

QList<Ship> buildShips(const QList<ShipsCachePayload>& payloads, const QList<MergeSource>& sources,
                       GameFileResolver& resolver) {
    if (payloads.isEmpty()) return {};
    QHash<QString, ShipListSourceData> data;
    for (const ShipsCachePayload& payload : payloads) data[payload.sourceKey].payload = &payload;
    // Unpacked once per source and build, the sources side by side (the decoding shares
    // nothing); a source outside the list is not unpacked at all.
    QList<ShipListSourceData*> toDecode;
    for (const MergeSource& source : sources) {
        auto found = data.find(source.key);
        if (found != data.end() && !toDecode.contains(&*found)) toDecode.append(&*found);
    }
    QtConcurrent::blockingMap(&backgroundPool(), toDecode, [](ShipListSourceData* source) {
        try {
            source->unpacked = unsqueeze(source->payload->rawData);
            source->raw = decodeShipsRawDataKeepingSlots(source->unpacked, &source->keptRows);
            // The merge takes each id's first row in a source: only that row's bytes are read.
            if (!source->keptRows.empty()) {
                QSet<QString> ids;
                for (qsizetype row = 0; row < source->raw->rows.size(); ++row) {
                    const std::optional<QString> id = csvKey(source->raw->rows[row], {QStringLiteral("id")});
                    if (!id || ids.contains(*id)) continue;
                    ids.insert(*id);
                    const std::string_view bytes = source->keptRows[std::size_t(row)];
                    if (!bytes.empty()) source->keptRowsById.insert(*id, bytes);
                }
            }
        } catch (...) {
            source->decodeError = std::current_exception();
        }
    });
    for (const ShipListSourceData* source : toDecode) {
        if (!source->decodeError) continue;
        Fimber::w(QStringLiteral("Skipping ships from ") + source->payload->sourceKey +
                      QStringLiteral(": raw data would not decode."),
                  source->decodeError, stackTraceOfException(source->decodeError));
    }
    // A ".ship" file that several sources ship is merged key by key, its slot lists joined:
    // their slots are decoded for the merge, the others read straight from their bytes.
    QHash<std::string, int> shipFileCopies;
    for (const MergeSource& source : sources) {
        const auto found = data.constFind(source.key);
        if (found == data.cend() || !found->raw) continue;
        for (const auto& [name, file] : found->raw->shipFiles.items()) ++shipFileCopies[name];
    }
    // The merge inputs in source order; each source's files are keyed by path on their own, the
    // sources side by side. A source listed twice gives its data the first time only.
    QList<SourceItems<Json>> rows;
    QList<SourceFiles> shipFiles;
    QList<SourceFiles> skinFiles;
    std::vector<ShipListSourceData*> owners;
    QSet<const ShipListSourceData*> given;
    for (const MergeSource& source : sources) {
        const auto found = data.find(source.key);
        if (found == data.end() || !found->raw) continue;
        rows.append(SourceItems<Json>{{}, source});
        shipFiles.append(SourceFiles{{}, source});
        skinFiles.append(SourceFiles{{}, source});
        const bool first = !given.contains(&*found);
        given.insert(&*found);
        owners.push_back(first ? &*found : nullptr);
    }
    std::vector<qsizetype> places(owners.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<qsizetype>(i);
    // Written through the pointers, so no source touches the lists' sharing.
    SourceItems<Json>* const rowsOut = rows.data();
    SourceFiles* const shipFilesOut = shipFiles.data();
    SourceFiles* const skinFilesOut = skinFiles.data();
    // A slot list that will not decode fails the build as it would one source after another.
    std::vector<std::exception_ptr> errors(owners.size());
    QtConcurrent::blockingMap(&backgroundPool(), places, [&](qsizetype place) {
        ShipListSourceData* const own = owners[static_cast<std::size_t>(place)];
        if (!own) return;
        try {
            for (auto& [name, file] : own->raw->shipFiles.items()) {
            if (shipFileCopies.value(name) < 2) continue;
            if (const auto slotValues = file.find("weaponSlots"); slotValues != file.end() && slotValues->is_binary()) {
                *slotValues = shipWeaponSlotsAsJson(*slotValues);
            }
        }
        } catch (...) {
            errors[static_cast<std::size_t>(place)] = std::current_exception();
            return;
        }
        rowsOut[place].items = std::move(own->raw->rows);
        shipFilesOut[place].filesByPath = shipListTakeFiles(own->raw->shipFiles, own->shipDataFiles);
        skinFilesOut[place].filesByPath = shipListTakeFiles(own->raw->skinFiles, own->skinDataFiles);
    });
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
    qsizetype skinFileCount = 0;
    for (const SourceFiles& source : std::as_const(skinFiles)) skinFileCount += source.filesByPath.size();
    const auto csvPathOf = [&data](const MergeSource& source) -> std::optional<QString> {
        const auto found = data.constFind(source.key);
        return found == data.cend() ? std::nullopt : found->payload->csvFilePath;
    };
    LogCollapser failures;
    // Each winning row gives a hull at most: their places are made while the merge runs, and
    // trimmed to the hulls built.
    qsizetype rowCount = 0;
    for (const SourceItems<Json>& source : std::as_const(rows)) rowCount += source.items.size();
    QList<Ship> ships;
    QFuture<void> placing = QtConcurrent::run(&backgroundPool(), [&ships, rowCount, skinFileCount] {
        ships.reserve(rowCount + skinFileCount);
        ships.resize(rowCount);
    });
    QList<MergedSpec> merged;
    try {
        merged = mergeShips(std::move(rows), std::move(shipFiles));
    } catch (...) {
        placing.waitForFinished();
        throw;
    }
    placing.waitForFinished();
    // The hulls are independent of one another: built in runs side by side, each into its place
    // in the list, their failures reported in merge order.
    struct HullRun {
        qsizetype begin = 0;
        qsizetype end = 0;
        LogCollapser failures;
    };
    constexpr qsizetype hullsPerRun = 128;
    std::vector<HullRun> runs;
    for (qsizetype begin = 0; begin < merged.size(); begin += hullsPerRun) {
        runs.push_back(HullRun{begin, std::min(begin + hullsPerRun, merged.size()), {}});
    }
    std::vector<char> placed(static_cast<std::size_t>(merged.size()), 0);
    // Taken and written through the pointers, so no run touches the lists' sharing.
    MergedSpec* const items = merged.data();
    Ship* const hulls = ships.data();
    // Thousands of sprites are looked up: each through one index, not one per source.
    const std::shared_ptr<const GraphicsWinners> winners = graphicsWinnersOf(resolver.sources());
    QtConcurrent::blockingMap(&backgroundPool(), runs, [&](HullRun& run) {
        // A resolver is one thread's: each run has its own over the same sources, which
        // answers alike (sprites come from the sources' image indexes).
        GameFileResolver own(resolver.sources(), winners);
        const SpriteResolver resolveSprite = [&own](const std::optional<QString>& sprite) {
            return own.resolve(sprite);
        };
        for (qsizetype index = run.begin; index < run.end; ++index) {
            MergedSpec& item = items[index];
            const std::optional<QString> csvFile = csvPathOf(item.rowSource);
            const QList<ModDataFile> csvFiles = collectModDataFiles(item.rowSources, csvPathOf);
            const QString fileKey = item.filePath.value_or(QString());
            const QList<ModDataFile> dataFiles =
                collectModDataFiles(sideFileSourcesInDisplayOrder(item.fileSources), [&](const MergeSource& source) {
                    return shipListDataFileOf(data, source, &ShipListSourceData::shipDataFiles, fileKey);
                });
            const std::string_view keptRow = shipListKeptRowOf(data, item);
            if (!keptRow.empty()) {
                std::optional<Ship> built;
                const StraightHull straight = buildHullFromMsgpackRow(item, keptRow, csvFile, run.failures,
                                                                      resolveSprite, csvFiles, dataFiles, built);
                if (straight == StraightHull::built) {
                    hulls[index] = std::move(*built);
                    placed[static_cast<std::size_t>(index)] = 1;
                }
                if (straight != StraightHull::leftToJson) continue;
                item.row = decodeMsgpack(QByteArray::fromRawData(keptRow.data(), qsizetype(keptRow.size())));
            }
            if (auto hull = buildHull(std::move(item), csvFile, run.failures, resolveSprite, csvFiles, dataFiles)) {
                hulls[index] = std::move(*hull);
                placed[static_cast<std::size_t>(index)] = 1;
            }
        }
    });
    // The places of hulls that failed, and those left over, close up.
    qsizetype kept = 0;
    for (qsizetype index = 0; index < merged.size(); ++index) {
        if (!placed[static_cast<std::size_t>(index)]) continue;
        if (kept != index) hulls[kept] = std::move(hulls[index]);
        ++kept;
    }
    ships.resize(kept);
    for (const HullRun& run : runs) failures.addAll(run.failures);
    runs.clear();
    QList<MergedFile> skins = mergeShipSkins(std::move(skinFiles));
    QList<PendingSkin> pending;
    pending.reserve(skins.size());
    for (MergedFile& skin : skins) {
        std::optional<ModVariant> variant;
        if (!skin.file.sources.isEmpty()) variant = skin.file.sources.constLast().modVariant;
        // Only the sources and keys of the merge are read below: its object moves on.
        pending.append(PendingSkin{skin.path, std::move(skin.file.merged), std::move(variant)});
    }
    QList<ResolvedSkin> resolved = resolveSkins(
        pending, ships, [&resolver](const std::optional<QString>& sprite) { return resolver.resolve(sprite); },
        [&failures](const QString& message) { failures.add(message); });
    // Each skin's sources are gathered on its own, in runs side by side.
    constexpr qsizetype skinsPerRun = 128;
    std::vector<std::pair<qsizetype, qsizetype>> skinRuns;
    for (qsizetype begin = 0; begin < resolved.size(); begin += skinsPerRun) {
        skinRuns.emplace_back(begin, std::min(begin + skinsPerRun, resolved.size()));
    }
    // Written through the pointer, so no run touches the list's sharing.
    ResolvedSkin* const resolvedSkins = resolved.data();
    const MergedFile* const mergedSkins = skins.constData();
    QtConcurrent::blockingMap(&backgroundPool(), skinRuns, [&](const std::pair<qsizetype, qsizetype>& run) {
        for (qsizetype index = run.first; index < run.second; ++index) {
            Ship& ship = resolvedSkins[index].ship;
            const MergedFile& skin = mergedSkins[resolvedSkins[index].pendingIndex];
            ship.modSources =
                buildItemModSources(shipAreaLabels(), {}, skin.file.topLevelKeysBySource(), skin.file.sources, false);
            ship.dataFiles =
                collectModDataFiles(sideFileSourcesInDisplayOrder(skin.file.sources), [&](const MergeSource& source) {
                    return shipListDataFileOf(data, source, &ShipListSourceData::skinDataFiles, skin.path);
                });
        }
    });
    for (ResolvedSkin& entry : resolved) ships.append(std::move(entry.ship));
    failures.flush(QStringLiteral("Building ships"), LogCollapserFlushOptions{false, QStringLiteral("failure")});
    // What the build leaves takes a while to free: another thread does it once the list is
    // done, so it never competes with the build.
    backgroundPool().start([rows = std::move(rows), shipFiles = std::move(shipFiles), merged = std::move(merged),
                            data = std::move(data), skins = std::move(skins), pending = std::move(pending),
                            resolved = std::move(resolved)]() mutable {
        rows.clear();
        shipFiles.clear();
        merged.clear();
        resolved.clear();
        pending.clear();
        skins.clear();
        data.clear();
    });
    return ships;
}

QString shipsAsCsv(const QList<Ship>& ships) {
    if (ships.isEmpty()) return QString();
    QList<std::string> keys;
    const Json firstMap = ships.first().toMap();
    for (const auto& [key, value] : firstMap.items()) {
        if (key != "datafiles" && key != "csvfiles") keys.append(key);
    }
    QString csv;
    QStringList cells;
    cells.reserve(keys.size());
    for (const std::string& key : keys) cells.append(escapeCsvValue(neutralizeCsvFormula(fromStd(key))));
    csv += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Ship& ship : ships) {
        const Json map = ship.toMap();
        cells.clear();
        for (const std::string& key : keys) {
            const auto found = map.find(key);
            cells.append(found == map.end() ? QString() : shipCsvCell(*found));
        }
        csv += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return csv;
}
