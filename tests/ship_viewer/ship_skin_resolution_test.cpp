/*
 * Checks how a skin file's changes are laid over a base hull to give a whole ship. The first tests
 * call resolveSkin with one skin and one base and compare the fields that are replaced, added to,
 * removed or inherited. The ResolveSkins tests pass a list of pending skins, whose bases may
 * themselves be skins of that list, and check the order of the results, the index back into the
 * list and the failure messages. Skins are parsed from JSON text, so the field names a file uses
 * are covered as well.
 */
#include "ship_viewer/ship_skin_resolution.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

Ship skinBaseHull(const char* json) {
    Ship ship = Ship::fromMap(Json::parse(json));
    ship.setModVariant(std::nullopt);
    return ship;
}

ShipSkin skinOf(const char* json) { return ShipSkin::fromJson(Json::parse(json)); }

// A sprite lookup that finds nothing, so the list tests need no image files.
std::optional<QString> noSprite(const std::optional<QString>&) { return std::nullopt; }

TEST(ResolveSkin, ReplacesAddsAndInherits) {
    const Ship base = skinBaseHull(R"({"id": "buffalo", "name": "Buffalo", "tech/manufacturer": "Low Tech",
        "fleet pts": 10, "base value": 100, "hitpoints": 1200, "hints": "CIVILIAN, CARRIER", "tags": "a, b",
        "builtinmods": ["civgrade"], "builtinweapons": {"WS1": "lightmg", "WS2": "harpoon"}, "color": 4278190080,
        "modid": "core", "spritename": "graphics/ships/buffalo.png", "spritefile": "/game/graphics/ships/buffalo.png"})");
    // Hints start as CIVILIAN, CARRIER; CARRIER is removed, CIVILIAN is there already and is not
    // doubled, and STATION is added at the end. Tags have no add or remove here, so the list given
    // replaces a and b.
    const Ship skin = resolveSkin(skinOf(R"({"baseHullId": "buffalo", "skinHullId": "buffalo_vic",
        "manufacturer": "Volkov Industries", "tech": "ignored", "fpMod": 2, "baseValueMult": 1.5,
        "tags": ["restricted"], "removeHints": ["CARRIER"], "addHints": ["CIVILIAN", "STATION"],
        "builtInMods": ["efficiency_overhaul", "civgrade"], "removeBuiltInWeapons": ["WS2"],
        "builtInWeapons": {"WS1": "vulcan", "WS3": "reaper"}})"),
                                  base, QStringLiteral("/mods/vic/buffalo_vic.png"), std::nullopt);
    EXPECT_EQ(skin.id, "buffalo_vic");
    EXPECT_EQ(skin.baseHullId, "buffalo");
    EXPECT_TRUE(skin.isSkin);
    EXPECT_EQ(skin.name, "Buffalo");
    EXPECT_EQ(skin.techManufacturer, "Volkov Industries");
    // fpMod is added to the base's points, 10 + 2, while baseValueMult multiplies its value, 100 *
    // 1.5.
    EXPECT_EQ(skin.fleetPts, 12.0);
    EXPECT_EQ(skin.baseValue, 150.0);
    EXPECT_EQ(skin.hitpoints, 1200.0);
    EXPECT_EQ(*skin.tags, QStringList{"restricted"});
    EXPECT_EQ(*skin.hints, (QStringList{"CIVILIAN", "STATION"}));
    EXPECT_TRUE(skin.isStation());
    // The base's mods keep their place in front, and civgrade, named by both, stays single.
    EXPECT_EQ(*skin.builtInMods, (QStringList{"civgrade", "efficiency_overhaul"}));
    // WS1 is overwritten, WS2 removed and WS3 added, so the weapons are matched by slot id.
    EXPECT_EQ(skin.builtInWeapons, (QMap<QString, QString>{{"WS1", "vulcan"}, {"WS3", "reaper"}}));
    EXPECT_EQ(skin.spriteName, base.spriteName);
    EXPECT_EQ(skin.spriteFile, "/mods/vic/buffalo_vic.png");
    EXPECT_FALSE(skin.color || skin.modId);
    EXPECT_EQ(skin.modVariant(), std::nullopt);
}

TEST(ResolveSkin, BaseValueAndFleetPoints) {
    // With base points of 10, a change of 2 adds up to 12, while points of the skin's own, 8,
    // replace them; with no base points to start from, a change alone gives no value.
    EXPECT_EQ(resolveFleetPts(10, std::nullopt, SkinNumber(qint64(2))), 12.0);
    EXPECT_EQ(resolveFleetPts(10, SkinNumber(qint64(8)), std::nullopt), 8.0);
    EXPECT_EQ(resolveFleetPts(std::nullopt, std::nullopt, SkinNumber(qint64(2))), std::nullopt);
    const Ship noValue = skinBaseHull(R"({"id": "base"})");
    EXPECT_FALSE(resolveSkin(skinOf(R"({"baseHullId": "base", "skinHullId": "s", "baseValueMult": 1.5})"), noValue,
                             std::nullopt, std::nullopt)
                     .baseValue);
}

TEST(ResolveSkin, EngineChangesCountAfterTheRemovals) {
    const Ship base = skinBaseHull(R"({"id": "base", "engineslots": [
        {"location": [0, 0], "width": 1}, {"location": [1, 1], "width": 2}, {"location": [2, 2], "width": 3}]})");
    // Removing index 0 leaves the engines of width 2 and 3 at indexes 0 and 1. The change for 0
    // therefore lands on the engine at [1, 1], which was second in the base. Indexes 7 and -1, the
    // change for 2 and the key x match no engine and are passed over.
    const Ship skin = resolveSkin(skinOf(R"({"baseHullId": "base", "skinHullId": "s", "removeEngineSlots": [0, 7, -1],
        "engineSlotChanges": {"0": {"width": 20, "length": 5}, "2": {"width": 99}, "x": {"width": 1}}})"),
                                  base, std::nullopt, std::nullopt);
    ASSERT_EQ(skin.engineSlotsParsed().size(), 2u);
    EXPECT_EQ(skin.engineSlotsParsed()[0].location, (std::vector<double>{1, 1}));
    EXPECT_EQ(skin.engineSlotsParsed()[0].width, 20);
    EXPECT_EQ(skin.engineSlotsParsed()[0].length, 5);
    EXPECT_EQ(skin.engineSlotsParsed()[1].width, 3);
    // The base keeps its own engines.
    EXPECT_EQ(base.engineSlotsParsed().size(), 3u);
}

TEST(ResolveSkin, WeaponSlotChanges) {
    const Ship base = skinBaseHull(R"({"id": "base", "weaponslots": [
        {"id": "WS1", "type": "BALLISTIC", "size": "SMALL", "mount": "TURRET", "angle": 10, "locations": [1, 2]},
        {"id": "WS2", "type": "ENERGY", "size": "SMALL"}, {"id": "WS3", "type": "MISSILE", "size": "SMALL"}]})");
    // A change touches the properties it names and no others: mount, angle and locations of WS1
    // stay. The arc is text with an f at its end and is still read as 90.
    const Ship skin = resolveSkin(skinOf(R"({"baseHullId": "base", "skinHullId": "s", "removeWeaponSlots": ["WS3"],
        "weaponSlotChanges": {"WS1": {"type": "MISSILE", "size": "MEDIUM", "arc": "90f"}}})"),
                                  base, std::nullopt, std::nullopt);
    ASSERT_EQ(skin.weaponSlots->size(), 2);
    const ShipWeaponSlot& changed = skin.weaponSlots->at(0);
    EXPECT_EQ(changed.typeUppercase(), "MISSILE");
    EXPECT_EQ(changed.size, "MEDIUM");
    EXPECT_EQ(changed.mount, "TURRET");
    EXPECT_EQ(changed.angle, 10);
    EXPECT_EQ(changed.arc, 90);
    EXPECT_EQ(*changed.locations, (std::vector<double>{1, 2}));
    // WS1 counts now that its type is MISSILE; WS3, the base's own missile slot, was removed.
    EXPECT_EQ(skin.countMountableSlots(QStringLiteral("MISSILE")), 1);
    // A slot type that is a number is an error for the whole skin, not a change to be skipped.
    EXPECT_THROW(resolveSkin(skinOf(R"({"baseHullId": "base", "skinHullId": "s",
        "weaponSlotChanges": {"WS1": {"type": 5}}})"),
                             base, std::nullopt, std::nullopt),
                 RecordMappingException);
}

TEST(ResolveSkins, SkinsOfSkinsCyclesAndMissingBases) {
    const QList<Ship> hulls{skinBaseHull(R"({"id": "buffalo", "name": "Buffalo"})")};
    const auto pendingSkin = [](const char* path, const char* json) {
        return PendingSkin{QString::fromLatin1(path), Json::parse(json), std::nullopt};
    };
    // buffalo_c stands before the skin it builds on, x and y name each other as base, bad.skin has
    // no skinHullId, and the base of lost.skin is nowhere.
    const QList<PendingSkin> skins{
        pendingSkin("data/hulls/skins/c.skin", R"({"baseHullId": "buffalo_b", "skinHullId": "buffalo_c"})"),
        pendingSkin("data/hulls/skins/x.skin", R"({"baseHullId": "y", "skinHullId": "x"})"),
        pendingSkin(
            "data/hulls/skins/b.skin",
            R"({"baseHullId": "buffalo", "skinHullId": "buffalo_b", "hullName": "B", "_dataFile": "/m/b.skin"})"),
        pendingSkin("data/hulls/skins/y.skin", R"({"baseHullId": "x", "skinHullId": "y"})"),
        pendingSkin("data/hulls/skins/bad.skin", R"({"baseHullId": "buffalo"})"),
        pendingSkin("data/hulls/skins/lost.skin", R"({"baseHullId": "facet", "skinHullId": "facet_endbringer"})"),
    };
    QStringList failures;
    const QList<ResolvedSkin> resolved =
        resolveSkins(skins, hulls, noSprite, [&](const QString& message) { failures.append(message); });
    // buffalo_b resolves first from a real hull, which lets buffalo_c follow; x and y wait for
    // each other and end without a base.
    ASSERT_EQ(resolved.size(), 2);
    EXPECT_EQ(resolved[0].ship.id, "buffalo_b");
    // The index is the place in the list passed in, where b.skin is third, not the place among the
    // results.
    EXPECT_EQ(resolved[0].pendingIndex, 2);
    EXPECT_EQ(resolved[0].ship.dataFile, "/m/b.skin");
    EXPECT_EQ(resolved[1].ship.id, "buffalo_c");
    EXPECT_EQ(resolved[1].ship.name, "B");
    EXPECT_EQ(resolved[1].ship.baseHullId, "buffalo_b");
    ASSERT_EQ(failures.size(), 4);
    EXPECT_TRUE(failures[0].startsWith("skin \"data/hulls/skins/bad.skin\": ")) << failures[0].toStdString();
    EXPECT_EQ(failures[1], "skin \"data/hulls/skins/x.skin\": base hull \"y\" not found in any mod.");
    EXPECT_EQ(failures[2], "skin \"data/hulls/skins/y.skin\": base hull \"x\" not found in any mod.");
    EXPECT_EQ(failures[3], "skin \"data/hulls/skins/lost.skin\": base hull \"facet\" not found in any mod.");
}

// Thousands of skins are resolved side by side, yet as one after another: a skin whose base
// another skin of the same pass resolves, or replaces, sees it as it did.
TEST(ResolveSkins, ManySkinsResolveAsOneAfterAnother) {
    const QList<Ship> hulls{skinBaseHull(R"({"id": "buffalo", "name": "Buffalo"})")};
    const auto pendingSkin = [](const QString& path, const QString& json) {
        return PendingSkin{path, Json::parse(json.toStdString()), std::nullopt};
    };
    // chain_b finds its base one entry earlier, on_replaced must see the buffalo that r.skin has
    // just replaced, and chain_c has to wait for later, which comes after it. The last three
    // entries fail: one for a missing base and two that do not read.
    const QList<PendingSkin> tricky{
        pendingSkin("a.skin", R"({"baseHullId": "buffalo", "skinHullId": "chain_a", "hullName": "A"})"),
        pendingSkin("b.skin", R"({"baseHullId": "chain_a", "skinHullId": "chain_b"})"),
        pendingSkin("r.skin", R"({"baseHullId": "buffalo", "skinHullId": "buffalo", "hullName": "Replaced"})"),
        pendingSkin("o.skin", R"({"baseHullId": "buffalo", "skinHullId": "on_replaced"})"),
        pendingSkin("c.skin", R"({"baseHullId": "later", "skinHullId": "chain_c"})"),
        pendingSkin("l.skin", R"({"baseHullId": "on_replaced", "skinHullId": "later", "hullName": "Later"})"),
        pendingSkin("lost.skin", R"({"baseHullId": "facet", "skinHullId": "facet_endbringer"})"),
        pendingSkin("unread.skin", R"({"baseHullId": "buffalo"})"),
        pendingSkin("unread_too.skin", R"({"baseHullId": "buffalo", "skinHullId": "x", "fleetPoints": "many"})"),
    };
    QList<PendingSkin> many;
    constexpr int fillers = 600;
    for (int i = 0; i < fillers; ++i) {
        many.append(pendingSkin(QStringLiteral("f%1.skin").arg(i),
                                QStringLiteral(R"({"baseHullId": "buffalo", "skinHullId": "filler_%1"})").arg(i)));
    }
    many.append(tricky);
    QStringList fewFailures;
    const QList<ResolvedSkin> few =
        resolveSkins(tricky, hulls, noSprite, [&](const QString& message) { fewFailures.append(message); });
    QStringList manyFailures;
    const QList<ResolvedSkin> all =
        resolveSkins(many, hulls, noSprite, [&](const QString& message) { manyFailures.append(message); });

    QStringList fewIds;
    for (const ResolvedSkin& skin : few) fewIds.append(skin.ship.id);
    EXPECT_EQ(fewIds, (QStringList{"chain_a", "chain_b", "buffalo", "on_replaced", "later", "chain_c"}));
    ASSERT_EQ(all.size(), fillers + few.size());
    for (qsizetype i = 0; i < few.size(); ++i) {
        SCOPED_TRACE(few[i].ship.id.toStdString());
        // Results of the tricky skins follow the 600 fillers, so entry 0 of the short run matches
        // entry 600 here, and the pending index is shifted by the same amount.
        const ResolvedSkin& skin = all[fillers + i];
        EXPECT_EQ(skin.ship, few[i].ship);
        EXPECT_EQ(skin.ship.name, few[i].ship.name);
        EXPECT_EQ(skin.pendingIndex, few[i].pendingIndex + fillers);
    }
    // The name shows which base was seen: on_replaced got the replaced buffalo, the last filler
    // the one before it.
    EXPECT_EQ(few[3].ship.name, "Replaced");
    EXPECT_EQ(all[fillers - 1].ship.name, "Buffalo");
    EXPECT_EQ(manyFailures, fewFailures);
    ASSERT_EQ(fewFailures.size(), 3);
    // The files that do not read are told first, in file order; then what found no base.
    EXPECT_TRUE(fewFailures[0].startsWith("skin \"unread.skin\": ")) << fewFailures[0].toStdString();
    EXPECT_TRUE(fewFailures[1].startsWith("skin \"unread_too.skin\": ")) << fewFailures[1].toStdString();
    EXPECT_EQ(fewFailures[2], "skin \"lost.skin\": base hull \"facet\" not found in any mod.");
}

}  // namespace
