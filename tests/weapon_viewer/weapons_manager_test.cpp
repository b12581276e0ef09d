/*
 * Builds the weapon list over the fixture's game core and three mods, and checks which sources
 * give a payload, in what order, and how an undecodable cache entry is replaced. Each test starts
 * with runWeaponsBuild(), which sets the inputs, subscribes and waits for loading to end; the
 * payloads can be read only after that.
 */
#include "weapon_viewer/weapons_manager.h"

#include "utils/store/msgpack.h"
#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

namespace {

// The weapons notifier over the fixture's game core and mods.
class WeaponSourcesTest : public ViewerCacheFixture {
protected:
    void runWeaponsBuild() {
        setInputs(readyInputs(mods));
        subscription = container->listen(weapons, [](const auto&) {});
        // Loading must be seen to start, or the wait below could end at once on a list that was
        // never built. An ASSERT here leaves only this helper, not the calling test.
        ASSERT_TRUE(container->read(isLoadingWeaponsList));
        ASSERT_TRUE(runUntil([&] { return !container->read(isLoadingWeaponsList); }, std::chrono::seconds(60)));
    }
    QStringList payloadKeys() {
        QStringList keys;
        for (const WeaponsCachePayload& payload : *container->read(weapons).valueOrNull()) {
            keys.append(payload.sourceKey);
        }
        return keys;
    }
    // An unknown name gives an empty key.
    QString keyOf(const QString& modName) {
        for (const MergeSource& source : *sourcesOf(mods)) {
            if (source.name == modName) return source.key;
        }
        return {};
    }

    const QStringList mods{QStringLiteral("LazyLib"), QStringLiteral("Nexerelin"), QStringLiteral("VIC")};
    ProviderSubscription subscription;
    NotifierProvider<WeaponListNotifier> weapons{QStringLiteral("testWeaponSources"),
                                                 [this] { return std::make_unique<WeaponListNotifier>(watchInputs); }};
};

}  // namespace

TEST_F(WeaponSourcesTest, EverySourceWithWeaponDataGivesAPayloadInMergeOrder) {
    runWeaponsBuild();
    // LazyLib has no weapon data; the core's CSV has a header only and no ".wpn".
    QStringList expected;
    // The order is taken from the merge sources, not from the mods list, so the test follows the
    // merge order itself.
    for (const MergeSource& source : *sourcesOf(mods)) {
        if (source.name == QLatin1String("Nexerelin") || source.name == QLatin1String("VIC")) {
            expected.append(source.key);
        }
    }
    EXPECT_EQ(payloadKeys(), expected);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("[LazyLib] No weapon folders under ")), 1);
}

TEST_F(WeaponSourcesTest, ACachedPayloadWhoseRawDataIsNoMapIsParsedAgain) {
    runWeaponsBuild();
    const QList<WeaponsCachePayload> first = *container->read(weapons).valueOrNull();
    // The entry keeps its proper source key, so only rawData can make the decode fail.
    Json broken = Json::object();
    broken["sourceKey"] = toStd(keyOf(QStringLiteral("VIC")));
    broken["csvFilePath"] = nullptr;
    broken["rawData"] = Json::binary({0x91, 0x01});
    // The write must be finished before the restart, or the second build could still find the good
    // entry.
    container->notifier(weapons)
        .store()
        .write(keyOf(QStringLiteral("VIC")), encodeMsgpack(broken), 7)
        .waitForFinished();
    subscription.close();
    restart();
    // Cleared so that the count below covers the second build alone.
    log.clear();

    runWeaponsBuild();
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("payload decode failed (treating as miss): rawData is not a "
                                                          "msgpack map")),
              1);
    // Parsing the folder again gives the same payloads as the first build, VIC's included.
    EXPECT_EQ(*container->read(weapons).valueOrNull(), first);
}
