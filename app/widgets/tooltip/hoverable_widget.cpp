/*
 * Tints a box while the pointer is over it and passes that hover flag on to the widgets inside.
 * Enter and leave events both end in setHovering, which repaints and signals only on a real
 * change. HoverData finds its box by walking up the parents, so a widget has to sit in the box's
 * tree before it can read or watch the flag.
 */
#include "widgets/tooltip/hoverable_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

HoverableWidget::HoverableWidget(const ChildBuilder& child, std::optional<QColor> hoverColor,
                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), hoverColor_(hoverColor.value_or(QColor(0, 0, 0, 51))), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("hoverableWidget"));
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One item: a spacing of its own spares asking the style (and its sheet) for one.
    layout->setSpacing(0);
    if (child) {
        // The builder runs inside the constructor, when the box is not hovered yet; it may return
        // null, which leaves the box empty.
        child_ = child(this);
        if (child_) layout->addWidget(child_);
    }
}

HoverableWidget* HoverableWidget::around(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (auto* box = qobject_cast<HoverableWidget*>(const_cast<QWidget*>(at))) return box;
        // The window itself is still tested, but the walk goes no further, so a dialog opened from
        // inside a box does not count as being in it.
        if (at->isWindow()) break;
    }
    return nullptr;
}

void HoverableWidget::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    update();
    emit hoveringChanged(hovering_);
}

void HoverableWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void HoverableWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving cancels a begun press, so coming back and releasing is no tap.
    pressed_ = false;
    setHovering(false);
}

void HoverableWidget::paintEvent(QPaintEvent*) {
    if (!hovering_) return;
    QPainter(this).fillRect(rect(), hoverColor_);
}

void HoverableWidget::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    // Let the widgets behind have the click too.
    event->ignore();
}

void HoverableWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->ignore();
    // Runs last, so no member is touched after a callback that may destroy the box.
    if (tapped && onTap_) onTap_();
}

std::optional<HoverData> HoverData::of(const QWidget* widget) {
    const HoverableWidget* box = HoverableWidget::around(widget);
    if (box == nullptr) return std::nullopt;
    return HoverData{box->isHovering()};
}

bool HoverData::watch(QWidget* dependant, std::function<void(bool isHovering)> changed) {
    HoverableWidget* box = HoverableWidget::around(dependant);
    if (box == nullptr) return false;
    // With the dependant as context the connection ends with either widget. The current value is
    // not sent, so a watcher reads it first with HoverData::of.
    QObject::connect(box, &HoverableWidget::hoveringChanged, dependant, std::move(changed));
    return true;
}

#include "moc_hoverable_widget.cpp"
