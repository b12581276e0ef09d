#pragma once

// The video memory a set of mods needs: their images, the GraphicsLib maps the player's
// settings load and the game's own images. Pure arithmetic over scans already in memory.

#include "models/mod.h"
#include "vram_estimator/graphics_lib_config.h"
#include "vram_estimator/vram_mod.h"

#include <QHash>

#include <memory>
#include <optional>

// What the game's own images are taken to need before they were measured.
inline constexpr qint64 defaultVanillaVramBytes = 600000000;
// GraphicsLib's maps when they load on demand: a fixed guess (two hundred million bytes).
inline constexpr qint64 estimatedGraphicsLibBytes = 200000000;

struct VramUsageEstimate {
    qsizetype modCount = 0;
    qsizetype scannedModCount = 0;
    qint64 imageBytes = 0;
    qsizetype imageCount = 0;
    qint64 graphicsLibBytes = 0;
    qsizetype graphicsLibImageCount = 0;
    bool isGraphicsLibEstimated = false;
    qint64 vanillaVramBytes = 0;

    qint64 totalBytes() const { return imageBytes + graphicsLibBytes + vanillaVramBytes; }
    bool operator==(const VramUsageEstimate&) const = default;
};

// Each mod counts through the variant that stands for it, when that variant was scanned
// (`modVramInfo` by zuliId). Rows are not de-duplicated across mods.
VramUsageEstimate estimateVramUsageForMods(const QList<Mod>& mods,
                                           const QHash<QString, std::shared_ptr<const VramMod>>& modVramInfo,
                                           const std::optional<GraphicsLibConfig>& graphicsLibConfig,
                                           qint64 vanillaVramBytes);
