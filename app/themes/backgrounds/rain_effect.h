/*
 * Declares the rain background: a pool of drops that seed fills, the protected overrides move,
 * paint and rescale, and drops() exposes read-only.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <QPen>

#include <vector>

// Streaks falling from top to bottom, bright at the head and fading towards the tail.
class RainEffect final : public BackgroundEffect {
public:
    struct Drop {
        // Start point as a share of the area, from 0 to 1. seed turns it into head, and neither
        // advance nor rescale updates it afterwards.
        double xFraction = 0;
        double yFraction = 0;
        double length = 0;
        double strokeWidth = 0;
        double fallRate = 0;
        double alpha = 0;
        double colorFraction = 0;
        // The lower end of the streak.
        QPointF head;
    };
    static constexpr int dropCount = 300;

    explicit RainEffect(double speed);

    BackgroundStyle style() const override { return BackgroundStyle::rain; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    int activeCount(const QSizeF& size) const override { return activeParticleCount(size, dropCount); }
    int poolSize() const override { return static_cast<int>(drops_.size()); }

    const std::vector<Drop>& drops() const { return drops_; }

protected:
    void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) override;
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;
    void rescale(const QSizeF& oldSize, const QSizeF& newSize) override;

private:
    std::vector<Drop> drops_;
    // Kept between draws so that the round cap set in the constructor stays, while draw replaces
    // the brush and width for each drop.
    QPen pen_;
};
