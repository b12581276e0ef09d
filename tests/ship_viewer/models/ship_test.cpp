/*
 * Builds ships from JSON maps keyed like the game's data and checks the values derived from them:
 * sensor values, display texts, slot counts, parsed engines, and the search and storage maps. Most
 * tests go through shipFromJson(), which decodes with Ship::fromMap() and then settles the mod
 * variant, because modVariant() throws until one has been assigned. Tests that expect decoding
 * itself to fail call Ship::fromMap() directly. Derived values must follow the fields of the ship
 * they are asked of, even after a copy, and lists with the same content are shared between ships.
 */
#include "ship_viewer/models/ship.h"

#include "starsector_json/string_pool.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Assigning std::nullopt counts as an assignment: it says that the ship has no mod variant,
// whereas a ship straight from fromMap() has not been told either way.
Ship shipFromJson(const char* json) {
    Ship ship = Ship::fromMap(Json::parse(json));
    ship.setModVariant(std::nullopt);
    return ship;
}

TEST(Ship, SensorValuesFromHullSizeAndBuiltInMods) {
    struct Case {
        const char* json;
        std::optional<double> strength;
        std::optional<double> profile;
    };
    // The hull size sets a base for both values and the built-in mods multiply it. A plain
    // destroyer has 60 and 60. With civgrade its strength halves to 30, and glitched_sensors
    // halves that again to 15. For the frigate, the two mods leave the strength at 30 and raise
    // the profile from 30 to 67.5, a factor of 2.25. Hull sizes match in either case, but mod ids
    // do not: "CIVGRADE" leaves the capital ship at 150. Fighters and ships without a hull size
    // have no sensor values at all, which is not the same as 0.
    const Case cases[] = {
        {R"({"id": "a", "hullsize": "CRUISER", "builtinmods": ["civgrade", "insulatedengine"]})", 45, 90},
        {R"({"id": "b", "hullsize": "DESTROYER", "builtinmods": ["civgrade", "glitched_sensors"]})", 15, 120},
        {R"({"id": "c", "hullsize": "DESTROYER"})", 60, 60},
        {R"({"id": "d", "hullsize": "frigate", "builtinmods": ["degraded_engines", "faulty_grid"]})", 30, 67.5},
        {R"({"id": "e", "hullsize": "CAPITAL_SHIP", "builtinmods": ["CIVGRADE"]})", 150, 150},
        {R"({"id": "f", "hullsize": "FIGHTER", "builtinmods": ["civgrade"]})", std::nullopt, std::nullopt},
        {R"({"id": "g"})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const Ship ship = shipFromJson(c.json);
        EXPECT_EQ(ship.sensorStrength(), c.strength) << c.json;
        EXPECT_EQ(ship.sensorProfile(), c.profile) << c.json;
    }
}

TEST(Ship, HullSizeForDisplay) {
    struct Case {
        const char* json;
        const char* shown;
    };
    // Underscores become spaces and each word gets a capital, so SUPER_CAPITAL reads "Super
    // Capital", while CAPITAL_SHIP is shortened to "Capital". An empty text stays empty; only an
    // absent hull size shows "(unknown)".
    const Case cases[] = {
        {R"({"id": "a", "hullsize": "CAPITAL_SHIP"})", "Capital"},
        {R"({"id": "a", "hullsize": "frigate"})", "Frigate"},
        {R"({"id": "a", "hullsize": "FIGHTER"})", "Fighter"},
        {R"({"id": "a", "hullsize": "SUPER_CAPITAL"})", "Super Capital"},
        {R"({"id": "a", "hullsize": ""})", ""},
        {R"({"id": "a"})", "(unknown)"},
    };
    for (const Case& c : cases) EXPECT_EQ(shipFromJson(c.json).hullSizeForDisplay(), c.shown) << c.json;
}

TEST(Ship, HintsAndTagsAreSplitTextsAndShared) {
    const Ship station = shipFromJson(R"({"id": "a", "hints": "CARRIER, STATION", "tags": "b, a"})");
    ASSERT_TRUE(station.hints);
    EXPECT_EQ(*station.hints, (QStringList{"CARRIER", "STATION"}));
    EXPECT_TRUE(station.isStation());
    // The STATION hint is matched with its case, so the lower-case word does not make a station.
    EXPECT_FALSE(shipFromJson(R"({"id": "a", "hints": "station"})").isStation());
    EXPECT_FALSE(shipFromJson(R"({"id": "a"})").isStation());
    // A list where the game writes a comma-separated text reads as none.
    EXPECT_FALSE(shipFromJson(R"({"id": "a", "hints": ["STATION"]})").hints);

    const Ship other = shipFromJson(R"({"id": "other", "tags": "b,a"})");
    // Comparing the pointers proves that both ships hold one list object, not merely equal ones.
    // "b, a" and "b,a" share it because they split into the same parts; the order of the parts is
    // kept and not sorted.
    EXPECT_EQ(other.tags.get(), station.tags.get());
    // The list is joined with a bare comma, so the space of the input text is not restored.
    EXPECT_EQ(station.toMap()["hints"], "CARRIER,STATION");
}

TEST(Ship, NumbersThatAreNoNumbers) {
    const Ship ship = shipFromJson(R"({"id": "a", "minpieces": "few", "maxpieces": "4", "rarity": 0.5})");
    // The piece counts are lenient: "few" reads as no value and the ship still decodes. "max flux"
    // below is strict, and a word there fails the whole ship.
    EXPECT_FALSE(ship.minPieces.has_value());
    EXPECT_EQ(ship.maxPieces, 4.0);
    EXPECT_EQ(ship.rarity, "0.5");
    // The exception is caught by hand because its message must name the offending key, which
    // EXPECT_THROW alone cannot check.
    try {
        Ship::fromMap(Json::parse(R"({"id": "a", "max flux": "lots"})"));
        FAIL() << "a word in max flux decoded";
    } catch (const RecordMappingException& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("max flux")) << error.what();
    }
    EXPECT_THROW(Ship::fromMap(Json::parse(R"({"name": "no id"})")), MissingParameterException);
}

TEST(Ship, MountableSlotCountsAndStationSlots) {
    const Ship ship = shipFromJson(R"({"id": "a", "weaponslots": [
        {"id": "WS1", "type": "ballistic", "size": "SMALL"},
        {"id": "WS2", "type": "UNIVERSAL", "size": "LARGE"},
        {"id": "WS3", "type": "BUILT_IN", "size": "SMALL"},
        {"id": "WS4", "type": "BALLISTIC", "size": "LARGE"},
        {"id": "MS1", "type": "STATION_MODULE", "size": "LARGE"}]})");
    // Mountable are WS1, WS2 and WS4; the built-in slot and the station module are left out. Of
    // those three, WS1 and WS4 are ballistic, and WS2 and WS4 are large, so asking for both leaves
    // WS4 alone.
    EXPECT_EQ(ship.mountableWeaponSlotCount(), 3);
    EXPECT_EQ(ship.countMountableSlots(), 3);
    EXPECT_EQ(ship.countMountableSlots(QStringLiteral("BALLISTIC")), 2);
    EXPECT_EQ(ship.countMountableSlots(QStringLiteral("BALLISTIC"), QStringLiteral("LARGE")), 1);
    EXPECT_EQ(ship.countMountableSlots(std::nullopt, QStringLiteral("LARGE")), 2);
    // The slots' own types are upper-cased before the comparison, which is why WS1 with
    // "ballistic" counted above, but the argument is taken as it is. Callers must pass it in
    // capitals.
    EXPECT_EQ(ship.countMountableSlots(QStringLiteral("ballistic")), 0);
    EXPECT_TRUE(ship.hasStationSlots());

    const Ship bare = shipFromJson(R"({"id": "bare"})");
    EXPECT_EQ(bare.mountableWeaponSlotCount(), 0);
    EXPECT_FALSE(bare.hasStationSlots());
    // Without slots the search map still has the key, with null as its value.
    EXPECT_TRUE(bare.toSearchMap()["weaponSlots"].is_null());
    EXPECT_THROW(Ship::fromMap(Json::parse(R"({"id": "a", "weaponslots": [{"arc": "wide"}]})")),
                 RecordMappingException);
}

TEST(Ship, EnginesParsedFromTheRawEntries) {
    // Entries that give no usable location are dropped without failing the ship, so three raw
    // entries leave two engines. A number text may end in "f", as "-3.5f" does, and an entry
    // without an angle gets 180.
    const Ship ship = shipFromJson(R"({"id": "a", "engineslots": [
        {"location": [12, "-3.5f"], "angle": 170},
        {"location": ["aft", 4]},
        {"location": [1, 2, 3]}]})");
    const auto& engines = ship.engineSlotsParsed();
    ASSERT_EQ(engines.size(), 2u);
    EXPECT_EQ(engines[0].location, (std::vector<double>{12, -3.5}));
    EXPECT_EQ(engines[0].angle, 170);
    EXPECT_EQ(engines[1].angle, 180);
    // A second call returns the same vector, so the entries are parsed once and the reference
    // stays good between calls.
    EXPECT_EQ(&ship.engineSlotsParsed(), &engines);
    EXPECT_TRUE(shipFromJson(R"({"id": "b"})").engineSlotsParsed().empty());
    // Dropping covers single entries only; a value that is no list at all fails the decoding.
    EXPECT_THROW(Ship::fromMap(Json::parse(R"({"id": "a", "engineslots": "none"})")), RecordMappingException);
}

TEST(Ship, SearchMapKeysAndValues) {
    Ship ship = shipFromJson(R"({"id": "hound", "name": "Hound", "fleet pts": 3, "bounds": [1, 2],
        "center": [20, 30], "color": 4294901760, "weaponslots": [
        {"id": "WS0001", "mount": "TURRET", "size": "SMALL", "type": "BALLISTIC", "angle": 0, "arc": 150,
         "locations": [10, -5]}]})");
    ship.dataFile = QStringLiteral("/game/data/hulls/hound.ship");
    const Json map = ship.toSearchMap();
    // The size is fixed, so adding a field to the search map means changing this number. The first
    // and last keys below also pin the order in which the map is built.
    ASSERT_EQ(map.size(), 70u);
    EXPECT_FALSE(map.contains("bounds"));
    EXPECT_EQ(map.begin().key(), "id");
    EXPECT_EQ((--map.end()).key(), "dataFile");
    EXPECT_EQ(map["name"], "Hound");
    EXPECT_EQ(map["fleetPts"], 3.0);
    EXPECT_EQ(map["center"], Json::parse("[20.0, 30.0]"));
    // Each slot becomes one line of text: whole numbers get ".0", the absent position shows as []
    // and the absent render order as null.
    EXPECT_EQ(map["weaponSlots"], Json::array({"WS0001 TURRET SMALL BALLISTIC 0.0 150.0 [10.0, -5.0] [] null"}));
    // 4294901760 is 0xFFFF0000, written as eight hex digits with the alpha byte first.
    EXPECT_EQ(map["color"], "#ffff0000");
    EXPECT_EQ(map["dataFile"], "/game/data/hulls/hound.ship");
    EXPECT_TRUE(map["csvFile"].is_null());
}

TEST(Ship, MapRoundTripEqualityAndSourceFields) {
    const char* json = R"({"id": "a", "name": "A", "hullsize": "DESTROYER", "hints": "CARRIER", "bounds": [1, 2],
        "builtinweapons": {"WS1": "lightmg"}, "builtinmods": ["civgrade"], "isskin": 1,
        "engineslots": [{"location": [1, 2]}], "weaponslots": [{"id": "WS1", "type": "ENERGY"}]})";
    Ship ship = shipFromJson(json);
    ship.csvFile = QStringLiteral("/game/data/hulls/ship_data.csv");
    EXPECT_TRUE(ship.isSkin);
    const Json map = ship.toMap();
    // The storage map holds 76 entries against 70 in the search map, and its keys are the
    // lower-case ones that fromMap() reads.
    EXPECT_EQ(map.size(), 76u);
    EXPECT_EQ(map["builtinweapons"], Json::parse(R"({"WS1": "lightmg"})"));
    EXPECT_EQ(map["csvfile"], "/game/data/hulls/ship_data.csv");
    EXPECT_TRUE(map["modvariant"].is_null());
    EXPECT_TRUE(map.contains("datafiles"));

    Ship again = Ship::fromMap(map);
    // The mod variant and the CSV file are set from outside here, so both ships are in the same
    // state before they are compared.
    again.setModVariant(std::nullopt);
    again.csvFile = ship.csvFile;
    EXPECT_EQ(again, ship);
    EXPECT_EQ(qHash(again), qHash(ship));

    // A copy with a changed field does not keep the derived values of the original.
    EXPECT_EQ(ship.sensorStrength(), 30);
    // The strength was read just before this copy on purpose: had nothing been derived yet, the
    // copy could not carry over an old value. Taking civgrade away brings the destroyer from 30
    // back to its base of 60.
    Ship copy = ship;
    copy.builtInMods = shareStringList(QStringList());
    EXPECT_EQ(copy.sensorStrength(), 60);
    EXPECT_NE(copy, ship);

    Ship unassigned = Ship::fromMap(Json::parse(json));
    EXPECT_THROW(unassigned.modVariant(), std::logic_error);
}

TEST(Ship, RecordMappingListsTheNumberFields) {
    const RecordMapping& mapping = shipRecordMapping();
    QStringList keys;
    // The mapping covers the strict number fields alone. A lenient field such as minpieces or a
    // text such as name does not belong in it, since a bad value there would then fail the ship.
    for (const MappedField& field : mapping.fields) {
        EXPECT_EQ(field.type, MappedFieldType::real);
        keys.append(field.jsonKey);
    }
    EXPECT_TRUE(keys.contains("max flux"));
    EXPECT_TRUE(keys.contains("cr %/day"));
    EXPECT_FALSE(keys.contains("minpieces"));
    EXPECT_FALSE(keys.contains("name"));
    EXPECT_EQ(keys.size(), 37);
}

}  // namespace
