/*
 * Turns ship data into hull-frame positions, sizes and transforms, without state of its own. Most
 * functions are small conversions that return an empty or identity result when an input is
 * missing. `computeModuleGeometry` does the larger job: for each module it finds the attachment
 * point on the hull and the pivot inside the module's sprite, lays out the upright sprite, then
 * turns its outline, shield and slots about that same attachment point. Sharing one pivot and one
 * rotation is what keeps these parts together.
 */
#include "ship_viewer/blueprint_geometry.h"

#include "ship_viewer/utils/polygon_utils.h"
#include "ship_viewer/utils/sprite_utils.h"

#include <algorithm>
#include <cmath>

namespace {

// (px, py) turned by `rotation` about (gx, gy).
QPointF turnedAbout(QPointF point, QPointF pivot, double rotation) {
    // With y pointing down, a positive angle turns clockwise on screen: (10, 0) turned by a
    // quarter about the origin becomes (0, 10), which lies below it.
    const double cosR = std::cos(rotation);
    const double sinR = std::sin(rotation);
    const double dx = point.x() - pivot.x();
    const double dy = point.y() - pivot.y();
    return QPointF(pivot.x() + dx * cosR - dy * sinR, pivot.y() + dx * sinR + dy * cosR);
}

// To be checked before reading elements 0 and 1: the list may be absent or too short. Extra
// numbers are ignored.
bool hasPair(const PackedNumbers& numbers) { return numbers && numbers->size() >= 2; }

}  // namespace

QString moduleDisplayName(const Ship& module) {
    if (module.name) return *module.name;
    if (module.designation) return *module.designation;
    return module.id;
}

// For centre [50, 40], height 100 and location [20, -10] the result is (60, 40).
std::optional<QPointF> slotScreenPos(const Ship& ship, const ShipWeaponSlot& slot, double spriteHeight) {
    if (!hasPair(ship.center) || !hasPair(slot.locations)) return std::nullopt;
    return hullFramePoint((*ship.center)[0], (*ship.center)[1], spriteHeight, (*slot.locations)[0],
                          (*slot.locations)[1]);
}

// Width and height fall back separately: a ship with only a width of 120 and an image of 100 by
// 200 gives 120 by 200.
std::optional<QSizeF> hullSpriteSize(const Ship& ship, std::optional<QSize> imageSize) {
    const std::optional<double> width = ship.width  ? ship.width
                                        : imageSize ? std::optional<double>(imageSize->width())
                                                    : std::nullopt;
    const std::optional<double> height = ship.height ? ship.height
                                         : imageSize ? std::optional<double>(imageSize->height())
                                                     : std::nullopt;
    if (!width || !height) return std::nullopt;
    return QSizeF(*width, *height);
}

QTransform centeringTransform(std::optional<QSizeF> contentSize, std::optional<double> viewWidth,
                              std::optional<double> viewHeight) {
    if (!contentSize || !viewWidth || !viewHeight) return {};
    // Also keeps zero out of the divisions below.
    if (!(contentSize->width() > 0) || !(contentSize->height() > 0)) return {};
    // The tighter side decides, and 1.0 prevents enlarging. Content of 400 by 200 in a view of 200
    // by 200 gets scale 0.5 and offset (0, 50).
    double scale = std::min({*viewWidth / contentSize->width(), *viewHeight / contentSize->height(), 1.0});
    // At the lower limit the content can be larger than the view; the offsets then turn negative
    // and it stays centred.
    scale = std::clamp(scale, 0.1, 1.0);
    QTransform transform;
    // Set before the scale so that the offset counts in view units and isn't scaled itself.
    transform.translate((*viewWidth - contentSize->width() * scale) / 2,
                        (*viewHeight - contentSize->height() * scale) / 2);
    transform.scale(scale, scale);
    return transform;
}

bool shipHasShield(const Ship& ship) {
    if (!ship.shieldType) return false;
    const QString type = ship.shieldType->toUpper();
    // The type is compared in upper case, so its spelling in the data may vary in case.
    if (type != QLatin1String("FRONT") && type != QLatin1String("OMNI")) return false;
    return ship.shieldRadius && *ship.shieldRadius > 0 && hasPair(ship.shieldCenter) && hasPair(ship.center);
}

// `sprites`, `rects` and `polygons` grow together, so one index means the same module in all
// three. `transformedSlots` is a flat list across modules, with its own indexes.
std::optional<ModuleGeometry> computeModuleGeometry(const Ship& ship, std::optional<QSize> hullImageSize,
                                                    const QList<ResolvedModule>& modules,
                                                    const QHash<QString, QSize>& moduleImageSizes) {
    const std::optional<double> hullHeight = ship.height     ? ship.height
                                             : hullImageSize ? std::optional<double>(hullImageSize->height())
                                                             : std::nullopt;
    if (!hullHeight || !hasPair(ship.center)) return std::nullopt;
    const double H = *hullHeight;
    const double cx = (*ship.center)[0];
    const double cy = (*ship.center)[1];

    ModuleGeometry geometry;
    for (const ResolvedModule& resolved : modules) {
        const Ship& module = resolved.ship;
        const auto size = moduleImageSizes.constFind(module.id);
        // A skipped module adds nothing to any list, so result indexes can differ from those in
        // `modules`. The image size is required even when the module states its own width and
        // height.
        if (size == moduleImageSizes.cend() || !module.spriteFile) continue;
        const double w = module.width ? *module.width : size->width();
        const double h = module.height ? *module.height : size->height();

        // A slot without a location attaches its module at the hull's centre.
        const double lx = hasPair(resolved.slot.locations) ? (*resolved.slot.locations)[0] : 0;
        const double ly = hasPair(resolved.slot.locations) ? (*resolved.slot.locations)[1] : 0;
        const QPointF attachment = hullFramePoint(cx, cy, H, lx, ly);

        const bool hasCenter = hasPair(module.center);
        const double mcx = hasCenter ? (*module.center)[0] : w / 2;
        const double mcy = hasCenter ? (*module.center)[1] : h / 2;
        double anchorX = w / 2;
        double anchorY = h / 2;
        // The pivot is the module's centre, flipped to count from the top and moved by the module
        // anchor. For height 60, centre [20, 25] and anchor [5, -3], it goes from (20, 35) to (23,
        // 30). Without a centre it is the middle of the sprite, and the module anchor is not used.
        if (hasCenter) {
            anchorX = mcx;
            anchorY = h - mcy;
            if (hasPair(module.moduleAnchor)) {
                anchorY -= (*module.moduleAnchor)[0];
                anchorX -= (*module.moduleAnchor)[1];
            }
        }

        ModuleSpriteLayout layout;
        // Places the upright sprite so that its pivot falls exactly on the attachment point, which
        // is why turning about that point is enough later on.
        layout.left = attachment.x() - anchorX;
        layout.top = attachment.y() - anchorY;
        layout.width = w;
        layout.height = h;
        layout.angleDegrees = resolved.slot.angle;
        // Negated because slot angles run counter-clockwise and screen rotation clockwise.
        layout.rotation = -resolved.slot.angle * M_PI / 180;
        layout.anchorX = anchorX;
        layout.anchorY = anchorY;
        layout.spriteFile = *module.spriteFile;
        layout.ship = module;
        const bool rotated = layout.isRotated();
        // A point given relative to the attachment point, placed on the station.
        const auto placed = [&](QPointF offset) {
            const QPointF point = attachment + offset;
            return rotated ? turnedAbout(point, attachment, layout.rotation) : point;
        };

        QList<QPointF> polygon;
        // Six numbers are three points, the fewest that enclose an area.
        if (module.bounds && module.bounds->size() >= 6) {
            // The polygon is built around the module's centre, not the pivot, so the centre itself
            // has to be turned about the attachment point first.
            QPointF boundsCenter(layout.left + mcx, layout.top + h - mcy);
            if (rotated) boundsCenter = turnedAbout(boundsCenter, attachment, layout.rotation);
            polygon = parseBoundsToPolygon(*module.bounds, boundsCenter.x(), boundsCenter.y(), layout.rotation);
        }
        const QRectF rect =
            rotated ? rotatedBounds(QPointF(anchorX, anchorY), layout.left, layout.top, w, h, layout.rotation)
                    : QRectF(layout.left, layout.top, w, h);
        if (hasCenter && shipHasShield(module)) {
            const double sx = (*module.shieldCenter)[0];
            const double sy = (*module.shieldCenter)[1];
            // The offset is mapped into the module's sprite, then made relative to the pivot. With
            // height 60, centre [20, 25], pivot (20, 35) and shield centre [10, 4], the sprite
            // point is (16, 25) and the offset (-4, -10). The weapon slots below use the same
            // formula.
            layout.shieldOrigin = placed(QPointF(mcx - sy - anchorX, h - mcy - sx - anchorY));
        }

        if (hasCenter && module.weaponSlots) {
            const QString moduleName = moduleDisplayName(module);
            for (const ShipWeaponSlot& slot : *module.weaponSlots) {
                // Slots that hold further station modules are not weapons and get no marker.
                if (!hasPair(slot.locations) || slot.isStationModule()) continue;
                const double sx = (*slot.locations)[0];
                const double sy = (*slot.locations)[1];
                TransformedSlot transformed;
                transformed.slot = slot;
                transformed.position = placed(QPointF(mcx - sy - anchorX, h - mcy - sx - anchorY));
                // Both angles are counter-clockwise degrees, so they add up; the sum is not
                // brought back below 360.
                transformed.angle = slot.angle + resolved.slot.angle;
                transformed.moduleName = moduleName;
                if (module.builtInWeapons) {
                    const auto weapon = module.builtInWeapons->constFind(slot.id);
                    if (weapon != module.builtInWeapons->cend()) transformed.builtInWeaponId = *weapon;
                }
                geometry.transformedSlots.append(std::move(transformed));
            }
        }

        geometry.unionBounds = geometry.unionBounds ? geometry.unionBounds->united(rect) : rect;
        // `layout` is moved from here, so anything that needs it must come earlier. An empty
        // polygon is appended too, to keep the lists in step.
        geometry.sprites.append(std::move(layout));
        geometry.rects.append(rect);
        geometry.polygons.append(std::move(polygon));
    }
    return geometry;
}

// Keeps the module at the hull's decoding scale: a hull 400 wide decoded at 800 makes a module 100
// wide decode at 200. Very small modules are held at one pixel, since rounding could otherwise
// give 0.
std::optional<int> moduleCacheWidth(std::optional<int> cacheWidth, double width, double hullWidth) {
    if (!cacheWidth || !(width > 0) || !(hullWidth > 0)) return std::nullopt;
    return std::max(1, static_cast<int>(std::lround(*cacheWidth * width / hullWidth)));
}
