#pragma once

// What a data grid displays, as CSV text: the displayed columns in display order, the pinned
// group, then the groups and subgroups in display order, each with a marker line, and one line
// per row. Collapsed groups are exported whole; the export follows the last rebuild.

#include "mod_manager/homebrew_grid/oxle_grid_model.h"

#include <QList>
#include <QString>
#include <QStringList>

// A cell a spreadsheet would run as a formula (beginning "=", "+", "-" or "@" and not a
// number) gets a leading "'"; "-5" and "+1.5" stay numbers.
QString neutralizeCsvFormula(const QString& cell);

// The lines joined as CSV (quoted where needed, "\n" between lines, none after the last), each
// cell passed through neutralizeCsvFormula first.
QString oxleGridCsvText(const QList<QStringList>& lines);

template <class T>
QString oxleGridCsv(const OxleGridModel<T>& model) {
    const QList<OxleGridColumnEntry> shown = model.gridState().sortedVisibleColumns(model.columns());
    QList<const OxleGridColumn<T>*> columns;
    QStringList titles;
    for (const OxleGridColumnEntry& entry : shown) {
        const OxleGridColumn<T>* found = nullptr;
        for (const OxleGridColumn<T>& column : model.columns()) {
            if (column.key == entry.key) {
                found = &column;
                break;
            }
        }
        columns.append(found);
        titles.append(found ? found->name : QString());
    }

    QList<QStringList> lines{titles};
    auto addItem = [&](int index) {
        const T& item = model.item(index);
        QStringList cells;
        cells.reserve(columns.size());
        for (const OxleGridColumn<T>* column : columns) {
            std::optional<QString> value;
            if (column && column->csvValue) value = column->csvValue(item);
            cells.append(value.value_or(QString()));
        }
        lines.append(cells);
    };

    for (const OxleGridRenderedGroup<T>& group : model.renderedGroups()) {
        const QList<int> allItems = group.allItems();
        std::optional<QString> name;
        if (group.isPinned) {
            name = model.pinnedGroupInfo().label;
        } else if (group.group && group.group->isGroupingEnabled() && !allItems.isEmpty()) {
            name = group.group->getGroupName(model.item(allItems.front()), group.groupSortValue);
        }
        if (name) lines.append(QStringList{QStringLiteral("# Group: ") + *name});

        const bool hasSubgroups = !group.isPinned && std::any_of(group.subgroups.begin(), group.subgroups.end(),
                                                                 [](const OxleGridRenderedSubgroup<T>& subgroup) {
                                                                     return bool(subgroup.group);
                                                                 });
        for (const OxleGridRenderedSubgroup<T>& subgroup : group.subgroups) {
            if (hasSubgroups && subgroup.group) {
                const QString subgroupName =
                    subgroup.items.isEmpty()
                        ? subgroup.group->displayName()
                        : subgroup.group->getGroupName(model.item(subgroup.items.front()), subgroup.groupSortValue);
                lines.append(QStringList{QStringLiteral("## Subgroup: ") + subgroupName});
            }
            for (const int index : subgroup.items) addItem(index);
        }
    }
    return oxleGridCsvText(lines);
}

// The export of the grid a page's controller belongs to.
struct OxleGridCsvExporter {
    template <class T>
    static QString toCsv(const OxleGridController<T>& controller) {
        return controller.toCsv();
    }
};
