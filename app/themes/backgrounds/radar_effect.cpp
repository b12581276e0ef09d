#include "themes/backgrounds/radar_effect.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
// The wedge trailing the beam, and how long a blip glows after the beam passed it.
constexpr double wedgeAngle = 0.7;
constexpr double glowAngle = 1.4;

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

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
    const double angle = std::fmod(time * 0.6 * speed_, twoPi);
    return angle < 0 ? angle + twoPi : angle;
}

void RadarEffect::draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double reach = std::hypot(centre.x(), centre.y());
    const double sweep = sweepAngle(context.time);
    const QColor color = colorAt(context.colors, 0);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(color, 0.1 * context.intensity), 1));
    for (const double ring : {0.34, 0.67, 1.0}) painter.drawEllipse(centre, ring * reach, ring * reach);

    // Screen angles grow clockwise (y points down); QPainterPath counts degrees the other way.
    QPainterPath wedge(centre);
    wedge.arcTo(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach), -degrees(sweep - wedgeAngle),
                -degrees(wedgeAngle));
    wedge.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.07 * context.intensity));
    painter.drawPath(wedge);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(color, 0.35 * context.intensity), 1.4));
    painter.drawLine(centre, centre + QPointF(std::cos(sweep), std::sin(sweep)) * reach);

    const int count = std::min(activeCount(size), poolSize());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const Blip& blip = blips_[static_cast<std::size_t>(i)];
        const QPointF position(blip.xFraction * size.width(), blip.yFraction * size.height());
        const double bearing = std::atan2(position.y() - centre.y(), position.x() - centre.x());
        const double lag = std::fmod(std::fmod(sweep - bearing, twoPi) + twoPi, twoPi);
        const double glow = lag < glowAngle ? 1 - lag / glowAngle : 0;
        painter.setBrush(withAlpha(colorAtFraction(context.colors, blip.colorFraction),
                                   blip.baseAlpha * (glow * 0.85 + 0.15) * context.intensity));
        const double radius = blip.radius + glow * 1.5;
        painter.drawEllipse(position, radius, radius);
    }
}
