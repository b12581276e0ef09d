/*
 * Chooses the sprites that each built-in weapon shows and measures the area they cover.
 * computeArmaments finds the weapon for each slot and passes it to ArmamentRender::build, which
 * settles once between hardpoint and turret art; the pivot and missile offsets follow that choice.
 * bounds turns the loaded sprites, and the missiles placed by missileLayout, into hull
 * coordinates, and expandForArmaments grows a rectangle by the result. Angles are negated on the
 * way because the game's turn the opposite way to the rotation used here.
 */
#include "ship_viewer/blueprint_armaments.h"

#include "ship_viewer/utils/sprite_utils.h"

#include <array>
#include <cmath>

namespace {

bool isHiddenMount(const QString& mount) { return mount.compare(QLatin1String("HIDDEN"), Qt::CaseInsensitive) == 0; }

void uniteInto(std::optional<QRectF>& bounds, const QRectF& rect) { bounds = bounds ? bounds->united(rect) : rect; }

// The first point becomes a rectangle of no size, which later points stretch: (2, 3) and then (5,
// 1) give left 2, top 1, right 5, bottom 3.
void uniteInto(std::optional<QRectF>& bounds, QPointF point) {
    const QRectF dot(point, QSizeF(0, 0));
    if (!bounds) {
        bounds = dot;
        return;
    }
    // QRectF::united ignores empty rectangles, so points are added by their coordinates.
    bounds = QRectF(QPointF(std::min(bounds->left(), point.x()), std::min(bounds->top(), point.y())),
                    QPointF(std::max(bounds->right(), point.x()), std::max(bounds->bottom(), point.y())));
}

std::optional<std::vector<double>> nonEmpty(const std::vector<double>& numbers) {
    if (numbers.empty()) return std::nullopt;
    return numbers;
}

}  // namespace

std::optional<ArmamentRender> ArmamentRender::build(bool isDecorative, bool isHardpoint, QPointF position,
                                                    const ArmamentWeapon& weapon, double angle) {
    ArmamentRender render;
    render.position = position;
    render.angle = angle;
    render.isDecorative = isDecorative;
    // Hardpoint art needs a hardpoint body sprite, and is used on a hardpoint mount or when there
    // is no turret body. A weapon with only a turret body therefore keeps turret art, and its
    // half-height pivot, even on a hardpoint.
    render.useHardpoint = weapon.hardpointSprite && (isHardpoint || !weapon.turretSprite);
    const auto& under = render.useHardpoint ? weapon.hardpointUnderSprite : weapon.turretUnderSprite;
    const auto& body = render.useHardpoint ? weapon.hardpointSprite : weapon.turretSprite;
    const auto& gun = render.useHardpoint ? weapon.hardpointGunSprite : weapon.turretGunSprite;
    render.underSprite = under;
    // Layers are painted in list order, so putting the gun first places the barrel under the body.
    // A missing sprite is left out.
    for (const auto* sprite : weapon.renderBarrelBelow ? std::array{&gun, &body} : std::array{&body, &gun}) {
        if (*sprite) render.layers.append(**sprite);
    }
    if (weapon.renderLoadedMissiles && weapon.loadedMissileSprite) {
        render.missileSprite = weapon.loadedMissileSprite;
        // The offsets come from the same set as the sprites, otherwise the missiles would not line
        // up with the tubes drawn.
        render.missileOffsets = render.useHardpoint ? weapon.hardpointOffsets : weapon.turretOffsets;
        render.missileAngleOffsets = render.useHardpoint ? weapon.hardpointAngleOffsets : weapon.turretAngleOffsets;
    }
    // An under sprite or a loaded missile alone is enough to keep the weapon.
    if (!render.underSprite && render.layers.isEmpty() && !render.missileSprite) return std::nullopt;
    render.missileSize = nonEmpty(weapon.loadedMissileSize);
    render.missileCenter = nonEmpty(weapon.loadedMissileCenter);
    return render;
}

std::optional<MissileLayout> ArmamentRender::missileLayout(QSize missileImageSize) const {
    if (!missileSprite || !missileOffsets || missileOffsets->size() < 2) return std::nullopt;
    MissileLayout layout;
    // A size with fewer than two numbers counts as not given, and the image's own size is used.
    if (missileSize && missileSize->size() >= 2) {
        layout.width = (*missileSize)[0];
        layout.height = (*missileSize)[1];
    } else {
        layout.width = missileImageSize.width();
        layout.height = missileImageSize.height();
    }
    // The given centre is measured from the bottom edge and the layout's from the top, so y is
    // flipped: at height 20, a centre y of 5 becomes 15. Without a usable centre the missile
    // pivots at its middle.
    layout.center = missileCenter && missileCenter->size() >= 2
                        ? QPointF((*missileCenter)[0], layout.height - (*missileCenter)[1])
                        : QPointF(layout.width / 2, layout.height / 2);
    // The division drops an unpaired last number, so five offsets make two tubes. Tubes beyond the
    // end of the angle list get angle 0.
    const size_t tubeCount = missileOffsets->size() / 2;
    for (size_t i = 0; i < tubeCount; ++i) {
        const double tubeAngle =
            missileAngleOffsets && i < missileAngleOffsets->size() ? (*missileAngleOffsets)[i] : 0.0;
        layout.tubes.append(MissileTube{(*missileOffsets)[2 * i], (*missileOffsets)[2 * i + 1], tubeAngle});
    }
    return layout;
}

std::optional<QRectF> ArmamentRender::bounds(const QHash<QString, QImage>& images) const {
    const double r = -angle * M_PI / 180;
    const double cosR = std::cos(r);
    const double sinR = std::sin(r);
    // Turns a point given relative to the weapon's pivot by the weapon's angle, then moves it to
    // the slot.
    const auto toShip = [&](QPointF local) {
        return QPointF(position.x() + local.x() * cosR - local.y() * sinR,
                       position.y() + local.x() * sinR + local.y() * cosR);
    };

    std::optional<QRectF> covered;
    QStringList sprites = layers;
    if (underSprite) sprites.prepend(*underSprite);
    for (const QString& sprite : sprites) {
        const auto image = images.constFind(sprite);
        // An image that has not loaded is passed over, so the bounds can grow when asked for again
        // later.
        if (image == images.cend()) continue;
        const double w = image->width();
        const double h = image->height();
        const double py = pivotY(h);
        // The sprite is placed so that its pivot lies on the slot. A hardpoint sprite 40 high has
        // its pivot at 30, so before turning it reaches 30 above the slot and 10 below.
        uniteInto(covered, rotatedBounds(QPointF(w / 2, py), position.x() - w / 2, position.y() - py, w, h, r));
    }

    if (missileSprite) {
        const auto image = images.constFind(*missileSprite);
        if (image != images.cend()) {
            if (const auto layout = missileLayout(image->size())) {
                const double px = layout->center.x();
                const double py = layout->center.y();
                // The corners are taken relative to the missile's pivot, so the tube's angle turns
                // the missile about that point and not about its corner.
                const std::array<QPointF, 4> corners{QPointF(-px, -py), QPointF(layout->width - px, -py),
                                                     QPointF(layout->width - px, layout->height - py),
                                                     QPointF(-px, layout->height - py)};
                for (const MissileTube& tube : layout->tubes) {
                    const double t = -tube.angle * M_PI / 180;
                    for (const QPointF& corner : corners) {
                        const QPointF turned(corner.x() * std::cos(t) - corner.y() * std::sin(t),
                                             corner.x() * std::sin(t) + corner.y() * std::cos(t));
                        // Offsets run forward and to port, which are up and left here, so a tube
                        // at (10, 4) moves the missile by (-4, -10). This comes after the tube's
                        // own turn and before toShip adds the weapon's.
                        uniteInto(covered, toShip(turned + QPointF(-tube.y, -tube.x)));
                    }
                }
            }
        }
    }
    return covered;
}

QStringList ArmamentRender::spritePaths() const {
    QStringList paths;
    if (underSprite) paths.append(*underSprite);
    paths.append(layers);
    if (missileSprite) paths.append(*missileSprite);
    return paths;
}

QList<ArmamentRender> computeArmaments(const Ship& ship, double spriteHeight, const ModuleGeometry* moduleGeometry,
                                       bool showModules, const ArmamentWeaponLookup& weaponById) {
    QList<ArmamentRender> renders;
    // Calling an empty std::function throws, so without a lookup there are no renders.
    if (!weaponById) return renders;
    const auto add = [&](const QString& weaponId, const ShipWeaponSlot& slot, QPointF position, double angle) {
        const ArmamentWeapon* weapon = weaponById(weaponId);
        if (!weapon) return;
        const bool isHardpoint = slot.mount.compare(QLatin1String("HARDPOINT"), Qt::CaseInsensitive) == 0;
        if (auto render = ArmamentRender::build(slot.typeUppercase() == QLatin1String("DECORATIVE"), isHardpoint,
                                                position, *weapon, angle)) {
            renders.append(std::move(*render));
        }
    };

    if (ship.builtInWeapons && !ship.builtInWeapons->isEmpty() && ship.weaponSlots) {
        for (const ShipWeaponSlot& slot : *ship.weaponSlots) {
            if (slot.isStationModule() || isHiddenMount(slot.mount)) continue;
            const auto position = slotScreenPos(ship, slot, spriteHeight);
            if (!position) continue;
            const auto weaponId = ship.builtInWeapons->constFind(slot.id);
            if (weaponId == ship.builtInWeapons->cend()) continue;
            add(*weaponId, slot, *position, slot.angle);
        }
    }
    if (showModules && moduleGeometry) {
        // These slots carry a position and angle already transformed for the module, so those are
        // used and not the ones of the inner slot.
        for (const TransformedSlot& slot : moduleGeometry->transformedSlots) {
            if (!slot.builtInWeaponId || isHiddenMount(slot.slot.mount)) continue;
            add(*slot.builtInWeaponId, slot.slot, slot.position, slot.angle);
        }
    }
    return renders;
}

QRectF expandForArmaments(QRectF rect, const QList<ArmamentRender>& renders, const QHash<QString, QImage>& images) {
    for (const ArmamentRender& render : renders) {
        // A render with no loaded sprite has no bounds and leaves the rectangle as it was.
        if (const auto covered = render.bounds(images)) rect = rect.united(*covered);
    }
    return rect;
}
