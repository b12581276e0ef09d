#include "themes/backgrounds/nebula_effect.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

void NebulaEffect::seed(const QSizeF&, EffectRandom& random) {
    constexpr double twoPi = 2 * std::numbers::pi;
    blobs_.clear();
    for (int i = 0; i < blobCount; ++i) {
        Blob blob;
        blob.colorIndex = i;
        blob.xFraction = random.uniform(0, 1);
        blob.yFraction = random.uniform(0, 1);
        blob.radiusFraction = random.uniform(0.5, 0.9);
        blob.xAmplitude = random.uniform(0.05, 0.15);
        blob.yAmplitude = random.uniform(0.05, 0.15);
        blob.xRate = random.uniform(0.05, 0.15);
        blob.yRate = random.uniform(0.05, 0.15);
        blob.pulseRate = random.uniform(0.15, 0.35);
        blob.xPhase = random.uniform(0, twoPi);
        blob.yPhase = random.uniform(0, twoPi);
        blob.pulsePhase = random.uniform(0, twoPi);
        blobs_.push_back(blob);
    }
}

void NebulaEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const double time = context.time;
    const double shortest = std::min(size.width(), size.height());
    // The gradient is transparent at the rim already; antialiasing it only costs.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (const Blob& blob : blobs_) {
        const QPointF centre((blob.xFraction + blob.xAmplitude * std::sin(blob.xRate * time * speed_ + blob.xPhase)) *
                                 size.width(),
                             (blob.yFraction + blob.yAmplitude * std::sin(blob.yRate * time * speed_ + blob.yPhase)) *
                                 size.height());
        const double radius = blob.radiusFraction * shortest;
        const double alpha =
            (std::sin(blob.pulseRate * time * speed_ + blob.pulsePhase) * 0.5 + 0.5) * 0.14 * context.intensity;
        const QColor color = colorAt(context.colors, blob.colorIndex);
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, withAlpha(color, alpha));
        gradient.setColorAt(1, withAlpha(color, 0));
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
    }
}
