/*
 * Declares the cloud effect: seed draws each blob's traits once, and draw derives its place and
 * opacity from them and the time, so no simulation step is needed.
 */
#pragma once

#include "themes/backgrounds/background_effect.h"

#include <QImage>

#include <vector>

// Four large soft clouds drifting and pulsing slowly; drawn purely from the animated time.
class NebulaEffect final : public BackgroundEffect {
public:
    struct Blob {
        int colorIndex = 0;
        double xFraction = 0;
        double yFraction = 0;
        // A share of the shorter side: 0.5 in a 400 by 300 area is a radius of 150.
        double radiusFraction = 0;
        // Shares of the width and height: 0.1 of 400 swings 40 either way.
        double xAmplitude = 0;
        double yAmplitude = 0;
        double xRate = 0;
        double yRate = 0;
        double pulseRate = 0;
        double xPhase = 0;
        double yPhase = 0;
        double pulsePhase = 0;
    };
    static constexpr int blobCount = 4;

    using BackgroundEffect::BackgroundEffect;

    BackgroundStyle style() const override { return BackgroundStyle::nebula; }
    void seed(const QSizeF& size, EffectRandom& random) override;
    // The size is ignored: every seeded cloud is active.
    int activeCount(const QSizeF&) const override { return poolSize(); }
    int poolSize() const override { return static_cast<int>(blobs_.size()); }

    const std::vector<Blob>& blobs() const { return blobs_; }

protected:
    void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) override;

private:
    std::vector<Blob> blobs_;
    // The clouds at a reduced size, for large areas.
    QImage clouds_;
};
