#pragma once

// The item row of a data grid: one line of cells for one item, one per visible column (frozen
// ones first), each painted by the line from its column's item cell painter, or else built by its
// item cell builder, with the row's hover and checked state; the page's row builder gets the line to wrap or replace. With frozen columns, a copy of
// them rides in a frozen overlay over the line while the grid is scrolled sideways. The grid
// decides what a click does; the row only reports it, with the keys held.

#include "mod_manager/homebrew_grid/oxle_grid.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"

#include <QLabel>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <functional>
#include <utility>

// The item's text form, shown by a cell whose column has no cell builder: its toString() when it
// has one, else its key.
template <OxleGridItem T>
QString oxleGridItemText(const T& item) {
    if constexpr (requires {
                      { item.toString() } -> std::convertible_to<QString>;
                  }) {
        return item.toString();
    } else {
        return gridKey(item);
    }
}

template <OxleGridItem T>
class OxleGridRowView final : public OxleGridRowParts {
public:
    // `key`: the item's key, or "pinned_" + key for a row of the pinned group.
    OxleGridRowView(T item, bool isRowChecked, TapCallback onTap, QList<OxleGridColumn<T>> columns,
                    OxleGridRowBuilder<T> rowBuilder, const OxleGridState& gridState,
                    OxleGridScrollController* horizontal, QString key, QWidget* parent = nullptr)
        : OxleGridRowParts(std::move(key),
                           partsFor(std::move(item), isRowChecked, std::move(columns), std::move(rowBuilder), gridState),
                           std::move(onTap), horizontal, parent) {}

private:
    static Parts partsFor(T item, bool isRowChecked, QList<OxleGridColumn<T>> columns, OxleGridRowBuilder<T> rowBuilder,
                          const OxleGridState& gridState) {
        const QList<OxleGridColumnEntry> shown = gridState.sortedVisibleColumns(columns);
        Parts parts;
        QList<OxleGridColumnState> states;
        // The column of each cell, found once: cells are built on every scroll step.
        QVector<int> columnOf;
        for (const OxleGridColumnEntry& entry : shown) {
            parts.cells.append({entry.key, int(std::lround(entry.state.width))});
            states.append(entry.state);
            if (entry.state.isFrozen) ++parts.frozenCount;
            const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                             [&entry](const OxleGridColumn<T>& c) { return c.key == entry.key; });
            columnOf.append(column == columns.cend() ? -1 : int(column - columns.cbegin()));
        }
        parts.frozenBlockWidth = gridState.frozenBlockWidth(columns);
        parts.paintCell = [item, isRowChecked, columns, states, columnOf](
                              int index, bool hovering) -> std::optional<OxleGridPaintedCell> {
            const int at = columnOf.at(index);
            if (at < 0) return std::nullopt;
            const OxleGridColumn<T>& column = columns.at(at);
            if (!column.itemCellPainter) return std::nullopt;
            return column.itemCellPainter(item, CellBuilderModifiers{hovering, isRowChecked, states.at(index)});
        };
        parts.buildCell = [item, isRowChecked, columns, states, columnOf](int index, bool hovering) -> QWidget* {
            const int at = columnOf.at(index);
            if (at < 0) return nullptr;
            const OxleGridColumn<T>& column = columns.at(at);
            QWidget* content = nullptr;
            if (column.itemCellBuilder) {
                content = column.itemCellBuilder(item, CellBuilderModifiers{hovering, isRowChecked, states.at(index)});
            }
            if (content == nullptr) {
                content = oxleGridTextCell(oxleGridItemText(item));
            }
            return content;
        };
        parts.wrapLine = [item = std::move(item), isRowChecked, columns = std::move(columns),
                          rowBuilder = std::move(rowBuilder)](QWidget* line, bool hovering) -> QWidget* {
            if (!rowBuilder) return line;
            QWidget* shown = rowBuilder(line, item, RowBuilderModifiers<T>{hovering, isRowChecked, columns});
            return shown != nullptr ? shown : line;
        };
        return parts;
    }
};
