/*
 * Checks how a weapon is built from a JSON row, what is derived from it, and that a faster reading
 * of MessagePack rows agrees with the JSON one. The first tests parse small JSON texts through
 * weaponOf and look at fields, hints, barrels and sprites. Tables of cases then pin the damage,
 * flux and tooltip figures. The last tests encode the same rows as MessagePack, read them with
 * fromMsgpackRow, lay overrides on top and compare with fromMap over the merged map. A row the
 * direct reader declines comes back empty, which is a valid result and no error.
 */
#include "weapon_viewer/models/weapon.h"

#include "starsector_json/game_csv.h"
#include "starsector_json/string_pool.h"
#include "utils/json/record_mapping.h"
#include "utils/store/msgpack.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace {

Weapon weaponOf(const char* json) {
    Json map = Json::parse(json);
    if (!map.contains("id")) map["id"] = "w";
    return Weapon::fromMap(map);
}

// An empty expectation is a check too: the figure must then have no value, which is different from
// being 0. The default tolerance fits expectations written to two decimals, such as 666.67 for 600
// / 0.9.
void expectNear(const std::optional<double>& actual, std::optional<double> expected, const char* what,
                double tolerance = 0.005) {
    if (!expected) {
        EXPECT_FALSE(actual.has_value()) << what << " = " << actual.value_or(0);
        return;
    }
    // The assertion leaves this helper before the dereference below; the calling test goes on with
    // its next figure.
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(*actual, *expected, tolerance) << what;
}

TEST(WeaponTest, ReadsTheRowAndWpnKeysAndWritesThemBack) {
    // The cells are loosely typed on purpose: ops 10.4 must become the whole number 10, the text
    // "50" a real, and the text "true" a flag.
    const Weapon weapon = weaponOf(R"({"name": "Light Needler", "id": "lightneedler", "ops": 10.4,
        "damage/shot": "50", "turn rate": 30, "mounttype": "BALLISTIC", "glowcolor": [255, 200],
        "renderhints": ["RENDER_BARREL_BELOW"], "tech/manufacturer": "Common", "nodpsintooltip": "true"})");
    EXPECT_EQ(weapon.displayName(), "Light Needler");
    EXPECT_EQ(weapon.ops, 10);
    EXPECT_EQ(weapon.damagePerShot, 50.0);
    EXPECT_EQ(weapon.weaponType, "BALLISTIC");
    ASSERT_TRUE(weapon.glowColor);
    EXPECT_EQ(*weapon.glowColor, (std::vector<double>{255, 200}));
    EXPECT_EQ(weapon.noDPSInTooltip, true);
    EXPECT_TRUE(weapon.renderBarrelBelow());
    EXPECT_FALSE(weapon.renderLoadedMissiles());

    const Json map = weapon.toMap();
    EXPECT_EQ(map.at("damage/shot"), 50.0);
    EXPECT_EQ(map.at("mounttype"), "BALLISTIC");
    EXPECT_TRUE(map.at("modvariant").is_null());
    // Writing and reading again must change nothing, so toMap has to use the same keys and value
    // forms that fromMap accepts.
    EXPECT_EQ(Weapon::fromMap(map).toMap(), map);
}

// An empty name falls back to the id, and missing sprites give empty lists. The id alone has no
// fallback.
TEST(WeaponTest, AWeaponWithoutNameOrWpnStillBuilds) {
    const Weapon weapon = weaponOf(R"({"id": "vic_bare", "name": ""})");
    EXPECT_EQ(weapon.displayName(), "vic_bare");
    EXPECT_FALSE(weapon.isBeam());
    EXPECT_EQ(weapon.barrelCount(), 1);
    EXPECT_TRUE(weapon.allSpriteFiles().isEmpty());
    EXPECT_TRUE(weapon.spriteLayers().isEmpty());
    EXPECT_THROW(Weapon::fromMap(Json::parse(R"({"name": "x"})")), RecordMappingException);
}

TEST(WeaponTest, HintsAndTypeDecideWhetherItIsHidden) {
    struct Case {
        const char* json;
        bool hidden;
    };
    // SYSTEM hides a weapon unless SHOW_IN_CODEX is also present, while a decorative mount type
    // hides it regardless. The override of the mount type has no say here. Case and the blanks
    // around a hint do not matter.
    const Case cases[] = {
        {R"({"hints": "SYSTEM, show_in_codex"})", false},
        {R"({"hints": "SYSTEM"})", true},
        {R"({"hints": " system ,PD"})", true},
        {R"({"mounttype": "DecoRative", "hints": "SHOW_IN_CODEX"})", true},
        {R"({"mounttype": "BALLISTIC", "mounttypeoverride": "DECORATIVE"})", false},
        {R"({})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(weaponOf(c.json).isHidden(), c.hidden) << c.json;
    EXPECT_EQ(weaponOf(R"({"hints": "SYSTEM, show_in_codex"})").hintsAsSet(),
              (QSet<QString>{"system", "show_in_codex"}));
}

// An empty text and a missing value differ: splitting "" yields one empty piece, so the set has
// one member, while no tags at all yield an empty set.
TEST(WeaponTest, AnEmptyTagTextGivesOneEmptyTag) {
    EXPECT_EQ(weaponOf(R"({"tags": ""})").tagsAsSet(), QSet<QString>{QString()});
    EXPECT_TRUE(weaponOf(R"({})").tagsAsSet().isEmpty());
}

TEST(WeaponTest, BarrelCountFollowsTheModeAndTheTurretOffsets) {
    struct Case {
        const char* json;
        int barrels;
    };
    // Offsets come as x and y pairs, so eight numbers mean 4 linked barrels. An incomplete pair or
    // no offsets still gives 1, never 0. DUAL_LINKED is 2 without any offsets, and a beam stays at
    // 1 even when its mode is LINKED.
    const Case cases[] = {
        {R"({"barrelmode": " linked ", "turretoffsets": [1, 2, 3, 4, 5, 6, 7, 8]})", 4},
        {R"({"barrelmode": "LINKED", "turretoffsets": [1]})", 1},
        {R"({"barrelmode": "LINKED"})", 1},
        {R"({"barrelmode": "DUAL_LINKED"})", 2},
        {R"({"barrelmode": "ALTERNATING", "turretoffsets": [1, 2, 3, 4]})", 1},
        {R"({"specclass": "beam", "barrelmode": "LINKED", "turretoffsets": [1, 2, 3, 4]})", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(weaponOf(c.json).barrelCount(), c.barrels) << c.json;
}

TEST(WeaponTest, MissileTypeMirvInAnyCaseCountsAllSubmunitions) {
    // The type is trimmed and compared without case, then 250 damage times 4 submunitions gives
    // 1000. With another missile type the same two numbers yield no total.
    const Weapon weapon = weaponOf(R"({"missiletype": " mirv ", "mirvdamage": 250, "mirvnumshots": 4})");
    EXPECT_TRUE(weapon.isMirv());
    EXPECT_EQ(weapon.mirvTotalDamage(), 1000.0);
    EXPECT_FALSE(weaponOf(R"({"missiletype": "ROCKET", "mirvdamage": 250, "mirvnumshots": 4})").mirvTotalDamage());
}

TEST(WeaponTest, SpritesFollowTheTurretChoiceAndTheBarrelHint) {
    const Weapon turret = weaponOf(R"({"turretsprite": "/t.png", "turretgunsprite": "/tg.png",
        "turretundersprite": "/tu.png", "hardpointsprite": "/h.png", "hardpointglowsprite": "/hg.png"})");
    EXPECT_EQ(turret.mainSprite(), "/t.png");
    // Once the turret is chosen, the hardpoint's glow is not borrowed to fill the gap.
    EXPECT_FALSE(turret.glowSprite());
    // Layers run from bottom to top: under sprite, main sprite, gun. Only the chosen mount is
    // drawn, while allSpriteFiles also lists the hardpoint's files.
    EXPECT_EQ(turret.spriteLayers(), (QStringList{"/tu.png", "/t.png", "/tg.png"}));
    EXPECT_EQ(turret.allSpriteFiles(), (QStringList{"/tu.png", "/t.png", "/tg.png", "/h.png", "/hg.png"}));

    const Weapon below = weaponOf(R"({"hardpointsprite": "/h.png", "hardpointgunsprite": "/hg.png",
        "renderhints": ["render_barrel_below"], "hardpointoffsets": [3, 4]})");
    EXPECT_EQ(below.mainSprite(), "/h.png");
    // The barrel hint, matched in any case, moves the gun sprite below the main one. With no
    // turret sprite, the hardpoint's sprites and offsets are used.
    EXPECT_EQ(below.spriteLayers(), (QStringList{"/hg.png", "/h.png"}));
    ASSERT_TRUE(below.mountOffsets());
    EXPECT_EQ(below.mountOffsets()->size(), 2u);
}

TEST(WeaponTest, EqualWeaponsStayEqualOnceTheirFiguresAreWorkedOut) {
    const char* json = R"({"damage/shot": 100, "chargedown": 1, "tags": "a, b"})";
    // Only a is asked for a derived figure before the comparison. Whatever that call may store in
    // the object must stay out of both equality and hash, or a weapon would change its place in a
    // hash container once it had been read. The csvFile, by contrast, does take part in equality.
    Weapon a = weaponOf(json);
    Weapon b = weaponOf(json);
    a.setModVariant(std::nullopt);
    b.setModVariant(std::nullopt);
    (void)a.effectiveDps();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.csvFile = QStringLiteral("/other.csv");
    EXPECT_FALSE(a == b);
}

TEST(WeaponTest, TheNumberFieldsOfTheMappingAreThoseOfTheTable) {
    const RecordMapping& mapping = weaponRecordMapping();
    // Indexed by member name, since the JSON key can differ from it, as with baseValue and "base
    // value". A missing name gives a default field from value(), so a lookup fails its check
    // instead of crashing.
    QHash<QString, MappedField> byName;
    for (const MappedField& field : mapping.fields) byName.insert(field.name, field);
    EXPECT_EQ(byName.value("range").jsonKey, "range");
    EXPECT_EQ(byName.value("baseValue").jsonKey, "base value");
    EXPECT_EQ(byName.value("ops").type, MappedFieldType::integer);
    EXPECT_EQ(byName.value("mirvNumShots").type, MappedFieldType::integer);
    EXPECT_FALSE(byName.contains("name"));
    EXPECT_FALSE(byName.contains("glowColor"));
}

// ---- Derived statistics ----------------------------------------------------------------------

struct StatsCase {
    const char* name;
    const char* json;
    std::optional<double> burstDamage;
    // Seconds. For the projectile burst it is 0.2 + 0.1 * 2 + 0.5 = 0.9, as three shots have two
    // gaps between them.
    std::optional<double> refireDelay;
    std::optional<double> effectiveDps;
    // Damage per shot times the ammo regained per second, not capped by the effective rate: 200 *
    // 5 gives 1000 against 200. At 1 per second both rates are 200 and the figure is left empty.
    std::optional<double> sustainedDps;
    // Energy over damage, 50 / 100 = 0.5. For a weapon without damage the energy stands undivided,
    // hence 30.
    std::optional<double> fluxPerDamage;
    std::optional<double> fluxPerSecond;
    // Scales with the charge curve for a burst beam, about 100 * 1.2 = 119.98, and is the plain
    // emp value of 50 for a continuous beam.
    std::optional<double> empPerActivation;
};

constexpr std::nullopt_t none = std::nullopt;

TEST(WeaponDerivedStatsTest, FiguresByWeaponKind) {
    // For the burst beam the cycle is 0.3 + 1 + 0.3 + 1.4 = 3.0 seconds. Each charge ramp adds
    // about a third of its length in damage, so 400 * (1 + 0.1 + 0.1) comes close to 479.92;
    // firing on full charge only drops one ramp and gives 439.96. Flux runs for the charge-up and
    // the burst in both, 300 * 1.3 = 390, or 130 per second. With 150 shots, and for an
    // interruptible burst, the refire delay is shorter than the cycle, yet the damage rate is
    // still divided by the whole cycle.
    const StatsCase cases[] = {
        {"projectile burst", R"({"damage/shot": 100, "burst size": 3, "burst delay": 0.1, "chargeup": 0.2,
            "chargedown": 0.5, "barrelmode": "DUAL_LINKED", "energy/shot": 50})",
         none, 0.9, 666.67, none, 0.5, 333.33, none},
        {"150 shots: refire is charge-up and charge-down", R"({"damage/shot": 100, "burst size": 150,
            "burst delay": 0.1, "chargeup": 0.2, "chargedown": 0.5})",
         none, 0.7, 100.0 * 150 / (0.1 * 149 + 0.7), none, none, none, none},
        {"100 shots: refire is the whole cycle", R"({"damage/shot": 100, "burst size": 100,
            "burst delay": 0.1, "chargeup": 0.2, "chargedown": 0.5})",
         none, 0.1 * 99 + 0.7, 100.0 * 100 / (0.1 * 99 + 0.7), none, none, none, none},
        {"interruptible burst", R"({"damage/shot": 100, "burst size": 3, "burst delay": 0.1,
            "chargeup": 0.2, "chargedown": 0.5, "interruptibleburst": true})",
         none, 0.5, 666.67 / 2, none, none, none, none},
        {"ammo 0.5 per second", R"({"damage/shot": 200, "chargedown": 1, "ammo": 20, "ammo/sec": 0.5})", none, 1.0,
         200.0, 100.0, none, none, none},
        {"ammo 5 per second", R"({"damage/shot": 200, "chargedown": 1, "ammo": 20, "ammo/sec": 5})", none, 1.0, 200.0,
         1000.0, none, none, none},
        {"ammo 1 per second", R"({"damage/shot": 200, "chargedown": 1, "ammo": 20, "ammo/sec": 1})", none, 1.0, 200.0,
         none, none, none, none},
        {"flux without damage", R"({"chargedown": 1, "energy/shot": 30})", none, 1.0, none, none, 30.0, none, none},
        {"burst beam", R"({"specclass": "beam", "damage/second": 400, "chargeup": 0.3, "chargedown": 0.3,
            "burst size": 1, "burst delay": 1.4, "energy/second": 300, "emp": 100})",
         479.92, 3.0, 159.97, none, 0.8126, 130.0, 119.98},
        {"burst beam firing on full charge only", R"({"specclass": "beam", "damage/second": 400,
            "chargeup": 0.3, "chargedown": 0.3, "burst size": 1, "burst delay": 1.4, "energy/second": 300,
            "beamfireonlyonfullcharge": true})",
         439.96, 3.0, 439.96 / 3.0, none, 300 * 1.3 / 439.96, 439.96 / 3.0 * (300 * 1.3 / 439.96), none},
        {"continuous beam without damage", R"({"specclass": "beam", "damage/second": 0, "energy/second": 100})", none,
         none, none, none, none, 100.0, none},
        {"continuous beam", R"({"specclass": "beam", "damage/second": 200, "energy/second": 100, "emp": 50})", none,
         none, 200.0, none, 0.5, 100.0, 50.0},
        {"MIRV counts all submunitions", R"({"missiletype": "MIRV", "mirvdamage": 250, "mirvnumshots": 4,
            "burst size": 1, "chargedown": 2})",
         none, 2.0, 500.0, none, none, none, none},
    };
    for (const StatsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Weapon weapon = weaponOf(c.json);
        // The weapon is a named local, so it outlives this reference to its figures.
        const WeaponDerivedStats& stats = weapon.derivedStats();
        expectNear(stats.burstDamage, c.burstDamage, "burstDamage");
        expectNear(stats.refireDelay, c.refireDelay, "refireDelay");
        expectNear(stats.effectiveDps, c.effectiveDps, "effectiveDps");
        expectNear(stats.sustainedDps, c.sustainedDps, "sustainedDps");
        // Ratios are small numbers, so the usual tolerance would hide an error in the third
        // decimal of 0.8126.
        expectNear(stats.fluxPerDamage, c.fluxPerDamage, "fluxPerDamage", 0.0001);
        expectNear(stats.fluxPerSecond, c.fluxPerSecond, "fluxPerSecond");
        expectNear(stats.empPerActivation, c.empPerActivation, "empPerActivation");
    }
}

TEST(WeaponDerivedStatsTest, TheProjectileExampleHasNoSustainedFigures) {
    const Weapon weapon = weaponOf(R"({"damage/shot": 100, "burst size": 3, "burst delay": 0.1,
        "chargeup": 0.2, "chargedown": 0.5, "barrelmode": "DUAL_LINKED", "energy/shot": 50})");
    EXPECT_FALSE(weapon.hasSustainedDps());
    EXPECT_FALSE(weapon.sustainedFluxPerSecond());
    // Three shots per burst from two linked barrels make 6.
    EXPECT_EQ(weapon.tooltipDisplay().shotCount, 6);
    EXPECT_TRUE(weapon.tooltipDisplay().showShotMultiplier);
}

TEST(WeaponDerivedStatsTest, SustainedFluxFollowsTheSustainedRate) {
    const Weapon weapon =
        weaponOf(R"({"damage/shot": 200, "chargedown": 1, "ammo": 20, "ammo/sec": 0.5, "energy/shot": 100})");
    // The sustained rate is 200 * 0.5 = 100 damage per second, and each point of damage costs 100
    // / 200 = 0.5 flux, which gives 50.
    expectNear(weapon.sustainedFluxPerSecond(), 50.0, "sustainedFluxPerSecond");
}

TEST(WeaponTooltipDisplayTest, ShotCountAndMultiplier) {
    struct Case {
        const char* json;
        int shots;
        bool multiShot;
        bool multiplier;
        bool burstDamage;
    };
    // Shots are burst size times barrels, but an interruptible burst counts its barrels alone, so
    // 3 by 2 drops to 2. The multiplier is hidden for a burst of 2000 unless it is a missile, and
    // for a burst that uses up the whole ammo: 4 of 4 hides it, 4 of 5 shows it. A beam with a
    // burst size shows burst damage unless its skip flag is set.
    const Case cases[] = {
        {R"({"burst size": 3, "barrelmode": "DUAL_LINKED"})", 6, true, true, false},
        {R"({"burst size": 3, "barrelmode": "DUAL_LINKED", "interruptibleburst": true})", 2, true, true, false},
        {R"({"burst size": 2000})", 2000, true, false, false},
        {R"({"burst size": 2000, "missiletype": "ROCKET"})", 2000, true, true, false},
        {R"({"burst size": 4, "ammo": 4})", 4, true, false, false},
        {R"({"burst size": 4, "ammo": 5})", 4, true, true, false},
        {R"({"burst size": "x"})", 1, false, false, false},
        {R"({"specclass": "beam", "burst size": 1})", 1, false, false, true},
        {R"({"specclass": "beam", "burst size": 1, "skipidleframeifzeroburstdelay": true})", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Json map = Json::parse(c.json);
        map["id"] = "w";
        // A burst size that is no number reads as none, as the list's blanking leaves it.
        if (map["burst size"].is_string()) map["burst size"] = nullptr;
        const WeaponTooltipDisplay display = Weapon::fromMap(map).tooltipDisplay();
        EXPECT_EQ(display.shotCount, c.shots);
        EXPECT_EQ(display.isMultiShot, c.multiShot);
        EXPECT_EQ(display.showShotMultiplier, c.multiplier);
        EXPECT_EQ(display.showBurstDamage, c.burstDamage);
    }
}

TEST(WeaponTooltipDisplayTest, AnInfiniteBurstSizeCountsAsOneShot) {
    Weapon weapon = weaponOf(R"({"damage/shot": 10, "chargedown": 1})");
    // Set on the member because JSON has no infinity. Converting an infinite double to an integer
    // is undefined in C++, so the count must catch it first.
    weapon.burstSize = std::numeric_limits<double>::infinity();
    EXPECT_EQ(weaponShotsPerBurst(weapon), 1);
}

}  // namespace

namespace {

// fromMap over the row with the overriding keys laid over it, as the list lays a side file.
Weapon weaponByJson(const Json& row, const Json& overrides) {
    Json map = row;
    for (const auto& [key, value] : overrides.items()) map[key] = value;
    return Weapon::fromMap(lowerCaseKeys(std::move(map)));
}

struct StraightRowCase {
    const char* name;
    const char* row;
    const char* overrides;
    // Whether fromMsgpackRow is expected to read the row itself; false means it must return
    // nothing.
    bool straight;
};

}  // namespace

// The straight reading of a row gives exactly the weapon the decoded row gives, or leaves the row
// to it.
TEST(WeaponTest, RowsReadStraightFromMessagePackGiveTheWeaponsOfTheDecodedRows) {
    // The direct reader takes a numeric text for a real and a number for a text, but declines a
    // real or a text for a whole number, and anything but a flag for a flag. A missing or null id
    // is declined as well. The tier of 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit
    // integer.
    const StraightRowCase cases[] = {
        {"typed cells", R"({"name": "Needler", "id": "needler", "tier": 2, "range": 700.5, "ops": -3,
            "nodpsintooltip": true, "hints": "PD, SYSTEM", "base value": 1000, "tags": ""})",
         "{}", true},
        {"null and empty cells", R"({"name": null, "id": "a", "range": null, "tags": "", "ops": null})", "{}", true},
        {"a numeric text for a real", R"({"id": "a", "range": " 700 ", "emp": "1e2"})", "{}", true},
        {"keys the record does not read", R"({"id": "a", "notes": [1, {"x": 2}], "extra": "t"})", "{}", true},
        {"numbers in a list", R"({"id": "a", "glowcolor": [255, "200", 1.5], "turretoffsets": []})", "{}", true},
        {"fields late in the table", R"({"id": "a", "interruptibleburst": true, "mirvnumshots": 4,
            "missiletype": "MIRV", "mounttypeoverride": "BALLISTIC", "loadedmissilesize": [16, 32]})",
         "{}", true},
        {"a word for a number", R"({"id": "a", "range": "far"})", "{}", false},
        {"a real for a whole number", R"({"id": "a", "tier": 1.5})", "{}", false},
        {"a text for a whole number", R"({"id": "a", "ops": "3"})", "{}", false},
        {"a number for a flag", R"({"id": "a", "nodpsintooltip": 1})", "{}", false},
        {"a text for a flag", R"({"id": "a", "interruptibleburst": "true"})", "{}", false},
        {"a number for a text", R"({"id": "a", "name": 123})", "{}", true},
        {"a number for the id", R"({"id": 7})", "{}", true},
        {"a flag for a text", R"({"id": "a", "name": true})", "{}", false},
        {"no id", R"({"name": "x"})", "{}", false},
        {"a null id", R"({"id": null})", "{}", false},
        {"a word in a number list", R"({"id": "a", "glowcolor": [255, "x"]})", "{}", false},
        {"a list of hints", R"({"id": "a", "renderhints": ["RENDER_LOADED_MISSILES"]})", "{}", false},
        {"a whole number past 64 bits", R"({"id": "a", "tier": 18446744073709551615})", "{}", false},
        {"the file's keys over the row's", R"({"id": "a", "type": "KINETIC", "size": "SMALL", "range": 5})",
         R"({"size": "LARGE", "mountType": "BALLISTIC", "damageType": "KINETIC", "range": null,
             "glowColor": [1, 2]})",
         true},
        {"a numeric text laid over a number", R"({"id": "a", "range": 5})", R"({"range": "8"})", true},
        {"the file's id over the row's", R"({"id": " a ", "name": "n"})", R"({"id": "a"})", true},
    };
    for (const StraightRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Json row = Json::parse(c.row);
        const Json overrides = Json::parse(c.overrides);
        std::optional<Weapon> straight = Weapon::fromMsgpackRow(encodeMsgpack(row));
        EXPECT_EQ(straight.has_value(), c.straight);
        // A declined row has no second weapon to compare; the expectation above has already judged
        // it.
        if (!straight) continue;
        // The overrides get lower-case keys here just as weaponByJson does, or the two sides would
        // not read the same keys.
        straight->overrideFromMap(lowerCaseKeys(overrides));
        const Weapon byJson = weaponByJson(row, overrides);
        EXPECT_EQ(*straight, byJson);
        // The text form is compared too, so a difference that equality does not look at can still
        // show up.
        EXPECT_EQ(straight->toString(), byJson.toString());
    }
}

TEST(WeaponTest, ARowOfAnOddMessagePackFormIsLeftToTheDecodedRow) {
    // A key twice: the decoded map keeps one of them.
    MsgpackWriter repeated;
    // The header announces the number of key and value pairs, so it has to match the three pairs
    // written below, the repeated range included.
    repeated.mapHeader(3);
    repeated.string(std::string_view("id"));
    repeated.string(std::string_view("a"));
    repeated.string(std::string_view("range"));
    repeated.integer(5);
    repeated.string(std::string_view("range"));
    repeated.integer(6);
    EXPECT_FALSE(Weapon::fromMsgpackRow(repeated.take()));
    // A key that is no text: the decoded map has its text form.
    MsgpackWriter numericKey;
    numericKey.mapHeader(2);
    numericKey.string(std::string_view("id"));
    numericKey.string(std::string_view("a"));
    numericKey.integer(1);
    numericKey.integer(5);
    EXPECT_FALSE(Weapon::fromMsgpackRow(numericKey.take()));
    // A list at the top level is well-formed MessagePack but no row.
    EXPECT_FALSE(Weapon::fromMsgpackRow(encodeMsgpack(Json::array({1}))));
    // A map of one entry that ends right after its key: the reader must notice the end of the
    // bytes instead of reading on for the value.
    EXPECT_FALSE(Weapon::fromMsgpackRow(QByteArray("\x81\xa2id", 4)));
}

// Both ways must throw the same exception type for the same bad override, so a caller can handle
// failures alike whichever way the row was read. A null id counts as a missing one, and a word for
// a whole number as a mapping failure.
TEST(WeaponTest, AnOverrideFailsAsTheDecodedRowWouldFail) {
    const Json row = Json::parse(R"({"id": "a", "range": 5})");
    std::optional<Weapon> straight = Weapon::fromMsgpackRow(encodeMsgpack(row));
    ASSERT_TRUE(straight);
    EXPECT_THROW(straight->overrideFromMap(Json::parse(R"({"id": null})")), MissingParameterException);
    EXPECT_THROW(weaponByJson(row, Json::parse(R"({"id": null})")), MissingParameterException);
    EXPECT_THROW(straight->overrideFromMap(Json::parse(R"({"ops": "many"})")), RecordMappingException);
    EXPECT_THROW(weaponByJson(row, Json::parse(R"({"ops": "many"})")), RecordMappingException);
}
