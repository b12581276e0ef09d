/*
 * Maps flat collision bounds to a screen-space polygon and hit-tests points against a polygon;
 * neither function keeps state between calls.
 */
#include "ship_viewer/utils/polygon_utils.h"

#include <cmath>

QList<QPointF> parseBoundsToPolygon(const std::vector<double>& bounds, double centerX, double centerY,
                                    double rotation) {
    // Integer division drops an unpaired trailing number: 7 values give 3 points.
    const qsizetype count = static_cast<qsizetype>(bounds.size() / 2);
    if (count < 3) return {};
    const double cosR = std::cos(rotation);
    const double sinR = std::sin(rotation);
    QList<QPointF> polygon;
    polygon.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Bow is up and port is left on screen.
        const double x = -bounds[static_cast<size_t>(2 * i + 1)];
        const double y = -bounds[static_cast<size_t>(2 * i)];
        polygon.append(QPointF(x * cosR - y * sinR + centerX, x * sinR + y * cosR + centerY));
    }
    return polygon;
}

bool polygonContainsPoint(const QList<QPointF>& polygon, QPointF point) {
    if (polygon.size() < 3) return false;
    bool inside = false;
    for (qsizetype i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[j];
        // Strict on one side only, so where the outline crosses the ray at a shared corner it
        // toggles once. Horizontal edges fail the test, which keeps the divisor below non-zero.
        if ((a.y() > point.y()) != (b.y() > point.y())) {
            const double crossX = (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x();
            if (point.x() < crossX) inside = !inside;
        }
    }
    return inside;
}
