/*
 * Tests the arithmetic that decides where a window may be placed, using made-up displays instead
 * of real screens. A stored frame is first repaired against the union of all displays, a frame
 * that no display shows is moved to the primary one, and a check on size decides whether a frame
 * is worth storing. Frames and displays are in logical units, while the conversion and the move
 * return physical pixels, that is, values multiplied by the scale factor of the chosen display.
 * Most tests are tables of named cases, and the name appears in the failure message.
 */
#include "halyx/shell/window_frame_geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The position goes into visiblePosition and the measure into the full size. visibleSize stays
// unset, so tests about task bars fill it in themselves.
DisplayInfo display(double x, double y, double w, double h, bool primary = false,
                    std::optional<double> scale = std::nullopt) {
    DisplayInfo info;
    info.size = QSizeF(w, h);
    info.visiblePosition = QPointF(x, y);
    info.scaleFactor = scale;
    info.isPrimary = primary;
    return info;
}

// Two 1920x1080 side by side: a 3840 wide desktop.
const QList<DisplayInfo> twoSideBySide{display(0, 0, 1920, 1080, true), display(1920, 0, 1920, 1080)};

// Compares side by side so that a failure names the wrong one, and tolerates the tiny rounding
// errors that scaling can cause.
void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_DOUBLE_EQ(actual.left(), expected.left());
    EXPECT_DOUBLE_EQ(actual.top(), expected.top());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

TEST(WindowFrameGeometryTest, DesktopBoundsUseVisiblePositionsAndFullSizes) {
    DisplayInfo taskBarOnTop = display(0, 40, 1920, 1080, true);
    taskBarOnTop.visibleSize = QSizeF(1920, 1040);
    DisplayInfo leftOfPrimary = display(-1280, 200, 1280, 1024);
    DisplayInfo noPosition;
    noPosition.size = QSizeF(800, 600);
    // The left edge is -1280 and the right edge 1920, hence the width of 3200. The bottom is 200 +
    // 1024 = 1224, below the first display's 40 + 1080 = 1120. The top is 0 because the display
    // without a position counts as lying at the origin; the others start at 40 and 200.
    expectRect(desktopBounds({taskBarOnTop, leftOfPrimary, noPosition}), QRectF(-1280, 0, 3200, 1224));
}

TEST(WindowFrameGeometryTest, ClampsStoredFrames) {
    struct Case {
        const char* name;
        QRectF stored;
        QRectF expected;
    };
    // Each value is repaired on its own. An unusable width becomes 1050 and an unusable height
    // 800, a position that isn't finite becomes 0, and a size beyond the 3840x1080 union is cut to
    // it. A finite position is kept even when it is far outside, and a cut frame isn't shifted: x
    // 10 with width 3840 ends at 3850.
    const Case cases[] = {
        {"fitting frame unchanged", {100, 50, 1280, 720}, {100, 50, 1280, 720}},
        {"zero width", {100, 50, 0, 720}, {100, 50, 1050, 720}},
        {"negative width", {100, 50, -5, 720}, {100, 50, 1050, 720}},
        {"width not a number", {100, 50, nan, 720}, {100, 50, 1050, 720}},
        {"infinite width", {100, 50, inf, 720}, {100, 50, 1050, 720}},
        {"zero height", {100, 50, 1280, 0}, {100, 50, 1280, 800}},
        {"height not a number", {100, 50, 1280, nan}, {100, 50, 1280, 800}},
        {"infinite position", {inf, -inf, 1280, 720}, {0, 0, 1280, 720}},
        {"position not a number", {nan, nan, 1280, 720}, {0, 0, 1280, 720}},
        {"too wide", {10, 10, 5000, 720}, {10, 10, 3840, 720}},
        {"too tall", {10, 10, 1280, 4000}, {10, 10, 1280, 1080}},
        {"far away position kept", {9000, -3000, 1280, 720}, {9000, -3000, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(clampWindowFrameToDesktop(c.stored, twoSideBySide), c.expected);
    }
}

TEST(WindowFrameGeometryTest, WithoutDisplaysTheFrameIsAppliedUnchanged) {
    // With no displays there is nothing to measure against, so even the zero height, which would
    // otherwise be replaced, passes through.
    const QRectF frame(5, 6, 99999, 0);
    const QRectF clamped = clampWindowFrameToDesktop(frame, {});
    EXPECT_EQ(clamped, frame);
}

TEST(WindowFrameGeometryTest, ConvertsToPhysicalPixelsOfTheDisplayHoldingTheCentre) {
    const QList<DisplayInfo> displays{display(0, 0, 1920, 1080, true, 1.0), display(1920, 0, 1280, 720, false, 2.0)};
    struct Case {
        const char* name;
        QRectF frame;
        QRectF expected;
    };
    // The second frame starts on the primary at x 1800, but its centre is 1800 + 200 = 2000,
    // beyond 1920, so the second display's factor 2 applies to position and size alike: 1800
    // becomes 3600 and 400 becomes 800.
    const Case cases[] = {
        {"on the primary", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"centre on the second", {1800, 100, 400, 300}, {3600, 200, 800, 600}},
        {"centre on no display: primary", {5000, 5000, 400, 300}, {5000, 5000, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(convertLogicalToPhysicalPixels(c.frame, displays), c.expected);
    }
    // A missing scale factor counts as 1.
    DisplayInfo unscaled = display(0, 0, 1920, 1080, true);
    expectRect(convertLogicalToPhysicalPixels({10, 10, 100, 100}, {unscaled}), {10, 10, 100, 100});
}

TEST(WindowFrameGeometryTest, BringsBackAWindowNoDisplayShows) {
    DisplayInfo primary = display(1920, 0, 1920, 1080, true, 1.5);
    primary.visiblePosition = QPointF(1920, 40);
    primary.visibleSize = QSizeF(1920, 1000);
    // The primary display is second in the list, so it has to be found by its flag and not by its
    // place.
    const QList<DisplayInfo> displays{display(0, 0, 1920, 1080), primary};
    struct Case {
        const char* name;
        QRectF window;
        std::optional<QRectF> expected;
    };
    // No value means that the window can stay. Otherwise it goes to the top left of the primary's
    // visible area, its size cut to 1920x1000, and everything is multiplied by 1.5. An 800x600
    // window therefore lands at 2880, 60 with 1200x900. The window partly off the right still
    // overlaps by 3840 - 3700 = 140 and is left alone.
    const Case cases[] = {
        {"inside", {100, 100, 800, 600}, std::nullopt},
        {"partly off the right", {3700, 100, 800, 600}, std::nullopt},
        {"right of the last display", {4000, 100, 800, 600}, QRectF(1920 * 1.5, 40 * 1.5, 800 * 1.5, 600 * 1.5)},
        {"touching the right edge only", {3840, 100, 800, 600}, QRectF(1920 * 1.5, 40 * 1.5, 800 * 1.5, 600 * 1.5)},
        {"larger than the area, off screen", {-5000, -5000, 3000, 2000},
         QRectF(1920 * 1.5, 40 * 1.5, 1920 * 1.5, 1000 * 1.5)},
        // The task bar strip is not part of the visible area.
        {"only under the task bar", {2000, 0, 800, 40}, QRectF(1920 * 1.5, 40 * 1.5, 800 * 1.5, 40 * 1.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> moved = windowBoundsToMakeVisible(c.window, displays);
        // Both must agree before either is dereferenced below, so this has to be an ASSERT.
        ASSERT_EQ(moved.has_value(), c.expected.has_value());
        if (moved) {
            expectRect(*moved, *c.expected);
        }
    }
    EXPECT_FALSE(windowBoundsToMakeVisible({99999, 99999, 10, 10}, {}).has_value());
}

TEST(WindowFrameGeometryTest, TouchingEdgesDoNotCountAsVisible) {
    const QList<DisplayInfo> one{display(0, 0, 1920, 1080, true)};
    // This window starts exactly where the display ends, so they share no area. At 1919, in the
    // last check, one column overlaps and that is enough.
    EXPECT_FALSE(isWindowVisibleOnAnyDisplay({1920, 0, 800, 600}, one));
    EXPECT_FALSE(isWindowVisibleOnAnyDisplay({0, 1080, 800, 600}, one));
    EXPECT_FALSE(isWindowVisibleOnAnyDisplay({-800, 0, 800, 600}, one));
    EXPECT_TRUE(isWindowVisibleOnAnyDisplay({1919, 0, 800, 600}, one));
}

TEST(WindowFrameGeometryTest, DecidesWhichFramesAreWorthSaving) {
    struct Case {
        const char* name;
        QRectF frame;
        bool withDisplays;
        bool expected;
    };
    // Only the size counts, so any finite position will do. The union itself is still accepted,
    // and one unit more in either direction is not. Without displays the upper limit falls away,
    // but the numbers must still be finite.
    const Case cases[] = {
        {"fits", {100, 100, 1280, 720}, true, true},
        {"anywhere on the desktop", {-7000, 9000, 1280, 720}, true, true},
        {"exactly the union", {0, 0, 3840, 1080}, true, true},
        {"wider than the union", {0, 0, 3841, 720}, true, false},
        {"taller than the union", {0, 0, 1280, 1081}, true, false},
        {"zero width", {0, 0, 0, 720}, true, false},
        {"negative height", {0, 0, 1280, -1}, true, false},
        {"not a number", {0, 0, nan, 720}, true, false},
        {"infinite", {0, 0, 1280, inf}, false, false},
        {"huge without displays", {0, 0, 99999, 99999}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWindowFrameWorthSaving(c.frame, c.withDisplays ? twoSideBySide : QList<DisplayInfo>{}),
                  c.expected);
    }
}

TEST(WindowFrameGeometryTest, PrimaryDisplayFallsBackToTheFirst) {
    const QList<DisplayInfo> none{display(10, 0, 100, 100), display(200, 0, 100, 100)};
    // Neither display is marked as primary, so the first one, at x 10, is used.
    EXPECT_EQ(primaryDisplay(none)->visiblePosition, QPointF(10, 0));
    EXPECT_EQ(primaryDisplay(twoSideBySide)->visiblePosition, QPointF(0, 0));
    EXPECT_FALSE(primaryDisplay({}).has_value());
}

}  // namespace
