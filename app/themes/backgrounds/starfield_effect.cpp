/*
 * Keeps a pool of drifting, twinkling stars. seed fixes each star's look and start point, advance
 * changes only its position, and draw works out the twinkle from the context's time, so no
 * brightness is stored between frames.
 */
#include "themes/backgrounds/starfield_effect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

void StarfieldEffect::seed(const QSizeF& size, EffectRandom& random) {
    stars_.clear();
    stars_.reserve(starCount);
    for (int i = 0; i < starCount; ++i) {
        Star star;
        star.radius = random.uniform(0.6, 2.4);
        // Maps the radius range 0.6 to 2.4 onto 0 to 1, so a radius of 1.5 gives 0.5. Changing the
        // range above means changing both numbers here.
        star.depth = (star.radius - 0.6) / 1.8;
        star.xFraction = random.uniform(0, 1);
        star.yFraction = random.uniform(0, 1);
        star.baseAlpha = random.uniform(0.15, 0.5);
        star.colorFraction = random.uniform(0, 1);
        star.twinkleRate = random.uniform(0.3, 1.5);
        star.phase = random.uniform(0, 100);
        star.position = QPointF(star.xFraction * size.width(), star.yFraction * size.height());
        stars_.push_back(star);
    }
}

void StarfieldEffect::advance(const QSizeF& size, std::optional<QPointF>, double dt, double) {
    // The axis is chosen anew on each step, so a resize that swaps the longer side turns the
    // drift. A square area counts as horizontal.
    const bool horizontal = size.width() >= size.height();
    for (Star& star : stars_) {
        // The 0.3 keeps the farthest stars moving: at speed 1, depth 0 covers 6.6 pixels per unit
        // of dt and depth 1 covers 22.
        const double step = speed_ * 22 * (star.depth * 0.7 + 0.3) * dt;
        if (horizontal) {
            star.position.rx() += step;
            if (star.position.x() > size.width() + star.radius) star.position.setX(-star.radius);
        } else {
            star.position.ry() += step;
            if (star.position.y() > size.height() + star.radius) star.position.setY(-star.radius);
        }
    }
}

void StarfieldEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const int count = std::min(activeCount(size), poolSize());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const Star& star = stars_[static_cast<std::size_t>(i)];
        // The sine is squeezed into 0.2 to 1, so a star dims but does not go out through
        // twinkling.
        const double twinkle = std::sin((star.phase + context.time) * star.twinkleRate * std::numbers::pi) * 0.4 + 0.6;
        painter.setBrush(withAlpha(colorAtFraction(context.colors, star.colorFraction),
                                   star.baseAlpha * twinkle * context.intensity));
        painter.drawEllipse(star.position, star.radius, star.radius);
    }
}

void StarfieldEffect::rescale(const QSizeF& oldSize, const QSizeF& newSize) {
    const double sx = newSize.width() / oldSize.width();
    const double sy = newSize.height() / oldSize.height();
    for (Star& star : stars_) star.position = QPointF(star.position.x() * sx, star.position.y() * sy);
}
