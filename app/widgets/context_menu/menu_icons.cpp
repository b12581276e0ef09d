#include "widgets/context_menu/menu_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Drawn at twice the size so that the marks stay sharp on scaled screens.
QIcon paintedIcon(int size, const std::function<void(QPainter&, double)>& paint) {
    constexpr double scale = 2;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, double(size));
    }
    return QIcon(pixmap);
}

QPainterPath tickPath(double s) {
    QPainterPath tick;
    tick.moveTo(s * 0.28, s * 0.52);
    tick.lineTo(s * 0.43, s * 0.67);
    tick.lineTo(s * 0.74, s * 0.35);
    return tick;
}

}  // namespace

QIcon menuCheckBoxIcon(bool checked, const QColor& color, int size, bool rounded) {
    return paintedIcon(size, [checked, color, rounded](QPainter& painter, double s) {
        const QRectF box(s * 0.125, s * 0.125, s * 0.75, s * 0.75);
        const double radius = rounded ? s * 0.16 : s * 0.08;
        if (checked) {
            QPainterPath shape;
            shape.addRoundedRect(box, radius, radius);
            QPainterPath tick = QPainterPathStroker(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap,
                                                         Qt::RoundJoin))
                                    .createStroke(tickPath(s));
            painter.fillPath(shape.subtracted(tick), color);
        } else {
            painter.setPen(QPen(color, s * 0.085));
            painter.drawRoundedRect(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04), radius, radius);
        }
    });
}

QIcon menuCheckMarkIcon(const QColor& color, int size) {
    return paintedIcon(size, [color](QPainter& painter, double s) {
        painter.setPen(QPen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tickPath(s));
    });
}

QIcon menuSubmenuArrowIcon(const QColor& color, int size) {
    return paintedIcon(size, [color](QPainter& painter, double s) {
        painter.setPen(QPen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath chevron;
        chevron.moveTo(s * 0.4, s * 0.27);
        chevron.lineTo(s * 0.63, s * 0.5);
        chevron.lineTo(s * 0.4, s * 0.73);
        painter.drawPath(chevron);
    });
}

QIcon moreOptionsIcon(const QColor& color, int size) {
    return paintedIcon(size, [color](QPainter& painter, double s) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const double y : {0.25, 0.5, 0.75}) painter.drawEllipse(QPointF(s * 0.5, s * y), s * 0.085, s * 0.085);
    });
}
