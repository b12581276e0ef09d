#pragma once

// The header row above each group and subgroup of a data grid, in its three styles, with its
// menu (Group By, Then By, Header Style) and the summary a grouping lays over it; and the
// wrapper that makes a header a drop target for dragged rows.

#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_drag.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"
#include "mod_tag_manager/models/category_icon.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/context_menu/context_menu_region.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class QLabel;
class TextHalyx;

// The heights the grid gives group header rows of each style.
int oxleGridGroupHeaderHeight(GroupHeaderStyle style);

// The style group headers are drawn in: a subgroup's own style (always a line), else the
// grouping setting's, else a line.
GroupHeaderStyle oxleGridGroupHeaderStyle(const OxleGridState& state, std::optional<GroupHeaderStyle> styleOverride);

// The menu of a group header after its extra entries: Group By and Then By (with two or more
// groupings) and Header Style.
ContextMenuEntries buildOxleGridGroupHeaderMenuEntries(const QList<OxleGridGroupChoice>& groups,
                                                      const OxleGridState& state,
                                                      const UpdateGridState& updateGridState);

// The drawn header: chevron, icon or colour square, the trimmed name with the item count, and
// for lines the divider after it. A click anywhere asks to flip the collapsed state.
class OxleGridGroupHeaderView : public QWidget {
    Q_OBJECT

public:
    struct Look {
        GroupHeaderStyle style = GroupHeaderStyle::small;
        QString name;
        int itemCount = 0;
        std::optional<CategoryIcon> icon;
        std::optional<QColor> color;
        bool isCollapsed = false;
    };

    // `overlay` (may be null) is laid over the content, `overlayLeft` from its start.
    OxleGridGroupHeaderView(Look look, std::function<void(bool collapsed)> onCollapse, QWidget* overlay = nullptr,
                            double overlayLeft = 0, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OxleGridGroupHeaderView)

    const Look& look() const { return look_; }
    QString shownText() const;
    QWidget* overlay() const { return overlay_; }
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect cardRect() const;
    QRect contentRect() const;
    void layOutParts();

    Look look_;
    std::function<void(bool)> onCollapse_;
    QLabel* chevron_ = nullptr;
    QWidget* mark_ = nullptr;
    TextHalyx* text_ = nullptr;
    QWidget* overlayBox_ = nullptr;
    QWidget* overlay_ = nullptr;
    double overlayLeft_ = 0;
    bool hovering_ = false;
    bool pressed_ = false;
};

// A group header that takes dropped rows: it accepts payloads of its grouping, keeps the hover
// label while a drag is over it and hands the keys to the grouping on drop. Tinted while an
// accepted drag is over it.
class DragTargetGroupHeader final : public QWidget {
    Q_OBJECT

public:
    DragTargetGroupHeader(QWidget* header, OxleGridDropTarget target, DragHoverLabel* hoverLabel,
                          QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DragTargetGroupHeader)

    QWidget* header() const { return header_; }
    bool isTinted() const { return tinted_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* header_;
    QWidget* tint_ = nullptr;
    OxleGridDropTarget target_;
    QPointer<DragHoverLabel> hoverLabel_;
    bool tinted_ = false;
};

// ---- the typed side: what the grid hands a header row of its item type ----

template <class T>
struct OxleGridGroupRowInputs {
    // The secondary grouping for a subgroup header, the pinned grouping for the pinned one.
    std::shared_ptr<OxleGridGroup<T>> grouping;
    // A group's items (all of its subgroups'), a subgroup's own, or the pinned items.
    QList<T> items;
    bool isCollapsed = false;
    int headerIndex = 0;
    std::function<void(bool collapsed)> onCollapse;
    QList<OxleGridColumn<T>> columns;
    // Empty for the pinned group's header.
    QList<std::shared_ptr<OxleGridGroup<T>>> groups;
    OxleGridState gridState;
    UpdateGridState updateGridState;
    // Listed first in the menu (the pinned group's entries).
    ContextMenuEntries extraMenuEntries;
    // None for the pinned group.
    std::optional<SortValue> groupSortValue;
    // small for subgroup headers.
    std::optional<GroupHeaderStyle> headerStyleOverride;
    ProviderContainer* state = nullptr;
};

// One group header row. `build` gives what the grid shows: the grouping's wrap of the header,
// which by default is the header itself in a menu region with the header's menu.
template <class T>
class OxleGridGroupRowView final : public OxleGridGroupHeaderView {
public:
    explicit OxleGridGroupRowView(const OxleGridGroupRowInputs<T>& inputs, QWidget* parent = nullptr)
        : OxleGridGroupRowView(inputs, overlayOf(inputs), parent) {}

    static QWidget* build(const OxleGridGroupRowInputs<T>& inputs) {
        auto* header = new OxleGridGroupRowView(inputs);
        const ContextMenuEntries& entries = header->menuEntries();
        QWidget* shown =
            inputs.grouping ? inputs.grouping->wrapGroupWidget(
                                  GroupWidgetRequest<T>{inputs.items, inputs.state, inputs.columns, entries,
                                                        inputs.groupSortValue},
                                  header)
                            : header;
        if (shown == header && !entries.isEmpty()) {
            ContextMenu menu;
            menu.entries = entries;
            new ContextMenuRegion(header, menu, inputs.state);
        }
        return shown;
    }

    // The extra entries, then Group By, Then By and Header Style.
    const ContextMenuEntries& menuEntries() const { return menuEntries_; }

private:
    static std::optional<T> firstItem(const OxleGridGroupRowInputs<T>& inputs) {
        if (inputs.items.isEmpty()) return std::nullopt;
        return inputs.items.first();
    }

    static Look lookOf(const OxleGridGroupRowInputs<T>& inputs) {
        Look look;
        look.style = oxleGridGroupHeaderStyle(inputs.gridState, inputs.headerStyleOverride);
        look.itemCount = int(inputs.items.size());
        look.isCollapsed = inputs.isCollapsed;
        const std::optional<T> first = firstItem(inputs);
        if (first && inputs.grouping) {
            look.name = inputs.grouping->getGroupName(*first, inputs.groupSortValue);
            look.color = inputs.grouping->getGroupColor(*first, inputs.groupSortValue);
            look.icon = inputs.grouping->getGroupIcon(*first, inputs.groupSortValue);
        }
        return look;
    }

    OxleGridGroupRowView(const OxleGridGroupRowInputs<T>& inputs, OverlayWidgetData overlay, QWidget* parent)
        : OxleGridGroupHeaderView(lookOf(inputs), inputs.onCollapse, overlay.widget, overlay.leftOffset, parent),
          menuEntries_(inputs.extraMenuEntries) {
        menuEntries_.append(buildOxleGridGroupHeaderMenuEntries(oxleGridGroupChoices(inputs.groups), inputs.gridState,
                                                                 inputs.updateGridState));
    }

    static OverlayWidgetData overlayOf(const OxleGridGroupRowInputs<T>& inputs) {
        if (!inputs.grouping) return {};
        const GroupHeaderStyle style = oxleGridGroupHeaderStyle(inputs.gridState, inputs.headerStyleOverride);
        // A subgroup header is the one with a style of its own.
        const OverlayRequest<T> request{inputs.items, inputs.state, inputs.headerIndex, inputs.columns,
                                        style == GroupHeaderStyle::small ? 16.0 : 0.0,
                                        inputs.headerStyleOverride.has_value()};
        return inputs.grouping->overlayWidget(request).value_or(OverlayWidgetData{});
    }

    ContextMenuEntries menuEntries_;
};

// A group's drop target: payloads of `grouping`, handed to it with the group's items and the
// group's own value (without one, the group is the main group of its first item).
template <class T>
OxleGridDropTarget oxleGridGroupDropTarget(const std::shared_ptr<OxleGridGroup<T>>& grouping, const QList<T>& groupItems,
                                           ProviderContainer* state, std::optional<QString> rowKey = std::nullopt,
                                           std::optional<SortValue> groupSortValue = std::nullopt) {
    OxleGridDropTarget target;
    target.groupKey = grouping->key();
    target.rowKey = std::move(rowKey);
    target.hoverLabel = [grouping, groupItems, groupSortValue](const QStringList& ids) {
        const QString name = groupItems.isEmpty() ? QString() : grouping->getGroupName(groupItems.first(), groupSortValue);
        return grouping->dragHoverLabel(name, ids);
    };
    target.onDropped = [grouping, groupItems, state, groupSortValue](const QStringList& ids) {
        grouping->onItemsDroppedOnGroup(ids, groupItems, groupSortValue, state);
    };
    return target;
}

// The header of a group (or subgroup) whose grouping takes drops, wrapped as a target.
template <class T>
DragTargetGroupHeader* wrapOxleGridGroupHeaderAsDropTarget(QWidget* header, const std::shared_ptr<OxleGridGroup<T>>& grouping,
                                                           const QList<T>& items, DragHoverLabel* hoverLabel,
                                                           ProviderContainer* state,
                                                           std::optional<SortValue> groupSortValue = std::nullopt) {
    return new DragTargetGroupHeader(
        header, oxleGridGroupDropTarget(grouping, items, state, std::nullopt, std::move(groupSortValue)), hoverLabel);
}

// Makes an item row of a group (never a pinned row) a drag source and a drop target of the
// primary grouping. `topGroupItems` are the items of the row's top-level group, `allItems`
// the grid's; `draggedKeys` gives the keys to drag when the press becomes a drag.
template <class T>
OxleGridRowDragBehaviour* makeOxleGridRowDraggable(QWidget* row, const std::shared_ptr<OxleGridGroup<T>>& primary,
                                                   const QString& rowKey, const QList<T>& topGroupItems,
                                                   const QList<T>& allItems, std::function<QStringList()> draggedKeys,
                                                   DragHoverLabel* hoverLabel, ProviderContainer* state,
                                                   std::optional<SortValue> topGroupSortValue = std::nullopt) {
    OxleGridDragSource source;
    source.groupKey = primary->key();
    source.draggedKeys = std::move(draggedKeys);
    source.feedbackLabel = [primary, allItems](const QStringList& ids) { return primary->dragFeedbackLabel(ids, allItems); };
    return new OxleGridRowDragBehaviour(
        row, std::move(source),
        oxleGridGroupDropTarget(primary, topGroupItems, state, rowKey, std::move(topGroupSortValue)), hoverLabel);
}
