/*
 * A press held on a row becomes a Qt drag whose payload is a small JSON object; a target decodes
 * it, tests it and passes the row keys on once the drag is over. The row behaviour filters its
 * row's events, arms a timer on the press and runs the drag when that timer fires, while the
 * follower moves the badge by a timer of its own. On enter a target writes its text to the shared
 * hover label, whose change signal resizes and repaints the badge. A flag and a queue shared by
 * the whole file join both sides: drops delivered while the drag runs are stored, then posted to
 * the event loop.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_drag.h"

#include "widgets/controls/control_theme.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTimerEvent>

namespace {

const QString rowsMimeType = QStringLiteral("application/x-halyx-grid-rows");

// The press a drag starts from.
constexpr int longPressMilliseconds = 200;
constexpr double draggedRowOpacity = 0.4;
// The pointer sits this far in from the badge's left and top edges.
const QPoint badgeHotSpot(16, 16);

// While a row drag runs, drops wait for it to end: handling one may rebuild the grid and with
// it the row whose drag is still running.
bool rowDragRunning = false;
QList<std::function<void()>> dropsAfterDrag;

// Even with no row drag running the handler is posted rather than called, because the widget that
// received the drop is still on the call stack. Using qApp as the context lets the call survive
// the destruction of that widget.
void runAfterTheDrag(std::function<void()> handle) {
    if (rowDragRunning) {
        dropsAfterDrag.append(std::move(handle));
        return;
    }
    QTimer::singleShot(0, qApp, std::move(handle));
}

}  // namespace

QMimeData* oxleGridDragMimeData(const OxleGridDragData& data) {
    QJsonObject object;
    object.insert(QStringLiteral("itemIds"), QJsonArray::fromStringList(data.itemIds));
    object.insert(QStringLiteral("groupKey"), data.groupKey);
    auto* mime = new QMimeData;
    mime->setData(rowsMimeType, QJsonDocument(object).toJson(QJsonDocument::Compact));
    return mime;
}

std::optional<OxleGridDragData> oxleGridDragDataOf(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasFormat(rowsMimeType)) return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(mime->data(rowsMimeType)).object();
    // A string groupKey is what makes a payload valid: malformed JSON gives an empty object and
    // ends here too. A missing itemIds is tolerated and gives an empty list.
    if (!object.value(QStringLiteral("groupKey")).isString()) return std::nullopt;
    OxleGridDragData data;
    data.groupKey = object.value(QStringLiteral("groupKey")).toString();
    for (const QJsonValue& id : object.value(QStringLiteral("itemIds")).toArray()) data.itemIds.append(id.toString());
    return data;
}

// ---- DragHoverLabel ----

void DragHoverLabel::set(std::optional<QString> value) {
    // Setting the same value again emits nothing, so repeated clears from leave, drop and drag end
    // cost no resize or repaint of the badge.
    if (value == value_) return;
    value_ = std::move(value);
    emit changed();
}

// ---- DragFeedbackBadge ----

DragFeedbackBadge::DragFeedbackBadge(QString defaultLabel, DragHoverLabel* hoverLabel, QWidget* parent)
    : QWidget(parent), defaultLabel_(std::move(defaultLabel)), hoverLabel_(hoverLabel) {
    setObjectName(QStringLiteral("dragFeedbackBadge"));
    // The pointer lies inside the badge during a drag, so without this the badge itself would be
    // found under the pointer instead of the target below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(controlThemeData(this).textTheme.style(TextStyleRole::labelLarge).toFont(font()));
    if (hoverLabel_ != nullptr) {
        connect(hoverLabel_, &DragHoverLabel::changed, this, [this] {
            // Labels differ in width, so the badge has to be resized before it is repainted or a
            // longer text would be cut off.
            resize(sizeHint());
            update();
        });
    }
    resize(sizeHint());
}

QString DragFeedbackBadge::shownText() const {
    if (hoverLabel_ != nullptr && hoverLabel_->value()) return *hoverLabel_->value();
    return defaultLabel_;
}

QSize DragFeedbackBadge::sizeHint() const {
    // The sums must match the insets in paintEvent: 32 and 16 are the text padding, 8 and 8 the
    // shadow room. A text 100 wide gives a badge of 140, a card of 132 and again 100 for the text.
    const QFontMetrics metrics(font());
    // Room around the card for its shadow.
    return {metrics.horizontalAdvance(shownText()) + 32 + 8, metrics.height() + 16 + 8};
}

void DragFeedbackBadge::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = controlThemeData(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(2, 1, -6, -7);
    // Elevation 4: a soft shadow below the card.
    for (int step = 4; step >= 1; --step) {
        // The layers overlap, so the shadow is darkest next to the card. The widest one, step 4,
        // moves down 3 and grows by 2 at the sides and bottom, reaching 5 below the card, within
        // the 7 left free there.
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, step * 0.75).adjusted(-step * 0.5, 0, step * 0.5, step * 0.5), 8, 8);
        painter.fillPath(shadow, QColor(0, 0, 0, 18));
    }
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter.fillPath(path, theme.colorScheme.surfaceContainer);
    painter.setPen(theme.colorScheme.onSurface);
    painter.drawText(card.adjusted(16, 8, -16, -8), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// ---- DragPointerFollower ----

DragPointerFollower::DragPointerFollower(QWidget* view, std::function<QPoint(QPoint)> place)
    : view_(view), place_(std::move(place)) {
    // Placed before it is shown, so the view doesn't flash at its initial position.
    follow();
    view_->show();
    // The drag's own loop runs meanwhile; a timer keeps the view at the pointer.
    timer_ = new QTimer(view_);
    QObject::connect(timer_, &QTimer::timeout, view_, [this] { follow(); });
    timer_->start(16);
}

DragPointerFollower::~DragPointerFollower() {
    // The timer calls back into this follower: it goes first.
    delete timer_;
    if (view_ == nullptr) return;
    view_->hide();
    view_->deleteLater();
}

void DragPointerFollower::follow() {
    if (view_ == nullptr || view_->parentWidget() == nullptr) return;
    view_->move(place_(view_->parentWidget()->mapFromGlobal(QCursor::pos())));
    // Raised on each tick, so siblings created or raised during the drag don't cover the view.
    view_->raise();
}

QPixmap DragPointerFollower::emptyPicture() {
    // A pixmap of one transparent pixel still counts as a picture, whereas a null one would leave
    // the drag without any and let a default appear.
    QPixmap nothing(1, 1);
    nothing.fill(Qt::transparent);
    return nothing;
}

// ---- targets ----

bool OxleGridDropTarget::accepts(const OxleGridDragData& data) const {
    if (data.groupKey != groupKey) return false;
    // With rows a and b dragged, row a refuses the drop and row c of the same grouping accepts it.
    return !rowKey || !data.itemIds.contains(*rowKey);
}

bool handleOxleGridDropEvent(QEvent* event, const OxleGridDropTarget& target, DragHoverLabel* hoverLabel,
                             const std::function<void(bool)>& hovered) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. The
            // payload is tested again on each move, but label and hover state change only on
            // enter.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const std::optional<OxleGridDragData> data = oxleGridDragDataOf(drag->mimeData());
            if (!data || !target.accepts(*data)) {
                drag->ignore();
                return true;
            }
            drag->acceptProposedAction();
            if (event->type() == QEvent::DragEnter) {
                if (hoverLabel != nullptr) hoverLabel->set(target.hoverLabel ? target.hoverLabel(data->itemIds) : std::nullopt);
                if (hovered) hovered(true);
            }
            return true;
        }
        case QEvent::DragLeave:
            if (hoverLabel != nullptr) hoverLabel->clear();
            if (hovered) hovered(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Hover state is reset before the payload is tested, so a refused drop clears it as
            // well.
            if (hoverLabel != nullptr) hoverLabel->clear();
            if (hovered) hovered(false);
            const std::optional<OxleGridDragData> data = oxleGridDragDataOf(drop->mimeData());
            if (!data || !target.accepts(*data)) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // After the drop has been delivered (and the drag has ended): handling it may
            // rebuild the grid, and with it the widget the drop arrived at.
            if (target.onDropped) runAfterTheDrag([onDropped = target.onDropped, ids = data->itemIds] { onDropped(ids); });
            return true;
        }
        default: return false;
    }
}

// ---- OxleGridRowDragBehaviour ----

OxleGridRowDragBehaviour::OxleGridRowDragBehaviour(QWidget* row, OxleGridDragSource source, OxleGridDropTarget target,
                                                   DragHoverLabel* hoverLabel)
    : QObject(row), row_(row), source_(std::move(source)), target_(std::move(target)), hoverLabel_(hoverLabel) {
    setObjectName(QStringLiteral("oxleGridRowDrag"));
    row_->setAcceptDrops(true);
    row_->installEventFilter(this);
}

OxleGridDragData OxleGridRowDragBehaviour::payload() const {
    // The keys are asked for at this moment, so they reflect the selection when the drag starts,
    // not when the behaviour was built. Without a callback the list is empty and startDrag does
    // nothing.
    return {source_.draggedKeys ? source_.draggedKeys() : QStringList(), source_.groupKey};
}

bool OxleGridRowDragBehaviour::eventFilter(QObject* watched, QEvent* event) {
    if (watched != row_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                // A second press restarts the hold instead of leaving two timers running. The
                // event is passed on, so the row still sees its clicks.
                if (pressTimer_ != 0) killTimer(pressTimer_);
                pressTimer_ = startTimer(longPressMilliseconds);
                pressedAt_ = press->globalPosition().toPoint();
                pressedWidget_ = QApplication::widgetAt(pressedAt_);
                // isAncestorOf is false for the row itself, for widgets outside it and for no
                // widget at all; in each case the row stands in, and otherwise the child under the
                // pointer is kept.
                if (pressedWidget_ == nullptr || !row_->isAncestorOf(pressedWidget_)) pressedWidget_ = row_;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            if (pressTimer_ != 0) killTimer(pressTimer_);
            pressTimer_ = 0;
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop: return handleOxleGridDropEvent(event, target_, hoverLabel_);
        default: return false;
    }
}

void OxleGridRowDragBehaviour::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pressTimer_) return QObject::timerEvent(event);
    // startTimer repeats, and startDrag blocks in a nested event loop, so the timer has to be
    // stopped first or it would keep firing during the drag.
    killTimer(pressTimer_);
    pressTimer_ = 0;
    startDrag();
}

void OxleGridRowDragBehaviour::startDrag() {
    if (dragging_) return;
    const OxleGridDragData data = payload();
    if (data.itemIds.isEmpty()) return;
    dragging_ = true;
    // Events handled while the drag runs may destroy the row and this behaviour with it, so both
    // are checked through these pointers before members are touched again.
    QPointer<QWidget> row = row_;
    QPointer<OxleGridRowDragBehaviour> self(this);

    // The badge is a live view over the window rather than the drag's picture, so it can show
    // the hover label of the group under the pointer as it changes.
    auto* badge = new DragFeedbackBadge(
        source_.feedbackLabel ? source_.feedbackLabel(data.itemIds) : data.itemIds.value(0), hoverLabel_,
        row_->window());
    DragPointerFollower follower(badge, [](QPoint pointer) { return pointer - badgeHotSpot; });

    auto* faded = new QGraphicsOpacityEffect(row_);
    faded->setOpacity(draggedRowOpacity);
    // The row takes ownership of the effect; setting a null effect after the drag deletes it and
    // restores full opacity.
    row_->setGraphicsEffect(faded);

    // The press that became this drag must not go on to open a long-press menu of the row: a
    // move well away from it ends any long press waiting along the path the press took.
    if (pressedWidget_ != nullptr) {
        // A press at (300, 400) yields a move to (500, 600). It is sent synchronously, so it has
        // been handled before the drag blocks.
        const QPoint away = pressedAt_ + QPoint(200, 200);
        QMouseEvent move(QEvent::MouseMove, pressedWidget_->mapFromGlobal(QPointF(away)), QPointF(away), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressedWidget_, &move);
    }

    auto* drag = new QDrag(row_);
    drag->setMimeData(oxleGridDragMimeData(data));
    drag->setPixmap(follower.emptyPicture());
    // The flag covers just the blocking call. It is lowered before the queue is emptied, and the
    // stored drops are posted in their order of arrival, so they run after this method has
    // finished its own cleanup.
    rowDragRunning = true;
    drag->exec(Qt::MoveAction);
    rowDragRunning = false;
    for (std::function<void()>& handle : dropsAfterDrag) QTimer::singleShot(0, qApp, std::move(handle));
    dropsAfterDrag.clear();

    if (row != nullptr) row->setGraphicsEffect(nullptr);
    // Dropped or not, the drag is over.
    if (self == nullptr) return;
    dragging_ = false;
    if (hoverLabel_ != nullptr) hoverLabel_->clear();
}

#include "moc_oxlegrid_drag.cpp"
