/*
 * Paints the link icon afresh from the current palette and pixel ratio, keeping no pixmap of its
 * own, so a repaint picks up either change.
 */
#include "widgets/link_icon.h"

#include "widgets/icons/halyx_icons.h"

#include <QPainter>

LinkIcon::LinkIcon(int size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("linkIcon"));
    setFixedSize(size, size);
}

void LinkIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0,
                       halyxIconPixmap(QStringLiteral("link"), palette().color(QPalette::WindowText), width(),
                                       devicePixelRatioF()));
}

#include "moc_link_icon.cpp"
