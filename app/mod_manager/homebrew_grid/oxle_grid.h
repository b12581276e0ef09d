#pragma once

// What a page gives a data grid: its items, its columns and the records handed to the cell,
// header and row builders. The grid's engine is oxle_grid_model.h; the widget is in ui/.
//
// Items. A type T is a grid item when a free function `QString gridKey(const T&)` exists,
// found by argument-dependent lookup (declare it beside the type). The key identifies the item
// within one grid: rows, checks, drags and pinned rows go by it. Mods, ships, weapons and hull
// mods give their id, factions their merge key.
//
// Builders return widgets, but this header is core: it only names QWidget, it never calls a
// builder.

#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/homebrew_grid/sort_value.h"
#include "mod_tag_manager/models/category_icon.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <concepts>
#include <functional>
#include <optional>

class QWidget;

template <class T>
concept OxleGridItem = std::copy_constructible<T> && requires(const T& item) {
    { gridKey(item) } -> std::convertible_to<QString>;
};

// Handed to a cell builder.
struct CellBuilderModifiers {
    // The row is under the pointer.
    bool isHovering = false;
    // The row's item is checked.
    bool isRowChecked = false;
    // The column's effective state.
    OxleGridColumnState columnState = {};
    // The box the cell goes in, or null: a cell made inside it is styled once, where one made
    // without a parent is styled again when the box takes it.
    QWidget* parent = nullptr;

    QString toString() const;
    bool operator==(const CellBuilderModifiers&) const = default;
};
size_t qHash(const CellBuilderModifiers& modifiers, size_t seed = 0);

// A plain cell the row paints itself, without a widget: one line of text, left and vertically
// centred, cut with an ellipsis at the cell's edge and then shown whole in a tooltip. A page of
// rows of such cells is cheap to build while scrolling.
struct OxleGridPaintedCell {
    QString text = {};
    // None: the row's font and its palette's window text colour.
    std::optional<QFont> font = {};
    std::optional<QColor> color = {};
    // How strongly the colour is drawn: a secondary text is the row's text colour at 0.8.
    qreal opacity = 1.0;

    bool operator==(const OxleGridPaintedCell&) const = default;
};

// Handed to a header cell builder.
struct HeaderBuilderModifiers {
    bool isHovering = false;

    QString toString() const;
    bool operator==(const HeaderBuilderModifiers&) const = default;
};
size_t qHash(const HeaderBuilderModifiers& modifiers, size_t seed = 0);

// One column as a page defines it; never persisted.
template <class T>
struct OxleGridColumn {
    // Unique among the grid's columns: the key of columnsState and of sortedColumnKey.
    QString key = {};
    // The header caption and the column's title in the CSV export.
    QString name = {};
    // A column that is not sortable gives no sort value.
    bool isSortable = false;
    // The value rows are ordered by; empty: none.
    std::function<SortValue(const T&)> getSortValue = {};
    // A custom header cell; empty (or returning null): the name as text.
    std::function<QWidget*(const HeaderBuilderModifiers&)> headerCellBuilder = {};
    // The cell of one row.
    std::function<QWidget*(const T&, const CellBuilderModifiers&)> itemCellBuilder = {};
    // A plain cell painted by the row; used instead of the cell builder when present and giving
    // one. Interactive cells (controls, tooltips of their own, images) keep a cell builder; a
    // column whose cells are only sometimes more than text gives none for those.
    std::function<std::optional<OxleGridPaintedCell>(const T&, const CellBuilderModifiers&)> itemCellPainter = {};
    // The cell's CSV text; empty, or giving none: an empty cell.
    std::function<std::optional<QString>(const T&)> csvValue = {};
    // Used while the grid state has no entry for the column.
    OxleGridColumnState defaultState = {};

    // Functions have no equality: two columns are equal when their data fields are and the
    // same functions are present.
    bool operator==(const OxleGridColumn& other) const {
        return key == other.key && name == other.name && isSortable == other.isSortable &&
               bool(getSortValue) == bool(other.getSortValue) &&
               bool(headerCellBuilder) == bool(other.headerCellBuilder) &&
               bool(itemCellBuilder) == bool(other.itemCellBuilder) &&
               bool(itemCellPainter) == bool(other.itemCellPainter) && bool(csvValue) == bool(other.csvValue) &&
               defaultState == other.defaultState;
    }

    QString toString() const {
        return QStringLiteral("OxleGridColumn(key: ") + key + QStringLiteral(", name: ") + name +
               QStringLiteral(", isSortable: ") + (isSortable ? QStringLiteral("true") : QStringLiteral("false")) +
               QStringLiteral(", defaultState: ") + defaultState.toString() + QLatin1Char(')');
    }
};

// Handed to a page's row builder.
template <class T>
struct RowBuilderModifiers {
    bool isHovering = false;
    bool isRowChecked = false;
    // The grid's columns.
    QList<OxleGridColumn<T>> columns = {};

    bool operator==(const RowBuilderModifiers&) const = default;
    QString toString() const {
        QStringList keys;
        for (const OxleGridColumn<T>& column : columns) keys.append(column.key);
        return QStringLiteral("RowBuilderModifiers(isHovering: ") +
               (isHovering ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", isRowChecked: ") +
               (isRowChecked ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", columns: [") +
               keys.join(QStringLiteral(", ")) + QStringLiteral("])");
    }
};

// The page's row builder: given the default row (the line of cells), the item and the row's
// state, the view to show.
template <class T>
using OxleGridRowBuilder = std::function<QWidget*(QWidget* defaultRow, const T& item, const RowBuilderModifiers<T>&)>;

// The label and icon of the pinned group on top of the grid.
struct PinnedGroupInfo {
    QString label = {};
    std::optional<CategoryIcon> icon = {};

    QString toString() const;
    bool operator==(const PinnedGroupInfo&) const = default;
};
size_t qHash(const PinnedGroupInfo& info, size_t seed = 0);
