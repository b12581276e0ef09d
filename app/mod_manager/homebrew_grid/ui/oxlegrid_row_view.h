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
#include <memory>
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

// How the item rows of one grid lay out their cells: the same for every row until the columns or
// the grid state change, so worked out once for all of them instead of for each row built.
struct OxleGridRowLayout {
    QVector<OxleGridRowParts::Cell> cells;
    QList<OxleGridColumnState> states;
    // The index in the grid's columns of each cell's column; -1 when it has none.
    QVector<int> columnOf;
    int frozenCount = 0;
    double frozenBlockWidth = 0;

    template <OxleGridItem T>
    static OxleGridRowLayout of(const QList<OxleGridColumn<T>>& columns, const OxleGridState& gridState) {
        OxleGridRowLayout layout;
        for (const OxleGridColumnEntry& entry : gridState.sortedVisibleColumns(columns)) {
            layout.cells.append({entry.key, int(std::lround(entry.state.width))});
            layout.states.append(entry.state);
            if (entry.state.isFrozen) ++layout.frozenCount;
            const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                             [&entry](const OxleGridColumn<T>& c) { return c.key == entry.key; });
            layout.columnOf.append(column == columns.cend() ? -1 : int(column - columns.cbegin()));
        }
        layout.frozenBlockWidth = gridState.frozenBlockWidth(columns);
        return layout;
    }
};

template <OxleGridItem T>
class OxleGridRowView final : public OxleGridRowParts {
public:
    // `key`: the item's key, or "pinned_" + key for a row of the pinned group. `layout`: worked
    // out from `columns` and the grid state.
    OxleGridRowView(T item, bool isRowChecked, TapCallback onTap, QList<OxleGridColumn<T>> columns,
                    OxleGridRowBuilder<T> rowBuilder, std::shared_ptr<const OxleGridRowLayout> layout,
                    OxleGridScrollController* horizontal, QString key, QWidget* parent = nullptr)
        : OxleGridRowParts(std::move(key),
                           partsFor(std::make_shared<const T>(std::move(item)), isRowChecked, std::move(columns),
                                    std::move(rowBuilder), std::move(layout)),
                           std::move(onTap), horizontal, parent) {}

private:
    // The cells and the row builder share one copy of the item.
    static Parts partsFor(std::shared_ptr<const T> item, bool isRowChecked, QList<OxleGridColumn<T>> columns,
                          OxleGridRowBuilder<T> rowBuilder, std::shared_ptr<const OxleGridRowLayout> layout) {
        Parts parts;
        parts.cells = layout->cells;
        parts.frozenCount = layout->frozenCount;
        parts.frozenBlockWidth = layout->frozenBlockWidth;
        parts.paintCell = [item, isRowChecked, columns, layout](int index,
                                                                bool hovering) -> std::optional<OxleGridPaintedCell> {
            const int at = layout->columnOf.at(index);
            if (at < 0) return std::nullopt;
            const OxleGridColumn<T>& column = columns.at(at);
            if (!column.itemCellPainter) return std::nullopt;
            return column.itemCellPainter(*item,
                                          CellBuilderModifiers{hovering, isRowChecked, layout->states.at(index)});
        };
        parts.buildCell = [item, isRowChecked, columns, layout](int index, bool hovering, QWidget* box) -> QWidget* {
            const int at = layout->columnOf.at(index);
            if (at < 0) return nullptr;
            const OxleGridColumn<T>& column = columns.at(at);
            QWidget* content = nullptr;
            if (column.itemCellBuilder) {
                content = column.itemCellBuilder(
                    *item, CellBuilderModifiers{hovering, isRowChecked, layout->states.at(index), box});
            }
            if (content == nullptr) {
                content = oxleGridTextCell(oxleGridItemText(*item), box);
            }
            return content;
        };
        parts.wrapLine = [item = std::move(item), isRowChecked, columns = std::move(columns),
                          rowBuilder = std::move(rowBuilder)](QWidget* line, bool hovering) -> QWidget* {
            if (!rowBuilder) return line;
            QWidget* shown = rowBuilder(line, *item, RowBuilderModifiers<T>{hovering, isRowChecked, columns});
            return shown != nullptr ? shown : line;
        };
        return parts;
    }
};
