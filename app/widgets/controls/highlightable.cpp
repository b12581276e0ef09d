/*
 * Scrolls a wrapped view into sight and pulses a frame around it when the app state's active
 * highlight key equals its own. The key listener calls start, which waits one turn of the event
 * loop, scrolls, and begins the first pulse. Each pulse is one animation run forward and then
 * backward, and pulseLegFinished decides whether to turn back, play the next pulse or finish. The
 * frame is a child of an ancestor, not of this widget, so its place, stacking and deletion are
 * looked after here. Finishing clears the active key.
 */
#include "widgets/controls/highlightable.h"

#include "halyx/app_state.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The toolkit's ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt starts the spline at (0, 0) and expects its last point to be (1, 1).
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

// The frame lies over the view in the nearest ancestor with room for it, so it can reach beyond
// the view's own bounds; it takes no pointer input.
class Highlightable::Frame final : public QWidget {
public:
    Frame(Highlightable* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName(QStringLiteral("highlightFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double opacity = owner_->frameOpacity();
        if (opacity <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colorWithOpacity(controlThemeData(owner_).colorScheme.primary, opacity));
        pen.setWidthF(borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path is moved in by half the width to keep the
        // outer half of the stroke inside the widget.
        const double half = borderWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), borderRadius, borderRadius);
    }

private:
    Highlightable* owner_;
};

Highlightable::Highlightable(ProviderContainer& container, QString highlightKey, QWidget* child, int padding,
                             QWidget* parent)
    : QWidget(parent), container_(container), key_(std::move(highlightKey)), padding_(padding) {
    setObjectName(QStringLiteral("highlightable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(easeInOut());
    // The value itself is not needed here: the repaint fetches it through frameOpacity.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
        if (frame_) frame_->update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &Highlightable::pulseLegFinished);
    // Firing at once covers a key that was set before this widget was created. A key that arrives
    // during a running highlight does not restart it.
    container_.listen(
        AppState::activeHighlightKey, this,
        [this](const std::optional<QString>& key) {
            if (key && *key == key_ && !running_) start();
        },
        /*fireImmediately=*/true);
}

// The frame belongs to its host, which may outlive this widget, and it paints through a pointer
// back to its owner, so it must not stay behind.
Highlightable::~Highlightable() { delete frame_.data(); }

double Highlightable::frameOpacity() const {
    if (!running_) return 0;
    return animation_->currentValue().toDouble() * maxOpacity;
}

void Highlightable::start() {
    // Set before the delayed part, so a second notification in between cannot queue another start.
    running_ = true;
    // After the current frame: the page that asked has just been shown and laid out.
    QTimer::singleShot(0, this, [this] {
        scrollIntoView();
        playPulse(0);
    });
}

void Highlightable::scrollIntoView() {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        // Only a scroll area whose content holds this view counts. The loop ends at the nearest
        // one; scroll areas further out are not moved.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
        // Only as far as needed to be fully visible.
        const QRect inContent(mapTo(area->widget(), QPoint(0, 0)), size());
        // The content's position is the scroll offset with its sign turned: content at y = -120
        // means the visible part starts at 120.
        const QRect visible(-area->widget()->pos(), area->viewport()->size());
        // Returns the new start of the visible part. With 100 visible from 200, a view at 150
        // gives 150, one at 220 of length 50 leaves 200, and one at 350 of length 50 gives 300.
        // One at 350 of length 150 does not fit, so the minimum picks 350 and its beginning is
        // shown.
        auto target = [](int start, int length, int viewStart, int viewLength) {
            if (start < viewStart) return start;
            if (start + length > viewStart + viewLength) return std::min(start, start + length - viewLength);
            return viewStart;
        };
        const int x = target(inContent.x(), inContent.width(), visible.x(), visible.width());
        const int y = target(inContent.y(), inContent.height(), visible.y(), visible.height());
        for (auto [bar, value] : {std::pair{area->horizontalScrollBar(), x}, std::pair{area->verticalScrollBar(), y}}) {
            if (bar->value() == value) continue;
            // No start value is set, so the animation begins from wherever the bar stands when it
            // starts.
            auto* scroll = new QPropertyAnimation(bar, "value", bar);
            scroll->setDuration(int(scrollDuration.count()));
            scroll->setEasingCurve(easeInOut());
            scroll->setEndValue(value);
            scroll->start(QAbstractAnimation::DeleteWhenStopped);
        }
        return;
    }
}

void Highlightable::playPulse(int index) {
    // The host is chosen only for the first pulse, as the view may have been moved to another
    // parent since the last highlight; later pulses reuse the frame.
    if (index == 0) {
        QWidget* host = frameHost();
        if (frame_ && frame_->parentWidget() != host) delete frame_.data();
        if (!frame_ && host) {
            frame_ = new Frame(this, host);
            // The widget filters its own events, to learn when it is moved or resized and the
            // frame has to follow.
            installEventFilter(this);
        }
    }
    pulseIndex_ = index;
    placeFrame();
    emit pulseStarted(index);
    animation_->setDuration(int(pulseDuration_.count()));
    // The previous pulse left the direction at backward, so it is set again before starting.
    animation_->setDirection(QAbstractAnimation::Forward);
    animation_->start();
}

void Highlightable::pulseLegFinished() {
    // The end of the fade-in is only half a pulse; the same animation now runs back to 0 and
    // brings control here a second time.
    if (animation_->direction() == QAbstractAnimation::Forward) {
        animation_->setDirection(QAbstractAnimation::Backward);
        animation_->start();
        return;
    }
    if (pulseIndex_ + 1 < pulses) {
        playPulse(pulseIndex_ + 1);
        return;
    }
    // Cleared before the key is, so that a request made in answer to that change is not turned
    // away as already running.
    running_ = false;
    if (frame_) frame_->hide();
    container_.notifier(AppState::activeHighlightKey).set(std::nullopt);
    emit highlightFinished();
}

// Climbs until an ancestor has room for the view plus its padding, is the content of a scroll area
// (whose parent is the viewport and grandparent the area), or is the window. A view at (10, 40) of
// 200 by 30 with a padding of 4 needs (6, 36) and 208 by 38. Without a parent the result is null
// and no frame is made.
QWidget* Highlightable::frameHost() const {
    QWidget* host = parentWidget();
    while (host && !host->isWindow()) {
        const QRect around = QRect(mapTo(host, QPoint(0, 0)), size()).adjusted(-padding_, -padding_, padding_, padding_);
        // The content of a scroll area is as far as it may go: the frame must scroll with the view.
        const bool scrolledContent = qobject_cast<QScrollArea*>(host->parentWidget() ? host->parentWidget()->parentWidget() : nullptr);
        if (host->rect().contains(around) || scrolledContent) return host;
        host = host->parentWidget();
    }
    return host;
}

void Highlightable::placeFrame() {
    if (!frame_) return;
    QWidget* host = frame_->parentWidget();
    frame_->setGeometry(QRect(mapTo(host, QPoint(0, 0)), size()).adjusted(-padding_, -padding_, padding_, padding_));
    frame_->show();
    // Raised each time, so that siblings added to the host since then do not cover the frame.
    frame_->raise();
}

bool Highlightable::eventFilter(QObject* watched, QEvent* event) {
    if (running_ && watched == this && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Delayed until the current layout pass is over, so the position is mapped from settled
        // geometry.
        QTimer::singleShot(0, this, [this] { placeFrame(); });
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_highlightable.cpp"
