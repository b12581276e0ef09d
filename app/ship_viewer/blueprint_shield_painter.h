#pragma once

// A raised shield on the blueprint: a wedge of turning texture over the shield arc, edged by a
// rippling ring. Positions are in the hull frame (blueprint_geometry.h).

#include "ship_viewer/hull_styles_manager.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <utility>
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

// Draws the shield into `target` (premultiplied ARGB32), hull frame mapped by `hullToTarget`;
// `touched`, when given, grows to hold the pixels it changed.
void paintShield(QImage& target, const QTransform& hullToTarget, const ShieldPaint& shield, QRect* touched = nullptr);

// The still part of a shield's fill in target pixels: the fading colour of its wedge, which the
// turning texture multiplies. Only the clock moves the texture, so the wedge is drawn once for
// as long as the shield, its colour and the transform stay.
struct ShieldFillMask {
    QImage colors;  // premultiplied; its top left lies at `offset` in the target
    QPoint offset;
    std::vector<std::pair<int, int>> rows;  // each row's first and last lit pixel; first > last: none
};
ShieldFillMask shieldFillMask(QSize target, const QTransform& hullToTarget, const ShieldPaint& shield);

// The shields of a view, their wedges kept between frames.
class ShieldLayerCache {
public:
    // Draws every shield as `paintShield` does.
    void paint(QImage& target, const QTransform& hullToTarget, const std::vector<ShieldPaint>& shields,
               QRect* touched = nullptr);
    // How often a wedge was drawn anew, for tests.
    int maskRenders() const { return maskRenders_; }

private:
    struct Entry {
        QSize target;
        QTransform hullToTarget;
        QPointF origin;
        double rotation = 0, radius = 0, arcDegrees = 0;
        QColor innerColor;
        bool hasFill = false;
        ShieldFillMask mask;
    };
    std::vector<Entry> entries_;
    int maskRenders_ = 0;
};

// What a shield's wedge can cover: the origin and the sweep at 1.07 times the radius.
QRectF shieldWedgeBounds(QPointF origin, double radius, double arcDegrees, double rotation);
