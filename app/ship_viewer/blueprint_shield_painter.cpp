#include "ship_viewer/blueprint_shield_painter.h"

#include "ship_viewer/utils/textured_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

QColor shieldDimmed(const QColor& color, double factor) {
    QColor dimmed = color;
    dimmed.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
    return dimmed;
}

}  // namespace

ShieldSweep shieldSweep(double radius, double arcDegrees, double rotation) {
    ShieldSweep sweep;
    const double sweepDegrees = arcDegrees + 10;
    if (!(radius > 0) || !(sweepDegrees > 0)) return sweep;
    const double sweepRadians = sweepDegrees * M_PI / 180;
    const int count = std::max({2, static_cast<int>(std::floor(radius * sweepRadians / 20)) + 1,
                                static_cast<int>(std::floor(sweepDegrees / 5)) + 1});
    sweep.ringSpeed = std::max(1.0, std::round(std::sqrt(20 * M_PI / radius) * 10 * 16 / (2 * M_PI)));
    sweep.wobble = std::clamp(0.75 * radius / 256 + 0.25, 0.0, 1.0);
    sweep.angles.reserve(count);
    sweep.directions.reserve(count);
    sweep.weights.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double u = sweepRadians * i / (count - 1) - sweepRadians / 2;
        sweep.angles.push_back(u);
        sweep.directions.emplace_back(-std::sin(u - rotation), -std::cos(u - rotation));
        const double edgeDegrees = (sweepRadians / 2 - std::abs(u)) * 180 / M_PI;
        sweep.weights.push_back(0.55 * std::clamp(edgeDegrees / 10, 0.0, 1.0));
    }
    return sweep;
}

void paintShield(QImage& target, const QTransform& hullToTarget, const ShieldPaint& shield) {
    const ShieldSweep sweep = shieldSweep(shield.radius, shield.arcDegrees, shield.rotation);
    if (sweep.angles.empty()) return;
    const double phase = 2 * M_PI * shield.clockValue;
    const size_t count = sweep.angles.size();

    if (!shield.fillTexture.isNull()) {
        const double tw = shield.fillTexture.width();
        const double th = shield.fillTexture.height();
        // Two copies of the texture turning in opposite directions.
        for (const double turn : {1.0, -1.0}) {
            std::vector<MeshVertex> fan;
            fan.reserve(count + 1);
            fan.push_back({shield.origin, QPointF(tw / 2, th / 2), shieldDimmed(shield.colors.innerColor, 0)});
            for (size_t i = 0; i < count; ++i) {
                const double u = sweep.angles[i] + turn * phase;
                fan.push_back({shield.origin + sweep.directions[i] * 1.07 * shield.radius,
                               QPointF((std::cos(u) * 0.5 + 0.5) * tw, (std::sin(u) * 0.5 + 0.5) * th),
                               shieldDimmed(shield.colors.innerColor, sweep.weights[i])});
            }
            drawTriangleFan(target, hullToTarget, shield.fillTexture, MeshWrap::clamp, fan, MeshBlend::plus);
        }
    }

    if (!shield.ringTexture.isNull()) {
        const double tw = shield.ringTexture.width();
        const double th = shield.ringTexture.height();
        std::vector<MeshVertex> strip;
        strip.reserve(2 * count);
        for (size_t i = 0; i < count; ++i) {
            const double outer =
                shield.radius + sweep.wobble * std::sin(10 * sweep.angles[i] + sweep.ringSpeed * phase);
            const QColor color = shieldDimmed(shield.colors.ringColor, sweep.weights[i]);
            strip.push_back({shield.origin + sweep.directions[i] * outer, QPointF(tw / 2, 0.5), color});
            strip.push_back(
                {shield.origin + sweep.directions[i] * (outer - shield.ringWidth), QPointF(tw / 2, th - 0.5), color});
        }
        drawTriangleStrip(target, hullToTarget, shield.ringTexture, MeshWrap::clamp, strip, MeshBlend::sourceOver);
    }
}

QRectF shieldWedgeBounds(QPointF origin, double radius, double arcDegrees, double rotation) {
    const double half = (arcDegrees + 10) / 2 * M_PI / 180;
    double minX = origin.x(), maxX = origin.x(), minY = origin.y(), maxY = origin.y();
    for (int i = 0; i <= 36; ++i) {
        const double t = -half + 2 * half * i / 36 - rotation;
        const double x = origin.x() - std::sin(t) * 1.07 * radius;
        const double y = origin.y() - std::cos(t) * 1.07 * radius;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}
