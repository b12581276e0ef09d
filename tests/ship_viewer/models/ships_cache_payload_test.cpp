#include "ship_viewer/models/ships_cache_payload.h"

#include "compression/squeeze.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"

#include <gtest/gtest.h>

namespace {

ShipsRawData sampleRawData() {
    ShipsRawData data;
    data.rows = {Json::parse(R"({"id": "buffalo", "fleet pts": 5, "hints": "CIVILIAN", "rarity": null})")};
    data.shipFiles["buffalo.ship"] = Json::parse(
        R"({"hullId": "buffalo", "engineSlots": [{"location": [-30, 5]}], "_dataFile": "/g/buffalo.ship"})");
    data.skinFiles["vic/buffalo_vic.skin"] = Json::parse(R"({"baseHullId": "buffalo", "_dataFile": "/m/b.skin"})");
    return data;
}

TEST(ShipsCachePayload, RoundTripsThroughMessagePackAndGzip) {
    ShipsCachePayload payload;
    payload.sourceKey = QStringLiteral("nexerelin-0.11.2b");
    payload.csvFilePath = QStringLiteral("/mods/nex/data/hulls/ship_data.csv");
    payload.moduleVariants.insert(
        "nex_silverlight_Ascendant",
        ShipVariant{"nex_silverlight_Ascendant", "nex_silverlight",
                    QMap<QString, QString>{{"WS0023", "shard_left_Attack"}, {"WS0026", "shard_left_Attack2"}}});
    payload.hullIdMap.insert("nex_silverlight_Ascendant", "nex_silverlight");
    payload.rawData = squeeze(encodeShipsRawData(sampleRawData()));

    const QByteArray file = encodeShipsPayload(payload);
    // The file keeps the raw data unpacked: its bytes are the MessagePack map itself.
    const Json stored = decodeMsgpack(file);
    ASSERT_TRUE(stored["rawData"].is_binary());
    EXPECT_EQ(stored["rawData"].get_binary()[0] & 0xF0, 0x80);
    EXPECT_EQ(stored.begin().key(), "sourceKey");

    const ShipsCachePayload decoded = decodeShipsPayload(file);
    EXPECT_EQ(decoded.sourceKey, payload.sourceKey);
    EXPECT_EQ(decoded.csvFilePath, payload.csvFilePath);
    EXPECT_EQ(decoded.moduleVariants, payload.moduleVariants);
    EXPECT_EQ(decoded.hullIdMap, payload.hullIdMap);
    EXPECT_EQ(unsqueeze(decoded.rawData), unsqueeze(payload.rawData));
    EXPECT_EQ(decodeShipsRawData(unsqueeze(decoded.rawData)), sampleRawData());

    ShipsCachePayload core;
    core.sourceKey = QStringLiteral("__vanilla__");
    core.rawData = squeeze(encodeShipsRawData({}));
    const ShipsCachePayload decodedCore = decodeShipsPayload(encodeShipsPayload(core));
    EXPECT_FALSE(decodedCore.csvFilePath.has_value());
    EXPECT_TRUE(decodeShipsRawData(unsqueeze(decodedCore.rawData)).rows.isEmpty());
}

TEST(ShipsCachePayload, PayloadsOfAnotherShapeThrow) {
    const Json rawData = Json::binary(std::vector<std::uint8_t>{0x01, 0x02});
    Json map = Json::parse(R"({"sourceKey": "a", "csvFilePath": null, "moduleVariants": {}, "hullIdMap": {}})");
    map["rawData"] = rawData;
    try {
        decodeShipsPayload(encodeMsgpack(map));
        FAIL() << "raw data of another shape decoded";
    } catch (const HalyxException& error) {
        EXPECT_STREQ(error.what(), "rawData is not a msgpack map");
    }
    const char* rawShapes[] = {
        R"({"rows": {}, "shipFiles": {}, "skinFiles": {}})",
        R"({"rows": [], "shipFiles": {"a.ship": 1}, "skinFiles": {}})",
        R"({"rows": [], "shipFiles": {}})",
        R"([1, 2])",
    };
    for (const char* shape : rawShapes) {
        EXPECT_THROW(decodeShipsRawData(encodeMsgpack(Json::parse(shape))), HalyxException) << shape;
    }
    EXPECT_THROW(decodeShipsPayload(encodeMsgpack(Json::array())), HalyxException);
}

}  // namespace
