#pragma once

// Dragging item rows onto groups: the payload, the hover label the grid shares between the
// badge and its targets, the badge that follows the pointer, and the behaviour that makes an
// item row a drag source and a drop target. Group headers are targets through
// `DragTargetGroupHeader` (oxlegrid_group_row.h).

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QTimer;

// The payload of a row drag: the dragged items' keys and the primary grouping they left.
struct OxleGridDragData {
    QStringList itemIds;
    QString groupKey;

    bool operator==(const OxleGridDragData&) const = default;
};

// Owned by the drag (QDrag takes it).
QMimeData* oxleGridDragMimeData(const OxleGridDragData& data);
// None when the payload is no row drag (a column drag, files, text).
std::optional<OxleGridDragData> oxleGridDragDataOf(const QMimeData* mime);

// The text the badge shows while rows are dragged over a group, or none. One per grid, shared
// by the badge and every target; cleared whenever a drag leaves a target, drops or ends.
class DragHoverLabel final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString>& value() const { return value_; }
    void set(std::optional<QString> value);
    void clear() { set(std::nullopt); }

signals:
    void changed();

private:
    std::optional<QString> value_;
};

// The card that follows the pointer during a row drag: the hover label while one is set, else
// the default label.
class DragFeedbackBadge final : public QWidget {
    Q_OBJECT

public:
    DragFeedbackBadge(QString defaultLabel, DragHoverLabel* hoverLabel, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DragFeedbackBadge)

    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString defaultLabel_;
    QPointer<DragHoverLabel> hoverLabel_;
};

// Keeps a view over the window at the pointer while a drag runs, and removes it when the
// drag is over (at the end of the scope). The drag itself shows `emptyPicture`: a live view can
// change while the drag runs and can be held to one axis, which the drag's picture cannot.
class DragPointerFollower final {
public:
    // `view` is a child of the window; `place` gives its top-left for the pointer's place in
    // the window.
    DragPointerFollower(QWidget* view, std::function<QPoint(QPoint pointerInWindow)> place);
    ~DragPointerFollower();
    Q_DISABLE_COPY_MOVE(DragPointerFollower)

    static QPixmap emptyPicture();

private:
    void follow();

    QPointer<QWidget> view_;
    std::function<QPoint(QPoint)> place_;
    QPointer<QTimer> timer_;
};

// What a drop target does with a row payload it accepts.
struct OxleGridDropTarget {
    // The primary grouping's key: payloads from any other grouping are refused.
    QString groupKey;
    // Rows refuse payloads that carry their own key; headers give none.
    std::optional<QString> rowKey;
    // The badge's text while the drag is over this target.
    std::function<std::optional<QString>(const QStringList& itemIds)> hoverLabel;
    std::function<void(const QStringList& itemIds)> onDropped;

    bool accepts(const OxleGridDragData& data) const;
};

// What a drag source puts in its payload.
struct OxleGridDragSource {
    QString groupKey;
    // The keys dragged when the drag starts: the checked displayed rows when this one is
    // checked among several, else this row alone (the grid decides).
    std::function<QStringList()> draggedKeys;
    std::function<QString(const QStringList& itemIds)> feedbackLabel;
};

// Makes an item row a drag source (a press held 200 ms starts the drag; the row shows at 40 %
// opacity meanwhile) and a drop target. Lives as long as the row. Rows are not tinted.
class OxleGridRowDragBehaviour final : public QObject {
    Q_OBJECT

public:
    OxleGridRowDragBehaviour(QWidget* row, OxleGridDragSource source, OxleGridDropTarget target,
                             DragHoverLabel* hoverLabel);
    Q_DISABLE_COPY_MOVE(OxleGridRowDragBehaviour)

    // The payload a drag started now would carry.
    OxleGridDragData payload() const;
    bool isDragging() const { return dragging_; }
    // Starts the drag as the long press does (runs until the drop).
    void startDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* row_;
    OxleGridDragSource source_;
    OxleGridDropTarget target_;
    QPointer<DragHoverLabel> hoverLabel_;
    int pressTimer_ = 0;
    QPoint pressedAt_;
    QPointer<QWidget> pressedWidget_;
    bool dragging_ = false;
};

// Handles the drag events of a target widget: accepts what `target` accepts, keeps the hover
// label, and drops. `hovered` reports while an accepted drag is over it. Returns whether the
// event was a drag event it handled.
bool handleOxleGridDropEvent(QEvent* event, const OxleGridDropTarget& target, DragHoverLabel* hoverLabel,
                             const std::function<void(bool hovered)>& hovered = {});
