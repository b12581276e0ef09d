/*
 * Checks the column table of the mods grid and the functions that give its cells their text, sort
 * values and CSV values. modsGridColumns turns a ModsGridColumnInputs into a list of columns with
 * callbacks, and csvOf finds a column by key and calls its csvValue for one mod. Which variant a
 * cell speaks for runs through many cases: for a disabled mod the highest version, for an enabled
 * one the variant that counts as enabled. The inputs hold pointers, so the metadata and categories
 * must outlive the columns.
 */
#include "mod_manager/mods_grid_columns.h"

#include "support/test_support.h"
#include "utils/constants.h"
#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

// Returns a reference into the list, so the list has to outlive it. An unknown key throws, which
// fails the test at once instead of letting it read a column that does not exist.
const OxleGridColumn<Mod>& columnByKey(const QList<OxleGridColumn<Mod>>& columns, const QString& key) {
    for (const OxleGridColumn<Mod>& column : columns) {
        if (column.key == key) return column;
    }
    throw std::runtime_error(key.toStdString());
}

std::optional<QString> csvOf(const QList<OxleGridColumn<Mod>>& columns, const char* key, const Mod& mod) {
    const OxleGridColumn<Mod>& column = columnByKey(columns, QString::fromLatin1(key));
    // Nullopt can mean either that the column has no CSV callback or that the callback had no
    // value for this mod; the expectations below cannot tell the two apart.
    return column.csvValue ? column.csvValue(mod) : std::nullopt;
}

Category columnCategory(const QString& id, const QString& name) {
    Category category;
    category.id = id;
    category.name = name;
    category.isUserCreated = true;
    return category;
}

}  // namespace

TEST(ModsGridColumnsTest, FifteenColumnsWithTheirDefaults) {
    const QList<OxleGridColumn<Mod>> columns = modsGridColumns({});
    struct Expected {
        const char* key;
        const char* name;
        qint64 position;
        double width;
        bool visible;
        bool sortable;
    };
    // Rows stand in the order modsGridColumns returns its columns, which is also the left-to-right
    // order. The keys icons and modIcon are easily mixed up: the one called modIcon is the type
    // icon.
    const Expected expected[] = {
        {"favorites", "Favorite", 0, 50, true, false},
        {"changeVariantButton", "Version Select", 1, 130, true, false},
        {"icons", "Mod Icon", 2, 32, true, true},
        {"modIcon", "Mod Type Icon", 3, 32, true, true},
        {"loadOrder", "Load #", 4, 70, false, true},
        {"name", "Name", 4, 200, true, true},
        {"author", "Author", 5, 200, true, true},
        {"updateStatus", "Update", 6, 65, true, true},
        {"version", "Version", 7, 75, true, true},
        {"vramImpact", "VRAM Est.", 8, 128, true, true},
        {"categories", "Category", 9, 150, true, true},
        {"gameVersion", "Game Version", 10, 100, true, true},
        {"firstSeen", "First Seen", 11, 150, true, true},
        {"lastEnabled", "Last Enabled", 12, 150, true, true},
        {"lastUpdated", "Last Updated", 13, 150, false, true},
    };
    // Must be an ASSERT: if there were more columns than rows, the loop below would read past the
    // end of expected.
    ASSERT_EQ(columns.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(columns[i].key, QString::fromLatin1(e.key));
        EXPECT_EQ(columns[i].name, QString::fromUtf8(e.name)) << e.key;
        EXPECT_EQ(columns[i].defaultState, (OxleGridColumnState{e.position, e.width, e.visible, false})) << e.key;
        EXPECT_EQ(columns[i].isSortable, e.sortable) << e.key;
        // Ties the flag to the callback: a sortable column must have a sort function, and a column
        // that is not sortable must have none.
        EXPECT_EQ(bool(columns[i].getSortValue), e.sortable) << e.key;
    }
    // Load # shares Name's position and stands before it once shown.
    QMap<QString, OxleGridColumnState> shown;
    // Just this one column is overridden, and the others keep their default state. It repeats
    // position 4 and width 70 and flips visibility alone.
    shown.insert(QStringLiteral("loadOrder"), OxleGridColumnState{4, 70, true, false});
    const QList<OxleGridColumnEntry> visible = OxleGridState().copyWith({.columnsState = shown}).sortedVisibleColumns(columns);
    QStringList keys;
    for (const OxleGridColumnEntry& entry : visible) keys.append(entry.key);
    // By default four columns come first, so loadOrder lands at index 4 and name at 5. A missing
    // loadOrder would give -1 + 1 = 0, which is the index of favorites and so still fails.
    EXPECT_EQ(keys.indexOf(QStringLiteral("loadOrder")) + 1, keys.indexOf(QStringLiteral("name")));
}

TEST(ModsGridColumnsTest, CsvValuesOfAModWithTwoVersionsAndNoMetadata) {
    ModVariant one = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"));
    one.modInfo.author = QStringLiteral("Someone");
    one.modInfo.isUtility = true;
    one.modInfo.isTotalConversion = true;
    ModVariant two = makeVariant(QStringLiteral("m"), QStringLiteral("2.0"));
    two.modInfo.isUtility = true;
    const Mod disabled(QStringLiteral("m"), false, {one, two});
    // Same variants, different flag. The enabled mod speaks through 1.0, which has the author and
    // both type flags; the disabled one through 2.0, which has no author and is a utility only.
    // The expected values below differ for that reason.
    const Mod enabled(QStringLiteral("m"), true, {one, two});

    CategoryStore store;
    store.categories = {columnCategory(QStringLiteral("a"), QStringLiteral("Alpha")),
                        columnCategory(QStringLiteral("b"), QStringLiteral("Beta"))};
    // The assignment order b, a is the reverse of the store's order. The CSV text "Beta, Alpha"
    // therefore follows the assignments, and the true flag on a does not move it to the front.
    store.modAssignments.insert(QStringLiteral("m"), {{QStringLiteral("b"), false}, {QStringLiteral("a"), true}});
    ModsMetadata metadata;

    ModsGridColumnInputs inputs;
    inputs.loadOrder = loadOrderNumbers({enabled});
    // A pointer, not a copy: the entry added to metadata further down shows up in the columns
    // already built, without calling modsGridColumns again.
    inputs.metadata = &metadata;
    inputs.categories = &store;
    const QList<OxleGridColumn<Mod>> columns = modsGridColumns(inputs);

    EXPECT_EQ(csvOf(columns, "changeVariantButton", disabled), QStringLiteral("1.0,2.0"));
    EXPECT_EQ(csvOf(columns, "modIcon", enabled), QStringLiteral("utility, totalConversion"));
    EXPECT_EQ(csvOf(columns, "modIcon", disabled), QStringLiteral("utility"));
    // The load order was numbered from the mod m alone, so this id has no number and gets the
    // dash.
    EXPECT_EQ(csvOf(columns, "loadOrder", Mod(QStringLiteral("off"), false, {makeVariant(QStringLiteral("off"), QStringLiteral("1"))})),
              QStringLiteral("—"));
    EXPECT_EQ(csvOf(columns, "loadOrder", enabled), QStringLiteral("1"));
    EXPECT_EQ(csvOf(columns, "categories", enabled), QStringLiteral("Beta, Alpha"));
    EXPECT_EQ(csvOf(columns, "favorites", enabled), QStringLiteral("false"));
    EXPECT_EQ(csvOf(columns, "author", enabled), QStringLiteral("Someone"));
    EXPECT_EQ(csvOf(columns, "author", disabled), std::nullopt);
    EXPECT_EQ(csvOf(columns, "name", enabled), QStringLiteral("m name"));
    EXPECT_EQ(csvOf(columns, "updateStatus", enabled), std::nullopt);
    for (const char* date : {"firstSeen", "lastEnabled", "lastUpdated"}) {
        // QString() here is a value that is present but empty, which differs from the nullopt
        // expected for updateStatus and vramImpact.
        EXPECT_EQ(csvOf(columns, date, enabled), QString()) << date;
    }
    EXPECT_EQ(csvOf(columns, "vramImpact", enabled), std::nullopt);

    ModMetadata entry;
    // Built from local time and expected back as local time, so the text 2024-05-01T13:45:00.000
    // is the same whatever time zone the test runs in.
    entry.firstSeen = QDateTime(QDate(2024, 5, 1), QTime(13, 45)).toMSecsSinceEpoch();
    entry.isFavorited = true;
    metadata.userMetadata.insert(QStringLiteral("m"), entry);
    EXPECT_EQ(csvOf(columns, "firstSeen", enabled), QStringLiteral("2024-05-01T13:45:00.000"));
    EXPECT_EQ(csvOf(columns, "favorites", enabled), QStringLiteral("true"));
    EXPECT_EQ(csvOf(columns, "lastEnabled", enabled), QString());

    // The date cells show the same moments in the application's date format, never ISO text;
    // where the CSV is empty they are empty.
    EXPECT_EQ(modsGridDateMillis(enabled, QStringLiteral("firstSeen"), &metadata), entry.firstSeen);
    EXPECT_EQ(modsGridDateMillis(enabled, QStringLiteral("lastEnabled"), &metadata), std::nullopt);
    EXPECT_EQ(modsGridDateMillis(Mod(QStringLiteral("x"), false, {}), QStringLiteral("firstSeen"), &metadata),
              std::nullopt);
    const QString shown = modsGridDateCellText(entry.firstSeen);
    EXPECT_EQ(shown, Constants::dateTimeFormat().format(QDateTime::fromMSecsSinceEpoch(entry.firstSeen)));
    // The T between date and time marks ISO text, so its absence shows that the cell does not
    // reuse the CSV form.
    EXPECT_FALSE(shown.contains(QLatin1Char('T')));
    EXPECT_EQ(modsGridDateCellText(std::nullopt), QString());
}

TEST(ModsGridColumnsTest, CategoryAndVramSortValues) {
    CategoryStore store;
    store.categories = {columnCategory(QStringLiteral("zh"), QStringLiteral("武器")),
                        columnCategory(QStringLiteral("z"), QStringLiteral("Zeta"))};
    store.modAssignments.insert(QStringLiteral("chinese"), {{QStringLiteral("zh"), true}});
    store.modAssignments.insert(QStringLiteral("latin"), {{QStringLiteral("z"), true}});
    const Mod chinese(QStringLiteral("chinese"), true, {makeVariant(QStringLiteral("chinese"), QStringLiteral("1"))});
    const Mod latin(QStringLiteral("latin"), true, {makeVariant(QStringLiteral("latin"), QStringLiteral("1"))});
    const Mod none(QStringLiteral("none"), true, {makeVariant(QStringLiteral("none"), QStringLiteral("1"))});
    // Uncategorised last, also behind names in other scripts.
    const SortValue noCategory = modCategorySortValue(none, &store);
    EXPECT_LT(compareSortValues(modCategorySortValue(latin, &store), modCategorySortValue(chinese, &store)), 0);
    EXPECT_LT(compareSortValues(modCategorySortValue(chinese, &store), noCategory), 0);
    EXPECT_EQ(modCategorySortValue(latin, nullptr), noCategory);

    // The VRAM value is the estimate of the variant the cell shows: the enabled 1.0, not 2.0.
    const ModVariant low = makeVariant(QStringLiteral("v"), QStringLiteral("1.0"));
    const ModVariant high = makeVariant(QStringLiteral("v"), QStringLiteral("2.0"), std::nullopt, false);
    const Mod vram(QStringLiteral("v"), true, {low, high});
    const VramBytesLookup bytes = [&](const QString& zuliId) -> std::optional<qint64> {
        if (zuliId == low.zuliId()) return 100;
        if (zuliId == high.zuliId()) return 900;
        return std::nullopt;
    };
    EXPECT_EQ(modVramSortValue(vram, bytes), 100);
    // Without a lookup there is no estimate, and the sort value falls back to 0 instead of being
    // empty.
    EXPECT_EQ(modVramSortValue(vram, {}), 0);
}

TEST(ModsGridColumnsTest, AuthorGameVersionAndVersionCellTexts) {
    ModVariant one = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"));
    // One break is a single character and the other is two. Both become three spaces, so \r\n must
    // be taken as one break; replacing each character would give six.
    one.modInfo.author = QStringLiteral("First\nSecond\r\nThird");
    one.modInfo.gameVersion = QStringLiteral("0.98a-RC8");
    one.modInfo.originalGameVersion = QStringLiteral("0.97a");
    EXPECT_EQ(modAuthorCellText(Mod(QStringLiteral("m"), true, {one})), QStringLiteral("First   Second   Third"));
    EXPECT_EQ(modAuthorCellText(Mod(QStringLiteral("m"), true, {})), QStringLiteral("(no author)"));

    // The mismatch is judged by gameVersion, which equals the current game, and not by the
    // original 0.97a. The original shows only in the two asterisks and the tooltip.
    const ModGameVersionCell forced = modGameVersionCell(Mod(QStringLiteral("m"), true, {one}), QStringLiteral("0.98a-RC8"));
    EXPECT_EQ(forced.text, QStringLiteral("0.98a-RC8**"));
    EXPECT_FALSE(forced.isMismatch);
    EXPECT_EQ(forced.tooltip, QStringLiteral("Original game version: 0.97a"));
    ModVariant bare = makeVariant(QStringLiteral("b"), QStringLiteral("1.0"));
    const ModGameVersionCell missing = modGameVersionCell(Mod(QStringLiteral("b"), true, {bare}), QStringLiteral("0.98a"));
    EXPECT_EQ(missing.text, QStringLiteral("(no game version)"));
    EXPECT_FALSE(missing.isMismatch);  // nothing to compare
    EXPECT_EQ(missing.tooltip, std::nullopt);
    bare.modInfo.gameVersion = QStringLiteral("0.97a");
    EXPECT_TRUE(modGameVersionCell(Mod(QStringLiteral("b"), true, {bare}), QStringLiteral("0.98a")).isMismatch);

    // Two folders of 1.2 (one enabled, one bricked) and one of 1.3: the folders in place first.
    ModVariant a = makeVariant(QStringLiteral("v"), QStringLiteral("1.3"));
    ModVariant b = makeVariant(QStringLiteral("v"), QStringLiteral("1.2"), std::nullopt, false);
    ModVariant c = makeVariant(QStringLiteral("v"), QStringLiteral("1.2"));
    // Gives the second 1.2 a folder of its own; otherwise b and c would describe the same place
    // with different marker flags.
    c.modFolder += QStringLiteral("-copy");
    const QList<ModVersionCellPart> parts = modVersionCellParts(Mod(QStringLiteral("v"), true, {a, b, c}));
    QStringList shown;
    QStringList enabled;
    for (const ModVersionCellPart& part : parts) {
        shown.append(part.version);
        if (part.isEnabled) enabled.append(part.version);
    }
    // c and a are in place and come first in rising order, 1.2 then 1.3; the bricked b follows
    // although its version is lower than 1.3.
    EXPECT_EQ(shown, (QStringList{"1.2", "1.3", "1.2"}));
    // Although c is in place too, a single part is marked as enabled, so being in place and being
    // marked are not the same thing here.
    EXPECT_EQ(enabled, QStringList{"1.3"});
    // Its tooltip: highest first.
    shown.clear();
    enabled.clear();
    for (const ModVersionCellPart& line : modVersionTooltipLines(Mod(QStringLiteral("v"), true, {b, a, c}))) {
        shown.append(line.version);
        if (line.isEnabled) enabled.append(line.version);
    }
    EXPECT_EQ(shown, (QStringList{"1.3", "1.2", "1.2"}));
    EXPECT_EQ(enabled, QStringList{"1.3"});
}
