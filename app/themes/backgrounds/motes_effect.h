/*
 * Declares the flocking effect: seed fills one pool of motes, and the protected overrides move,
 * paint and stretch that pool.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <vector>

// Motes that flock (separation, alignment, cohesion), wander together, keep off the edges and
// shy away from the pointer. With the rainbow colours they are spinning triangles and squares.
class MotesEffect final : public BackgroundEffect {
public:
    // After seeding only position and velocity change; the other fields are traits drawn once.
    struct Mote {
        // Used only to place the mote at seeding; from then on position holds where it is.
        double xFraction = 0;
        double yFraction = 0;
        double radius = 0;
        double baseAlpha = 0;
        double colorFraction = 0;
        // Shifts twinkle and rotation so the motes do not move in step.
        double phase = 0;
        double twinkleRate = 0;
        int sides = 3;
        // Radians per second of animated time; the sign gives the direction.
        double spin = 0;
        double startAngle = 0;
        QPointF position;
        QPointF velocity;
    };
    static constexpr int moteCount = 300;

    using BackgroundEffect::BackgroundEffect;

    BackgroundStyle style() const override { return BackgroundStyle::motes; }
    bool reactsToPointer() const override { return true; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    int activeCount(const QSizeF& size) const override { return activeParticleCount(size, moteCount); }
    // Zero before seeding, which leaves the loops over the motes nothing to do.
    int poolSize() const override { return static_cast<int>(motes_.size()); }

    double maxSpeed() const { return speed_ * 45; }
    // A speed of 2 gives limits of 90 and 22.5.
    double minSpeed() const { return maxSpeed() * 0.25; }
    const std::vector<Mote>& motes() const { return motes_; }

protected:
    void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) override;
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;
    void rescale(const QSizeF& oldSize, const QSizeF& newSize) override;

private:
    std::vector<Mote> motes_;
};
