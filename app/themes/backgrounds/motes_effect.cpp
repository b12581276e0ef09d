/*
 * Simulates and paints a flock of small particles. seed fills the whole pool with random traits,
 * advance sums the steering forces on each mote, limits its speed and moves it, and draw paints it
 * with a twinkle taken from the animated time. advance and draw both use the same leading part of
 * the pool, so motes beyond the active count stand still and unpainted until the count rises.
 */
#include "themes/backgrounds/motes_effect.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double motesTwoPi = 2 * std::numbers::pi;
// A little past the squared distance of the widest neighbour rule, so that rounding never
// skips a neighbour the rule counts.
constexpr double farthestRule = 76.0 * 76.0;

double length(const QPointF& v) { return std::hypot(v.x(), v.y()); }

// The unit vector of v, or zero for the zero vector.
QPointF unit(const QPointF& v) {
    const double l = length(v);
    return l > 0 ? v / l : QPointF();
}

// Pushes back from the edges, harder the deeper into the margin.
double boundaryForce(double p, double extent, double margin) {
    // With a margin of 48, a mote 12 from the near edge gets 0.75. Past the edge the value exceeds
    // 1, which is what brings a stray mote back, as positions are not clamped.
    if (p < margin) return (margin - p) / margin;
    if (p > extent - margin) return -(p - (extent - margin)) / margin;
    return 0;
}

}  // namespace

void MotesEffect::seed(const QSizeF& size, EffectRandom& random) {
    motes_.clear();
    motes_.reserve(moteCount);
    for (int i = 0; i < moteCount; ++i) {
        // The order of these draws decides what a fixed seed produces; adding or moving one
        // changes the values that follow.
        Mote mote;
        mote.xFraction = random.uniform(0, 1);
        mote.yFraction = random.uniform(0, 1);
        mote.radius = random.uniform(1, 3);
        mote.baseAlpha = random.uniform(0.15, 0.45);
        mote.colorFraction = random.uniform(0, 1);
        mote.phase = random.uniform(0, 100);
        mote.twinkleRate = random.uniform(0.5, 2.0);
        mote.sides = 3 + random.below(2);
        mote.spin = random.uniform(-1, 1);
        mote.startAngle = random.uniform(0, motesTwoPi);
        mote.position = QPointF(mote.xFraction * size.width(), mote.yFraction * size.height());
        // The heading reuses the colour fraction, so motes of like colour set out in like
        // directions. They start at half the top speed.
        const double heading = mote.colorFraction * motesTwoPi;
        mote.velocity = QPointF(std::cos(heading), std::sin(heading)) * (speed_ * 45 * 0.5);
        motes_.push_back(mote);
    }
}

void MotesEffect::advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double t) {
    const int count = std::min(activeCount(size), poolSize());
    // Swings between 12 and 20, so the flock slowly tightens and loosens.
    const double separation = (std::sin(t) * 0.25 + 1) * 16;
    // One push shared by all motes, which makes the flock drift as a whole.
    const QPointF wander((std::sin(0.7 * t) * 0.5 + std::sin(0.3 * t) * 0.3) * 25,
                         (std::sin(0.5 * t + 1) * 0.3 + std::sin(0.9 * t + 2) * 0.2) * 25);
    // At most a third of the shorter side, so opposite margins never meet: a height of 90 gives
    // 30.
    const double margin = std::min(std::min(size.width(), size.height()) / 3, 48.0);
    const double fastest = maxSpeed();
    const double slowest = minSpeed();

    for (int i = 0; i < count; ++i) {
        // Motes are updated in place, so later ones already see the new positions and velocities
        // of earlier ones.
        Mote& mote = motes_[static_cast<std::size_t>(i)];
        QPointF push;
        QPointF alignmentSum;
        int alignmentCount = 0;
        QPointF cohesionSum;
        int cohesionCount = 0;
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            const Mote& other = motes_[static_cast<std::size_t>(j)];
            const QPointF away = mote.position - other.position;
            // Neighbours farther than the widest rule below (75) add nothing; most are.
            if (away.x() * away.x() + away.y() * away.y() > farthestRule) continue;
            const double d = length(away);
            // Motes at the same point have no direction between them, and dividing by zero would
            // spoil the velocity for good.
            if (!(d > 0)) continue;
            // Fades linearly to nothing at the separation distance: at 8 of 16 the push is 45.
            if (d < separation) push += away / d * ((1 - d / separation) * 90);
            if (d < 55) {
                alignmentSum += other.velocity;
                ++alignmentCount;
            }
            if (d < 75) {
                cohesionSum += other.position;
                ++cohesionCount;
            }
        }
        // Only the direction of the average counts, so the pull is equally strong with one
        // neighbour or fifty.
        if (alignmentCount > 0) push += unit(alignmentSum / alignmentCount) * 12;
        if (cohesionCount > 0) push += unit(cohesionSum / cohesionCount - mote.position) * 10;
        push += wander;
        push += QPointF(boundaryForce(mote.position.x(), size.width(), margin),
                        boundaryForce(mote.position.y(), size.height(), margin)) *
                220;
        if (pointer) {
            const QPointF away = mote.position - *pointer;
            const double d = length(away);
            if (d > 0 && d < 90) {
                // Squared, so the push rises steeply near the pointer: 80 at a distance of 45,
                // close to 320 right beside it.
                const double k = 1 - d / 90;
                push += away / d * (k * k * 320);
            }
        }

        mote.velocity += push * dt;
        const double speed = length(mote.velocity);
        // The limits apply before the move, so no step exceeds the top speed. A mote at rest has
        // no direction to scale and takes one from its phase.
        if (speed > fastest) {
            mote.velocity *= fastest / speed;
        } else if (speed > 0 && speed < slowest) {
            mote.velocity *= slowest / speed;
        } else if (speed == 0) {
            mote.velocity = QPointF(std::cos(mote.phase), std::sin(mote.phase)) * slowest;
        }
        mote.position += mote.velocity * dt;
    }
}

void MotesEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const int count = std::min(activeCount(size), poolSize());
    painter.setPen(Qt::NoPen);
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) {
        const Mote& mote = motes_[static_cast<std::size_t>(i)];
        // The wave runs from 0 to 1, and the alpha below from half to all of baseAlpha, so a mote
        // never twinkles out completely.
        const double wave = std::sin((mote.phase + context.time) * mote.twinkleRate * std::numbers::pi) * 0.5 + 0.5;
        painter.setBrush(withAlpha(colorAtFraction(context.colors, mote.colorFraction),
                                   mote.baseAlpha * (wave * 0.5 + 0.5) * context.intensity));
        if (!context.isRainbow) {
            painter.drawEllipse(mote.position, mote.radius, mote.radius);
            continue;
        }
        // Without this the corners of the previous mote would join the next shape.
        polygon.clear();
        const double turn = mote.startAngle + (mote.phase + context.time) * mote.spin;
        for (int j = 0; j < mote.sides; ++j) {
            const double angle = turn + j * motesTwoPi / mote.sides;
            polygon << mote.position + QPointF(std::cos(angle), std::sin(angle)) * mote.radius;
        }
        painter.drawPolygon(polygon);
    }
}

void MotesEffect::rescale(const QSizeF& oldSize, const QSizeF& newSize) {
    const double sx = newSize.width() / oldSize.width();
    const double sy = newSize.height() / oldSize.height();
    // Inactive motes are scaled too, so they fit the new area if they become active later.
    // Velocities stay as they are.
    for (Mote& mote : motes_) mote.position = QPointF(mote.position.x() * sx, mote.position.y() * sy);
}
