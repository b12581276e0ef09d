#pragma once

// The layout changes the header row and the group header rows ask for, each a function from
// the grid's current state to the next. The views wrap them in the update they hand to the
// owner, so each change is computed from the state the owner holds when it applies it, not
// from the state the view was built with.

#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The page's columns as the state sees them: every column with its effective state, in
// position order (hidden ones included), the displayed ones, and the displayed frozen ones.
QList<OxleGridColumnEntry> headerSortedColumns(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns);
QList<OxleGridColumnEntry> headerVisibleColumns(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns);
QList<OxleGridColumnEntry> headerFrozenColumns(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns);

// The column whose title shows the arrow: the stored one, else the page's default.
std::optional<QString> shownSortColumn(const OxleGridState& state, const std::optional<QString>& defaultSortField);

// A tap on a sortable title: the stored sort column flips direction; any other column (the
// default one too, while nothing is stored) becomes the stored one in the same direction.
OxleGridState sortTitleTapped(const OxleGridState& state, const QString& columnKey);

// Every column's effective state stored, with `widths` (by column key) replacing the widths
// of the columns they name.
OxleGridState withColumnWidths(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                               const QHash<QString, double>& widths);

// `dragged` dropped onto `target`: it takes the target's place in position order, after the
// target when it moves right and before it when it moves left; then every column is numbered
// by its place. The target's stored position is no index: two columns may share one.
OxleGridState columnDroppedOnto(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                                const QString& dragged, const QString& target);

OxleGridState columnVisibilityToggled(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                                      const QString& columnKey);
OxleGridState columnFreezingToggled(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns,
                                    const QString& columnKey);
OxleGridState allColumnsShown(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns);
// The first column in position order shown (even when it was hidden), every other hidden.
OxleGridState allColumnsHidden(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns);

// The grouping actions of the header menu and the group header menu.
OxleGridState groupedBy(const OxleGridState& state, const QString& groupKey);
OxleGridState thenGroupedBy(const OxleGridState& state, const QString& groupKey);
OxleGridState thenGroupedByNone(const OxleGridState& state);
OxleGridState withHeaderStyle(const OxleGridState& state, GroupHeaderStyle style);
