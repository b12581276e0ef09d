/*
 * Reads and rewrites the two grouping levels kept in the grid's state. The functions that change a
 * level return a new state and leave the one passed in untouched. The current primary key is read
 * through currentGroupByKey, so a state without a grouping behaves as if the default were chosen.
 */
#include "mod_manager/mods_toolbar_rules.h"

QString currentGroupByKey(const OxleGridState& state) {
    return state.groupingSetting ? state.groupingSetting->currentGroupedByKey : QString::fromLatin1(defaultGroupByKey);
}

int currentGroupingIndex(const QList<ToolbarGrouping>& groupings, const OxleGridState& state) {
    const QString key = currentGroupByKey(state);
    for (int i = 0; i < groupings.size(); ++i) {
        if (groupings[i].key == key) return i;
    }
    // Reached when the stored key names no listed grouping. The result is 0 for an empty list too,
    // so a caller must check the size before using it as an index.
    return groupings.size() > 1 ? 1 : 0;
}

OxleGridState withGroupBy(const OxleGridState& state, const QString& key) {
    // Starts from the existing setting so that its second level is carried over; only a state
    // without one gets a fresh setting.
    GroupingSetting setting = state.groupingSetting.value_or(GroupingSetting{QString::fromLatin1(defaultGroupByKey)});
    setting.currentGroupedByKey = key;
    return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(setting)});
}

QList<ToolbarGrouping> thenByCandidates(const QList<ToolbarGrouping>& groupings, const OxleGridState& state) {
    if (groupings.size() < 2) return {};
    const QString primary = currentGroupByKey(state);
    QList<ToolbarGrouping> candidates;
    for (const ToolbarGrouping& grouping : groupings) {
        if (grouping.isGroupingEnabled && grouping.key != primary) candidates.append(grouping);
    }
    return candidates;
}

// The candidates leave out the primary grouping, so a state grouped by "author" on both levels
// gives none here.
std::optional<ToolbarGrouping> currentThenBy(const QList<ToolbarGrouping>& candidates, const OxleGridState& state) {
    if (!state.groupingSetting || !state.groupingSetting->secondaryGroupedByKey) return std::nullopt;
    for (const ToolbarGrouping& candidate : candidates) {
        if (candidate.key == *state.groupingSetting->secondaryGroupedByKey) return candidate;
    }
    return std::nullopt;
}

OxleGridState withThenBy(const OxleGridState& state, const std::optional<QString>& key) {
    if (!state.groupingSetting) return state;
    GroupingSetting setting = *state.groupingSetting;
    setting.secondaryGroupedByKey = key;
    return state.copyWith({.groupingSetting = std::optional<GroupingSetting>(setting)});
}

QString shortProfileName(const QString& name) {
    // Counted in UTF-16 units: a name of 20 stays whole, one of 21 becomes 20 and the ellipsis.
    constexpr qsizetype limit = 20;
    return name.size() > limit ? name.left(limit) + QChar(0x2026) : name;
}

QList<OverflowEntry> overflowEntries(const OxleGridState& state) {
    using E = OverflowEntry;
    QList<E> entries{E::pinFavorites, E::colorful, E::highContrast, E::showDataWarnings};
    // Must match the key CategoryModGridGroup is constructed with.
    if (currentGroupByKey(state) == u"category") entries.append(E::repeatModsInEachCategory);
    entries.append({E::divider1, E::updatesVisibility, E::divider2, E::enableAll, E::disableAll, E::copyEnabled,
                    E::copyAll, E::exportCsv, E::divider3, E::manageCategories});
    return entries;
}
