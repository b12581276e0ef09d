#include "themes/backgrounds/radar_effect.h"

#include "themes/backgrounds/raster_bands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double radarTwoPi = 2 * std::numbers::pi;
// The wedge trailing the beam, and how long a blip glows after the beam passed it.
constexpr double wedgeAngle = 0.7;
constexpr double glowAngle = 1.4;

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// Device pixels per band (see RasterBands) along the beam and of the wedge's rows (an
// antialiased fill has up to seven spans per row: its two edges and the run between them).
constexpr int beamBand = 16;
constexpr int wedgeBand = 12;

// The part of a convex polygon between two rows.
QPolygonF rowsOf(const QPolygonF& convex, double top, double bottom) {
    const auto keep = [](const QPolygonF& polygon, double limit, bool below) {
        QPolygonF kept;
        const auto inside = [&](const QPointF& p) { return below ? p.y() >= limit : p.y() <= limit; };
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF& a = polygon[i];
            const QPointF& b = polygon[(i + 1) % polygon.size()];
            if (inside(a)) kept << a;
            if (inside(a) != inside(b)) kept << a + (b - a) * ((limit - a.y()) / (b.y() - a.y()));
        }
        return kept;
    };
    return keep(keep(convex, top, true), bottom, false);
}

}  // namespace

void RadarEffect::seed(const QSizeF&, EffectRandom& random) {
    blips_.clear();
    blips_.reserve(blipCount);
    for (int i = 0; i < blipCount; ++i) {
        Blip blip;
        blip.xFraction = random.uniform(0, 1);
        blip.yFraction = random.uniform(0, 1);
        blip.radius = random.uniform(0.8, 2.1);
        blip.baseAlpha = random.uniform(0.3, 0.6);
        blip.colorFraction = random.uniform(0, 1);
        blips_.push_back(blip);
    }
}

double RadarEffect::sweepAngle(double time) const {
    const double angle = std::fmod(time * 0.6 * speed_, radarTwoPi);
    return angle < 0 ? angle + radarTwoPi : angle;
}

void RadarEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double reach = std::hypot(centre.x(), centre.y());
    const double sweep = sweepAngle(context.time);
    const QColor color = colorAt(context.colors, 0);

    RasterBands bands(painter);
    const auto drawRings = [&](QPainter& target) {
        target.setBrush(Qt::NoBrush);
        target.setPen(QPen(withAlpha(color, 0.1 * context.intensity), 1));
        for (const double ring : {0.34, 0.67, 1.0}) target.drawEllipse(centre, ring * reach, ring * reach);
    };
    if (bands.applies()) {
        // The rings stay where they are: they come from a layer drawn when the area or the
        // colours change.
        rings_.draw(painter, {size, bands.scale(), context.colors, context.intensity, 0}, drawRings);
    } else {
        drawRings(painter);
    }

    // Screen angles grow clockwise (y points down); QPainterPath counts degrees the other way.
    QPainterPath wedge(centre);
    wedge.arcTo(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach), -degrees(sweep - wedgeAngle),
                -degrees(wedgeAngle));
    const QPointF rimStart = wedge.elementAt(1);
    const QPointF rimEnd = wedge.currentPosition();
    wedge.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.07 * context.intensity));
    if (bands.applies()) {
        // The rim of the wedge runs through the area's corners, so within the area the wedge is
        // the cone between its two edges. Cut into pieces of a few rows, it is filled a piece at
        // a time (see RasterBands; clipping would make each piece walk the whole shape).
        const double far = reach / std::cos(wedgeAngle / 2) + 2;
        const auto outTo = [&](const QPointF& rim) {
            const QPointF out = rim - centre;
            return centre + out * (far / std::hypot(out.x(), out.y()));
        };
        const QPolygonF cone{centre, outTo(rimStart), outTo(rimEnd)};
        const double step = bands.logicalStep(wedgeBand);
        for (double top = 0; top < size.height(); top += step) {
            const QPolygonF piece = rowsOf(cone, top, std::min(top + step, size.height()));
            if (piece.size() >= 3) painter.drawPolygon(piece);
        }
    } else {
        painter.drawPath(wedge);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(color, 0.35 * context.intensity), 1.4));
    const QPointF beamEnd = centre + QPointF(std::cos(sweep), std::sin(sweep)) * reach;
    // A beam wider than a pixel is filled as a shape: three or four spans per pixel along it.
    bands.alongSegment(centre, beamEnd, beamBand, [&] { painter.drawLine(centre, beamEnd); });

    const int count = std::min(activeCount(size), poolSize());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const Blip& blip = blips_[static_cast<std::size_t>(i)];
        const QPointF position(blip.xFraction * size.width(), blip.yFraction * size.height());
        const double bearing = std::atan2(position.y() - centre.y(), position.x() - centre.x());
        const double lag = std::fmod(std::fmod(sweep - bearing, radarTwoPi) + radarTwoPi, radarTwoPi);
        const double glow = lag < glowAngle ? 1 - lag / glowAngle : 0;
        painter.setBrush(withAlpha(colorAtFraction(context.colors, blip.colorFraction),
                                   blip.baseAlpha * (glow * 0.85 + 0.15) * context.intensity));
        const double radius = blip.radius + glow * 1.5;
        painter.drawEllipse(position, radius, radius);
    }
}
