/*
 * Moves a fixed pool of nodes in straight lines, turns them round at the edges and joins close
 * pairs with lines that fade with distance. Seeding fills the whole pool, while advancing and
 * drawing handle only the leading part that the area calls for. Both must use the same count, or
 * nodes would be shown that do not move.
 */
#include "themes/backgrounds/constellation_effect.h"

#include "themes/backgrounds/raster_bands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Mirrors a coordinate that left 0..extent back inside; true when it did, so the caller turns
// that component of the velocity around.
bool reflect(double& c, double extent) {
    // With an extent of 100, -3 becomes 3 and 104 becomes 96. A coordinate exactly on an edge is
    // left alone.
    if (c < 0) {
        c = -c;
        return true;
    }
    if (c > extent) {
        c = 2 * extent - c;
        return true;
    }
    return false;
}

}  // namespace

ConstellationEffect::ConstellationEffect(double speed) : BackgroundEffect(speed), linkPen_(Qt::NoBrush, 1) {}

void ConstellationEffect::seed(const QSizeF& size, EffectRandom& random) {
    nodes_.clear();
    nodes_.reserve(nodeCount);
    for (int i = 0; i < nodeCount; ++i) {
        Node node;
        // Choosing an angle and a length, not two components, makes every direction equally likely
        // and keeps the speed within 0.4 to 1.0.
        const double heading = random.uniform(0, 2 * std::numbers::pi);
        const double speed = random.uniform(0.4, 1.0);
        node.velocity = QPointF(std::cos(heading), std::sin(heading)) * speed;
        node.xFraction = random.uniform(0, 1);
        node.yFraction = random.uniform(0, 1);
        node.radius = random.uniform(1.0, 2.2);
        node.baseAlpha = random.uniform(0.25, 0.55);
        node.colorFraction = random.uniform(0, 1);
        node.twinkleRate = random.uniform(0.2, 1.0);
        node.phase = random.uniform(0, 100);
        node.position = QPointF(node.xFraction * size.width(), node.yFraction * size.height());
        nodes_.push_back(node);
    }
}

void ConstellationEffect::advance(const QSizeF& size, std::optional<QPointF>, double dt, double) {
    // The pool is empty before seeding, and the minimum then gives 0. Nodes past the count stay
    // where they are until the area grows.
    const int count = std::min(activeCount(size), poolSize());
    // At a speed factor of 0.25, a velocity of length 1 covers 3.5 pixels per second.
    const double step = speed_ * 14 * dt;
    for (int i = 0; i < count; ++i) {
        Node& node = nodes_[static_cast<std::size_t>(i)];
        node.position += node.velocity * step;
        if (reflect(node.position.rx(), size.width())) node.velocity.rx() = -node.velocity.x();
        if (reflect(node.position.ry(), size.height())) node.velocity.ry() = -node.velocity.y();
    }
}

void ConstellationEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const int count = std::min(activeCount(size), poolSize());
    painter.setBrush(Qt::NoBrush);
    RasterBands bands(painter);
    // Only pairs that may be linked get the exact distance.
    constexpr double nearEnough = (linkDistance + 1) * (linkDistance + 1);
    for (int i = 0; i < count; ++i) {
        const QPointF& a = nodes_[static_cast<std::size_t>(i)].position;
        // Starting at i + 1 visits each pair once, so no link is painted twice at double strength.
        for (int j = i + 1; j < count; ++j) {
            const QPointF& b = nodes_[static_cast<std::size_t>(j)].position;
            const double dx = a.x() - b.x();
            const double dy = a.y() - b.y();
            // Comparing squares spares distant pairs the square root; the extra pixel leaves the
            // decision at the limit to the exact test below.
            if (dx * dx + dy * dy > nearEnough) continue;
            const double distance = std::hypot(dx, dy);
            if (distance >= linkDistance) continue;
            // At 48 pixels, half the link distance, the alpha is 0.11 at intensity 1, and it
            // reaches 0 at the limit, so links fade in and out without a jump.
            linkPen_.setColor(
                withAlpha(colorAt(context.colors, i + j), (1 - distance / linkDistance) * 0.22 * context.intensity));
            painter.setPen(linkPen_);
            bands.alongSegment(a, b, RasterBands::lineBand, [&] { painter.drawLine(a, b); });
        }
    }
    // Nodes come after all the links, so they lie on top of the line ends.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const Node& node = nodes_[static_cast<std::size_t>(i)];
        const double twinkle = std::sin((node.phase + context.time) * node.twinkleRate * std::numbers::pi) * 0.4 + 0.6;
        painter.setBrush(withAlpha(colorAtFraction(context.colors, node.colorFraction),
                                   node.baseAlpha * twinkle * context.intensity));
        painter.drawEllipse(node.position, node.radius, node.radius);
    }
}

void ConstellationEffect::rescale(const QSizeF& oldSize, const QSizeF& newSize) {
    const double sx = newSize.width() / oldSize.width();
    const double sy = newSize.height() / oldSize.height();
    // Velocities are not scaled: nodes keep their pace in pixels when the area changes.
    for (Node& node : nodes_) node.position = QPointF(node.position.x() * sx, node.position.y() * sy);
}
