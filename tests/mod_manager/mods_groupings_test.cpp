/*
 * Checks how each grouping of the mods grid names, orders and colours its groups, and what
 * dropping mods on a category group requests. Mods are built from short rows, and groupOrder turns
 * a grouping plus a list of mods into the group names in ascending order. For categories,
 * CategoryFixture supplies a small store and hands the grouping callbacks that read it. Its flags
 * can be changed between calls to switch the repeat option or take the store away. Drops are
 * recorded in moves and leave the store as it was, so one drop does not affect the next check.
 */
#include "mod_manager/mods_groupings.h"

#include "support/test_support.h"
#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

// Filled by position, with defaults for what a row leaves out: {"b", true, "alex", "0.98a-RC7",
// true} is an enabled utility mod and no total conversion.
struct GroupingModRow {
    QString id;
    bool enabled = false;
    std::optional<QString> author = {};
    std::optional<QString> gameVersion = {};
    bool utility = false;
    bool totalConversion = false;
};

Mod groupingMod(const GroupingModRow& row) {
    ModVariant variant = makeVariant(row.id, QStringLiteral("1.0"));
    // Author and game version are assigned even when the row has none, so an empty optional
    // replaces whatever makeVariant put there.
    variant.modInfo.author = row.author;
    variant.modInfo.gameVersion = row.gameVersion;
    variant.modInfo.isUtility = row.utility;
    variant.modInfo.isTotalConversion = row.totalConversion;
    return Mod(row.id, row.enabled, {variant});
}

Category groupingCategory(const QString& id, const QString& name, qint64 order, std::optional<QColor> color = {}) {
    Category category;
    category.id = id;
    category.name = name;
    category.color = color;
    category.isUserCreated = true;
    category.sortOrder = order;
    return category;
}

// Keeps the order of categoryIds and marks the one equal to primary. With the default empty
// primary none of the ids used here is marked. Inserting replaces an earlier assignment list of
// the same mod.
void assignCategories(CategoryStore& store, const QString& modId, const QStringList& categoryIds,
                      const QString& primary = {}) {
    QList<ModCategoryAssignment> assignments;
    for (const QString& id : categoryIds) assignments.append({id, id == primary});
    store.modAssignments.insert(modId, assignments);
}

// The groups in the grid's ascending order: the names of each distinct sort value's first mod.
template <class Grouping>
QStringList groupOrder(const Grouping& grouping, const QList<Mod>& mods) {
    QList<std::pair<SortValue, QString>> groups;
    for (const Mod& mod : mods) {
        const SortValue value = grouping.getGroupSortValue(mod);
        // Groups are told apart by sort value, not by name, so the authors "alex" and "Alex"
        // become one group that carries the name of whichever mod came first.
        const bool known = std::any_of(groups.begin(), groups.end(),
                                       [&](const auto& group) { return group.first == value; });
        if (!known) groups.append({value, grouping.getGroupName(mod, std::nullopt)});
    }
    // A stable sort keeps groups in the order they were first met when the comparison ranks them
    // equal.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return compareSortValues(a.first, b.first) < 0; });
    QStringList names;
    for (const auto& group : groups) names.append(group.second);
    return names;
}

// The callbacks from access() point back into this object, so it has to outlive the grouping and
// must not be copied or moved meanwhile. They look at the fields when called, so a changed flag
// counts from the next call on.
struct CategoryFixture {
    CategoryStore store;
    bool hasStore = true;
    bool repeat = false;
    // One entry per requested move: the dropped mod ids and the target category id, where no value
    // means that the categories are cleared.
    QList<std::pair<QStringList, std::optional<QString>>> moves;

    CategoryFixture() {
        // The names are picked for their edge cases: two differ only in case, and one equals the
        // label of the group for mods without a category. Weapons alone has a colour.
        store.categories = {groupingCategory(QStringLiteral("c-weapons"), QStringLiteral("Weapons"), 1, QColor(Qt::red)),
                            groupingCategory(QStringLiteral("c-ships"), QStringLiteral("Ships"), 2),
                            groupingCategory(QStringLiteral("c-ships-lower"), QStringLiteral("ships"), 3),
                            groupingCategory(QStringLiteral("c-uncat"), QStringLiteral("Uncategorized"), 4)};
        // Ships is primary although Weapons is listed first, so tests can tell the primary
        // category from the first one.
        assignCategories(store, QStringLiteral("both"), {QStringLiteral("c-weapons"), QStringLiteral("c-ships")},
                         QStringLiteral("c-ships"));
        assignCategories(store, QStringLiteral("weapon"), {QStringLiteral("c-weapons")});
        assignCategories(store, QStringLiteral("lowerShip"), {QStringLiteral("c-ships-lower")});
        assignCategories(store, QStringLiteral("namedUncat"), {QStringLiteral("c-uncat")});
        // No category has this id, so the mod has an assignment that leads nowhere.
        assignCategories(store, QStringLiteral("gone"), {QStringLiteral("c-deleted")});
    }

    ModCategoryAccess access() {
        return {[this]() { return hasStore ? &store : nullptr; }, [this]() { return repeat; },
                [this](const QStringList& ids, const std::optional<QString>& category) { moves.append({ids, category}); }};
    }
};

}  // namespace

TEST(ModsGroupingsTest, KeysNamesAndMenuOrder) {
    // Only keys, names and flags are asked for here, so no category access has to be supplied.
    const auto groupings = modsGridGroupings({});
    QStringList keys;
    QStringList names;
    for (const auto& grouping : groupings) {
        keys.append(grouping->key());
        names.append(grouping->displayName());
    }
    // The indices below depend on this order: 0 is the ungrouped view, 2 author and 3 category.
    EXPECT_EQ(keys, (QStringList{"none", "enabledState", "author", "category", "modType", "gameVersion"}));
    EXPECT_EQ(names, (QStringList{"None", "Enabled", "Author", "Category", "Mod Type", "Game Version"}));
    EXPECT_FALSE(groupings[0]->isGroupingEnabled());
    for (qsizetype i = 1; i < groupings.size(); ++i) EXPECT_TRUE(groupings[i]->isGroupingEnabled());
    EXPECT_TRUE(groupings[3]->supportsDragAndDrop());
    EXPECT_FALSE(groupings[2]->supportsDragAndDrop());
}

TEST(ModsGroupingsTest, EachGroupingsNamesAndOrder) {
    // "a" is a total conversion and "b" a utility; the others are neither. "c" lacks a game
    // version, "e" an author, and "bare" both, as it has no variant to take them from.
    const QList<Mod> mods = {
        groupingMod({"a", false, QStringLiteral("Zed"), QStringLiteral("0.97a-RC11"), false, true}),
        groupingMod({"b", true, QStringLiteral("alex"), QStringLiteral("0.98a-RC7"), true}),
        groupingMod({"c", true, QStringLiteral("Alex"), std::nullopt}),
        groupingMod({"d", false, QStringLiteral("Alex, Zed"), QStringLiteral("0.97a-RC11")}),
        groupingMod({"e", false, std::nullopt, QStringLiteral("0.98a-RC7")}),
        Mod(QStringLiteral("bare"), true, {}),
    };
    EXPECT_EQ(groupOrder(UngroupedModGridGroup(), mods), QStringList{"All Mods"});
    EXPECT_EQ(groupOrder(EnabledStateModGridGroup(), mods), (QStringList{"Enabled", "Disabled"}));
    // Case-only differences share the first mod's group; a list of two people is its own text.
    EXPECT_EQ(groupOrder(AuthorModGridGroup(), mods), (QStringList{"No Author", "alex", "Alex, Zed", "Zed"}));
    EXPECT_EQ(groupOrder(ModTypeModGridGroup(), mods), (QStringList{"Total Conversion", "Utility", "Other"}));
    EXPECT_EQ(groupOrder(GameVersionModGridGroup(), mods), (QStringList{"0.97a-RC11", "0.98a-RC7", "Unknown"}));

    // A mod without a variant.
    const Mod& bare = mods.back();
    // The mod was created as enabled, yet without a variant it counts as disabled.
    EXPECT_EQ(EnabledStateModGridGroup().getGroupName(bare, std::nullopt), QStringLiteral("Disabled"));
    EXPECT_EQ(AuthorModGridGroup().getGroupName(bare, std::nullopt), QStringLiteral("No Author"));
    // The missing author gives an empty sort value, which ranks before any text and puts "No
    // Author" first.
    EXPECT_TRUE(AuthorModGridGroup().getGroupSortValue(bare).isNone());
    EXPECT_EQ(ModTypeModGridGroup().getGroupName(bare, std::nullopt), QStringLiteral("Other"));
    // A missing game version sorts as the text "unknown", unlike a missing author. Letters rank
    // after the digits that versions start with, so this group ends up last.
    EXPECT_EQ(GameVersionModGridGroup().getGroupSortValue(bare), SortValue(QStringLiteral("unknown")));
}

TEST(ModsGroupingsTest, InChineseOtherComesBeforeTheNamedModTypes) {
    ScopedAppLanguage chinese(QLocale::Chinese);
    // The mod of type Other stands second in the input, so it can only reach the front through
    // sorting.
    const QList<Mod> mods = {groupingMod({"u", true, {}, {}, true}), groupingMod({"o", true}),
                             groupingMod({"t", true, {}, {}, false, true})};
    const QStringList order = groupOrder(ModTypeModGridGroup(), mods);
    // Asserted because front() needs a non-empty list.
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(order.front(), QStringLiteral("其他"));
}

TEST(ModsGroupingsTest, CategoryGroupsNamesIconsAndRepeats) {
    CategoryFixture fixture;
    CategoryModGridGroup grouping(fixture.access());
    const QList<Mod> mods = {groupingMod({"none", true}), groupingMod({"both", true}), groupingMod({"weapon", true}),
                             groupingMod({"lowerShip", true}), groupingMod({"namedUncat", true}),
                             groupingMod({"gone", true})};
    // Ships and ships share a group named after its first mod; a category called Uncategorized
    // and a deleted category join the mods without one, last.
    EXPECT_EQ(groupOrder(grouping, mods), (QStringList{"Ships", "Weapons", "Uncategorized"}));
    // A given group value takes precedence over the primary category, so a mod repeated in several
    // groups gets the right heading in each. The reserved last value gives "Uncategorized" even
    // for a mod that has categories.
    EXPECT_EQ(grouping.getGroupName(mods[1], SortValue(QStringLiteral("weapons"))), QStringLiteral("Weapons"));
    EXPECT_EQ(grouping.getGroupName(mods[1], SortValue(modGroupLastSortValue)), QStringLiteral("Uncategorized"));
    EXPECT_EQ(grouping.getGroupColor(mods[1], SortValue(QStringLiteral("weapons"))), QColor(Qt::red));
    // Without a group value the colour comes from the mod's own category.
    EXPECT_EQ(grouping.getGroupColor(mods[2], std::nullopt), QColor(Qt::red));
    EXPECT_EQ(grouping.getGroupColor(mods[0], std::nullopt), std::nullopt);

    // With the repeat option off, a mod with two categories still appears only in the primary one.
    EXPECT_EQ(grouping.getAllGroupSortValues(mods[1]), QList<SortValue>{SortValue(QStringLiteral("ships"))});
    fixture.repeat = true;
    // With the option on, "both" yields a value for each category, and Weapons comes first
    // although Ships is primary.
    EXPECT_EQ(grouping.getAllGroupSortValues(mods[1]),
              (QList<SortValue>{SortValue(QStringLiteral("weapons")), SortValue(QStringLiteral("ships"))}));
    EXPECT_EQ(grouping.getAllGroupSortValues(mods[2]), QList<SortValue>{SortValue(QStringLiteral("weapons"))});

    // Without a store value every mod is uncategorised and has no colour.
    fixture.hasStore = false;
    EXPECT_EQ(groupOrder(grouping, mods), QStringList{"Uncategorized"});
    EXPECT_EQ(grouping.getGroupColor(mods[2], std::nullopt), std::nullopt);
}

TEST(ModsGroupingsTest, CategoryDropsAndDragLabels) {
    CategoryFixture fixture;
    CategoryModGridGroup grouping(fixture.access());
    const Mod both = groupingMod({"both", true});
    const Mod weapon = groupingMod({"weapon", true});
    const Mod none = groupingMod({"none", true});

    // The first list holds the dropped ids, the second the mods already in the target group. The
    // target category is worked out from those mods: "weapon" leads to c-weapons, "none" to no
    // category.
    grouping.onItemsDropped({QStringLiteral("none")}, {weapon}, nullptr);
    grouping.onItemsDropped({QStringLiteral("weapon")}, {none}, nullptr);
    ASSERT_EQ(fixture.moves.size(), 2);
    EXPECT_EQ(fixture.moves[0].second, QStringLiteral("c-weapons"));
    EXPECT_EQ(fixture.moves[1].second, std::nullopt);

    // With the repeat option on, a group holding "both" (primary: Ships) and "weapon" is the
    // Weapons group: the drop goes there, not to the first mod's primary category.
    fixture.repeat = true;
    fixture.moves.clear();
    // "both" has Weapons and Ships, "weapon" only Weapons, so Weapons is the one category the two
    // share.
    grouping.onItemsDropped({QStringLiteral("none")}, {both, weapon}, nullptr);
    ASSERT_EQ(fixture.moves.size(), 1);
    EXPECT_EQ(fixture.moves[0].second, QStringLiteral("c-weapons"));

    // A group holding only "both" could be its Ships or its Weapons group: the group's own value
    // decides, and the "Uncategorized" value clears the dropped mods' categories.
    fixture.moves.clear();
    grouping.onItemsDroppedOnGroup({QStringLiteral("none")}, {both}, SortValue(QStringLiteral("ships")), nullptr);
    grouping.onItemsDroppedOnGroup({QStringLiteral("none")}, {both}, SortValue(QStringLiteral("weapons")), nullptr);
    grouping.onItemsDroppedOnGroup({QStringLiteral("weapon")}, {none}, SortValue(modGroupLastSortValue), nullptr);
    ASSERT_EQ(fixture.moves.size(), 3);
    EXPECT_EQ(fixture.moves[0].second, QStringLiteral("c-ships"));
    EXPECT_EQ(fixture.moves[1].second, QStringLiteral("c-weapons"));
    EXPECT_EQ(fixture.moves[2].second, std::nullopt);

    // No label appears when the dragged mod is already in the group under the pointer; the same
    // holds below for an uncategorised mod over "Uncategorized".
    EXPECT_EQ(grouping.dragHoverLabel(QStringLiteral("Weapons"), {QStringLiteral("weapon")}), std::nullopt);
    EXPECT_EQ(grouping.dragHoverLabel(QStringLiteral("Ships"), {QStringLiteral("weapon")}),
              QStringLiteral("Move to Ships"));
    EXPECT_EQ(grouping.dragHoverLabel(QStringLiteral("Uncategorized"), {QStringLiteral("none")}), std::nullopt);
    // More than one dragged mod switches the label to the form with a count.
    EXPECT_EQ(grouping.dragHoverLabel(QStringLiteral("Ships"), {QStringLiteral("weapon"), QStringLiteral("none")}),
              QStringLiteral("Move 2 items to Ships"));
    // This label is for a drag without a target group, so it ends in an ellipsis where the hover
    // label has a name.
    EXPECT_EQ(grouping.dragFeedbackLabel({QStringLiteral("a")}, {}), QStringLiteral("Move to…"));
    EXPECT_EQ(grouping.dragFeedbackLabel({QStringLiteral("a"), QStringLiteral("b")}, {}),
              QStringLiteral("Move 2 items to…"));

    // Without a store value drops do nothing and the label skips the comparison.
    fixture.hasStore = false;
    fixture.moves.clear();
    grouping.onItemsDropped({QStringLiteral("none")}, {weapon}, nullptr);
    EXPECT_TRUE(fixture.moves.isEmpty());
    // The same call gave no label while the store was there; without it, nothing can tell that the
    // mod is already in that group.
    EXPECT_EQ(grouping.dragHoverLabel(QStringLiteral("Uncategorized"), {QStringLiteral("none")}),
              QStringLiteral("Move to Uncategorized"));
}
