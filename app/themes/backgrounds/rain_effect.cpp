/*
 * Keeps a pool of falling streaks and paints the leading part of it. seed fills the pool with
 * random shapes and start points, advance moves each head down and wraps it, and draw paints a
 * line from tail to head for as many drops as activeCount allows. Before seed has run the pool is
 * empty, so advance and draw have nothing to loop over.
 */
#include "themes/backgrounds/rain_effect.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

RainEffect::RainEffect(double speed) : BackgroundEffect(speed) {
    pen_.setCapStyle(Qt::RoundCap);
}

void RainEffect::seed(const QSizeF& size, EffectRandom& random) {
    drops_.clear();
    drops_.reserve(dropCount);
    for (int i = 0; i < dropCount; ++i) {
        Drop drop;
        drop.xFraction = random.uniform(0, 1);
        drop.yFraction = random.uniform(0, 1);
        drop.length = random.uniform(8, 22);
        drop.strokeWidth = random.uniform(0.6, 1.4);
        drop.fallRate = random.uniform(0.7, 1.3);
        drop.alpha = random.uniform(0.2, 0.5);
        drop.colorFraction = random.uniform(0, 1);
        drop.head = QPointF(drop.xFraction * size.width(), drop.yFraction * size.height());
        drops_.push_back(drop);
    }
}

void RainEffect::advance(const QSizeF& size, std::optional<QPointF>, double dt, double) {
    for (Drop& drop : drops_) {
        drop.head.ry() += speed_ * 260 * drop.fallRate * dt;
        // The wrap waits until the tail has passed the bottom edge, then puts the whole streak
        // above the top. With height 600 and length 20, a head just past 620 goes to -20 and its
        // tail to -40.
        if (drop.head.y() - drop.length > size.height()) drop.head.setY(-drop.length);
    }
}

void RainEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const int count = std::min(activeCount(size), poolSize());
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const Drop& drop = drops_[static_cast<std::size_t>(i)];
        const QPointF tail(drop.head.x(), drop.head.y() - drop.length);
        const QColor color = colorAtFraction(context.colors, drop.colorFraction);
        QLinearGradient gradient(drop.head, tail);
        gradient.setColorAt(0, withAlpha(color, drop.alpha * context.intensity));
        gradient.setColorAt(1, withAlpha(color, 0));
        pen_.setBrush(gradient);
        pen_.setWidthF(drop.strokeWidth);
        painter.setPen(pen_);
        painter.drawLine(tail, drop.head);
    }
}

void RainEffect::rescale(const QSizeF& oldSize, const QSizeF& newSize) {
    const double sx = newSize.width() / oldSize.width();
    const double sy = newSize.height() / oldSize.height();
    // Only positions are scaled; length and width stay in pixels. Both sides of oldSize are
    // divisors and must not be zero.
    for (Drop& drop : drops_) drop.head = QPointF(drop.head.x() * sx, drop.head.y() * sy);
}
