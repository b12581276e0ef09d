/*
 * Turns mouse activity over one wrapped child into a shared boolean provider. Enter events and the
 * presses seen by the event filter stop the release timer and set the flag; a leave with no press
 * held starts the timer, whose timeout clears it. A held press, kept in pointerDown_, blocks both
 * the start of the timer and the clearing.
 */
#include "ui/ignore_drop_mouse_region.h"

#include "halyx/app_state.h"

#include <QEvent>
#include <QVBoxLayout>

// The chosen provider is kept by reference, so it must outlive this widget.
IgnoreDropMouseRegion::IgnoreDropMouseRegion(ProviderContainer& container, QWidget* child, QWidget* parent,
                                             const StateProvider<bool>* ignoringDrop)
    : QWidget(parent), container_(container), ignoringDrop_(ignoringDrop ? *ignoringDrop : AppState::ignoringDrop),
      child_(child) {
    setObjectName(QStringLiteral("ignoreDropMouseRegion"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        child->installEventFilter(this);
    }
    release_.setSingleShot(true);
    release_.setInterval(releaseDelay);
    connect(&release_, &QTimer::timeout, this, [this] {
        if (isVisible() && !pointerDown_) setIgnoring(false);
    });
}

void IgnoreDropMouseRegion::setIgnoring(bool ignoring) { container_.notifier(ignoringDrop_).set(ignoring); }

void IgnoreDropMouseRegion::pointerEntered() {
    // Coming back 300 ms after leaving cancels the pending clear, so the flag never drops in
    // between.
    release_.stop();
    setIgnoring(true);
}

void IgnoreDropMouseRegion::pointerLeft() {
    if (!pointerDown_) release_.start();
}

void IgnoreDropMouseRegion::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerEntered();
}

void IgnoreDropMouseRegion::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerLeft();
}

bool IgnoreDropMouseRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                pointerDown_ = true;
                pointerEntered();
                break;
            case QEvent::MouseMove:
                if (pointerDown_) setIgnoring(true);
                break;
            case QEvent::MouseButtonRelease:
                pointerDown_ = false;
                // The flag stays set when the button comes up; clearing waits for a leave, which
                // can start the timer now that pointerDown_ is false.
                setIgnoring(true);
                break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);  // only listening
}

#include "moc_ignore_drop_mouse_region.cpp"
