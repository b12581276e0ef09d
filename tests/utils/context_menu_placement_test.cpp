/*
 * Checks the arithmetic that keeps context menus inside an 800 x 600 window, by handing boxes to
 * free functions and comparing the numbers they return. One function gives a submenu its first
 * place beside its parent item, one moves a laid-out box that crosses the window's edge, and one
 * limits a menu's height by the room below its top. The last argument of
 * calculateContextMenuBoundaries picks the rules: false flips a menu round the click point, true
 * moves a submenu to a side of its parent item. The tests share only constants, so their order
 * does not matter.
 */
#include "utils/context_menu_placement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using enum ContextMenuAlignment;

// The expected numbers in the tables are worked out from this size, so changing it means working
// them out again.
const QSizeF menuWindow(800, 600);
// The four sides are equal here, so a test that has to tell them apart brings its own margins,
// given in the order left, top, right, bottom.
const QMarginsF menuPadding(8, 8, 8, 8);

// Makes the failure text of the submenu test readable; a value other than end reads as "start".
const char* alignmentName(ContextMenuAlignment alignment) { return alignment == end ? "end" : "start"; }

}  // namespace

TEST(ContextMenuPlacementTest, ATopLevelMenuFlipsToTheOtherSideOfTheClickButKeepsTheMargin) {
    struct Case {
        const char* name;
        QRectF box;
        QPointF expected;
    };
    // Both axes are handled separately. Past the right edge the new left is x minus the width, 700
    // - 200 = 500, and past the bottom the new top is 500 - 150 = 350. A result below 8 is raised
    // to 8: 700 - 750 = -50 becomes 8. A box that ends exactly on the edge, 600 + 200 = 800, does
    // not count as crossing it.
    const Case cases[] = {
        {"fits: not moved", {300, 200, 200, 150}, {300, 200}},
        {"fits reaching into the margin: not moved", {596, 446, 200, 150}, {596, 446}},
        {"touching the right and bottom edges: not moved", {600, 450, 200, 150}, {600, 450}},
        {"past the right edge: opens leftward, right edge at the click", {700, 200, 200, 150}, {500, 200}},
        {"wider than the room on the left: never left of 8", {700, 200, 750, 150}, {8, 200}},
        {"past the bottom: opens upward, bottom edge at the click", {300, 500, 200, 150}, {300, 350}},
        {"taller than the room above: never above 8", {300, 100, 200, 550}, {300, 8}},
        {"past both edges", {700, 500, 200, 150}, {500, 350}},
        {"left of the window", {-20, -30, 200, 150}, {8, 8}},
    };
    for (const Case& c : cases) {
        // Both alignments go through the same table, because for a top-level menu the alignment
        // must neither change the position nor be changed by it.
        for (const ContextMenuAlignment given : {end, start}) {
            const ContextMenuBoundaries placed =
                calculateContextMenuBoundaries(menuWindow, c.box, menuPadding, std::nullopt, given, false);
            EXPECT_EQ(placed.position, c.expected) << c.name;
            EXPECT_EQ(placed.alignment, given) << c.name << ": a top-level menu keeps its alignment";
        }
    }
}

TEST(ContextMenuPlacementTest, ASubmenuTakesTheSideOfItsParentItemByItsAlignment) {
    // The submenu is 200 wide, the padding 8: R = parent right + 8, L = parent left - 208.
    // A left edge p fits when 0 <= p and p + 200 <= 800. A submenu only moves when it crosses
    // the window's edge, so each row lays it out at 700 (past the right) or -50 (past the left).
    struct Case {
        const char* name;
        ContextMenuAlignment alignment;
        // Besides triggering the move, this position helps choose the row of rules: with the same
        // parent item, 700 and -50 can lead to different results.
        double laidOutX;
        QRectF parent;
        double expectedX;
        // The alignment does not simply name the side taken: a submenu at 308, right of its parent
        // item, is expected as start in some rows and as end in others.
        ContextMenuAlignment expectedAlignment;
    };
    const QRectF roomRight(100, 100, 200, 24);   // R 308 fits, L -108 does not
    const QRectF roomLeft(500, 100, 192, 24);    // R 700 does not fit, L 292 does
    const QRectF noRoom(100, 100, 600, 24);      // R 708 and L -108 do not fit
    // When neither side has room the submenu goes against a window edge, 8 away from it: 800 - 200
    // - 8 = 592 on the right, or 8 on the left for a start submenu laid out from 8 on.
    const Case cases[] = {
        {"end, past the right margin, right side fits", end, 700, roomRight, 308, start},
        {"end, past the right margin, left side does not fit", end, 700, noRoom, 592, start},
        {"end, past the right margin, otherwise left", end, 700, roomLeft, 292, end},
        {"end, within the right margin, right side fits", end, -50, roomRight, 308, end},
        {"end, within the right margin, left side does not fit", end, -50, noRoom, 592, end},
        {"end, within the right margin, otherwise left", end, -50, roomLeft, 292, start},
        {"start, left of 8, right side fits", start, -50, roomRight, 308, end},
        {"start, left of 8, left side does not fit", start, -50, noRoom, 592, end},
        {"start, left of 8, otherwise left", start, -50, roomLeft, 292, start},
        {"start, from 8 on, left side fits", start, 700, roomLeft, 292, end},
        {"start, from 8 on, right side does not fit", start, 700, noRoom, 8, end},
        {"start, from 8 on, otherwise right", start, 700, roomRight, 308, start},
    };
    for (const Case& c : cases) {
        // The box spans 120 to 270 vertically, well inside the window, so y has to come back
        // unchanged and only the horizontal rules are at work.
        const ContextMenuBoundaries placed = calculateContextMenuBoundaries(
            menuWindow, {c.laidOutX, 120, 200, 150}, menuPadding, c.parent, c.alignment, true);
        EXPECT_EQ(placed.position, QPointF(c.expectedX, 120)) << c.name;
        EXPECT_EQ(placed.alignment, c.expectedAlignment)
            << c.name << ": got " << alignmentName(placed.alignment);
    }
}

TEST(ContextMenuPlacementTest, ASubmenuThatFitsOrHasNoParentItemStaysWhereItIs) {
    const QRectF parent(500, 100, 192, 24);
    // The first box ends at 796 and 596, past the padding but short of the edges. The second ends
    // at 900 and 650, past both edges, yet without a parent item there is no side to move to and
    // even y stays at 500.
    for (const ContextMenuAlignment given : {end, start}) {
        // Fits, even inside the margin: neither moved nor turned.
        EXPECT_EQ(calculateContextMenuBoundaries(menuWindow, {596, 446, 200, 150}, menuPadding, parent, given, true),
                  (ContextMenuBoundaries{given, {596, 446}}));
        // Crossing both edges without a parent item.
        EXPECT_EQ(
            calculateContextMenuBoundaries(menuWindow, {700, 500, 200, 150}, menuPadding, std::nullopt, given, true),
            (ContextMenuBoundaries{given, {700, 500}}));
    }
}

TEST(ContextMenuPlacementTest, ASubmenuBelowTheWindowIsPushedUpByTheMarginAndItsTopPadding) {
    struct Case {
        const char* name;
        QRectF box;
        QMarginsF padding;
        double expectedY;
    };
    const Case cases[] = {
        // 600 - 8 - 150 - 8: its bottom lies 16 above the window's bottom.
        {"past the bottom", {300, 500, 200, 150}, {8, 8, 8, 8}, 434},
        {"the top padding counts, not the bottom one", {300, 500, 200, 150}, {8, 4, 8, 20}, 438},
        {"above the window", {300, -40, 200, 150}, {8, 8, 8, 8}, 434},
        {"taller than the window: top at 8", {300, 100, 200, 590}, {8, 8, 8, 8}, 8},
    };
    // The boxes span 300 to 500 horizontally and cross neither side edge, so this item must have
    // no effect on x or on the alignment.
    const QRectF parent(100, 480, 192, 24);
    for (const Case& c : cases) {
        const ContextMenuBoundaries placed =
            calculateContextMenuBoundaries(menuWindow, c.box, c.padding, parent, end, true);
        EXPECT_EQ(placed.position, QPointF(300, c.expectedY)) << c.name;
        EXPECT_EQ(placed.alignment, end) << c.name;
    }
}

TEST(ContextMenuPlacementTest, ASubmenuFirstAppearsBesideItsParentItemLinedUpWithIt) {
    struct Case {
        const char* name;
        QRectF item;
        QMarginsF padding;
        QPointF expected;
    };
    // The left edge is the item's right edge plus the right padding, 100 + 180 + 8 = 288. The top
    // is the item's top less the top padding, 200 - 8 = 192, which lines up the submenu's first
    // row with the item. Four different paddings in the second row show which sides are read.
    const Case cases[] = {
        {"even padding", {100, 200, 180, 32}, {8, 8, 8, 8}, {288, 192}},
        {"the right and top padding count", {100, 200, 180, 32}, {1, 4, 12, 20}, {292, 196}},
        {"no padding", {0, 0, 50, 32}, {0, 0, 0, 0}, {50, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(calculateSubmenuPosition(c.item, c.padding), c.expected) << c.name;
}

TEST(ContextMenuPlacementTest, AMenusHeightLimitIsTheWindowBeforeItIsPlacedAndTheRoomBelowItAfter) {
    struct Case {
        const char* name;
        std::optional<double> maxHeight;
        std::optional<double> placedTop;
        double expected;
    };
    // Once placed, the limit is the window's height less the top and a margin of 8: 600 - 100 - 8
    // = 492. At 595 that would be -3, so it is held at 0. A menu's own largest height is returned
    // as it is, 300 even at top 500, where 92 is left.
    const Case cases[] = {
        {"unplaced: the window's height", std::nullopt, std::nullopt, 600},
        {"placed: down to 8 above the bottom", std::nullopt, 100, 492},
        {"placed at the margin", std::nullopt, 8, 584},
        {"placed lower than the room: never negative", std::nullopt, 595, 0},
        {"its own largest height before placing", 300, std::nullopt, 300},
        {"its own largest height after placing", 300, 500, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contextMenuHeightLimit(c.maxHeight, 600, c.placedTop), c.expected) << c.name;
}
