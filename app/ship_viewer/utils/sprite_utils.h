#pragma once

#include <QPointF>
#include <QRectF>

// The axis-aligned rectangle around a box of `width` by `height` placed at (left, top) and
// turned by `rotation` radians (clockwise on screen) about `origin`, a point in box coordinates.
QRectF rotatedBounds(QPointF origin, double left, double top, double width, double height, double rotation);
