/*
 * Decodes single weapon slots from JSON and whole slot lists straight from MessagePack bytes, and
 * checks that both ways give the same slots. The direct way, listFromMsgpack(), may decline a list
 * by returning no value, and the caller then falls back on fromJson(), which either reads the slot
 * or throws. The tests therefore pin down which lists are declined as well as what the accepted
 * ones contain. Other tests cover the upper-cased texts, the classification by type, the search
 * text, equality and encoding.
 */
#include "ship_viewer/models/ship_weapon_slot.h"

#include "utils/json/record_mapping.h"
#include "utils/store/msgpack.h"

#include <gtest/gtest.h>

namespace {

TEST(ShipWeaponSlot, DecodesTheSlotMapWithDefaultsAndSharedTexts) {
    const ShipWeaponSlot slot = ShipWeaponSlot::fromJson(Json::parse(
        R"({"id": "WS0001", "mount": "TURRET", "type": "ballistic", "angle": "45", "arc": 150,
            "locations": [10, "-5"], "unknown": true})"));
    EXPECT_EQ(slot.id, "WS0001");
    EXPECT_EQ(slot.angle, 45.0);
    EXPECT_EQ(slot.arc, 150.0);
    EXPECT_EQ(*slot.locations, (std::vector<double>{10, -5}));
    EXPECT_TRUE(slot.position->empty());
    // An absent list gives the shared empty value, not null, so callers may dereference it without
    // a check.
    EXPECT_EQ(slot.position, emptyPackedNumbers());
    EXPECT_FALSE(slot.renderOrderMod.has_value());
    // Without "size" the size and its upper-cased form are both empty.
    EXPECT_TRUE(slot.size.isEmpty());
    EXPECT_TRUE(slot.sizeUppercase().isEmpty());
    EXPECT_EQ(slot.typeUppercase(), "BALLISTIC");

    const ShipWeaponSlot twin = ShipWeaponSlot::fromJson(Json::parse(R"({"id": "WS0001", "type": "ballistic"})"));
    // Comparing constData() shows that both slots use the same characters in memory. Comparing the
    // texts themselves would also pass for two separate copies.
    EXPECT_EQ(twin.id.constData(), slot.id.constData());
    EXPECT_EQ(twin.typeUppercase().constData(), slot.typeUppercase().constData());
}

TEST(ShipWeaponSlot, TextThatIsNoNumberFailsTheSlot) {
    EXPECT_THROW(ShipWeaponSlot::fromJson(Json::parse(R"({"id": "WS1", "arc": "wide"})")), RecordMappingException);
    // One bad element fails the whole slot; the list is not shortened to the numbers that could be
    // read.
    EXPECT_THROW(ShipWeaponSlot::fromJson(Json::parse(R"({"id": "WS1", "locations": [1, "x"]})")),
                 RecordMappingException);
}

TEST(ShipWeaponSlot, MountableAndStationModuleByType) {
    struct Case {
        const char* type;
        bool mountable;
        bool stationModule;
    };
    // The type is compared without regard to case, as "Hybrid" and "station_module" show. No type
    // is both mountable and a station module, and an empty type is neither.
    const Case cases[] = {
        {"ballistic", true, false},   {"Hybrid", true, false},         {"UNIVERSAL", true, false},
        {"SYNERGY", true, false},     {"BUILT_IN", false, false},      {"DECORATIVE", false, false},
        {"LAUNCH_BAY", false, false}, {"station_module", false, true}, {"", false, false},
    };
    for (const Case& c : cases) {
        Json json = Json::object();
        json["type"] = c.type;
        const ShipWeaponSlot slot = ShipWeaponSlot::fromJson(json);
        EXPECT_EQ(slot.isMountable(), c.mountable) << c.type;
        EXPECT_EQ(slot.isStationModule(), c.stationModule) << c.type;
    }
}

TEST(ShipWeaponSlot, SearchTextListsEveryFieldInOrder) {
    // The constructor takes its arguments in another order than the text lists them: angle comes
    // first here but fifth in the text. The two slots have different values in every field, so a
    // swapped pair would show.
    const ShipWeaponSlot turret(0, "WS0001", 150, packNumbers(std::vector<double>{10, -5}), emptyPackedNumbers(),
                                "TURRET", "SMALL", "BALLISTIC", std::nullopt);
    EXPECT_EQ(turret.searchText(), "WS0001 TURRET SMALL BALLISTIC 0.0 150.0 [10.0, -5.0] [] null");
    const ShipWeaponSlot hardpoint(22.5, "WS0002", 5, packNumbers(std::vector<double>{0.25, 3}),
                                   packNumbers(std::vector<double>{1, 2}), "HARDPOINT", "LARGE", "ENERGY", -1.0);
    EXPECT_EQ(hardpoint.searchText(), "WS0002 HARDPOINT LARGE ENERGY 22.5 5.0 [0.25, 3.0] [1.0, 2.0] -1.0");
}

TEST(ShipWeaponSlot, EqualityAndEncodingCoverTheFields) {
    const Json json = Json::parse(R"({"angle": 90.0, "id": "WS7", "arc": 30.0, "locations": [1.0, 2.0],
        "position": [], "mount": "HARDPOINT", "size": "MEDIUM", "type": "MISSILE", "renderOrderMod": 2.0})");
    const ShipWeaponSlot slot = ShipWeaponSlot::fromJson(json);
    EXPECT_EQ(toJson(slot), json);
    EXPECT_EQ(ShipWeaponSlot::fromJson(toJson(slot)), slot);
    EXPECT_EQ(qHash(ShipWeaponSlot::fromJson(json)), qHash(slot));
    Json moved = json;
    // Only one number in the list changes, from 2.0 to 3.0, so equality has to look at the
    // contents of the packed lists.
    moved["locations"] = Json::array({1.0, 3.0});
    EXPECT_NE(ShipWeaponSlot::fromJson(moved), slot);
}

}  // namespace

namespace {

struct StraightSlotCase {
    const char* name;
    const char* slotList;  // a JSON list of slot maps
    bool straight;         // whether the bytes are read without the JSON reading
};

// Gives the reference result. It throws on the first slot that fromJson() refuses, so it may only
// be called for lists known to be readable.
QList<ShipWeaponSlot> slotsByJson(const Json& list) {
    QList<ShipWeaponSlot> read;
    for (const Json& slot : list) read.append(ShipWeaponSlot::fromJson(slot));
    return read;
}

std::vector<std::uint8_t> msgpackBytes(const QByteArray& bytes) { return {bytes.cbegin(), bytes.cend()}; }

}  // namespace

// The straight reading gives exactly the slots the JSON reading gives, or leaves the list to it.
TEST(ShipWeaponSlot, ReadsSlotListsStraightFromMessagePackAsFromJson) {
    // Declining is decided for the list as a whole: in the last case WS0014 is fine, yet WS0015
    // makes the whole list go to the JSON reading. Numbers given as texts (" 12.5 ") and texts
    // given as numbers (9 for an id) are still read directly, while booleans and nested values are
    // not. The arc -9007199254740993 is one beyond what a double holds exactly, so both ways have
    // to round it alike.
    const StraightSlotCase cases[] = {
        {"every field",
         R"([{"angle": 12, "id": "WS0001", "arc": 150.5, "locations": [10, -5.5], "position": [1, 2], "mount": "TURRET",
              "size": "SMALL", "type": "BALLISTIC", "renderOrderMod": -1}])",
         true},
        {"missing fields keep defaults", R"([{"id": "WS0002"}, {}])", true},
        {"nulls read as absent", R"([{"id": "WS0003", "angle": null, "renderOrderMod": null, "locations": null}])",
         true},
        {"numbers as texts", R"([{"id": "WS0004", "angle": " 12.5 ", "arc": "-3", "locations": ["1", 2.25]}])", true},
        {"unicode and lower-case words", R"([{"id": "武器槽 1", "type": "ballistic", "size": "médium"}])", true},
        {"unknown keys passed over", R"([{"id": "WS0005", "extra": {"nested": [1, {"a": null}]}, "note": "x"}])", true},
        {"an empty list", R"([])", true},
        {"large and small numbers", R"([{"id": "WS0006", "angle": 1e300, "arc": -9007199254740993}])", true},
        {"a word where a number belongs", R"([{"id": "WS0007", "angle": "abc"}])", false},
        {"a boolean where a number belongs", R"([{"id": "WS0008", "arc": true}])", false},
        {"numbers where texts belong", R"([{"id": 9, "mount": 1.5, "size": -3, "type": 1e300}])", true},
        {"a boolean where a text belongs", R"([{"id": true, "mount": "HIDDEN"}])", false},
        {"a word among the locations", R"([{"id": "WS0010", "locations": [1, "x"]}])", false},
        {"a null among the locations", R"([{"id": "WS0011", "locations": [1, null]}])", false},
        {"a map for the locations", R"([{"id": "WS0012", "locations": {"x": 1}}])", false},
        {"nested slot lists", R"([{"id": "WS0013", "locations": [[1, 2]]}])", false},
        {"a later slot in another form", R"([{"id": "WS0014"}, {"id": "WS0015", "angle": [0]}])", false},
    };
    for (const StraightSlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Json list = Json::parse(c.slotList);
        // The byte vector is a temporary that is gone after this statement, while the slots are
        // read further down. They must therefore own their data and not point into the bytes.
        const auto straight = ShipWeaponSlot::listFromMsgpack(msgpackBytes(encodeMsgpack(list)));
        EXPECT_EQ(straight.has_value(), c.straight);
        // A declined list is not read through JSON here, because fromJson() throws on some of
        // them, such as the angle "abc".
        if (!straight) continue;
        const QList<ShipWeaponSlot> byJson = slotsByJson(list);
        ASSERT_EQ(straight->size(), byJson.size());
        for (qsizetype i = 0; i < byJson.size(); ++i) {
            EXPECT_EQ((*straight)[i], byJson[i]);
            EXPECT_EQ((*straight)[i].toString(), byJson[i].toString());
        }
    }
}

// Two values under one key: the decoded map keeps the later one, so the straight reading
// leaves such a slot to it rather than guess.
TEST(ShipWeaponSlot, LeavesARepeatedKeyToTheJsonReading) {
    // The bytes are written by hand because a Json object cannot hold one key twice. The map
    // header counts pairs, so 3 covers the id and both angles.
    MsgpackWriter writer;
    writer.arrayHeader(1);
    writer.mapHeader(3);
    writer.string(std::string_view("id"));
    writer.string(std::string_view("WS0001"));
    writer.string(std::string_view("angle"));
    writer.string(std::string_view("abc"));
    writer.string(std::string_view("angle"));
    writer.integer(45);
    const QByteArray bytes = writer.take();
    EXPECT_FALSE(ShipWeaponSlot::listFromMsgpack(msgpackBytes(bytes)).has_value());
    // The later 45 replaces "abc" during decoding, so fromJson() never sees the word that would
    // have made it throw.
    EXPECT_EQ(ShipWeaponSlot::fromJson(decodeMsgpack(bytes)[0]).angle, 45);
}
