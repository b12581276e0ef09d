/*
 * Supplies the grid tests with items, columns, groupings and ready-made inputs. A test makes items
 * with gridTestItem, wraps them with gridTestInputs, replaces the grid state with
 * gridTestGroupedBy when it needs groups, and hands the inputs to a model. The strings "none",
 * "category" and "author" tie the parts together: the groupings are created under these keys, and
 * the state picks them by the same keys.
 */
#pragma once

// A small item type for the data grid's tests, its columns and groupings built from lambdas.

#include "mod_manager/homebrew_grid/oxle_grid_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// An item without a size has no sort value in that column, and one with several categories appears
// once in each of their groups. The first category is its main group.
struct GridTestItem {
    QString id;
    QString name;
    std::optional<double> size;
    // The groups the item belongs to; empty: the none group.
    QStringList categories;
    QString author;
};

// The id identifies the row, so the items of one list need different ids. An item shown in two
// groups has the same key in both.
inline QString gridKey(const GridTestItem& item) { return item.id; }

// Only id and name are required. Left-out values mean no size, the none group and no author.
inline GridTestItem gridTestItem(const char* id, const char* name, std::optional<double> size = std::nullopt,
                                 QStringList categories = {}, const char* author = "") {
    return GridTestItem{QString::fromLatin1(id), QString::fromLatin1(name), size, std::move(categories),
                        QString::fromLatin1(author)};
}

// Keeps order and repeats, so an item displayed in two groups gives its key twice.
inline QStringList gridTestKeys(const QList<GridTestItem>& items) {
    QStringList keys;
    for (const GridTestItem& item : items) keys.append(item.id);
    return keys;
}

// Columns "id", "name" (sortable by name), "size" (sortable, none when the item has no size)
// and "author" (not sortable), at positions 0 to 3, 100, 50, 70 and 60 wide.
inline QList<OxleGridColumn<GridTestItem>> gridTestColumns() {
    using Column = OxleGridColumn<GridTestItem>;
    // "author" differs from the others in two ways that tests rely on: it has a sort value
    // although it is not sortable, and it has no csvValue, so the export shows its heading above
    // empty cells.
    return {
        Column{.key = QStringLiteral("id"),
               .name = QStringLiteral("ID"),
               .isSortable = true,
               .getSortValue = [](const GridTestItem& item) { return SortValue(item.id); },
               .csvValue = [](const GridTestItem& item) { return std::optional(item.id); },
               .defaultState = {.position = 0, .width = 100}},
        Column{.key = QStringLiteral("name"),
               .name = QStringLiteral("Name"),
               .isSortable = true,
               .getSortValue = [](const GridTestItem& item) { return SortValue(item.name); },
               .csvValue = [](const GridTestItem& item) { return std::optional(item.name); },
               .defaultState = {.position = 1, .width = 50}},
        Column{.key = QStringLiteral("size"),
               .name = QStringLiteral("Size"),
               .isSortable = true,
               .getSortValue = [](const GridTestItem& item) { return item.size ? SortValue(*item.size) : SortValue(); },
               .csvValue =
                   [](const GridTestItem& item) {
                       // No size becomes an empty cell and not "0". Whole numbers are written
                       // without decimals: 1 gives "1".
                       return item.size ? std::optional(QString::number(*item.size)) : std::nullopt;
                   },
               .defaultState = {.position = 2, .width = 70}},
        Column{.key = QStringLiteral("author"),
               .name = QStringLiteral("Author"),
               .isSortable = false,
               .getSortValue = [](const GridTestItem& item) { return SortValue(item.author); },
               .defaultState = {.position = 3, .width = 60}},
    };
}

// A grouping whose values and names come from functions.
class GridTestGrouping : public OxleGridGroup<GridTestItem> {
public:
    using Values = std::function<QList<SortValue>(const GridTestItem&)>;

    // The key doubles as the display name. The grouping flag goes to the base class, while drag
    // support is kept here and answered by the override.
    GridTestGrouping(const char* key, Values values, bool isGroupingEnabled = true, bool supportsDragAndDrop = false)
        : OxleGridGroup<GridTestItem>(QString::fromLatin1(key), QString::fromLatin1(key), isGroupingEnabled),
          values_(std::move(values)),
          supportsDragAndDrop_(supportsDragAndDrop) {}

    bool supportsDragAndDrop() const override { return supportsDragAndDrop_; }
    // The group's value as text, "none" for the none group; the item's main group without one.
    QString getGroupName(const GridTestItem& item, const std::optional<SortValue>& groupSortValue) const override {
        // An item in "x" and "y" needs the value passed in to tell which of its two headers is
        // being named; its main group would give "x" for both.
        const SortValue value = groupSortValue ? *groupSortValue : getGroupSortValue(item);
        return value.isNone() ? QStringLiteral("none") : value.toString();
    }
    SortValue getGroupSortValue(const GridTestItem& item) const override {
        const QList<SortValue> all = values_(item);
        // The first value is the main group, so the order in which values_ returns them matters.
        return all.isEmpty() ? SortValue() : all.front();
    }
    QList<SortValue> getAllGroupSortValues(const GridTestItem& item) const override {
        QList<SortValue> all = values_(item);
        // The list returned here is never empty. Without the added none value, an item with no
        // category would belong to no group and vanish from the grid.
        if (all.isEmpty()) all.append(SortValue());
        return all;
    }

private:
    Values values_;
    bool supportsDragAndDrop_;
};

// Groups by every category of the item (several groups for several categories).
inline std::shared_ptr<GridTestGrouping> gridTestCategoryGrouping(bool supportsDragAndDrop = false) {
    return std::make_shared<GridTestGrouping>(
        "category",
        [](const GridTestItem& item) {
            QList<SortValue> values;
            // Keeps the item's own order, which makes its first category the main group. No
            // categories give an empty list, which the grouping turns into the none group.
            for (const QString& category : item.categories) values.append(SortValue(category));
            return values;
        },
        true, supportsDragAndDrop);
}

// Groups by author; no author is the none group.
inline std::shared_ptr<GridTestGrouping> gridTestAuthorGrouping() {
    // Tested with isEmpty because an empty string would otherwise be a group value of its own,
    // separate from none.
    return std::make_shared<GridTestGrouping>("author", [](const GridTestItem& item) {
        return item.author.isEmpty() ? QList<SortValue>{} : QList<SortValue>{SortValue(item.author)};
    });
}

// Puts every item in one group and shows no header.
inline std::shared_ptr<GridTestGrouping> gridTestNoneGrouping() {
    // The group still has a value, "all", and that shows in the collapse keys of subgroups placed
    // under it.
    return std::make_shared<GridTestGrouping>(
        "none", [](const GridTestItem&) { return QList<SortValue>{SortValue(QStringLiteral("all"))}; }, false);
}

// The grid state is left at its default, so there is no grouping until a test sets one. All three
// groupings are on offer, and rows are sorted by name unless the state says otherwise.
inline OxleGridInputs<GridTestItem> gridTestInputs(QList<GridTestItem> items) {
    OxleGridInputs<GridTestItem> inputs;
    inputs.items = std::move(items);
    inputs.columns = gridTestColumns();
    inputs.groups = {gridTestNoneGrouping(), gridTestCategoryGrouping(), gridTestAuthorGrouping()};
    inputs.defaultSortField = QStringLiteral("name");
    return inputs;
}

// Returns a whole new state, so it has to be assigned before a test adds column states or a sort
// column; assigning it later would discard them.
inline OxleGridState gridTestGroupedBy(const char* primary, std::optional<const char*> secondary = std::nullopt,
                                       bool groupsDescending = false) {
    OxleGridState state;
    GroupingSetting grouping{.currentGroupedByKey = QString::fromLatin1(primary)};
    // Left unset when no secondary key is given, which means one level of groups.
    if (secondary) grouping.secondaryGroupedByKey = QString::fromLatin1(*secondary);
    grouping.isSortDescending = groupsDescending;
    state.groupingSetting = grouping;
    return state;
}
