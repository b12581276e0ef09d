/*
 * Computes the grid's next state for each layout change. No function here edits its input or keeps
 * anything between calls: each reads the state it is given and returns a changed copy, or the same
 * state when the request does not apply. Column changes share one path: the page's columns are
 * resolved to effective states, gathered in a map by key, edited there and stored whole. Grouping
 * changes go through a copy of the grouping setting instead, and sorting touches only the sort key
 * and direction.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_layout_updates.h"

#include <algorithm>

namespace {

// Every column's effective state as a map, ready to be stored whole.
QMap<QString, OxleGridColumnState> effectiveStates(const QList<OxleGridColumnEntry>& sorted) {
    // The map is ordered by key, so display order survives only in each state's own `position`;
    // code that needs the order must take it from the sorted list.
    QMap<QString, OxleGridColumnState> states;
    for (const OxleGridColumnEntry& entry : sorted) states.insert(entry.key, entry.state);
    return states;
}

OxleGridState withStates(const OxleGridState& state, QMap<QString, OxleGridColumnState> states) {
    return state.copyWith({.columnsState = std::move(states)});
}

}  // namespace

QList<OxleGridColumnEntry> headerSortedColumns(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns) {
    return state.sortedColumns(columns);
}

QList<OxleGridColumnEntry> headerVisibleColumns(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns) {
    return state.sortedVisibleColumns(columns);
}

QList<OxleGridColumnEntry> headerFrozenColumns(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns) {
    return state.frozenVisibleColumns(columns);
}

// Neither key is checked against the page's columns, so the result may name a column that is not
// displayed. It is empty when nothing is stored and there is no default.
std::optional<QString> shownSortColumn(const OxleGridState& state, const std::optional<QString>& defaultSortField) {
    return state.sortedColumnKey ? state.sortedColumnKey : defaultSortField;
}

OxleGridState sortTitleTapped(const OxleGridState& state, const QString& columnKey) {
    // Only a stored key counts: the first tap on the default column stores it and keeps the
    // direction, so the arrow does not flip.
    if (state.sortedColumnKey == columnKey) return state.copyWith({.isSortDescending = !state.isSortDescending});
    // One direction flag serves all columns: after sorting by A descending, a tap on B sorts B
    // descending too.
    return state.copyWith({.sortedColumnKey = std::optional<QString>(columnKey)});
}

OxleGridState withColumnWidths(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                               const QHash<QString, double>& widths) {
    QMap<QString, OxleGridColumnState> states = effectiveStates(state.sortedColumns(columns));
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        auto stored = states.find(it.key());
        // Looked up with `find`, since `operator[]` would add an entry for a key that is not one
        // of the page's columns. Widths are stored as given, with no limits applied here.
        if (stored != states.end()) stored->width = it.value();
    }
    return withStates(state, std::move(states));
}

OxleGridState columnDroppedOnto(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                                const QString& dragged, const QString& target) {
    QList<OxleGridColumnEntry> order = state.sortedColumns(columns);
    // Captures the list by reference, so a call after the dragged column is taken out searches the
    // shortened list.
    const auto indexOf = [&order](const QString& key) {
        const auto it = std::find_if(order.begin(), order.end(), [&](const OxleGridColumnEntry& e) { return e.key == key; });
        return it == order.end() ? qsizetype(-1) : qsizetype(it - order.begin());
    };
    const qsizetype from = indexOf(dragged);
    const qsizetype to = indexOf(target);
    // Must come before `takeAt`, which needs a valid index; an unknown key or a drop onto itself
    // changes nothing.
    if (from < 0 || to < 0 || from == to) return state;
    const OxleGridColumnEntry moved = order.takeAt(from);
    // After taking the dragged column out, the target sits one place earlier when the dragged
    // one stood before it: inserting there puts it after the target (moving right); moving
    // left it goes in front of the target.
    const qsizetype targetNow = indexOf(target);
    // With A, B, C, D: dragging A onto C goes from 0 to 2, C then sits at 1, and inserting at 2
    // gives B, C, A, D. Dragging D onto B inserts at 1 and gives A, D, B, C.
    order.insert(from < to ? targetNow + 1 : targetNow, moved);
    // Numbering every column from 0, hidden ones too, removes shared positions and gaps, so the
    // order just built is the one read back.
    QMap<QString, OxleGridColumnState> states;
    for (qsizetype i = 0; i < order.size(); ++i) {
        OxleGridColumnState columnState = order[i].state;
        columnState.position = i;
        states.insert(order[i].key, columnState);
    }
    return withStates(state, std::move(states));
}

OxleGridState columnVisibilityToggled(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                                      const QString& columnKey) {
    const QList<OxleGridColumnEntry> sorted = state.sortedColumns(columns);
    QMap<QString, OxleGridColumnState> states = effectiveStates(sorted);
    auto column = states.find(columnKey);
    if (column == states.end()) return state;
    // Counted before the flip, so a visible column counts itself: 1 means it is the last one
    // shown.
    const auto visible = std::count_if(sorted.begin(), sorted.end(), [](const OxleGridColumnEntry& e) { return e.state.isVisible; });
    // The grid always shows a column; a menu left open may still offer the last one.
    if (column->isVisible && visible <= 1) return state;
    column->isVisible = !column->isVisible;
    return withStates(state, std::move(states));
}

// Only the flag changes: the column keeps its position, width and visibility, and nothing limits
// how many are frozen.
OxleGridState columnFreezingToggled(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                                    const QString& columnKey) {
    QMap<QString, OxleGridColumnState> states = effectiveStates(state.sortedColumns(columns));
    auto column = states.find(columnKey);
    if (column == states.end()) return state;
    column->isFrozen = !column->isFrozen;
    return withStates(state, std::move(states));
}

OxleGridState allColumnsShown(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns) {
    QMap<QString, OxleGridColumnState> states = effectiveStates(state.sortedColumns(columns));
    // By reference, so the flag is written into the map's own values rather than a copy.
    for (OxleGridColumnState& column : states) column.isVisible = true;
    return withStates(state, std::move(states));
}

OxleGridState allColumnsHidden(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns) {
    const QList<OxleGridColumnEntry> sorted = state.sortedColumns(columns);
    QMap<QString, OxleGridColumnState> states = effectiveStates(sorted);
    for (OxleGridColumnState& column : states) column.isVisible = false;
    // The first column comes from the sorted list, as the map's first entry is merely the smallest
    // key. The check covers a page without columns, where `first()` is not allowed.
    if (!sorted.isEmpty()) states[sorted.first().key].isVisible = true;
    return withStates(state, std::move(states));
}

OxleGridState groupedBy(const OxleGridState& state, const QString& groupKey) {
    if (!state.groupingSetting) {
        GroupingSetting setting;
        setting.currentGroupedByKey = groupKey;
        return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(setting)});
    }
    // With A as primary and B as secondary, choosing B leaves B alone, while choosing C gives C,
    // then B.
    GroupingSetting setting = state.groupingSetting->copyWith({.currentGroupedByKey = groupKey});
    // A grouping chosen as primary cannot stay the secondary one as well.
    if (setting.secondaryGroupedByKey == groupKey) setting.secondaryGroupedByKey.reset();
    return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(setting)});
}

OxleGridState thenGroupedBy(const OxleGridState& state, const QString& groupKey) {
    // A second level needs a first one, so without a grouping setting the request is dropped.
    if (!state.groupingSetting) return state;
    return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(
                               state.groupingSetting->copyWith({.secondaryGroupedByKey = std::optional<QString>(groupKey)}))});
}

OxleGridState thenGroupedByNone(const OxleGridState& state) {
    if (!state.groupingSetting) return state;
    return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(
                               state.groupingSetting->copyWith({.secondaryGroupedByKey = std::optional<QString>()}))});
}

OxleGridState withHeaderStyle(const OxleGridState& state, GroupHeaderStyle style) {
    // The style is kept inside the grouping setting, so there is nowhere to store it until a
    // grouping has been chosen.
    if (!state.groupingSetting) return state;
    return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(
                               state.groupingSetting->copyWith({.headerStyle = style}))});
}
