/*
 * Assembles a weapon's sprite files into layers with shared coordinates, paints them, and works
 * out the outline shapes of weapon mounts. loadWeaponComposite decodes the files first and then
 * lets composeWeaponSprite place the images, so the placing itself never waits.
 * paintWeaponComposite serves both the screen and renderWeaponComposite, which gives both the same
 * layer order and glow. The mount half is separate: upper-case type and size names select a colour
 * and a list of shapes, which paintWeaponMount draws around the middle of an area.
 */
#include "widgets/game_data/weapon_sprite_composite.h"

#include "utils/files/decoded_image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

// Layers hold their angle in radians for the trigonometry in bounds(); drawLayer divides by this
// to get the degrees QPainter expects.
constexpr double degreesToRadians = 0.017453292519943295;

// Anchoring each image at its middle on the same point centres layers of different sizes on each
// other. A 40 by 20 image covers -20 to 20 by -10 to 10.
WeaponLayer centredLayer(const QImage& image) {
    return WeaponLayer{image, QPointF(0, 0), QPointF(image.width() / 2.0, image.height() / 2.0), 0, std::nullopt};
}

// Rounds first, then limits: 127.5 gives 128, 300 gives 255 and -4 gives 0.
int channel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

// The image is passed apart from the layer so that a tinted copy can be drawn with the layer's own
// placement. The anchor pixel lands on `position`, and the rotation turns about it.
void drawLayer(QPainter& painter, const WeaponLayer& layer, const QImage& image) {
    painter.save();
    painter.translate(layer.position);
    if (layer.angle != 0) painter.rotate(layer.angle / degreesToRadians);
    painter.drawImage(QPointF(-layer.anchor.x(), -layer.anchor.y()), image);
    painter.restore();
}

// The image with every channel, alpha included, multiplied by the colour's.
QImage modulated(const QImage& image, const QColor& color) {
    // The conversion guarantees four bytes per pixel, which the cast to QRgb below relies on.
    // Writing through scanLine detaches shared data, so the caller's image is unchanged.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double a = color.alphaF();
    const double r = color.redF();
    const double g = color.greenF();
    const double b = color.blueF();
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(channel(qRed(pixel) * r), channel(qGreen(pixel) * g), channel(qBlue(pixel) * b),
                            channel(qAlpha(pixel) * a));
        }
    }
    return tinted;
}

void drawShape(QPainter& painter, const WeaponMountShape& shape, const QColor& base) {
    QColor color = base;
    // The shape's opacity replaces the colour's alpha. With no brush only the outline is drawn,
    // and shapes that lie within each other all stay visible.
    color.setAlphaF(shape.opacity);
    painter.setPen(QPen(color, 3.5));
    painter.setBrush(Qt::NoBrush);
    const double r = shape.radius;
    switch (shape.kind) {
    case WeaponMountShape::Kind::square: painter.drawRect(QRectF(-r, -r, 2 * r, 2 * r)); break;
    case WeaponMountShape::Kind::circle: painter.drawEllipse(QPointF(0, 0), r, r); break;
    // The corners lie on the axes at distance r, so the diamond fits exactly inside a circle of
    // the same radius.
    case WeaponMountShape::Kind::diamond: {
        QPainterPath path;
        path.moveTo(-r, 0);
        path.lineTo(0, r);
        path.lineTo(r, 0);
        path.lineTo(0, -r);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    }
}

}  // namespace

// Turns the four corners about the anchor, moves them by the position and takes the extremes. A 10
// by 4 image anchored at its middle and turned by 90 degrees becomes 4 wide and 10 high.
QRectF WeaponLayer::bounds() const {
    const double w = image.width();
    const double h = image.height();
    const double ax = anchor.x();
    const double ay = anchor.y();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    // The first corner sets all four limits. Starting from the zeros would wrongly pull the origin
    // into the bounds of a layer that lies away from it.
    bool first = true;
    for (const QPointF corner :
         {QPointF(-ax, -ay), QPointF(w - ax, -ay), QPointF(w - ax, h - ay), QPointF(-ax, h - ay)}) {
        const double x = corner.x() * c - corner.y() * s + position.x();
        const double y = corner.x() * s + corner.y() * c + position.y();
        minX = first ? x : std::min(minX, x);
        minY = first ? y : std::min(minY, y);
        maxX = first ? x : std::max(maxX, x);
        maxY = first ? y : std::max(maxY, y);
        first = false;
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QColor weaponGlowColor(const PackedNumbers& glowColor) {
    // Opaque white leaves the glow image as it is when modulated, so a missing or too short colour
    // means no tint.
    if (!glowColor || glowColor->size() < 3) return QColor(255, 255, 255);
    const std::vector<double>& c = *glowColor;
    // The fourth number is the alpha and may be missing: 255, 120, 0 gives an opaque orange.
    return QColor(channel(c[0]), channel(c[1]), channel(c[2]), c.size() > 3 ? channel(c[3]) : 255);
}

// Must name every file composeWeaponSprite can ask for, because loadWeaponComposite decodes only
// these and any other path would yield no image.
QStringList weaponCompositeFiles(const Weapon& weapon) {
    QStringList files = weapon.spriteLayers();
    if (weapon.loadedMissileSprite) files.append(*weapon.loadedMissileSprite);
    if (weapon.glowSprite()) files.append(*weapon.glowSprite());
    return files;
}

// Lets a cell tell whether another weapon needs a new load: the same files in the same order give
// the same key.
QString weaponSpriteKey(const Weapon& weapon) { return weaponCompositeFiles(weapon).join(QLatin1Char('\n')); }

WeaponComposite composeWeaponSprite(const Weapon& weapon, const WeaponImageLoader& load) {
    WeaponComposite composite;
    for (const QString& path : weapon.spriteLayers()) {
        // A layer that cannot be loaded is left out, and the others still form the sprite in their
        // order, the first at the bottom.
        if (const auto image = load(path)) composite.baseLayers.append(centredLayer(*image));
    }
    const PackedNumbers& offsets = weapon.mountOffsets();
    if (weapon.renderLoadedMissiles() && weapon.loadedMissileSprite && offsets && offsets->size() >= 2) {
        if (const auto missile = load(*weapon.loadedMissileSprite)) {
            // The missile turns about its given centre, or about the middle of its image when
            // fewer than two numbers are given.
            const PackedNumbers& center = weapon.loadedMissileCenter;
            const QPointF anchor = center && center->size() >= 2
                                       ? QPointF((*center)[0], (*center)[1])
                                       : QPointF(missile->width() / 2.0, missile->height() / 2.0);
            const PackedNumbers& angles = weapon.mountAngleOffsets();
            // The offsets are a flat list of pairs. With five numbers the loop takes pairs 0 and 1
            // and ignores the last number, so it never reads past the end.
            for (std::size_t pair = 0; 2 * pair + 1 < offsets->size(); ++pair) {
                const double x = (*offsets)[2 * pair];
                const double y = (*offsets)[2 * pair + 1];
                // Angles are matched to the pairs by index; a list that is missing or too short
                // leaves the remaining missiles unturned.
                const double degrees = angles && pair < angles->size() ? (*angles)[pair] : 0.0;
                // Swaps the axes: the first number points up the image and the second to the
                // right, so the offset (10, 3) becomes the position (3, -10).
                composite.baseLayers.append(
                    WeaponLayer{*missile, QPointF(y, -x), anchor, degrees * degreesToRadians, std::nullopt});
            }
        }
    }
    if (const auto& glow = weapon.glowSprite()) {
        if (const auto image = load(*glow)) {
            WeaponLayer layer = centredLayer(*image);
            layer.glowColor = weaponGlowColor(weapon.glowColor);
            composite.glowLayers.append(std::move(layer));
        }
    }
    if (composite.baseLayers.isEmpty() && composite.glowLayers.isEmpty()) return composite;
    QRectF united;
    bool first = true;
    for (const QList<WeaponLayer>* layers : {&composite.baseLayers, &composite.glowLayers}) {
        for (const WeaponLayer& layer : *layers) {
            united = first ? layer.bounds() : united.united(layer.bounds());
            first = false;
        }
    }
    // Moves all layers by the same amount, so they keep their places relative to each other and
    // the whole starts at (0, 0). A centred 40 by 20 base under a 60 by 30 glow has its union at
    // (-30, -15); both positions become (30, 15) and the size 60 by 30.
    for (QList<WeaponLayer>* layers : {&composite.baseLayers, &composite.glowLayers}) {
        for (WeaponLayer& layer : *layers) layer.position -= united.topLeft();
    }
    composite.size = united.size();
    return composite;
}

// The weapon is taken by value because it must survive in the coroutine's frame while the decoding
// is awaited.
QCoro::Task<WeaponComposite> loadWeaponComposite(Weapon weapon) {
    QHash<QString, std::optional<QImage>> images;
    for (const QString& path : weaponCompositeFiles(weapon)) {
        // A file used by several layers is decoded once. The result is stored even when it holds
        // no image, so a failure is not tried again either.
        if (images.contains(path)) continue;
        images.insert(path, co_await loadDecodedImage(path));
    }
    // The loader refers to the local table, which is fine as composeWeaponSprite calls it only
    // before returning. An unknown path gives an empty optional.
    co_return composeWeaponSprite(weapon, [&images](const QString& path) { return images.value(path); });
}

void paintWeaponComposite(QPainter& painter, const WeaponComposite& composite, double glowIntensity) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const WeaponLayer& layer : composite.baseLayers) drawLayer(painter, layer, layer.image);
    // At zero the glow is skipped altogether, which saves tinting the images; otherwise they are
    // tinted anew on each paint.
    if (glowIntensity > 0) {
        // Added light: the tinted glow at the intensity's share.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setOpacity(std::min(1.0, glowIntensity));
        for (const WeaponLayer& layer : composite.glowLayers) {
            drawLayer(painter, layer, modulated(layer.image, layer.glowColor.value_or(QColor(255, 255, 255))));
        }
    }
    // Also takes back the additive mode and the opacity, so whatever the caller paints next is not
    // affected.
    painter.restore();
}

QImage renderWeaponComposite(const WeaponComposite& composite, bool withGlow) {
    // A glow without any base layer does not count as a picture here and gives a null image, which
    // callers must check for.
    if (composite.baseLayers.isEmpty()) return {};
    const int width = static_cast<int>(std::lround(composite.size.width()));
    const int height = static_cast<int>(std::lround(composite.size.height()));
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before the layers are blended
    // onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintWeaponComposite(painter, composite, withGlow ? 1.0 : 0.0);
    // Painting has to end before the image is handed out.
    painter.end();
    return image;
}

// The override wins over the weapon's own type. Upper case is needed because the colours and
// shapes are looked up by upper-case names; with neither text the result is empty, which draws no
// shape.
QString weaponMountType(const Weapon& weapon) {
    const std::optional<QString>& type = weapon.mountTypeOverride ? weapon.mountTypeOverride : weapon.weaponType;
    return type ? type->toUpper() : QString();
}

QString weaponSlotSize(const Weapon& weapon) { return weapon.size ? weapon.size->toUpper() : QStringLiteral("SMALL"); }

QColor weaponMountColor(const QString& mountType) {
    static const QHash<QString, QRgb> colors{
        {QStringLiteral("BALLISTIC"), 0xFFD700}, {QStringLiteral("ENERGY"), 0x46C8FF},
        {QStringLiteral("MISSILE"), 0x9BFF00},   {QStringLiteral("HYBRID"), 0xFFA500},
        {QStringLiteral("SYNERGY"), 0x00FFC8},   {QStringLiteral("COMPOSITE"), 0xD7FF00},
    };
    // Types without an entry, such as UNIVERSAL and DECORATIVE, come out white. QColor ignores the
    // alpha of a QRgb, so the table's colours are opaque although they carry none.
    return QColor(colors.value(mountType, 0xFFFFFF));
}

QList<WeaponMountShape> weaponMountShapes(const QString& mountType, const QString& slotSize, double baseRadius) {
    using Kind = WeaponMountShape::Kind;
    // Any size other than LARGE and MEDIUM counts as small.
    const double factor = slotSize == QLatin1String("LARGE") ? 1.0 : slotSize == QLatin1String("MEDIUM") ? 0.75 : 0.5;
    QList<WeaponMountShape> shapes;
    // One shape repeated inwards, each fainter than the one around it. With a base radius of 36.5,
    // LARGE gives radii of 36.5, 27.375 and 18.25 at opacities 0.5, 0.25 and 0.125; MEDIUM starts
    // at 27.375 and has two.
    const auto layered = [&](Kind kind) {
        QList<std::pair<double, double>> layers;
        if (slotSize == QLatin1String("LARGE")) {
            layers = {{1.0, 0.5}, {0.75, 0.25}, {0.5, 0.125}};
        } else if (slotSize == QLatin1String("MEDIUM")) {
            layers = {{0.75, 0.5}, {0.5, 0.25}};
        } else {
            layers = {{0.5, 0.5}};
        }
        for (const auto& [scale, opacity] : layers) shapes.append({kind, scale * baseRadius, opacity});
    };
    // Different shapes nested at one opacity, each `step` times the size of the one before. A
    // MEDIUM hybrid with a base radius of 36.5 has a circle of 27.375 and a square of about 19.4
    // inside it.
    const auto composite = [&](const QList<Kind>& kinds, double step) {
        double radius = factor * baseRadius;
        for (const Kind kind : kinds) {
            shapes.append({kind, radius, 0.35});
            radius *= step;
        }
    };
    if (mountType == QLatin1String("BALLISTIC")) {
        layered(Kind::square);
    } else if (mountType == QLatin1String("ENERGY")) {
        layered(Kind::circle);
    } else if (mountType == QLatin1String("MISSILE")) {
        layered(Kind::diamond);
    } else if (mountType == QLatin1String("DECORATIVE")) {
        composite({Kind::square, Kind::diamond, Kind::circle}, 0.71);
    } else if (mountType == QLatin1String("HYBRID")) {
        composite({Kind::circle, Kind::square}, 0.71);
    } else if (mountType == QLatin1String("SYNERGY")) {
        composite({Kind::square, Kind::diamond}, 0.64);
    } else if (mountType == QLatin1String("COMPOSITE")) {
        // A step of 1 keeps both radii equal, so the diamond's corners touch the circle.
        composite({Kind::diamond, Kind::circle}, 1.0);
    } else if (mountType == QLatin1String("UNIVERSAL")) {
        shapes.append({Kind::square, factor * baseRadius, 0.35});
    }
    // A type not named above returns an empty list, and the mount is then drawn as nothing.
    return shapes;
}

void paintWeaponMount(QPainter& painter, const QRectF& area, const QString& mountType, const QString& slotSize) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.center());
    const QColor color = weaponMountColor(mountType);
    // The radius comes from the width alone, which suits square areas. An area 80 wide gives 40 -
    // 3.5 = 36.5; half of the 3.5 pen lies outside the outline, so a large circle ends at 38.25
    // and is not clipped.
    for (const WeaponMountShape& shape : weaponMountShapes(mountType, slotSize, area.width() / 2 - 3.5)) {
        drawShape(painter, shape, color);
    }
    painter.restore();
}
