/*
 * Nothing here touches the disk: folders and paths are only strings. fixtureScan turns a variant
 * and its image descriptions into a mod through fixtureTable, and addScan files that mod in a
 * state under its zuliId. The variant passed to fixtureScan should also be the one given to the
 * page's functions, since its folder prefixes the image paths.
 */
#pragma once

// Scanned mods made in memory for the VRAM page's tests and benchmarks: variants, their image
// tables and a published estimator state.

#include "models/mod.h"
#include "vram_estimator/vram_estimator_state.h"
#include "vram_estimator/vram_mod.h"

#include <QDateTime>

#include <memory>
#include <optional>

// Tests fill this by position, so the order of the fields is part of its use; a new field belongs
// at the end, with a default.
struct FixtureImage {
    QString path;
    qint64 width = 256;
    qint64 height = 256;
    std::optional<MapType> map = {};
    ImageType type = ImageType::texture;
    std::optional<QStringList> referencedBy = {};
    qint64 vanillaReplacementCost = 0;
};

// An empty name falls back to the id. The version is part of the folder, so 1.0 and 2.0 of alpha
// are /mods/alpha-1.0 and /mods/alpha-2.0.
inline ModVariant fixtureVariant(const QString& id, const QString& version, const QString& name = {}) {
    ModInfo info;
    info.id = id;
    info.name = name.isEmpty() ? id : name;
    info.version = Version::parse(version);
    return ModVariant{info, std::nullopt, QStringLiteral("/mods/") + id + QLatin1Char('-') + version, true,
                      QStringLiteral("/core")};
}

inline ModImageTable fixtureTable(const QString& folder, const QList<FixtureImage>& images) {
    QList<ModImageRow> rows;
    for (const FixtureImage& image : images) {
        rows.append({.filePath = folder + QLatin1Char('/') + image.path,
                     .textureHeight = image.height,
                     .textureWidth = image.width,
                     .bitsInAllChannelsSum = 32,
                     .imageType = image.type,
                     .graphicsLibType = image.map,
                     .referencedBy = image.referencedBy,
                     .vanillaReplacementCost = image.vanillaReplacementCost});
    }
    return ModImageTable::fromRows(rows);
}

inline std::shared_ptr<const VramMod> fixtureScan(const ModVariant& variant, const QList<FixtureImage>& images,
                                                  std::optional<QList<FixtureImage>> unreferenced = std::nullopt,
                                                  bool enabled = true) {
    std::optional<ModImageTable> unreferencedTable;
    // An empty list still makes a table, one without rows, while nullopt makes none. The page's
    // labels tell these two apart.
    if (unreferenced) unreferencedTable = fixtureTable(variant.modFolder, *unreferenced);
    return std::make_shared<const VramMod>(VramCheckerMod{variant.modInfo, variant.modFolder}, enabled,
                                           fixtureTable(variant.modFolder, images), std::nullopt, unreferencedTable,
                                           QDateTime::currentDateTimeUtc());
}

// `count` images of 256 × 256 named "graphics/<n>.png".
inline QList<FixtureImage> fixtureImages(int count, qint64 side = 256) {
    QList<FixtureImage> images;
    for (int i = 0; i < count; ++i) images.append({QStringLiteral("graphics/%1.png").arg(i), side, side});
    return images;
}

inline void addScan(VramEstimatorManagerState& state, const std::shared_ptr<const VramMod>& mod) {
    state.modVramInfo.insert(mod->info.zuliId(), mod);
}
