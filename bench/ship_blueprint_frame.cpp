// One frame of a large ship blueprint at 1000 × 500, every effect on: a generated station with
// 40 engines trailing particle contrails, 12 shielded modules and 200 weapon slots with arcs.
// The frame draws what the view draws over its hull and module sprites: the glow passes
// behind and in front of the hull, the shields, and the slot markers with their arcs. It
// should stay well under 8 ms. As in the view, each effect pass adds and clears only the area it
// drew, the soft contrail particles behind the hull are drawn at half resolution, and the
// shields keep their wedges between frames while only their clock moves. The slot markers are kept in the view's overlay layer between
// frames; "redrawn" measures a frame that draws them anew (a hover, a toggle, a pan), "off the
// UI thread" the same as the view does it, the layer drawn on the background pool.
#include "ship_viewer/blueprint_effect_layer.h"
#include "ship_viewer/blueprint_engine_glow_painter.h"
#include "ship_viewer/blueprint_overlay_painters.h"
#include "ship_viewer/blueprint_shield_painter.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

QImage blueprintBenchTexture(int size) {
    QImage texture(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - size / 2.0, y - size / 2.0) / (size / 2.0);
            const int alpha = std::clamp(static_cast<int>(255 * (1 - d)), 0, 255);
            texture.setPixel(x, y, qPremultiply(qRgba(255, 255, 255, alpha)));
        }
    }
    return texture;
}

void BM_ShipBlueprintStationFrame(benchmark::State& state) {
    // The station is 800 by 400 in the hull frame, its centre in the middle.
    const double width = 800, height = 400;
    EngineStyleSpec style;
    style.engineColor = QColor(145, 255, 255);
    style.contrailMode = ContrailMode::particles;
    style.contrailColor = QColor(200, 255, 255, 120);
    style.contrailDuration = 10;  // the most particles a style can have
    style.contrailWidthMult = 1;
    style.contrailMaxSpeedMult = 0.5;

    const QImage texture = blueprintBenchTexture(32);
    EngineGlowPaint glow;
    glow.sprites = EngineGlowSprites{texture, texture, texture, texture, texture, blueprintBenchTexture(64), texture, {}};
    glow.styles = {{QStringLiteral("STATION"), style}};
    glow.hullStyle = QStringLiteral("STATION");
    glow.spriteHeight = height;
    glow.center = {width / 2, height / 2};
    glow.maxSpeed = 60;
    glow.glow = 1;
    glow.showTrails = true;
    for (int i = 0; i < 40; ++i) {
        ShipEngineSlot slot;
        slot.location = {-150.0 + (i % 4) * 10, -300.0 + i * 15};
        slot.angle = 180;
        slot.width = 12;
        slot.length = 36;
        glow.engineSlots.push_back(slot);
    }

    // The view gives shields below a radius of 64 the game's 64-pixel fill, one image for all.
    const QImage shieldTexture = blueprintBenchTexture(64);
    std::vector<ShieldPaint> shields;
    for (int i = 0; i < 12; ++i) {
        ShieldPaint shield;
        shield.origin = QPointF(80 + (i % 6) * 130, 100 + (i / 6) * 200);
        shield.rotation = i * 0.5;
        shield.radius = 60;
        shield.arcDegrees = i % 2 ? 360 : 180;
        shield.fillTexture = shieldTexture;
        shield.ringTexture = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
        shield.ringTexture.fill(Qt::white);
        shields.push_back(shield);
    }

    SlotOverlayPaint slotPaint;
    slotPaint.spriteHeight = height;
    slotPaint.center = {width / 2, height / 2};
    const char* types[] = {"BALLISTIC", "ENERGY", "MISSILE", "HYBRID"};
    const char* sizes[] = {"SMALL", "MEDIUM", "LARGE"};
    for (int i = 0; i < 200; ++i) {
        slotPaint.weaponSlots.append(ShipWeaponSlot::fromJson(Json{{"id", "WS" + std::to_string(i)},
                                                               {"type", types[i % 4]},
                                                               {"size", sizes[i % 3]},
                                                               {"mount", i % 5 ? "TURRET" : "HARDPOINT"},
                                                               {"arc", 30 + (i % 7) * 45},
                                                               {"angle", (i * 37) % 360},
                                                               {"locations", {-180.0 + (i % 20) * 18, -380.0 + (i / 20) * 76}}}));
    }

    // The whole station fitted into the view, as the centring does.
    const QSize viewSize(1000, 500);
    const QTransform toView = QTransform::fromTranslate(100, 50);
    QImage frame(viewSize, QImage::Format_ARGB32_Premultiplied);
    BlueprintEffectLayer behind, front;
    ShieldLayerCache shieldLayers;
    const int parts = static_cast<int>(state.range(0));
    const bool withGlow = parts & 1, withShields = parts & 2, withSlots = parts & 4, redrawn = parts & 8,
               offThread = parts & 16;
    const char* label = (parts & 7) == 7 ? "all" : withGlow ? "engine glow" : withShields ? "shields" : "slots";
    state.SetLabel(std::string(label) + (redrawn ? ", overlays redrawn" : "") +
                   (offThread ? " off the UI thread" : ""));
    BlueprintOverlayCache overlays;
    QObject owner;
    if (offThread) overlays.drawOffThread(&owner, [] {});
    double clock = 0;
    for (auto _ : state) {
        clock = std::fmod(clock + 1.0 / 60, 1.0);
        glow.flicker = clock;
        frame.fill(Qt::black);
        QPainter painter(&frame);
        if (withGlow) {
            glow.behindHull = true;
            QImage& soft = behind.begin(viewSize, behindHullGlowScale);
            paintEngineGlow(soft, toView * behind.toLayer(), glow, behind.touched());
            behind.addOnto(painter, 1);
        }
        QImage& layer = front.begin(viewSize);
        if (withGlow) {
            glow.behindHull = false;
            paintEngineGlow(layer, toView, glow, front.touched());
        }
        if (withShields) {
            for (ShieldPaint& shield : shields) shield.clockValue = clock;
            shieldLayers.paint(layer, toView, shields, front.touched());
        }
        front.addOnto(painter, 1);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (redrawn) overlays.invalidate();
        if (withSlots)
            overlays.paint(painter, toView,
                           [slotPaint](QPainter& layerPainter) { paintWeaponSlots(layerPainter, slotPaint); });
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
        // Delivers the layers drawn on the pool, as the view's event loop does between frames.
        if (offThread) QCoreApplication::processEvents();
    }
}
// All effects, then each alone; then with the overlays drawn anew.
BENCHMARK(BM_ShipBlueprintStationFrame)
    ->Arg(7)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(15)
    ->Arg(12)
    ->Arg(31)
    ->Unit(benchmark::kMillisecond);

}  // namespace

#include "core_benchmark_main.h"
