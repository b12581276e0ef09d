/*
 * Checks the plain value type that holds a grid's settings, without building a widget. Columns
 * made by stateTestColumn are handed to an OxleGridState, and what comes back is reduced to its
 * keys, so that a wrong order shows as two readable lists. Sorted and displayed order, widths, the
 * JSON form and copyWith are covered in turn. The state holds what was stored; a page's own
 * columns are passed in with each call and supply the defaults for keys it has no entry for.
 */
#include "mod_manager/homebrew_grid/oxle_grid_state.h"

#include "grid_test_support.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

OxleGridColumnEntry stateTestColumn(const char* key, qint64 position, double width, bool isVisible = true,
                                    bool isFrozen = false) {
    return OxleGridColumnEntry{
        QString::fromLatin1(key),
        OxleGridColumnState{.position = position, .width = width, .isVisible = isVisible, .isFrozen = isFrozen}};
}

QStringList stateTestKeys(const QList<OxleGridColumnEntry>& entries) {
    QStringList keys;
    for (const OxleGridColumnEntry& entry : entries) keys.append(entry.key);
    return keys;
}

}  // namespace

// The sorted list goes by position alone and keeps hidden columns, while the displayed list drops
// them and moves frozen ones to the front. In the second case "late" at 9 is therefore sorted last
// but displayed first, before "early" at 1.
TEST(OxleGridStateColumns, DisplayOrderFollowsPositionsFreezingAndVisibility) {
    struct Case {
        const char* name;
        QList<OxleGridColumnEntry> pageColumns;
        QMap<QString, OxleGridColumnState> stored;
        QStringList sorted;
        QStringList displayed;
    };
    const Case cases[] = {
        {"defaults when nothing is stored",
         {stateTestColumn("b", 1, 10), stateTestColumn("a", 0, 10), stateTestColumn("c", 2, 10, false)},
         {},
         {"a", "b", "c"},
         {"a", "b"}},
        {"a frozen column at 9 comes before an unfrozen one at 1",
         {stateTestColumn("early", 1, 10), stateTestColumn("late", 9, 10, true, true)},
         {},
         {"early", "late"},
         {"late", "early"}},
        {"equal positions keep the page's order",
         {stateTestColumn("loadOrder", 1, 10), stateTestColumn("name", 1, 10), stateTestColumn("first", 0, 10)},
         {},
         {"first", "loadOrder", "name"},
         {"first", "loadOrder", "name"}},
        {"a stored entry replaces the default whole; a stale entry changes nothing",
         {stateTestColumn("a", 0, 10), stateTestColumn("b", 1, 10)},
         {{QStringLiteral("a"), OxleGridColumnState{.position = 5, .width = 30}},
          {QStringLiteral("gone"), OxleGridColumnState{.position = 2, .width = 30}}},
         {"b", "a"},
         {"b", "a"}},
        {"all hidden: the first name or id column, by position",
         {stateTestColumn("size", 0, 10, false), stateTestColumn("name", 2, 10, false),
          stateTestColumn("id", 1, 10, false)},
         {},
         {"size", "id", "name"},
         {"id"}},
        {"all hidden, no name or id: the first column by position",
         {stateTestColumn("b", 1, 10, false), stateTestColumn("a", 0, 10, false)},
         {},
         {"a", "b"},
         {"a"}},
        {"no columns at all", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OxleGridState state{.columnsState = c.stored};
        EXPECT_EQ(stateTestKeys(state.sortedColumnsOf(c.pageColumns)), c.sorted);
        const QList<OxleGridColumnEntry> displayed = state.sortedVisibleColumnsOf(c.pageColumns);
        EXPECT_EQ(stateTestKeys(displayed), c.displayed);
        // Matters in the two all-hidden cases: the column shown after all was given with isVisible
        // false, yet has to come back marked visible, or code that looks at the flag would hide it
        // again.
        for (const OxleGridColumnEntry& entry : displayed)
            EXPECT_TRUE(entry.state.isVisible) << entry.key.toStdString();
    }
}

TEST(OxleGridStateColumns, WidthsUpToAColumnAndOfTheFrozenBlock) {
    // Widths 100, 50 and 70, each plus 8.
    const QList<OxleGridColumnEntry> plain{stateTestColumn("a", 0, 100), stateTestColumn("b", 1, 50),
                                           stateTestColumn("c", 2, 70)};
    const OxleGridState state;
    EXPECT_EQ(state.widthUpToColumnOf(QStringLiteral("a"), plain), 0);
    // The columns before c count, each with its gap: 100 + 8 + 50 + 8 = 166.
    EXPECT_EQ(state.widthUpToColumnOf(QStringLiteral("c"), plain), 166);
    // An unknown key is not met on the way, so the sum runs over the whole list: 166 + 70 + 8 =
    // 244.
    EXPECT_EQ(state.widthUpToColumnOf(QStringLiteral("gone"), plain), 244);
    EXPECT_EQ(state.frozenBlockWidthOf(plain), 0);

    // Two frozen columns of 100 and 50: their widths + 16 + 8 each.
    const QList<OxleGridColumnEntry> frozen{stateTestColumn("a", 0, 100, true, true),
                                            stateTestColumn("b", 1, 50, true, true), stateTestColumn("c", 2, 70),
                                            stateTestColumn("hidden", 3, 40, false, true)};
    // The hidden column is frozen too but takes no room; if it counted, 40 + 8 more would give
    // 230.
    EXPECT_EQ(state.frozenBlockWidthOf(frozen), 182);
    EXPECT_EQ(stateTestKeys(state.frozenVisibleColumnsOf(frozen)), (QStringList{"a", "b"}));

    // The templates read a page's columns.
    EXPECT_EQ(state.getWidthUpToColumn(QStringLiteral("size"), gridTestColumns()), 166);
    EXPECT_EQ(state.frozenBlockWidth(gridTestColumns()), 0);
}

TEST(OxleGridStateJson, ReadsDefaultsAndRoundTrips) {
    const GroupingSetting grouping = GroupingSetting::fromJson(Json::parse(R"({"currentGroupedByKey": "category"})"));
    EXPECT_EQ(grouping, (GroupingSetting{.currentGroupedByKey = QStringLiteral("category"),
                                         .isSortDescending = false,
                                         .headerStyle = GroupHeaderStyle::medium}));
    // Names that match no style, even if just by a capital letter, fall back to medium instead of
    // throwing.
    for (const char* name : {"compact", "Large", ""}) {
        EXPECT_EQ(groupHeaderStyleFromName(QString::fromLatin1(name)), GroupHeaderStyle::medium) << name;
    }
    EXPECT_EQ(groupHeaderStyleFromName(QStringLiteral("large")), GroupHeaderStyle::large);

    const OxleGridState state = OxleGridState::fromJson(Json::parse(R"({"sortedColumnKey": "size",
        "isSortDescending": true, "columnsState": {"name": {"position": 2, "width": 120.5, "isFrozen": true},
        "size": {"position": 0, "width": 40, "isVisible": false}}, "groupingSetting": {"currentGroupedByKey": "mod",
        "secondaryGroupedByKey": "author", "isSortDescending": true, "headerStyle": "small"}})"));
    EXPECT_EQ(state.sortedColumnKey, QStringLiteral("size"));
    EXPECT_EQ(state.columnsState.value(QStringLiteral("name")),
              (OxleGridColumnState{.position = 2, .width = 120.5, .isVisible = true, .isFrozen = true}));
    EXPECT_EQ(state.groupingSetting->headerStyle, GroupHeaderStyle::small);
    EXPECT_EQ(OxleGridState::fromJson(toJson(state)), state);
    // Goes through text as well, so a number such as 120.5 must survive being written and parsed,
    // not just the trip through the Json value.
    EXPECT_EQ(OxleGridState::fromJson(Json::parse(toJson(state).dump())), state);
    EXPECT_EQ(qHash(OxleGridState::fromJson(toJson(state))), qHash(state));

    const OxleGridState empty = OxleGridState::fromJson(Json::parse(R"({"columnsState": {}})"));
    EXPECT_EQ(empty, OxleGridState{});
    // Fields without a value are written as null rather than left out, and reading needs none of
    // them: columnsState alone was enough above.
    EXPECT_EQ(toJson(empty), Json::parse(R"({"sortedColumnKey": null, "isSortDescending": false, "columnsState": {},
        "groupingSetting": null})"));
}

// The first four texts each leave out one required key: columnsState, position, width and
// currentGroupedByKey. The last two have the wrong JSON type. A fault inside a nested record fails
// the whole state; the broken column is not quietly dropped.
TEST(OxleGridStateJson, AMissingRequiredFieldFailsTheState) {
    for (const char* text : {
             R"({"sortedColumnKey": "name"})",
             R"({"columnsState": {"name": {"width": 10}}})",
             R"({"columnsState": {"name": {"position": 1}}})",
             R"({"columnsState": {}, "groupingSetting": {"isSortDescending": true}})",
             R"({"columnsState": 5})",
             R"([])",
         }) {
        EXPECT_THROW(OxleGridState::fromJson(Json::parse(text)), RecordMappingException) << text;
    }
}

// copyWith tells a field that is left out, which keeps its value, from one that is named with an
// empty optional, which clears it. Were the two treated alike, changing the sort direction would
// also lose the grouping.
TEST(OxleGridStateCopy, NullableFieldsAreClearedOnlyWhenNamed) {
    const OxleGridState state{.sortedColumnKey = QStringLiteral("name"),
                              .groupingSetting = GroupingSetting{.currentGroupedByKey = QStringLiteral("mod"),
                                                                 .secondaryGroupedByKey = QStringLiteral("author")}};
    EXPECT_EQ(state.copyWith({.groupingSetting = std::optional<GroupingSetting>()}).groupingSetting, std::nullopt);
    EXPECT_EQ(state.copyWith({.isSortDescending = true}).groupingSetting, state.groupingSetting);
    EXPECT_EQ(state.copyWith({.sortedColumnKey = std::optional<QString>()}).sortedColumnKey, std::nullopt);
    EXPECT_EQ(state.copyWith({.isSortDescending = true}).sortedColumnKey, QStringLiteral("name"));
    EXPECT_EQ(state.copyWith({}), state);

    const GroupingSetting grouping = *state.groupingSetting;
    EXPECT_EQ(grouping.copyWith({.secondaryGroupedByKey = std::optional<QString>()}).secondaryGroupedByKey,
              std::nullopt);
    EXPECT_EQ(grouping.copyWith({.headerStyle = GroupHeaderStyle::large}).secondaryGroupedByKey,
              QStringLiteral("author"));
    EXPECT_EQ(OxleGridColumnState{.width = 10}.copyWith({.isFrozen = true}),
              (OxleGridColumnState{.width = 10, .isFrozen = true}));
}
