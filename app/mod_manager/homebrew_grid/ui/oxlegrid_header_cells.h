#pragma once

// The parts of the header row: a column's cell (tap to sort, drag to move, drop target for
// other columns), the title with its sort arrow, and the divider that resizes.

#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QMimeData;
class QVariantAnimation;

// The title of a sortable column with the arrow of the sorted one. A tap on its cell sorts.
class SortableHeader final : public QWidget {
    Q_OBJECT

public:
    SortableHeader(QWidget* title, QString columnKey, const OxleGridHeaderInputs& inputs, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SortableHeader)

    // Down, up, or none when this column does not sort the grid.
    std::optional<bool> arrowPointsDown() const { return arrowDown_; }
    // Sends the sort update.
    void tap();

private:
    QString columnKey_;
    UpdateGridState updateGridState_;
    std::optional<bool> arrowDown_;
};

// One column's cell. In the main header it can be dragged onto another cell and takes other
// columns' drops; in the frozen header it only sorts and opens its menu.
class OxleGridHeaderCell final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString columnKey;
        bool isDraggable = false;
        // The grip sits further in on the last column, clear of the row's end.
        bool isLast = false;
        bool isHovering = false;
    };

    // `row` is the header row owning the cell (null in the frozen header).
    OxleGridHeaderCell(QWidget* content, Options options, OxleGridHeaderRowView* row, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OxleGridHeaderCell)

    const QString& columnKey() const { return options_.columnKey; }
    QWidget* content() const { return content_; }
    QLabel* grip() const { return grip_; }
    bool isDropHighlighted() const { return dropHighlighted_; }
    // The payload a drag of this cell carries.
    QMimeData* dragPayload() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The dragged column's key when the payload is a column of this row other than this one.
    std::optional<QString> acceptableColumn(const QMimeData* mime) const;
    void startDrag();

    QWidget* content_;
    Options options_;
    QPointer<OxleGridHeaderRowView> row_;
    QLabel* grip_ = nullptr;
    std::optional<QPoint> pressPosition_;
    bool dropHighlighted_ = false;
};

// The gap after a column: 8 wide, with a grip that shows while the row is hovered and
// brightens while the pointer is on it or it is dragged. Dragging it resizes.
class OxleGridHeaderDivider final : public QWidget {
    Q_OBJECT

public:
    OxleGridHeaderDivider(OxleGridHeaderRowView* row, int index, bool rowHovered, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OxleGridHeaderDivider)

    int index() const { return index_; }
    QColor gripColor() const { return gripColor_; }
    void setRowHovered(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor targetColor() const;
    void animateColor();

    QPointer<OxleGridHeaderRowView> row_;
    int index_;
    bool rowHovered_;
    bool highlighted_ = false;
    bool pressed_ = false;
    double pressX_ = 0;
    QColor gripColor_;
    QVariantAnimation* animation_ = nullptr;
};
