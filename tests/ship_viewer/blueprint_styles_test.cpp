/*
 * Checks how hull and engine style JSON turns into shield colours, shield texture choices,
 * particle images and engine specs. The tests up to the particle ones hand JSON or bytes straight
 * to a single parser or generator. The last test runs the whole path on disk: it lays out a core
 * folder and mod folders, reads one config file per source, merges the results and extracts the
 * styles from the merged JSON. Its mod sources come from a helper, and its VIC files are copied
 * from the fixtures into the temp folder.
 */
#include "ship_viewer/engine_styles_manager.h"
#include "ship_viewer/hull_styles_manager.h"

#include "starsector_json/merge/game_data_merge.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The id doubles as the display name. The variant is filled in first because the source takes its
// key from zuliId() and also carries the variant with its folder.
MergeSource styleModSource(const QString& id, const QString& folder) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = id;
    variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
    variant.modFolder = folder;
    variant.hasNonBrickedModInfo = true;
    return MergeSource{variant.zuliId(), id, variant, false};
}

class BlueprintStyleFilesTest : public TempFolderTest {
protected:
    // VIC's style files, as a mod folder of the temp folder.
    QString copyVicConfig() {
        const QString folder = path(QStringLiteral("mods/VIC"));
        // QFile::copy creates no folders, so the config folder has to exist before the loop.
        QDir().mkpath(folder + QStringLiteral("/data/config"));
        for (const char* file : {"hull_styles.json", "engine_styles.json"}) {
            QFile::copy(fixturePath(QStringLiteral("mods/VIC/data/config/")) + QString::fromLatin1(file),
                        folder + QStringLiteral("/data/config/") + QString::fromLatin1(file));
        }
        return folder;
    }
};

}  // namespace

TEST(BlueprintStyles, ColourListsReadGameNumbers) {
    // Channels may be text with an "f" suffix, so "64f" reads as 64. Numbers are rounded and
    // clamped to 0..255: [300, -5, 127.6, 80, 9] gives 255, 0, 128 and alpha 80, and the fifth
    // entry is ignored. Alpha defaults to 255. Fewer than three channels, or one that is no
    // number, rejects the whole list.
    const struct {
        const char* json;
        std::optional<QColor> expected;
    } cases[] = {
        {R"([255, 128, "64f"])", QColor(255, 128, 64, 255)},
        {R"([255, 128, 64, 100])", QColor(255, 128, 64, 100)},
        {R"([300, -5, 127.6, 80, 9])", QColor(255, 0, 128, 80)},
        {R"([255, 128])", std::nullopt},
        {R"([255, "red", 0])", std::nullopt},
        {R"("255,128,64")", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(colorFromList(Json::parse(entry.json)), entry.expected) << entry.json;
    }
}

TEST(BlueprintStyles, ShieldColoursAreKeptUnderTheUpperCasedStyle) {
    // Only the first two entries yield colours: one of the two shield keys is enough, while a
    // style with neither, or one that is no object, is left out.
    const Json merged = Json::parse(R"({
        "vic": {"shieldInnerColor": [145, 255, 255, 125]},
        "RING_ONLY": {"shieldRingColor": [10, 20, 30]},
        "NEITHER": {"engineColor": [1, 2, 3]},
        "NOT_AN_OBJECT": [1, 2, 3]
    })");
    const QHash<QString, ShieldStyleColors> colors = shieldColorsFromHullStyles(merged);
    EXPECT_EQ(colors.keys().size(), 2);
    EXPECT_EQ(colors.value("VIC").innerColor, QColor(145, 255, 255, 125));
    EXPECT_EQ(colors.value("VIC").ringColor, QColor(Qt::white));
    // The default inner colour is written as AARRGGBB, so 0x4B7D7DFF means alpha 75, red 125,
    // green 125, blue 255.
    EXPECT_EQ(colors.value("RING_ONLY").innerColor, QColor::fromRgba(0x4B7D7DFF));
    EXPECT_EQ(colors.value("RING_ONLY").ringColor, QColor(10, 20, 30));
}

TEST(BlueprintStyles, ShieldOverridesPreferTheHullOverItsHullmods) {
    // An entry counts only if it is an object whose textureInner is non-empty text. That drops
    // "empty", "odd" and "hull_y", leaving two hullmods and one hull.
    const Json config = Json::parse(R"({"shields": {
        "byHullmod": {"mod_a": {"textureInner": "graphics/a.png"}, "mod_b": {"textureInner": "graphics/b.png"},
                      "empty": {"textureInner": ""}, "odd": "graphics/c.png"},
        "byHull": {"hull_x": {"textureInner": "graphics/x.png"}, "hull_y": {"textureInner": 5}}
    }})");
    const ShieldTextureOverridePaths paths = parseShieldTextureOverrides(config);
    EXPECT_EQ(paths.byHullmod.size(), 2);
    EXPECT_EQ(paths.byHull.size(), 1);
    EXPECT_EQ(paths.forShip("hull_x", {"mod_b"}), QStringLiteral("graphics/x.png"));
    // Without a hull entry, the order of the ship's hullmods decides: "other" has no texture, then
    // mod_b is found before mod_a.
    EXPECT_EQ(paths.forShip("hull_z", {"other", "mod_b", "mod_a"}), QStringLiteral("graphics/b.png"));
    EXPECT_EQ(paths.forShip("hull_z", {"other"}), std::nullopt);
    EXPECT_TRUE(parseShieldTextureOverrides(Json::parse(R"({"shields": []})")).isEmpty());

    QImage loaded(4, 4, QImage::Format_ARGB32);
    loaded.fill(Qt::red);
    // The images are keyed by texture path, so fillFor first picks a path as forShip does and then
    // looks up its image. Only b.png is supplied here.
    const ShieldTextureImages images{paths, {{"graphics/b.png", loaded}}};
    EXPECT_EQ(images.fillFor("hull_z", {"mod_b"}), loaded);
    EXPECT_EQ(images.fillFor("hull_x", {}), std::nullopt);  // its texture did not load
}

TEST(BlueprintStyles, TheBuiltInTextureListIsEmbedded) {
    // The list arrives as a SourceJson, the type readSourceConfigFiles also returns, so it carries
    // a source key and name just as a mod's file does.
    const SourceJson builtIn = builtInShieldTextureSource();
    EXPECT_EQ(builtIn.source.key, QStringLiteral("halyx_built_in_shield_textures"));
    EXPECT_EQ(builtIn.source.name, QStringLiteral("Halyx"));
    EXPECT_TRUE(builtIn.json.contains("shields"));
}

TEST(BlueprintStyles, TheGeneratedParticleFadesOutFromItsMiddle) {
    const QImage blob = makeParticleBlob();
    ASSERT_EQ(blob.size(), QSize(32, 32));
    // Along the radius, between the gradient's stops round(255 (1 - i/8)^2).
    const double stops[] = {255, 195, 143, 100, 64, 36, 16, 4, 0};
    for (int x = 16; x < 32; ++x) {
        // t is the distance from the centre (16, 16) to the pixel's middle, counted in stops: the
        // radius of 16 pixels spans 8 steps. For x = 16 that is 0.707 / 16 * 8 = 0.35, so the
        // expected alpha is 255 - 60 * 0.35, about 234.
        const double t = std::hypot(x + 0.5 - 16, 0.5) / 16 * 8;
        // The cap keeps below + 1 inside the nine stops.
        const int below = std::min(static_cast<int>(t), 7);
        const double expected = stops[below] + (stops[below + 1] - stops[below]) * (t - below);
        EXPECT_NEAR(qAlpha(blob.pixel(x, 16)), expected, 4) << "pixel " << x;
    }
    // The corner lies about 21.9 pixels from the centre, beyond the radius of 16, and must stay
    // fully transparent.
    EXPECT_EQ(qAlpha(blob.pixel(0, 0)), 0);
}

TEST(BlueprintStyles, ParticleTextureBytesAreCappedAndDecoded) {
    QImage texture(32, 32, QImage::Format_ARGB32);
    texture.fill(QColor(255, 255, 255, 128));
    QByteArray png;
    // The buffer writes into png, so the encoded bytes can be decoded without a file.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    texture.save(&buffer, "PNG");
    const auto decoded = decodeParticleTexture(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(32, 32));
    EXPECT_FALSE(decodeParticleTexture(QByteArray("not an image")));
    EXPECT_FALSE(decodeParticleTexture(QByteArray(particleTextureMaxBytes + 1, 'x')));
}

TEST_F(BlueprintStyleFilesTest, VicsStylesMergeOverTheCore) {
    const QString vic = copyVicConfig();
    // The core's VIC entry has no shield colour, so the inner colour expected below can only come
    // from the mod, while LOW_TECH shows that core styles survive the merge.
    writeFile(QStringLiteral("core/data/config/hull_styles.json"),
              R"({"LOW_TECH": {"shieldInnerColor": [255, 200, 0, 100]}, "VIC": {"hyperspaceJitterColor": [0, 0, 0]}})");
    writeFile(QStringLiteral("broken/data/config/hull_styles.json"), "{\"unterminated\": [");
    const QList<MergeSource> sources{styleModSource("broken", path("broken")), styleModSource("VIC", vic),
                                     styleModSource("no_config", path("nothing")), MergeSource::vanilla()};

    const QList<SourceJson> hullStyles =
        readSourceConfigFiles(sources, path("core"), QStringLiteral("hull_styles.json"));
    // VIC and the core remain; a source without the file, such as no_config, adds no entry.
    ASSERT_EQ(hullStyles.size(), 2);  // the broken file is logged and skipped
    const auto colors = shieldColorsFromHullStyles(mergeHullStyles(hullStyles).merged);
    EXPECT_EQ(colors.value("VIC").innerColor, QColor(145, 255, 255, 125));
    EXPECT_EQ(colors.value("VIC").ringColor, QColor(Qt::white));
    EXPECT_EQ(colors.value("LOW_TECH").innerColor, QColor(255, 200, 0, 100));

    const auto engines = engineStylesFromMerged(
        mergeEngineStyles(readSourceConfigFiles(sources, path("core"), QStringLiteral("engine_styles.json"))).merged);
    // Stops here if the style is missing, before its fields are read.
    ASSERT_TRUE(engines.contains("VOLKOV-LAIDLAW'S"));
    const EngineStyleSpec& volkov = engines.value("VOLKOV-LAIDLAW'S");
    EXPECT_EQ(volkov.engineColor, QColor(145, 255, 255, 255));
    EXPECT_EQ(volkov.contrailMode, ContrailMode::particles);
    EXPECT_DOUBLE_EQ(volkov.contrailDuration, 2);
}
