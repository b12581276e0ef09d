/*
 * Turns a page's props into an ordered model, the model's entries into lines of the scroll view,
 * and a line into a widget when the scroll view asks for it. New props are ordered either at once
 * or on the background pool; both ways note the changed rows, give the model its order and end in
 * showOrder, which updates the headers and lists the entries. Checks and collapses skip the
 * ordering and only list the entries again. The recorded items tie rows to what they were built
 * from, so that new props can tell which rows are out of date.
 */
#pragma once

// The bodies of OxleGrid<T> (oxle_grid_view.h). Included only where a grid is instantiated: the
// one .cpp of an item type that pages use (`template class OxleGrid<Item>;`), and the tests,
// benchmarks and gallery with item types of their own.

#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"

#include "mod_manager/homebrew_grid/oxle_grid_csv.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_drag.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_group_row.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_view.h"
#include "utils/background_pool.h"
#include "utils/state/provider_container.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <stdexcept>
#include <string>
#include <utility>

template <OxleGridItem T>
OxleGrid<T>::OxleGrid(OxleGridProps<T> props, QWidget* parent)
    : OxleGridViewBase(parent), props_(std::move(props)), model_(std::make_shared<OxleGridModel<T>>()),
      dragHoverLabel_(new DragHoverLabel(this)) {
    // Both builders have to run before this call returns: they set the header pointers, and the
    // connect below already uses one of them.
    setHeaderArea(
        [this](QWidget* parent) {
            return headerRow_ = new OxleGridHeaderRowView(headerInputs(), props_.state, parent);
        },
        [this](QWidget* parent) {
            return frozenHeaderRow_ = new OxleGridFrozenHeaderRowView(headerInputs(), props_.state, parent);
        });
    // While a divider is dragged the rows follow the widths the header shows; the state
    // comes when the header writes it.
    QObject::connect(headerRow_, &OxleGridHeaderRowView::resized, this, [this] { followShownWidths(); });
    // Comes last, because showing an order hands new inputs to both header rows.
    rebuild();
}

template <OxleGridItem T>
void OxleGrid<T>::setProps(OxleGridProps<T> props) {
    // The model still holds the previous grid state after this, which is what ordersInBackground
    // compares the new inputs with.
    props_ = std::move(props);
    rebuild();
}

template <OxleGridItem T>
void OxleGrid<T>::rebuild() {
    QElapsedTimer spent;
    spent.start();
    // An order still on its way is out of date.
    ++orderGeneration_;
    OxleGridInputs<T> inputs = modelInputs();
    if (ordersInBackground(inputs)) {
        // The returned task can be dropped: a QCoro task starts at once, runs within this call up
        // to its first suspension and then goes on by itself. Until it resumes, the model and the
        // rows stay as they are.
        orderInBackground(std::move(inputs));
        return;
    }
    countRebuild();
    noteRowChanges();
    model_->rebuild(std::move(inputs));
    showOrder(spent.nsecsElapsed());
}

template <OxleGridItem T>
OxleGridInputs<T> OxleGrid<T>::modelInputs() const {
    OxleGridInputs<T> inputs;
    if (props_.sharedItems) {
        inputs.items = *props_.sharedItems;
    } else {
        inputs.items.reserve(props_.items.size());
        for (const std::optional<T>& item : std::as_const(props_.items)) {
            // The list handed to the model has no gaps: from A, none, B it gets B at index 1, so
            // positions in props_.items are not positions in the model.
            if (item) inputs.items.append(*item);
        }
    }
    inputs.columns = props_.columns;
    inputs.groups = props_.groups;
    inputs.gridState = props_.gridState;
    inputs.defaultSortField = props_.defaultSortField;
    inputs.itemComparator = props_.itemComparator;
    inputs.pinnedItems = props_.pinnedItems;
    inputs.pinnedGroupInfo = props_.pinnedGroupInfo;
    return inputs;
}

// The threshold is inclusive: with 1000 given, 999 items are ordered at once and 1000 may go to
// the pool. Without a threshold nothing does.
template <OxleGridItem T>
bool OxleGrid<T>::ordersInBackground(const OxleGridInputs<T>& inputs) const {
    // A changed grid state (a sort, a grouping, the columns) shows at once, and so does the list
    // of a grid coming into sight: its next frame shows it whole. Until the order arrives the
    // rows in view are built with the layout of the grid state they were shown with.
    return props_.ordersInBackgroundFrom && inputs.items.size() >= *props_.ordersInBackgroundFrom &&
           drawnSinceShown() && inputs.gridState == model_->gridState();
}

// A model ordered on our pool, with the line identities of its item rows (empty for a header),
// which read nothing of the grid either.
template <class T>
struct OxleGridOrdered {
    OxleGridModel<T> model;
    // Runs parallel to the model's entries, headers included, because refreshEntries looks an
    // identity up by the index of its entry.
    QVector<QString> identities;
};

// `model` rebuilt from `inputs` on our pool.
template <class T>
QFuture<std::shared_ptr<OxleGridOrdered<T>>> orderedOnPool(OxleGridModel<T> model, OxleGridInputs<T> inputs) {
    // Model and inputs are moved into the job, which captures nothing of the grid. The lambda is
    // mutable because its body moves both on; from const captures those moves would be copies.
    return QtConcurrent::run(&backgroundPool(), [model = std::move(model), inputs = std::move(inputs)]() mutable {
        // Held by a shared pointer, so that passing the result through the future copies a pointer
        // and not a model with its entries.
        auto ordered = std::make_shared<OxleGridOrdered<T>>(OxleGridOrdered<T>{std::move(model), {}});
        ordered->model.rebuild(std::move(inputs));
        const std::vector<OxleGridEntry<T>>& entries = ordered->model.entries();
        ordered->identities.reserve(qsizetype(entries.size()));
        for (const OxleGridEntry<T>& entry : entries) {
            if (entry.isGroupHeader()) {
                ordered->identities.append(QString());
                continue;
            }
            // Uses the same row key and group values that refreshEntries passes to
            // itemRowEntryLine. Keep the two in step, or a row's identity would depend on where it
            // was ordered.
            const OxleGridRenderedGroup<T>& group = ordered->model.renderedGroups().at(entry.groupIndex);
            ordered->identities.append(OxleGridViewBase::itemRowIdentity(
                entry.rowKey, group.groupSortValue, group.subgroups.at(entry.subgroupIndex).groupSortValue));
        }
        return ordered;
    });
}

template <OxleGridItem T>
QCoro::Task<> OxleGrid<T>::orderInBackground(OxleGridInputs<T> inputs) {
    // Copied before the wait, to be compared with the member after it.
    const std::uint64_t generation = orderGeneration_;
    // The grid may be deleted while the coroutine waits, so no member may be touched after the
    // await until this pointer has been tested.
    const QPointer<OxleGrid<T>> self(this);
    // The default label is read in the language shown, here.
    if (!inputs.pinnedGroupInfo) inputs.pinnedGroupInfo = defaultPinnedGroupInfo();
    // Lives in the coroutine's frame, so it lasts across the await until the coroutine ends.
    // Without a container, or with a retired one, it stays empty.
    std::optional<ProviderComputationHold> hold;
    if (props_.state != nullptr && !props_.state->isRetired()) hold.emplace(props_.state->holdWhileRunning());
    // Made outside the awaited expression: GCC 12 mishandles the lifetime of a temporary that
    // holds state there (a lambda's captures get destroyed twice).
    const QFuture<std::shared_ptr<OxleGridOrdered<T>>> ordering =
        orderedOnPool(model_->orderingCopy(), std::move(inputs));
    const std::shared_ptr<OxleGridOrdered<T>> ordered = co_await ordering;
    // The pointer is tested first, as the counter of a deleted grid must not be read. When orders
    // 4 and 5 are both under way, order 4 finds the counter at 5 and ends without showing.
    if (self == nullptr || generation != orderGeneration_) co_return;
    QElapsedTimer spent;
    // Started after the await, so the time on the pool is not counted as spent in this turn.
    spent.start();
    countRebuild();
    noteRowChanges();
    const bool relisted = model_->adoptOrder(ordered->model);
    // The identities fit only the entry list made on the pool. When adopting the order listed the
    // entries again, they are dropped and each line is made without one.
    showOrder(spent.nsecsElapsed(), relisted ? nullptr : &ordered->identities);
    // The order shown before is freed on our pool: thousands of entries take a while.
    auto replaced = std::make_shared<OxleGridOrdered<T>>(std::move(*ordered));
    // The job's body is empty: releasing the capture is its work. The future may still share the
    // old result object, so its contents were moved into a new one that the job alone owns.
    static_cast<void>(QtConcurrent::run(&backgroundPool(), [replaced = std::move(replaced)] {}));
}

// The shared end of both ways to order. The items, the frozen width and the row layout must be set
// before refreshEntries, because building a row or a group header reads them.
template <OxleGridItem T>
void OxleGrid<T>::showOrder(qint64 spentNs, const QVector<QString>* identities) {
    QElapsedTimer spent;
    spent.start();
    allItems_ = model_->inputs().items;
    frozenBlockWidth_ = props_.gridState.frozenBlockWidth(props_.columns);
    // A new object each time, not a change in place, since rows built earlier were handed the
    // previous one.
    rowLayout_ = std::make_shared<const OxleGridRowLayout>(OxleGridRowLayout::of(props_.columns, props_.gridState));
    scrollView()->setScrollbarConfig(props_.scrollbarConfig);
    // Rounded, not cut off: a content width of 299.6 becomes 300.
    scrollView()->setContentWidth(int(std::lround(model_->contentWidth())));
    headerRow_->setInputs(headerInputs());
    frozenHeaderRow_->setInputs(headerInputs());
    setFrozenHeaderWidth(frozenBlockWidth_);
    refreshEntries(spentNs + spent.nsecsElapsed(), identities);
}

// Reads the props and not the model, as the constructor needs these inputs before the model's
// first rebuild.
template <OxleGridItem T>
OxleGridHeaderInputs OxleGrid<T>::headerInputs() const {
    return OxleGridHeaderInputs{props_.gridState,
                                props_.updateGridState,
                                oxleGridColumnHeaders(props_.columns),
                                oxleGridGroupChoices(props_.groups),
                                props_.defaultSortField,
                                props_.columnMenuEntries};
}

// Works from the state the header shows, because props_.gridState keeps the old widths until the
// page hands in a new state. Neither the model's order nor the entry list is touched.
template <OxleGridItem T>
void OxleGrid<T>::followShownWidths() {
    const OxleGridState shown = headerRow_->shownGridState();
    QHash<QString, int> widths;
    const QHash<QString, double> shownWidths = headerRow_->shownWidths();
    for (auto it = shownWidths.cbegin(); it != shownWidths.cend(); ++it) widths.insert(it.key(), int(std::lround(*it)));
    // The frozen and the full width come from the same shown state, so both follow the drag.
    // Frozen columns of 100 and 50 make a block of 100 + 50 + 16 + 2 * 8 = 182.
    applyLiveColumnWidths(widths, shown.frozenBlockWidth(props_.columns),
                          int(std::lround(OxleGridModel<T>::contentWidth(shown, props_.columns))));
}

template <OxleGridItem T>
void OxleGrid<T>::refreshEntries(qint64 spentNs, const QVector<QString>* identities) {
    QElapsedTimer describing;
    describing.start();
    // The lists are cached by group index, and after a new listing the same index may stand for
    // another group.
    groupItems_.clear();
    const std::vector<Entry>& entries = model_->entries();
    // Identities are matched by index alone, so a list of another length cannot belong to these
    // entries and is ignored.
    if (identities != nullptr && std::size_t(identities->size()) != entries.size()) identities = nullptr;
    const bool anyHeader =
        std::any_of(entries.cbegin(), entries.cend(), [](const Entry& entry) { return entry.isGroupHeader(); });
    QVector<OxleGridScrollView::Entry> described;
    described.reserve(int(entries.size()));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        // For an item row the style is only a filler; the code below uses it for headers alone.
        const GroupHeaderStyle style = entry.isGroupHeader() ? model_->headerStyleFor(entry) : GroupHeaderStyle::small;
        OxleGridScrollView::Entry line;
        if (entry.isGroupHeader()) {
            // Stays 0 without a headers revision, which also saves collecting the keys of each
            // header's items.
            std::size_t contents = 0;
            if (props_.headersRevision) {
                QStringList keys;
                for (const int index : model_->headerItemIndices(entry)) keys.append(gridKey(model_->item(index)));
                // Made from the item keys and the style, so a header whose group gained or lost a
                // row can be told from the one built before, although its collapse key is the
                // same.
                contents = headerContentsKey(keys, int(style));
            }
            line = groupHeaderEntryLine(entry.collapseKey, entry.isCollapsed, entry.headerIndex,
                                        OxleGridModel<T>::headerHeightFor(style), contents);
        } else {
            const OxleGridRenderedGroup<T>& group = model_->renderedGroups().at(entry.groupIndex);
            line = itemRowEntryLine(entry.rowKey, entry.itemKey, group.groupSortValue,
                                    group.subgroups.at(entry.subgroupIndex).groupSortValue, entry.isDragSource,
                                    model_->isChecked(entry.itemKey),
                                    identities != nullptr ? identities->at(qsizetype(index)) : QString());
        }
        // A fixed height applies to item rows only; a header keeps the height of its style. With
        // 32.5 given, rows become 33 high.
        if (props_.rowHeight) {
            const int rowHeight = int(std::lround(*props_.rowHeight));
            line.height = anyHeader && entry.isGroupHeader() ? OxleGridModel<T>::headerHeightFor(style) : rowHeight;
        }
        described.append(std::move(line));
    }
    // The callback receives an index into the model's current entries. Whatever changes those
    // entries must therefore be followed by a new call, or an index could reach the wrong one.
    scrollView()->setEntries(
        std::move(described), [this](int index) { return buildEntry(index); }, spentNs + describing.nsecsElapsed());
}

// Has to run before the entries are listed again, because that listing decides which rows stay. It
// reads the props directly, so it does not depend on what the model holds at that moment.
template <OxleGridItem T>
void OxleGrid<T>::noteRowChanges() {
    // The headers revision counts only together with a rows revision; alone it is passed on as
    // none.
    const bool keep = beginRowChanges(std::equality_comparable<T>, props_.rowsRevision, props_.gridState,
                                      props_.rowsRevision ? props_.headersRevision : std::nullopt);
    // When rows are not kept there is nothing to compare. buildItemRow records the items again as
    // it builds the new rows.
    if (!keep) seenItems_.clear();
    if constexpr (std::equality_comparable<T>) {
        if (!keep) return;
        // Rows deleted since (scrolled away, filtered out) no longer need their item.
        for (auto seen = seenItems_.begin(); seen != seenItems_.end();) {
            seen->rows.removeIf([](const QPointer<QWidget>& row) { return row.isNull(); });
            // Erasing yields the next position itself, which is why the loop has no step of its
            // own.
            seen = seen->rows.isEmpty() ? seenItems_.erase(seen) : std::next(seen);
        }
        const auto note = [this](const T& item) {
            const QString key = gridKey(item);
            const auto seen = seenItems_.find(key);
            // Only items with a recorded row are compared. Storing the new item below makes the
            // next inputs compare with the latest one, and an equal copy of it met later, in the
            // pinned list for example, is not noted twice.
            if (seen == seenItems_.end() || seen->item == item) return;
            noteItemChanged(key);
            seen->item = item;
        };
        // Without a recorded row the whole list is skipped, so not even its keys are worked out.
        if (!seenItems_.isEmpty()) {
            if (props_.sharedItems) {
                for (const T& item : std::as_const(*props_.sharedItems)) note(item);
            } else {
                for (const std::optional<T>& item : std::as_const(props_.items)) {
                    if (item) note(*item);
                }
            }
            for (const T& item : std::as_const(props_.pinnedItems)) note(item);
        }
        // These items compare equal to their recorded version, so the comparison above passes over
        // them.
        for (const QString& key : props_.changedItemKeys) noteItemChanged(key);
    }
}

template <OxleGridItem T>
QWidget* OxleGrid<T>::buildEntry(int index) {
    try {
        const std::vector<Entry>& entries = model_->entries();
        // A bad index goes the same way as a failed build: it is thrown with a text such as "entry
        // 7 of 5" and caught below.
        if (index < 0 || std::size_t(index) >= entries.size()) {
            throw std::out_of_range("entry " + std::to_string(index) + " of " + std::to_string(entries.size()));
        }
        const Entry& entry = entries.at(std::size_t(index));
        return entry.isGroupHeader() ? buildGroupHeader(entry) : buildItemRow(entry);
    } catch (...) {
        return buildFailedGridEntry(std::current_exception());
    }
}

template <OxleGridItem T>
QWidget* OxleGrid<T>::buildItemRow(const Entry& entry) {
    const T& item = model_->item(entry.itemIndex);
    // Holds copies of the item and the key, because the entry is a reference into the model's
    // list, which a later order replaces while this row may stay.
    auto onTap = [this, item, itemKey = entry.itemKey, pinned = entry.isPinned](Qt::KeyboardModifiers keys) {
        onRowTap(item, itemKey, pinned, keys);
    };
    auto* row = new OxleGridRowView<T>(item, model_->isChecked(entry.itemKey), std::move(onTap), props_.columns,
                                       props_.rowBuilder, rowLayout_, scrollView()->horizontal(), entry.rowKey,
                                       scrollView()->entryParent());
    // Dragging moves items between groups, so a row takes part only when there is a primary
    // grouping.
    if (entry.isDragSource && model_->primaryGrouping()) {
        // A row belongs to its top-level group for dragging and dropping, also inside a
        // subgroup.
        makeOxleGridRowDraggable<T>(
            row, model_->primaryGrouping(), entry.itemKey, groupItems(entry.groupIndex), allItems_,
            [model = std::weak_ptr<OxleGridModel<T>>(model_), key = entry.itemKey] {
                // The row holds the model weakly and does not keep it alive. Should the model be
                // gone, the drag carries just this row's own key.
                const auto alive = model.lock();
                return alive ? alive->draggedKeys(key) : QStringList{key};
            },
            dragHoverLabel_, props_.state, dropValueOf(model_->renderedGroups().at(entry.groupIndex).groupSortValue));
    }
    if constexpr (std::equality_comparable<T>) {
        if (props_.rowsRevision) {
            auto seen = seenItems_.find(entry.itemKey);
            if (seen == seenItems_.end()) {
                seen = seenItems_.insert(entry.itemKey, SeenItem{item, {}});
            } else {
                // The row just built shows this item, so this is the one the next inputs must be
                // compared with.
                seen->item = item;
            }
            // One key can have several rows, since a pinned item is shown again among its group's
            // rows. The pointers are guarded because rows can be deleted elsewhere.
            seen->rows.append(QPointer<QWidget>(row));
            QObject::connect(row, &QObject::destroyed, &seenRowsWatch_,
                             [this, key = entry.itemKey](QObject* gone) { forgetSeenRow(key, gone); });
        }
    }
    return row;
}

template <OxleGridItem T>
void OxleGrid<T>::forgetSeenRow(const QString& key, const QObject* row) {
    const auto seen = seenItems_.find(key);
    // The key may be gone already: noteRowChanges clears the whole record when rows are not kept,
    // and the old rows are destroyed afterwards.
    if (seen == seenItems_.end()) return;
    // A widget's destroyed signal comes before its guarded pointers are cleared.
    seen->rows.removeIf([row](const QPointer<QWidget>& kept) { return kept.isNull() || kept.data() == row; });
    // The item goes only with its key's last row; while another row still shows it, it is needed
    // for comparison.
    if (seen->rows.isEmpty()) seenItems_.erase(seen);
}

template <OxleGridItem T>
const QList<T>& OxleGrid<T>::groupItems(int groupIndex) {
    auto found = groupItems_.find(groupIndex);
    if (found == groupItems_.end()) {
        // Filled on first use, so groups without a draggable row in view cost nothing. The
        // returned reference is good only until the next insertion or the next refreshEntries.
        found = groupItems_.insert(groupIndex, model_->itemsAt(model_->groupItemIndices(groupIndex)));
    }
    return *found;
}

template <OxleGridItem T>
QWidget* OxleGrid<T>::buildGroupHeader(const Entry& entry) {
    // With frozen columns the header is built twice from the same entry, as one widget cannot
    // stand in both the frozen and the scrolling part. At a frozen width of 0 there is no second
    // one.
    return groupHeaderLine(buildGroupHeaderView(entry), frozenBlockWidth_ > 0 ? buildGroupHeaderView(entry) : nullptr,
                           frozenBlockWidth_);
}

template <OxleGridItem T>
QWidget* OxleGrid<T>::buildGroupHeaderView(const Entry& entry) {
    const OxleGridRenderedGroup<T>& group = model_->renderedGroups().at(entry.groupIndex);
    OxleGridGroupRowInputs<T> inputs;
    inputs.grouping = entry.grouping;
    inputs.items = model_->itemsAt(model_->headerItemIndices(entry));
    inputs.isCollapsed = entry.isCollapsed;
    inputs.headerIndex = entry.headerIndex;
    // Holds a copy of the key, as collapsing lists the entries anew while this header may still
    // exist.
    inputs.onCollapse = [this, key = entry.collapseKey](bool collapsed) { setCollapsed(key, collapsed); };
    inputs.columns = props_.columns;
    inputs.gridState = props_.gridState;
    inputs.updateGridState = props_.updateGridState;
    // The pinned group gets the page's menu entries but neither the grouping choices nor a sort
    // value; those stay empty in its inputs.
    if (group.isPinned) {
        inputs.extraMenuEntries = props_.pinnedGroupMenuEntries;
    } else {
        inputs.groups = props_.groups;
        // A negative subgroup index marks the header of a top-level group, which takes the group's
        // own value.
        const SortValue& value =
            entry.subgroupIndex >= 0 ? group.subgroups.at(entry.subgroupIndex).groupSortValue : group.groupSortValue;
        // Only a comparable value: the group whose value is none is named from its first item.
        if (!value.isNone()) inputs.groupSortValue = value;
    }
    inputs.headerStyleOverride = entry.headerStyleOverride;
    inputs.state = props_.state;
    QWidget* header = OxleGridGroupRowView<T>::build(inputs);
    // The wrapper takes the header's place and is what the caller receives.
    if (entry.isDragTarget) {
        header = wrapOxleGridGroupHeaderAsDropTarget<T>(header, entry.grouping, inputs.items, dragHoverLabel_,
                                                        props_.state, inputs.groupSortValue);
    }
    return header;
}

// The order of the items stands, so nothing is sorted again; only the entry list is made anew.
template <OxleGridItem T>
void OxleGrid<T>::setCollapsed(const OxleGridCollapseKey& key, bool collapsed) {
    model_->setCollapsed(key, collapsed);
    refreshEntries();
}

template <OxleGridItem T>
void OxleGrid<T>::onRowTap(const T& item, const QString& itemKey, bool pinned, Qt::KeyboardModifiers keys) {
    // A click on a pinned row ends here whatever keys are held, so it never changes the checks.
    if (pinned) {
        if (props_.onRowSelected) props_.onRowSelected(item);
        return;
    }
    const RowCheckModifiers modifiers{keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier)};
    // A plain click shows the item first (the page may give new inputs from there), then
    // clears the checks.
    const bool plain = !modifiers.shift && !modifiers.ctrl;
    if (plain && props_.selectedItem && props_.onRowSelected) props_.onRowSelected(item);
    // The selected item is read after onRowSelected has run, so it comes from the new inputs if
    // the page set some during that call.
    model_->onRowCheck(itemKey, modifiers, props_.selectedItem.has_value());
    refreshEntries();
}

// Reads the props at the time of the first frame, so a callback replaced through setProps before
// then is the one that runs.
template <OxleGridItem T>
void OxleGrid<T>::firstFrameDrawn() {
    if (props_.onLoaded) props_.onLoaded(controller());
}
