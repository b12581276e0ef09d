/*
 * Checks the rules behind the toolbar's Group By, Then By, profile label and overflow menu by
 * passing hand-built grid states to free functions, with no widget involved. groupedBy builds the
 * input state and namesOf reduces an answer to display names. A plain OxleGridState{} stands for a
 * grid without a grouping setting, which is a different case from grouping by the key "none".
 */
#include "mod_manager/mods_toolbar_rules.h"

#include "mods_toolbar_test_support.h"

#include <gtest/gtest.h>

namespace {


OxleGridState groupedBy(const QString& key, std::optional<QString> secondary = std::nullopt) {
    OxleGridState state;
    GroupingSetting setting;
    setting.currentGroupedByKey = key;
    setting.secondaryGroupedByKey = std::move(secondary);
    state.groupingSetting = setting;
    return state;
}

QStringList namesOf(const QList<ToolbarGrouping>& groupings) {
    QStringList names;
    for (const auto& grouping : groupings) names.append(grouping.displayName);
    return names;
}

}  // namespace

TEST(ModsToolbarRulesTest, ThenByOffersTheOtherEnabledGroupings) {
    struct Case {
        const char* name;
        OxleGridState state;
        QStringList offered;
    };
    // A grouping is offered unless it is "none" or the current first level. Of the six, "none" as
    // first level leaves five and "author" leaves four.
    const Case cases[] = {
        {"grouped by none", groupedBy(QStringLiteral("none")),
         {"Enabled", "Author", "Category", "Mod Type", "Game Version"}},
        {"grouped by author", groupedBy(QStringLiteral("author")), {"Enabled", "Category", "Mod Type", "Game Version"}},
        {"no grouping counts as Enabled", OxleGridState{}, {"Author", "Category", "Mod Type", "Game Version"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(thenByCandidates(pageGroupings(), c.state)), c.offered) << c.name;
    }
    // mid(0, 1) keeps just "none", so nothing is left to offer.
    EXPECT_TRUE(thenByCandidates(pageGroupings().mid(0, 1), OxleGridState{}).isEmpty());
    EXPECT_EQ(pageGroupings()[currentGroupingIndex(pageGroupings(), OxleGridState{})].key, QStringLiteral("enabledState"));
    // A key that matches no grouping falls back to index 1, "enabledState", the same default as a
    // state without a setting.
    EXPECT_EQ(currentGroupingIndex(pageGroupings(), groupedBy(QStringLiteral("gone"))), 1);
}

TEST(ModsToolbarRulesTest, GroupByKeepsTheSecondLevelEvenWhenItNowMatches) {
    const OxleGridState state = groupedBy(QStringLiteral("author"), QStringLiteral("category"));
    const OxleGridState regrouped = withGroupBy(state, QStringLiteral("category"));
    EXPECT_EQ(regrouped.groupingSetting->currentGroupedByKey, QStringLiteral("category"));
    EXPECT_EQ(regrouped.groupingSetting->secondaryGroupedByKey, QStringLiteral("category"));
    // Both levels are now "category". The candidates leave out the first level, so the kept second
    // level is not found among them and Then By reads as unset, while the key itself stays in the
    // state.
    EXPECT_EQ(currentThenBy(thenByCandidates(pageGroupings(), regrouped), regrouped), std::nullopt);
    EXPECT_EQ(currentThenBy(thenByCandidates(pageGroupings(), state), state)->displayName, QStringLiteral("Category"));

    // Without a grouping, Group By starts from the default and Then By changes nothing.
    const OxleGridState fresh = withGroupBy(OxleGridState{}, QStringLiteral("author"));
    EXPECT_EQ(fresh.groupingSetting->currentGroupedByKey, QStringLiteral("author"));
    EXPECT_FALSE(fresh.groupingSetting->isSortDescending);
    EXPECT_EQ(withThenBy(OxleGridState{}, QStringLiteral("author")), OxleGridState{});
    EXPECT_EQ(withThenBy(state, std::nullopt).groupingSetting->secondaryGroupedByKey, std::nullopt);
}

TEST(ModsToolbarRulesTest, ProfileNamesAndOverflowEntries) {
    // Names are cut to 20 characters plus an ellipsis: these 25 letters lose the last five, and
    // the 20 letters below stay whole.
    EXPECT_EQ(shortProfileName(QStringLiteral("abcdefghijklmnopqrstuvwxy")),
              QStringLiteral("abcdefghijklmnopqrst") + QChar(0x2026));
    EXPECT_EQ(shortProfileName(QStringLiteral("abcdefghijklmnopqrst")), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_TRUE(overflowEntries(groupedBy(QStringLiteral("category"))).contains(OverflowEntry::repeatModsInEachCategory));
    EXPECT_FALSE(overflowEntries(groupedBy(QStringLiteral("author"))).contains(OverflowEntry::repeatModsInEachCategory));
    EXPECT_EQ(overflowEntries(OxleGridState{}).first(), OverflowEntry::pinFavorites);
    EXPECT_EQ(overflowEntries(OxleGridState{}).last(), OverflowEntry::manageCategories);
}
