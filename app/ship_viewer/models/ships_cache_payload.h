#pragma once

#include "ship_viewer/models/ship_variant.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// A source's raw hull data: its "ship_data.csv" rows (lower-cased header keys, typed cells),
// its ".ship" objects by file name and its ".skin" objects by path below "data/hulls/skins",
// each object with "_dataFile" and without null entries.
struct ShipsRawData {
    QList<Json> rows;
    Json shipFiles = Json::object();
    Json skinFiles = Json::object();

    bool operator==(const ShipsRawData&) const = default;
};

// MessagePack map of "rows", "shipFiles" and "skinFiles".
QByteArray encodeShipsRawData(const ShipsRawData& data);
// Throws HalyxException when the bytes are no such map. Safe on any thread.
ShipsRawData decodeShipsRawData(const QByteArray& bytes);
// The same, for the list build, except that each ".ship" object's "weaponSlots" list of maps
// stays as its MessagePack bytes (a binary value), which the build reads straight into slots.
ShipsRawData decodeShipsRawDataKeepingSlots(const QByteArray& bytes);
// The same; with `keptRows` (not null), each row that is a plain map (text keys of ASCII without capitals, values
// of null, true/false, numbers or texts) stays as its MessagePack bytes too, for the build to
// read straight: its place in `rows` holds only its "id" entry, if it has one, and its bytes
// (a view into `bytes`, which must outlive them) are at the same place in `keptRows`. Other
// rows are decoded whole, with an empty view; no rows kept leaves `keptRows` empty.
ShipsRawData decodeShipsRawDataKeepingSlots(const QByteArray& bytes, std::vector<std::string_view>* keptRows);
// A "weaponSlots" value as decodeShipsRawData gives it: kept bytes are decoded, anything else
// is the value itself.
Json shipWeaponSlotsAsJson(const Json& slots);

// Everything parsed from one source for the ships domain of the viewer cache.
struct ShipsCachePayload {
    // "__vanilla__" for the game core, else the variant's zuliId; also the item id.
    QString sourceKey;
    std::optional<QString> csvFilePath;
    // Only the variants that name at least one station module.
    QMap<QString, ShipVariant> moduleVariants;
    // Every variant id of the source with its hull id.
    QMap<QString, QString> hullIdMap;
    // The raw data, gzipped: it is unpacked only while the list is built.
    QByteArray rawData;

    bool operator==(const ShipsCachePayload&) const = default;
};

// The cache file form keeps the raw data uncompressed (the file as a whole is compressed).
QByteArray encodeShipsPayload(const ShipsCachePayload& payload);
// Throws HalyxException for a payload of another shape, so the cache treats it as absent.
ShipsCachePayload decodeShipsPayload(const QByteArray& bytes);
