#pragma once

// The exhaust of a ship's engines on the blueprint: flickering flames, their outlines, a bloom
// at each nozzle and, with engine trails on, contrails as ribbons (in front of the hull) or
// particles (behind it). Positions are in the hull frame (blueprint_geometry.h).

#include "ship_viewer/engine_styles_manager.h"
#include "ship_viewer/models/ship_engine_slot.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

struct EngineGlowPaint {
    std::vector<ShipEngineSlot> engineSlots;
    QHash<QString, EngineStyleSpec> styles;
    std::optional<QString> hullStyle;
    EngineGlowSprites sprites;
    double spriteHeight = 0;
    std::vector<double> center;
    bool isFighter = false;
    std::optional<double> maxSpeed;
    double glow = 0;     // the glow clock, 0 (dark) to 1 (lit)
    double flicker = 0;  // the flicker clock's phase; 0 for still engines
    QColor defaultColor = QColor::fromRgba(0xFFFFA94D);
    bool behindHull = false;
    bool showTrails = false;
};

// The slot's style: by its style (or the hull's when it names none), else by its style id,
// else its inline style.
const EngineStyleSpec* engineStyleFor(const ShipEngineSlot& slot, const QHash<QString, EngineStyleSpec>& styles,
                                      const std::optional<QString>& hullStyle);

// One engine's flame as drawn in the front pass.
struct EngineFlameShape {
    double length = 0;
    double width = 0;
    double taper = 0;
    int copies = 6;
    bool drawnTwice = false;  // omega styles
    bool hasOutline = true;
    double middleAlpha = 100.0 / 255;
    double bloomSize = 0;  // S: the bloom is drawn at 2S and 0.75S
};
EngineFlameShape engineFlameShape(const ShipEngineSlot& slot, const EngineStyleSpec* style, bool isFighter);

// The contrail particles of one engine in a frame: where each is (nozzle at the origin), how
// large, how opaque and how far turned.
struct ContrailParticle {
    QPointF position;
    double size = 0;
    double alpha = 0;
    double spin = 0;
};
std::vector<ContrailParticle> contrailParticles(QPointF direction, int slotIndex, const EngineStyleSpec& style,
                                                double alpha, double duration, double flicker, double speed,
                                                double size);

// Draws one pass into `target` (premultiplied ARGB32), hull frame mapped by `hullToTarget`;
// `touched`, when given, grows to hold the pixels it changed.
void paintEngineGlow(QImage& target, const QTransform& hullToTarget, const EngineGlowPaint& paint,
                     QRect* touched = nullptr);
