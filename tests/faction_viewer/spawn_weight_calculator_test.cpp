/*
 * Checks how likely a faction is to spawn each ship variant in a role, and how those weights add
 * up per source. spawnContext merges a small core table with one mod's table and joins it to a
 * variant-to-hull map and a set of ships; spawnFaction supplies the faction's own rules as JSON.
 * computeRoleWeights combines the two for one role, factionSpawnWeights does so for all roles, and
 * summarizeFactionSpawns totals the result by source. Expected numbers in the tests all derive
 * from the tables in spawnContext, so a change there moves them.
 */
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"

#include "starsector_json/starsector_json_reader.h"

#include <gtest/gtest.h>

namespace {

Json spawnJson(const char* text) { return parseStarsectorJson(QString::fromUtf8(text)); }

// The name is made from the id so that a test can tell an entry's display name from its hull id.
Ship spawnShip(const QString& id, QStringList tags = {}) {
    Ship made;
    made.id = id;
    made.name = QStringLiteral("The ") + id;
    made.hullSize = QStringLiteral("FRIGATE");
    made.tags = std::make_shared<const QStringList>(std::move(tags));
    return made;
}

// The core's table: h1 has two variants, h2 one, "ghost" no hull, "lost" a hull without a ship.
SpawnWeightContext spawnContext(const char* extraRoles = "") {
    // The extra roles land directly after the last role, so a non-empty text would have to begin
    // with a comma to keep the JSON valid.
    const QString roles =
        QStringLiteral(R"({"combatSmall": {"v1": 10, "v1b": 2, "v2": 5, "ghost": 3, "lost": 1, "t1": 1},
                           "phaseSmall": {"fallback": {"combatSmall": 1}, "v2": 1}, "empty": {"fallback": {}} %1})")
            .arg(QLatin1String(extraRoles));
    SourceJson core{parseStarsectorJson(roles), MergeSource::vanilla()};
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("m");
    variant.modInfo.name = QStringLiteral("Mod");
    // The mod changes a single weight, v2 from 5 to 6. Entries it does not mention keep the core's
    // weight and the core's name as their source.
    SourceJson mod{spawnJson(R"({"combatSmall": {"v2": 6}})"),
                   MergeSource{variant.zuliId(), QStringLiteral("Mod"), variant}};
    // The mod stands before the core in this list, and the tests still expect its 6 for v2 to win
    // over the core's 5.
    const MergedShipRoles merged = buildMergedShipRoles(mergeShipRoles({mod, core}), {});
    auto ships = std::make_shared<ShipsByHullId>();
    // The tag "t" is on ht twice on purpose, for the case where a repeated tag multiplies more
    // than once.
    for (const Ship& made :
         {spawnShip(QStringLiteral("h1")), spawnShip(QStringLiteral("h2"), {QStringLiteral("known")}),
          spawnShip(QStringLiteral("ht"), {QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("t")})}) {
        ships->insert(made.id, made);
    }
    // v5 has a hull here but stands in no default role, so it can only appear when a faction's own
    // role names it.
    const QHash<QString, QString> hulls{
        {QStringLiteral("v1"), QStringLiteral("h1")}, {QStringLiteral("v1b"), QStringLiteral("h1")},
        {QStringLiteral("v2"), QStringLiteral("h2")}, {QStringLiteral("v5"), QStringLiteral("h2")},
        {QStringLiteral("t1"), QStringLiteral("ht")}, {QStringLiteral("lost"), QStringLiteral("nowhere")}};
    return SpawnWeightContext(std::make_shared<const MergedShipRoles>(merged), hulls, ships);
}

// The faction is built without sources, so nothing ties the weights of its own file to a mod or
// the core.
Faction spawnFaction(const char* text) {
    const Json parsed = spawnJson(text);
    Faction made = buildFactionFromJson(QStringLiteral("f"), parsed, {}, {}, {});
    return made;
}

// "variant=weight" per entry, heaviest first.
QStringList spawnWeightsText(const RoleWeightResult& result) {
    QStringList texts;
    // The entries are not sorted here, so comparing the texts also checks the order in which the
    // calculator returns them.
    for (const SpawnWeightEntry& entry : result.entries) {
        texts.append(entry.variantId + QLatin1Char('=') + QString::number(entry.weight));
    }
    return texts;
}

}  // namespace

TEST(SpawnWeights, RoleEntriesFollowTheDefaultsTheFactionsOwnRolesOverridesAndMultipliers) {
    const SpawnWeightContext spawn = spawnContext();
    struct Case {
        const char* name;
        const char* faction;
        QStringList expected;
    };
    // An own role drops the defaults unless includeDefault is a real true; then its v1=4 replaces
    // the core's 10 and the rest stay. "6f" is read as 6, and the "fallback" key is not taken for
    // a variant. The override sets v1 to 7 and removes v1b, which shares hull h1, but leaves h2
    // alone. A multiplier of 0 removes the entries instead of listing them with weight 0. For ht
    // the base 1 is doubled for each of its two "t" tags and then multiplied by 1.5, which gives
    // 6.
    const QList<Case> cases{
        // Known hulls and tags only; the mod's later weight for v2 replaces the core's.
        {"defaults", R"({"knownShips": {"hulls": ["h1"], "tags": ["known"]}})", {"v1=10", "v2=6", "v1b=2"}},
        {"own role replaces the defaults",
         R"({"knownShips": {"hulls": ["h1", "h2"]},
            "shipRoles": {"combatSmall": {"v1": 4, "v5": "6f", "fallback": {"x": 1}}}})",
         {"v5=6", "v1=4"}},
        {"own role with the defaults",
         R"({"knownShips": {"hulls": ["h1", "h2"]},
            "shipRoles": {"combatSmall": {"includeDefault": true, "v1": 4}}})",
         {"v2=6", "v1=4", "v1b=2"}},
        {"includeDefault as text adds nothing",
         R"({"knownShips": {"hulls": ["h1", "h2"]},
            "shipRoles": {"combatSmall": {"includeDefault": "true", "v1": 4}}})",
         {"v1=4"}},
        {"an override drops the hull's other variants",
         R"({"knownShips": {"hulls": ["h1", "h2"]},
            "variantOverrides": {"v1": 7}})",
         {"v1=7", "v2=6"}},
        {"hull multiplier 0",
         R"({"knownShips": {"hulls": ["h1", "h2"]}, "hullFrequency": {"hulls": {"h1": 0}}})",
         {"v2=6"}},
        {"a tag carried twice multiplies twice",
         R"({"knownShips": {"hulls": ["ht"]},
            "hullFrequency": {"tags": {"t": 2}, "hulls": {"ht": 1.5}}})",
         {"t1=6"}},
    };
    for (const Case& test : cases) {
        const RoleWeightResult result =
            computeRoleWeights(spawn, spawnFaction(test.faction), QStringLiteral("combatSmall"));
        EXPECT_EQ(spawnWeightsText(result), test.expected) << test.name;
    }

    // Priority only marks the entries of h2. v2 keeps its place between v1 with 10 and v1b with 2.
    const RoleWeightResult defaults = computeRoleWeights(spawn, spawnFaction(R"({"knownShips": {"hulls": ["h1", "h2"]},
            "priorityShips": {"hulls": ["h2"]}})"),
                                                         QStringLiteral("combatSmall"));
    // "ghost" has no hull, "lost" a hull without a ship.
    EXPECT_EQ(defaults.skipped, 2);
    // The lines below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(defaults.entries.size(), 3);
    EXPECT_EQ(defaults.entries[0].attribution, QStringLiteral("Vanilla"));
    EXPECT_EQ(defaults.entries[0].origin, WeightOrigin::defaultShipRoles);
    EXPECT_EQ(defaults.entries[0].displayName, QStringLiteral("The h1"));
    // v2 is in both tables; the source named is the one whose weight counts, here the mod.
    EXPECT_EQ(defaults.entries[1].attribution, QStringLiteral("Mod"));
    EXPECT_TRUE(defaults.entries[1].isPriority);
    EXPECT_FALSE(defaults.entries[0].isPriority);

    const RoleWeightResult overridden =
        computeRoleWeights(spawn, spawnFaction(R"({"knownShips": {"hulls": ["h1"]}, "variantOverrides": {"v1": 7}})"),
                           QStringLiteral("combatSmall"));
    // h2 is not known and v1b falls to the override, so v1 alone is left. Its origin is the
    // faction file although the core's table lists v1 too.
    ASSERT_EQ(overridden.entries.size(), 1);
    EXPECT_EQ(overridden.entries[0].origin, WeightOrigin::factionFile);

    const FactionSpawnWeights all = factionSpawnWeights(
        spawn, spawnFaction(R"({"knownShips": {"hulls": ["h2"]}, "shipRoles": {"ownRole": {"v2": 1}}})"));
    QStringList roles;
    for (const auto& [role, entries] : all.byRole) roles.append(role);
    // Roles from the merged tables come first, the faction's own after them. A role without any
    // entries is still listed.
    EXPECT_EQ(roles, (QStringList{"combatSmall", "phaseSmall", "empty", "ownRole"}));
    EXPECT_EQ(all.fallbacks.value(QStringLiteral("phaseSmall")), QStringLiteral("combatSmall"));
    // An empty fallback object names no role, so there is nothing to follow.
    EXPECT_EQ(all.fallbacks.value(QStringLiteral("empty")), std::nullopt);
    // role() returns a pointer, so it is checked before the next line dereferences it.
    ASSERT_NE(all.role(QStringLiteral("ownRole")), nullptr);
    EXPECT_EQ(all.role(QStringLiteral("ownRole"))->size(), 1);
}

TEST(SpawnWeights, SummariesSumPerSourceAndGiveTheCoresShare) {
    const SpawnWeightContext spawn = spawnContext();
    // v1 10 + v1b 2 by the core in combatSmall, v2 6 by the mod there and 1 by the core in phaseSmall.
    const FactionSpawnSummary summary =
        summarizeFactionSpawns(spawnFaction(R"({"knownShips": {"hulls": ["h1", "h2"]}})"), spawn);
    // 10 + 2 + 6 + 1 = 19. phaseSmall counts only its own v2; the weights of its fallback role are
    // not added a second time.
    EXPECT_DOUBLE_EQ(summary.total, 19);
    EXPECT_DOUBLE_EQ(summary.vanillaWeight(), 13);
    EXPECT_DOUBLE_EQ(*summary.vanillaShare(), 13.0 / 19);
    EXPECT_EQ(summary.topMods(), (QList<QPair<QString, double>>{{QStringLiteral("Mod"), 6.0}}));
    // Both skipped variants are in combatSmall; phaseSmall lists only v2, which resolves.
    EXPECT_EQ(summary.skipped, 2);

    // A faction that knows no ships has a total of 0, and the share is then absent instead of a
    // division by zero.
    EXPECT_EQ(summarizeFactionSpawns(spawnFaction("{}"), spawn).vanillaShare(), std::nullopt);
    const FactionSpawnSummary coreOnly =
        summarizeFactionSpawns(spawnFaction(R"({"knownShips": {"hulls": ["h1"]}})"), spawn);
    EXPECT_EQ(coreOnly.vanillaShare(), 1.0);
    // All 12 points come from the core, which is not itself listed among the mods.
    EXPECT_TRUE(coreOnly.topMods().isEmpty());
    // Weights the faction's own file sets carry no source when the merge recorded none.
    const FactionSpawnSummary unattributed = summarizeFactionSpawns(
        spawnFaction(R"({"knownShips": {"hulls": ["h1"]}, "shipRoles": {"combatSmall": {"v1": 3}, "phaseSmall": {}}})"),
        spawn);
    // The own role replaces the defaults, so v1 counts 3 and v1b is gone. With no source recorded
    // for that weight, no core share is given, which is not the same as a share of 0.
    EXPECT_DOUBLE_EQ(unattributed.unattributed, 3);
    EXPECT_EQ(unattributed.vanillaShare(), std::nullopt);
}
