/*
 * Watches one widget's mouse events and opens its menu on a right-button release or when a held
 * left press runs out its timer. The press starts the timer, and a drag or the release stops it.
 * If the timer fires first, it marks the coming release to be swallowed, so one press cannot both
 * open the menu and click the widget.
 */
#include "widgets/context_menu/context_menu_region.h"

#include "widgets/context_menu/context_menu_widget.h"

#include <QAbstractButton>
#include <QLineF>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWidget>

namespace {

// A press that moves further than this is a drag, not a long press.
constexpr double longPressSlop = 18;

}  // namespace

ContextMenuRegion::ContextMenuRegion(QWidget* target, Builder builder, ProviderContainer* container)
    : QObject(target), target_(target), builder_(std::move(builder)), container_(container) {
    setObjectName(QStringLiteral("contextMenuRegion"));
    target->installEventFilter(this);
}

// The stored menu is copied for each opening, but its entries are shared, so check boxes keep
// their ticks from one opening to the next.
ContextMenuRegion::ContextMenuRegion(QWidget* target, ContextMenu menu, ProviderContainer* container)
    : ContextMenuRegion(target, [menu = std::move(menu)] { return menu; }, container) {}

ContextMenuRoute* ContextMenuRegion::openAt(QPointF windowPosition) {
    ContextMenu menu = builder_ ? builder_() : ContextMenu{};
    const QPointF position = menu.position.value_or(windowPosition);
    open_ = openContextMenu(target_, menu.copyWith(position), {}, container_);
    return open_;
}

// The route may outlive its closing for a while, so a popped one counts as no menu.
ContextMenuRoute* ContextMenuRegion::openMenu() const { return open_ && !open_->isPopped() ? open_.data() : nullptr; }

bool ContextMenuRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
        // Only the mouse's event is swallowed; one from the keyboard's menu key goes on to the
        // widget.
        case QEvent::ContextMenu:
            // The menu opens on the release of the right button; Qt's own menu event is spent.
            return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pressPosition_ = mouse->position();
                longPress_.start(int(longPressDelay.count()), this);
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Measured straight from the press point: a shift of 12 by 12 is about 17 and keeps
            // the press alive, 15 by 15 is about 21 and ends it.
            if (longPress_.isActive() && QLineF(pressPosition_, mouse->position()).length() > longPressSlop)
                longPress_.stop();
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A right button released outside the widget opens nothing, so a press can be called
            // off by dragging away.
            if (mouse->button() == Qt::RightButton && target_->rect().contains(mouse->position().toPoint())) {
                openAt(target_->mapTo(target_->window(), mouse->position()));
                return true;
            }
            if (mouse->button() == Qt::LeftButton) {
                longPress_.stop();
                if (swallowRelease_) {
                    swallowRelease_ = false;
                    // The press opened the menu: a button under it must not click as well.
                    if (auto* button = qobject_cast<QAbstractButton*>(target_)) button->setDown(false);
                    // The button does not see this release, which is why its pressed look is
                    // undone by hand above.
                    return true;
                }
            }
            return false;
        }
        default: return false;
    }
}

void ContextMenuRegion::timerEvent(QTimerEvent* event) {
    if (event->timerId() != longPress_.timerId()) return;
    // A QBasicTimer repeats until stopped, so without this a button still held would open a menu
    // again after each delay.
    longPress_.stop();
    swallowRelease_ = true;
    openAt(target_->mapTo(target_->window(), pressPosition_));
}

#include "moc_context_menu_region.cpp"
