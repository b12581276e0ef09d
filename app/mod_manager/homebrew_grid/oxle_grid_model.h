#pragma once

// The data grid's engine, without widgets: from a page's items, columns, groupings and grid
// state it computes, on every rebuild, the sort, the groups and subgroups, the pinned group,
// the displayed items and the entry list (one light description per header row and item row,
// in display order). It also keeps what lives only as long as the grid's view: collapsed
// groups, row checks and the Shift anchor. The widget (ui/oxle_grid_view.h) creates rows only
// for the entries in view.
//
// Sorting computes each item's sort values once per rebuild; the sort is stable. Items are
// referred to by index: 0 .. items.size()-1 are the page's items, the pinned items follow.

#include "mod_manager/homebrew_grid/oxle_grid.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/homebrew_grid/sort_value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Which group or subgroup a header row collapses. The pinned group's is ("__pinned__").
struct OxleGridCollapseKey {
    SortValue groupKey;
    // None for a top-level group.
    std::optional<SortValue> subgroupKey;

    bool operator==(const OxleGridCollapseKey&) const = default;
};
size_t qHash(const OxleGridCollapseKey& key, size_t seed = 0);

// The keys held down with a click on a row.
struct RowCheckModifiers {
    bool shift = false;
    bool ctrl = false;
};

// The row checks and the Shift anchor. Checks belong to item keys, so they survive sorting,
// filtering and regrouping; keys no longer shown stay checked.
class OxleGridRowChecks {
public:
    // A click on a non-pinned row, with the item keys of the displayed items in display order.
    // Shift wins over Ctrl. A plain click clears every check; Ctrl toggles the key; Shift
    // checks the range from the anchor to the key (by their first positions), or unchecks it
    // when all of it is checked; Shift with no anchor yet changes nothing. Every click but the
    // ignored Shift makes the key the anchor.
    // Returns whether the page's onRowSelected is to be called first: a plain click while the
    // page shows an item (selectedItemGiven).
    bool onRowCheck(const QString& key, RowCheckModifiers modifiers, bool selectedItemGiven,
                    const QStringList& displayedKeys);

    bool isChecked(const QString& key) const { return checked_.contains(key); }
    // In the order they were checked.
    const QStringList& checkedKeysInOrder() const { return order_; }
    const QSet<QString>& checkedKeys() const { return checked_; }
    const std::optional<QString>& anchor() const { return anchor_; }

    // The keys a drag from the row of `pressedKey` carries: when that row is checked and at
    // least two displayed rows are, the displayed checked keys in check order; else the
    // pressed key alone. Checked items the page's filter hides never move with a drag.
    QStringList draggedKeys(const QString& pressedKey, const QStringList& displayedKeys) const;

private:
    void check(const QString& key);
    void uncheckAll(const QSet<QString>& keys);

    QStringList order_;
    QSet<QString> checked_;
    std::optional<QString> anchor_;
};

// ---- the type-free steps of a rebuild (oxle_grid_model.cpp), compiled once for every item type

// The display order of `count` items, stable: `itemComparator` (of item indices; none or 0
// means no opinion) first, then the ranks of the sort column (reversed when descending), then
// the tie ranks. Null ranks are not asked.
std::vector<int> oxleGridSortedOrder(std::size_t count, const std::vector<int>* sortRanks,
                                     const std::vector<int>* tieRanks, bool descending,
                                     const std::function<std::optional<int>(int, int)>& itemComparator);

// Splits `items` (in sorted order) by the grouping's values: ascending by value, or descending
// (the none group then last). `valuesOf` gives an item's distinct values.
std::vector<std::pair<SortValue, QList<int>>> oxleGridSplitByValues(
    const QList<int>& items, bool descending, const std::function<QList<SortValue>(int)>& valuesOf);

// An item's group values with repeats dropped: an item is placed in a group once.
QList<SortValue> oxleGridDistinctValues(QList<SortValue> values);

// What a rebuild is given.
template <class T>
struct OxleGridInputs {
    // The items to show (the page's filtered list).
    QList<T> items;
    // At least one.
    QList<OxleGridColumn<T>> columns;
    // The groupings the user can choose.
    QList<std::shared_ptr<OxleGridGroup<T>>> groups;
    OxleGridState gridState;
    // Sorts when the state names no column, and breaks ties; none: the first column.
    std::optional<QString> defaultSortField;
    // Asked before any column; none or 0 means no opinion. Never reversed.
    std::function<std::optional<int>(const T&, const T&)> itemComparator;
    // Shown again in a pinned group on top, in this order.
    QList<T> pinnedItems;
    // None: "Pinned" without an icon.
    std::optional<PinnedGroupInfo> pinnedGroupInfo;
};

template <class T>
struct OxleGridRenderedSubgroup {
    // The secondary grouping; null when there is no second level.
    std::shared_ptr<OxleGridGroup<T>> group;
    SortValue groupSortValue;
    // Item indices, in sorted order.
    QList<int> items;
};

template <class T>
struct OxleGridRenderedGroup {
    // The primary grouping; null for the pinned group and when nothing groups.
    std::shared_ptr<OxleGridGroup<T>> group;
    // "__pinned__" for the pinned group.
    SortValue groupSortValue;
    QList<OxleGridRenderedSubgroup<T>> subgroups;
    bool isPinned = false;

    // The items of all subgroups, in order.
    QList<int> allItems() const {
        QList<int> all;
        for (const OxleGridRenderedSubgroup<T>& subgroup : subgroups) all += subgroup.items;
        return all;
    }
};

// One line of the grid: a group header row or an item row.
template <class T>
struct OxleGridEntry {
    enum class Kind { groupHeader, itemRow };
    Kind kind = Kind::itemRow;
    // The top-level rendered group the line belongs to (rows are dropped onto this group).
    int groupIndex = -1;
    // The subgroup within it; -1 for the header of a top-level group.
    int subgroupIndex = -1;

    // ---- group header rows
    // The number of header rows placed before this one.
    int headerIndex = -1;
    OxleGridCollapseKey collapseKey;
    bool isCollapsed = false;
    // small for subgroup headers.
    std::optional<GroupHeaderStyle> headerStyleOverride;
    // Wrapped as a drop target: its grouping supports drag and drop.
    bool isDragTarget = false;
    // The grouping the header shows (the pinned grouping for the pinned header).
    std::shared_ptr<OxleGridGroup<T>> grouping;

    // ---- item rows
    int itemIndex = -1;
    QString itemKey;
    // The item's key, or "pinned_" + key in the pinned group.
    QString rowKey;
    bool isPinned = false;
    // Both a drag source and a drop target.
    bool isDragSource = false;

    bool isGroupHeader() const { return kind == Kind::groupHeader; }
};

template <class T>
class OxleGridModel;

template <class T>
QString oxleGridCsv(const OxleGridModel<T>& model);

template <class T>
class OxleGridModel {
public:
    using Entry = OxleGridEntry<T>;
    using Group = OxleGridGroup<T>;

    // Recomputes everything from the inputs; collapses and checks carry over.
    void rebuild(OxleGridInputs<T> inputs) {
        inputs_ = std::move(inputs);
        pinnedGroup_ = std::make_shared<PinnedOxleGridGroup<T>>(inputs_.pinnedGroupInfo ? *inputs_.pinnedGroupInfo
                                                                                        : defaultPinnedGroupInfo());
        chooseGroupings();
        const std::vector<int> order = sortedItemIndices();
        buildRenderedGroups(order);
        buildEntries();
    }

    // ---- ordering away from the user-interface thread
    // A model with this one's collapses and nothing else: rebuilt on another thread, it reads
    // nothing this one may change meanwhile.
    OxleGridModel orderingCopy() const {
        OxleGridModel copy;
        copy.collapsed_ = collapsed_;
        return copy;
    }
    // Takes the order of `ordered` (an ordering copy since rebuilt), which is left with the order
    // this one had; the checks stay, and so do the collapses, which a click may have changed while
    // it was ordered. Whether the entry list was made again for them.
    bool adoptOrder(OxleGridModel& ordered) {
        const bool collapsesChanged = ordered.collapsed_ != collapsed_;
        std::swap(ordered.collapsed_, collapsed_);
        std::swap(ordered.checks_, checks_);
        std::swap(*this, ordered);
        if (collapsesChanged) buildEntries();
        return collapsesChanged;
    }

    const OxleGridInputs<T>& inputs() const { return inputs_; }
    const QList<OxleGridColumn<T>>& columns() const { return inputs_.columns; }
    const OxleGridState& gridState() const { return inputs_.gridState; }

    // The item at an index of the entry list and the rendered groups.
    const T& item(int index) const {
        const int count = static_cast<int>(inputs_.items.size());
        return index < count ? inputs_.items.at(index) : inputs_.pinnedItems.at(index - count);
    }
    QList<T> itemsAt(const QList<int>& indices) const {
        QList<T> result;
        result.reserve(indices.size());
        for (const int index : indices) result.append(item(index));
        return result;
    }

    const std::shared_ptr<Group>& primaryGrouping() const { return primary_; }
    const std::shared_ptr<Group>& secondaryGrouping() const { return secondary_; }
    const std::shared_ptr<PinnedOxleGridGroup<T>>& pinnedGrouping() const { return pinnedGroup_; }
    // The page's info, or "Pinned" without an icon.
    const PinnedGroupInfo& pinnedGroupInfo() const { return pinnedGroup_->info(); }

    // The pinned group (when there are pinned items), then the groups in display order.
    const QList<OxleGridRenderedGroup<T>>& renderedGroups() const { return renderedGroups_; }
    // The items of every rendered group, collapsed ones included: an item once per group.
    const QList<int>& lastDisplayedItemIndices() const { return displayed_; }
    QList<T> lastDisplayedItems() const { return itemsAt(displayed_); }
    const QStringList& lastDisplayedKeys() const { return displayedKeys_; }

    const std::vector<Entry>& entries() const { return entries_; }

    // The items a header row heads: a group's allItems, a subgroup's items, the pinned items.
    QList<int> headerItemIndices(const Entry& header) const {
        const OxleGridRenderedGroup<T>& group = renderedGroups_.at(header.groupIndex);
        if (header.subgroupIndex >= 0) return group.subgroups.at(header.subgroupIndex).items;
        return group.allItems();
    }
    // The items of a top-level group, which a drop on one of its rows hands to the grouping.
    QList<int> groupItemIndices(int groupIndex) const { return renderedGroups_.at(groupIndex).allItems(); }

    // ---- collapsing: an absent entry counts as expanded.
    bool isCollapsed(const OxleGridCollapseKey& key) const { return collapsed_.value(key, false); }
    // Stores the value and rebuilds the entry list.
    void setCollapsed(const OxleGridCollapseKey& key, bool collapsed) {
        collapsed_.insert(key, collapsed);
        buildEntries();
    }

    // ---- row checks (see OxleGridRowChecks)
    bool onRowCheck(const QString& key, RowCheckModifiers modifiers, bool selectedItemGiven) {
        return checks_.onRowCheck(key, modifiers, selectedItemGiven, displayedKeys_);
    }
    bool isChecked(const QString& key) const { return checks_.isChecked(key); }
    const QStringList& checkedKeysInOrder() const { return checks_.checkedKeysInOrder(); }
    const QSet<QString>& checkedKeys() const { return checks_.checkedKeys(); }
    QStringList draggedKeys(const QString& pressedKey) const { return checks_.draggedKeys(pressedKey, displayedKeys_); }

    // ---- layout figures
    // The entry's own style, else the grouping setting's, else small.
    GroupHeaderStyle headerStyleFor(const Entry& entry) const {
        if (entry.headerStyleOverride) return *entry.headerStyleOverride;
        const std::optional<GroupingSetting>& setting = inputs_.gridState.groupingSetting;
        return setting ? setting->headerStyle : GroupHeaderStyle::small;
    }
    // large 44, medium 32, small 28.
    static int headerHeightFor(GroupHeaderStyle style) {
        switch (style) {
            case GroupHeaderStyle::large: return 44;
            case GroupHeaderStyle::medium: return 32;
            case GroupHeaderStyle::small: return 28;
        }
        return 28;
    }
    // The displayed columns' widths + 8 × (their number + 4).
    static double contentWidth(const OxleGridState& state, const QList<OxleGridColumn<T>>& columns) {
        const QList<OxleGridColumnEntry> shown = state.sortedVisibleColumns(columns);
        double width = 8.0 * static_cast<double>(shown.size() + 4);
        for (const OxleGridColumnEntry& entry : shown) width += entry.state.width;
        return width;
    }
    double contentWidth() const { return contentWidth(inputs_.gridState, inputs_.columns); }

    QString toCsv() const { return oxleGridCsv(*this); }

private:
    static std::shared_ptr<Group> findGrouping(const QList<std::shared_ptr<Group>>& groups, const QString& key) {
        for (const std::shared_ptr<Group>& group : groups) {
            if (group && group->key() == key) return group;
        }
        return nullptr;
    }

    void chooseGroupings() {
        primary_.reset();
        secondary_.reset();
        const std::optional<GroupingSetting>& setting = inputs_.gridState.groupingSetting;
        if (!setting) return;
        primary_ = findGrouping(inputs_.groups, setting->currentGroupedByKey);
        if (!primary_ || !setting->secondaryGroupedByKey || *setting->secondaryGroupedByKey == primary_->key()) return;
        secondary_ = findGrouping(inputs_.groups, *setting->secondaryGroupedByKey);
        if (secondary_ && !secondary_->isGroupingEnabled()) secondary_.reset();
    }

    // The column that sorts by `key`, or null when it names none or one that gives no value.
    const OxleGridColumn<T>* sortingColumn(const std::optional<QString>& key) const {
        if (!key) return nullptr;
        for (const OxleGridColumn<T>& column : inputs_.columns) {
            if (column.key != *key) continue;
            return column.isSortable && column.getSortValue ? &column : nullptr;
        }
        return nullptr;
    }

    std::vector<int> sortedItemIndices() const {
        const std::size_t count = static_cast<std::size_t>(inputs_.items.size());
        std::optional<QString> defaultKey = inputs_.defaultSortField;
        if (!defaultKey && !inputs_.columns.isEmpty()) defaultKey = inputs_.columns.front().key;
        const std::optional<QString> sortKey =
            inputs_.gridState.sortedColumnKey ? inputs_.gridState.sortedColumnKey : defaultKey;
        const OxleGridColumn<T>* sortColumn = sortingColumn(sortKey);
        const OxleGridColumn<T>* tieColumn = sortingColumn(defaultKey);

        // Each item's values once, turned into ranks: the comparator only compares integers.
        auto ranksOf = [&](const OxleGridColumn<T>* column) {
            std::vector<SortValue> values(count);
            for (std::size_t i = 0; i < count; ++i) values[i] = column->getSortValue(inputs_.items.at(i));
            return sortValueRanks(values);
        };
        const std::vector<int> sortRanks = sortColumn ? ranksOf(sortColumn) : std::vector<int>();
        const std::vector<int> tieRanks =
            tieColumn && tieColumn != sortColumn ? ranksOf(tieColumn) : std::vector<int>();
        const std::vector<int>* ties =
            tieColumn == nullptr ? nullptr : (tieColumn == sortColumn ? &sortRanks : &tieRanks);

        std::function<std::optional<int>(int, int)> comparator;
        if (inputs_.itemComparator) {
            comparator = [this](int a, int b) {
                return inputs_.itemComparator(inputs_.items.at(a), inputs_.items.at(b));
            };
        }
        return oxleGridSortedOrder(count, sortColumn ? &sortRanks : nullptr, ties, inputs_.gridState.isSortDescending,
                                   comparator);
    }

    void buildRenderedGroups(const std::vector<int>& order) {
        renderedGroups_.clear();
        const int itemCount = static_cast<int>(inputs_.items.size());
        if (!inputs_.pinnedItems.isEmpty()) {
            OxleGridRenderedGroup<T> pinned;
            pinned.groupSortValue = SortValue(PinnedOxleGridGroup<T>::pinnedKey);
            pinned.isPinned = true;
            OxleGridRenderedSubgroup<T> only;
            only.groupSortValue = pinned.groupSortValue;
            for (int i = 0; i < inputs_.pinnedItems.size(); ++i) only.items.append(itemCount + i);
            pinned.subgroups.append(std::move(only));
            renderedGroups_.append(std::move(pinned));
        }

        const QList<int> sorted(order.begin(), order.end());
        std::vector<std::pair<SortValue, QList<int>>> groups;
        if (primary_) {
            const bool descending = inputs_.gridState.groupingSetting->isSortDescending;
            groups = oxleGridSplitByValues(sorted, descending, [&](int index) {
                return oxleGridDistinctValues(primary_->getAllGroupSortValues(inputs_.items.at(index)));
            });
        } else if (!sorted.isEmpty()) {
            groups.emplace_back(SortValue(), sorted);
        }

        // An item in several groups asks the secondary grouping once.
        std::vector<std::optional<QList<SortValue>>> secondaryValues(secondary_ ? itemCount : 0);
        for (auto& [value, members] : groups) {
            OxleGridRenderedGroup<T> group;
            group.group = primary_;
            group.groupSortValue = value;
            if (secondary_) {
                const auto subgroups = oxleGridSplitByValues(members, false, [&](int index) {
                    std::optional<QList<SortValue>>& cached = secondaryValues[static_cast<std::size_t>(index)];
                    if (!cached) {
                        cached = oxleGridDistinctValues(secondary_->getAllGroupSortValues(inputs_.items.at(index)));
                    }
                    return *cached;
                });
                for (const auto& [subValue, subMembers] : subgroups) {
                    group.subgroups.append(OxleGridRenderedSubgroup<T>{secondary_, subValue, subMembers});
                }
            } else {
                group.subgroups.append(OxleGridRenderedSubgroup<T>{nullptr, value, std::move(members)});
            }
            renderedGroups_.append(std::move(group));
        }

        displayed_.clear();
        displayedKeys_.clear();
        for (const OxleGridRenderedGroup<T>& group : renderedGroups_) {
            for (const OxleGridRenderedSubgroup<T>& subgroup : group.subgroups) displayed_ += subgroup.items;
        }
        displayedKeys_.reserve(displayed_.size());
        for (const int index : displayed_) displayedKeys_.append(gridKey(item(index)));
    }

    void buildEntries() {
        entries_.clear();
        entries_.reserve(static_cast<std::size_t>(displayed_.size() + renderedGroups_.size()));
        int headers = 0;
        const QString pinnedPrefix = QStringLiteral("pinned_");
        for (int g = 0; g < renderedGroups_.size(); ++g) {
            const OxleGridRenderedGroup<T>& group = renderedGroups_.at(g);
            if (group.isPinned) {
                Entry header = headerEntry(g, -1, headers++, OxleGridCollapseKey{group.groupSortValue, std::nullopt},
                                           pinnedGroup_);
                entries_.push_back(header);
                if (header.isCollapsed) continue;
                for (const int index : group.subgroups.front().items) {
                    Entry& row = addRow(g, 0, index);
                    row.rowKey = pinnedPrefix + row.itemKey;
                    row.isPinned = true;
                }
                continue;
            }
            const bool hasHeader = group.group && group.group->isGroupingEnabled();
            if (hasHeader) {
                Entry header =
                    headerEntry(g, -1, headers++, OxleGridCollapseKey{group.groupSortValue, std::nullopt}, group.group);
                entries_.push_back(header);
                if (header.isCollapsed) continue;
            }
            const bool draggable = group.group && group.group->supportsDragAndDrop();
            for (int s = 0; s < group.subgroups.size(); ++s) {
                const OxleGridRenderedSubgroup<T>& subgroup = group.subgroups.at(s);
                if (subgroup.group) {
                    Entry header =
                        headerEntry(g, s, headers++, OxleGridCollapseKey{group.groupSortValue, subgroup.groupSortValue},
                                    subgroup.group);
                    header.headerStyleOverride = GroupHeaderStyle::small;
                    entries_.push_back(header);
                    if (header.isCollapsed) continue;
                }
                for (const int index : subgroup.items) {
                    Entry& row = addRow(g, s, index);
                    row.rowKey = row.itemKey;
                    row.isDragSource = draggable;
                }
            }
        }
    }

    Entry headerEntry(int group, int subgroup, int headerIndex, OxleGridCollapseKey key,
                      std::shared_ptr<Group> grouping) const {
        Entry header;
        header.kind = Entry::Kind::groupHeader;
        header.groupIndex = group;
        header.subgroupIndex = subgroup;
        header.headerIndex = headerIndex;
        header.isCollapsed = isCollapsed(key);
        header.collapseKey = std::move(key);
        header.isDragTarget = grouping->supportsDragAndDrop();
        header.grouping = std::move(grouping);
        return header;
    }

    // Built in place: a rebuild adds one per displayed row.
    Entry& addRow(int group, int subgroup, int index) {
        Entry& row = entries_.emplace_back();
        row.groupIndex = group;
        row.subgroupIndex = subgroup;
        row.itemIndex = index;
        row.itemKey = gridKey(item(index));
        return row;
    }

    OxleGridInputs<T> inputs_;
    std::shared_ptr<Group> primary_;
    std::shared_ptr<Group> secondary_;
    std::shared_ptr<PinnedOxleGridGroup<T>> pinnedGroup_ =
        std::make_shared<PinnedOxleGridGroup<T>>(defaultPinnedGroupInfo());
    QList<OxleGridRenderedGroup<T>> renderedGroups_;
    QList<int> displayed_;
    QStringList displayedKeys_;
    std::vector<Entry> entries_;
    QHash<OxleGridCollapseKey, bool> collapsed_;
    OxleGridRowChecks checks_;
};

// The handle a page gets from its grid: what the grid displays, which rows are checked, and
// the CSV export. It follows the grid's model as long as the grid lives; afterwards it reads
// empty.
template <class T>
class OxleGridController {
public:
    explicit OxleGridController(std::weak_ptr<const OxleGridModel<T>> model) : model_(std::move(model)) {}

    // A copy of the displayed items in display order, as of the last rebuild.
    QList<T> lastDisplayedItemsReadonly() const {
        const auto model = model_.lock();
        return model ? model->lastDisplayedItems() : QList<T>();
    }
    // A copy of the checked item keys.
    QSet<QString> checkedItemIdsReadonly() const {
        const auto model = model_.lock();
        return model ? model->checkedKeys() : QSet<QString>();
    }
    // The grid's CSV text (oxle_grid_csv.h).
    QString toCsv() const {
        const auto model = model_.lock();
        return model ? model->toCsv() : QString();
    }

private:
    std::weak_ptr<const OxleGridModel<T>> model_;
};

#include "mod_manager/homebrew_grid/oxle_grid_csv.h"
