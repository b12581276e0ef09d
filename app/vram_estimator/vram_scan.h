#pragma once

// Measuring one mod variant: list its folder, read its GraphicsLib map table, let the selector
// pick the images, read each picked image's header, drop the backgrounds that add nothing and
// note what each image replacing one of the game's own costs. Runs on the worker thread that
// scans the mod, with free threads of the background pool helping to read the headers, and
// never fails: every end is an outcome with the scan's log.

#include "vram_estimator/graphics_lib_config.h"
#include "vram_estimator/selectors/vram_selector.h"
#include "vram_estimator/vram_mod.h"

#include <QHash>

#include <functional>
#include <optional>

// What one mod's scan needs.
struct VramCheckScanParams {
    VramCheckerMod modInfo;
    QStringList enabledModIds = {};
    VramSelectorId selectorId = VramSelectorId::referenced;
    std::optional<ReferencedAssetsSelectorConfig> selectorConfig = {};
    GraphicsLibConfig graphicsLibConfig = {};
    bool showGfxLibDebugOutput = true;
    bool showPerformance = true;
    bool showSkippedFiles = true;
    bool showCountedFiles = true;
    int maxFileHandles = 2000;
    // The bytes of each of the game's own images by normalised path below the core folder.
    std::optional<QHash<QString, qint64>> vanillaAssets = {};
};

// How the scan reports to its caller; all are called on the scanning thread.
struct VramScanCallbacks {
    std::function<bool()> isCancelled = [] { return false; };
    std::function<void(const VramCheckerMod&)> onModStart = [](const VramCheckerMod&) {};
    std::function<void(qint64 processed, qint64 total, const std::optional<QString>& recentAssetPath)> onFileProgress =
        [](qint64, qint64, const std::optional<QString>&) {};
};

// The mod folder's plain files, folders listed sorted by name so the order is the same on
// every machine; links are followed, but no folder is entered twice (by its canonical path),
// so a link loop ends. For "illustrated_entities" only the first 20 files, as it loads its
// images only when needed.
QList<VramModFile> listVramModFiles(const QString& modFolder, const QString& modId,
                                    const std::function<bool()>& isCancelled);

VramScanOutcome scanOneMod(const VramCheckScanParams& params, const VramScanCallbacks& callbacks = {});
