/*
 * Declares an effect with a mixed state: heights in pixels, which have to be advanced and
 * rescaled, and horizontal places as fractions, which follow the width by themselves.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <vector>

// Embers rising from the bottom edge, swaying and flickering.
class EmbersEffect final : public BackgroundEffect {
public:
    struct Ember {
        double xFraction = 0;
        // Used only to set the starting height when seeding.
        double yFraction = 0;
        double radius = 0;
        double baseAlpha = 0;
        double colorFraction = 0;
        double riseRate = 0;
        // Pixels to either side.
        double swayAmplitude = 0;
        // Radians per second, whereas flickerRate is multiplied by pi when drawn, so a flickerRate
        // of 1 repeats every two seconds. Neither is slowed by the speed factor.
        double swayRate = 0;
        double flickerRate = 0;
        double phase = 0;
        // Pixels; the horizontal place stays a fraction of the width.
        double y = 0;
    };
    static constexpr int emberCount = 300;

    using BackgroundEffect::BackgroundEffect;

    BackgroundStyle style() const override { return BackgroundStyle::embers; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    // Uses the default density: 400 × 300 shows 45 embers, and the cap is reached at 800,000
    // square pixels.
    int activeCount(const QSizeF& size) const override { return activeParticleCount(size, emberCount); }
    int poolSize() const override { return static_cast<int>(embers_.size()); }

    const std::vector<Ember>& embers() const { return embers_; }

protected:
    void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) override;
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;
    void rescale(const QSizeF& oldSize, const QSizeF& newSize) override;

private:
    std::vector<Ember> embers_;
};
