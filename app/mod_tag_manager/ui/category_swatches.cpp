/*
 * Paints two round buttons for choosing a colour: a filled disc, and a struck-through ring that
 * stands for no colour. Their setters only store state and schedule a repaint, and the paint
 * methods derive everything else from that state and the current theme.
 */
#include "mod_tag_manager/ui/category_swatches.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"

#include <QPainter>
#include <QPainterPath>

CategoryColorCircle::CategoryColorCircle(std::optional<QColor> color, int diameter, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

void CategoryColorCircle::setColor(std::optional<QColor> color) {
    color_ = std::move(color);
    update();
}

void CategoryColorCircle::setMarked(bool marked) {
    marked_ = marked;
    update();
}

void CategoryColorCircle::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = controlThemeData(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A mark overrides the borderless setting, so a borderless circle still gets a ring when
    // marked.
    const double width = marked_ ? 2 : (borderless_ ? 0 : 1);
    // The pen is centred on the outline, so half its width is taken off each side. A marked circle
    // of 24 pixels draws its disc from 1 to 23 and isn't cut off.
    const QRectF disc = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setBrush(color_ ? QBrush(*color_) : QBrush(Qt::transparent));
    if (width > 0) {
        painter.setPen(QPen(marked_ ? theme.colorScheme.onSurface : theme.colorScheme.outline, width));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawEllipse(disc);
}

StrikethroughCircle::StrikethroughCircle(std::optional<QColor> color, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setToolTip(appText("categoryViews.none"_msg));
}

void StrikethroughCircle::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void StrikethroughCircle::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = controlThemeData(this);
    QColor color = theme.colorScheme.outline;
    if (selected_) {
        const QColor onSurface = theme.colorScheme.onSurface;
        const QColor given = color_.value_or(onSurface);
        // Averages each channel, for example 200 and 100 to 150. Without a colour the theme colour
        // is averaged with itself and stays unchanged.
        color = QColor((onSurface.red() + given.red()) / 2, (onSurface.green() + given.green()) / 2,
                       (onSurface.blue() + given.blue()) / 2);
    }
    const double stroke = selected_ ? 2 : 1;
    const double w = width();
    const double h = height();
    const double radius = w / 2 - stroke;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke));
    painter.drawEllipse(QPointF(w / 2, h / 2), radius, radius);
    QPainterPath clip;
    clip.addEllipse(QPointF(w / 2, h / 2), radius, radius);
    // Keeps the slash inside the ring. At 24 pixels it runs from (3.6, 20.4) to (20.4, 3.6), whose
    // ends lie about 11.9 from the centre, beyond the radius of 11, or 10 when selected.
    painter.setClipPath(clip);
    painter.setPen(QPen(color, 1.5));
    painter.drawLine(QPointF(0.15 * w, h - 0.15 * w), QPointF(w - 0.15 * w, 0.15 * w));
}

#include "moc_category_swatches.cpp"
