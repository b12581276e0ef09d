#pragma once

// A raised shield on the blueprint: a wedge of turning texture over the shield arc, edged by a
// rippling ring. Positions are in the hull frame (blueprint_geometry.h).

#include "ship_viewer/hull_styles_manager.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <vector>

struct ShieldPaint {
    QPointF origin;
    double rotation = 0;  // screen radians; 0 faces up the screen
    double radius = 0;
    double arcDegrees = 0;
    ShieldStyleColors colors;
    QImage fillTexture;
    QImage ringTexture;
    double ringWidth = 5;
    double clockValue = 0;  // the shield clock, 0 to 1; 0 for a still shield
};

// The points of a shield's sweep, 5 degrees wider than the arc on each side.
struct ShieldSweep {
    std::vector<double> angles;       // from one edge of the sweep to the other
    std::vector<QPointF> directions;  // unit vectors, the middle one facing `rotation`
    std::vector<double> weights;      // opacity, fading in over the outer 10 degrees
    double ringSpeed = 1;             // small shields ripple faster
    double wobble = 0;                // the ring's ripple amplitude
};

// Empty when the radius or the sweep is not above 0.
ShieldSweep shieldSweep(double radius, double arcDegrees, double rotation);

// Draws the shield into `target` (premultiplied ARGB32), hull frame mapped by `hullToTarget`.
void paintShield(QImage& target, const QTransform& hullToTarget, const ShieldPaint& shield);

// What a shield's wedge can cover: the origin and the sweep at 1.07 times the radius.
QRectF shieldWedgeBounds(QPointF origin, double radius, double arcDegrees, double rotation);
