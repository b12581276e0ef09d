/*
 * Turns mouse, keyboard and focus events into taps and repaints for a row that acts as one
 * control. The event handlers keep the hovered and pressed flags, and paintEvent draws the
 * feedback and the focus frame from these flags and the current focus. Derived classes supply
 * tapped(), reached by a left click or a key press.
 */
#include "widgets/controls/tappable_row.h"

#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TappableRow::TappableRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A list that frames its focused control leaves this one to draw its own.
    setProperty("halyxDrawsFocus", true);
}

void TappableRow::keyPressEvent(QKeyEvent* event) {
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, so that one is let through. Repeats are
    // left out: a held key taps once.
    if (!press || (event->modifiers() & ~Qt::KeypadModifier) || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!isDisabledByWrapper(this)) tapped();
}

void TappableRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TappableRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TappableRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a press that began on this row and was not cleared by a leave can tap.
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    // Dragging off the row before release cancels the tap. tapped() comes last, after the flags
    // are settled.
    if (rect().contains(event->position().toPoint())) tapped();
}

void TappableRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void TappableRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void TappableRow::paintEvent(QPaintEvent*) {
    const bool feedback = showsFeedback_ && (hovered_ || pressed_);
    if (!feedback && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (feedback) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorWithOpacity(controlThemeData(this).colorScheme.onSurface, pressed_ ? 0.12 : 0.08));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (hasFocus()) {
        painter.setPen(QPen(controlThemeData(this).colorScheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // Set in by half the pen width, so the whole 2 wide frame lies inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

#include "moc_tappable_row.cpp"
