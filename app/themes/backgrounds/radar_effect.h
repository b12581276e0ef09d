#pragma once

#include "themes/backgrounds/background_effect.h"
#include "themes/backgrounds/static_layer.h"

#include <vector>

// A radar screen: three rings, a sweeping beam and blips that light up as the beam passes;
// drawn purely from the animated time.
class RadarEffect final : public BackgroundEffect {
public:
    struct Blip {
        double xFraction = 0;
        double yFraction = 0;
        double radius = 0;
        double baseAlpha = 0;
        double colorFraction = 0;
    };
    static constexpr int blipCount = 120;
    static constexpr double baseDensity = 1.0 / 12000;

    using BackgroundEffect::BackgroundEffect;

    BackgroundStyle style() const override { return BackgroundStyle::radar; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    int activeCount(const QSizeF& size) const override { return activeParticleCount(size, blipCount, baseDensity); }
    int poolSize() const override { return static_cast<int>(blips_.size()); }

    const std::vector<Blip>& blips() const { return blips_; }
    // The beam's angle at an animated time, in 0..2π.
    double sweepAngle(double time) const;

protected:
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;

private:
    std::vector<Blip> blips_;
    StaticLayer rings_;
};
