/*
 * Lets small circles rise, sway and flicker. Only the height is stored and advanced, while the
 * sideways place and the alpha are computed from the animated time as each ember is drawn. An
 * ember that leaves at the top comes back at the bottom, so the pool never needs refilling.
 */
#include "themes/backgrounds/embers_effect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

void EmbersEffect::seed(const QSizeF& size, EffectRandom& random) {
    embers_.clear();
    embers_.reserve(emberCount);
    for (int i = 0; i < emberCount; ++i) {
        Ember ember;
        ember.xFraction = random.uniform(0, 1);
        ember.yFraction = random.uniform(0, 1);
        ember.radius = random.uniform(0.6, 2.0);
        ember.baseAlpha = random.uniform(0.2, 0.55);
        ember.colorFraction = random.uniform(0, 1);
        ember.riseRate = random.uniform(0.5, 1.2);
        ember.swayAmplitude = random.uniform(2, 8);
        ember.swayRate = random.uniform(0.4, 1.6);
        ember.flickerRate = random.uniform(0.5, 2.0);
        ember.phase = random.uniform(0, 100);
        ember.y = ember.yFraction * size.height();
        embers_.push_back(ember);
    }
}

void EmbersEffect::advance(const QSizeF& size, std::optional<QPointF>, double dt, double) {
    // Moves the whole pool, not just the drawn part, so embers that join when the area grows have
    // been rising too.
    for (Ember& ember : embers_) {
        // y grows downwards, so rising subtracts. At a speed factor of 0.25 and a rise rate of 1
        // this is 5 pixels per second.
        ember.y -= speed_ * 20 * ember.riseRate * dt;
        // Waiting for a full radius beyond either edge keeps the circle from vanishing or
        // appearing while part of it is in view.
        if (ember.y < -ember.radius) ember.y = size.height() + ember.radius;
    }
}

void EmbersEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const int count = std::min(activeCount(size), poolSize());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const Ember& ember = embers_[static_cast<std::size_t>(i)];
        const double c = ember.phase + context.time;
        const QPointF centre(ember.xFraction * size.width() + std::sin(ember.swayRate * c) * ember.swayAmplitude, ember.y);
        // Runs from 0 to 1, so an ember goes fully dark at the low point.
        const double flicker = std::sin(c * ember.flickerRate * std::numbers::pi) * 0.5 + 0.5;
        painter.setBrush(withAlpha(colorAtFraction(context.colors, ember.colorFraction),
                                   ember.baseAlpha * flicker * context.intensity));
        painter.drawEllipse(centre, ember.radius, ember.radius);
    }
}

void EmbersEffect::rescale(const QSizeF& oldSize, const QSizeF& newSize) {
    const double sy = newSize.height() / oldSize.height();
    // The width needs no factor, because draw multiplies xFraction by the current one.
    for (Ember& ember : embers_) ember.y *= sy;
}
