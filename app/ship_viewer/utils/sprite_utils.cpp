/*
 * Finds the extent of a turned box by rotating its four corners about the pivot and keeping the
 * smallest and largest coordinates.
 */
#include "ship_viewer/utils/sprite_utils.h"

#include <algorithm>
#include <array>
#include <cmath>

QRectF rotatedBounds(QPointF origin, double left, double top, double width, double height, double rotation) {
    const double cosR = std::cos(rotation);
    const double sinR = std::sin(rotation);
    const std::array<QPointF, 4> corners{QPointF(0, 0), QPointF(width, 0), QPointF(width, height), QPointF(0, height)};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QPointF& corner : corners) {
        const double dx = corner.x() - origin.x();
        const double dy = corner.y() - origin.y();
        // With left, top and origin all 0, a 4 by 2 box turned a quarter spans x -2 to 0 and y 0
        // to 4.
        const double x = left + origin.x() + dx * cosR - dy * sinR;
        const double y = top + origin.y() + dx * sinR + dy * cosR;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}
