#include "ship_viewer/models/ship_weapon_slot.h"

#include "utils/json/record_mapping.h"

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
    EXPECT_EQ(slot.position, emptyPackedNumbers());
    EXPECT_FALSE(slot.renderOrderMod.has_value());
    // Without "size" the size and its upper-cased form are both empty.
    EXPECT_TRUE(slot.size.isEmpty());
    EXPECT_TRUE(slot.sizeUppercase().isEmpty());
    EXPECT_EQ(slot.typeUppercase(), "BALLISTIC");

    const ShipWeaponSlot twin = ShipWeaponSlot::fromJson(Json::parse(R"({"id": "WS0001", "type": "ballistic"})"));
    EXPECT_EQ(twin.id.constData(), slot.id.constData());
    EXPECT_EQ(twin.typeUppercase().constData(), slot.typeUppercase().constData());
}

TEST(ShipWeaponSlot, TextThatIsNoNumberFailsTheSlot) {
    EXPECT_THROW(ShipWeaponSlot::fromJson(Json::parse(R"({"id": "WS1", "arc": "wide"})")), RecordMappingException);
    EXPECT_THROW(ShipWeaponSlot::fromJson(Json::parse(R"({"id": "WS1", "locations": [1, "x"]})")),
                 RecordMappingException);
}

TEST(ShipWeaponSlot, MountableAndStationModuleByType) {
    struct Case {
        const char* type;
        bool mountable;
        bool stationModule;
    };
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
    moved["locations"] = Json::array({1.0, 3.0});
    EXPECT_NE(ShipWeaponSlot::fromJson(moved), slot);
}

}  // namespace
