/*
 * Checks how GraphicsLibConfigReader finds out which effects and maps GraphicsLib is set to use.
 * The tests write an options file into GraphicsLib's mod folder and, where needed, a saved
 * settings file into the game folder, then pass a list of mods to the reader. Whether LunaLib is
 * enabled in that list decides which of the two files counts. A reader keeps its answer while the
 * enabled variants stay the same, so tests that rewrite a file between cases take a new reader for
 * each, and one test keeps its reader to show when the files are read again.
 */
#include "vram_estimator/graphics_lib_config.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The mod has a single variant, so another version means another variant, which the test of
// repeated reads relies on.
Mod graphicsMod(const QString& id, const QString& folder, bool enabled,
                const QString& version = QStringLiteral("1.0")) {
    ModInfo info;
    info.id = id;
    info.version = Version::parse(version);
    return Mod(id, enabled, {ModVariant{info, std::nullopt, folder, true, QStringLiteral("/core")}});
}

class GraphicsLibConfigTest : public TempFolderTest {
protected:
    QString graphicsLibFolder() const { return path(QStringLiteral("mods/GraphicsLib")); }
    Mod graphicsLib(bool enabled = true, const QString& version = QStringLiteral("1.0")) const {
        return graphicsMod(QStringLiteral("shaderLib"), graphicsLibFolder(), enabled, version);
    }
    Mod lunaLib(bool enabled = true) const {
        return graphicsMod(QStringLiteral("lunalib"), path(QStringLiteral("mods/LunaLib")), enabled);
    }
    void writeOptions(const QByteArray& text) const {
        writeFile(QStringLiteral("mods/GraphicsLib/GRAPHICS_OPTIONS.ini"), text);
    }
    // The file is found through the game folder, so a test must also pass gameFolder() to the
    // reader for it to count.
    void writeLuna(const QByteArray& text) const {
        writeFile(QStringLiteral("game/saves/common/LunaSettings/shaderLib.json.data"), text);
    }
    std::optional<QString> gameFolder() const { return path(QStringLiteral("game")); }
};

TEST_F(GraphicsLibConfigTest, ReadsTheOptionsFileOfAnEnabledGraphicsLib) {
    const GraphicsLibConfig allOff{};
    // With enableShaders false, all the other switches come back false whatever the file says, and
    // a key that is missing counts as false. Text that cannot be parsed gives no config, which
    // differs from all off. The first case also shows that comments, a trailing comma and unknown
    // keys are accepted.
    const struct {
        const char* name;
        QByteArray options;
        std::optional<GraphicsLibConfig> config;
    } cases[] = {
        {"all on", R"({ # GraphicsLib's own comments
            "enableShaders": true, "enableNormal": true, "loadMaterial": true, "loadSurface": true,
            "autoGenNormals": true, "preloadAllMaps": true, "unrelated": 5,})",
         GraphicsLibConfig{true, true, true, true, true, true}},
        {"effects off", R"({"enableShaders": false, "enableNormal": true, "loadMaterial": true, "loadSurface": true})",
         allOff},
        {"no keys", "{}", allOff},
        {"some maps", R"({"enableShaders": true, "loadSurface": true})",
         GraphicsLibConfig{.areAnyEffectsEnabled = true, .areGfxLibSurfaceMapsEnabled = true}},
        {"unreadable", "{ \"enableShaders\": [", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeOptions(c.options);
        GraphicsLibConfigReader reader;
        EXPECT_EQ(reader.read({graphicsLib()}, gameFolder()), c.config);
    }
    // A missing options file is treated like an unreadable one: no config.
    QFile::remove(graphicsLibFolder() + QStringLiteral("/GRAPHICS_OPTIONS.ini"));
    EXPECT_EQ(GraphicsLibConfigReader().read({graphicsLib()}, gameFolder()), std::nullopt);
}

TEST_F(GraphicsLibConfigTest, GivesNoneWhileGraphicsLibIsNotEnabled) {
    writeOptions(R"({"enableShaders": true})");
    // One reader serves all three calls, so an earlier "none" must not stick once GraphicsLib is
    // enabled.
    GraphicsLibConfigReader reader;
    EXPECT_EQ(reader.read({graphicsLib(false)}, gameFolder()), std::nullopt);
    EXPECT_EQ(reader.read({}, gameFolder()), std::nullopt);
    EXPECT_EQ(reader.read({graphicsLib()}, gameFolder()), GraphicsLibConfig{.areAnyEffectsEnabled = true});
}

TEST_F(GraphicsLibConfigTest, TakesLunaLibsSavedSettingsWhileLunaLibIsEnabled) {
    // The options file turns everything off, so a config with effects on can come from the saved
    // settings alone.
    writeOptions(R"({"enableShaders": false})");
    const struct {
        const char* name;
        // No value means that no file is written, which is not the same as a file holding "{}".
        std::optional<QByteArray> saved;
        // The values stand in the order effects, normal, material, surface, generated normals,
        // preload. An empty object thus gives the defaults, all on but preload, and the
        // "preloaded" case changes just the third and the last of them.
        GraphicsLibConfig config;
    } cases[] = {
        // Absent: nothing, not LunaLib's defaults.
        {"absent", std::nullopt, GraphicsLibConfig{}},
        {"empty", "{}", GraphicsLibConfig{true, true, true, true, true, false}},
        {"preloaded", R"({"preloadAllMaps": true, "loadMaterial": false, "aaCompatMode": true})",
         GraphicsLibConfig{true, true, false, true, true, true}},
        {"effects off", R"({"enableShaders": false})", GraphicsLibConfig{}},
        {"unreadable", "[1,", GraphicsLibConfig{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case that writes no file would read the one left by the case before.
        QFile::remove(path(QStringLiteral("game/saves/common/LunaSettings/shaderLib.json.data")));
        if (c.saved) writeLuna(*c.saved);
        EXPECT_EQ(GraphicsLibConfigReader().read({graphicsLib(), lunaLib()}, gameFolder()), c.config);
    }
    writeLuna("{}");
    // The saved settings exist but cannot be reached without a game folder.
    EXPECT_EQ(GraphicsLibConfigReader().read({graphicsLib(), lunaLib()}, std::nullopt), GraphicsLibConfig{});
}

TEST_F(GraphicsLibConfigTest, ReadsTheFilesAgainOnlyWhenAVariantChanges) {
    writeOptions(R"({"enableShaders": true, "enableNormal": true})");
    writeLuna(R"({"enableNormal": false})");
    GraphicsLibConfigReader reader;
    // Follows the options file, where normal maps are on; the saved file turns them off, so the
    // two sources can be told apart.
    const GraphicsLibConfig fromOptions{.areAnyEffectsEnabled = true, .areGfxLibNormalMapsEnabled = true};
    EXPECT_EQ(reader.read({graphicsLib()}, gameFolder()), fromOptions);
    // An edit while the same variants stay enabled is not seen.
    writeOptions(R"({"enableShaders": false})");
    EXPECT_EQ(reader.read({graphicsLib()}, gameFolder()), fromOptions);
    // Enabling LunaLib switches to its file; another GraphicsLib version reads again.
    EXPECT_EQ(reader.read({graphicsLib(), lunaLib()}, gameFolder()),
              (GraphicsLibConfig{true, false, true, true, true, false}));
    // The options file was rewritten above with the effects off, and the new version makes the
    // reader see it.
    EXPECT_EQ(reader.read({graphicsLib(true, QStringLiteral("1.1"))}, gameFolder()), GraphicsLibConfig{});
}

TEST(GraphicsLibConfigRecordTest, MapsItsKeysAndPrintsItsFields) {
    // Neighbouring fields differ, so two that were swapped in the map or in the text would show.
    const GraphicsLibConfig config{true, false, true, false, true, false};
    EXPECT_EQ(config.toMap(),
              Json::parse(R"({"enableShaders":true,"enableNormal":false,"loadMaterial":true,"loadSurface":false,
        "autoGenNormals":true,"preloadAllMaps":false})"));
    EXPECT_EQ(GraphicsLibConfig::fromMap(config.toMap()), config);
    EXPECT_EQ(config.toString(),
              QStringLiteral("GraphicsLibConfig(areAnyEffectsEnabled: true, areGfxLibNormalMapsEnabled: false, "
                             "areGfxLibMaterialMapsEnabled: true, areGfxLibSurfaceMapsEnabled: false, "
                             "autoGenNormals: true, preloadAllMaps: false)"));
    // An empty object prints the defaults that apply to keys missing from a saved file.
    EXPECT_EQ(
        GraphicsLibLunaConfig::fromMap(Json::object()).toString(),
        QStringLiteral(
            "GraphicsLibLunaConfig(aaCompatMode: false, autoGenNormals: true, enableNormal: true, enableShaders: true, "
            "loadMaterial: true, loadSurface: true, optimizeNormals: false, preloadAllMaps: false)"));
}

}  // namespace
