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
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_view.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_view_base.h"
#include "mod_manager/homebrew_grid/ui/scrollbar_config.h"
#include "widgets/context_menu/context_menu.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QList>

#include <cmath>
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
        : OxleGridViewBase(parent), props_(std::move(props)), model_(std::make_shared<OxleGridModel<T>>()) {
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

private:
    void rebuild() {
        ++generation_;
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

        frozenBlockWidth_ = props_.gridState.frozenBlockWidth(props_.columns);
        scrollView()->setScrollbarConfig(props_.scrollbarConfig);
        scrollView()->setContentWidth(int(std::lround(model_->contentWidth())));
        setHeaderArea(buildHeaderRow(false), frozenBlockWidth_ > 0 ? buildHeaderRow(true) : nullptr, frozenBlockWidth_);
        refreshEntries();
    }

    // The entry list again (after a check or a collapse): rows whose look did not change stay.
    void refreshEntries() {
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
                line.stamp = qHashMulti(generation_, 1, entry.isCollapsed, entry.headerIndex);
                line.estimatedHeight = OxleGridModel<T>::headerHeightFor(style);
            } else {
                const OxleGridRenderedGroup<T>& group = model_->renderedGroups().at(entry.groupIndex);
                line.identity = entry.rowKey + QLatin1Char('\x1f') + group.groupSortValue.toString() +
                                QLatin1Char('\x1f') + group.subgroups.at(entry.subgroupIndex).groupSortValue.toString();
                line.stamp = qHashMulti(generation_, 2, model_->isChecked(entry.itemKey));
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
        return new OxleGridRowView<T>(item, model_->isChecked(entry.itemKey), std::move(onTap), props_.columns,
                                      props_.rowBuilder, props_.gridState, scrollView()->horizontal(), entry.rowKey);
    }

    QWidget* buildGroupHeader(const Entry& entry) {
        return groupHeaderLine(buildGroupHeaderView(entry), frozenBlockWidth_ > 0 ? buildGroupHeaderView(entry) : nullptr,
                               frozenBlockWidth_);
    }

    // Until the header views exist: the group's name and count, collapsing on a click.
    QWidget* buildGroupHeaderView(const Entry& entry) {
        const QList<int> indices = model_->headerItemIndices(entry);
        const OxleGridRenderedGroup<T>& group = model_->renderedGroups().at(entry.groupIndex);
        const SortValue value = entry.subgroupIndex >= 0 ? group.subgroups.at(entry.subgroupIndex).groupSortValue
                                                         : group.groupSortValue;
        const QString name = indices.isEmpty() ? QString() : entry.grouping->getGroupName(model_->item(indices.front()), value);
        auto* label = new QLabel(QStringLiteral("%1 %2 (%3)")
                                     .arg(entry.isCollapsed ? QStringLiteral("\u25B8") : QStringLiteral("\u25BE"),
                                          name.trimmed())
                                     .arg(indices.size()));
        label->setObjectName(QStringLiteral("oxleGridGroupHeader"));
        label->setContentsMargins(16, 0, 0, 0);
        label->setCursor(Qt::PointingHandCursor);
        const OxleGridCollapseKey key = entry.collapseKey;
        const bool collapsed = entry.isCollapsed;
        struct Clicks final : QObject {
            std::function<void()> onClick;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::MouseButtonRelease) onClick();
                return false;
            }
        };
        auto* clicks = new Clicks;
        clicks->setParent(label);
        clicks->onClick = [this, key, collapsed] { setCollapsed(key, !collapsed); };
        label->installEventFilter(clicks);
        return label;
    }

    QWidget* buildHeaderRow(bool frozen) {
        auto* row = new QWidget;
        const QList<OxleGridColumnEntry> shown = frozen ? props_.gridState.frozenVisibleColumns(props_.columns)
                                                        : props_.gridState.sortedVisibleColumns(props_.columns);
        int x = 16;
        for (const OxleGridColumnEntry& entry : shown) {
            QString name = entry.key;
            for (const OxleGridColumn<T>& column : props_.columns) {
                if (column.key == entry.key) name = column.name;
            }
            auto* title = new QLabel(name, row);
            title->setGeometry(x, 0, int(entry.state.width), OxleGridScrollView::headerHeight);
            x += int(entry.state.width) + 8;
        }
        row->setMinimumHeight(OxleGridScrollView::headerHeight);
        return row;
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
    double frozenBlockWidth_ = 0;
    std::uint64_t generation_ = 0;
};
