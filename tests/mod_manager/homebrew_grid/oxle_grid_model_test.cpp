/*
 * Checks how the grid model turns items and state into a list of headers and rows, and how checks,
 * drags and layout work on that list. A rebuild sorts and groups the inputs; the tests then read
 * entries() for what is drawn and lastDisplayedItems() for the items in order. Collapses and
 * checks belong to the model and outlive a rebuild, so tests about them keep one model, while the
 * sorting tests build a new one per case. The click rules are tested on OxleGridRowChecks alone,
 * with a fixed list of displayed keys.
 */
#include "mod_manager/homebrew_grid/oxle_grid_model.h"

#include "grid_test_support.h"

#include <gtest/gtest.h>

namespace {

// Includes the items of collapsed groups, and gives an item once for each place it is displayed,
// so it can differ from the rows in entryTexts.
QStringList displayedKeysOf(const OxleGridModel<GridTestItem>& model) {
    return gridTestKeys(model.lastDisplayedItems());
}

// "header:<collapse key group>[/<subgroup>]" or the row key, per entry.
QStringList entryTexts(const OxleGridModel<GridTestItem>& model) {
    QStringList texts;
    for (const OxleGridEntry<GridTestItem>& entry : model.entries()) {
        if (!entry.isGroupHeader()) {
            // A pinned row's key carries the prefix "pinned_", which tells it from the same item's
            // row in its own group.
            texts.append(entry.rowKey);
            continue;
        }
        QString text =
            QStringLiteral("header:") +
            (entry.collapseKey.groupKey.isNone() ? QStringLiteral("none") : entry.collapseKey.groupKey.toString());
        // No subgroup key means a header of the first level. A key that is present but none is a
        // real subgroup, so "header:x" and "header:x/none" are different headers.
        if (entry.collapseKey.subgroupKey) {
            text += QLatin1Char('/') + (entry.collapseKey.subgroupKey->isNone()
                                            ? QStringLiteral("none")
                                            : entry.collapseKey.subgroupKey->toString());
        }
        texts.append(text);
    }
    return texts;
}

// Names the groups of the first level in the model's order, without their subgroups.
QStringList renderedGroupNames(const OxleGridModel<GridTestItem>& model) {
    QStringList names;
    for (const auto& group : model.renderedGroups()) {
        names.append(group.groupSortValue.isNone() ? QStringLiteral("none") : group.groupSortValue.toString());
    }
    return names;
}

// For tests that need no earlier state: the new model has no checks and no collapses.
OxleGridModel<GridTestItem> builtModel(OxleGridInputs<GridTestItem> inputs) {
    OxleGridModel<GridTestItem> model;
    model.rebuild(std::move(inputs));
    return model;
}

}  // namespace

TEST(OxleGridModelSort, OrdersByTheSortColumnThenTheDefaultColumnAscending) {
    // "b" and "c" share a size; "x" and "y" have none.
    const QList<GridTestItem> items{gridTestItem("c", "Cee", 2), gridTestItem("y", "Why"), gridTestItem("a", "Ay", 5),
                                    gridTestItem("b", "Bee", 2), gridTestItem("x", "Ex")};
    // Without a sortedColumnKey the state names no column, which is not the same as naming one
    // that does not exist, though both end in the default order.
    struct Case {
        const char* name;
        std::optional<QString> sortedColumnKey;
        bool descending;
        QStringList expected;
    };
    // "descending" reverses only the chosen column. By size, "a" (5) comes first, then "b" and "c"
    // share 2 and stay in the order Bee, Cee; reversing the finished ascending list would have
    // swapped them.
    const Case cases[] = {
        {"ascending: no value first", QStringLiteral("size"), false, {"x", "y", "b", "c", "a"}},
        {"descending: no value last, ties still ascending by name",
         QStringLiteral("size"),
         true,
         {"a", "b", "c", "x", "y"}},
        {"no stored column: the default sort field", std::nullopt, false, {"a", "b", "c", "x", "y"}},
        {"descending by the default column", QStringLiteral("name"), true, {"y", "x", "c", "b", "a"}},
        // Not sortable, or no such column: no values, so the default column decides.
        {"a column that is not sortable", QStringLiteral("author"), true, {"a", "b", "c", "x", "y"}},
        {"a column that does not exist", QStringLiteral("gone"), false, {"a", "b", "c", "x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OxleGridInputs<GridTestItem> inputs = gridTestInputs(items);
        // Set after gridTestInputs, whose default sort field stays "name" in every case.
        inputs.gridState.sortedColumnKey = c.sortedColumnKey;
        inputs.gridState.isSortDescending = c.descending;
        EXPECT_EQ(displayedKeysOf(builtModel(inputs)), c.expected);
    }
}

TEST(OxleGridModelSort, WithoutADefaultSortFieldTheFirstColumnBreaksTies) {
    OxleGridInputs<GridTestItem> inputs =
        gridTestInputs({gridTestItem("b", "Same", 1), gridTestItem("a", "Same", 1), gridTestItem("c", "Other", 1)});
    // All sizes are equal, so everything rests on the tie-break. By name "c" ("Other") would come
    // first; by the first column, the id, the order is a, b, c.
    inputs.defaultSortField.reset();
    inputs.gridState.sortedColumnKey = QStringLiteral("size");
    EXPECT_EQ(displayedKeysOf(builtModel(inputs)), (QStringList{"a", "b", "c"}));
}

TEST(OxleGridModelSort, TheItemComparatorComesFirstAndIsNeverReversed) {
    const QList<GridTestItem> items{gridTestItem("a", "Ay", 1), gridTestItem("b", "Bee", 2),
                                    gridTestItem("fav", "Zed", 3)};
    // Ascending shows that the comparator beats the column, since "fav" has the largest size and
    // would be last. Descending shows that its result is not reversed, which would put "fav" last.
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        OxleGridInputs<GridTestItem> inputs = gridTestInputs(items);
        inputs.gridState.sortedColumnKey = QStringLiteral("size");
        inputs.gridState.isSortDescending = descending;
        // 1 for (a, b) puts b first; none (or 0) leaves the pair to the columns.
        inputs.itemComparator = [](const GridTestItem& a, const GridTestItem& b) -> std::optional<int> {
            if (a.id == QLatin1String("fav")) return -1;
            // The mirror of the case above. A sort needs both directions to agree, or the order of
            // the pair would be contradictory.
            if (b.id == QLatin1String("fav")) return 1;
            return std::nullopt;
        };
        // The pair without "fav" gets no answer from the comparator and follows the size column.
        const QStringList byColumn = descending ? QStringList{"b", "a"} : QStringList{"a", "b"};
        EXPECT_EQ(displayedKeysOf(builtModel(inputs)), QStringList{"fav"} + byColumn);
    }
}

TEST(OxleGridModelGroups, TwoLevelsOrderGroupsByTheSettingAndSubgroupsAlwaysAscending) {
    const QList<GridTestItem> items{
        gridTestItem("a", "A", 1, {"beta"}, "zoe"), gridTestItem("b", "B", 1, {"alpha"}, ""),
        gridTestItem("c", "C", 1, {}, "ann"),       gridTestItem("d", "D", 1, {"beta"}, ""),
        gridTestItem("e", "E", 1, {"beta"}, "ann"),
    };
    struct Case {
        const char* name;
        bool descending;
        QStringList groups;
        QStringList entries;
    };
    // In "beta" the subgroups are none ("d"), "ann" ("e") and "zoe" ("a") in both cases; turning
    // the groups around moves whole blocks and leaves the inside of each block alone.
    const Case cases[] = {
        {"ascending: the none group first",
         false,
         {"none", "alpha", "beta"},
         {"header:none", "header:none/ann", "c", "header:alpha", "header:alpha/none", "b", "header:beta",
          "header:beta/none", "d", "header:beta/ann", "e", "header:beta/zoe", "a"}},
        {"descending: the none group last, subgroups still ascending",
         true,
         {"beta", "alpha", "none"},
         {"header:beta", "header:beta/none", "d", "header:beta/ann", "e", "header:beta/zoe", "a", "header:alpha",
          "header:alpha/none", "b", "header:none", "header:none/ann", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OxleGridInputs<GridTestItem> inputs = gridTestInputs(items);
        // The last argument is the direction of the groups, which is separate from the direction
        // of the sort column.
        inputs.gridState = gridTestGroupedBy("category", "author", c.descending);
        const OxleGridModel<GridTestItem> model = builtModel(inputs);
        EXPECT_EQ(renderedGroupNames(model), c.groups);
        EXPECT_EQ(entryTexts(model), c.entries);
        // Subgroup headers are lines; the first header has index 0 and each header counts.
        int expectedIndex = 0;
        for (const auto& entry : model.entries()) {
            if (!entry.isGroupHeader()) continue;
            // Rows are skipped and do not use up an index. The ascending case has eight headers,
            // numbered 0 to 7 over groups and subgroups together.
            EXPECT_EQ(entry.headerIndex, expectedIndex++);
            // A subgroupIndex of 0 or more marks a subgroup's header. The setting leaves the
            // header style at its default, which gives medium for the first level.
            EXPECT_EQ(model.headerStyleFor(entry),
                      entry.subgroupIndex >= 0 ? GroupHeaderStyle::small : GroupHeaderStyle::medium);
        }
    }
}

TEST(OxleGridModelGroups, GroupingsThatDoNotApplyLeaveTheirLevelOut) {
    const QList<GridTestItem> items{gridTestItem("a", "A", 1, {"x"}, "ann"), gridTestItem("b", "B", 1, {"y"}, "")};
    struct Case {
        const char* name;
        std::optional<OxleGridState> state;
        QStringList entries;
    };
    // An unknown primary key switches off grouping completely, even with a valid secondary key. A
    // secondary key that is unusable costs only the second level.
    const Case cases[] = {
        {"no grouping setting", OxleGridState{}, {"a", "b"}},
        {"an unknown primary key", gridTestGroupedBy("gone", "author"), {"a", "b"}},
        {"a secondary key equal to the primary",
         gridTestGroupedBy("category", "category"),
         {"header:x", "a", "header:y", "b"}},
        {"a disabled secondary grouping", gridTestGroupedBy("category", "none"), {"header:x", "a", "header:y", "b"}},
        {"a disabled primary: subgroup headers only",
         gridTestGroupedBy("none", "author"),
         {"header:all/none", "b", "header:all/ann", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OxleGridInputs<GridTestItem> inputs = gridTestInputs(items);
        // Each case holds a state, so reading the optional is valid here.
        inputs.gridState = *c.state;
        // Under the disabled primary the group still exists with the value "all". It has no header
        // of its own, but its value is part of the keys "all/none" and "all/ann".
        EXPECT_EQ(entryTexts(builtModel(inputs)), c.entries);
    }
}

TEST(OxleGridModelGroups, CollapsingHidesTheRowsButNotTheDisplayedItems) {
    OxleGridInputs<GridTestItem> inputs =
        gridTestInputs({gridTestItem("a", "A", 1, {"x"}, "ann"), gridTestItem("b", "B", 1, {"x"}, "bob"),
                        gridTestItem("c", "C", 1, {"y"})});
    inputs.gridState = gridTestGroupedBy("category", "author");
    OxleGridModel<GridTestItem> model = builtModel(inputs);

    // A key with both parts closes one subgroup: its header stays and only row "a" goes.
    model.setCollapsed(OxleGridCollapseKey{SortValue(QStringLiteral("x")), SortValue(QStringLiteral("ann"))}, true);
    EXPECT_EQ(entryTexts(model),
              (QStringList{"header:x", "header:x/ann", "header:x/bob", "b", "header:y", "header:y/none", "c"}));
    // A key without a subgroup closes the whole group, and then the subgroup headers disappear as
    // well as the rows.
    model.setCollapsed(OxleGridCollapseKey{SortValue(QStringLiteral("x")), std::nullopt}, true);
    EXPECT_EQ(entryTexts(model), (QStringList{"header:x", "header:y", "header:y/none", "c"}));
    // Headers inside a collapsed group are not counted.
    EXPECT_EQ(model.entries().at(1).headerIndex, 1);
    EXPECT_TRUE(model.entries().front().isCollapsed);
    // Ranges and exports work on the displayed items, so collapsing must not take anything out of
    // them.
    EXPECT_EQ(displayedKeysOf(model), (QStringList{"a", "b", "c"}));

    // Collapses carry over a rebuild.
    model.rebuild(inputs);
    EXPECT_EQ(entryTexts(model), (QStringList{"header:x", "header:y", "header:y/none", "c"}));
}

TEST(OxleGridModelGroups, PinnedItemsComeFirstAndAgainInTheirGroups) {
    OxleGridInputs<GridTestItem> inputs = gridTestInputs(
        {gridTestItem("a", "A", 1, {"x"}), gridTestItem("b", "B", 1, {"x"}), gridTestItem("c", "C", 1, {"y"})});
    inputs.gridState = gridTestGroupedBy("category");
    // The setting exists here because gridTestGroupedBy filled it in; in a default state it is
    // empty.
    inputs.gridState.groupingSetting->headerStyle = GroupHeaderStyle::large;
    // Given as "c" before "b", against the name order, to show that pinned items keep the order
    // they were given in.
    inputs.pinnedItems = {inputs.items.at(2), inputs.items.at(1)};
    OxleGridModel<GridTestItem> model = builtModel(inputs);

    EXPECT_EQ(entryTexts(model),
              (QStringList{"header:__pinned__", "pinned_c", "pinned_b", "header:x", "a", "b", "header:y", "c"}));
    // "b" and "c" are listed as pinned items and again in their groups.
    EXPECT_EQ(displayedKeysOf(model), (QStringList{"c", "b", "a", "b", "c"}));
    const auto& pinnedHeader = model.entries().front();
    EXPECT_EQ(pinnedHeader.grouping->key(), QStringLiteral("__pinned__"));
    // The name does not depend on the item: "a" is not pinned and still gives "Pinned".
    EXPECT_EQ(pinnedHeader.grouping->getGroupName(inputs.items.at(0), std::nullopt), QStringLiteral("Pinned"));
    // The pinned header takes the style of the setting, like any group header of the first level.
    EXPECT_EQ(model.headerStyleFor(pinnedHeader), GroupHeaderStyle::large);
    EXPECT_TRUE(model.entries().at(1).isPinned);
    // The row key is "pinned_c", but the item key stays "c", so both of the item's rows lead to
    // the same item.
    EXPECT_EQ(model.entries().at(1).itemKey, QStringLiteral("c"));

    // A Shift range runs from the first position of each key: "c" is first as a pinned row.
    model.onRowCheck(QStringLiteral("c"), {}, false);
    model.onRowCheck(QStringLiteral("a"), RowCheckModifiers{.shift = true}, false);
    // The displayed keys are c, b, a, b, c. From the first "c" at 0 to "a" at 2 the range is c, b,
    // a; starting from the last "c" at 4 it would give a, b, c.
    EXPECT_EQ(model.checkedKeysInOrder(), (QStringList{"c", "b", "a"}));

    model.setCollapsed(OxleGridCollapseKey{SortValue(QStringLiteral("__pinned__")), std::nullopt}, true);
    EXPECT_EQ(entryTexts(model), (QStringList{"header:__pinned__", "header:x", "a", "b", "header:y", "c"}));

    // Without items, the pinned group alone.
    inputs.items.clear();
    model.rebuild(inputs);
    // The collapse set above survived the rebuild, so the group has to be opened before its rows
    // can be seen.
    model.setCollapsed(OxleGridCollapseKey{SortValue(QStringLiteral("__pinned__")), std::nullopt}, false);
    // Pinned items come from their own list and do not have to be among the items.
    EXPECT_EQ(entryTexts(model), (QStringList{"header:__pinned__", "pinned_c", "pinned_b"}));
}

TEST(OxleGridModelGroups, AnItemInTwoGroupsIsDisplayedTwiceAndOneCheckChecksBoth) {
    OxleGridInputs<GridTestItem> inputs =
        gridTestInputs({gridTestItem("both", "Both", 1, {"x", "y"}), gridTestItem("one", "One", 1, {"y"})});
    inputs.gridState = gridTestGroupedBy("category");
    OxleGridModel<GridTestItem> model = builtModel(inputs);
    EXPECT_EQ(entryTexts(model), (QStringList{"header:x", "both", "header:y", "both", "one"}));
    EXPECT_EQ(displayedKeysOf(model), (QStringList{"both", "both", "one"}));

    // Checks are kept by item key, so one click reaches both rows of the item.
    model.onRowCheck(QStringLiteral("both"), RowCheckModifiers{.ctrl = true}, false);
    int checkedRows = 0;
    // Adds 1 for each checked row. A header contributes 0, because the test for it comes first and
    // stops the expression.
    for (const auto& entry : model.entries()) checkedRows += !entry.isGroupHeader() && model.isChecked(entry.rowKey);
    EXPECT_EQ(checkedRows, 2);
}

TEST(OxleGridModelChecks, ClicksFollowTheModifiers) {
    // The displayed order decides what lies between two clicks. The key "gone", used in the last
    // case, is left out on purpose.
    const QStringList displayed{"a", "b", "c", "d"};
    using Click = std::pair<const char*, RowCheckModifiers>;
    const RowCheckModifiers plain{};
    const RowCheckModifiers shift{.shift = true};
    const RowCheckModifiers ctrl{.ctrl = true};
    const RowCheckModifiers both{.shift = true, .ctrl = true};
    struct Case {
        const char* name;
        QList<Click> clicks;
        QStringList checked;
        std::optional<QString> anchor;
    };
    // Checked keys are expected in the order they were checked, not in displayed order. With "a"
    // and "c" checked, the range a to c lacks only "b", which is added at the end: a, c, b.
    const Case cases[] = {
        {"a first Shift-click changes nothing", {{"c", shift}}, {}, std::nullopt},
        {"a plain click checks nothing and sets the anchor", {{"b", plain}}, {}, QStringLiteral("b")},
        {"Shift checks the range from the anchor", {{"b", plain}, {"d", shift}}, {"b", "c", "d"}, QStringLiteral("d")},
        {"Shift upwards", {{"c", plain}, {"a", shift}}, {"a", "b", "c"}, QStringLiteral("a")},
        {"Shift wins over Ctrl", {{"a", plain}, {"b", both}}, {"a", "b"}, QStringLiteral("b")},
        {"Ctrl twice leaves the row unchecked", {{"b", ctrl}, {"b", ctrl}}, {}, QStringLiteral("b")},
        {"Shift over an all-checked range unchecks it",
         {{"b", ctrl}, {"c", ctrl}, {"b", shift}},
         {},
         QStringLiteral("b")},
        {"Shift over a partly checked range checks it all",
         {{"a", ctrl}, {"c", ctrl}, {"a", shift}},
         {"a", "c", "b"},
         QStringLiteral("a")},
        {"a later plain click clears every check", {{"a", ctrl}, {"c", shift}, {"d", plain}}, {}, QStringLiteral("d")},
        {"an anchor that is no longer shown: Shift checks the key alone",
         {{"a", ctrl}, {"gone", ctrl}, {"c", shift}},
         {"c"},
         QStringLiteral("c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so neither checks nor the anchor carry over to the next one.
        OxleGridRowChecks checks;
        for (const auto& [key, modifiers] : c.clicks)
            checks.onRowCheck(QString::fromLatin1(key), modifiers, false, displayed);
        EXPECT_EQ(checks.checkedKeysInOrder(), c.checked);
        // The anchor moves to the clicked key on plain, Ctrl and Shift clicks alike, even when the
        // click removes checks. Only a Shift-click with no anchor yet leaves it unset.
        EXPECT_EQ(checks.anchor(), c.anchor);
    }
}

TEST(OxleGridModelChecks, OnlyAPlainClickWhileAnItemIsSelectedReportsIt) {
    OxleGridRowChecks checks;
    const QStringList displayed{"a", "b"};
    // The third argument says whether an item is selected. The same plain click returns false
    // without a selection and true with one, and the clicks with Ctrl or Shift return false
    // despite the selection.
    EXPECT_FALSE(checks.onRowCheck(QStringLiteral("a"), {}, false, displayed));
    EXPECT_TRUE(checks.onRowCheck(QStringLiteral("a"), {}, true, displayed));
    EXPECT_FALSE(checks.onRowCheck(QStringLiteral("b"), RowCheckModifiers{.ctrl = true}, true, displayed));
    EXPECT_FALSE(checks.onRowCheck(QStringLiteral("a"), RowCheckModifiers{.shift = true}, true, displayed));
}

TEST(OxleGridModelDrag, ACheckedRowDragsEveryDisplayedCheckedRow) {
    OxleGridInputs<GridTestItem> inputs =
        gridTestInputs({gridTestItem("a", "A", 1, {"x"}), gridTestItem("b", "B", 1, {"x"}),
                        gridTestItem("c", "C", 1, {"y"}), gridTestItem("d", "D", 1, {"y"})});
    // Replaces the default groupings, which are made without drag support.
    inputs.groups = {gridTestCategoryGrouping(true)};
    inputs.gridState = gridTestGroupedBy("category");
    OxleGridModel<GridTestItem> model = builtModel(inputs);
    // Ctrl adds rows one by one, and "c" is checked first so that the check order differs from the
    // displayed order.
    for (const char* key : {"c", "a", "b"})
        model.onRowCheck(QString::fromLatin1(key), RowCheckModifiers{.ctrl = true}, false);

    // The dragged keys come in check order: c, a, b.
    EXPECT_EQ(model.draggedKeys(QStringLiteral("a")), (QStringList{"c", "a", "b"}));
    // "d" is not checked, so dragging it leaves the checked rows out.
    EXPECT_EQ(model.draggedKeys(QStringLiteral("d")), QStringList{"d"});

    // The page's filter hides "c": it stays checked but stays behind.
    inputs.items.removeAt(2);
    model.rebuild(inputs);
    // A rebuild does not drop checks of items that are no longer shown. The drag filters them
    // instead, so a hidden row is not moved along unseen.
    EXPECT_TRUE(model.isChecked(QStringLiteral("c")));
    EXPECT_EQ(model.draggedKeys(QStringLiteral("b")), (QStringList{"a", "b"}));
    // One displayed checked row alone drags only itself.
    inputs.items.removeAt(1);
    model.rebuild(inputs);
    // "b" and "c" are still checked but hidden, which leaves only "a" to drag.
    EXPECT_EQ(model.draggedKeys(QStringLiteral("a")), QStringList{"a"});
}

TEST(OxleGridModelDrag, RowsAndHeadersOfADragGroupingAreDragTargetsButPinnedRowsAreNot) {
    OxleGridInputs<GridTestItem> inputs = gridTestInputs({gridTestItem("a", "A", 1, {"x"}, "ann")});
    // Only the category grouping supports dragging; the author grouping for the second level is
    // made without it.
    inputs.groups = {gridTestCategoryGrouping(true), gridTestAuthorGrouping()};
    inputs.gridState = gridTestGroupedBy("category", "author");
    // The same item is pinned and grouped, so both kinds of row can be compared in one list.
    inputs.pinnedItems = inputs.items;
    const OxleGridModel<GridTestItem> model = builtModel(inputs);
    // Asserted first because the checks below address the entries by position.
    ASSERT_EQ(entryTexts(model), (QStringList{"header:__pinned__", "pinned_a", "header:x", "header:x/ann", "a"}));
    const auto& entries = model.entries();
    EXPECT_FALSE(entries[0].isDragTarget);
    EXPECT_FALSE(entries[1].isDragSource);
    EXPECT_TRUE(entries[2].isDragTarget);
    // The author subgroup is no target, although the group around it is one.
    EXPECT_FALSE(entries[3].isDragTarget);
    EXPECT_TRUE(entries[4].isDragSource);
    // A row belongs to its top-level group for drops.
    EXPECT_EQ(gridTestKeys(model.itemsAt(model.groupItemIndices(entries[4].groupIndex))), QStringList{"a"});
    // The pinned header is no drag target, but it can still be asked for the items below it.
    EXPECT_EQ(gridTestKeys(model.itemsAt(model.headerItemIndices(entries[0]))), QStringList{"a"});
}

TEST(OxleGridModelLayout, HeaderHeightsAndContentWidth) {
    EXPECT_EQ(OxleGridModel<GridTestItem>::headerHeightFor(GroupHeaderStyle::large), 44);
    EXPECT_EQ(OxleGridModel<GridTestItem>::headerHeightFor(GroupHeaderStyle::medium), 32);
    EXPECT_EQ(OxleGridModel<GridTestItem>::headerHeightFor(GroupHeaderStyle::small), 28);

    // 100 + 50 + 70 + 60, plus 8 × (4 + 4).
    OxleGridState state;
    // The empty state has no column entries, so the widths come from the columns' defaults.
    EXPECT_EQ(OxleGridModel<GridTestItem>::contentWidth(state, gridTestColumns()), 344);
    state.columnsState.insert(QStringLiteral("author"),
                              OxleGridColumnState{.position = 3, .width = 60, .isVisible = false});
    // Hiding "author" takes away its 60 and one spacing of 8: 100 + 50 + 70 is 220, plus 7 × 8 is
    // 276.
    EXPECT_EQ(OxleGridModel<GridTestItem>::contentWidth(state, gridTestColumns()), 276);

    // With no grouping setting, headers (the pinned one) are lines.
    OxleGridInputs<GridTestItem> inputs = gridTestInputs({gridTestItem("a", "A")});
    // Pinned items bring a header even when nothing is grouped, which makes it the first entry
    // read below.
    inputs.pinnedItems = inputs.items;
    const OxleGridModel<GridTestItem> model = builtModel(inputs);
    EXPECT_EQ(model.headerStyleFor(model.entries().front()), GroupHeaderStyle::small);
}
