/*
 * Tests the step from ship coordinates to the blueprint's screen coordinates. Ship data has x
 * towards the bow, y towards port and its centre measured up from the sprite's lower edge, while
 * the screen has y growing downwards. The tests cover single slots, fitting content into a view,
 * and station modules, whose sprites, slots, bounds and shields are placed around a slot of the
 * parent hull and turned with it. Where a size or centre is absent, they fix whether the result is
 * empty or falls back to a default.
 */
#include "ship_viewer/blueprint_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Ship geometryShip(const Json& map) {
    Ship ship = Ship::fromMap(map);
    ship.setModVariant(std::nullopt);
    return ship;
}

ShipWeaponSlot geometrySlot(const char* id, double x, double y, double angle, const char* type = "BALLISTIC") {
    return ShipWeaponSlot::fromJson(Json{{"id", id},
                                         {"type", type},
                                         {"size", "SMALL"},
                                         {"mount", "TURRET"},
                                         {"angle", angle},
                                         {"locations", Json::array({x, y})}});
}

// The tolerance takes up the rounding that the sine and cosine of a turn leave behind.
void expectNearPoint(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

}  // namespace

TEST(BlueprintGeometry, SlotsLieOffTheCentreWithTheBowUpAndPortLeft) {
    // vic_kobal's centre and height.
    const Ship kobal = geometryShip(Json{{"id", "vic_kobal"}, {"height", 84}, {"width", 154}, {"center", {77, 45}}});
    // Screen x is the centre's x minus the slot's y, and screen y is height minus the centre's y
    // minus the slot's x. The centre lands at (77, 84 - 45 = 39), and the slot (7, 35) at (77 -
    // 35, 39 - 7) = (42, 32).
    const struct {
        double x, y;
        QPointF expected;
    } cases[] = {
        {0, 0, QPointF(77, 39)},
        {23.5, 0, QPointF(77, 15.5)},  // forward is up
        {7, 35, QPointF(42, 32)},      // port is left
        {-20, -10, QPointF(87, 59)},
    };
    for (const auto& entry : cases) {
        const auto position = slotScreenPos(kobal, geometrySlot("WS", entry.x, entry.y, 0), 84);
        ASSERT_TRUE(position);
        expectNearPoint(*position, entry.expected);
    }
    // A ship without a centre has no point to measure from, so the slot gets no position.
    EXPECT_FALSE(slotScreenPos(geometryShip(Json{{"id", "no_center"}}), geometrySlot("WS", 0, 0, 0), 84));
}

TEST(BlueprintGeometry, CenteringFitsWithoutEnlargingAndStopsAtATenth) {
    // The scale is the smaller of 400 / width and 300 / height, held between 0.1 and 1, and the
    // offsets halve the space left over. For 800 by 300 that is 400 / 800 = 0.5, dx = (400 - 400)
    // / 2 = 0 and dy = (300 - 150) / 2 = 75. At the lower limit the content overflows: 8000
    // becomes 800 wide, so dx = (400 - 800) / 2 = -200.
    const struct {
        std::optional<QSizeF> content;
        double scale, dx, dy;
    } cases[] = {
        {QSizeF(100, 50), 1, 150, 125}, {QSizeF(8000, 100), 0.1, -200, 145},  // 0.05 would fit: clamped
        {QSizeF(800, 300), 0.5, 0, 75}, {QSizeF(0, 50), 1, 0, 0},             // nothing to centre yet
        {std::nullopt, 1, 0, 0},
    };
    for (const auto& entry : cases) {
        const QTransform transform = centeringTransform(entry.content, 400.0, 300.0);
        EXPECT_NEAR(transform.m11(), entry.scale, 1e-12);
        EXPECT_NEAR(transform.m22(), entry.scale, 1e-12);
        EXPECT_NEAR(transform.dx(), entry.dx, 1e-9);
        EXPECT_NEAR(transform.dy(), entry.dy, 1e-9);
    }
    // An unknown view width gives the identity, just as unknown content does.
    EXPECT_TRUE(centeringTransform(QSizeF(10, 10), std::nullopt, 300.0).isIdentity());
}

TEST(BlueprintGeometry, AModuleAtNinetyDegreesFacesLeftAndTurnsItsSlots) {
    const Ship station = geometryShip(Json{{"id", "station"}, {"height", 100}, {"width", 100}, {"center", {50, 50}}});
    // Of these three slots M1 alone may come through: M2 is itself a module slot and M3 has no
    // location.
    const Json moduleSlots =
        Json::array({toJson(geometrySlot("M1", 10, 0, 15)), toJson(geometrySlot("M2", 0, 0, 0, "STATION_MODULE")),
                     Json{{"id", "M3"}, {"type", "BALLISTIC"}}});
    const Ship module = geometryShip(Json{{"id", "arm"},
                                          {"spritefile", "/tmp/arm.png"},
                                          {"height", 40},
                                          {"width", 20},
                                          {"center", {10, 20}},
                                          {"bounds", {20, 0, -20, 10, -20, -10}},
                                          {"shield type", "OMNI"},
                                          {"shieldradius", 10},
                                          {"shieldcenter", {5, 0}},
                                          {"weaponslots", moduleSlots},
                                          {"builtinweapons", {{"M1", "gun"}}}});
    // Image sizes are looked up by the module's ship id.
    const QHash<QString, QSize> sizes{{"arm", QSize(20, 40)}};

    // The station's slot sits at (50, 50), and the module's centre is pinned to it. Its corner is
    // therefore 50 - 10 = 40 across and 50 - (40 - 20) = 30 down. These layout values must be the
    // same at both angles, because they describe the sprite before it is turned; the rectangle,
    // slot, polygon and shield are already turned.
    for (const double angle : {0.0, 90.0}) {
        const ResolvedModule resolved{geometrySlot("WS0001", 0, 0, angle, "STATION_MODULE"), module};
        const auto geometry = computeModuleGeometry(station, std::nullopt, {resolved}, sizes);
        ASSERT_TRUE(geometry);
        ASSERT_EQ(geometry->sprites.size(), 1);
        const ModuleSpriteLayout& layout = geometry->sprites[0];
        EXPECT_DOUBLE_EQ(layout.left, 40);
        EXPECT_DOUBLE_EQ(layout.top, 30);
        ASSERT_EQ(geometry->transformedSlots.size(), 1);  // neither the module slot nor the one without a location
        const TransformedSlot& slot = geometry->transformedSlots[0];
        EXPECT_EQ(slot.builtInWeaponId, QStringLiteral("gun"));
        EXPECT_DOUBLE_EQ(slot.angle, 15 + angle);
        ASSERT_EQ(geometry->polygons[0].size(), 3);
        ASSERT_TRUE(layout.shieldOrigin);
        // Unturned, distances forward are taken off y = 50: the slot at 10 gives 40, the bound
        // point at 20 gives 30 and the shield at 5 gives 45. At ninety degrees the same distances
        // are taken off x instead.
        if (angle == 0) {
            EXPECT_EQ(geometry->rects[0], QRectF(40, 30, 20, 40));
            expectNearPoint(slot.position, QPointF(50, 40));
            expectNearPoint(geometry->polygons[0][0], QPointF(50, 30));  // the bow's bound point
            expectNearPoint(*layout.shieldOrigin, QPointF(50, 45));
        } else {
            // Bow left: the box lies across, the forward slot, bow point and shield left of centre.
            const QRectF rect = geometry->rects[0];
            EXPECT_NEAR(rect.left(), 30, 1e-9);
            EXPECT_NEAR(rect.top(), 40, 1e-9);
            EXPECT_NEAR(rect.width(), 40, 1e-9);
            EXPECT_NEAR(rect.height(), 20, 1e-9);
            expectNearPoint(slot.position, QPointF(40, 50));
            expectNearPoint(geometry->polygons[0][0], QPointF(30, 50));
            expectNearPoint(*layout.shieldOrigin, QPointF(45, 50));
        }
        EXPECT_EQ(geometry->unionBounds, geometry->rects[0]);
    }
}

TEST(BlueprintGeometry, ModulesWithoutSizeSpriteOrBoundsAreHandledApart) {
    const Ship station = geometryShip(Json{{"id", "station"}, {"center", {50, 50}}});
    // Five bound numbers make two whole points, too few for a polygon.
    const Ship pod = geometryShip(Json{{"id", "pod"}, {"spritefile", "/tmp/pod.png"}, {"bounds", {1, 2, 3, 4, 5}}});
    const Ship bare = geometryShip(Json{{"id", "bare"}});
    const QList<ResolvedModule> modules{{geometrySlot("A", 0, 0, 0), pod}, {geometrySlot("B", 0, 0, 0), bare}};

    // Without the hull's height nothing can be placed.
    EXPECT_FALSE(computeModuleGeometry(station, std::nullopt, modules, {{"pod", QSize(10, 20)}}));

    // The hull's data has no height, so the image size passed in supplies it and the slots land at
    // (50, 50). The pod's corner is then (50 - 5, 50 - 10) = (45, 40).
    const auto geometry =
        computeModuleGeometry(station, QSize(100, 100), modules, {{"pod", QSize(10, 20)}, {"bare", QSize(10, 20)}});
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->sprites.size(), 1);  // "bare" has no sprite
    // Pivoted on its middle without a centre, a rectangle but no polygon, no slots and no shield.
    EXPECT_EQ(geometry->rects[0], QRectF(45, 40, 10, 20));
    EXPECT_TRUE(geometry->polygons[0].isEmpty());
    EXPECT_TRUE(geometry->transformedSlots.isEmpty());
    EXPECT_FALSE(geometry->sprites[0].shieldOrigin);

    // While no module image size is known the result exists but holds no sprites and no union,
    // unlike the empty result for an unknown hull height.
    const auto waiting = computeModuleGeometry(station, QSize(100, 100), modules, {});
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->sprites.isEmpty());
    EXPECT_FALSE(waiting->unionBounds);
}

TEST(BlueprintGeometry, ShieldsNeedTypeRadiusAndCentres) {
    // The type is matched without regard to case, and FRONT and OMNI pass while PHASE does not. A
    // radius of 0 or an absent shield centre also means no shield.
    const struct {
        Json map;
        bool hasShield;
    } cases[] = {
        {Json{{"shield type", "front"}, {"shieldradius", 50}, {"shieldcenter", {0, 0}}, {"center", {1, 1}}}, true},
        {Json{{"shield type", "OMNI"}, {"shieldradius", 50}, {"shieldcenter", {0, 0}}, {"center", {1, 1}}}, true},
        {Json{{"shield type", "FRONT"}, {"shieldradius", 0}, {"shieldcenter", {0, 0}}, {"center", {1, 1}}}, false},
        {Json{{"shield type", "FRONT"}, {"shieldradius", 50}, {"center", {1, 1}}}, false},
        {Json{{"shield type", "PHASE"}, {"shieldradius", 50}, {"shieldcenter", {0, 0}}, {"center", {1, 1}}}, false},
    };
    for (const auto& entry : cases) {
        // The table's rows are const, so the id is added to a copy.
        Json map = entry.map;
        map["id"] = "s";
        EXPECT_EQ(shipHasShield(geometryShip(map)), entry.hasShield) << map.dump();
    }
}

TEST(BlueprintGeometry, ModuleDecodeWidthFollowsTheHullsDecodeWidth) {
    // The module gets its share of the hull's decode width: 200 * 50 / 400 = 25. The second case
    // works out at 0.025 and is raised to 1, since an image cannot be decoded to no width. An
    // unknown decode width or a hull width of 0, which would divide by zero, gives nothing.
    EXPECT_EQ(moduleCacheWidth(200, 50, 400), 25);
    EXPECT_EQ(moduleCacheWidth(10, 1, 400), 1);
    EXPECT_EQ(moduleCacheWidth(std::nullopt, 50, 400), std::nullopt);
    EXPECT_EQ(moduleCacheWidth(200, 50, 0), std::nullopt);
}
