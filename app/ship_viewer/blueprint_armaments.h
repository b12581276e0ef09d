#pragma once

// Which built-in weapon is drawn at which slot of a blueprint, with which sprites, pivot and
// loaded missiles, and how far the drawn weapons reach. Positions are in the hull frame
// (blueprint_geometry.h).

#include "ship_viewer/blueprint_geometry.h"
#include "ship_viewer/models/ship.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the blueprint draws of a weapon: its resolved sprite files and render hints. The ship
// viewer takes weapons through this small record and a lookup by id, so it needs nothing
// else of the weapon list.
struct ArmamentWeapon {
    std::optional<QString> turretSprite;
    std::optional<QString> turretGunSprite;
    std::optional<QString> turretUnderSprite;
    std::optional<QString> hardpointSprite;
    std::optional<QString> hardpointGunSprite;
    std::optional<QString> hardpointUnderSprite;
    bool renderBarrelBelow = false;
    bool renderLoadedMissiles = false;
    std::optional<QString> loadedMissileSprite;
    std::vector<double> loadedMissileSize;
    std::vector<double> loadedMissileCenter;
    std::vector<double> turretOffsets;
    std::vector<double> hardpointOffsets;
    std::vector<double> turretAngleOffsets;
    std::vector<double> hardpointAngleOffsets;

    bool operator==(const ArmamentWeapon&) const = default;
};

// The weapon of an id, or none when the list has no such weapon.
using ArmamentWeaponLookup = std::function<const ArmamentWeapon*(const QString& weaponId)>;

struct MissileTube {
    double x = 0;  // forward offset
    double y = 0;  // port offset
    double angle = 0;

    bool operator==(const MissileTube&) const = default;
};

// How a launcher's loaded missiles are drawn: each at width by height, pivoted at `center`
// (from the missile sprite's top-left corner, y down), one per tube.
struct MissileLayout {
    double width = 0;
    double height = 0;
    QPointF center;
    QList<MissileTube> tubes;

    bool operator==(const MissileLayout&) const = default;
};

// One drawn weapon.
struct ArmamentRender {
    QPointF position;  // the slot's position: the weapon's pivot
    double angle = 0;  // degrees, game convention
    bool useHardpoint = false;
    bool isDecorative = false;
    std::optional<QString> underSprite;
    QStringList layers;  // gun and body, in drawing order
    std::optional<QString> missileSprite;
    std::optional<std::vector<double>> missileSize;
    std::optional<std::vector<double>> missileCenter;
    std::optional<std::vector<double>> missileOffsets;  // flat [x0, y0, x1, y1, ...], game axes
    std::optional<std::vector<double>> missileAngleOffsets;

    // None when the weapon has nothing to draw.
    static std::optional<ArmamentRender> build(bool isDecorative, bool isHardpoint, QPointF position,
                                               const ArmamentWeapon& weapon, double angle);

    // The pivot of a sprite of this size from its top edge: half its height for turret
    // sprites, three quarters for hardpoint sprites.
    double pivotY(double spriteHeight) const { return spriteHeight * (useHardpoint ? 0.75 : 0.5); }
    // None without a missile sprite or with fewer than one pair of offsets.
    std::optional<MissileLayout> missileLayout(QSize missileImageSize) const;
    // What the weapon covers with the sprites that have loaded; none when none has.
    std::optional<QRectF> bounds(const QHash<QString, QImage>& images) const;
    // Under sprite, layers, missile sprite.
    QStringList spritePaths() const;

    bool operator==(const ArmamentRender&) const = default;
};

// The built-in weapons of the hull's slots, then, with `showModules`, those of the modules'
// slots. Hidden mounts and slots without a location are skipped; decorative ones are kept.
QList<ArmamentRender> computeArmaments(const Ship& ship, double spriteHeight, const ModuleGeometry* moduleGeometry,
                                       bool showModules, const ArmamentWeaponLookup& weaponById);

// The rectangle grown by what each render covers with the images loaded so far.
QRectF expandForArmaments(QRectF rect, const QList<ArmamentRender>& renders, const QHash<QString, QImage>& images);
