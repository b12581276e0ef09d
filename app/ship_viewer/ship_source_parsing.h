#pragma once

#include "ship_viewer/models/ships_cache_payload.h"
#include "utils/json.h"
#include "viewer_cache/cache_fingerprint.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Reading one source (the game core or a mod folder) for the ships domain of the viewer cache.
// Messages name the source by `label`: the mod's name, else its id, "Vanilla" for the core.

// The hull data of one source.
struct ShipScanResult {
    QList<Json> rows;
    Json shipFiles = Json::object();
    Json skinFiles = Json::object();
    std::optional<QString> csvFilePath;
    QStringList errors;
    QStringList infos;
};

// The ".ship" files directly in "data/hulls" (a subfolder's are not the game's), the ".skin"
// files at any depth below "data/hulls/skins" and "data/hulls/ship_data.csv"; every listing
// and file read goes to `recorder`. A file that fails is reported and skipped.
ShipScanResult scanShipsFolder(const QString& folder, const QString& label, ParseRecorder& recorder);

struct VariantParseResult {
    QMap<QString, ShipVariant> moduleVariants;
    QMap<QString, QString> hullIdMap;
    QStringList errors;
};

// Every ".variant" file below "data/variants", in code-unit order of their paths, so a variant
// id defined twice resolves the same on every start.
VariantParseResult parseVariants(const QString& folder, const QString& label, ParseRecorder& recorder);

// The source's payload, or none when it has no ship data at all. The scan's messages go to
// `messages`, the variant walk's to `variantErrors`.
std::optional<ShipsCachePayload> parseShipsSource(const QString& folder, const QString& sourceKey, const QString& label,
                                                  ParseRecorder& recorder, ParseMessages& messages,
                                                  QStringList& variantErrors);
