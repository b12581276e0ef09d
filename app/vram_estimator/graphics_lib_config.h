#pragma once

// GraphicsLib's settings in effect: whether its effects are on and which of its normal,
// material and surface maps it loads, read from its options file or, with LunaLib enabled,
// from LunaLib's saved settings. The maps cost video memory only under these settings.

#include "models/mod.h"
#include "utils/json.h"

#include <QString>

#include <optional>

struct GraphicsLibConfig {
    bool areAnyEffectsEnabled = false;
    bool areGfxLibNormalMapsEnabled = false;
    bool areGfxLibMaterialMapsEnabled = false;
    bool areGfxLibSurfaceMapsEnabled = false;
    bool autoGenNormals = false;
    bool preloadAllMaps = false;

    // Keys "enableShaders", "enableNormal", "loadMaterial", "loadSurface", "autoGenNormals",
    // "preloadAllMaps", each false when absent.
    static GraphicsLibConfig fromMap(const Json& map);
    Json toMap() const;
    // "GraphicsLibConfig(areAnyEffectsEnabled: false, ...)".
    QString toString() const;
    bool operator==(const GraphicsLibConfig&) const = default;
};

// The same settings as LunaLib saves them; keys are the field names.
struct GraphicsLibLunaConfig {
    bool aaCompatMode = false;
    bool autoGenNormals = true;
    bool enableNormal = true;
    bool enableShaders = true;
    bool loadMaterial = true;
    bool loadSurface = true;
    bool optimizeNormals = false;
    bool preloadAllMaps = false;

    static GraphicsLibLunaConfig fromMap(const Json& map);
    QString toString() const;
    GraphicsLibConfig toGraphicsLibConfig() const;
    bool operator==(const GraphicsLibLunaConfig&) const = default;
};

// Works the settings out from the mod list, reading a file only when the enabled GraphicsLib
// or LunaLib variant changed since the last call (so an edit of the files takes effect when a
// variant is switched or after a restart). None: GraphicsLib is not enabled or its options
// file is missing or unreadable; the all-false settings: its effects are off, or LunaLib holds
// no readable settings for it.
class GraphicsLibConfigReader {
public:
    std::optional<GraphicsLibConfig> read(const QList<Mod>& mods, const std::optional<QString>& gameFolder);

private:
    std::optional<GraphicsLibConfig> readFiles(const ModVariant& graphicsLib, const std::optional<ModVariant>& lunaLib,
                                               const std::optional<QString>& gameFolder) const;

    bool remembered_ = false;
    std::optional<ModVariant> graphicsLib_;
    std::optional<ModVariant> lunaLib_;
    std::optional<GraphicsLibConfig> result_;
};
