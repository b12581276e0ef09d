#pragma once

// Where things go on a ship's blueprint. Everything here is in the hull frame: the origin at
// the top-left corner of the hull sprite as drawn, x to the right, y downwards, one unit per
// sprite pixel. The game writes positions as offsets from the ship's centre (itself measured
// from the sprite's bottom-left corner, y up) with x towards the bow and y towards port, and
// angles in degrees, 0 towards the bow, counter-clockwise on screen.

#include "ship_viewer/models/ship.h"
#include "ship_viewer/models/ship_weapon_slot.h"
#include "ship_viewer/ship_module_resolver.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <cmath>
#include <optional>

// The game offset (x towards the bow, y towards port) from the centre [cx, cy] of a sprite
// `spriteHeight` high, in the hull frame.
inline QPointF hullFramePoint(double cx, double cy, double spriteHeight, double x, double y) {
    return QPointF(cx - y, spriteHeight - cy - x);
}

// The slot's position in the hull frame; none when the ship has no centre or the slot no
// location.
std::optional<QPointF> slotScreenPos(const Ship& ship, const ShipWeaponSlot& slot, double spriteHeight);

// How a module is named on the blueprint: its name, else its designation, else its id.
QString moduleDisplayName(const Ship& module);

// The drawn size of the hull: the ship's width and height where set, else the sprite file's.
std::optional<QSizeF> hullSpriteSize(const Ship& ship, std::optional<QSize> imageSize);

// The starting view of the pan-and-zoom area: the content centred and scaled to fit, never
// enlarged and never below a tenth. Identity while a size is unknown or empty.
QTransform centeringTransform(std::optional<QSizeF> contentSize, std::optional<double> viewWidth,
                              std::optional<double> viewHeight);

// Whether the ship has a shield the blueprint can draw: a front or omni shield with a radius,
// a shield centre and a ship centre.
bool shipHasShield(const Ship& ship);

// One station module's sprite as laid out on its station.
struct ModuleSpriteLayout {
    double left = 0;  // the unrotated sprite rectangle
    double top = 0;
    double width = 0;
    double height = 0;
    double angleDegrees = 0;  // the module slot's angle
    double rotation = 0;      // radians, clockwise on screen
    double anchorX = 0;       // the pivot inside the module sprite, from its top-left corner
    double anchorY = 0;
    QString spriteFile;
    Ship ship;
    std::optional<QPointF> shieldOrigin;  // only for a module with a drawable shield

    bool isRotated() const { return angleDegrees != 0 || std::isnan(angleDegrees); }
    bool operator==(const ModuleSpriteLayout&) const = default;
};

// A weapon slot of a module, moved onto the station.
struct TransformedSlot {
    ShipWeaponSlot slot;
    QPointF position;
    double angle = 0;  // the slot's own angle plus the module slot's
    QString moduleName;
    std::optional<QString> builtInWeaponId;

    bool operator==(const TransformedSlot&) const = default;
};

struct ModuleGeometry {
    QList<ModuleSpriteLayout> sprites;
    QList<QRectF> rects;                // each module's axis-aligned bounds
    QList<QList<QPointF>> polygons;     // each module's bounds polygon, empty without one
    std::optional<QRectF> unionBounds;  // none when no module was laid out
    // (not "slots": Qt keeps that word)
    QList<TransformedSlot> transformedSlots;

    bool operator==(const ModuleGeometry&) const = default;
};

// Lays the station's modules out around their attachment points; modules whose sprite size
// has not arrived (or has no sprite) are left out. None when the hull's height or centre is
// unknown. `hullImageSize` is the pixel size of the hull's sprite file, `moduleImageSizes`
// the sizes of the modules' sprite files by module ship id.
std::optional<ModuleGeometry> computeModuleGeometry(const Ship& ship, std::optional<QSize> hullImageSize,
                                                    const QList<ResolvedModule>& modules,
                                                    const QHash<QString, QSize>& moduleImageSizes);

// The width at which to decode a module's sprite when the hull is decoded at `cacheWidth`;
// none decodes at full size.
std::optional<int> moduleCacheWidth(std::optional<int> cacheWidth, double width, double hullWidth);
