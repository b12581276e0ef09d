#pragma once

// The data grid: the generic table of the mods page and of the viewers. Given a page's items,
// columns, groupings and persisted grid state it shows a pinned header row, then the pinned
// group, the groups and subgroups and their rows, with frozen columns and the configured scroll
// bars. The engine (sorting, grouping, checks, the entry list) is OxleGridModel; this widget lays
// the entries out and creates rows only for those in view, reusing them while they stay.
//
//     auto* grid = new OxleGrid<Ship>(props);       // builds at once
//     grid->setProps(changed);                       // new inputs: collapses, checks and scroll stay
//
// This header only declares the grid; its bodies are in oxle_grid_view_impl.h. An item type's
// grid is compiled once: the header of the item type's page declares
// `extern template class OxleGrid<Item>;` and one .cpp includes oxle_grid_view_impl.h and
// instantiates it (`template class OxleGrid<Item>;`).

#include "mod_manager/homebrew_grid/oxle_grid_model.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_view_base.h"
#include "mod_manager/homebrew_grid/ui/scrollbar_config.h"
#include "widgets/context_menu/context_menu.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct OxleGridRowLayout;

class DragHoverLabel;
class OxleGridFrozenHeaderRowView;
class OxleGridHeaderRowView;
class ProviderContainer;
struct OxleGridHeaderInputs;

// The inputs of a grid.
template <OxleGridItem T>
struct OxleGridProps {
    // The items to show; none entries are skipped.
    QList<std::optional<T>> items;
    // The items to show, used instead of `items` when given: the grid keeps this list as it is
    // (shared, not copied item by item), so a page hands its filtered list of thousands of large
    // records at the cost of a reference.
    std::optional<QList<T>> sharedItems;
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
    // Keys of items that compare equal to their last version but whose rows show something new
    // (what the cells read besides the item changed for them alone): while the rows revision
    // stays, only these rows are built again.
    QSet<QString> changedItemKeys;
    // What the group headers show besides their group's items and the inputs the rows revision
    // covers (an outside input of their overlays): while both revisions and the grid state stay,
    // a header whose group holds the same rows is kept instead of built again. None: every new
    // input builds the headers in view again.
    std::optional<std::uint64_t> headersRevision;
    // From this many items on, a new list given while the grid is in sight with the same grid
    // state is ordered (sorted, grouped, its entries listed) on our pool: the rows shown stay
    // until the order arrives, and an order that a newer one replaced meanwhile never shows. The
    // columns' sort values and the groupings' values are then read on the pool, so they must
    // read nothing but the item and what they hold themselves. None: always at once.
    std::optional<qsizetype> ordersInBackgroundFrom;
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

    explicit OxleGrid(OxleGridProps<T> props, QWidget* parent = nullptr);

    // New inputs: everything is recomputed; collapsed groups, checks, the anchor and the scroll
    // positions carry over.
    void setProps(OxleGridProps<T> props);
    const OxleGridProps<T>& props() const { return props_; }
    const OxleGridModel<T>& model() const { return *model_; }
    OxleGridController<T> controller() const { return OxleGridController<T>(model_); }
    OxleGridHeaderRowView* header() const { return headerRow_; }
    // The label the drag badge and the drop targets share.
    DragHoverLabel* dragHoverLabel() const { return dragHoverLabel_; }

private:
    void rebuild();
    OxleGridInputs<T> modelInputs() const;
    bool ordersInBackground(const OxleGridInputs<T>& inputs) const;
    // The model's order, on our pool; shown when it arrives unless a newer rebuild came first.
    QCoro::Task<> orderInBackground(OxleGridInputs<T> inputs);
    // After the model took its new order: the rows, the headers and the entry list follow it.
    // `identities`: the item rows' line identities, made with the order.
    void showOrder(qint64 spentNs, const QVector<QString>* identities = nullptr);
    OxleGridHeaderInputs headerInputs() const;
    void followShownWidths();
    // The entry list again (after a check or a collapse): rows whose look did not change stay.
    // `spentNs`: the time this turn already spent on the change (see OxleGridScrollView).
    void refreshEntries(qint64 spentNs = 0, const QVector<QString>* identities = nullptr);
    // Before new inputs reach the model: whether the rows in view may stay, and which items
    // changed under their key since their row may have been built.
    void noteRowChanges();
    // A failing entry shows "Incoherent screaming" in its place; the others are unaffected.
    QWidget* buildEntry(int index);
    QWidget* buildItemRow(const Entry& entry);
    // The items of a top-level group, made once per entry list.
    const QList<T>& groupItems(int groupIndex);
    QWidget* buildGroupHeader(const Entry& entry);
    QWidget* buildGroupHeaderView(const Entry& entry);
    void setCollapsed(const OxleGridCollapseKey& key, bool collapsed);
    void onRowTap(const T& item, const QString& itemKey, bool pinned, Qt::KeyboardModifiers keys);
    void firstFrameDrawn() override;

    OxleGridProps<T> props_;
    std::shared_ptr<OxleGridModel<T>> model_;
    DragHoverLabel* dragHoverLabel_;
    OxleGridHeaderRowView* headerRow_ = nullptr;
    OxleGridFrozenHeaderRowView* frozenHeaderRow_ = nullptr;
    QList<T> allItems_;
    QHash<int, QList<T>> groupItems_;
    double frozenBlockWidth_ = 0;
    // The cells' layout of every item row, worked out again on each rebuild.
    std::shared_ptr<const OxleGridRowLayout> rowLayout_;
    // While rows are kept: the item each key's rows were built from, and those rows. Only keys
    // with a row that may still show are kept and compared with new inputs: a list of thousands
    // then costs a look-up per item, not a comparison (nor a copy) of each.
    struct SeenItem {
        T item;
        QList<QPointer<QWidget>> rows;
    };
    QHash<QString, SeenItem> seenItems_;
    // Counts rebuilds: an order from our pool shows only while it is the newest one asked for.
    std::uint64_t orderGeneration_ = 0;
    // Lets go of a key's item as its last row goes (scrolled away, filtered out), so that the
    // items of rows scrolled past are not all freed at once at the next rebuild, a stall of
    // tens of milliseconds on a long list. Declared after `seenItems_`: destroyed first, it
    // ends those connections before the rows go with the grid.
    QObject seenRowsWatch_;
    void forgetSeenRow(const QString& key, const QObject* row);
};
