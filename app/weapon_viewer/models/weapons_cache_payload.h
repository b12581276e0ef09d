#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A source's raw weapon data: its weapon_data.csv rows (lower-cased header keys, typed cells),
// its ".wpn" files reduced to the keys the list reads, by folder name and file name
// ("weapons/x.wpn", "wpn/y.wpn"), and its missile projectiles by projectile id.
struct WeaponsRawData {
    QList<Json> rows;
    Json wpnFiles = Json::object();
    Json missileProjectiles = Json::object();

    bool operator==(const WeaponsRawData&) const = default;
};

// MessagePack map of "rows", "wpnFiles" and "missileProjectiles".
QByteArray encodeWeaponsRawData(const WeaponsRawData& data);
// "wpnFiles" and "missileProjectiles" may be absent (empty). Throws HalyxException when the bytes
// are no such map. Safe on any thread.
WeaponsRawData decodeWeaponsRawData(const QByteArray& bytes);
// The same from the map already decoded, with the same checks.
WeaponsRawData weaponsRawDataFromMap(Json map);

// Everything parsed from one source for the weapons domain of the viewer cache.
struct WeaponsCachePayload {
    // "__vanilla__" for the game core, else the variant's zuliId; also the item id.
    QString sourceKey;
    std::optional<QString> csvFilePath;
    // The raw data, gzipped: it is unpacked only while the list is built.
    QByteArray rawData;

    bool operator==(const WeaponsCachePayload&) const = default;
};

// The cache file form keeps the raw data uncompressed (the file as a whole is compressed).
QByteArray encodeWeaponsPayload(const WeaponsCachePayload& payload);
// Throws HalyxException for a payload of another shape ("rawData is not a msgpack map"), so the
// cache treats it as absent and the source is parsed again.
WeaponsCachePayload decodeWeaponsPayload(const QByteArray& bytes);
