/*
 * Runs the ships notifier over a small game folder and checks which payloads and module maps it
 * publishes. The fixture writes variant files for the core and for one mod, chosen so that both
 * define the same variant id and one file cannot be read. A test sets the inputs, listens to the
 * notifier, then waits for the loading flag to fall before it looks at the final results. The
 * second test runs that path twice with a restart between, so that the later run has the cache of
 * the first to start from.
 */
#include "ship_viewer/ship_manager.h"

#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

namespace {

// The ships notifier over the fixture's game core and mods, with a mod of station variants.
class ShipSourcesTest : public ViewerCacheFixture {
protected:
    void SetUp() override {
        ViewerCacheFixture::SetUp();
        writeFile("game/mods/Stations/mod_info.json", R"({"id": "stations", "name": "Stations", "version": "1.0"})");
        // Modules come here as a list of one-entry objects, while the core's file below uses a
        // single object; variants of both forms have to reach the module maps.
        writeFile("game/mods/Stations/data/variants/station_Standard.variant",
                  R"({"variantId": "station_Standard", "hullId": "station",
                      "modules": [{"WS0001": "pod_Left"}, {"WS0002": "pod_Right"}]})");
        writeFile("game/mods/Stations/data/variants/pods.variant",
                  R"({"variantId": "shared_Variant", "hullId": "mod_hull"})");
        // A list where the id should be text makes this file fail to parse, which gives the one
        // warning the first test counts.
        writeFile("game/mods/Stations/data/variants/broken.variant", R"({"variantId": ["no text"]})");
        writeFile("game/starsector-core/data/variants/shared.variant",
                  R"({"variantId": "shared_Variant", "hullId": "core_hull", "modules": {"WS0001": "pod_Left"}})");
    }

    // Starts the notifier and waits for its build to end.
    void runShipsBuild(const QStringList& mods) {
        setInputs(readyInputs(mods));
        subscription = container->listen(ships, [](const auto&) {});
        // The flag has to be up before the wait below, or that wait would pass at once without a
        // build having run.
        ASSERT_TRUE(container->read(isLoadingShipsList));
        ASSERT_TRUE(runUntil([&] { return !container->read(isLoadingShipsList); }, std::chrono::seconds(60)));
    }
    // The payloads' sources by name.
    QStringList payloadSources() {
        // A payload is matched to its source by key; a key with no source is shown as it is, so a
        // mismatch is visible in the failure text.
        QHash<QString, QString> names;
        const OrderedSources sources = sourcesOf(mods);
        for (const MergeSource& source : *sources) names.insert(source.key, source.name);
        QStringList shown;
        for (const ShipsCachePayload& payload : *container->read(ships).valueOrNull()) {
            shown.append(names.value(payload.sourceKey, payload.sourceKey));
        }
        return shown;
    }
    // Searches the published pairs in order and gives null when no variant has the id, so callers
    // check the result before using it.
    const ShipVariant* moduleVariant(const QString& id) {
        for (const auto& [variantId, variant] : container->read(moduleVariantsProvider)) {
            if (variantId == id) return &variant;
        }
        return nullptr;
    }

    const QStringList mods{QStringLiteral("LazyLib"), QStringLiteral("Stations"), QStringLiteral("VIC")};
    ProviderSubscription subscription;
    NotifierProvider<ShipListNotifier> ships{QStringLiteral("testShipSources"),
                                             [this] { return std::make_unique<ShipListNotifier>(watchInputs); }};
};

}  // namespace

TEST_F(ShipSourcesTest, EverySourceWithShipDataGivesAPayloadAndTheModuleMapsArePublished) {
    runShipsBuild(mods);
    // LazyLib has no ship data; Stations has only variants; the core comes last.
    EXPECT_EQ(payloadSources(), (QStringList{"Stations", "VIC", "Vanilla"}));

    const ShipVariant* station = moduleVariant(QStringLiteral("station_Standard"));
    ASSERT_TRUE(station);
    EXPECT_EQ(station->modules, (QMap<QString, QString>{{"WS0001", "pod_Left"}, {"WS0002", "pod_Right"}}));
    // The mod's variant of an id the core defines too wins; the core's station variant keeps
    // its place at the front.
    const VariantHullIds& hullIds = container->read(variantHullIdMapProvider);
    EXPECT_EQ(hullIds.value(QStringLiteral("shared_Variant")), QStringLiteral("mod_hull"));
    EXPECT_EQ(hullIds.value(QStringLiteral("station_Standard")), QStringLiteral("station"));
    EXPECT_EQ(container->read(moduleVariantsProvider).first().first, QStringLiteral("shared_Variant"));

    // One message is expected for the whole build, made of a heading and the failures under it.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("[ships] .variant parsing errors:\n[Stations] Failed to "
                                                          "parse .variant file ")),
              1);
}

TEST_F(ShipSourcesTest, ASecondStartReadsNoFileAndPublishesTheSameMapsFromTheCache) {
    runShipsBuild(mods);
    const ModuleVariants cold = container->read(moduleVariantsProvider);
    const VariantHullIds coldIds = container->read(variantHullIdMapProvider);
    const QList<ShipsCachePayload> first = *container->read(ships).valueOrNull();
    subscription.close();
    restart();
    // Cleared so that the count below covers the second run alone.
    log.clear();

    setInputs(readyInputs(mods));
    subscription = container->listen(ships, [](const auto&) {});
    container->read(ships);
    // The maps come with the cached payloads, before the scan has looked at any source.
    ASSERT_TRUE(runUntil([&] { return !container->read(moduleVariantsProvider).isEmpty(); }));
    EXPECT_EQ(container->read(moduleVariantsProvider), cold);
    EXPECT_EQ(container->read(variantHullIdMapProvider), coldIds);
    ASSERT_TRUE(runUntil([&] { return !container->read(isLoadingShipsList); }, std::chrono::seconds(60)));
    // Three is the number of payloads the first run gave: Stations, VIC and the core.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("ms; skipped 3 unchanged, refreshed 0 variants in ")), 1);
    EXPECT_EQ(*container->read(ships).valueOrNull(), first);
    // Asked again after the scan, which must not put the core's hull id back over the mod's.
    EXPECT_EQ(container->read(variantHullIdMapProvider).value(QStringLiteral("shared_Variant")),
              QStringLiteral("mod_hull"));
}

TEST_F(ShipSourcesTest, WithoutAGameCoreTheBuildEndsAndTheFlagFalls) {
    ViewerBuildInputs inputs = readyInputs(mods);
    // The core folder alone is emptied while the other inputs stay ready, and the build must still
    // bring the flag down.
    inputs.gameCoreFolder = std::optional<QString>();
    setInputs(inputs);
    subscription = container->listen(ships, [](const auto&) {});
    container->read(ships);
    EXPECT_TRUE(container->read(isLoadingShipsList));
    EXPECT_TRUE(runUntil([&] { return !container->read(isLoadingShipsList); }));
}
