/*
 * Works out which GraphicsLib effects and maps are in force, given the mod list and the game
 * folder. GraphicsLibConfigReader::read finds the enabled GraphicsLib and LunaLib variants,
 * answers from memory while both are unchanged, and otherwise has readFiles load one of two files.
 * Both files are parsed as lenient JSON and mapped onto structs through the field tables at the
 * top; LunaLib's form is then converted to the common one. Errors in reading are logged and turned
 * into a result, so callers see either settings or none.
 */
#include "vram_estimator/graphics_lib_config.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The one table that ties the keys of the options file to the struct's members. fromMap and toMap
// both go through it, so a key changed here changes for reading and writing alike, and a new
// member needs a line here to be read at all.
struct GraphicsLibConfigFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using G = GraphicsLibConfig;
        visit("enableShaders", &G::areAnyEffectsEnabled, BoolCodec{});
        visit("enableNormal", &G::areGfxLibNormalMapsEnabled, BoolCodec{});
        visit("loadMaterial", &G::areGfxLibMaterialMapsEnabled, BoolCodec{});
        visit("loadSurface", &G::areGfxLibSurfaceMapsEnabled, BoolCodec{});
        visit("autoGenNormals", &G::autoGenNormals, BoolCodec{});
        visit("preloadAllMaps", &G::preloadAllMaps, BoolCodec{});
    }
};

// Used for reading and also for the text form, so the order of these lines concerns toString as
// well.
struct GraphicsLibLunaConfigFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using L = GraphicsLibLunaConfig;
        visit("aaCompatMode", &L::aaCompatMode, BoolCodec{});
        visit("autoGenNormals", &L::autoGenNormals, BoolCodec{});
        visit("enableNormal", &L::enableNormal, BoolCodec{});
        visit("enableShaders", &L::enableShaders, BoolCodec{});
        visit("loadMaterial", &L::loadMaterial, BoolCodec{});
        visit("loadSurface", &L::loadSurface, BoolCodec{});
        visit("optimizeNormals", &L::optimizeNormals, BoolCodec{});
        visit("preloadAllMaps", &L::preloadAllMaps, BoolCodec{});
    }
};

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A file that cannot be opened raises an exception with Qt's error text, so that it is not
// mistaken for an empty one. The callers log it.
Json readLenientJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw HalyxException(file.errorString());
    return parseStarsectorJson(QString::fromUtf8(file.readAll()));
}

// The first mod with this id decides: if it has no enabled variant, later entries are not
// searched.
std::optional<ModVariant> firstEnabledVariantOf(const QList<Mod>& mods, const QString& id) {
    for (const Mod& mod : mods) {
        if (mod.id() == id) return mod.findFirstEnabled();
    }
    return std::nullopt;
}

}  // namespace

GraphicsLibConfig GraphicsLibConfig::fromMap(const Json& map) {
    GraphicsLibConfig config;
    readFields<GraphicsLibConfigFields>(JsonRecordReader(map, "GraphicsLibConfig"), config);
    return config;
}

Json GraphicsLibConfig::toMap() const { return writeFields<GraphicsLibConfigFields>(*this); }

QString GraphicsLibConfig::toString() const {
    // The text form names the fields, not the keys of the options file.
    return QStringLiteral("GraphicsLibConfig(areAnyEffectsEnabled: ") + flagText(areAnyEffectsEnabled) +
           QStringLiteral(", areGfxLibNormalMapsEnabled: ") + flagText(areGfxLibNormalMapsEnabled) +
           QStringLiteral(", areGfxLibMaterialMapsEnabled: ") + flagText(areGfxLibMaterialMapsEnabled) +
           QStringLiteral(", areGfxLibSurfaceMapsEnabled: ") + flagText(areGfxLibSurfaceMapsEnabled) +
           QStringLiteral(", autoGenNormals: ") + flagText(autoGenNormals) + QStringLiteral(", preloadAllMaps: ") +
           flagText(preloadAllMaps) + QLatin1Char(')');
}

GraphicsLibLunaConfig GraphicsLibLunaConfig::fromMap(const Json& map) {
    GraphicsLibLunaConfig config;
    readFields<GraphicsLibLunaConfigFields>(JsonRecordReader(map, "GraphicsLibLunaConfig"), config);
    return config;
}

QString GraphicsLibLunaConfig::toString() const {
    return QStringLiteral("GraphicsLibLunaConfig(") + fieldsText<GraphicsLibLunaConfigFields>(*this) + QLatin1Char(')');
}

// Carries over the six settings the two forms share; aaCompatMode and optimizeNormals have no
// counterpart and are dropped.
GraphicsLibConfig GraphicsLibLunaConfig::toGraphicsLibConfig() const {
    return {.areAnyEffectsEnabled = enableShaders,
            .areGfxLibNormalMapsEnabled = enableNormal,
            .areGfxLibMaterialMapsEnabled = loadMaterial,
            .areGfxLibSurfaceMapsEnabled = loadSurface,
            .autoGenNormals = autoGenNormals,
            .preloadAllMaps = preloadAllMaps};
}

std::optional<GraphicsLibConfig> GraphicsLibConfigReader::read(const QList<Mod>& mods,
                                                               const std::optional<QString>& gameFolder) {
    const std::optional<ModVariant> graphicsLib = firstEnabledVariantOf(mods, QStringLiteral("shaderLib"));
    if (!graphicsLib) {
        // Forgetting the variant makes the files be read again once GraphicsLib is switched back
        // on, even if it is the same variant.
        graphicsLib_.reset();
        remembered_ = false;
        return std::nullopt;
    }
    const std::optional<ModVariant> lunaLib = firstEnabledVariantOf(mods, QStringLiteral("lunalib"));
    // The separate flag is needed because none is also an answer worth remembering: after a
    // missing options file, result_ is empty and the file is not looked for again until a variant
    // changes. A LunaLib that is switched on or off counts as a change, since an empty optional
    // equals only another empty one.
    if (remembered_ && graphicsLib == graphicsLib_ && lunaLib == lunaLib_) return result_;
    graphicsLib_ = graphicsLib;
    lunaLib_ = lunaLib;
    result_ = readFiles(*graphicsLib, lunaLib, gameFolder);
    remembered_ = true;
    return result_;
}

std::optional<GraphicsLibConfig> GraphicsLibConfigReader::readFiles(const ModVariant& graphicsLib,
                                                                    const std::optional<ModVariant>& lunaLib,
                                                                    const std::optional<QString>& gameFolder) const {
    std::optional<GraphicsLibConfig> config;
    // LunaLib decides which file counts, and the two are never merged. Without it, a missing or
    // broken options file gives none; with it, the same trouble gives the all-false settings,
    // which callers can tell apart from none.
    if (!lunaLib) {
        const QString file = QDir(graphicsLib.modFolder).filePath(QStringLiteral("GRAPHICS_OPTIONS.ini"));
        if (!QFileInfo::exists(file)) {
            Fimber::d(QStringLiteral("GraphicsLib config file not found: ") + file);
            return std::nullopt;
        }
        try {
            // The text is parsed as JSON although the file is named ".ini".
            config = GraphicsLibConfig::fromMap(readLenientJsonFile(file));
            Fimber::d(QStringLiteral("GraphicsLib config: ") + config->toString());
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Failed to parse GraphicsLib config: ") + QString::fromUtf8(error.what()));
            return std::nullopt;
        }
    } else {
        // LunaLib's settings lie below the game folder and not in the mod's own, so without a game
        // folder there is nothing to read.
        if (!gameFolder) return GraphicsLibConfig{};
        // For the id "shaderLib" this is "saves/common/LunaSettings/shaderLib.json.data" in the
        // game folder.
        const QString file = QDir(*gameFolder)
                                 .filePath(QStringLiteral("saves/common/LunaSettings/") + graphicsLib.modInfo.id +
                                           QStringLiteral(".json.data"));
        if (!QFileInfo::exists(file)) return GraphicsLibConfig{};
        try {
            const GraphicsLibLunaConfig luna = GraphicsLibLunaConfig::fromMap(readLenientJsonFile(file));
            Fimber::d(QStringLiteral("Lunalib config for GraphicsLib: ") + luna.toString());
            config = luna.toGraphicsLibConfig();
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Failed to parse LunaLib GraphicsLib config: ") + QString::fromUtf8(error.what()));
            return GraphicsLibConfig{};
        }
    }
    // The main switch overrules the rest: with enableShaders false and enableNormal true, the
    // result still has every flag false, so callers need not check the main switch before looking
    // at a map's flag.
    return config->areAnyEffectsEnabled ? config : GraphicsLibConfig{};
}
