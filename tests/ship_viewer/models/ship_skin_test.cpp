/*
 * Reads skin and variant records from JSON and compares the results with records built by hand. A
 * missing id throws MissingParameterException, while a value of the wrong form throws
 * RecordMappingException, so the two kinds of failure are tested apart. Optional fields stay unset
 * when their key is absent, and keys the records do not know are passed over. The round trips go
 * through toJson() and back through fromJson(), and the result must equal the record that went in.
 */
#include "ship_viewer/models/ship_skin.h"
#include "ship_viewer/models/ship_variant.h"

#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

TEST(ShipSkin, IdsAreRequiredAndTheRestIsOptional) {
    EXPECT_THROW(ShipSkin::fromJson(Json::parse(R"({"baseHullId": "buffalo"})")), MissingParameterException);
    EXPECT_THROW(ShipSkin::fromJson(Json::parse(R"({"skinHullId": "buffalo_vic"})")), MissingParameterException);
    const ShipSkin bare = ShipSkin::fromJson(Json::parse(R"({"baseHullId": "buffalo", "skinHullId": "buffalo_vic"})"));
    // The designated initializer leaves the other fields at their defaults, so this one comparison
    // also shows that fromJson() filled in nothing of its own.
    EXPECT_EQ(bare, (ShipSkin{.baseHullId = "buffalo", .skinHullId = "buffalo_vic"}));
    EXPECT_FALSE(bare.hullName || bare.fleetPoints || bare.baseValueMult || bare.builtInWeapons ||
                 bare.engineSlotChanges || bare.coversColor || bare.restoreToBaseHull);
}

TEST(ShipSkin, NumbersKeepWholeOrFraction) {
    // Numbers may arrive as JSON numbers or as texts. A SkinNumber keeps the kind it was given:
    // "-2" becomes the whole number -2 and "1500.5" the fraction 1500.5. The lists of whole
    // numbers are stricter: "2" is read as 2, and 10.4 in coversColor ends up as 10.
    const ShipSkin skin = ShipSkin::fromJson(Json::parse(R"({"baseHullId": "a", "skinHullId": "b",
        "fleetPoints": 12, "fpMod": "-2", "maxSpeed": 72.5, "baseValue": "1500.5", "baseValueMult": 2,
        "restoreToBaseHull": "true", "removeEngineSlots": [0, "2"], "coversColor": [255, 10.4, 0]})"));
    EXPECT_EQ(skin.fleetPoints, SkinNumber(qint64(12)));
    EXPECT_EQ(skin.fpMod, SkinNumber(qint64(-2)));
    EXPECT_EQ(skin.maxSpeed, SkinNumber(72.5));
    EXPECT_EQ(skin.baseValue, SkinNumber(1500.5));
    ASSERT_TRUE(skin.baseValueMult.has_value());
    EXPECT_EQ(*skin.baseValueMult, 2.0);
    EXPECT_EQ(skin.restoreToBaseHull, true);
    EXPECT_EQ(skin.removeEngineSlots, (QList<qint64>{0, 2}));
    EXPECT_EQ(skin.coversColor, (QList<qint64>{255, 10, 0}));
    EXPECT_EQ(toJson(skin)["fleetPoints"], Json(12));
    // Json compares 12 and 12.0 as equal, so the check above would pass for a fraction too. Only
    // the stored kind shows that 12 was written back as a whole number.
    EXPECT_TRUE(toJson(skin)["fleetPoints"].is_number_integer());
    EXPECT_EQ(ShipSkin::fromJson(toJson(skin)), skin);
}

TEST(ShipSkin, EquipmentAndChangesAndWhatFails) {
    const ShipSkin skin = ShipSkin::fromJson(Json::parse(R"({"baseHullId": "a", "skinHullId": "b",
        "builtInWeapons": {"WS0001": "lightmg"}, "builtInMods": ["efficiency_overhaul"], "tags": ["restricted"],
        "weaponSlotChanges": {"WS0002": {"type": "MISSILE"}}, "engineSlotChanges": {"0": {"width": 8}},
        "_dataFile": "ignored", "somethingElse": 1})"));
    EXPECT_EQ(skin.builtInWeapons, (QMap<QString, QString>{{"WS0001", "lightmg"}}));
    EXPECT_EQ(skin.builtInMods, QStringList{"efficiency_overhaul"});
    EXPECT_EQ(skin.tags, QStringList{"restricted"});
    ASSERT_TRUE(skin.weaponSlotChanges);
    // The changes for a slot are kept as the raw JSON map under the slot's key, and engine slots
    // are keyed by text ("0"), not by number.
    EXPECT_EQ(skin.weaponSlotChanges->value("WS0002"), Json::parse(R"({"type": "MISSILE"})"));
    ASSERT_TRUE(skin.engineSlotChanges);
    EXPECT_EQ(skin.engineSlotChanges->value("0"), Json::parse(R"({"width": 8})"));

    // Each entry carries both ids, so the failure can only come from the one bad value: a word as
    // a number, a number as a change map, a word in a number list, a text as a list.
    const char* failing[] = {
        R"({"baseHullId": "a", "skinHullId": "b", "fleetPoints": "many"})",
        R"({"baseHullId": "a", "skinHullId": "b", "engineSlotChanges": {"0": 5}})",
        R"({"baseHullId": "a", "skinHullId": "b", "removeEngineSlots": ["first"]})",
        R"({"baseHullId": "a", "skinHullId": "b", "builtInMods": "efficiency_overhaul"})",
    };
    for (const char* json : failing)
        EXPECT_THROW(ShipSkin::fromJson(Json::parse(json)), RecordMappingException) << json;
}

TEST(ShipVariant, StationModulesRoundTrip) {
    const ShipVariant station{
        .variantId = "nex_silverlight_Ascendant",
        .hullId = "nex_silverlight",
        .modules = QMap<QString, QString>{{"WS0023", "shard_left_Attack"}, {"WS0024", "shard_right_Attack"}}};
    const Json json = toJson(station);
    EXPECT_EQ(json["modules"]["WS0024"], "shard_right_Attack");
    EXPECT_EQ(ShipVariant::fromJson(json), station);
    EXPECT_EQ(qHash(ShipVariant::fromJson(json)), qHash(station));
    const ShipVariant plain = ShipVariant::fromJson(Json::parse(R"({"variantId": "v", "hullId": "h", "quality": 1})"));
    // Absent modules stay unset, which differs from an empty map. The unknown "quality" key does
    // no harm.
    EXPECT_FALSE(plain.modules.has_value());
    EXPECT_THROW(ShipVariant::fromJson(Json::parse(R"({"variantId": "v"})")), MissingParameterException);
}

}  // namespace
