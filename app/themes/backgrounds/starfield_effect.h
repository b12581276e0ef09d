/*
 * Declares the starfield background, whose stars are seeded once, then moved, painted and rescaled
 * through the overrides below.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <vector>

// Stars drifting along the area's longer axis, nearer (larger) stars faster, twinkling.
class StarfieldEffect final : public BackgroundEffect {
public:
    struct Star {
        double radius = 0;
        // 0 for the smallest, farthest star, 1 for the largest.
        double depth = 0;
        double xFraction = 0;
        double yFraction = 0;
        double baseAlpha = 0;
        double colorFraction = 0;
        // Half waves per unit of time, as draw multiplies by pi: a rate of 1 repeats every 2
        // units.
        double twinkleRate = 0;
        // Added to the time before the rate is applied, so that stars with similar rates do not
        // twinkle in step.
        double phase = 0;
        // The centre in the area's pixels. This is what advance and rescale change; the fractions
        // above keep their seeded values.
        QPointF position;
    };
    static constexpr int starCount = 300;

    using BackgroundEffect::BackgroundEffect;

    BackgroundStyle style() const override { return BackgroundStyle::starfield; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    int activeCount(const QSizeF& size) const override { return activeParticleCount(size, starCount); }
    int poolSize() const override { return static_cast<int>(stars_.size()); }

    const std::vector<Star>& stars() const { return stars_; }

protected:
    void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) override;
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;
    void rescale(const QSizeF& oldSize, const QSizeF& newSize) override;

private:
    std::vector<Star> stars_;
};
