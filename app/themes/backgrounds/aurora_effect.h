/*
 * Declares an effect whose only lasting state is a set of wave parameters. Seeding fills it, and
 * drawing turns it into polygons for the current size and time, so the base class's empty advance
 * and rescale are enough.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <QPolygonF>

#include <vector>

// Five translucent ribbons waving along the area's longer axis; drawn purely from the animated
// time.
class AuroraEffect final : public BackgroundEffect {
public:
    struct Ribbon {
        int colorIndex = 0;
        // The centre, thickness and amplitudes are fractions of the area's shorter side.
        double centreFraction = 0;
        double thicknessFraction = 0;
        double firstAmplitude = 0;
        double secondAmplitude = 0;
        double firstWaveCount = 0;
        double secondWaveCount = 0;
        // Drift and glow rates are radians per second before the speed factor.
        double firstDriftRate = 0;
        double secondDriftRate = 0;
        double firstPhase = 0;
        double glowRate = 0;
        double glowPhase = 0;
    };
    static constexpr int ribbonCount = 5;
    // Points along each edge of a band.
    static constexpr int bandPoints = 25;

    using BackgroundEffect::BackgroundEffect;

    BackgroundStyle style() const override { return BackgroundStyle::aurora; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    // The ribbons stretch with the area, so their number does not depend on its size.
    int activeCount(const QSizeF&) const override { return poolSize(); }
    int poolSize() const override { return static_cast<int>(ribbons_.size()); }

    const std::vector<Ribbon>& ribbons() const { return ribbons_; }

protected:
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;

private:
    std::vector<Ribbon> ribbons_;
    QPolygonF band_;
};
