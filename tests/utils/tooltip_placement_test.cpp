/*
 * Checks how long a tooltip waits before it shows and where it is placed. Placement starts from
 * the pointer, moves by the offset to the chosen side and is then held between two bounds for each
 * axis. The upper bound is the window less padding, insets and tooltip size; the lower bound is
 * the padding alone and wins when the two conflict.
 */
#include "utils/tooltip_placement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

TEST(TooltipShowDelayTest, GivenDelayWinsElseNoneForReadyContentAndAHundredForBuiltContent) {
    struct Case {
        std::optional<std::chrono::milliseconds> given;
        bool builder;
        std::chrono::milliseconds expected;
    };
    const Case cases[] = {
        {std::nullopt, false, 0ms},
        {std::nullopt, true, 100ms},
        {250ms, false, 250ms},
        {250ms, true, 250ms},
        {0ms, true, 0ms},  // a given zero shows built content at once
    };
    for (const Case& c : cases) {
        // In the failure text -1 stands for no given delay, which keeps it apart from a given 0.
        EXPECT_EQ(effectiveTooltipShowDelay(c.given, c.builder), c.expected)
            << "given " << (c.given ? c.given->count() : -1) << " builder " << c.builder;
    }
}

TEST(TooltipPlacementTest, LiesOnTheChosenSideOfThePointerAndIsPushedBackInsideTheWindow) {
    struct Case {
        const char* name;
        QSizeF window;
        QSizeF tooltip;
        QPointF pointer;
        TooltipPosition position;
        // The order is left, top, right, bottom. Both insets of an axis lower its upper bound: {4,
        // 0, 6, 0} gives 800 - 10 - (4 + 6) - 200 = 580.
        QMarginsF insets;
        QPointF expected;
    };
    const QSizeF window(800, 600);
    const QSizeF tip(200, 50);
    // With the pointer at (300, 200), right is 300 + 5 = 305 and left is 300 - 5 - 200 = 95; below
    // is 205 and above is 200 - 5 - 50 = 145. A tooltip 1000 wide has the upper bound 800 - 10 -
    // 1000 = -210, so the lower bound 10 decides.
    const Case cases[] = {
        {"bottomRight in the open", window, tip, {300, 200}, TooltipPosition::bottomRight, {}, {305, 205}},
        {"bottomLeft ends left of the pointer", window, tip, {300, 200}, TooltipPosition::bottomLeft, {}, {95, 205}},
        {"topRight ends above the pointer", window, tip, {300, 200}, TooltipPosition::topRight, {}, {305, 145}},
        {"topLeft ends above and left", window, tip, {300, 200}, TooltipPosition::topLeft, {}, {95, 145}},
        {"pointer at the origin", window, tip, {0, 0}, TooltipPosition::bottomRight, {}, {10, 10}},
        {"pointer at the origin, any size", window, {20, 500}, {0, 0}, TooltipPosition::bottomRight, {}, {10, 10}},
        {"topLeft at the origin is pushed in", window, tip, {0, 0}, TooltipPosition::topLeft, {}, {10, 10}},
        // 800 - 10 - 200: the right side keeps 10 from the edge and lies over the pointer.
        {"3 from the right edge", window, tip, {797, 200}, TooltipPosition::bottomRight, {}, {590, 205}},
        {"right edge with insets", window, tip, {797, 200}, TooltipPosition::bottomRight, {4, 0, 6, 0}, {580, 205}},
        {"bottom edge", window, tip, {300, 598}, TooltipPosition::bottomRight, {}, {305, 540}},
        {"bottom edge with insets", window, tip, {300, 598}, TooltipPosition::bottomRight, {0, 7, 0, 3}, {305, 530}},
        {"lower bound ignores insets", window, tip, {0, 0}, TooltipPosition::topLeft, {20, 20, 0, 0}, {10, 10}},
        {"bottom right corner, never flipped", window, tip, {799, 599}, TooltipPosition::bottomRight, {}, {590, 540}},
        {"larger than the window", window, {1000, 900}, {400, 300}, TooltipPosition::bottomRight, {}, {10, 10}},
        {"wider only", window, {1000, 50}, {400, 300}, TooltipPosition::topLeft, {}, {10, 245}},
        {"empty tooltip", window, {0, 0}, {400, 300}, TooltipPosition::bottomRight, {}, {405, 305}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tooltipPlacement(c.window, c.tooltip, c.pointer, c.position, 10, {5, 5}, c.insets), c.expected)
            << c.name;
    }
}

TEST(TooltipPlacementTest, ANumberThatIsNotANumberBecomesTheEdgePadding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a plain clamp could let it through to the position.
    EXPECT_EQ(tooltipPlacement({800, 600}, {200, 50}, {nan, nan}, TooltipPosition::bottomRight), QPointF(10, 10));
    // The axes are handled apart: only x falls back to 10, while y is still 200 + 5 = 205 from the
    // default offset.
    EXPECT_EQ(tooltipPlacement({nan, 600}, {200, 50}, {300, 200}, TooltipPosition::bottomRight), QPointF(10, 205));
}
