#pragma once

// What the mods page's toolbar selectors and overflow menu show and store, without widgets:
// the Group By and Then By choices over the page's groupings, the profile selector's face, and
// which overflow entries are listed.

#include "mod_manager/homebrew_grid/oxle_grid_state.h"

#include <QList>
#include <QString>

#include <optional>

// One of the page's groupings as the selectors list it.
struct ToolbarGrouping {
    QString key;
    QString displayName;
    // False for the grouping that groups nothing ("none"): it cannot be a second level.
    bool isGroupingEnabled = true;
};

inline constexpr auto defaultGroupByKey = "enabledState";

// The primary grouping key of the state; "enabledState" without a grouping.
QString currentGroupByKey(const OxleGridState& state);
// The index of the current grouping among `groupings`, else the second one ("Enabled").
int currentGroupingIndex(const QList<ToolbarGrouping>& groupings, const OxleGridState& state);
// The state grouped by `key`; the second level stays as it was, even when it now equals the
// first (the grid then shows one level).
OxleGridState withGroupBy(const OxleGridState& state, const QString& key);

// The groupings that can be a second level: enabled and other than the primary one. Empty when
// the page has fewer than two groupings.
QList<ToolbarGrouping> thenByCandidates(const QList<ToolbarGrouping>& groupings, const OxleGridState& state);
// The candidate that is the current second level, if any.
std::optional<ToolbarGrouping> currentThenBy(const QList<ToolbarGrouping>& candidates, const OxleGridState& state);
// The state with the second level set or cleared; unchanged when it has no grouping.
OxleGridState withThenBy(const OxleGridState& state, const std::optional<QString>& key);

// A profile name as the selector's face shows it: at most 20 characters, then "…".
QString shortProfileName(const QString& name);

// The overflow menu's entries, in order.
enum class OverflowEntry {
    pinFavorites,
    colorful,
    highContrast,
    showDataWarnings,
    repeatModsInEachCategory,
    divider1,
    updatesVisibility,
    divider2,
    enableAll,
    disableAll,
    copyEnabled,
    copyAll,
    exportCsv,
    divider3,
    manageCategories,
};
// "Repeat Mods In Each Category" is listed only while the mods are grouped by category.
QList<OverflowEntry> overflowEntries(const OxleGridState& state);
