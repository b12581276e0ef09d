#include "themes/backgrounds/nebula_effect.h"

#include "themes/backgrounds/raster_bands.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The clouds of an area whose shorter side has at least this many pixels are drawn reduced
// by this factor.
constexpr double smallestReducedArea = 200;
constexpr int reduction = 4;
// Rows per clip band (see RasterBands) for a cloud and for the stretched reduced clouds.
constexpr int cloudBand = 80;
constexpr int stretchBand = 80;

}  // namespace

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
    // Draws the clouds at `factor` times their size; each cloud in clip bands where they apply.
    const auto drawBlobs = [&](QPainter& target, double factor) {
        // The gradient is transparent at the rim already; antialiasing it only costs.
        target.setRenderHint(QPainter::Antialiasing, false);
        target.setPen(Qt::NoPen);
        RasterBands bands(target);
        for (const Blob& blob : blobs_) {
            const QPointF centre(
                (blob.xFraction + blob.xAmplitude * std::sin(blob.xRate * time * speed_ + blob.xPhase)) * size.width() *
                    factor,
                (blob.yFraction + blob.yAmplitude * std::sin(blob.yRate * time * speed_ + blob.yPhase)) *
                    size.height() * factor);
            const double radius = blob.radiusFraction * shortest * factor;
            const double alpha =
                (std::sin(blob.pulseRate * time * speed_ + blob.pulsePhase) * 0.5 + 0.5) * 0.14 * context.intensity;
            const QColor color = colorAt(context.colors, blob.colorIndex);
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, withAlpha(color, alpha));
            gradient.setColorAt(1, withAlpha(color, 0));
            target.setBrush(gradient);
            // Without antialiasing a cloud is one span per row.
            bands.rows(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), cloudBand,
                       [&] { target.drawEllipse(centre, radius, radius); });
        }
    };

    RasterBands bands(painter);
    if (!bands.applies() || shortest < smallestReducedArea) {
        drawBlobs(painter, 1);
        return;
    }
    // Four clouds over a large area are millions of gradient pixels a frame. Their colour
    // changes slowly over hundreds of pixels, so they are drawn at a quarter of the size and
    // stretched smoothly, within a few levels of drawing them whole.
    const double scale = static_cast<double>(bands.scale()) / reduction;
    const QSize reduced(static_cast<int>(std::ceil(size.width() * scale)),
                        static_cast<int>(std::ceil(size.height() * scale)));
    if (clouds_.size() != reduced) clouds_ = QImage(reduced, QImage::Format_ARGB32_Premultiplied);
    clouds_.fill(Qt::transparent);
    {
        QPainter reducedPainter(&clouds_);
        drawBlobs(reducedPainter, scale);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), size);
    const QRectF source(QPointF(0, 0), QSizeF(size.width() * scale, size.height() * scale));
    // A stretched image is one span per row.
    bands.rows(area, stretchBand, [&] { painter.drawImage(area, clouds_, source); });
}
