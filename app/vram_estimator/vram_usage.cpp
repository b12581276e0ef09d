/*
 * Adds up the image bytes of each mod's scanned variant, then the GraphicsLib maps as a measured
 * sum, a fixed guess or nothing, depending on the settings.
 */
#include "vram_estimator/vram_usage.h"

VramUsageEstimate estimateVramUsageForMods(const QList<Mod>& mods,
                                           const QHash<QString, std::shared_ptr<const VramMod>>& modVramInfo,
                                           const std::optional<GraphicsLibConfig>& graphicsLibConfig,
                                           qint64 vanillaVramBytes) {
    VramUsageEstimate estimate{.modCount = mods.size(), .vanillaVramBytes = vanillaVramBytes};
    QList<const VramMod*> scanned;
    for (const Mod& mod : mods) {
        // Before any run there is nothing to find: no variant's id is made.
        if (modVramInfo.isEmpty()) break;
        const ModVariant* variant = mod.firstEnabledOrHighestVersion();
        if (variant == nullptr) continue;
        const auto found = modVramInfo.constFind(variant->zuliId());
        // A mod whose variant has no scan, or a null one, shows only as scannedModCount staying
        // below modCount. The kept pointers are borrowed from modVramInfo, which owns the scans
        // throughout the call.
        if (found == modVramInfo.constEnd() || !*found) continue;
        scanned.append(found->get());
    }
    estimate.scannedModCount = scanned.size();
    for (const VramMod* mod : scanned) {
        estimate.imageBytes += mod->bytesNotIncludingGraphicsLib();
        estimate.imageCount += mod->imagesNotIncludingGraphicsLib().size();
    }
    // Preloading is tested first, so with effects on as well the maps are measured, not guessed.
    // Without a config neither branch runs and the GraphicsLib bytes stay 0.
    if (graphicsLibConfig && graphicsLibConfig->preloadAllMaps) {
        for (const VramMod* mod : scanned) {
            for (qsizetype i = 0; i < mod->images.size(); ++i) {
                const ModImageView view = mod->getModViewForIndex(i);
                if (!view.graphicsLibType() || !view.isUsedBasedOnGraphicsLibConfig(graphicsLibConfig)) continue;
                estimate.graphicsLibBytes += view.bytesUsed();
                ++estimate.graphicsLibImageCount;
            }
        }
    } else if (graphicsLibConfig && graphicsLibConfig->areAnyEffectsEnabled) {
        // No maps are counted for the guess: graphicsLibImageCount stays 0.
        estimate.graphicsLibBytes = estimatedGraphicsLibBytes;
        estimate.isGraphicsLibEstimated = true;
    }
    return estimate;
}
