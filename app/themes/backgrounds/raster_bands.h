#pragma once

#include <QLineF>
#include <QPainter>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Qt's raster engine blends every batch of 96 or more spans on the global thread pool and waits
// for it. Long thin strokes and large fills (one or more spans per row and per pixel of a line)
// then cost a thread hand-off per stroke, which on a busy machine adds whole milliseconds to a
// frame. Drawn again for each of a few clip bands, a shape yields small batches that the
// painting thread blends itself, pixel for pixel as it would have drawn it whole.
//
// Bands apply only where they can: the raster engine, a painter without a clip of its own
// (the bands are clips) and a transform that only moves and scales by a whole factor. Elsewhere
// each shape is drawn once as it is.
class RasterBands {
public:
    // Device pixels of an antialiased line of width 1 per band: two spans per pixel along it.
    static constexpr int lineBand = 40;

    explicit RasterBands(QPainter& painter);
    ~RasterBands();
    RasterBands(const RasterBands&) = delete;
    RasterBands& operator=(const RasterBands&) = delete;

    bool applies() const { return scale_ > 0; }
    // Device pixels per logical pixel, where bands apply.
    int scale() const { return scale_; }
    // The logical pixels of a band of `devicePixels`, where bands apply.
    int logicalStep(int devicePixels) const { return stepFor(devicePixels); }

    // Draws `draw` clipped to bands across the segment's longer axis, each at most
    // `devicePixels` long.
    template <typename Draw>
    void alongSegment(const QPointF& a, const QPointF& b, int devicePixels, Draw draw) {
        if (!applies()) {
            draw();
            return;
        }
        const int step = stepFor(devicePixels);
        const bool alongX = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
        const double low = alongX ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
        const double high = alongX ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
        // One pixel more on each side for the antialiased ends.
        for (int from = static_cast<int>(std::floor(low)) - 1; from <= static_cast<int>(std::ceil(high)); from += step) {
            painter_.setClipRect(alongX ? QRect(from, -farAway, step, 2 * farAway)
                                        : QRect(-farAway, from, 2 * farAway, step));
            draw();
        }
        painter_.setClipping(false);
    }

    // Draws `draw` clipped to bands of rows over `bounds`, each at most `devicePixels` high.
    template <typename Draw>
    void rows(const QRectF& bounds, int devicePixels, Draw draw) {
        if (!applies()) {
            draw();
            return;
        }
        const int step = stepFor(devicePixels);
        const int top = static_cast<int>(std::floor(bounds.top())) - 1;
        const int bottom = static_cast<int>(std::ceil(bounds.bottom())) + 1;
        for (int from = top; from < bottom; from += step) {
            painter_.setClipRect(QRect(-farAway, from, 2 * farAway, std::min(step, bottom - from)));
            draw();
        }
        painter_.setClipping(false);
    }

    // Draws `draw` once for each square tile of `devicePixels` that the polyline passes
    // through: every pixel lies in one tile, so each is drawn once, as the whole would draw it.
    template <typename Draw>
    void alongPolyline(const QPointF* points, int count, int devicePixels, Draw draw) {
        if (!applies()) {
            draw();
            return;
        }
        const int step = stepFor(devicePixels);
        forEachTile(tilesAlong(points, count, step), step, draw);
        painter_.setClipping(false);
    }

private:
    static constexpr int farAway = 1 << 20;

    // The tiles (column, row) within two pixels of the polyline, in order.
    static std::vector<std::pair<int, int>> tilesAlong(const QPointF* points, int count, int step);

    template <typename Draw>
    void forEachTile(const std::vector<std::pair<int, int>>& tiles, int step, Draw& draw) {
        for (const auto& [column, row] : tiles) {
            painter_.setClipRect(QRect(column * step, row * step, step, step));
            draw();
        }
    }

    int stepFor(int devicePixels) const { return std::max(1, devicePixels / scale_); }

    QPainter& painter_;
    // The whole device pixels per logical pixel, 0 where bands do not apply.
    int scale_ = 0;
};
