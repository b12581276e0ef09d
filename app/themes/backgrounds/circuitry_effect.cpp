/*
 * Lays random right-angled wires on a grid and moves a dot of light along those that have a
 * length. Seeding builds the wires, advancing changes only how far each pulse has run, and drawing
 * turns that distance into a point through the wire's table of cumulative lengths. That table must
 * be measured again whenever the points change. The traces can come from a cached layer, so a
 * change to the wires also has to raise the shape version.
 */
#include "themes/backgrounds/circuitry_effect.h"

#include "themes/backgrounds/raster_bands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Device pixels per tile of a trace: two segments meeting in a tile stay below the batch size
// that goes to the thread pool.
constexpr int traceTile = 20;

// Node (3, 2) lies at (132, 88) with a pitch of 44.
QPointF gridNode(int column, int row) {
    return QPointF(column * CircuitryEffect::gridPitch, row * CircuitryEffect::gridPitch);
}

}  // namespace

CircuitryEffect::Wire CircuitryEffect::Wire::random(int columns, int rows, EffectRandom& random) {
    // A grid of n cells has n + 1 node lines, hence the extra one. The order of the random calls
    // is part of the result: changing it gives another pattern for the same seed.
    int column = random.below(columns + 1);
    int row = random.below(rows + 1);
    std::vector<QPointF> points{gridNode(column, row)};
    bool horizontal = random.nextBool();
    // Gives 3 to 6 steps, each of 1 to 3 cells, with the direction alternating between horizontal
    // and vertical.
    const int steps = 3 + random.below(4);
    for (int step = 0; step < steps; ++step) {
        const int cells = random.below(3) + 1;
        const int delta = random.below(2) == 1 ? -cells : cells;
        if (horizontal) {
            column = std::clamp(column + delta, 0, columns);
        } else {
            row = std::clamp(row + delta, 0, rows);
        }
        // A step stopped by the grid's edge may end where it began.
        const QPointF next = gridNode(column, row);
        // Leaving out the repeat avoids segments of zero length. If the edge stops every step, the
        // wire keeps a single point and a length of 0, and advance and draw pass over it.
        if (next != points.back()) points.push_back(next);
        horizontal = !horizontal;
    }
    Wire wire = through(std::move(points));
    wire.pulseSpeed = random.uniform(40, 90);
    // Not tied to the number of colours, as colorAt wraps the index; the wire keeps its place when
    // the palette changes.
    wire.colorIndex = random.below(65536);
    return wire;
}

CircuitryEffect::Wire CircuitryEffect::Wire::through(std::vector<QPointF> points) {
    Wire wire;
    wire.points = std::move(points);
    wire.measure();
    return wire;
}

void CircuitryEffect::Wire::measure() {
    // The table starts with 0 for the first point. Points (0,0), (88,0), (88,44) give 0, 88, 132.
    cumulative.assign(1, 0.0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF d = points[i] - points[i - 1];
        cumulative.push_back(cumulative.back() + std::hypot(d.x(), d.y()));
    }
    totalLength = points.empty() ? 0 : cumulative.back();
}

QPointF CircuitryEffect::Wire::pointAt(double distance) const {
    if (points.empty()) return {};
    if (points.size() < 2 || totalLength == 0) return points.front();
    // Finds the first corner at or past the distance and interpolates back from it. On a wire
    // measured as 0, 88, 132, a distance of 110 falls in the second segment with t = 22 / 44,
    // halfway along it.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (cumulative[i] >= distance) {
            const double segment = cumulative[i] - cumulative[i - 1];
            // Points handed to through may repeat, so a segment can have no length to divide by.
            const double t = segment == 0 ? 0 : (distance - cumulative[i - 1]) / segment;
            return points[i - 1] + (points[i] - points[i - 1]) * t;
        }
    }
    return points.back();
}

void CircuitryEffect::Wire::rescale(double xFactor, double yFactor) {
    for (QPointF& point : points) point = QPointF(point.x() * xFactor, point.y() * yFactor);
    // Must come before the pulse is wrapped, which needs the new length. The lengths cannot simply
    // be multiplied, because horizontal and vertical segments scale by different factors.
    measure();
    if (totalLength > 0) pulseDistance = std::fmod(pulseDistance, totalLength);
}

CircuitryEffect::CircuitryEffect(double speed) : BackgroundEffect(speed), tracePen_(Qt::NoBrush, 1) {}

int CircuitryEffect::activeCount(const QSizeF& size) const {
    // The inner count may be 0 for a small area, and the clamp lifts it to 4. At 400 × 300 it is
    // 11.
    return std::clamp(activeParticleCount(size, maxWires, baseDensity), minWires, maxWires);
}

void CircuitryEffect::seed(const QSizeF& size, EffectRandom& random) {
    // At least two cells each way leave the wires room to turn; in an area narrower than 88 pixels
    // they may run past its edge.
    const int columns = std::max(static_cast<int>(std::floor(size.width() / gridPitch)), 2);
    const int rows = std::max(static_cast<int>(std::floor(size.height() / gridPitch)), 2);
    const int count = activeCount(size);
    wires_.clear();
    wires_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) wires_.push_back(Wire::random(columns, rows, random));
    // Part of the layer's key in draw, so the traces of the previous wires are not shown again.
    ++shapesVersion_;
}

void CircuitryEffect::advance(const QSizeF&, std::optional<QPointF>, double dt, double) {
    for (Wire& wire : wires_) {
        // The remainder by a length of 0 would be NaN and would stay in the pulse distance for
        // good.
        if (!(wire.totalLength > 0)) continue;
        wire.pulseDistance = std::fmod(wire.pulseDistance + wire.pulseSpeed * speed_ * dt, wire.totalLength);
    }
}

void CircuitryEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const auto traceColor = [&](const Wire& wire) {
        return withAlpha(colorAt(context.colors, wire.colorIndex), 0.1 * context.intensity);
    };
    const auto drawTrace = [&](QPainter& target, const Wire& wire) {
        tracePen_.setColor(traceColor(wire));
        target.setPen(tracePen_);
        target.setBrush(Qt::NoBrush);
        const int count = static_cast<int>(wire.points.size());
        // A trace is two spans per pixel along it (see RasterBands).
        RasterBands traceBands(target);
        traceBands.alongPolyline(wire.points.data(), count, traceTile,
                                 [&] { target.drawPolyline(wire.points.data(), count); });
    };
    const auto drawDots = [&](const Wire& wire) {
        const QColor color = colorAt(context.colors, wire.colorIndex);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, 0.7 * context.intensity));
        painter.drawEllipse(wire.pointAt(wire.pulseDistance), 2.2, 2.2);
        painter.setBrush(withAlpha(color, 0.25 * context.intensity));
        // Callers pass only wires with a length, which have at least two points, so back() is
        // valid.
        painter.drawEllipse(wire.points.back(), 1.6, 1.6);
    };

    const RasterBands bands(painter);
    if (bands.applies()) {
        // The traces never move: they come from a layer drawn when the wires or colours change.
        traces_.draw(painter, {size, bands.scale(), context.colors, context.intensity, shapesVersion_},
                     [&](QPainter& layer) {
                         for (const Wire& wire : wires_) {
                             if (wire.totalLength > 0) drawTrace(layer, wire);
                         }
                     });
        // Dots move every frame, so they are painted directly, on top of the finished trace layer.
        for (const Wire& wire : wires_) {
            if (wire.totalLength > 0) drawDots(wire);
        }
        return;
    }
    for (const Wire& wire : wires_) {
        if (!(wire.totalLength > 0)) continue;
        drawTrace(painter, wire);
        drawDots(wire);
    }
}

void CircuitryEffect::rescale(const QSizeF& oldSize, const QSizeF& newSize) {
    // BackgroundEffect::resize has already turned away empty sizes, so the divisors are positive.
    const double sx = newSize.width() / oldSize.width();
    const double sy = newSize.height() / oldSize.height();
    for (Wire& wire : wires_) wire.rescale(sx, sy);
    ++shapesVersion_;
}
