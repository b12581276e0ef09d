/*
 * Paints engine glows, shields, weapon slots, armaments and bounds into small images and checks
 * which pixels light up. The geometry behind them, such as flame shapes and shield sweeps, is
 * compared with tables first. The shield fill is also compared with a slower drawing of the same
 * fill by textured triangles, made by paintShieldFillByFans. The cache tests count redraws and
 * compare pixels together, since a cache can go wrong by drawing too often or by showing a stale
 * picture. Most painters take a transform from hull to target, and the identity makes the two the
 * same.
 */
#include "ship_viewer/blueprint_engine_glow_painter.h"
#include "ship_viewer/blueprint_overlay_painters.h"
#include "ship_viewer/blueprint_effect_layer.h"
#include "ship_viewer/blueprint_shield_painter.h"
#include "ship_viewer/utils/textured_mesh.h"
#include "support/test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A new QImage has undefined pixels, so it must be cleared before lit pixels can be counted.
QImage painterCanvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage whiteTexture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The farthest lit pixel from `from`, and whether any is lit.
double farthestLitDistance(const QImage& image, QPointF from) {
    // Stays at -1 when nothing is lit, so a blank picture also fails a check for a least distance.
    double farthest = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) continue;
            // Measured from the pixel's middle, hence the half added to both coordinates.
            farthest = std::max(farthest, std::hypot(x + 0.5 - from.x(), y + 0.5 - from.y()));
        }
    }
    return farthest;
}

// QRect's bottom and right are the last row and column inside it, so both loops include them:
// QRect(45, 58, 11, 20) covers columns 45 to 55 and rows 58 to 77. The area must lie within the
// image.
int litPixels(const QImage& image, const QRect& area) {
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) lit += qAlpha(image.pixel(x, y)) > 0;
    }
    return lit;
}

// A width or length of 0 stands for one that is not given, for which engineFlameShape puts in its
// own default.
ShipEngineSlot engineSlotAt(double x, double y, double angle, double width = 0, double length = 0) {
    ShipEngineSlot slot;
    slot.location = {x, y};
    slot.angle = angle;
    slot.width = width;
    slot.length = length;
    return slot;
}

EngineGlowSprites whiteGlowSprites() {
    const QImage white = whiteTexture(8, 8);
    return EngineGlowSprites{white, white, white, white, white, white, white, {}};
}

// A texture of gradients across and down: a misplaced or misturned read shows, while a read
// of the neighbouring texel (a coordinate on a texel's edge) differs by a step.
QImage patternTexture(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // At size 64 red rises by about 4 per texel across and green by about 4 per texel
            // down, while blue falls along both. A read one texel off thus stays small and a wrong
            // turn becomes large.
            image.setPixel(x, y, qRgba(x * 255 / size, y * 255 / size, 255 - (x + y) * 127 / size, 255));
        }
    }
    return image;
}

// The shield's fill as two textured fans, one per turning copy, drawn triangle by triangle.
void paintShieldFillByFans(QImage& target, const QTransform& hullToTarget, const ShieldPaint& shield) {
    // The sweep's angles, directions and weights run in parallel, one entry per point on the rim.
    const ShieldSweep sweep = shieldSweep(shield.radius, shield.arcDegrees, shield.rotation);
    const double tw = shield.fillTexture.width(), th = shield.fillTexture.height();
    // The clock counts whole turns: 0.3 becomes 0.6 pi, added for one copy of the texture and
    // taken off for the other.
    const double phase = 2 * M_PI * shield.clockValue;
    const auto dimmed = [](QColor color, double factor) {
        color.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
        return color;
    };
    for (const double turn : {1.0, -1.0}) {
        // The hub sits on the texture's middle with no opacity, so the fill fades out towards the
        // shield's origin.
        std::vector<MeshVertex> fan{{shield.origin, QPointF(tw / 2, th / 2), dimmed(shield.colors.innerColor, 0)}};
        for (size_t i = 0; i < sweep.angles.size(); ++i) {
            const double u = sweep.angles[i] + turn * phase;
            // The rim lies at 1.07 times the radius. Cosine and sine are brought from -1..1 to
            // 0..1, so the texture is read along the circle that just fits inside it: an angle of
            // 0 reads at its right edge, halfway down.
            fan.push_back({shield.origin + sweep.directions[i] * 1.07 * shield.radius,
                           QPointF((std::cos(u) * 0.5 + 0.5) * tw, (std::sin(u) * 0.5 + 0.5) * th),
                           dimmed(shield.colors.innerColor, sweep.weights[i])});
        }
        // Both copies are added to the target, so they brighten each other where they overlap.
        drawTriangleFan(target, hullToTarget, shield.fillTexture, MeshWrap::clamp, fan, MeshBlend::plus);
    }
}

// Both images must have the same size, as the loops follow the first one. The result is the worst
// single channel of any pixel, so one bad pixel is enough to show.
int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

}  // namespace

TEST(BlueprintEngineGlow, FlameShapesByTable) {
    EngineStyleSpec omega;
    omega.omegaMode = true;
    EngineStyleSpec large;
    large.glowSizeMult = 2;
    const struct {
        // An absent length is four times the width: width 5 gives 20 * 0.68 = 13.6 long and 5 *
        // 0.64 = 3.2 wide. The bloom is twice the final width times the style's glowSizeMult, here
        // 2 * 3.2 * 2 = 12.8. A fighter has half the copies, no outline and 0.66 of the bloom;
        // omega mode has one copy that is drawn twice.
        ShipEngineSlot slot;
        const EngineStyleSpec* style;
        bool fighter;
        double length, width;
        int copies;
        bool twice, outline;
        double bloom;
    } cases[] = {
        // Without width and length: 10 wide, 40 long, shortened to 0.68 and 0.64 of that.
        {engineSlotAt(0, 0, 180), nullptr, false, 27.2, 6.4, 6, false, true, 12.8},
        {engineSlotAt(0, 0, 180), nullptr, true, 27.2, 6.4, 3, false, false, 12.8 * 0.66},
        {engineSlotAt(0, 0, 180, 20, 50), &omega, false, 34, 12.8, 1, true, true, 25.6},
        {engineSlotAt(0, 0, 180, 5), &large, false, 13.6, 3.2, 6, false, true, 12.8},
    };
    for (const auto& entry : cases) {
        const EngineFlameShape shape = engineFlameShape(entry.slot, entry.style, entry.fighter);
        EXPECT_NEAR(shape.length, entry.length, 1e-9);
        EXPECT_NEAR(shape.width, entry.width, 1e-9);
        // The taper is limited by both sides of the flame: for 27.2 by 6.4 it is the smaller of
        // 3.2 and 6.8.
        EXPECT_NEAR(shape.taper, std::min(entry.width / 2, entry.length / 4), 1e-9);
        EXPECT_EQ(shape.copies, entry.copies);
        EXPECT_EQ(shape.drawnTwice, entry.twice);
        EXPECT_EQ(shape.hasOutline, entry.outline);
        EXPECT_NEAR(shape.bloomSize, entry.bloom, 1e-9);
        EXPECT_DOUBLE_EQ(shape.middleAlpha, entry.fighter ? 1.0 : 100.0 / 255);
    }
}

TEST(BlueprintEngineGlow, AnEngineTakesItsStyleByNameThenByIdThenInline) {
    EngineStyleSpec volkov;
    volkov.engineColor = QColor(145, 255, 255);
    EngineStyleSpec vic;
    vic.engineColor = QColor(1, 2, 3);
    const QHash<QString, EngineStyleSpec> styles{{"VOLKOV-LAIDLAW'S", volkov}, {"VIC", vic}};
    ShipEngineSlot custom = engineSlotAt(0, 0, 180);
    custom.style = QStringLiteral("CUSTOM");
    custom.styleId = QStringLiteral("VOLKOV-LAIDLAW'S");
    ShipEngineSlot inlineStyle = engineSlotAt(0, 0, 180);
    inlineStyle.style = QStringLiteral("CUSTOM");
    inlineStyle.styleSpec = EngineStyleSpec{};
    // Compares addresses, not contents: the result points into the styles table or the slot
    // itself, so both must outlive it. The slot's styleId wins over the hull's style, which serves
    // slots that name nothing. An inline style is used when no name matches, and with nothing at
    // all the result is null.
    EXPECT_EQ(engineStyleFor(custom, styles, QStringLiteral("VIC")), &*styles.constFind("VOLKOV-LAIDLAW'S"));
    EXPECT_EQ(engineStyleFor(engineSlotAt(0, 0, 180), styles, QStringLiteral("VIC")), &*styles.constFind("VIC"));
    EXPECT_EQ(engineStyleFor(inlineStyle, styles, std::nullopt), &*inlineStyle.styleSpec);
    EXPECT_EQ(engineStyleFor(engineSlotAt(0, 0, 180), styles, std::nullopt), nullptr);
}

TEST(BlueprintEngineGlow, ParticleContrailsAreBoundedByTheirDuration) {
    EngineStyleSpec style;
    style.contrailColor = QColor(255, 255, 255, 200);
    style.contrailMaxSpeedMult = 0.5;
    const struct {
        double duration;
        size_t most;
    } cases[] = {{10, 40}, {0.2, 2}, {2, 20}};
    // About ten particles come per unit of duration, so 0.2 allows 2 and 2 allows 20, and the
    // number stops at 40 for long durations. The flicker shifts where the particles start, so up
    // to two fewer are accepted.
    for (const auto& entry : cases) {
        for (const double flicker : {0.0, 0.05, 0.73}) {
            const auto particles = contrailParticles(QPointF(0, 1), 0, style, 0.76, entry.duration, flicker, 100, 10);
            EXPECT_LE(particles.size(), entry.most) << entry.duration;
            EXPECT_GE(particles.size() + 2, entry.most) << entry.duration;
            for (const ContrailParticle& particle : particles) {
                EXPECT_GT(particle.alpha, 0);
                EXPECT_GE(particle.position.y(), 0);  // they fall behind the ship
            }
        }
    }
}

TEST(BlueprintEngineGlow, TheFlamePointsAlongTheSlotAndNeedsTheGlowClock) {
    EngineGlowPaint paint;
    paint.sprites = whiteGlowSprites();
    paint.spriteHeight = 100;
    paint.center = {50, 50};
    // A slot of 10 by 40 makes a flame 40 * 0.68 = 27.2 long and 6.4 wide, so from the nozzle at y
    // = 50 it ends near 77.
    paint.engineSlots = {engineSlotAt(0, 0, 180, 10, 40)};
    paint.glow = 1;
    QImage lit = painterCanvas(100, 100);
    paintEngineGlow(lit, QTransform(), paint);
    // An angle of 180 points the flame straight down the screen from the nozzle at (50, 50).
    EXPECT_GT(litPixels(lit, QRect(45, 58, 11, 20)), 50);
    EXPECT_EQ(litPixels(lit, QRect(0, 0, 100, 30)), 0);

    paint.engineSlots = {engineSlotAt(0, 0, 90, 10, 40)};  // towards port: left
    QImage port = painterCanvas(100, 100);
    paintEngineGlow(port, QTransform(), paint);
    EXPECT_GT(litPixels(port, QRect(22, 45, 20, 11)), 50);
    EXPECT_EQ(litPixels(port, QRect(70, 0, 30, 100)), 0);

    // The glow scales everything, so at 0 not one pixel may be lit.
    paint.glow = 0;
    QImage dark = painterCanvas(100, 100);
    paintEngineGlow(dark, QTransform(), paint);
    EXPECT_EQ(litPixels(dark, dark.rect()), 0);
}

TEST(BlueprintEngineGlow, ContrailsNeedTrailsSpeedAndTheirOwnPass) {
    EngineStyleSpec style;
    style.contrailMode = ContrailMode::particles;
    style.contrailColor = QColor(255, 255, 255, 255);
    style.contrailDuration = 2;
    style.contrailWidthMult = 1;
    EngineGlowPaint paint;
    paint.sprites = whiteGlowSprites();
    paint.styles = {{"S", style}};
    paint.hullStyle = QStringLiteral("S");
    paint.spriteHeight = 100;
    // Places the engine at y = 100 - 90 = 10, leaving most of the canvas below it for the trail.
    paint.center = {50, 90};
    paint.engineSlots = {engineSlotAt(0, 0, 180, 10, 10)};
    paint.glow = 1;
    // Selects the pass that lies behind the hull. The glow is fully on, yet with trails off this
    // pass must stay blank, so flames do not belong to it.
    paint.behindHull = true;
    paint.maxSpeed = 100;
    const struct {
        bool trails;
        std::optional<double> speed;
        bool drawn;
    } cases[] = {{true, 100.0, true}, {false, 100.0, false}, {true, std::nullopt, false}, {true, 0.0, false}};
    // A contrail needs trails switched on and a speed above zero; an unknown speed counts as none.
    for (const auto& entry : cases) {
        paint.showTrails = entry.trails;
        paint.maxSpeed = entry.speed;
        QImage behind = painterCanvas(100, 100);
        paintEngineGlow(behind, QTransform(), paint);
        EXPECT_EQ(litPixels(behind, behind.rect()) > 0, entry.drawn);
    }
}

TEST(BlueprintShield, SweepPointsByTable) {
    // The sweep is ten degrees wider than the arc, five at each end, so an arc of 0 still has
    // three points and one of 360 overlaps itself. The wobble grows with the radius up to 256 and
    // then stays at 1: for 100 it is 0.75 * 100 / 256 + 0.25 = 0.543.
    const struct {
        double radius, arc;
        size_t points;
        double wobble;
    } cases[] = {
        {100, 90, 21, 0.75 * 100 / 256 + 0.25},
        {100, 0, 3, 0.75 * 100 / 256 + 0.25},  // still a 10-degree wedge
        {256, 360, 83, 1},
        {400, 30, 14, 1},
    };
    for (const auto& entry : cases) {
        const ShieldSweep sweep = shieldSweep(entry.radius, entry.arc, 0);
        EXPECT_EQ(sweep.angles.size(), entry.points) << entry.radius << " " << entry.arc;
        EXPECT_NEAR(sweep.wobble, entry.wobble, 1e-12);
        // An arc of 90 runs from -50 to 50 degrees around the rotation. The weight at the end is
        // 0, so the shield fades out at its sides instead of stopping at a hard edge.
        EXPECT_NEAR(sweep.angles.front(), -(entry.arc + 10) / 2 * M_PI / 180, 1e-12);
        EXPECT_NEAR(sweep.angles.back(), (entry.arc + 10) / 2 * M_PI / 180, 1e-12);
        EXPECT_NEAR(sweep.weights.front(), 0, 1e-9);
    }
    EXPECT_NEAR(shieldSweep(100, 90, 0).wobble, 0.54, 0.01);
    // The middle faces up without rotation, left after a quarter turn counter-clockwise.
    const ShieldSweep up = shieldSweep(100, 90, 0);
    // Index 10 is the middle of the 21 points that an arc of 90 has at this radius.
    EXPECT_NEAR(up.directions[10].x(), 0, 1e-12);
    EXPECT_NEAR(up.directions[10].y(), -1, 1e-12);
    const ShieldSweep left = shieldSweep(100, 90, -M_PI / 2);
    EXPECT_NEAR(left.directions[10].x(), -1, 1e-12);
    // No radius, or an arc still negative after the ten degrees are added (-20 + 10), gives an
    // empty sweep that callers must be ready for.
    EXPECT_TRUE(shieldSweep(0, 90, 0).angles.empty());
    EXPECT_TRUE(shieldSweep(100, -20, 0).angles.empty());
}

TEST(BlueprintShield, AnOmniShieldStaysWithinItsCircle) {
    ShieldPaint shield;
    shield.origin = QPointF(60, 60);
    shield.radius = 40;
    shield.arcDegrees = 360;
    shield.fillTexture = whiteTexture(16, 16);
    shield.ringTexture = whiteTexture(8, 8);
    shield.clockValue = 0.3;
    QImage canvas = painterCanvas(120, 120);
    paintShield(canvas, QTransform(), shield);
    const double farthest = farthestLitDistance(canvas, shield.origin);
    // The rim lies at 1.07 * 40 = 42.8, with one more pixel allowed for rounding. The lower limit
    // of 40 makes sure that the shield reaches its full radius.
    EXPECT_LE(farthest, 1.07 * 40 + 1);
    EXPECT_GE(farthest, 40);
    // Lit all round, not only in front.
    for (const QRect& side : {QRect(55, 15, 10, 10), QRect(55, 95, 10, 10), QRect(15, 55, 10, 10),
                              QRect(95, 55, 10, 10)}) {
        EXPECT_GT(litPixels(canvas, side), 0);
    }

    const QRectF bounds = shieldWedgeBounds(QPointF(60, 60), 40, 360, 0);
    // The width is 85.6 in theory; the tolerance is there because the rim's points need not fall
    // exactly on the outermost left, right or lower spot.
    EXPECT_NEAR(bounds.width(), 2 * 1.07 * 40, 1.5);
    EXPECT_NEAR(bounds.height(), 2 * 1.07 * 40, 1.5);
    // A front shield of 30 degrees lies above its origin, which the bounds still hold.
    const QRectF front = shieldWedgeBounds(QPointF(60, 60), 40, 30, 0);
    EXPECT_DOUBLE_EQ(front.bottom(), 60);
    EXPECT_NEAR(front.top(), 60 - 1.07 * 40, 1e-9);
}

TEST(BlueprintShield, TheFillReadsTheTurningTextureAsItsFansDo) {
    // Covers a still and a turning texture, a rotated arc, the narrowest wedge, a fractional
    // shift, an enlargement and clipping at the picture's edge.
    const struct {
        double radius, arc, rotation, clock;
        QTransform transform;
    } cases[] = {
        {40, 360, 0, 0, QTransform()},
        {40, 90, 0.7, 0.3, QTransform()},
        {25, 0, -M_PI / 2, 0.85, QTransform::fromTranslate(3.25, -2.5)},
        {30, 180, 2.0, 0.6, QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(-20, -15)},
        // Half off the picture.
        {50, 360, 0, 0.1, QTransform::fromTranslate(-45, 0)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.radius << " " << entry.arc << " " << entry.clock);
        // No ring texture is set, since the fans that serve as the reference draw the fill alone.
        ShieldPaint shield;
        shield.origin = QPointF(60, 60);
        shield.radius = entry.radius;
        shield.arcDegrees = entry.arc;
        shield.rotation = entry.rotation;
        shield.clockValue = entry.clock;
        shield.colors.innerColor = QColor(145, 255, 255, 125);
        shield.fillTexture = patternTexture(64);
        QImage expected = painterCanvas(120, 120);
        paintShieldFillByFans(expected, entry.transform, shield);
        QImage drawn = painterCanvas(120, 120);
        QRect touched;
        paintShield(drawn, entry.transform, shield, &touched);
        // Guards against two blank pictures, which would agree perfectly.
        ASSERT_GT(litPixels(expected, expected.rect()), 40);
        // Every pixel within a few steps of rounding (the wedge's colour is kept in whole steps;
        // where an omni shield's ends overlap, both are rounded).
        EXPECT_LE(largestChannelDifference(drawn, expected), 4);
        // The reported rectangle must hold all that was drawn: counting inside it and over the
        // whole picture has to give the same number. The effect layer clears by such a rectangle,
        // so a pixel outside it would linger into the next frame.
        EXPECT_EQ(litPixels(drawn, touched), litPixels(drawn, drawn.rect()));
    }
}

TEST(BlueprintShield, TheCacheKeepsAWedgeUntilItsShapeColourOrPlaceChanges) {
    ShieldPaint base;
    base.origin = QPointF(60, 60);
    base.radius = 40;
    base.arcDegrees = 120;
    base.colors.innerColor = QColor(145, 255, 255, 125);
    base.fillTexture = patternTexture(32);
    base.ringTexture = whiteTexture(8, 8);
    // Paints the base shield and then an edited one through the same new cache, and returns how
    // often the wedge was rendered. The first paint makes it 1, so 1 means the wedge was reused
    // and 2 that it was rendered again.
    const auto change = [&](const std::function<void(ShieldPaint&, QTransform&, QSize&)>& edit) {
        ShieldLayerCache cache;
        QImage canvas = painterCanvas(120, 120);
        cache.paint(canvas, QTransform(), {base});
        ShieldPaint shield = base;
        QTransform transform;
        QSize size(120, 120);
        edit(shield, transform, size);
        QImage next = painterCanvas(size.width(), size.height());
        cache.paint(next, transform, {shield});
        // The second frame matches a shield drawn afresh.
        QImage fresh = painterCanvas(size.width(), size.height());
        paintShield(fresh, transform, shield);
        // Exact equality, because a wedge kept by mistake would give the right count in the first
        // group below but the wrong picture.
        EXPECT_EQ(next, fresh);
        return cache.maskRenders();
    };
    // Only the clock, or another texture of the same wedge: the wedge stays.
    EXPECT_EQ(change([](ShieldPaint& shield, QTransform&, QSize&) { shield.clockValue = 0.4; }), 1);
    EXPECT_EQ(change([](ShieldPaint& shield, QTransform&, QSize&) { shield.fillTexture = patternTexture(64); }), 1);
    EXPECT_EQ(change([](ShieldPaint& shield, QTransform&, QSize&) { shield.colors.ringColor = Qt::red; }), 1);
    // These edits change the wedge's own pixels: its shape, its colour, its place on the canvas,
    // or the size of the canvas. A new value that affects those pixels has to lead to a new render
    // as well.
    const std::function<void(ShieldPaint&, QTransform&, QSize&)> edits[] = {
        [](ShieldPaint& shield, QTransform&, QSize&) { shield.radius = 30; },
        [](ShieldPaint& shield, QTransform&, QSize&) { shield.arcDegrees = 360; },
        [](ShieldPaint& shield, QTransform&, QSize&) { shield.rotation = 1; },
        [](ShieldPaint& shield, QTransform&, QSize&) { shield.origin = QPointF(50, 60); },
        [](ShieldPaint& shield, QTransform&, QSize&) { shield.colors.innerColor = QColor(255, 0, 0, 125); },
        [](ShieldPaint&, QTransform& transform, QSize&) { transform.translate(5, 0); },
        [](ShieldPaint&, QTransform& transform, QSize&) { transform.scale(0.5, 0.5); },
        [](ShieldPaint&, QTransform&, QSize& size) { size = QSize(80, 120); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) EXPECT_EQ(change(edits[i]), 2) << i;
}

TEST(BlueprintEffectLayer, OnlyWhatAPassDrewIsAddedAndLaterCleared) {
    for (const double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        BlueprintEffectLayer layer;
        const QSize pixels(100, 60);
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(qRgba(10, 10, 10, 255));
        // The image belongs to the layer and is drawn at the given scale, so at 0.5 a picture of
        // 100 by 60 needs one of 50 by 30.
        QImage& image = layer.begin(pixels, scale);
        EXPECT_EQ(image.size(), QSize(100 * scale, 60 * scale));
        // A square of 20 pixels in the picture, its diagonal off the pixel centres.
        const QRectF square = layer.toLayer().mapRect(QRectF(20.25, 20.25, 20, 20));
        // All corners read the same white texel, so the vertex colour alone decides what is added.
        const std::vector<MeshVertex> quad{{square.topLeft(), QPointF(0, 0), QColor(100, 0, 0)},
                                           {square.topRight(), QPointF(0, 0), QColor(100, 0, 0)},
                                           {square.bottomLeft(), QPointF(0, 0), QColor(100, 0, 0)},
                                           {square.bottomRight(), QPointF(0, 0), QColor(100, 0, 0)}};
        // Passing touched() is what tells the layer where it was drawn on. Both the adding below
        // and the clearing at the next begin rely on it.
        drawTriangleStrip(image, QTransform(), whiteTexture(1, 1), MeshWrap::clamp, quad, MeshBlend::plus,
                          layer.touched());
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&picture);
            layer.addOnto(painter, 1);
        }
        // The pixel at (30, 30) lies inside the square, so its red becomes 10 + 100 = 110; the two
        // pixels outside keep the background.
        EXPECT_EQ(picture.pixel(30, 30), qRgba(110, 10, 10, 255));
        EXPECT_EQ(picture.pixel(5, 5), qRgba(10, 10, 10, 255));
        EXPECT_EQ(picture.pixel(80, 50), qRgba(10, 10, 10, 255));
        // The next frame starts clear.
        const QImage& next = layer.begin(pixels, scale);
        EXPECT_EQ(litPixels(next, next.rect()), 0);
    }
}

TEST(BlueprintSlots, ArcsAndTicksFaceTheSlotsAngle) {
    const QPointF at(100, 100);
    // The tick is 5 long and ends 10 from the slot, so it begins on the marker's rim at radius 5.
    // Positive angles turn counter-clockwise: 90 points to port, which is left.
    const struct {
        double angle;
        QPointF tickEnd;
    } ticks[] = {{0, QPointF(100, 90)}, {90, QPointF(90, 100)}, {-90, QPointF(110, 100)}, {180, QPointF(100, 110)}};
    for (const auto& entry : ticks) {
        const QLineF tick = slotFacingTick(at, entry.angle, 5);
        EXPECT_NEAR(tick.p2().x(), entry.tickEnd.x(), 1e-9);
        EXPECT_NEAR(tick.p2().y(), entry.tickEnd.y(), 1e-9);
        EXPECT_NEAR(tick.length(), 5, 1e-9);
    }

    // A 90-degree arc spans 45 degrees to each side of its angle, so a forward arc holds the point
    // 20 above and neither the one below nor the one to the left. The full circle holds all four
    // points 20 away but not one 26 away.
    const QPainterPath forward = firingArcPath(at, 0, 90, 5);
    EXPECT_TRUE(forward.contains(QPointF(100, 80)));
    EXPECT_FALSE(forward.contains(QPointF(100, 120)));
    EXPECT_FALSE(forward.contains(QPointF(80, 100)));
    const QPainterPath port = firingArcPath(at, 90, 90, 5);
    EXPECT_TRUE(port.contains(QPointF(80, 100)));
    const QPainterPath full = firingArcPath(at, 45, 360, 5);
    for (const QPointF& point : {QPointF(100, 80), QPointF(100, 120), QPointF(80, 100), QPointF(120, 100)}) {
        EXPECT_TRUE(full.contains(point));
    }
    EXPECT_FALSE(full.contains(QPointF(100, 126)));

    // Sizes match in any case and an unknown one falls back to 5. Types must match exactly, so
    // "missile" gets the fallback white.
    EXPECT_EQ(slotRadiusForSize("large"), 12);
    EXPECT_EQ(slotRadiusForSize("TINY"), 5);
    EXPECT_EQ(slotColorForType("MISSILE"), QColor::fromRgba(0xFFCDDC39));
    EXPECT_EQ(slotColorForType("missile"), QColor(Qt::white));
}

TEST(BlueprintSlots, MarkersAndArcsAreDrawnWhereTheirTogglesAllow) {
    const ShipWeaponSlot slot = ShipWeaponSlot::fromJson(Json{{"id", "WS"}, {"type", "ENERGY"}, {"size", "SMALL"},
                                                              {"mount", "TURRET"}, {"arc", 90}, {"angle", 0},
                                                              {"locations", {0, 0}}});
    SlotOverlayPaint paint;
    paint.weaponSlots = {slot};
    paint.spriteHeight = 100;
    paint.center = {50, 50};
    const struct {
        bool mounts, arcs;
        bool markerDrawn, arcDrawn;
    } cases[] = {{true, true, true, true}, {true, false, true, false}, {false, true, false, true}, {false, false, false, false}};
    for (const auto& entry : cases) {
        paint.showMounts = entry.mounts;
        paint.showArcs = entry.arcs;
        QImage canvas = painterCanvas(100, 100);
        QPainter painter(&canvas);
        paintWeaponSlots(painter, paint);
        painter.end();
        // This pixel, 3 above the slot, is covered by the marker and by the wedge, so either of
        // them lights it.
        EXPECT_EQ(qAlpha(canvas.pixel(50, 47)) > 0, entry.markerDrawn || entry.arcDrawn);
        EXPECT_EQ(litPixels(canvas, QRect(48, 28, 5, 5)) > 0, entry.arcDrawn);  // 20 up, inside the wedge
        // The wedge alone covers roughly a quarter of these 81 pixels, so more than 40 lit ones
        // mean that the marker is there.
        EXPECT_EQ(litPixels(canvas, QRect(46, 46, 9, 9)) > 40, entry.markerDrawn);
    }
}

TEST(BlueprintArmamentPainter, SpritesHangFromTheirPivots) {
    ArmamentWeapon weapon;
    weapon.hardpointSprite = QStringLiteral("body.png");
    const auto render = ArmamentRender::build(false, true, QPointF(50, 50), weapon, 0);
    ASSERT_TRUE(render);
    QImage red(10, 20, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    QImage canvas = painterCanvas(100, 100);
    QPainter painter(&canvas);
    paintArmaments(painter, {*render}, {{"body.png", red}});
    painter.end();
    // A hardpoint hangs at three quarters of its height: 15 above the pivot, 5 below.
    EXPECT_EQ(litPixels(canvas, canvas.rect()), 200);
    // With the pivot at y = 50 the sprite fills rows 35 to 54, so rows 36 and 54 are lit while 34
    // and 56, just outside, are not.
    EXPECT_GT(qAlpha(canvas.pixel(50, 36)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(50, 34)), 0);
    EXPECT_GT(qAlpha(canvas.pixel(50, 54)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(50, 56)), 0);

    QImage empty = painterCanvas(100, 100);
    QPainter emptyPainter(&empty);
    // A sprite whose image has not arrived is left out without harm to the rest of the painting.
    paintArmaments(emptyPainter, {*render}, {});
    emptyPainter.end();
    EXPECT_EQ(litPixels(empty, empty.rect()), 0);
}

TEST(BlueprintBoundsPainter, OnlyPolygonsOfThreePointsOrMoreAreDrawn) {
    QImage canvas = painterCanvas(100, 100);
    QPainter painter(&canvas);
    // The hull's two points would make a line and must leave no mark, while the module's triangle
    // is drawn, including its inside at (75, 70).
    paintBounds(painter, {QPointF(10, 10), QPointF(40, 10)}, {{QPointF(60, 60), QPointF(90, 60), QPointF(75, 90)}});
    painter.end();
    EXPECT_EQ(litPixels(canvas, QRect(0, 0, 50, 50)), 0);
    EXPECT_GT(qAlpha(canvas.pixel(75, 70)), 0);
}

TEST(BlueprintOverlayCache, AnUnchangedFrameReusesTheLayerAndAMoveOrChangeRedrawsIt) {
    BlueprintOverlayCache cache;
    QImage frame = painterCanvas(100, 100);
    int markerX = 20;
    // Holds markerX by reference, so the drawing can change without the cache being able to
    // notice.
    const auto draw = [&](QPainter& layer) { layer.fillRect(QRectF(markerX, 10, 4, 4), Qt::red); };
    const auto paintFrame = [&](const QTransform& transform) {
        // Cleared for each frame, so a lit pixel must come from the current paint and not from the
        // one before.
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        cache.paint(painter, transform, draw);
    };
    paintFrame(QTransform());
    paintFrame(QTransform());
    EXPECT_EQ(cache.redraws(), 1);
    EXPECT_EQ(frame.pixel(21, 11), QColor(Qt::red).rgba());

    // The layer follows a pan, in the hull frame.
    paintFrame(QTransform::fromTranslate(30, 0));
    EXPECT_EQ(cache.redraws(), 2);
    EXPECT_EQ(frame.pixel(51, 11), QColor(Qt::red).rgba());
    EXPECT_EQ(qAlpha(frame.pixel(21, 11)), 0);

    // What it shows changed: only an invalidated layer picks it up.
    markerX = 60;
    // The transform is unchanged, so the layer is reused and the marker stays at 20 + 30 = 50.
    // After invalidate it appears at 60 + 30 = 90, which the pixel at 91 shows.
    paintFrame(QTransform::fromTranslate(30, 0));
    EXPECT_EQ(frame.pixel(51, 11), QColor(Qt::red).rgba());
    cache.invalidate();
    paintFrame(QTransform::fromTranslate(30, 0));
    EXPECT_EQ(cache.redraws(), 3);
    EXPECT_EQ(qAlpha(frame.pixel(51, 11)), 0);
    EXPECT_EQ(frame.pixel(91, 11), QColor(Qt::red).rgba());
}

TEST(BlueprintOverlayCache, OffThreadTheLastLayerFollowsAPanUntilItsSuccessorArrives) {
    // Declared before the cache, so it is destroyed after it.
    QObject owner;
    BlueprintOverlayCache cache;
    int ready = 0;
    cache.drawOffThread(&owner, [&ready] { ++ready; });
    QImage frame = painterCanvas(100, 100);
    // Captures nothing, so the drawing shares no changing state with the test while it runs off
    // the thread.
    const auto draw = [](QPainter& layer) { layer.fillRect(QRectF(20, 10, 4, 4), Qt::red); };
    const auto paintFrame = [&](const QTransform& transform) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        cache.paint(painter, transform, draw);
    };
    // The first paint starts the drawing, and its result can be shown by a paint made after the
    // ready callback.
    paintFrame(QTransform());
    ASSERT_TRUE(runUntil([&] { return ready == 1; }));
    paintFrame(QTransform());
    EXPECT_EQ(frame.pixel(21, 11), QColor(Qt::red).rgba());

    // Panned: the old layer is moved along at once, and drawn anew once.
    paintFrame(QTransform::fromTranslate(30, 0));
    EXPECT_EQ(frame.pixel(51, 11), QColor(Qt::red).rgba());
    // Painted again with the same transform, perhaps while the successor is still being drawn:
    // this must not start another drawing.
    paintFrame(QTransform::fromTranslate(30, 0));
    ASSERT_TRUE(runUntil([&] { return ready == 2 && !cache.isDrawing(); }));
    // Leaves time for a surplus drawing to show itself before the count is checked.
    runFor(std::chrono::milliseconds(20));
    EXPECT_EQ(cache.redraws(), 2);
    paintFrame(QTransform::fromTranslate(30, 0));
    EXPECT_EQ(frame.pixel(51, 11), QColor(Qt::red).rgba());
    EXPECT_EQ(cache.redraws(), 2);
}
