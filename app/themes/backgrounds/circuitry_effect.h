#pragma once

#include "themes/backgrounds/background_effect.h"
#include "themes/backgrounds/static_layer.h"

#include <QPen>

#include <vector>

// Circuit traces on a grid, each with a light pulse running along it.
class CircuitryEffect final : public BackgroundEffect {
public:
    // One trace: a right-angled path through grid nodes.
    struct Wire {
        std::vector<QPointF> points;
        // Distance along the wire at each point; the first is 0.
        std::vector<double> cumulative;
        double totalLength = 0;
        // Pixels per second, before the speed factor.
        double pulseSpeed = 0;
        int colorIndex = 0;
        double pulseDistance = 0;

        // A wire of a few steps from a random grid node over a grid of columns × rows cells.
        static Wire random(int columns, int rows, EffectRandom& random);
        // From its corner points (a pulse speed and colour of 0).
        static Wire through(std::vector<QPointF> points);

        // The point at that distance along the wire (the first point for a wire without
        // length, the last past its end).
        QPointF pointAt(double distance) const;
        // Scales every point, keeping the pulse within the new length.
        void rescale(double xFactor, double yFactor);

    private:
        void measure();
    };
    static constexpr double gridPitch = 44;
    static constexpr int minWires = 4;
    static constexpr int maxWires = 60;
    static constexpr double baseDensity = 0.0000625;

    explicit CircuitryEffect(double speed);

    BackgroundStyle style() const override { return BackgroundStyle::circuitry; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    // The number of wires seeded for an area of this size.
    int activeCount(const QSizeF& size) const override;
    int poolSize() const override { return static_cast<int>(wires_.size()); }

    const std::vector<Wire>& wires() const { return wires_; }

protected:
    void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) override;
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;
    void rescale(const QSizeF& oldSize, const QSizeF& newSize) override;
    // The pulses run along the wires whatever the area.
    bool advancesWithoutArea() const override { return true; }

private:
    std::vector<Wire> wires_;
    QPen tracePen_;
    StaticLayer traces_;
    int shapesVersion_ = 0;
};
