/*
 * Checks the sum of video memory estimated for a mod list: plain images, GraphicsLib maps and the
 * game's own share. Helpers build mod variants and their finished scans, which go into a hash
 * keyed by zuliId. The estimator gets the mods, that hash, an optional GraphicsLib config and the
 * game's bytes, and it picks one variant per mod to look up. The same mods are then run through
 * several configs, so that just the GraphicsLib figures may change.
 */
#include "vram_estimator/vram_usage.h"

#include <gtest/gtest.h>

namespace {

// Id and version both go into the folder, as in "/mods/alpha2.0", so two versions of one mod never
// share image paths.
ModVariant usageVariant(const QString& id, const QString& version) {
    ModInfo info;
    info.id = id;
    info.version = Version::parse(version);
    return ModVariant{info, std::nullopt, QStringLiteral("/mods/") + id + version, true, QStringLiteral("/core")};
}

// An image without a map type is a plain texture; one with a type counts as a GraphicsLib map.
// Size and depth are the same for each row, so the expected bytes follow from the number of images
// alone.
std::shared_ptr<const VramMod> usageScan(const ModVariant& variant,
                                         const QList<std::pair<QString, std::optional<MapType>>>& images) {
    QList<ModImageRow> rows;
    for (const auto& [name, map] : images) {
        rows.append({.filePath = variant.modFolder + QLatin1Char('/') + name,
                     .textureHeight = 2,
                     .textureWidth = 2,
                     .bitsInAllChannelsSum = 32,
                     .graphicsLibType = map});
    }
    return std::make_shared<const VramMod>(VramCheckerMod{variant.modInfo, variant.modFolder}, true,
                                           ModImageTable::fromRows(rows), std::nullopt, std::nullopt, std::nullopt);
}

TEST(VramUsageTest, CountsTheScannedStandingVariantOfEachMod) {
    const ModVariant alphaOld = usageVariant(QStringLiteral("alpha"), QStringLiteral("1.0"));
    // No scan is stored for alphaOld, so alpha counts as scanned only if the estimator picks
    // version 2.0.
    const ModVariant alphaNew = usageVariant(QStringLiteral("alpha"), QStringLiteral("2.0"));
    const ModVariant beta = usageVariant(QStringLiteral("beta"), QStringLiteral("1.0"));
    const ModVariant gamma = usageVariant(QStringLiteral("gamma"), QStringLiteral("1.0"));
    QHash<QString, std::shared_ptr<const VramMod>> scans;
    scans.insert(alphaNew.zuliId(), usageScan(alphaNew, {{QStringLiteral("a.png"), std::nullopt},
                                                         {QStringLiteral("a_n.png"), MapType::Normal}}));
    scans.insert(beta.zuliId(), usageScan(beta, {{QStringLiteral("a.png"), std::nullopt},
                                                 {QStringLiteral("b.png"), std::nullopt},
                                                 {QStringLiteral("b_m.png"), MapType::Material}}));
    // Only gamma's other variant was scanned: it adds nothing.
    scans.insert(usageVariant(QStringLiteral("gamma"), QStringLiteral("0.9")).zuliId(),
                 usageScan(gamma, {{QStringLiteral("g.png"), std::nullopt}}));
    // The mod without variants still raises modCount to 4, but has nothing to look up in the
    // scans.
    const QList<Mod> mods{Mod(QStringLiteral("alpha"), false, {alphaOld, alphaNew}),
                          Mod(QStringLiteral("beta"), true, {beta}), Mod(QStringLiteral("gamma"), true, {gamma}),
                          Mod(QStringLiteral("empty"), false, {})};

    // The configs differ in the kinds of map they load and, in the last flag, in whether maps are
    // preloaded. Without preloading the fixed estimate replaces the scanned maps.
    const GraphicsLibConfig preloaded{true, true, true, true, false, true};
    const GraphicsLibConfig normalsOnly{true, true, false, false, false, true};
    const GraphicsLibConfig onDemand{true, true, true, true, false, false};
    const GraphicsLibConfig preloadedNothing{true, false, false, false, false, true};
    const struct {
        const char* name;
        std::optional<GraphicsLibConfig> config;
        qint64 mapBytes;
        qsizetype mapCount;
        bool estimated;
    } cases[] = {
        {"not active", std::nullopt, 0, 0, false},
        {"effects off", GraphicsLibConfig{}, 0, 0, false},
        {"preloaded", preloaded, 40, 2, false},
        {"normals only", normalsOnly, 20, 1, false},
        {"on demand", onDemand, estimatedGraphicsLibBytes, 0, true},
        {"preloaded, no kind", preloadedNothing, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VramUsageEstimate estimate = estimateVramUsageForMods(mods, scans, c.config, 123);
        EXPECT_EQ(estimate.modCount, 4);
        EXPECT_EQ(estimate.scannedModCount, 2);
        // The same path in two mods counts twice.
        EXPECT_EQ(estimate.imageBytes, 60);
        // The two a.png files and b.png, at 20 bytes each, give 60; the normal and material maps
        // stay out of this count.
        EXPECT_EQ(estimate.imageCount, 3);
        EXPECT_EQ(estimate.graphicsLibBytes, c.mapBytes);
        EXPECT_EQ(estimate.graphicsLibImageCount, c.mapCount);
        EXPECT_EQ(estimate.isGraphicsLibEstimated, c.estimated);
        EXPECT_EQ(estimate.vanillaVramBytes, 123);
        // With both maps preloaded this is 60 + 40 + 123 = 223.
        EXPECT_EQ(estimate.totalBytes(), 60 + c.mapBytes + 123);
    }
}

TEST(VramUsageTest, AnEmptyListCountsOnlyTheGame) {
    EXPECT_EQ(estimateVramUsageForMods({}, {}, std::nullopt, defaultVanillaVramBytes),
              (VramUsageEstimate{.vanillaVramBytes = defaultVanillaVramBytes}));
    // The on-demand estimate does not depend on the mods, so it is due even for an empty list.
    const VramUsageEstimate onDemand =
        estimateVramUsageForMods({}, {}, GraphicsLibConfig{.areAnyEffectsEnabled = true}, defaultVanillaVramBytes);
    EXPECT_EQ(onDemand.graphicsLibBytes, estimatedGraphicsLibBytes);
    EXPECT_TRUE(onDemand.isGraphicsLibEstimated);
}

}  // namespace
