#include "widgets/controls/tappable_row.h"

#include "widgets/controls/control_theme.h"

#include <QMouseEvent>
#include <QPainter>

TappableRow::TappableRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void TappableRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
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
    if (!showsFeedback_ || (!hovered_ && !pressed_)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorWithOpacity(controlThemeData(this).colorScheme.onSurface, pressed_ ? 0.12 : 0.08));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

#include "moc_tappable_row.cpp"
