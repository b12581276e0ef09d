#pragma once

// The frozen block of a row, a header row or a group header: while the grid is scrolled
// sideways it sits over the left of its parent, moved right by the scroll offset so that it stays
// at the grid's visible left edge, and shows a copy of the frozen columns over the columns that
// scroll beneath it. While the grid is not scrolled sideways it shows nothing: the frozen
// columns are where they belong anyway.
//
// It places itself: it follows the horizontal position and its parent's size. A click on the copy
// reaches the parent (the row), as a click on the columns beneath would.

#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class OxleGridFrozenOverlay final : public QWidget {
    Q_OBJECT

public:
    // `child` is laid out `childWidth` wide (the frozen width when none) and cut off at the
    // frozen width. The overlay takes `child`; `parent` is the view it covers.
    OxleGridFrozenOverlay(OxleGridScrollController* horizontal, double frozenWidth, QWidget* child,
                          std::optional<int> childWidth, QWidget* parent);
    // The child is made when the overlay first shows: most rows are never seen scrolled
    // sideways, and a row's frozen copy costs as much as its frozen cells.
    using ChildBuilder = std::function<QWidget*()>;
    OxleGridFrozenOverlay(OxleGridScrollController* horizontal, double frozenWidth, ChildBuilder childBuilder,
                          std::optional<int> childWidth, QWidget* parent);
    Q_DISABLE_COPY_MOVE(OxleGridFrozenOverlay)

    // Null while a child still to be made has not been needed.
    QWidget* child() const { return child_; }
    // Where a child is best made, so that it is styled once: taking a styled widget styles it
    // again. For an overlay made without a child.
    QWidget* childParent() const { return clip_; }
    void setChild(QWidget* child);
    int frozenWidth() const { return frozenWidth_; }
    void setFrozenWidth(double frozenWidth);
    void setChildWidth(std::optional<int> childWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointer<OxleGridScrollController> horizontal_;
    int frozenWidth_;
    std::optional<int> childWidth_;
    QWidget* clip_;
    QWidget* child_;
    ChildBuilder childBuilder_;
};
