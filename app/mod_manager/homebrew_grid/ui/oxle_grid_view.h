#pragma once

// The data grid: the generic table of the mods page and of the viewers. Given a page's items,
// columns, groupings and persisted grid state it shows a pinned header row, then the pinned
// group, the groups and subgroups and their rows, with frozen columns and the configured scroll
// bars. The engine (sorting, grouping, checks, the entry list) is OxleGridModel; this widget lays
// the entries out and creates rows only for those in view, reusing them while they stay.
//
//     auto* grid = new OxleGrid<Ship>(props);       // builds at once
//     grid->setProps(changed);                       // new inputs: collapses, checks and scroll stay

#include "mod_manager/homebrew_grid/oxle_grid_model.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_drag.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_group_row.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_view.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_view_base.h"
#include "mod_manager/homebrew_grid/ui/scrollbar_config.h"
#include "widgets/context_menu/context_menu.h"

#include <QEvent>
#include <QHash>
#include <QList>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>

class ProviderContainer;

// The inputs of a grid.
template <OxleGridItem T>
struct OxleGridProps {
    // The items to show; none entries are skipped.
    QList<std::optional<T>> items;
    // At least one.
    QList<OxleGridColumn<T>> columns;
    // The groupings the user can choose.
    QList<std::shared_ptr<OxleGridGroup<T>>> groups;
    OxleGridState gridState;
    // Used by the header and group header rows; the grid never changes the state itself.
    UpdateGridState updateGridState;
    // Wraps or replaces each item row; empty: the row as it is.
    OxleGridRowBuilder<T> rowBuilder;
    // Sorts when the state names no column, and breaks ties; none: the first column.
    std::optional<QString> defaultSortField;
    // Asked before any column; none or 0 means no opinion.
    std::function<std::optional<int>(const T&, const T&)> itemComparator;
    // A plain click on an item row while `selectedItem` is given, or any click on a pinned row.
    std::function<void(const T&)> onRowSelected;
    std::optional<T> selectedItem;
    // Called once, after the first frame, with the grid's controller.
    std::function<void(const OxleGridController<T>&)> onLoaded;
    // What the rows show besides their item, checks and hover (the columns' cells, the row
    // builder): while it stays the same, and the grid state too, new inputs keep the rows of equal
    // items instead of building them again (a search letter then builds only rows new to the
    // view). None: new inputs build every row in view again.
    std::optional<std::uint64_t> rowsRevision;
    // The height of every item row; none: each row takes its own height.
    std::optional<double> rowHeight;
    ScrollbarConfig scrollbarConfig;
    // Extra entries of a column's header menu, by column key.
    QHash<QString, ContextMenuEntries> columnMenuEntries;
    // Shown again in a pinned group on top.
    QList<T> pinnedItems;
    std::optional<PinnedGroupInfo> pinnedGroupInfo;
    ContextMenuEntries pinnedGroupMenuEntries;
    // The application's providers, handed to the groupings' hooks; null in tests.
    ProviderContainer* state = nullptr;
};

template <OxleGridItem T>
class OxleGrid final : public OxleGridViewBase {
public:
    using Entry = OxleGridEntry<T>;

    explicit OxleGrid(OxleGridProps<T> props, QWidget* parent = nullptr)
        : OxleGridViewBase(parent),
          props_(std::move(props)),
          model_(std::make_shared<OxleGridModel<T>>()),
          dragHoverLabel_(new DragHoverLabel(this)) {
        headerRow_ = new OxleGridHeaderRowView(headerInputs(), props_.state);
        frozenHeaderRow_ = new OxleGridFrozenHeaderRowView(headerInputs(), props_.state);
        setHeaderArea(headerRow_, frozenHeaderRow_);
        // While a divider is dragged the rows follow the widths the header shows; the state
        // comes when the header writes it.
        QObject::connect(headerRow_, &OxleGridHeaderRowView::resized, this, [this] { followShownWidths(); });
        rebuild();
    }

    // New inputs: everything is recomputed; collapsed groups, checks, the anchor and the scroll
    // positions carry over.
    void setProps(OxleGridProps<T> props) {
        props_ = std::move(props);
        rebuild();
    }
    const OxleGridProps<T>& props() const { return props_; }
    const OxleGridModel<T>& model() const { return *model_; }
    OxleGridController<T> controller() const { return OxleGridController<T>(model_); }
    OxleGridHeaderRowView* header() const { return headerRow_; }
    // The label the drag badge and the drop targets share.
    DragHoverLabel* dragHoverLabel() const { return dragHoverLabel_; }

private:
    void rebuild() {
        ++rebuilds_;
        noteRowChanges();
        OxleGridInputs<T> inputs;
        inputs.items.reserve(props_.items.size());
        for (const std::optional<T>& item : props_.items) {
            if (item) inputs.items.append(*item);
        }
        inputs.columns = props_.columns;
        inputs.groups = props_.groups;
        inputs.gridState = props_.gridState;
        inputs.defaultSortField = props_.defaultSortField;
        inputs.itemComparator = props_.itemComparator;
        inputs.pinnedItems = props_.pinnedItems;
        inputs.pinnedGroupInfo = props_.pinnedGroupInfo;
        model_->rebuild(std::move(inputs));

        allItems_ = model_->inputs().items;
        frozenBlockWidth_ = props_.gridState.frozenBlockWidth(props_.columns);
        scrollView()->setScrollbarConfig(props_.scrollbarConfig);
        scrollView()->setContentWidth(int(std::lround(model_->contentWidth())));
        headerRow_->setInputs(headerInputs());
        frozenHeaderRow_->setInputs(headerInputs());
        setFrozenHeaderWidth(frozenBlockWidth_);
        refreshEntries();
    }

    OxleGridHeaderInputs headerInputs() const {
        return OxleGridHeaderInputs{props_.gridState,
                                    props_.updateGridState,
                                    oxleGridColumnHeaders(props_.columns),
                                    oxleGridGroupChoices(props_.groups),
                                    props_.defaultSortField,
                                    props_.columnMenuEntries};
    }

    void followShownWidths() {
        const OxleGridState shown = headerRow_->shownGridState();
        QHash<QString, int> widths;
        const QHash<QString, double> shownWidths = headerRow_->shownWidths();
        for (auto it = shownWidths.cbegin(); it != shownWidths.cend(); ++it) widths.insert(it.key(), int(std::lround(*it)));
        applyLiveColumnWidths(widths, shown.frozenBlockWidth(props_.columns),
                              int(std::lround(OxleGridModel<T>::contentWidth(shown, props_.columns))));
    }

    // The entry list again (after a check or a collapse): rows whose look did not change stay.
    void refreshEntries() {
        groupItems_.clear();
        const std::vector<Entry>& entries = model_->entries();
        const bool anyHeader =
            std::any_of(entries.cbegin(), entries.cend(), [](const Entry& entry) { return entry.isGroupHeader(); });
        QVector<OxleGridScrollView::Entry> described;
        described.reserve(int(entries.size()));
        for (const Entry& entry : entries) {
            OxleGridScrollView::Entry line;
            const GroupHeaderStyle style = entry.isGroupHeader() ? model_->headerStyleFor(entry) : GroupHeaderStyle::small;
            if (entry.isGroupHeader()) {
                line.identity = QStringLiteral("header\x1f") + collapseKeyText(entry.collapseKey);
                // A header lists its group's items, which new inputs may change.
                line.stamp = qHashMulti(rebuilds_, 1, entry.isCollapsed, entry.headerIndex);
                line.estimatedHeight = OxleGridModel<T>::headerHeightFor(style);
            } else {
                const OxleGridRenderedGroup<T>& group = model_->renderedGroups().at(entry.groupIndex);
                line.identity = entry.rowKey + QLatin1Char('\x1f') + group.groupSortValue.toString() +
                                QLatin1Char('\x1f') + group.subgroups.at(entry.subgroupIndex).groupSortValue.toString();
                // A row that drags hands on its group's items, which new inputs may change.
                line.stamp = qHashMulti(entry.isDragSource ? rebuilds_ : generation_, 2, model_->isChecked(entry.itemKey),
                                        itemRevisions_.value(entry.itemKey));
                line.estimatedHeight = OxleGridRowParts::cellHeight;
            }
            if (props_.rowHeight) {
                const int rowHeight = int(std::lround(*props_.rowHeight));
                line.height = anyHeader && entry.isGroupHeader() ? OxleGridModel<T>::headerHeightFor(style) : rowHeight;
            }
            described.append(std::move(line));
        }
        scrollView()->setEntries(std::move(described), [this](int index) { return buildEntry(index); });
    }

    // Before new inputs reach the model: whether the rows in view may stay (the page's rows
    // revision and the grid state unchanged), and which items changed under their key since
    // their row may have been built.
    void noteRowChanges() {
        const bool keep = std::equality_comparable<T> && props_.rowsRevision && rowsRevision_ == props_.rowsRevision &&
                          rowsGridState_ == props_.gridState;
        rowsRevision_ = props_.rowsRevision;
        rowsGridState_ = props_.gridState;
        if (!keep) {
            ++generation_;
            itemRevisions_.clear();
            seenItems_.clear();
        }
        if constexpr (std::equality_comparable<T>) {
            if (!props_.rowsRevision) return;
            const auto note = [this, keep](const T& item) {
                const QString key = gridKey(item);
                const auto seen = seenItems_.find(key);
                if (seen == seenItems_.end()) {
                    seenItems_.insert(key, item);
                } else if (!(*seen == item)) {
                    if (keep) itemRevisions_.insert(key, rebuilds_);
                    *seen = item;
                }
            };
            for (const std::optional<T>& item : props_.items) {
                if (item) note(*item);
            }
            for (const T& item : props_.pinnedItems) note(item);
        }
    }

    static QString collapseKeyText(const OxleGridCollapseKey& key) {
        return key.groupKey.toString() + QLatin1Char('\x1f') +
               (key.subgroupKey ? QLatin1Char('+') + key.subgroupKey->toString() : QString());
    }

    // A failing entry shows "Incoherent screaming" in its place; the others are unaffected.
    QWidget* buildEntry(int index) {
        try {
            const std::vector<Entry>& entries = model_->entries();
            if (index < 0 || std::size_t(index) >= entries.size()) {
                throw std::out_of_range("entry " + std::to_string(index) + " of " + std::to_string(entries.size()));
            }
            const Entry& entry = entries.at(std::size_t(index));
            return entry.isGroupHeader() ? buildGroupHeader(entry) : buildItemRow(entry);
        } catch (...) {
            return buildFailedGridEntry(std::current_exception());
        }
    }

    QWidget* buildItemRow(const Entry& entry) {
        const T& item = model_->item(entry.itemIndex);
        auto onTap = [this, item, itemKey = entry.itemKey, pinned = entry.isPinned](Qt::KeyboardModifiers keys) {
            onRowTap(item, itemKey, pinned, keys);
        };
        auto* row = new OxleGridRowView<T>(item, model_->isChecked(entry.itemKey), std::move(onTap), props_.columns,
                                           props_.rowBuilder, props_.gridState, scrollView()->horizontal(), entry.rowKey,
                                           scrollView()->entryParent());
        if (entry.isDragSource && model_->primaryGrouping()) {
            // A row belongs to its top-level group for dragging and dropping, also inside a
            // subgroup.
            makeOxleGridRowDraggable<T>(
                row, model_->primaryGrouping(), entry.itemKey, groupItems(entry.groupIndex), allItems_,
                [model = std::weak_ptr<OxleGridModel<T>>(model_), key = entry.itemKey] {
                    const auto alive = model.lock();
                    return alive ? alive->draggedKeys(key) : QStringList{key};
                },
                dragHoverLabel_, props_.state, dropValueOf(model_->renderedGroups().at(entry.groupIndex).groupSortValue));
        }
        return row;
    }

    // The group a drop lands in, by its value; none (named from its first item) when it has none.
    static std::optional<SortValue> dropValueOf(const SortValue& value) {
        return value.isNone() ? std::nullopt : std::optional<SortValue>(value);
    }

    // The items of a top-level group, made once per entry list.
    const QList<T>& groupItems(int groupIndex) {
        auto found = groupItems_.find(groupIndex);
        if (found == groupItems_.end()) {
            found = groupItems_.insert(groupIndex, model_->itemsAt(model_->groupItemIndices(groupIndex)));
        }
        return *found;
    }

    QWidget* buildGroupHeader(const Entry& entry) {
        return groupHeaderLine(buildGroupHeaderView(entry), frozenBlockWidth_ > 0 ? buildGroupHeaderView(entry) : nullptr,
                               frozenBlockWidth_);
    }

    QWidget* buildGroupHeaderView(const Entry& entry) {
        const OxleGridRenderedGroup<T>& group = model_->renderedGroups().at(entry.groupIndex);
        OxleGridGroupRowInputs<T> inputs;
        inputs.grouping = entry.grouping;
        inputs.items = model_->itemsAt(model_->headerItemIndices(entry));
        inputs.isCollapsed = entry.isCollapsed;
        inputs.headerIndex = entry.headerIndex;
        inputs.onCollapse = [this, key = entry.collapseKey](bool collapsed) { setCollapsed(key, collapsed); };
        inputs.columns = props_.columns;
        inputs.gridState = props_.gridState;
        inputs.updateGridState = props_.updateGridState;
        if (group.isPinned) {
            inputs.extraMenuEntries = props_.pinnedGroupMenuEntries;
        } else {
            inputs.groups = props_.groups;
            const SortValue& value =
                entry.subgroupIndex >= 0 ? group.subgroups.at(entry.subgroupIndex).groupSortValue : group.groupSortValue;
            // Only a comparable value: the group whose value is none is named from its first item.
            if (!value.isNone()) inputs.groupSortValue = value;
        }
        inputs.headerStyleOverride = entry.headerStyleOverride;
        inputs.state = props_.state;
        QWidget* header = OxleGridGroupRowView<T>::build(inputs);
        if (entry.isDragTarget) {
            header = wrapOxleGridGroupHeaderAsDropTarget<T>(header, entry.grouping, inputs.items, dragHoverLabel_,
                                                            props_.state, inputs.groupSortValue);
        }
        return header;
    }

    void setCollapsed(const OxleGridCollapseKey& key, bool collapsed) {
        model_->setCollapsed(key, collapsed);
        refreshEntries();
    }

    void onRowTap(const T& item, const QString& itemKey, bool pinned, Qt::KeyboardModifiers keys) {
        if (pinned) {
            if (props_.onRowSelected) props_.onRowSelected(item);
            return;
        }
        const RowCheckModifiers modifiers{keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier)};
        // A plain click shows the item first (the page may give new inputs from there), then
        // clears the checks.
        const bool plain = !modifiers.shift && !modifiers.ctrl;
        if (plain && props_.selectedItem && props_.onRowSelected) props_.onRowSelected(item);
        model_->onRowCheck(itemKey, modifiers, props_.selectedItem.has_value());
        refreshEntries();
    }

    void firstFrameDrawn() override {
        if (props_.onLoaded) props_.onLoaded(controller());
    }

    OxleGridProps<T> props_;
    std::shared_ptr<OxleGridModel<T>> model_;
    DragHoverLabel* dragHoverLabel_;
    OxleGridHeaderRowView* headerRow_ = nullptr;
    OxleGridFrozenHeaderRowView* frozenHeaderRow_ = nullptr;
    QList<T> allItems_;
    QHash<int, QList<T>> groupItems_;
    double frozenBlockWidth_ = 0;
    // Changes when every row is to be built again.
    std::uint64_t generation_ = 0;
    std::uint64_t rebuilds_ = 0;
    std::optional<std::uint64_t> rowsRevision_;
    OxleGridState rowsGridState_;
    // While rows are kept: each key's item as last given, and the rebuild in which it last
    // changed.
    QHash<QString, T> seenItems_;
    QHash<QString, std::uint64_t> itemRevisions_;
};
