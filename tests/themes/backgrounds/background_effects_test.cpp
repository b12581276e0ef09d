/*
 * Checks the background effects through their particle state, through the shapes they paint and
 * through pixels. Most tests build an effect with seeded(), move it with update() or resize(),
 * then paint it with record(), which returns the shapes in painting order. Seeds and paint times
 * are fixed, so two recordings differ only by what the test did in between. The static_casts to a
 * concrete effect rely on the style passed to seeded() for the same object. The last test paints
 * into a QImage directly and through a QPicture and compares the pixels.
 */
#include "themes/backgrounds/aurora_effect.h"
#include "themes/backgrounds/background_effects.h"
#include "themes/backgrounds/circuitry_effect.h"
#include "themes/backgrounds/constellation_effect.h"
#include "themes/backgrounds/embers_effect.h"
#include "themes/backgrounds/motes_effect.h"
#include "themes/backgrounds/radar_effect.h"
#include "themes/backgrounds/rain_effect.h"
#include "themes/backgrounds/starfield_effect.h"

#include "recording_paint_device.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Kind = RecordedShape::Kind;

// The wide strip gives 64,000 square pixels and the large area 800,000; both feed the expected
// counts below. At 1 by 1 the particle counts round to zero, which leaves only what does not
// depend on the area.
const QSizeF toolbar(1280, 50);
const QSizeF large(1000, 800);
const QSizeF tiny(1, 1);

// Three colours, an alpha factor of 1 and no rainbow. The default time is a constant, so two
// recordings made without a time show the same moment and can be compared shape by shape.
BackgroundPaintContext themeColors(double time = 3.5) {
    return BackgroundPaintContext{{QColor(0x10, 0x80, 0xD6), QColor(0xD6, 0x10, 0x80), QColor(0x80, 0xD6, 0x10)},
                                  1.0, false, time};
}

// The rainbow counterpart: six colours and an alpha factor of 2, which the starfield test sees as
// doubled opacity. The time default matches themeColors(), so that the two contexts can be
// exchanged.
BackgroundPaintContext rainbowColors(double time = 3.5) {
    return BackgroundPaintContext{{QColor(0xFF, 0, 0), QColor(0xFF, 0x8C, 0), QColor(0xFF, 0xD7, 0),
                                   QColor(0, 0xC8, 0x53), QColor(0x29, 0x79, 0xFF), QColor(0xAA, 0, 0xFF)},
                                  2.0, true, time};
}

// The speed goes in at creation, the size and the random source at seeding. Equal style, size,
// seed and speed must give equal effects, which the tests that compare two instances build on.
std::unique_ptr<BackgroundEffect> seeded(BackgroundStyle style, const QSizeF& size, quint32 seed = 7,
                                         double speed = 0.25) {
    auto effect = createBackgroundEffect(style, speed);
    EffectRandom random(seed);
    effect->seed(size, random);
    return effect;
}

// Paints one frame without updating the effect, so positions stay as the last update() or resize()
// left them. The device size is rounded up, so a fractional area is not cut off.
std::vector<RecordedShape> record(BackgroundEffect& effect, const QSizeF& size,
                                  const BackgroundPaintContext& context = themeColors()) {
    RecordingPaintDevice device(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    QPainter painter(&device);
    effect.paint(painter, size, context);
    painter.end();
    return device.shapes();
}

long countOf(const std::vector<RecordedShape>& shapes, Kind kind) {
    return std::count_if(shapes.begin(), shapes.end(), [kind](const RecordedShape& s) { return s.kind == kind; });
}

// Keeps only the geometry, in painting order. Comparisons made with it ignore colour, pen and
// shape kind, so a change of opacity alone goes unnoticed.
std::vector<QRectF> boundsOf(const std::vector<RecordedShape>& shapes) {
    std::vector<QRectF> bounds;
    for (const RecordedShape& shape : shapes) bounds.push_back(shape.bounds);
    return bounds;
}

// Compares each coordinate on its own with an absolute tolerance. A miss is reported without
// ending the test, so loops over many particles go on to the next one.
void expectNear(const QPointF& actual, const QPointF& expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// The expected counts are area × density × 1.5, rounded and capped at the maximum. For the strip
// 64,000 × 0.00025 × 1.5 = 24; for the large area the same density gives exactly 300. A zero or
// negative side gives 0, not a negative count.
TEST(BackgroundEffectsTest, ActiveParticleCountFollowsTheArea) {
    const struct {
        QSizeF size;
        int maximum;
        double density;
        int expected;
    } cases[] = {
        {toolbar, 300, 0.00025, 24},
        {toolbar, 160, ConstellationEffect::baseDensity, 12},
        {toolbar, 120, RadarEffect::baseDensity, 8},
        {toolbar, 60, CircuitryEffect::baseDensity, 6},
        {large, 300, 0.00025, 300},
        {large, 160, ConstellationEffect::baseDensity, 150},
        {large, 120, RadarEffect::baseDensity, 100},
        {large, 60, CircuitryEffect::baseDensity, 60},  // 75 wanted, capped
        {QSizeF(4000, 4000), 300, 0.00025, 300},
        {tiny, 300, 0.00025, 0},
        {QSizeF(0, 50), 300, 0.00025, 0},
        {QSizeF(-10, 50), 300, 0.00025, 0},
        // 2.7 rounds up, 2.25 down.
        {QSizeF(7200, 1), 300, 0.00025, 3},
        {QSizeF(6000, 1), 300, 0.00025, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activeParticleCount(c.size, c.maximum, c.density), c.expected)
            << c.size.width() << "x" << c.size.height() << " density " << c.density;
    }
}

// Loops over the enumeration, so a style added to it is tested here without a new case. The speed
// of 0.15 differs from the default in seeded(), and has to come back unchanged.
TEST(BackgroundEffectsTest, FactoryMakesTheEffectOfEveryStyleUnseeded) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        const auto effect = createBackgroundEffect(style, 0.15);
        EXPECT_EQ(effect->style(), style) << enumName(style).toStdString();
        EXPECT_EQ(effect->poolSize(), 0) << enumName(style).toStdString();
        EXPECT_DOUBLE_EQ(effect->speed(), 0.15);
        // Only the motes follow the pointer.
        EXPECT_EQ(effect->reactsToPointer(), style == BackgroundStyle::motes) << enumName(style).toStdString();
        // An unseeded effect paints nothing and survives every call.
        effect->update(toolbar, QPointF(5, 5), 0.05, 1);
        // Runs with an empty pool, so scaling must cope with having no particles. The recording
        // that follows may be non-empty for the radar only, whose rings, wedge and beam need no
        // blips.
        effect->resize(toolbar, large);
        EXPECT_TRUE(record(*effect, toolbar).empty() || style == BackgroundStyle::radar) << enumName(style).toStdString();
    }
}

// Goes through the raster engine instead of the recording device, so brushes, gradients and
// blending really produce pixels. Both colour contexts are tried for each style.
TEST(BackgroundEffectsTest, EveryEffectRendersIntoAToolbarSizedImage) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        for (const auto& context : {themeColors(), rainbowColors()}) {
            const auto effect = seeded(style, toolbar);
            // Ten frames of 1/60 second move the particles away from their seeded places. The time
            // handed to update() is separate from the one in the context, which is what paint()
            // receives.
            for (int frame = 0; frame < 10; ++frame) effect->update(toolbar, std::nullopt, 1.0 / 60, frame / 60.0);
            QImage image(1280, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ASSERT_TRUE(painter.isActive());
            effect->paint(painter, toolbar, context);
            EXPECT_TRUE(painter.end());

            int painted = 0;
            for (int y = 0; y < image.height(); ++y) {
                // The cast holds because the premultiplied ARGB format stores one 32-bit value per
                // pixel, the layout of QRgb.
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) painted += qAlpha(line[x]) > 0 ? 1 : 0;
            }
            // Only asks that something is visible. How much is painted differs widely by style, so
            // exact amounts are left to the tests that count shapes.
            EXPECT_GT(painted, 0) << enumName(style).toStdString() << (context.isRainbow ? " rainbow" : "");
        }
    }
}

// Counts shapes by kind for styles whose numbers follow from the area alone. Constellation links
// and circuit wires depend on the seeded positions, so those two styles have tests of their own
// below.
TEST(BackgroundEffectsTest, EachEffectDrawsItsActiveCountForTheArea) {
    struct Expected {
        long ellipses;
        long lines;
        long paths;
        long polygons;
    };
    // Expected values hold for the plain theme colours that record() uses by default; in a rainbow
    // the motes become polygons. The tiny rows separate the area-bound particles, which drop to 0,
    // from the fixed parts: the radar's rings, wedge and beam, four nebula clouds and five aurora
    // bands.
    const struct {
        BackgroundStyle style;
        QSizeF size;
        Expected expected;
    } cases[] = {
        {BackgroundStyle::starfield, toolbar, {24, 0, 0, 0}},
        {BackgroundStyle::starfield, large, {300, 0, 0, 0}},
        {BackgroundStyle::starfield, tiny, {0, 0, 0, 0}},
        {BackgroundStyle::motes, toolbar, {24, 0, 0, 0}},
        {BackgroundStyle::motes, large, {300, 0, 0, 0}},
        {BackgroundStyle::motes, tiny, {0, 0, 0, 0}},
        {BackgroundStyle::embers, toolbar, {24, 0, 0, 0}},
        {BackgroundStyle::embers, large, {300, 0, 0, 0}},
        {BackgroundStyle::embers, tiny, {0, 0, 0, 0}},
        {BackgroundStyle::rain, toolbar, {0, 24, 0, 0}},
        {BackgroundStyle::rain, large, {0, 300, 0, 0}},
        {BackgroundStyle::rain, tiny, {0, 0, 0, 0}},
        // Three rings, the wedge, the beam and the blips.
        {BackgroundStyle::radar, toolbar, {3 + 8, 1, 1, 0}},
        {BackgroundStyle::radar, large, {3 + 100, 1, 1, 0}},
        {BackgroundStyle::radar, tiny, {3, 1, 1, 0}},
        {BackgroundStyle::nebula, toolbar, {4, 0, 0, 0}},
        {BackgroundStyle::nebula, tiny, {4, 0, 0, 0}},
        {BackgroundStyle::aurora, toolbar, {0, 0, 0, 5}},
        {BackgroundStyle::aurora, tiny, {0, 0, 0, 5}},
    };
    for (const auto& c : cases) {
        const auto effect = seeded(c.style, c.size);
        const auto shapes = record(*effect, c.size);
        const std::string label = enumName(c.style).toStdString() + " " + std::to_string(int(c.size.width()));
        EXPECT_EQ(countOf(shapes, Kind::ellipse), c.expected.ellipses) << label;
        EXPECT_EQ(countOf(shapes, Kind::line), c.expected.lines) << label;
        EXPECT_EQ(countOf(shapes, Kind::path), c.expected.paths) << label;
        EXPECT_EQ(countOf(shapes, Kind::polygon), c.expected.polygons) << label;
    }
}

// Works out the links independently from the node positions and compares the number with the lines
// drawn. The pool holds 160 nodes for each size; only the drawn part of it follows the area.
TEST(BackgroundEffectsTest, ConstellationLinksTheActiveNodesThatAreClose) {
    for (const QSizeF& size : {toolbar, large, tiny}) {
        const auto effect = seeded(BackgroundStyle::constellation, size);
        const auto& constellation = static_cast<const ConstellationEffect&>(*effect);
        EXPECT_EQ(constellation.poolSize(), 160);
        const int active = constellation.activeCount(size);
        long links = 0;
        for (int i = 0; i < active; ++i) {
            // Starting at i + 1 counts each pair once and never a node with itself. Twelve active
            // nodes make 66 pairs, 150 make 11,175.
            for (int j = i + 1; j < active; ++j) {
                const QPointF d = constellation.nodes()[i].position - constellation.nodes()[j].position;
                // The limit is exclusive: two nodes exactly 96 apart are not linked.
                links += std::hypot(d.x(), d.y()) < 96 ? 1 : 0;
            }
        }
        const auto shapes = record(*effect, size);
        EXPECT_EQ(countOf(shapes, Kind::ellipse), active);
        EXPECT_EQ(countOf(shapes, Kind::line), links);
        // Links come first, beneath the nodes.
        if (links > 0) {
            // Guarded by the link count because the tiny area has no active nodes, and front() on
            // an empty vector is undefined.
            EXPECT_EQ(shapes.front().kind, Kind::line);
        }
        for (const RecordedShape& shape : shapes) {
            if (shape.kind == Kind::line) {
                // Links have at most 0.22 opacity; the extra hundredth leaves room for rounding in
                // the stored colour.
                EXPECT_LE(shape.pen.color().alphaF(), 0.22 + 1e-2);
            }
        }
    }
    EXPECT_EQ(seeded(BackgroundStyle::constellation, toolbar)->activeCount(toolbar), 12);
    EXPECT_EQ(seeded(BackgroundStyle::constellation, large)->activeCount(large), 150);
}

// Wire points lie on a grid with a spacing of 44. A width of 1280 / 44 = 29.09 gives 29 columns,
// so x may reach 29 × 44 = 1276; a height of 50 would give one row and is raised to two. The tiny
// area shows both minimums: a grid of 2 by 2 and four wires, although its area alone would give
// none.
TEST(BackgroundEffectsTest, CircuitrySeedsWiresByAreaOnItsGrid) {
    const struct {
        QSizeF size;
        int wires;
        double maxX;
        double maxY;
    } cases[] = {
        {toolbar, 6, 29 * 44, 2 * 44},  // 29 columns; at least 2 rows
        {large, 60, 22 * 44, 18 * 44},
        {tiny, 4, 2 * 44, 2 * 44},  // the smallest grid and the fewest wires
    };
    for (const auto& c : cases) {
        const auto effect = seeded(BackgroundStyle::circuitry, c.size);
        const auto& circuitry = static_cast<const CircuitryEffect&>(*effect);
        ASSERT_EQ(circuitry.poolSize(), c.wires) << c.size.width();
        long drawn = 0;
        for (const auto& wire : circuitry.wires()) {
            EXPECT_GE(wire.points.size(), 1u);
            EXPECT_LE(wire.points.size(), 7u);
            EXPECT_GE(wire.pulseSpeed, 40);
            EXPECT_LT(wire.pulseSpeed, 90);
            for (std::size_t i = 0; i < wire.points.size(); ++i) {
                const QPointF& p = wire.points[i];
                EXPECT_GE(p.x(), 0);
                EXPECT_LE(p.x(), c.maxX);
                EXPECT_GE(p.y(), 0);
                EXPECT_LE(p.y(), c.maxY);
                // An exact comparison is possible here, since small multiples of 44 are whole
                // numbers that a double holds without error.
                EXPECT_EQ(std::fmod(p.x(), 44), 0);
                EXPECT_EQ(std::fmod(p.y(), 44), 0);
                // Right angles only, and no step that stays in place.
                if (i > 0) {
                    // Exactly one coordinate may equal that of the previous point. Both equal
                    // would be a step in place, neither a diagonal.
                    const QPointF& q = wire.points[i - 1];
                    EXPECT_TRUE((p.x() == q.x()) != (p.y() == q.y()));
                }
            }
            // A wire with length adds one polyline and two ellipses to the picture, a wire of a
            // single point adds nothing. That is why the counts below use this number and not the
            // pool size.
            drawn += wire.totalLength > 0 ? 1 : 0;
        }
        const auto shapes = record(*effect, c.size);
        EXPECT_EQ(countOf(shapes, Kind::polyline), drawn);
        EXPECT_EQ(countOf(shapes, Kind::ellipse), 2 * drawn);
    }
}

// Uses a bent wire of 44 across and 88 down, so the running lengths are 0, 44 and 132. Distance 66
// lies 66 - 44 = 22 into the second segment, giving (44, 22). Past the end the last point is
// returned, while a negative distance extends the first segment backwards.
TEST(BackgroundEffectsTest, WirePointAtWalksTheSegments) {
    auto wire = CircuitryEffect::Wire::through({QPointF(0, 0), QPointF(44, 0), QPointF(44, 88)});
    EXPECT_EQ(wire.cumulative, (std::vector<double>{0, 44, 132}));
    EXPECT_DOUBLE_EQ(wire.totalLength, 132);
    const struct {
        double distance;
        QPointF expected;
    } cases[] = {
        {0, QPointF(0, 0)},   {22, QPointF(22, 0)},   {44, QPointF(44, 0)},  {66, QPointF(44, 22)},
        {132, QPointF(44, 88)}, {500, QPointF(44, 88)}, {-5, QPointF(-5, 0)},
    };
    for (const auto& c : cases) expectNear(wire.pointAt(c.distance), c.expected);

    // No length: always the first point.
    const auto single = CircuitryEffect::Wire::through({QPointF(88, 44)});
    // A single point has no segment to interpolate along, so any division by its length has to be
    // avoided.
    EXPECT_EQ(single.totalLength, 0);
    expectNear(single.pointAt(10), QPointF(88, 44));

    // Rescaling keeps the pulse within the new, shorter wire.
    wire.pulseDistance = 100;
    // Halving x and quartering y turns the segments into 22 and 22, a total of 44. The pulse at
    // 100 is wrapped, not scaled: 100 - 2 × 44 = 12.
    wire.rescale(0.5, 0.25);
    EXPECT_EQ(wire.points, (std::vector<QPointF>{QPointF(0, 0), QPointF(22, 0), QPointF(22, 22)}));
    EXPECT_DOUBLE_EQ(wire.totalLength, 44);
    EXPECT_DOUBLE_EQ(wire.pulseDistance, 100 - 2 * 44);
}

TEST(BackgroundEffectsTest, CircuitryWireWithoutLengthIsNeitherMovedNorDrawn) {
    // Steps that all run into the grid's edge leave a wire of one point; find such a seed.
    std::unique_ptr<BackgroundEffect> effect;
    std::size_t stuck = 0;
    // Seeds are tried in order until one gives such a wire, so the test does not depend on a
    // particular seed having it.
    for (quint32 seed = 0; seed < 2000 && !effect; ++seed) {
        auto candidate = seeded(BackgroundStyle::circuitry, tiny, seed);
        const auto& wires = static_cast<const CircuitryEffect&>(*candidate).wires();
        for (std::size_t i = 0; i < wires.size(); ++i) {
            if (wires[i].totalLength == 0) {
                stuck = i;
                // Ownership moves out of the candidate here, so the loop must end at once. A
                // second match would assign the now empty pointer and destroy the effect just
                // found.
                effect = std::move(candidate);
                break;
            }
        }
    }
    ASSERT_TRUE(effect);
    // A reference into the effect, so the check after update() sees the new state without fetching
    // the wires again.
    const auto& wires = static_cast<const CircuitryEffect&>(*effect).wires();
    long drawable = std::count_if(wires.begin(), wires.end(), [](const auto& w) { return w.totalLength > 0; });
    effect->update(tiny, std::nullopt, 0.1, 1);
    // Wrapping over a length of zero with fmod would give NaN, which equals nothing and would fail
    // this check.
    EXPECT_EQ(wires[stuck].pulseDistance, 0);
    const auto shapes = record(*effect, tiny);
    EXPECT_EQ(countOf(shapes, Kind::polyline), drawable);
}

TEST(BackgroundEffectsTest, CircuitryPulsesRunAlongAndWrap) {
    const auto effect = seeded(BackgroundStyle::circuitry, toolbar, 3, 0.25);
    const auto& wires = static_cast<const CircuitryEffect&>(*effect).wires();
    // The distances are copied because wires refers to the live state, which the next call
    // changes.
    std::vector<double> before;
    for (const auto& wire : wires) before.push_back(wire.pulseDistance);
    effect->update(toolbar, std::nullopt, 0.1, 0.1);
    for (std::size_t i = 0; i < wires.size(); ++i) {
        // The expected value divides by the wire's length, and fmod with zero would give NaN.
        if (wires[i].totalLength == 0) continue;
        // One update moves a pulse by its own speed × effect speed × step. With the seeded range
        // of 40 to 90 that is 1 to 2.25 pixels, taken modulo the length of the wire.
        EXPECT_NEAR(wires[i].pulseDistance,
                    std::fmod(before[i] + wires[i].pulseSpeed * 0.25 * 0.1, wires[i].totalLength), 1e-9);
    }
    // At no less than one pixel an update, each pulse on a wire with length covers at least 500
    // pixels, which tests the wrap and not just the first step.
    for (int i = 0; i < 500; ++i) effect->update(toolbar, std::nullopt, 0.1, 0.1 * i);
    for (const auto& wire : wires) {
        EXPECT_GE(wire.pulseDistance, 0);
        if (wire.totalLength > 0) {
            EXPECT_LT(wire.pulseDistance, wire.totalLength);
        }
    }
    // The pulses go on while the area is empty; the other effects hold still then.
    const double held = wires.front().pulseDistance;
    effect->update(QSizeF(0, 0), std::nullopt, 0.05, 1);
    if (wires.front().totalLength > 0) {
        EXPECT_NE(wires.front().pulseDistance, held);
    }
}

// Zero and negative time steps must leave the particles alone, as must an area without height.
// Otherwise a clock that stands still or jumps back would shift the pattern.
TEST(BackgroundEffectsTest, NothingMovesForAnEmptyStepOrAnEmptyArea) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        const auto effect = seeded(style, toolbar);
        // Both recordings use the same paint time, so styles drawn from the time alone compare
        // equal too, although update() was given another time.
        const auto before = boundsOf(record(*effect, toolbar));
        effect->update(toolbar, std::nullopt, 0, 1);
        effect->update(toolbar, std::nullopt, -0.05, 1);
        // Circuitry is left out because its pulses keep running over an empty area, as the test
        // above expects.
        if (style != BackgroundStyle::circuitry) effect->update(QSizeF(1280, 0), std::nullopt, 0.05, 1);
        EXPECT_EQ(boundsOf(record(*effect, toolbar)), before) << enumName(style).toStdString();
        // Nothing is drawn into an empty area.
        EXPECT_TRUE(record(*effect, QSizeF(0, 50)).empty()) << enumName(style).toStdString();
    }
}

// The paint time is the same for the three recordings, so a difference between them can only come
// from the seed.
TEST(BackgroundEffectsTest, SameSeedSamePatternOtherSeedOtherPattern) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        // The effect lives until the end of this statement; the bounds are copies and outlast it.
        const auto a = boundsOf(record(*seeded(style, large, 11), large));
        const auto b = boundsOf(record(*seeded(style, large, 11), large));
        const auto c = boundsOf(record(*seeded(style, large, 12), large));
        EXPECT_EQ(a, b) << enumName(style).toStdString();
        EXPECT_NE(a, c) << enumName(style).toStdString();
    }
}

// Tries a wide and a tall area, so the drift has to switch from x to y. The whole pool of 300 is
// compared, which shows that stars beyond the drawn count move as well.
TEST(BackgroundEffectsTest, StarsDriftAlongTheLongerAxisAndWrap) {
    const double speed = 0.25;
    const double dt = 0.05;
    for (const QSizeF& size : {toolbar, QSizeF(50, 1280)}) {
        const bool horizontal = size.width() >= size.height();
        const auto effect = seeded(BackgroundStyle::starfield, size, 5, speed);
        const auto& stars = static_cast<const StarfieldEffect&>(*effect).stars();
        ASSERT_EQ(stars.size(), 300u);
        // A copy, since stars refers to the live pool that update() changes.
        const auto before = stars;
        effect->update(size, std::nullopt, dt, 1);
        for (std::size_t i = 0; i < stars.size(); ++i) {
            // Depth follows from the radius: 0.6 maps to 0 and 2.4 to 1, so larger stars count as
            // nearer.
            EXPECT_NEAR(stars[i].depth, (stars[i].radius - 0.6) / 1.8, 1e-12);
            // Nearer stars drift faster. At depth 0 the step is 0.25 × 22 × 0.3 × 0.05 = 0.0825
            // pixels, at depth 1 it is 0.275. The expected position has no wrap in it, so no star
            // may cross the far edge in this one update.
            const double step = speed * 22 * (before[i].depth * 0.7 + 0.3) * dt;
            const QPointF expected = before[i].position + (horizontal ? QPointF(step, 0) : QPointF(0, step));
            expectNear(stars[i].position, expected);
        }
    }
    // A star past the far edge by more than its radius comes back in at minus its radius.
    const auto effect = seeded(BackgroundStyle::starfield, toolbar, 5, speed);
    const auto& stars = static_cast<const StarfieldEffect&>(*effect).stars();
    // A star of depth 0 covers 0.165 pixels an update, 825 in all; one of depth 1 covers 2750,
    // more than twice the width. So the bounds below are checked after stars have wrapped.
    for (int i = 0; i < 5000; ++i) effect->update(toolbar, std::nullopt, 0.1, i * 0.1);
    for (const auto& star : stars) {
        EXPECT_GE(star.position.x(), -star.radius);
        EXPECT_LE(star.position.x(), 1280 + star.radius + 1);
    }
}

// Follows only the height of the embers. Smaller y is higher up, so rising means that y shrinks.
TEST(BackgroundEffectsTest, EmbersRiseAndComeBackFromTheBottom) {
    const auto effect = seeded(BackgroundStyle::embers, toolbar, 9, 0.25);
    const auto& embers = static_cast<const EmbersEffect&>(*effect).embers();
    const auto before = embers;
    effect->update(toolbar, std::nullopt, 0.1, 1);
    bool wrapped = false;
    for (std::size_t i = 0; i < embers.size(); ++i) {
        const double risen = before[i].y - 0.25 * 20 * before[i].riseRate * 0.1;
        // An ember wraps only once it is wholly above the top edge, and restarts wholly below the
        // bottom one. With a radius of 2, passing -2 puts it at 52, so it neither vanishes nor
        // appears in plain sight.
        if (risen < -before[i].radius) {
            EXPECT_DOUBLE_EQ(embers[i].y, 50 + before[i].radius);
            wrapped = true;
        } else {
            EXPECT_DOUBLE_EQ(embers[i].y, risen);
        }
    }
    // The first step may move no ember over the top, so up to 200 more follow until one shows up
    // below the strip. Without this the wrap could go untested and the test still pass.
    for (int i = 0; i < 200 && !wrapped; ++i) {
        effect->update(toolbar, std::nullopt, 0.1, 1);
        for (const auto& ember : embers) wrapped |= ember.y > 50;
    }
    EXPECT_TRUE(wrapped);
}

// The head is the lower end of a streak, and its tail lies one length above it. Only y changes
// during the fall.
TEST(BackgroundEffectsTest, RainFallsAndStartsAgainAboveTheTop) {
    const auto effect = seeded(BackgroundStyle::rain, toolbar, 9, 0.25);
    const auto& drops = static_cast<const RainEffect&>(*effect).drops();
    const auto before = drops;
    effect->update(toolbar, std::nullopt, 0.1, 1);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        const double fallen = before[i].head.y() + 0.25 * 260 * before[i].fallRate * 0.1;
        EXPECT_DOUBLE_EQ(drops[i].head.x(), before[i].head.x());
        // A drop restarts when its tail has left the area, not its head. With a length of 12, a
        // head at 62.5 has its tail at 50.5, past the bottom of 50, so the head goes to -12.
        EXPECT_DOUBLE_EQ(drops[i].head.y(), fallen - before[i].length > 50 ? -before[i].length : fallen);
    }
    // Each streak fades from its head (bottom) up to its tail.
    const auto shapes = record(*effect, toolbar);
    for (const RecordedShape& shape : shapes) {
        // Must stop the test on failure, since the cast to QLinearGradient below is valid only for
        // this brush style.
        ASSERT_EQ(shape.pen.brush().style(), Qt::LinearGradientPattern);
        EXPECT_EQ(shape.pen.capStyle(), Qt::RoundCap);
        const auto* gradient = static_cast<const QLinearGradient*>(shape.pen.brush().gradient());
        EXPECT_GT(gradient->start().y(), gradient->finalStop().y());
        EXPECT_EQ(gradient->stops().back().second.alpha(), 0);
    }
}

// Runs 300 seconds of movement, then compares with the seeded state. Unlike motes, nodes must stay
// exactly inside the area, so the limits have no slack.
TEST(BackgroundEffectsTest, ConstellationNodesBounceOffTheEdges) {
    const auto effect = seeded(BackgroundStyle::constellation, toolbar, 4, 0.25);
    const auto& nodes = static_cast<const ConstellationEffect&>(*effect).nodes();
    const auto before = nodes;
    for (int i = 0; i < 3000; ++i) effect->update(toolbar, std::nullopt, 0.1, i * 0.1);
    const int active = effect->activeCount(toolbar);
    bool turned = false;
    // Walks the whole pool of 160 to cover both groups: the 12 active nodes of this area and those
    // that must not have moved.
    for (int i = 0; i < 160; ++i) {
        if (i < active) {
            EXPECT_GE(nodes[i].position.x(), 0);
            EXPECT_LE(nodes[i].position.x(), 1280);
            EXPECT_GE(nodes[i].position.y(), 0);
            EXPECT_LE(nodes[i].position.y(), 50);
            // A bounce flips the sign of a velocity but must keep its size, or nodes would slow
            // down or speed up with each edge they meet.
            EXPECT_NEAR(std::abs(nodes[i].velocity.x()), std::abs(before[i].velocity.x()), 1e-12);
            turned |= nodes[i].velocity != before[i].velocity;
        } else {
            // Nodes beyond the active count wait where they are.
            EXPECT_EQ(nodes[i].position, before[i].position);
        }
    }
    // Shows that at least one node met an edge, without which the limits above would prove little.
    EXPECT_TRUE(turned);
}

TEST(BackgroundEffectsTest, MotesFlockWithinTheirSpeedLimitsAndOnlyTheActiveOnesMove) {
    const double speed = 0.25;
    const auto effect = seeded(BackgroundStyle::motes, toolbar, 21, speed);
    const auto& motes = static_cast<const MotesEffect&>(*effect);
    // Both limits scale with the effect's speed: 0.25 × 45 = 11.25 at the top and a quarter of
    // that, 2.8125, at the bottom. A mote therefore never comes to rest while it is active.
    EXPECT_DOUBLE_EQ(motes.maxSpeed(), speed * 45);
    EXPECT_DOUBLE_EQ(motes.minSpeed(), speed * 45 * 0.25);
    // Seeded velocities point along the colour fraction at half the top speed.
    for (const auto& mote : motes.motes()) {
        // The colour fraction doubles as the start direction, as a share of a full turn. A
        // fraction of 0.25 points along y, giving (0, 5.625).
        expectNear(mote.velocity, QPointF(std::cos(mote.colorFraction * 2 * std::numbers::pi),
                                          std::sin(mote.colorFraction * 2 * std::numbers::pi)) *
                                      (speed * 45 * 0.5));
        EXPECT_TRUE(mote.sides == 3 || mote.sides == 4);
    }
    const auto before = motes.motes();
    // Ten seconds in steps of 1/60, long enough for flocking and the edge force to change the
    // seeded velocities.
    for (int i = 0; i < 600; ++i) effect->update(toolbar, std::nullopt, 1.0 / 60, i / 60.0);
    const int active = motes.activeCount(toolbar);
    for (int i = 0; i < MotesEffect::moteCount; ++i) {
        const auto& mote = motes.motes()[i];
        if (i < active) {
            const double v = std::hypot(mote.velocity.x(), mote.velocity.y());
            // The limits hold for the length of the velocity, not for each axis; the tiny margin
            // absorbs rounding from scaling it.
            EXPECT_LE(v, motes.maxSpeed() + 1e-9);
            EXPECT_GE(v, motes.minSpeed() - 1e-9);
            EXPECT_NE(mote.position, before[i].position);
            // The edge force keeps them near the strip.
            EXPECT_GT(mote.position.y(), -20);
            EXPECT_LT(mote.position.y(), 70);
        } else {
            // Compared exactly, since motes beyond the active count must not be touched at all, in
            // position or velocity.
            EXPECT_EQ(mote.position, before[i].position);
            EXPECT_EQ(mote.velocity, before[i].velocity);
        }
    }
}

// Two effects from the same seed start out equal, so the pointer is the only cause of a difference
// after one update.
TEST(BackgroundEffectsTest, MotesShyAwayFromThePointer) {
    const auto calm = seeded(BackgroundStyle::motes, toolbar, 21);
    const auto chased = seeded(BackgroundStyle::motes, toolbar, 21);
    // A reference into the pool: it gives the start position for the pointer here and the changed
    // velocity after the update.
    const auto& target = static_cast<const MotesEffect&>(*chased).motes()[0];
    // Just to the left of the first mote: it is pushed right.
    const QPointF pointer = target.position - QPointF(10, 0);
    calm->update(toolbar, std::nullopt, 0.05, 1);
    chased->update(toolbar, pointer, 0.05, 1);
    const auto& calmMote = static_cast<const MotesEffect&>(*calm).motes()[0];
    EXPECT_GT(target.velocity.x(), calmMote.velocity.x());
    // Far from every mote the pointer changes nothing.
    const auto far = seeded(BackgroundStyle::motes, toolbar, 21);
    far->update(toolbar, QPointF(-1000, -1000), 0.05, 1);
    EXPECT_EQ(boundsOf(record(*far, toolbar)), boundsOf(record(*calm, toolbar)));
}

// Records the same state twice at the same time, so the twinkle is equal in both and only the
// colour context differs. Shape i belongs to particle i, because the active ones are painted in
// pool order.
TEST(BackgroundEffectsTest, RainbowDoublesAlphaBeforeClampingAndMotesBecomeShapes) {
    const auto effect = seeded(BackgroundStyle::starfield, toolbar, 8);
    const auto& stars = static_cast<const StarfieldEffect&>(*effect).stars();
    const double time = 2.25;
    const auto plain = record(*effect, toolbar, themeColors(time));
    const auto rainbow = record(*effect, toolbar, rainbowColors(time));
    ASSERT_EQ(plain.size(), 24u);
    ASSERT_EQ(rainbow.size(), 24u);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The wave swings between 0.2 and 1, so a star dims but never goes out, and never exceeds
        // its base opacity.
        const double wave = std::sin((stars[i].phase + time) * stars[i].twinkleRate * std::numbers::pi) * 0.4 + 0.6;
        const double alpha = stars[i].baseAlpha * wave;
        EXPECT_NEAR(plain[i].brush.color().alphaF(), alpha, 1.0 / 255);
        // Doubling comes before the limit of 1: an opacity of 0.3 becomes 0.6, while 0.7 would be
        // 1.4 and becomes 1.
        EXPECT_NEAR(rainbow[i].brush.color().alphaF(), std::min(alpha * 2, 1.0), 1.0 / 255);
    }

    const auto motes = seeded(BackgroundStyle::motes, toolbar, 8);
    const auto& list = static_cast<const MotesEffect&>(*motes).motes();
    const auto shapes = record(*motes, toolbar, rainbowColors());
    ASSERT_EQ(shapes.size(), 24u);
    // The plain context draws motes as ellipses; here each turns into a triangle or square,
    // according to the sides it was seeded with.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i].kind, Kind::polygon);
        EXPECT_EQ(shapes[i].pointCount, list[i].sides);
        // Vertices on the circle of the mote's radius.
        EXPECT_LE(shapes[i].bounds.width(), 2 * list[i].radius + 1e-6);
    }
    // The rainbow spins them: another moment, other vertices.
    EXPECT_NE(boundsOf(record(*motes, toolbar, rainbowColors(1))), boundsOf(record(*motes, toolbar, rainbowColors(2))));
}

TEST(BackgroundEffectsTest, AuroraBandsSpanTheLongerAxis) {
    for (const QSizeF& size : {toolbar, QSizeF(50, 1280), tiny}) {
        const auto effect = seeded(BackgroundStyle::aurora, size);
        const auto shapes = record(*effect, size);
        ASSERT_EQ(shapes.size(), 5u);
        // Equal sides count as along the height, so the 1 by 1 area is measured from top to
        // bottom.
        const bool alongHeight = size.width() <= size.height();
        for (const RecordedShape& shape : shapes) {
            EXPECT_EQ(shape.pointCount, 2 * AuroraEffect::bandPoints);
            const double start = alongHeight ? shape.bounds.top() : shape.bounds.left();
            const double end = alongHeight ? shape.bounds.bottom() : shape.bounds.right();
            // Bands have to reach both ends of the axis exactly, or a gap would show at the edge
            // of the area.
            EXPECT_NEAR(start, 0, 1e-9);
            EXPECT_NEAR(end, alongHeight ? size.height() : size.width(), 1e-9);
            // The margin of one step in 255 allows for rounding of the colour.
            EXPECT_LE(shape.brush.color().alphaF(), 0.11 + 1.0 / 255);
        }
    }
}

TEST(BackgroundEffectsTest, NebulaAndRadarDrawFromTheAnimatedTimeAlone) {
    const auto nebula = seeded(BackgroundStyle::nebula, toolbar);
    const auto before = boundsOf(record(*nebula, toolbar, themeColors(1)));
    // Neither call may leave a trace in the nebula: recorded again at the same time and size, the
    // clouds must be where they were.
    nebula->update(toolbar, std::nullopt, 0.1, 1);
    nebula->resize(toolbar, large);
    EXPECT_EQ(boundsOf(record(*nebula, toolbar, themeColors(1))), before);
    EXPECT_NE(boundsOf(record(*nebula, toolbar, themeColors(400))), before);
    for (const RecordedShape& shape : record(*nebula, toolbar)) {
        EXPECT_EQ(shape.brush.style(), Qt::RadialGradientPattern);
    }

    const auto radar = seeded(BackgroundStyle::radar, toolbar);
    const auto& blips = static_cast<const RadarEffect&>(*radar).blips();
    EXPECT_EQ(blips.size(), 120u);
    EXPECT_DOUBLE_EQ(static_cast<const RadarEffect&>(*radar).sweepAngle(0), 0);
    // Half the diagonal of the strip, about 640.5. With this radius the beam reaches the corners
    // from the centre.
    const double reach = std::hypot(640, 25);
    // The beam at angle 0.6 × speed × time, from the centre to the corner distance.
    const double time = 5;
    // 5 × 0.6 × 0.25 = 0.75 radians. The beam is then about 468.6 wide and 436.6 high, far more
    // than the strip's 50, since the recorded line is not cut to the area.
    const double angle = time * 0.6 * 0.25;
    const auto shapes = record(*radar, toolbar, themeColors(time));
    const auto beam = std::find_if(shapes.begin(), shapes.end(), [](const auto& s) { return s.kind == Kind::line; });
    ASSERT_NE(beam, shapes.end());
    EXPECT_NEAR(beam->bounds.width(), std::abs(std::cos(angle)) * reach, 1e-6);
    EXPECT_NEAR(beam->bounds.height(), std::abs(std::sin(angle)) * reach, 1e-6);
    // The index relies on the painting order: three rings from the inside out, then the wedge and
    // the beam, then the blips from index 5 on.
    EXPECT_NEAR(shapes[2].bounds.width(), 2 * reach, 1e-6);  // the outer ring
    // A blip glows (grows) only just behind the beam.
    ASSERT_EQ(shapes.size(), 5u + 8u);
    for (std::size_t i = 5; i < shapes.size(); ++i) {
        const auto& blip = blips[i - 5];
        EXPECT_GE(shapes[i].bounds.width() / 2, blip.radius - 1e-9);
        // The glow adds between 0 and 1.5 pixels to the radius. Halving the width of the bounds
        // gives the drawn radius.
        EXPECT_LE(shapes[i].bounds.width() / 2, blip.radius + 1.5 + 1e-9);
    }
}

// Resizing must scale the existing particles, not seed them again, or growing back would give
// another pattern.
TEST(BackgroundEffectsTest, ShrinkingAndGrowingAgainRestoresThePositions) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        const auto effect = seeded(style, large);
        const auto before = boundsOf(record(*effect, large));
        effect->resize(large, QSizeF(400, 100));
        // Only the active particles of the small area are drawn meanwhile.
        EXPECT_LE(record(*effect, QSizeF(400, 100)).size(), before.size()) << enumName(style).toStdString();
        // Undoes the factors 0.4 and 0.125 with 2.5 and 8. The round trip can leave rounding
        // errors, hence the tolerance below instead of an exact comparison.
        effect->resize(QSizeF(400, 100), large);
        const auto after = boundsOf(record(*effect, large));
        // Stops on a mismatch, because the loop reads both vectors by the same index.
        ASSERT_EQ(after.size(), before.size()) << enumName(style).toStdString();
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_NEAR(after[i].x(), before[i].x(), 1e-6) << enumName(style).toStdString();
            EXPECT_NEAR(after[i].y(), before[i].y(), 1e-6) << enumName(style).toStdString();
            EXPECT_NEAR(after[i].width(), before[i].width(), 1e-6) << enumName(style).toStdString();
        }
    }
    // Stars scale with the area.
    const auto stars = seeded(BackgroundStyle::starfield, toolbar);
    const auto original = static_cast<const StarfieldEffect&>(*stars).stars();
    // Each axis has its own factor, 640 / 1280 = 0.5 and 100 / 50 = 2. The check below expects
    // just these two, so the next call, with a width of 0 to divide by, must change nothing.
    stars->resize(toolbar, QSizeF(640, 100));
    stars->resize(QSizeF(0, 100), toolbar);  // ignored: no area
    for (std::size_t i = 0; i < original.size(); ++i) {
        expectNear(static_cast<const StarfieldEffect&>(*stars).stars()[i].position,
                   QPointF(original[i].position.x() / 2, original[i].position.y() * 2));
    }
}

// The picture an effect paints into an image, and the one its plain shapes give: recorded on a
// QPicture, whose engine is not the raster engine (so clip bands, cached layers and reduced
// clouds do not apply), then replayed into an image.
struct Renders {
    QImage direct;
    QImage plain;
};

// The effect is painted twice with no update in between, so both images show the same state and
// time. The caller has to pass a size with whole numbers for the images to cover it exactly.
Renders renderBothWays(BackgroundEffect& effect, const QSizeF& size, const BackgroundPaintContext& context) {
    Renders renders{QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied),
                    QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied)};
    QPicture picture;
    QPainter recorder(&picture);
    effect.paint(recorder, size, context);
    recorder.end();
    // A new QImage has undefined contents, so it must be cleared before painting or leftover
    // memory would count as a difference.
    renders.plain.fill(Qt::transparent);
    QPainter replay(&renders.plain);
    replay.drawPicture(0, 0, picture);
    replay.end();

    renders.direct.fill(Qt::transparent);
    QPainter painter(&renders.direct);
    effect.paint(painter, size, context);
    painter.end();
    return renders;
}

struct PixelDifference {
    int largest = 0;
    // Pixels with a channel more than two levels apart.
    long visible = 0;
};

// Loops over the size of the first image and reads both as 32-bit pixels, so the two must have the
// same size and a 32-bit format.
PixelDifference differenceOf(const QImage& a, const QImage& b) {
    PixelDifference difference;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Takes the worst of the four premultiplied channels. If alpha is 3 levels apart and
            // the colours 1, the pixel counts as 3 and is therefore visible.
            const int channel = std::max({std::abs(qAlpha(left[x]) - qAlpha(right[x])),
                                          std::abs(qRed(left[x]) - qRed(right[x])),
                                          std::abs(qGreen(left[x]) - qGreen(right[x])),
                                          std::abs(qBlue(left[x]) - qBlue(right[x]))});
            difference.largest = std::max(difference.largest, channel);
            difference.visible += channel > 2 ? 1 : 0;
        }
    }
    return difference;
}

// How far a pixel of the direct picture may be from the plain one: clip bands give the same
// pixels; a cached layer (radar rings) and clouds drawn reduced and stretched are within a few
// levels; the circuit traces come from a layer beneath every pulse, so where a later trace
// crosses an earlier wire's pulse, the faint trace and the bright dot are blended the other way
// round (a few hundred pixels of 800,000).
int largestDifference(BackgroundStyle style) {
    switch (style) {
    case BackgroundStyle::nebula:
    case BackgroundStyle::radar: return 8;
    case BackgroundStyle::circuitry: return 64;
    // The remaining styles must match to the last level, so a shortcut added to one of them fails
    // unless it gives identical pixels.
    default: return 0;
    }
}

TEST(BackgroundEffectsTest, TheRasterShortcutsPaintThePictureOfThePlainShapes) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        for (const QSizeF& size : {large, toolbar}) {
            for (const auto& context : {themeColors(), rainbowColors()}) {
                const std::string label = enumName(style).toStdString() + " " + std::to_string(int(size.width())) +
                                          (context.isRainbow ? " rainbow" : "");
                const auto effect = seeded(style, size);
                // A copy, because its time advances along with the updates: 60 steps of 1/60 take
                // it from 3.5 to 4.5.
                BackgroundPaintContext frame = context;
                // The same effect is painted again after 20, 40 and 60 steps, so anything it keeps
                // from an earlier frame must still fit the moved particles.
                for (int round = 0; round < 3; ++round) {
                    for (int step = 0; step < 20; ++step) {
                        frame.time += 1.0 / 60;
                        effect->update(size, std::nullopt, 1.0 / 60, frame.time);
                    }
                    const Renders renders = renderBothWays(*effect, size, frame);
                    // Two limits work together: how far one pixel may be off, and how many may be
                    // off visibly. The second is 400 pixels for the large area and 32 for the
                    // strip.
                    const PixelDifference difference = differenceOf(renders.direct, renders.plain);
                    EXPECT_LE(difference.largest, largestDifference(style)) << label;
                    // At most one pixel in 2,000 visibly different.
                    EXPECT_LE(difference.visible, renders.direct.width() * renders.direct.height() / 2000) << label;
                }
            }
        }
    }
}

}  // namespace
