/*
 * Paints a filled gradient box and lays a child over its middle, so that the uncovered edge reads
 * as a ring. The layout's margins leave that edge free, while an event filter recuts the child's
 * mask at each resize to let the gradient show at the corners too.
 */
#include "widgets/tooltip/rainbow_border.h"

#include "themes/backgrounds/glitter_appearance.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

QList<QColor> rainbowBorderColors(double opacity) {
    QList<QColor> colors = glitterRainbowColors();
    if (opacity == 1.0) return colors;
    for (QColor& color : colors) color.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return colors;
}

RainbowBorder::RainbowBorder(QWidget* child, double borderRadius, double opacity, int borderWidth, QWidget* parent)
    : QWidget(parent), child_(child), borderRadius_(borderRadius), opacity_(opacity), borderWidth_(borderWidth) {
    setObjectName(QStringLiteral("rainbowBorder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(borderWidth, borderWidth, borderWidth, borderWidth);
    if (child_) {
        // The layout makes this widget the child's parent, so the child is deleted along with it.
        layout->addWidget(child_);
        child_->installEventFilter(this);
    }
}

void RainbowBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(0, 0, width(), 0);
    const QList<QColor> colors = rainbowBorderColors(opacity_);
    for (qsizetype i = 0; i < colors.size(); ++i) {
        // Stops spread evenly: six colours fall at 0, 0.2, 0.4 and so on up to 1. A lone colour
        // goes at 0, as the division would be 0/0.
        gradient.setColorAt(colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1), colors[i]);
    }
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()), borderRadius_, borderRadius_);
}

bool RainbowBorder::eventFilter(QObject* watched, QEvent* event) {
    // The child's corners are cut to the inner rounding at its own size, known only once the
    // layout placed it.
    if (watched == child_ && event->type() == QEvent::Resize) {
        // A radius of 8 with a ring of 2 gives 6, which keeps both curves concentric. A ring wider
        // than the radius gives square corners.
        const double inner = std::max(0.0, borderRadius_ - borderWidth_);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(child_->size())), inner, inner);
        child_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_rainbow_border.cpp"
