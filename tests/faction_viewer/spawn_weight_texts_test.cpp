/*
 * Checks the wording, ordering and grouping that turn computed spawn weights into what a table and
 * a share bar show. The inputs are built by hand with textEntry and textSummary, so no role tables
 * or faction files take part. Role and size names, percentages and fallbacks are checked as single
 * functions; the ship groups and bar slices also check the arithmetic behind them. The texts are
 * compared in English, apart from one block that switches the language.
 */
#include "faction_viewer/spawn_weights/spawn_weight_texts.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The display name starts with "Ship", which the search test relies on to match by name instead of
// by id. An entry without attribution is one whose source is not known.
SpawnWeightEntry textEntry(const char* variant, const char* hull, double weight,
                           std::optional<QString> attribution = std::nullopt) {
    SpawnWeightEntry entry;
    entry.variantId = QString::fromLatin1(variant);
    entry.hullId = QString::fromLatin1(hull);
    entry.displayName = QStringLiteral("Ship ") + QString::fromLatin1(hull);
    entry.weight = weight;
    entry.attribution = std::move(attribution);
    return entry;
}

// The total is taken as given and not summed from the sources, so a caller has to keep the numbers
// consistent.
FactionSpawnSummary textSummary(double total, QMap<QString, double> bySource, double unattributed = 0) {
    FactionSpawnSummary summary;
    summary.total = total;
    summary.bySource = std::move(bySource);
    summary.unattributed = unattributed;
    return summary;
}

}  // namespace

TEST(SpawnWeightTexts, RolesSharesWeightsAndSizes) {
    // Within a kind the order goes by size, small to capital. Plain alphabetical order would put
    // capital and large ahead of medium and small.
    EXPECT_EQ(sortRoles(warshipRoles()),
              (QStringList{"carrierSmall", "carrierMedium", "carrierLarge", "combatSmall", "combatMedium",
                           "combatLarge", "combatCapital", "phaseSmall", "phaseMedium", "phaseLarge", "phaseCapital"}));
    EXPECT_EQ(sortRoles({"tanker", "freighterSmall", "combatFreighterLarge"}),
              (QStringList{"combatFreighterLarge", "freighterSmall", "tanker"}));
    // Words are split at a capital letter as well as at an underscore, and each starts with a
    // capital.
    EXPECT_EQ(prettyRoleName(QStringLiteral("combatMedium")), QStringLiteral("Combat Medium"));
    EXPECT_EQ(prettyRoleName(QStringLiteral("carrier_small")), QStringLiteral("Carrier Small"));
    struct Share {
        double share;
        const char* text;
    };
    // A share of 0.0004 is 0.04% and would round to "0.0%", which reads like none at all, so it
    // gets its own text. A share of exactly 0 keeps "0.0%".
    for (const Share& test : QList<Share>{{0.0004, "<0.1%"}, {0, "0.0%"}, {0.125, "12.5%"}, {1, "100.0%"}}) {
        EXPECT_EQ(formatSharePercent(test.share), QLatin1String(test.text)) << test.share;
    }
    struct Weight {
        double weight;
        const char* text;
    };
    // Only whole numbers lose their decimals. Other weights keep two places, so 12.5 gives "12.50"
    // and not "12.5".
    for (const Weight& test : QList<Weight>{{12.5, "12.50"}, {7, "7"}, {0.333, "0.33"}, {3, "3"}}) {
        EXPECT_EQ(trimZeros(test.weight), QLatin1String(test.text)) << test.weight;
    }
    // Whole percentages round to the nearest, 62.5 up to 63. Unlike the finer format above, a tiny
    // share simply becomes "0%".
    for (const Share& test : QList<Share>{{0.625, "63%"}, {0.004, "0%"}, {1, "100%"}, {0.6, "60%"}}) {
        EXPECT_EQ(formatShare(test.share), QLatin1String(test.text)) << test.share;
    }
    EXPECT_EQ(prettySize(QStringLiteral("capital_ship")), QStringLiteral("Capital"));
    // A size without a display word is returned unchanged, so an unfamiliar value still shows
    // something.
    EXPECT_EQ(prettySize(QStringLiteral("STATION")), QStringLiteral("STATION"));
    EXPECT_EQ(prettySize(std::nullopt), QString());
    {
        // The block limits the language switch, so that tests running later in the process still
        // read English.
        ScopedAppLanguage chinese(QLocale::Chinese);
        EXPECT_EQ(prettySize(QStringLiteral("FRIGATE")), QStringLiteral("护卫舰"));
    }
}

TEST(SpawnWeightTexts, TheShownRoleFollowsTheFallbacksUntilOneHasShips) {
    FactionSpawnWeights weights;
    weights.byRole = {{QStringLiteral("a"), {}},
                      {QStringLiteral("b"), {}},
                      {QStringLiteral("c"), {textEntry("v", "h", 1)}},
                      {QStringLiteral("loop1"), {}},
                      {QStringLiteral("loop2"), {}}};
    weights.fallbacks = {{QStringLiteral("a"), QStringLiteral("b")},
                         {QStringLiteral("b"), QStringLiteral("c")},
                         {QStringLiteral("loop1"), QStringLiteral("loop2")},
                         {QStringLiteral("loop2"), QStringLiteral("loop1")}};
    // a has no ships and falls back to b, b has none either and falls back to c, which has one.
    EXPECT_EQ(resolveDisplayRole(QStringLiteral("a"), weights), QStringLiteral("c"));
    EXPECT_EQ(resolveDisplayRole(QStringLiteral("c"), weights), QStringLiteral("c"));
    // The two roles point at each other and neither has ships. The walk has to notice the circle,
    // and then the role asked for is returned.
    EXPECT_EQ(resolveDisplayRole(QStringLiteral("loop1"), weights), QStringLiteral("loop1"));
    // A role that is in neither table comes back as it is.
    EXPECT_EQ(resolveDisplayRole(QStringLiteral("absent"), weights), QStringLiteral("absent"));
}

TEST(SpawnWeightTexts, ShipGroupsByHullHeaviestFirstWithTheirSourcesAndBars) {
    // Hull x sums to 1 + 2 + 0 = 3 and hull y to 4, so y leads with a single variant against
    // three. The whole list weighs 7.
    const QList<SpawnWeightEntry> entries{textEntry("x1", "x", 1, QStringLiteral("B")), textEntry("y1", "y", 4),
                                          textEntry("x2", "x", 2, QStringLiteral("A")), textEntry("x3", "x", 0)};
    const QList<SpawnShipGroup> groups = spawnShipGroups(entries, {});
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].entries.first().hullId, QStringLiteral("y"));
    // The percentage is of all entries together, 4 / 7, while the bar below is measured against
    // the heaviest group, so y fills it completely.
    EXPECT_EQ(formatSharePercent(groups[0].sum / spawnWeightSum(entries)), QStringLiteral("57.1%"));
    EXPECT_DOUBLE_EQ(groups[0].barFraction, 1);
    EXPECT_EQ(formatSharePercent(groups[1].sum / spawnWeightSum(entries)), QStringLiteral("42.9%"));
    // 3 / 4, the group's sum over the heaviest group's sum.
    EXPECT_DOUBLE_EQ(groups[1].barFraction, 0.75);
    // x3 has no source and is named as "Unknown" even though it adds no weight.
    EXPECT_EQ(groups[1].setBy, QStringLiteral("A, B, Unknown"));
    // A variant only one entry has keeps its hull's whole group; nothing matching leaves none.
    const QList<SpawnShipGroup> found = spawnShipGroups(entries, QStringLiteral("  X2 "));
    // The query is trimmed and compared without regard to case, so "  X2 " finds x2.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].entries.size(), 3);
    EXPECT_EQ(spawnShipGroups(entries, QStringLiteral("ship y")).size(), 1);
    EXPECT_TRUE(spawnShipGroups(entries, QStringLiteral("nothing")).isEmpty());
}

TEST(SpawnWeightTexts, TheShareBarSlicesTheWeightBySource) {
    const QColor colour = QColor::fromHslF(0.1f, 0.8f, 0.5f);
    const QList<ShareBarSegment> slices = shareBarSegments(
        textSummary(10, {{QStringLiteral("Vanilla"), 6}, {QStringLiteral("A"), 3}, {QStringLiteral("B"), 1}}), colour,
        QStringLiteral("Pirates"));
    ASSERT_EQ(slices.size(), 3);
    // The slices share 10000 parts: 6 of 10 gives 6000. A source with 1 of 100000 would get a
    // tenth of a part, so slices are raised to at least 1 or they would vanish.
    EXPECT_EQ((QList<int>{slices[0].flex, slices[1].flex, slices[2].flex}), (QList<int>{6000, 3000, 1000}));
    EXPECT_EQ(slices[0].kind, ShareBarSegment::Kind::vanilla);
    EXPECT_EQ(slices[1].source, QStringLiteral("A"));
    // Mods take shades of the faction's colour, the first lighter than its 0.5 and the second
    // darker, so that neighbours can be told apart. The tolerance allows for rounding in the
    // colour type.
    EXPECT_NEAR(slices[1].shade.lightnessF(), 0.66, 0.01);
    EXPECT_NEAR(slices[2].shade.lightnessF(), 0.28, 0.01);
    EXPECT_EQ(slices[1].tooltip, QStringLiteral("A: 30% of Pirates's spawn weight"));
    const FactionSpawnSummary two =
        textSummary(10, {{QStringLiteral("Vanilla"), 6}, {QStringLiteral("A"), 3}, {QStringLiteral("B"), 1}});
    EXPECT_TRUE(vanillaShareTooltip(two).contains(QStringLiteral("60% of the chance")));
    // The core is not counted among the mods. The counts 2, 0 and 1 also cover the singular form.
    EXPECT_TRUE(vanillaShareTooltip(two).contains(QStringLiteral("The rest comes from 2 mods.")));
    EXPECT_TRUE(vanillaShareTooltip(textSummary(5, {{QStringLiteral("Vanilla"), 5}}))
                    .contains(QStringLiteral("The rest comes from 0 mods.")));
    EXPECT_TRUE(vanillaShareTooltip(textSummary(5, {{QStringLiteral("Vanilla"), 4}, {QStringLiteral("A"), 1}}))
                    .contains(QStringLiteral("The rest comes from 1 mod.")));

    // With a total of 0 there is nothing to divide, so the bar is empty and the tooltip has its
    // own sentence.
    EXPECT_TRUE(shareBarSegments(textSummary(0, {}), colour, {}).isEmpty());
    EXPECT_EQ(vanillaShareTooltip(textSummary(0, {})), QStringLiteral("This faction has no warships to spawn."));
    // All 4 points are without a source, so the bar is one slice that says the mods are still
    // being read, and the tooltip gives no percentage.
    const QList<ShareBarSegment> reading = shareBarSegments(textSummary(4, {}, 4), colour, {});
    ASSERT_EQ(reading.size(), 1);
    EXPECT_EQ(reading[0].tooltip, QStringLiteral("Still reading mods. This part isn't sorted yet."));
    EXPECT_EQ(vanillaShareTooltip(textSummary(4, {}, 4)),
              QStringLiteral("Still reading the mods. The split will show once that finishes."));
    // A sliver still gets a slice.
    EXPECT_EQ(shareBarSegments(textSummary(100000, {{QStringLiteral("Vanilla"), 99999}, {QStringLiteral("A"), 1}}),
                               colour, {})
                  .last()
                  .flex,
              1);
}
