#pragma once

// Reading one source (the game core or a mod folder) for the weapons domain of the viewer
// cache. Messages name the source by `label`: the mod's name, else its id, "Vanilla" for the
// core.

#include "utils/json.h"
#include "viewer_cache/cache_fingerprint.h"
#include "weapon_viewer/models/weapons_cache_payload.h"

#include <QString>
#include <QStringList>

#include <optional>

struct WeaponScanResult {
    // None when the source has neither a row nor a ".wpn" file.
    std::optional<WeaponsCachePayload> payload;
    QStringList errors;
    QStringList infos;
};

// The source's weapon_data.csv rows, the ".wpn" files directly in "data/weapons" and
// "data/shipsystems/wpn" (a subfolder's are not the game's; the ending is matched exactly) and
// the missile ".proj" files at any depth below "data/weapons" and "data/shipsystems/proj";
// every listing and file read goes to `recorder`. A file that fails is reported and skipped.
WeaponScanResult scanWeaponsFolder(const QString& folder, const QString& sourceKey, const QString& label,
                                   ParseRecorder& recorder);

// The missile projectiles of one source by id; a file that fails is skipped without a word.
Json indexMissileProjectiles(const QString& folder, ParseRecorder& recorder);

// A list's numbers: numbers as reals, other entries as trimmed text read as a whole or real
// number, entries that read as neither left out. None for no list or no number.
std::optional<Json> weaponNumberList(const Json& value);
