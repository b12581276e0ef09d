/*
 * Draws slot markers, collision bounds and weapon sprites over a blueprint, and caches such
 * drawing as an image layer. The paint functions work directly on a QPainter whose coordinates are
 * the hull frame, and each restores the painter's state. `BlueprintOverlayCache::paint` reuses its
 * layer while the device size, pixel ratio and transform stay the same. Otherwise it redraws at
 * once or, after `drawOffThread`, hands the work to `startDrawing`, shows the old layer meanwhile
 * and calls `ready_` when the new one lands.
 */
#include "ship_viewer/blueprint_overlay_painters.h"

#include "utils/background_pool.h"

#include <QFuture>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <QPen>

#include <cmath>

namespace {

// Replaces the colour's alpha, whatever it was; `alpha` runs from 0 to 1.
QColor overlayWithAlpha(const QColor& color, double alpha) {
    QColor result = color;
    result.setAlphaF(alpha);
    return result;
}

void paintSlotAt(QPainter& painter, QPointF position, const ShipWeaponSlot& slot, double angle, bool hovered,
                 const SlotOverlayPaint& paint) {
    const QColor color = slotColorForType(slot.type);
    const double radius = slotRadiusForSize(slot.size);
    // Shapes go through drawPath and drawEllipse rather than strokePath: the painter's own
    // stroker is many times faster, and a station has hundreds of slots.
    if (paint.showArcs && slot.arc > 0) {
        // Arcs come first so that the mount marker stays readable on top of its own arc.
        painter.setPen(QPen(overlayWithAlpha(color, hovered ? 0.7 : 0.3), 1.0));
        painter.setBrush(overlayWithAlpha(color, hovered ? 0.35 : 0.12));
        painter.drawPath(firingArcPath(position, angle, slot.arc, radius));
    }
    if (!paint.showMounts) return;
    const double width = hovered ? 2 : 1.2;
    const bool hardpoint = slot.mount.compare(QLatin1String("HARDPOINT"), Qt::CaseInsensitive) == 0;
    const QRectF box(position.x() - radius, position.y() - radius, 2 * radius, 2 * radius);
    // Hardpoints are squares; any other mount is a circle, an unknown one included.
    const auto drawShape = [&] { hardpoint ? painter.drawRect(box) : painter.drawEllipse(box); };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 179), width + 2));
    drawShape();
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlayWithAlpha(color, hovered ? 0.7 : 0.5));
    drawShape();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    drawShape();
    // Only round markers get a facing tick, drawn twice in the same way: dark and wider first,
    // then in colour.
    if (!hardpoint) {
        const QLineF tick = slotFacingTick(position, angle, radius);
        painter.setPen(QPen(QColor(0, 0, 0, 179), width + 1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(tick);
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(tick);
    }
}

void drawAnchoredSprite(QPainter& painter, const QImage& image, const ArmamentRender& render) {
    painter.save();
    painter.translate(render.position);
    // QPainter turns clockwise for positive degrees, while the render's angle runs
    // counter-clockwise, hence the sign.
    if (render.angle != 0) painter.rotate(-render.angle);
    // The origin is now the mount point, so the sprite is centred across it and shifted up by its
    // pivot's distance from the top.
    painter.drawImage(QPointF(-image.width() / 2.0, -render.pivotY(image.height())), image);
    painter.restore();
}

void drawLoadedMissiles(QPainter& painter, const ArmamentRender& render, const QHash<QString, QImage>& images) {
    if (!render.missileSprite) return;
    const auto image = images.constFind(*render.missileSprite);
    if (image == images.cend()) return;
    const auto layout = render.missileLayout(image->size());
    // The layout depends on the missile image's size, so missiles can only be drawn once that
    // image is there.
    if (!layout) return;
    painter.save();
    painter.translate(render.position);
    if (render.angle != 0) painter.rotate(-render.angle);
    for (const MissileTube& tube : layout->tubes) {
        painter.save();
        // Tube x points forward (up) and y to the left: a tube at x 10, y 3 lands at (-3, -10) in
        // the weapon's turned frame.
        painter.translate(-tube.y, -tube.x);
        if (tube.angle != 0) painter.rotate(-tube.angle);
        painter.drawImage(QRectF(-layout->center.x(), -layout->center.y(), layout->width, layout->height), *image);
        painter.restore();
    }
    painter.restore();
}

}  // namespace

// Any size other than medium or large, unknown ones included, gets the small radius.
double slotRadiusForSize(const QString& size) {
    const QString upper = size.toUpper();
    if (upper == QLatin1String("MEDIUM")) return 8;
    if (upper == QLatin1String("LARGE")) return 12;
    return 5;
}

QColor slotColorForType(const QString& type) {
    // Built on the first call and then reused. The lookup is by exact upper-case name, and a type
    // it doesn't list comes out white.
    static const QHash<QString, QRgb> colors{
        {QStringLiteral("BALLISTIC"), 0xFFFFAA33},  {QStringLiteral("ENERGY"), 0xFF00BCD4},
        {QStringLiteral("MISSILE"), 0xFFCDDC39},    {QStringLiteral("HYBRID"), 0xFFFF9800},
        {QStringLiteral("COMPOSITE"), 0xFFFF9800},  {QStringLiteral("SYNERGY"), 0xFF00BCD4},
        {QStringLiteral("UNIVERSAL"), 0xFFFFFFFF},  {QStringLiteral("DECORATIVE"), 0xFFF44336},
        {QStringLiteral("SYSTEM"), 0xFF9E9E9E},     {QStringLiteral("BUILT_IN"), 0xFFD0D0D0},
        {QStringLiteral("STATION_MODULE"), 0xFFFFC107},
    };
    return QColor::fromRgba(colors.value(type, 0xFFFFFFFF));
}

// Reaches 6 units past the marker on each side to make it easier to hit: a medium slot gets a
// square of 14 either way, 28 across.
QRectF slotHoverSquare(QPointF position, const QString& size) {
    const double half = slotRadiusForSize(size) + 6;
    return QRectF(position.x() - half, position.y() - half, 2 * half, 2 * half);
}

QPainterPath firingArcPath(QPointF position, double angle, double arc, double radius) {
    // The arc reaches five marker radii from the slot, so 40 units for a medium one.
    const double arcRadius = 5 * radius;
    const QRectF box(position.x() - arcRadius, position.y() - arcRadius, 2 * arcRadius, 2 * arcRadius);
    // QPainterPath takes degrees counter-clockwise from three o'clock; the game's facing is
    // clockwise screen radians here.
    double startRadians = 0;
    double sweepRadians = 2 * M_PI;
    // Centres the sweep on the facing. Arc 90 at angle 0 starts at -135 degrees on screen and runs
    // clockwise to -45, with straight up in the middle. From 360 on it is a full circle and the
    // facing no longer matters.
    if (arc < 360) {
        sweepRadians = arc * M_PI / 180;
        startRadians = -M_PI / 2 - angle * M_PI / 180 - sweepRadians / 2;
    }
    // Starting at the slot makes `arcTo` add a straight line to the arc's first point, and closing
    // the path adds the one back: together they make a wedge.
    QPainterPath path(position);
    // Both signs flip to go from clockwise screen angles to Qt's counter-clockwise ones.
    path.arcTo(box, -startRadians * 180 / M_PI, -sweepRadians * 180 / M_PI);
    path.closeSubpath();
    return path;
}

// Runs from the marker's edge outwards for one more radius; angle 0 points up.
QLineF slotFacingTick(QPointF position, double angle, double radius) {
    const double phi = -M_PI / 2 - angle * M_PI / 180;
    const QPointF direction(std::cos(phi), std::sin(phi));
    return QLineF(position + direction * radius, position + direction * 2 * radius);
}

void paintWeaponSlots(QPainter& painter, const SlotOverlayPaint& paint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Hull slots need the ship's centre to be placed. Module slots already carry a hull-frame
    // position, so they are drawn even without it.
    if (paint.center.size() >= 2) {
        for (qsizetype i = 0; i < paint.weaponSlots.size(); ++i) {
            const ShipWeaponSlot& slot = paint.weaponSlots[i];
            if (!slot.locations || slot.locations->size() < 2) continue;
            const QPointF position = hullFramePoint(paint.center[0], paint.center[1], paint.spriteHeight,
                                                    (*slot.locations)[0], (*slot.locations)[1]);
            // The hover index counts places in the full list, skipped slots included.
            paintSlotAt(painter, position, slot, slot.angle, paint.hoveredSlotIndex == i, paint);
        }
    }
    for (qsizetype i = 0; i < paint.moduleSlots.size(); ++i) {
        const TransformedSlot& slot = paint.moduleSlots[i];
        paintSlotAt(painter, slot.position, slot.slot, slot.angle, paint.hoveredModuleSlotIndex == i, paint);
    }
    painter.restore();
}

void paintBounds(QPainter& painter, const QList<QPointF>& polygon, const QList<QList<QPointF>>& modulePolygons) {
    const QColor green = QColor::fromRgba(0xFF69F0AE);
    const QPen stroke(overlayWithAlpha(green, 0.6), 1.5);
    const QColor fill = overlayWithAlpha(green, 0.08);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto draw = [&](const QList<QPointF>& points) {
        // Fewer than three points enclose nothing; modules without a polygon arrive here as empty
        // lists.
        if (points.size() < 3) return;
        QPainterPath path(points.first());
        for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        path.closeSubpath();
        painter.fillPath(path, fill);
        painter.strokePath(path, stroke);
    };
    draw(polygon);
    for (const QList<QPointF>& module : modulePolygons) draw(module);
    painter.restore();
}

void paintArmaments(QPainter& painter, const QList<ArmamentRender>& renders, const QHash<QString, QImage>& images) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // All under-sprites are drawn in a pass of their own, so that none can cover the layers of a
    // neighbouring weapon.
    for (const ArmamentRender& render : renders) {
        if (!render.underSprite) continue;
        if (const auto image = images.constFind(*render.underSprite); image != images.cend()) {
            drawAnchoredSprite(painter, *image, render);
        }
    }
    for (const ArmamentRender& render : renders) {
        for (const QString& layer : render.layers) {
            // A layer whose image isn't in the hash is skipped and the rest of the weapon is still
            // drawn.
            if (const auto image = images.constFind(layer); image != images.cend()) {
                drawAnchoredSprite(painter, *image, render);
            }
        }
        // After the weapon's own layers, so its missiles lie on top of them.
        drawLoadedMissiles(painter, render, images);
    }
    painter.restore();
}

// A request kept while another layer is being drawn. It holds its own copies because the `paint`
// call that made it has long returned when it is used.
struct BlueprintOverlayCache::Pending {
    QSize pixels;
    qreal ratio = 1;
    QTransform transform;
    Draw draw;
};

BlueprintOverlayCache::BlueprintOverlayCache() = default;

BlueprintOverlayCache::~BlueprintOverlayCache() = default;

// Switches `paint` to drawing in the background; with a null `owner` it draws on the spot.
// `landing_` belongs to the thread of the first call, and finished layers are handed over in that
// thread.
void BlueprintOverlayCache::drawOffThread(QObject* owner, std::function<void()> ready) {
    owner_ = owner;
    ready_ = std::move(ready);
    // Layers land through an object of the cache's own, so one drawn after the cache is gone
    // is dropped with it.
    if (!landing_) landing_ = std::make_unique<QObject>();
}

namespace {

// Runs either in the caller's thread or on the pool, so it works on a QImage, which can be painted
// outside the GUI thread, and reads nothing from the cache.
QImage drawOverlayLayer(QSize pixels, qreal ratio, const QTransform& hullToTarget,
                        const BlueprintOverlayCache::Draw& draw) {
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that `draw` keeps to logical units while the image holds
    // full device pixels.
    layer.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it has to be cleared.
    layer.fill(Qt::transparent);
    QPainter layerPainter(&layer);
    layerPainter.setRenderHint(QPainter::Antialiasing);
    layerPainter.setTransform(hullToTarget);
    draw(layerPainter);
    layerPainter.end();
    return layer;
}

}  // namespace

// Keeps at most one drawing under way and one waiting. During a fast zoom the requests in between
// are overwritten instead of queueing up.
void BlueprintOverlayCache::startDrawing(QSize pixels, qreal ratio, const QTransform& hullToTarget, const Draw& draw) {
    // Whatever was asked for meanwhile is drawn next; only the latest request counts.
    if (drawing_) {
        pending_ = std::make_unique<Pending>(Pending{pixels, ratio, hullToTarget, draw});
        return;
    }
    drawing_ = true;
    // Recorded so that `paint` can tell whether the layer on its way is already the one it needs.
    drawingPixels_ = pixels;
    drawingTransform_ = hullToTarget;
    // Captures copies: the references passed in may be gone by the time the pool gets to the work.
    QFuture<QImage> future = QtConcurrent::run(&backgroundPool(), [pixels, ratio, hullToTarget, draw] {
        return drawOverlayLayer(pixels, ratio, hullToTarget, draw);
    });
    // Runs in the thread of `landing_`, so the members are touched there and not on the pool. The
    // context object also guards `this`: once it is destroyed with the cache, the continuation no
    // longer runs.
    future.then(landing_.get(), [this, hullToTarget](const QImage& layer) {
        // Must be cleared before the waiting request is started, or `startDrawing` would put that
        // request straight back into `pending_`.
        drawing_ = false;
        layer_ = layer;
        transform_ = hullToTarget;
        ++redraws_;
        if (pending_) {
            // Moving it out empties `pending_` for the next request, while `next` keeps the
            // arguments alive during the call.
            const std::unique_ptr<Pending> next = std::move(pending_);
            startDrawing(next->pixels, next->ratio, next->transform, next->draw);
        }
        // Called even when another drawing has just begun, so the layer that landed is shown in
        // the meantime.
        if (ready_) ready_();
    });
}

void BlueprintOverlayCache::paint(QPainter& painter, const QTransform& hullToTarget, const Draw& draw) {
    QPaintDevice* device = painter.device();
    const qreal ratio = device->devicePixelRatioF();
    const QSize pixels(qRound(device->width() * ratio), qRound(device->height() * ratio));
    if (pixels.isEmpty()) return;
    // Compares only size, ratio and transform. A change in what `draw` paints goes unnoticed here
    // unless `valid_` is false.
    const bool stale =
        !valid_ || layer_.size() != pixels || layer_.devicePixelRatio() != ratio || transform_ != hullToTarget;
    if (stale && owner_) {
        // Asked for already: the layer on its way, or the one queued behind it.
        const bool requested =
            valid_ && (pending_ ? pending_->transform == hullToTarget && pending_->pixels == pixels
                                : drawing_ && drawingTransform_ == hullToTarget && drawingPixels_ == pixels);
        if (!requested) startDrawing(pixels, ratio, hullToTarget, draw);
        // Set when the layer is asked for, not when it arrives; otherwise each repaint until then
        // would ask again.
        valid_ = true;
    } else if (stale) {
        layer_ = drawOverlayLayer(pixels, ratio, hullToTarget, draw);
        transform_ = hullToTarget;
        valid_ = true;
        ++redraws_;
    }
    // Until the first background layer lands there is nothing to show.
    if (layer_.isNull()) return;
    painter.save();
    // A layer drawn for an earlier transform follows the view until its successor arrives.
    painter.setTransform(transform_.inverted() * hullToTarget);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(0, 0), layer_);
    painter.restore();
}
