#include "widgets/link_icon.h"

#include <QPainter>
#include <QPainterPath>

LinkIcon::LinkIcon(int size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("linkIcon"));
    setFixedSize(size, size);
}

void LinkIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = width();
    // Two rounded links, overlapping in the middle, laid along the rising diagonal.
    const qreal stroke = std::max<qreal>(1.5, size / 11);
    const qreal linkLength = size * 0.5;
    const qreal linkWidth = size * 0.26;
    QPen pen(palette().color(QPalette::WindowText), stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.translate(size / 2, size / 2);
    painter.rotate(-45);
    const qreal overlap = linkLength * 0.3;
    const qreal radius = linkWidth / 2;
    painter.drawRoundedRect(QRectF(-linkLength + overlap / 2, -radius, linkLength, linkWidth), radius, radius);
    painter.drawRoundedRect(QRectF(-overlap / 2, -radius, linkLength, linkWidth), radius, radius);
}
