/*
 * Declares an effect that keeps its nodes in pixel positions, so it has to override both advance
 * and rescale. The pool has a fixed size once seeded, and the area decides how much of it takes
 * part.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <QPen>

#include <vector>

// Slowly drifting nodes that bounce off the edges, linked by faint lines when close.
class ConstellationEffect final : public BackgroundEffect {
public:
    struct Node {
        // A direction with a length of 0.4 to 1.0; advance multiplies it into pixels.
        QPointF velocity;
        // The fractions only set the starting position; movement afterwards works on position
        // alone.
        double xFraction = 0;
        double yFraction = 0;
        double radius = 0;
        double baseAlpha = 0;
        double colorFraction = 0;
        double twinkleRate = 0;
        double phase = 0;
        QPointF position;
    };
    // With the density below, the cap is reached at about 853,000 square pixels; 800 × 400 uses 60
    // nodes.
    static constexpr int nodeCount = 160;
    static constexpr double baseDensity = 0.000125;
    // Nodes closer than this are linked.
    static constexpr double linkDistance = 96;

    explicit ConstellationEffect(double speed);

    BackgroundStyle style() const override { return BackgroundStyle::constellation; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    int activeCount(const QSizeF& size) const override { return activeParticleCount(size, nodeCount, baseDensity); }
    int poolSize() const override { return static_cast<int>(nodes_.size()); }

    const std::vector<Node>& nodes() const { return nodes_; }

protected:
    void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) override;
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;
    void rescale(const QSizeF& oldSize, const QSizeF& newSize) override;

private:
    std::vector<Node> nodes_;
    QPen linkPen_;
};
