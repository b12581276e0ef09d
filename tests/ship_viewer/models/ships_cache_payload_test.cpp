/*
 * Stores ship payloads as MessagePack and reads them back, and compares the two ways of decoding
 * the raw ship data inside them. The raw data is held squeezed in memory but written unpacked to
 * the file, so it is squeezed again on reading. decodeShipsRawData() turns everything into JSON,
 * while decodeShipsRawDataKeepingSlots() leaves weapon slot lists, and on request plain rows, as
 * bytes. Once those bytes are decoded, both must give the same data, and for bad input the same
 * error message.
 */
#include "ship_viewer/models/ships_cache_payload.h"

#include "compression/squeeze.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Has one entry of each kind, with a null value, a nested list and a file name containing a
// folder, so that a round trip covers these forms too.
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
    // A MessagePack map of up to 15 entries starts with a byte from 0x80 to 0x8F, its low half
    // being the count. The raw data has three entries, so masking off the low half must leave
    // 0x80; squeezed bytes would not pass.
    EXPECT_EQ(stored["rawData"].get_binary()[0] & 0xF0, 0x80);
    EXPECT_EQ(stored.begin().key(), "sourceKey");

    const ShipsCachePayload decoded = decodeShipsPayload(file);
    EXPECT_EQ(decoded.sourceKey, payload.sourceKey);
    EXPECT_EQ(decoded.csvFilePath, payload.csvFilePath);
    EXPECT_EQ(decoded.moduleVariants, payload.moduleVariants);
    EXPECT_EQ(decoded.hullIdMap, payload.hullIdMap);
    // The contents are compared after unpacking, since what counts is the data and not how the
    // packed bytes happen to look.
    EXPECT_EQ(unsqueeze(decoded.rawData), unsqueeze(payload.rawData));
    EXPECT_EQ(decodeShipsRawData(unsqueeze(decoded.rawData)), sampleRawData());

    // The smallest payload: no CSV path and no rows. The path must come back unset, not as an
    // empty text.
    ShipsCachePayload core;
    core.sourceKey = QStringLiteral("__vanilla__");
    core.rawData = squeeze(encodeShipsRawData({}));
    const ShipsCachePayload decodedCore = decodeShipsPayload(encodeShipsPayload(core));
    EXPECT_FALSE(decodedCore.csvFilePath.has_value());
    EXPECT_TRUE(decodeShipsRawData(unsqueeze(decodedCore.rawData)).rows.isEmpty());
}

TEST(ShipsCachePayload, PayloadsOfAnotherShapeThrow) {
    // 0x01 is a small integer in MessagePack, so these bytes do not start a map. The rest of the
    // payload is well formed, which leaves the raw data as the only cause of the failure.
    const Json rawData = Json::binary(std::vector<std::uint8_t>{0x01, 0x02});
    Json map = Json::parse(R"({"sourceKey": "a", "csvFilePath": null, "moduleVariants": {}, "hullIdMap": {}})");
    map["rawData"] = rawData;
    try {
        decodeShipsPayload(encodeMsgpack(map));
        FAIL() << "raw data of another shape decoded";
    } catch (const HalyxException& error) {
        EXPECT_STREQ(error.what(), "rawData is not a msgpack map");
    }
    // In order: rows that are a map, a ship file that is a number, no skinFiles, and a list in
    // place of the outer map.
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

// What the plain decoding gives, or its message.
std::string plainDecodingOf(const QByteArray& bytes, ShipsRawData (*decode)(const QByteArray&)) {
    try {
        ShipsRawData data = decode(bytes);
        // Slot lists kept as bytes are turned back into JSON before the dump; otherwise the two
        // texts would differ by form alone. The names bind to the stored values, so the assignment
        // changes the data itself. Skin files are not converted, so a decoder that kept their
        // slots as bytes would be caught by the comparison.
        for (auto& [name, file] : data.shipFiles.items()) {
            if (const auto slotList = file.find("weaponSlots"); slotList != file.end()) {
                *slotList = shipWeaponSlotsAsJson(*slotList);
            }
        }
        Json all = Json::object();
        all["rows"] = Json::array();
        for (const Json& row : data.rows) all["rows"].push_back(row);
        all["shipFiles"] = data.shipFiles;
        all["skinFiles"] = data.skinFiles;
        return all.dump();
    } catch (const HalyxException& error) {
        return std::string("fails: ") + error.what();
    }
}

// The build's decoding keeps slot lists of maps as bytes and is otherwise the plain one: the
// same data once the bytes are decoded, and the same failures.
TEST(ShipsCachePayload, KeepingSlotsDecodesAsThePlainDecoding) {
    // The first four shapes vary the slot lists: maps only, maps mixed with other values, a map in
    // place of the list, an empty list, and deep nesting. The last four have a broken outer
    // structure, where the error texts must agree.
    const char* shapes[] = {
        R"({"rows": [{"id": "a"}], "shipFiles": {"a.ship": {"hullId": "a", "weaponSlots": [{"id": "WS1"}, {}]}},
            "skinFiles": {}})",
        R"({"rows": [], "shipFiles": {"a.ship": {"weaponSlots": [{"id": "WS1"}, "cleared", 3]}}, "skinFiles": {}})",
        R"({"rows": [], "shipFiles": {"a.ship": {"weaponSlots": {"WS1": {}}}, "b.ship": {"weaponSlots": []}},
            "skinFiles": {}})",
        R"({"rows": [], "shipFiles": {"a.ship": {"weaponSlots": [{"locations": [[1], {"x": [null]}]}]}},
            "skinFiles": {"s.skin": {"weaponSlots": [{"id": "WS2"}]}}, "extra": [1, {"b": 2}]})",
        R"({"rows": [], "shipFiles": {"a.ship": 1}, "skinFiles": {}})",
        R"({"rows": [], "shipFiles": [], "skinFiles": {}})",
        R"({"rows": [], "shipFiles": {}})",
        R"([1, 2])",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        const QByteArray bytes = encodeMsgpack(Json::parse(shape));
        EXPECT_EQ(plainDecodingOf(bytes, decodeShipsRawDataKeepingSlots), plainDecodingOf(bytes, decodeShipsRawData));
    }
    const Json kept = decodeShipsRawDataKeepingSlots(encodeMsgpack(Json::parse(shapes[0]))).shipFiles["a.ship"];
    // Without this check the comparisons above would also pass if the slots had simply been
    // decoded to JSON.
    EXPECT_TRUE(kept["weaponSlots"].is_binary());

    // Keys that are no texts, repeated keys, truncated bytes and bytes left over.
    MsgpackWriter numericKeys;
    numericKeys.mapHeader(4);
    numericKeys.string(std::string_view("rows"));
    numericKeys.arrayHeader(0);
    numericKeys.string(std::string_view("shipFiles"));
    // Two ship files follow, the first under the number 7. The second has "weaponSlots" twice, an
    // empty list and then a list holding {1: 2}, so both decoders must settle on the same one of
    // the two.
    numericKeys.mapHeader(2);
    numericKeys.integer(7);
    numericKeys.mapHeader(0);
    numericKeys.string(std::string_view("a.ship"));
    numericKeys.mapHeader(2);
    numericKeys.string(std::string_view("weaponSlots"));
    numericKeys.arrayHeader(0);
    numericKeys.string(std::string_view("weaponSlots"));
    numericKeys.arrayHeader(1);
    numericKeys.mapHeader(1);
    numericKeys.integer(1);
    numericKeys.integer(2);
    numericKeys.string(std::string_view("skinFiles"));
    numericKeys.mapHeader(0);
    // A fourth outer pair, 5 with nil, puts a key that is no text beside the three expected names.
    numericKeys.integer(5);
    numericKeys.nil();
    const QByteArray odd = numericKeys.take();
    EXPECT_EQ(plainDecodingOf(odd, decodeShipsRawDataKeepingSlots), plainDecodingOf(odd, decodeShipsRawData));
    const QByteArray whole = encodeMsgpack(Json::parse(shapes[0]));
    // The first input ends three bytes early. The second is complete but followed by 0x01, a valid
    // value of its own, so a decoder that stops after the map without checking for the end would
    // miss it.
    for (const QByteArray& broken : {whole.left(whole.size() - 3), whole + QByteArray("\x01", 1)}) {
        const std::string plain = plainDecodingOf(broken, decodeShipsRawData);
        // Makes sure that the plain decoding really fails; two equal successes would satisfy the
        // next check just as well.
        EXPECT_TRUE(plain.starts_with("fails: "));
        EXPECT_EQ(plainDecodingOf(broken, decodeShipsRawDataKeepingSlots), plain);
    }
}

}  // namespace

// Plain rows stay as their bytes with their "id" alone in the rows; decoding the kept bytes
// gives the plain decoding's rows again. Rows of other forms are decoded as before.
TEST(ShipsCachePayload, KeptRowsDecodeToThePlainRows) {
    struct Case {
        const char* rows;
        // One flag for each row: true if the row is expected to stay as bytes, false if it is
        // decoded whole.
        std::vector<bool> kept;
    };
    const Case cases[] = {
        {R"([{"id": "a", "fleet pts": 8, "hints": "CARRIER, STATION", "shield arc": 1.5, "x": null, "y": true}])",
         {true}},
        {R"([{"name": "no id"}, {"id": null}, {"id": 7}])", {true, true, true}},
        // Capitals or other letters in a key, and nested values, are decoded whole.
        {R"([{"id": "a", "Name": "A"}, {"id": "b", "名": "B"}, {"id": "c", "tags": ["x"]}, {"id": "d", "o": {}}])",
         {false, false, false, false}},
        {R"([{"id": "a"}, {"id": "b", "Name": "B"}, {"id": "c"}])", {true, false, true}},
        {R"([])", {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.rows);
        Json all = Json::object();
        all["rows"] = Json::parse(testCase.rows);
        all["shipFiles"] = Json::parse(R"({"a.ship": {"hullId": "a", "weaponSlots": [{"id": "WS1"}]}})");
        all["skinFiles"] = Json::object();
        const QByteArray bytes = encodeMsgpack(all);
        // The vector starts with a leftover entry to show that the call clears it and does not
        // append.
        std::vector<std::string_view> keptRows{"stale"};
        // A string_view owns nothing, so `bytes` has a name of its own and outlives the checks
        // that read the kept rows.
        const ShipsRawData kept = decodeShipsRawDataKeepingSlots(bytes, &keptRows);
        const ShipsRawData plain = decodeShipsRawData(bytes);
        ASSERT_EQ(kept.rows.size(), plain.rows.size());
        const bool anyKept = std::find(testCase.kept.cbegin(), testCase.kept.cend(), true) != testCase.kept.cend();
        // The vector is either empty, when no row was kept, or as long as the rows, so that an
        // index means the same in both. For {true, false, true} it has three entries, the middle
        // one empty.
        EXPECT_EQ(keptRows.size(), anyKept ? testCase.kept.size() : 0);
        for (qsizetype row = 0; row < plain.rows.size(); ++row) {
            SCOPED_TRACE(row);
            if (!testCase.kept[std::size_t(row)]) {
                EXPECT_EQ(kept.rows[row], plain.rows[row]);
                if (anyKept) {
                    EXPECT_TRUE(keptRows[std::size_t(row)].empty());
                }
                continue;
            }
            const std::string_view rowBytes = keptRows[std::size_t(row)];
            EXPECT_EQ(decodeMsgpack(QByteArray(rowBytes.data(), qsizetype(rowBytes.size()))), plain.rows[row]);
            // A kept row without an "id" is an empty object, while an "id" of null or 7 is carried
            // over as it is. {"name": "no id"} gives {} and {"id": null} stays {"id": null}.
            Json idOnly = Json::object();
            if (plain.rows[row].contains("id")) idOnly["id"] = plain.rows[row]["id"];
            EXPECT_EQ(kept.rows[row], idOnly);
        }
        // Slot lists stay as bytes whether or not the rows could be kept; the two decisions do not
        // depend on each other.
        EXPECT_EQ(kept.shipFiles["a.ship"]["weaponSlots"].is_binary(), true);
    }

    // A repeated "id" keeps the later value, as the decoding does.
    MsgpackWriter repeated;
    repeated.mapHeader(3);
    repeated.string(std::string_view("rows"));
    repeated.arrayHeader(1);
    repeated.mapHeader(2);
    repeated.string(std::string_view("id"));
    repeated.string(std::string_view("first"));
    repeated.string(std::string_view("id"));
    repeated.string(std::string_view("second"));
    repeated.string(std::string_view("shipFiles"));
    repeated.mapHeader(0);
    repeated.string(std::string_view("skinFiles"));
    repeated.mapHeader(0);
    const QByteArray repeatedBytes = repeated.take();
    std::vector<std::string_view> keptRows;
    const ShipsRawData kept = decodeShipsRawDataKeepingSlots(repeatedBytes, &keptRows);
    ASSERT_EQ(kept.rows.size(), 1);
    EXPECT_EQ(kept.rows[0], Json::parse(R"({"id": "second"})"));
    EXPECT_EQ(decodeShipsRawData(repeatedBytes).rows[0], Json::parse(R"({"id": "second"})"));
    // The repeated key does not push the row out of the kept ones: its bytes are still there
    // beside the decoded "id".
    ASSERT_EQ(keptRows.size(), 1u);

    // Bytes the plain decoding refuses keep no rows and fail alike.
    const QByteArray whole = encodeMsgpack(Json::parse(R"({"rows": [{"id": "a"}], "shipFiles": {}, "skinFiles": {}})"));
    // Refilled so that the failing call has something to clear. A caller that catches the
    // exception must not find views from an earlier call.
    keptRows = {"stale"};
    EXPECT_THROW(decodeShipsRawDataKeepingSlots(whole.left(whole.size() - 2), &keptRows), HalyxException);
    EXPECT_TRUE(keptRows.empty());
}
