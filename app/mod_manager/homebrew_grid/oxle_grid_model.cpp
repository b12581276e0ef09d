/*
 * Holds the parts of the grid engine that do not depend on the item type: row checks, sorting, and
 * splitting items into groups. Rows are handled by key for checks and by integer index for
 * ordering and grouping. The checks keep a set for lookup and a list for the order of checking,
 * and the two must change together; the sorting and grouping functions keep no state between
 * calls.
 */
#include "mod_manager/homebrew_grid/oxle_grid_model.h"

#include <algorithm>
#include <map>
#include <numeric>

size_t qHash(const OxleGridCollapseKey& key, size_t seed) {
    seed = qHash(key.groupKey, seed);
    return key.subgroupKey ? qHash(*key.subgroupKey, seed ^ 0x9e3779b9U) : seed;
}

// Shift is tested before ctrl, so holding both acts as shift. Only a plain click can return true,
// and then just when selectedItemGiven is set.
bool OxleGridRowChecks::onRowCheck(const QString& key, RowCheckModifiers modifiers, bool selectedItemGiven,
                                   const QStringList& displayedKeys) {
    if (modifiers.shift) {
        // Shift before any click has no range to span.
        if (!anchor_) return false;
        const qsizetype from = displayedKeys.indexOf(*anchor_);
        const qsizetype to = displayedKeys.indexOf(key);
        // When the anchor or the clicked row is not displayed, no range can be formed, so the
        // checks are replaced by the clicked row alone.
        if (from < 0 || to < 0) {
            order_.clear();
            checked_.clear();
            check(key);
        } else {
            // The range works in both directions: anchor at 4 and click at 2 give mid(2, 3), rows
            // 2 to 4. A fully checked range is unchecked; otherwise its gaps are filled.
            const QStringList range = displayedKeys.mid(std::min(from, to), std::abs(to - from) + 1);
            const bool allChecked =
                std::all_of(range.begin(), range.end(), [this](const QString& each) { return isChecked(each); });
            if (allChecked) {
                uncheckAll(QSet<QString>(range.begin(), range.end()));
            } else {
                for (const QString& each : range) check(each);
            }
        }
        anchor_ = key;
        return false;
    }
    if (modifiers.ctrl) {
        if (isChecked(key)) {
            uncheckAll({key});
        } else {
            check(key);
        }
        anchor_ = key;
        return false;
    }
    // A plain click leaves no row checked but still moves the anchor, so a following shift click
    // spans from this row.
    order_.clear();
    checked_.clear();
    anchor_ = key;
    return selectedItemGiven;
}

QStringList OxleGridRowChecks::draggedKeys(const QString& pressedKey, const QStringList& displayedKeys) const {
    if (!isChecked(pressedKey)) return {pressedKey};
    const QSet<QString> displayed(displayedKeys.begin(), displayedKeys.end());
    QStringList dragged;
    for (const QString& key : order_) {
        // Keys come out in the order they were checked, not in display order, and checked rows
        // that are not displayed stay out of the drag.
        if (displayed.contains(key)) dragged.append(key);
    }
    if (dragged.size() < 2) return {pressedKey};
    return dragged;
}

void OxleGridRowChecks::check(const QString& key) {
    // Returning early keeps order_ free of duplicates and leaves a checked key at its first
    // position.
    if (checked_.contains(key)) return;
    checked_.insert(key);
    order_.append(key);
}

void OxleGridRowChecks::uncheckAll(const QSet<QString>& keys) {
    for (const QString& key : keys) checked_.remove(key);
    order_.removeIf([&keys](const QString& key) { return keys.contains(key); });
}

std::vector<int> oxleGridSortedOrder(std::size_t count, const std::vector<int>* sortRanks,
                                     const std::vector<int>* tieRanks, bool descending,
                                     const std::function<std::optional<int>(int, int)>& itemComparator) {
    // The comparator's verdict comes first; none or 0 falls through to the column ranks, then the
    // tie ranks. Descending flips only the column ranks: with sort ranks {2, 1, 1} and tie ranks
    // {0, 2, 1}, the descending order is 0, 2, 1. Both rank vectors are indexed by item, so they
    // need at least count entries.
    auto compare = [&](int a, int b) {
        if (itemComparator) {
            const std::optional<int> verdict = itemComparator(a, b);
            if (verdict && *verdict != 0) return *verdict;
        }
        if (sortRanks && (*sortRanks)[a] != (*sortRanks)[b]) {
            const int byColumn = (*sortRanks)[a] < (*sortRanks)[b] ? -1 : 1;
            return descending ? -byColumn : byColumn;
        }
        if (!tieRanks || (*tieRanks)[a] == (*tieRanks)[b]) return 0;
        return (*tieRanks)[a] < (*tieRanks)[b] ? -1 : 1;
    };
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    if (itemComparator || sortRanks || tieRanks) {
        // The sort is stable, so items that compare equal keep their index order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    }
    return order;
}

std::vector<std::pair<SortValue, QList<int>>> oxleGridSplitByValues(
    const QList<int>& items, bool descending, const std::function<QList<SortValue>(int)>& valuesOf) {
    // Found by hash, ordered once at the end: there are far fewer groups than items.
    std::vector<std::pair<SortValue, QList<int>>> result;
    QHash<SortValue, std::size_t> hashed;
    // Every version hashes alike, so versions are found in order instead.
    std::map<SortValue, std::size_t, SortValueLess> versions;
    for (const int index : items) {
        // An item joins one group per value, and none if it has no values. The values should be
        // distinct, as a repeated one would append the index twice to the same group.
        const QList<SortValue> values = valuesOf(index);
        for (const SortValue& value : values) {
            // The next free slot is assumed first; a lookup that finds the value replaces it, and
            // a slot still equal to the size means a new group. Items 0, 1, 2 with values A, A and
            // B, B give A: 0, 1 and B: 1, 2.
            std::size_t slot = result.size();
            if (value.kind() == SortValue::Kind::version) {
                slot = versions.try_emplace(value, slot).first->second;
            } else if (const auto found = hashed.constFind(value); found != hashed.constEnd()) {
                slot = found.value();
            } else {
                hashed.insert(value, slot);
            }
            if (slot == result.size()) result.emplace_back(value, QList<int>());
            result[slot].second.append(index);
        }
    }
    // Sorting moves the groups, which makes the stored slots stale, so it must wait until every
    // item is placed.
    std::sort(result.begin(), result.end(), [descending](const auto& a, const auto& b) {
        const int order = compareSortValuesFast(a.first, b.first);
        return descending ? order > 0 : order < 0;
    });
    return result;
}

// Keeps the first occurrence of each value in its original order: b, a, b becomes b, a.
QList<SortValue> oxleGridDistinctValues(QList<SortValue> values) {
    if (values.size() < 2) return values;
    QList<SortValue> unique;
    unique.reserve(values.size());
    for (SortValue& value : values) {
        if (!unique.contains(value)) unique.append(std::move(value));
    }
    return unique;
}
