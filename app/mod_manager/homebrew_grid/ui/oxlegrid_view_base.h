#pragma once

// The part of the data grid widget that does not depend on the item type: the scroll view, the
// pinned header area with its frozen copy, the line a group header takes, the first frame, and
// column widths changing live while a divider is dragged. `OxleGrid<T>` (oxle_grid_view.h)
// builds on it.

#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>


class OxleGridViewBase : public QWidget {
    Q_OBJECT

public:
    OxleGridScrollView* scrollView() const { return scrollView_; }
    // The header row in the pinned header area, and its frozen copy (null without frozen columns).
    QWidget* headerRow() const { return headerRow_; }
    OxleGridFrozenOverlay* frozenHeader() const { return frozenHeader_; }

    // The built item row of `rowKey` ("pinned_" + key for a pinned row) at its first place in
    // the grid, or null when it is not in view.
    QWidget* rowWidget(const QString& rowKey) const;

    // While a column divider is dragged: rows, header copy and content width follow the new
    // widths at once; the grid state is written by the header when the drag ends.
    void applyLiveColumnWidths(const QHash<QString, int>& widths, double frozenBlockWidth, int contentWidth);

protected:
    explicit OxleGridViewBase(QWidget* parent);

    // Runs once, after the grid has been drawn for the first time.
    virtual void firstFrameDrawn() = 0;

    // Puts the header row, and the frozen header row over its left edge, into the pinned header
    // area, once: the header rows live as long as the grid and take new inputs (a header made
    // anew while a divider is dragged would lose the drag).
    void setHeaderArea(QWidget* row, QWidget* frozenRow);
    // The frozen block's width for the frozen header row; 0 hides it.
    void setFrozenHeaderWidth(double frozenBlockWidth);
    // The line of a group header: `header` spans the line; with frozen columns `frozenCopy` (a
    // second header for the same group) rides in a frozen overlay, laid out as wide as the line.
    QWidget* groupHeaderLine(QWidget* header, QWidget* frozenCopy, double frozenBlockWidth);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OxleGridScrollView* scrollView_;
    QPointer<QWidget> headerRow_;
    QPointer<OxleGridFrozenOverlay> frozenHeader_;
    bool firstFrameSeen_ = false;
};
