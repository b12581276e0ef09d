#pragma once

// The item row of the data grid without its item type: one line of cells, one per visible column,
// inside a hoverable box that tells every cell and the page's row builder whether the pointer is
// over the row; with frozen columns, a copy of them in a frozen overlay over the line. The typed
// `OxleGridRowView<T>` (oxlegrid_row_view.h) hands it the cells.

#include "mod_manager/homebrew_grid/oxle_grid.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "widgets/tooltip/hoverable_widget.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>

class LoggedError;
class QLabel;

// What the grid shows in place of an entry that could not be built: the error is logged at
// verbose level and the entry shows "Incoherent screaming".
QWidget* buildFailedGridEntry(const LoggedError& error);

// A plain text cell: a label that takes its whole cell box, its text left and vertically centred
// and cut at the cell's edge. It is never asked for its size, so a long text costs nothing until
// it is drawn.
QLabel* oxleGridTextCell(const QString& text, QWidget* parent = nullptr);

// Makes a cell's content take its whole cell box, as the text cell does, instead of being
// placed at its size hint: a content that draws itself inside its box is never asked for it.
void oxleGridFillCell(QWidget* content);

// A cell painted by its line: its column, its whole text and its box in the coordinates of the
// widget asked.
struct OxleGridPaintedCellPlace {
    QString columnKey;
    QString text;
    QRect rect;
};
// The painted cells at or below `widget` (a row, or a line of cells), line by line in display
// order: what the row shows where no widget does.
QList<OxleGridPaintedCellPlace> oxleGridPaintedCells(const QWidget* widget);

class OxleGridRowParts : public QWidget {
    Q_OBJECT

public:
    static constexpr int cellHeight = 40;
    static constexpr int cellGap = 8;

    struct Cell {
        QString columnKey;
        int width = 0;
    };
    struct Parts {
        // The visible columns in display order, and how many of them (at the start) are frozen.
        QVector<Cell> cells;
        int frozenCount = 0;
        double frozenBlockWidth = 0;
        // The cell at an index of `cells` when the row paints it; none: built by `buildCell`.
        std::function<std::optional<OxleGridPaintedCell>(int cellIndex, bool isHovering)> paintCell;
        // The content of the cell at an index of `cells`, best made inside `box`; null gives an
        // empty box.
        std::function<QWidget*(int cellIndex, bool isHovering, QWidget* box)> buildCell;
        // The page's row builder around a line of cells.
        std::function<QWidget*(QWidget* line, bool isHovering)> wrapLine;
    };
    // A click anywhere on the row, with the keys held.
    using TapCallback = std::function<void(Qt::KeyboardModifiers)>;

    OxleGridRowParts(QString key, Parts parts, TapCallback onTap, OxleGridScrollController* horizontal,
                     QWidget* parent = nullptr);
    ~OxleGridRowParts() override;
    Q_DISABLE_COPY_MOVE(OxleGridRowParts)

    const QString& key() const { return key_; }
    bool isHovering() const;
    // What a plain click on the row does (Space or Enter on the current row).
    void tap();
    HoverableWidget* hoverBox() const { return box_; }
    // The line of all visible cells as the row builder returned it, and the frozen copy (null
    // without frozen columns).
    QWidget* fullLine() const { return fullLine_; }
    OxleGridFrozenOverlay* frozenOverlay() const { return overlay_; }

    // While a column divider is dragged: the cells take the new widths at once, without being
    // built again.
    void setColumnWidths(const QHash<QString, int>& widths, double frozenBlockWidth);

    // Measured as the row builder's line is: a line of cells is 40 high plus its margins,
    // known without asking any cell.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* buildLine(int count, bool trailingGap, bool hovering);

    QString key_;
    Parts parts_;
    TapCallback onTap_;
    QPointer<OxleGridScrollController> horizontal_;
    HoverableWidget* box_ = nullptr;
    QPointer<QWidget> fullLine_;
    QPointer<OxleGridFrozenOverlay> overlay_;
    Qt::KeyboardModifiers tapModifiers_;
    bool rebuildQueued_ = false;
};
