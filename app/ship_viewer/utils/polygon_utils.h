#pragma once

#include <QList>
#include <QPointF>

#include <vector>

// Collision bounds as the game writes them: a flat list [x0, y0, x1, y1, ...] of offsets from
// the ship's centre, x towards the bow and y towards port. The polygon is in screen axes around
// (centerX, centerY), turned by `rotation` radians (clockwise on screen). Fewer than 3 points
// give an empty polygon.
QList<QPointF> parseBoundsToPolygon(const std::vector<double>& bounds, double centerX, double centerY,
                                    double rotation = 0);

// Even-odd ray casting; a polygon of fewer than 3 points contains nothing.
bool polygonContainsPoint(const QList<QPointF>& polygon, QPointF point);
