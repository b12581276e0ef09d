#pragma once

// The strip of column titles at the top of a data grid, and its copy for the frozen columns.
// A click on a sortable title sorts, dragging the gap after a title resizes, dragging a title
// onto another moves the column, and a right click opens the layout menu. Every change goes to
// the owner as one update of the grid's state; the header keeps no layout of its own.
//
// The grid keeps one header for its life and hands it new inputs with `setInputs` (a header
// made anew while a divider is dragged would lose the drag):
//
//     auto* header = new OxleGridHeaderRowView(headerInputs(columns, groups, state, update), container);
//     connect(header, &OxleGridHeaderRowView::resized, grid, [=] { relayOutRows(header->shownGridState()); });

#include "mod_manager/homebrew_grid/oxle_grid.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "widgets/context_menu/context_menu.h"

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class HoverableWidget;

// What the header needs of a column, whatever the grid's item type.
struct OxleGridColumnHeader {
    QString key;
    QString name;
    bool isSortable = false;
    std::function<QWidget*(const HeaderBuilderModifiers&)> headerCellBuilder;
    OxleGridColumnState defaultState;
};

// What the menus need of a grouping.
struct OxleGridGroupChoice {
    QString key;
    QString displayName;
    bool isGroupingEnabled = true;
};

template <class T>
QList<OxleGridColumnHeader> oxleGridColumnHeaders(const QList<OxleGridColumn<T>>& columns) {
    QList<OxleGridColumnHeader> headers;
    headers.reserve(columns.size());
    for (const OxleGridColumn<T>& column : columns)
        headers.append({column.key, column.name, column.isSortable, column.headerCellBuilder, column.defaultState});
    return headers;
}

template <class T>
QList<OxleGridGroupChoice> oxleGridGroupChoices(const QList<std::shared_ptr<OxleGridGroup<T>>>& groups) {
    QList<OxleGridGroupChoice> choices;
    choices.reserve(groups.size());
    for (const auto& group : groups) {
        if (group) choices.append({group->key(), group->displayName(), group->isGroupingEnabled()});
    }
    return choices;
}

// The inputs both header rows are built from.
struct OxleGridHeaderInputs {
    OxleGridState gridState;
    UpdateGridState updateGridState;
    QList<OxleGridColumnHeader> columns;
    QList<OxleGridGroupChoice> groups;
    // Passed on as the grid was given it: the grid's fallback to its first column does not
    // apply here, so without one no title shows an arrow until the user sorts.
    std::optional<QString> defaultSortField;
    // Extra entries at the end of a column's menu, by column key.
    QHash<QString, ContextMenuEntries> columnMenuEntries;
};

class OxleGridHeaderCell;
class OxleGridHeaderDivider;

class OxleGridHeaderRowView final : public QWidget {
    Q_OBJECT

public:
    explicit OxleGridHeaderRowView(OxleGridHeaderInputs inputs, ProviderContainer* container = nullptr,
                                   QWidget* parent = nullptr);
    ~OxleGridHeaderRowView() override;
    Q_DISABLE_COPY_MOVE(OxleGridHeaderRowView)

    const OxleGridHeaderInputs& inputs() const { return inputs_; }
    // New inputs after the owner's state changed. While a divider is dragged the widths shown
    // stay the dragged ones.
    void setInputs(OxleGridHeaderInputs inputs);

    // The displayed columns' widths as shown now (during a divider drag, ahead of the state).
    QHash<QString, double> shownWidths() const;
    // The grid state with the shown widths: what rows are laid out with during a drag.
    OxleGridState shownGridState() const;
    bool isResizing() const { return draggedDivider_ >= 0; }

    // The cell of a displayed column, or null.
    OxleGridHeaderCell* cellFor(const QString& columnKey) const;
    // The divider after the displayed column at `index`.
    OxleGridHeaderDivider* dividerAfter(int index) const;
    HoverableWidget* hoverBox() const { return hover_; }

    // A cell of this row started (or ended) dragging its column: until it ends, new inputs wait,
    // so the dragged cell outlives its drag.
    void columnDragStarted();
    void columnDragFinished();
    bool isColumnDragActive() const { return activeColumnDrags_ > 0; }

    QSize sizeHint() const override;

signals:
    // The shown widths changed (a divider is being dragged).
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class OxleGridHeaderDivider;
    friend class OxleGridHeaderCell;
    void requestRebuild();
    void rebuild();
    void layOutCells();
    void dividerPressed(int index);
    void dividerMoved(int index, double delta);
    void dividerReleased(int index);
    void writeWidths();

    OxleGridHeaderInputs inputs_;
    ProviderContainer* container_;
    HoverableWidget* hover_ = nullptr;
    QWidget* strip_ = nullptr;
    // One per displayed column, in display order.
    QList<QString> areaKeys_;
    QList<double> areaSizes_;
    QList<double> pressedSizes_;
    QList<OxleGridHeaderCell*> cells_;
    QList<OxleGridHeaderDivider*> dividers_;
    int draggedDivider_ = -1;
    bool widthsUnwritten_ = false;
    int activeColumnDrags_ = 0;
    bool rebuildAfterDrag_ = false;
    // While a divider is dragged the state is written now and then, at most every few hundred
    // milliseconds, and always once more when it is released.
    QBasicTimer writeTimer_;
};

// The titles of the frozen columns only, laid over the header's left edge while the grid is
// scrolled sideways. No dividers, no resizing, no moving.
class OxleGridFrozenHeaderRowView final : public QWidget {
    Q_OBJECT

public:
    explicit OxleGridFrozenHeaderRowView(OxleGridHeaderInputs inputs, ProviderContainer* container = nullptr,
                                         QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OxleGridFrozenHeaderRowView)

    const OxleGridHeaderInputs& inputs() const { return inputs_; }
    void setInputs(OxleGridHeaderInputs inputs);

    // The cell of a frozen column, or null.
    QWidget* cellFor(const QString& columnKey) const;
    HoverableWidget* hoverBox() const { return hover_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layOutCells();

    OxleGridHeaderInputs inputs_;
    ProviderContainer* container_;
    HoverableWidget* hover_ = nullptr;
    QWidget* strip_ = nullptr;
    QList<QWidget*> cells_;
    QList<double> widths_;
};

// The content of one header cell: the column's own header view or its name, with the sort
// arrow when the column sorts. Tapping it sorts when the column is sortable.
QWidget* buildOxleGridHeaderCellContent(const OxleGridColumnHeader& column, const OxleGridHeaderInputs& inputs,
                                        bool isHovering);
