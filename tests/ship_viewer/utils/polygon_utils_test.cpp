#include "ship_viewer/utils/polygon_utils.h"
#include "ship_viewer/utils/sprite_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectPointNear(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

}  // namespace

TEST(BoundsPolygon, GameOffsetsTurnIntoScreenPointsAroundTheCentre) {
    // Bow (x) is up on screen, port (y) is left; a sign error would mirror the hull.
    const std::vector<double> bounds{10, 0, 0, 5, -10, -5};
    const QList<QPointF> polygon = parseBoundsToPolygon(bounds, 100, 50);
    ASSERT_EQ(polygon.size(), 3);
    expectPointNear(polygon[0], QPointF(100, 40));
    expectPointNear(polygon[1], QPointF(95, 50));
    expectPointNear(polygon[2], QPointF(105, 60));

    // A quarter turn clockwise on screen puts the bow on the right.
    const QList<QPointF> turned = parseBoundsToPolygon(bounds, 100, 50, M_PI / 2);
    expectPointNear(turned[0], QPointF(110, 50));
}

TEST(BoundsPolygon, FewerThanThreePointsGiveNothingThatContainsAPoint) {
    const struct {
        std::vector<double> bounds;
        qsizetype points;
    } cases[] = {{{}, 0}, {{1, 2, 3, 4, 5}, 0}, {{1, 2, 3, 4, 5, 6, 7}, 3}};
    for (const auto& entry : cases) {
        const QList<QPointF> polygon = parseBoundsToPolygon(entry.bounds, 0, 0);
        EXPECT_EQ(polygon.size(), entry.points);
        if (polygon.isEmpty()) {
            EXPECT_FALSE(polygonContainsPoint(polygon, QPointF(0, 0)));
        }
    }
}

TEST(BoundsPolygon, ContainmentByEvenOddRule) {
    // A square with a notch cut into its right side.
    const QList<QPointF> notched{QPointF(0, 0),  QPointF(10, 0),  QPointF(10, 4), QPointF(5, 5),
                                 QPointF(10, 6), QPointF(10, 10), QPointF(0, 10)};
    const struct {
        QPointF point;
        bool inside;
    } cases[] = {
        {QPointF(2, 5), true},   {QPointF(8, 5), false},  {QPointF(8, 2), true},
        {QPointF(-1, 5), false}, {QPointF(5, 11), false}, {QPointF(9.9, 9.9), true},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(polygonContainsPoint(notched, entry.point), entry.inside)
            << entry.point.x() << "," << entry.point.y();
    }
}

TEST(SpriteBounds, TurnedBoxesAreBoundedAboutTheirOrigin) {
    const struct {
        QPointF origin;
        double rotation;
        QRectF expected;
    } cases[] = {
        {QPointF(5, 10), 0, QRectF(100, 200, 10, 20)},
        // A quarter turn about the middle swaps the sides around the same centre.
        {QPointF(5, 10), M_PI / 2, QRectF(95, 205, 20, 10)},
        // About the top-left corner the box swings to the left of it.
        {QPointF(0, 0), M_PI / 2, QRectF(80, 200, 20, 10)},
        {QPointF(5, 10), M_PI, QRectF(100, 200, 10, 20)},
    };
    for (const auto& entry : cases) {
        const QRectF bounds = rotatedBounds(entry.origin, 100, 200, 10, 20, entry.rotation);
        EXPECT_NEAR(bounds.left(), entry.expected.left(), 1e-9);
        EXPECT_NEAR(bounds.top(), entry.expected.top(), 1e-9);
        EXPECT_NEAR(bounds.width(), entry.expected.width(), 1e-9);
        EXPECT_NEAR(bounds.height(), entry.expected.height(), 1e-9);
    }
}
