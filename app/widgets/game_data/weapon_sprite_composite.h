#pragma once

// A weapon's look as the game draws it: its sprites over one another (under sprite, barrels,
// base), the missiles loaded on the launcher and the glow, placed and turned, made into one
// picture whose coordinates are the sprites' own pixels. Also the mount badge's outline.

#include "starsector_json/string_pool.h"
#include "weapon_viewer/models/weapon.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPainter;

// One placed image: `anchor` (a pixel of the image) lies at `position`, turned about it by
// `angle` radians, clockwise on screen.
struct WeaponLayer {
    QImage image;
    QPointF position;
    QPointF anchor;
    double angle = 0;
    // Glow layers only; white when none.
    std::optional<QColor> glowColor;

    // The smallest upright rectangle holding the placed image.
    QRectF bounds() const;
};

struct WeaponComposite {
    // Sprites, then loaded missiles, bottom first.
    QList<WeaponLayer> baseLayers;
    QList<WeaponLayer> glowLayers;
    QSizeF size;

    bool isDrawable() const {
        return (!baseLayers.isEmpty() || !glowLayers.isEmpty()) && size.width() > 0 && size.height() > 0;
    }
};

// The decoded image of a file, none when it is missing or no image.
using WeaponImageLoader = std::function<std::optional<QImage>(const QString& path)>;

// The layers of the weapon's images that load, moved so that the composite starts at (0, 0).
WeaponComposite composeWeaponSprite(const Weapon& weapon, const WeaponImageLoader& load);
// The same, the images decoded through the shared image cache (user-interface thread).
QCoro::Task<WeaponComposite> loadWeaponComposite(Weapon weapon);

// Every image file the composite may read: the sprite layers, the loaded missile, the glow.
QStringList weaponCompositeFiles(const Weapon& weapon);
// What the composite is made of: the same files in the same order, one per line.
QString weaponSpriteKey(const Weapon& weapon);

// White with fewer than three numbers; else red, green, blue (and alpha, 255 without a
// fourth number) rounded and clamped to 0..255.
QColor weaponGlowColor(const PackedNumbers& glowColor);

// Draws the base layers, then the glow layers added over them at `glowIntensity` (0 to 1; 0
// draws no glow), in the composite's pixels.
void paintWeaponComposite(QPainter& painter, const WeaponComposite& composite, double glowIntensity);
// The composite at its own pixel size; a null image when it has no base layer or no size.
QImage renderWeaponComposite(const WeaponComposite& composite, bool withGlow);

// ---- The mount badge ----------------------------------------------------------------------

struct WeaponMountShape {
    enum class Kind { square, circle, diamond };
    Kind kind = Kind::square;
    double radius = 0;
    double opacity = 0;

    bool operator==(const WeaponMountShape&) const = default;
};

// The upper-cased mount override, else the ".wpn" type; empty without either.
QString weaponMountType(const Weapon& weapon);
// The upper-cased size, "SMALL" without one.
QString weaponSlotSize(const Weapon& weapon);
QColor weaponMountColor(const QString& mountType);
// The outlines of a mount type on a slot size around a centre, outermost first; `baseRadius` is
// the large slot's.
QList<WeaponMountShape> weaponMountShapes(const QString& mountType, const QString& slotSize, double baseRadius);
// The outlines, 3.5 wide, centred in `area`.
void paintWeaponMount(QPainter& painter, const QRectF& area, const QString& mountType, const QString& slotSize);
