/*
 * Exports a grid through its controller and compares the complete CSV text, covering column choice
 * and order, the marker lines for groups and subgroups, and the treatment of cells. Most tests go
 * through csvTestExport, which builds a fresh model from the inputs so that one export cannot
 * affect the next. The last test calls the functions for single cells and for quoting directly.
 */
#include "mod_manager/homebrew_grid/oxle_grid_csv.h"

#include "grid_test_support.h"

#include <gtest/gtest.h>

namespace {

QString csvTestExport(const OxleGridInputs<GridTestItem>& inputs,
                      const std::function<void(OxleGridModel<GridTestItem>&)>& before = {}) {
    auto model = std::make_shared<OxleGridModel<GridTestItem>>();
    model->rebuild(inputs);
    // Runs after the rebuild and before the export, so a test can change the model's display
    // state. Calling an empty std::function would throw, hence the check.
    if (before) before(*model);
    return OxleGridCsvExporter::toCsv(OxleGridController<GridTestItem>(model));
}

}  // namespace

TEST(OxleGridCsv, ExportsWhatTheGridShowsGroupByGroup) {
    OxleGridInputs<GridTestItem> inputs =
        gridTestInputs({gridTestItem("a", "Ay", 1, {"Ships, Weapons"}), gridTestItem("b", "=SUM(A1)", -2, {"x"}),
                        gridTestItem("c", "Cee", std::nullopt, {})});
    // Replaces the whole state, so it must come before the column states are inserted.
    inputs.gridState = gridTestGroupedBy("category");
    // "id" hidden, "size" frozen (so first); "author" has no CSV value.
    inputs.gridState.columnsState.insert(QStringLiteral("id"),
                                         OxleGridColumnState{.position = 0, .width = 10, .isVisible = false});
    inputs.gridState.columnsState.insert(QStringLiteral("size"),
                                         OxleGridColumnState{.position = 2, .width = 10, .isFrozen = true});
    // "b" is pinned and also in category "x", so its line is expected twice.
    inputs.pinnedItems = {inputs.items.at(1)};

    // The group name with a comma is quoted as a whole line, marker included. "-2" stays a number
    // while "=SUM(A1)" gets an apostrophe, and the missing size and the author without a CSV value
    // leave empty cells.
    const QString expected = QStringLiteral(
        "Size,Name,Author\n"
        "# Group: Pinned\n"
        "-2,'=SUM(A1),\n"
        "# Group: none\n"
        ",Cee,\n"
        "\"# Group: Ships, Weapons\"\n"
        "1,Ay,\n"
        "# Group: x\n"
        "-2,'=SUM(A1),");
    // Collapsing changes only the display.
    EXPECT_EQ(
        csvTestExport(
            inputs,
            [](OxleGridModel<GridTestItem>& model) {
                // Both groups that contain "b" are collapsed, yet its two lines must still be
                // there.
                model.setCollapsed(OxleGridCollapseKey{SortValue(QStringLiteral("x")), std::nullopt}, true);
                model.setCollapsed(OxleGridCollapseKey{SortValue(QStringLiteral("__pinned__")), std::nullopt}, true);
            }),
        expected);

    inputs.pinnedGroupInfo =
        PinnedGroupInfo{QStringLiteral("Updates Available"), CategoryIcon::svg(QStringLiteral("a.svg"))};
    // The given group name replaces "Pinned" in the marker line.
    EXPECT_TRUE(csvTestExport(inputs).startsWith(QStringLiteral("Size,Name,Author\n# Group: Updates Available\n")));
}

TEST(OxleGridCsv, SubgroupsWithoutAGroupLineUnderADisabledGrouping) {
    OxleGridInputs<GridTestItem> inputs =
        gridTestInputs({gridTestItem("a", "Ay", 1, {}, "ann"), gridTestItem("b", "Bee", 2, {}, ""),
                        gridTestItem("c", "Cee", 3, {}, "ann")});
    inputs.gridState = gridTestGroupedBy("none", "author");
    // Every column hidden: the "id" column alone.
    for (const auto& column : gridTestColumns()) {
        // Only the visibility changes; position and width stay at the column's defaults.
        inputs.gridState.columnsState.insert(column.key, column.defaultState.copyWith({.isVisible = false}));
    }
    // The primary grouping is disabled and gets no "# Group" line, but its subgroups keep their
    // "##" lines. No author sorts before "ann", so "b" comes ahead of "a" and "c".
    EXPECT_EQ(csvTestExport(inputs), QStringLiteral("ID\n## Subgroup: none\nb\n## Subgroup: ann\na\nc"));

    // Without grouping, no marker lines at all.
    inputs.gridState.groupingSetting.reset();
    EXPECT_EQ(csvTestExport(inputs), QStringLiteral("ID\na\nb\nc"));
}

TEST(OxleGridCsv, AnItemInTwoGroupsIsExportedInEach) {
    OxleGridInputs<GridTestItem> inputs = gridTestInputs({gridTestItem("a", "Ay", 1, {"x", "y"})});
    inputs.gridState = gridTestGroupedBy("category");
    // Hiding "size" leaves ID, Name and Author, so each line ends with the comma before the empty
    // author cell.
    inputs.gridState.columnsState.insert(QStringLiteral("size"),
                                         OxleGridColumnState{.position = 2, .width = 1, .isVisible = false});
    EXPECT_EQ(csvTestExport(inputs), QStringLiteral("ID,Name,Author\n# Group: x\na,Ay,\n# Group: y\na,Ay,"));
}

TEST(OxleGridCsv, FormulaLikeCellsBecomeText) {
    struct Case {
        const char* cell;
        const char* expected;
    };
    // A leading sign is harmless when the whole cell is a finite number, so "-5" and "-1e3" stay.
    // "-x" and "-inf" are not such numbers and get the apostrophe, and "a=b" does not start with a
    // sign.
    const Case cases[] = {
        {"=1+1", "'=1+1"}, {"+cmd", "'+cmd"}, {"-x", "'-x"},    {"@SUM(A1)", "'@SUM(A1)"},
        {"-5", "-5"},      {"+1.5", "+1.5"},  {"-1e3", "-1e3"}, {"-inf", "'-inf"},
        {"a=b", "a=b"},    {"", ""},          {"#1", "#1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neutralizeCsvFormula(QString::fromUtf8(c.cell)), QString::fromUtf8(c.expected)) << c.cell;
    }
    // Quoting comes after the prefix.
    EXPECT_EQ(oxleGridCsvText({{QStringLiteral("=a,b"), QStringLiteral("say \"hi\"")}}),
              QStringLiteral("\"'=a,b\",\"say \"\"hi\"\"\""));
}
