/*
 * Paints waving translucent ribbons as filled polygons whose shape is worked out anew from the
 * animated time on each draw. Seeding fixes the random wave parameters, and drawing adds two sine
 * waves to a resting centre line, thickens it into a band and fills that through RasterBands. No
 * position is kept between frames, so there is nothing to advance or to rescale.
 */
#include "themes/backgrounds/aurora_effect.h"

#include "themes/backgrounds/raster_bands.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
constexpr double twoPi = 2 * std::numbers::pi;
// Rows per clip band (see RasterBands).
constexpr int ribbonBand = 20;
}

void AuroraEffect::seed(const QSizeF&, EffectRandom& random) {
    // Seeding again replaces the old ribbons. The size is ignored because the parameters are
    // fractions, counts, rates and phases that draw applies to the current area.
    ribbons_.clear();
    for (int i = 0; i < ribbonCount; ++i) {
        Ribbon ribbon;
        ribbon.colorIndex = i;
        ribbon.centreFraction = random.uniform(0.2, 0.8);
        ribbon.thicknessFraction = random.uniform(0.2, 0.45);
        ribbon.firstAmplitude = random.uniform(0.06, 0.18);
        ribbon.secondAmplitude = random.uniform(0.02, 0.08);
        ribbon.firstWaveCount = random.uniform(0.5, 2.0);
        ribbon.secondWaveCount = random.uniform(1.0, 3.5);
        ribbon.firstDriftRate = random.uniform(0.2, 0.6);
        ribbon.secondDriftRate = random.uniform(0.2, 0.7);
        ribbon.firstPhase = random.uniform(0, twoPi);
        ribbon.glowRate = random.uniform(0.15, 0.45);
        ribbon.glowPhase = random.uniform(0, twoPi);
        ribbons_.push_back(ribbon);
    }
}

void AuroraEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const double time = context.time;
    // A square area counts as tall, so its ribbons run from top to bottom.
    const bool alongHeight = size.width() <= size.height();
    const double along = alongHeight ? size.height() : size.width();
    const double across = alongHeight ? size.width() : size.height();
    // A point `u` of the way along the long axis and `v` pixels across it.
    const auto point = [&](double u, double v) {
        return alongHeight ? QPointF(v, u * along) : QPointF(u * along, v);
    };
    // Dividing by the last index, 24, makes u run from 0 to 1 inclusive, so a ribbon reaches both
    // ends of the long axis.
    constexpr int last = bandPoints - 1;
    std::array<double, bandPoints> centres{};

    // Faint bands (alpha at most 0.22) show no stair steps, and the raster engine's
    // antialiased fill of such long, thin shapes costs milliseconds per frame.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    RasterBands bands(painter);
    for (const Ribbon& ribbon : ribbons_) {
        for (int k = 0; k < bandPoints; ++k) {
            const double u = static_cast<double>(k) / last;
            const double offset =
                ribbon.firstAmplitude * std::sin(ribbon.firstWaveCount * u * twoPi +
                                                 ribbon.firstDriftRate * time * speed_ + ribbon.firstPhase) +
                ribbon.secondAmplitude * std::sin(u * ribbon.secondWaveCount * twoPi + time * ribbon.secondDriftRate * speed_);
            // The clamp holds the centre line inside the area, not the edges: with a centre of
            // 0.05 and a thickness of 0.4, one edge lies at -0.15 of the short side.
            centres[static_cast<std::size_t>(k)] = std::clamp(ribbon.centreFraction + offset, 0.05, 0.95) * across;
        }
        const double halfThickness = ribbon.thicknessFraction * across * 0.5;
        band_.clear();
        for (int k = 0; k < bandPoints; ++k) {
            band_ << point(static_cast<double>(k) / last, centres[static_cast<std::size_t>(k)] - halfThickness);
        }
        // Walking the second edge backwards closes the outline as one loop of 50 points; walked
        // forwards, the joining line would cut across the band.
        for (int k = last; k >= 0; --k) {
            band_ << point(static_cast<double>(k) / last, centres[static_cast<std::size_t>(k)] + halfThickness);
        }
        // The glow swings between 0.2 and 1.0, so at intensity 1 the alpha runs from 0.022 to
        // 0.11.
        const double glow = std::sin(ribbon.glowRate * time * speed_ + ribbon.glowPhase) * 0.4 + 0.6;
        painter.setBrush(withAlpha(colorAt(context.colors, ribbon.colorIndex), glow * 0.11 * context.intensity));
        // Without antialiasing a ribbon has one or two spans per row.
        bands.rows(band_.boundingRect(), ribbonBand, [&] { painter.drawPolygon(band_, Qt::WindingFill); });
    }
}
