#pragma once

// The layout menu of the header row and of each column: freezing, Group By, Then By, reset,
// and showing and hiding columns. Built afresh each time it opens; every item sends one
// update and changes nothing itself.

#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"
#include "widgets/context_menu/context_menu.h"

#include <QString>

#include <optional>

class QWidget;

// The header row's menu without a column key; with one, the first part of that column's menu
// (it adds freezing). `context` gives the icons their theme colour.
ContextMenu buildOxleGridHeaderContextMenu(const std::optional<QString>& columnKey, const OxleGridHeaderInputs& inputs,
                                           const QWidget* context = nullptr);

// A column's menu: the header menu for it, then, when the page adds entries for the column, a
// divider and those entries.
ContextMenu buildOxleGridColumnContextMenu(const QString& columnKey, const OxleGridHeaderInputs& inputs,
                                           const QWidget* context = nullptr);

// "Group By" (with two or more groupings) and "Then By" (when another grouping than the
// primary one really groups): shared by the header menu and the group header menu.
ContextMenuEntries buildOxleGridGroupingMenuEntries(const QList<OxleGridGroupChoice>& groups,
                                                    const OxleGridState& state,
                                                    const UpdateGridState& updateGridState,
                                                    const QWidget* context = nullptr);

// The colour menu icons are drawn in around `context`.
QColor oxleGridMenuIconColor(const QWidget* context);
