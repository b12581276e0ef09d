#pragma once

// The blueprint's overlays drawn with QPainter in the hull frame: weapon slot markers with
// their firing arcs, collision bounds, and built-in weapons with their loaded missiles.

#include "ship_viewer/blueprint_armaments.h"
#include "ship_viewer/blueprint_geometry.h"
#include "ship_viewer/models/ship_weapon_slot.h"

#include <QColor>
#include <QObject>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The marker radius by slot size (upper-cased): 5, 8 or 12.
double slotRadiusForSize(const QString& size);
// The marker colour by slot type as stored (case matters).
QColor slotColorForType(const QString& type);
// The hover area of a slot marker at `position`: a square reaching 6 pixels beyond its radius.
QRectF slotHoverSquare(QPointF position, const QString& size);

// The wedge of a firing arc, 5 marker radii long, centred on the slot's facing; 360 or more a
// full disc.
QPainterPath firingArcPath(QPointF position, double angle, double arc, double radius);
// The facing tick of a turret marker, from one to two radii out.
QLineF slotFacingTick(QPointF position, double angle, double radius);

struct SlotOverlayPaint {
    QList<ShipWeaponSlot> weaponSlots;
    QList<TransformedSlot> moduleSlots;
    double spriteHeight = 0;
    std::vector<double> center;
    std::optional<int> hoveredSlotIndex;
    std::optional<int> hoveredModuleSlotIndex;
    bool showMounts = true;
    bool showArcs = true;
};

void paintWeaponSlots(QPainter& painter, const SlotOverlayPaint& paint);
void paintBounds(QPainter& painter, const QList<QPointF>& polygon, const QList<QList<QPointF>>& modulePolygons);
// Under sprites of every weapon first, then each weapon's layers and its loaded missiles;
// sprites not loaded yet are skipped.
void paintArmaments(QPainter& painter, const QList<ArmamentRender>& renders, const QHash<QString, QImage>& images);

// The still overlays of a blueprint (bounds, slot markers and their arcs) drawn once into an
// image of the target's size and reused while the transform, the size and what they show stay
// the same: the engine and shield clocks repaint the view every frame, the overlays change only
// on a toggle, a hover or a pan. Hundreds of translucent arcs cost far more than one copy.
class BlueprintOverlayCache {
public:
    // Draws into the layer; it is given by value, as it may run on another thread.
    using Draw = std::function<void(QPainter&)>;

    BlueprintOverlayCache();
    ~BlueprintOverlayCache();
    Q_DISABLE_COPY_MOVE(BlueprintOverlayCache)

    // Draws the layer with `painter` at the device's origin; `draw` repaints it first (in the
    // hull frame mapped by `hullToTarget`) when the transform or size changed or after
    // `invalidate`.
    void paint(QPainter& painter, const QTransform& hullToTarget, const Draw& draw);
    // From now on a stale layer is drawn anew on the background pool, and `ready` runs (on the
    // thread of `owner`, while it lives) when it is done; until then the last layer is shown,
    // moved to the new transform. A station's hundreds of arcs then never hold the UI thread.
    void drawOffThread(QObject* owner, std::function<void()> ready);
    // What the overlays show changed.
    void invalidate() { valid_ = false; }
    // How often the layer was drawn, for tests.
    int redraws() const { return redraws_; }
    // A layer is being drawn on the background pool.
    bool isDrawing() const { return drawing_; }

private:
    struct Pending;
    void startDrawing(QSize pixels, qreal ratio, const QTransform& hullToTarget, const Draw& draw);

    QImage layer_;
    QTransform transform_;
    bool valid_ = false;
    int redraws_ = 0;
    QObject* owner_ = nullptr;
    std::function<void()> ready_;
    bool drawing_ = false;
    QSize drawingPixels_;
    QTransform drawingTransform_;
    std::unique_ptr<Pending> pending_;  // asked for while a layer was being drawn
    std::unique_ptr<QObject> landing_;
};
