/*
 * Tests how built-in weapons are laid out on a ship blueprint: which sprites are drawn, where they
 * pivot and how much room they take. ArmamentRender::build turns one weapon and its slot into a
 * render, whose missileLayout and bounds then depend on the sizes of the images supplied.
 * computeArmaments does this for a whole hull and its modules, finding weapons through a lookup
 * that may return null. Positions are in screen space, with y growing downwards.
 */
#include "ship_viewer/blueprint_armaments.h"

#include <gtest/gtest.h>

namespace {

ArmamentWeapon turretOnlyWeapon() {
    ArmamentWeapon weapon;
    weapon.turretSprite = QStringLiteral("t_base.png");
    weapon.turretGunSprite = QStringLiteral("t_gun.png");
    weapon.turretUnderSprite = QStringLiteral("t_under.png");
    return weapon;
}

ArmamentWeapon hardpointOnlyWeapon() {
    ArmamentWeapon weapon;
    weapon.hardpointSprite = QStringLiteral("h_base.png");
    weapon.hardpointGunSprite = QStringLiteral("h_gun.png");
    return weapon;
}

QImage armamentTestImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

Ship armamentShip(const Json& map) {
    Ship ship = Ship::fromMap(map);
    ship.setModVariant(std::nullopt);
    return ship;
}

// The slot lies x units forward of the ship's centre and on its middle line, facing the bow.
Json armamentSlotJson(const char* id, const char* type, const char* mount, double x) {
    return Json{{"id", id},       {"type", type}, {"size", "SMALL"},
                {"mount", mount}, {"angle", 0},   {"locations", Json::array({x, 0})}};
}

}  // namespace

TEST(BlueprintArmaments, SpriteSetsFollowTheMountAndWhatTheWeaponHas) {
    ArmamentWeapon barrelBelow = hardpointOnlyWeapon();
    barrelBelow.renderBarrelBelow = true;
    ArmamentWeapon both = turretOnlyWeapon();
    both.hardpointSprite = QStringLiteral("h_base.png");
    // The pivot is measured from the top of a sprite 20 high: turret sprites give 20 * 0.5 = 10,
    // hardpoint sprites 20 * 0.75 = 15. The two sets are not mixed, so the last row shows the
    // hardpoint base without the turret's gun. With renderBarrelBelow the gun comes first in the
    // layers and is thus painted under the base.
    const struct {
        ArmamentWeapon weapon;
        bool hardpointSlot;
        bool useHardpoint;
        std::optional<QString> under;
        QStringList layers;
        double pivotOf20;
    } cases[] = {
        // A hardpoint slot without hardpoint sprites takes the turret ones at half height.
        {turretOnlyWeapon(), true, false, "t_under.png", {"t_base.png", "t_gun.png"}, 10},
        // A turret slot with only hardpoint sprites pivots them at three quarters.
        {hardpointOnlyWeapon(), false, true, std::nullopt, {"h_base.png", "h_gun.png"}, 15},
        {barrelBelow, true, true, std::nullopt, {"h_gun.png", "h_base.png"}, 15},
        {both, false, false, "t_under.png", {"t_base.png", "t_gun.png"}, 10},
        {both, true, true, std::nullopt, {"h_base.png"}, 15},
    };
    for (const auto& entry : cases) {
        const auto render = ArmamentRender::build(false, entry.hardpointSlot, QPointF(1, 2), entry.weapon, 30);
        ASSERT_TRUE(render);
        EXPECT_EQ(render->useHardpoint, entry.useHardpoint);
        EXPECT_EQ(render->underSprite, entry.under);
        EXPECT_EQ(render->layers, entry.layers);
        EXPECT_DOUBLE_EQ(render->pivotY(20), entry.pivotOf20);
    }
    // A weapon with no sprites at all yields no render, so callers must test the result before
    // using it.
    EXPECT_FALSE(ArmamentRender::build(false, false, QPointF(), ArmamentWeapon{}, 0));
}

TEST(BlueprintArmaments, LoadedMissilesSitInTheirTubes) {
    ArmamentWeapon launcher = turretOnlyWeapon();
    launcher.renderLoadedMissiles = true;
    launcher.loadedMissileSprite = QStringLiteral("missile.png");
    // Offsets are read in pairs, so the trailing 7 has no partner and is dropped.
    launcher.turretOffsets = {10, 2, 10, -2, 7};
    launcher.turretAngleOffsets = {5};
    // Differs from the turret offsets, so that a turret slot reading the wrong list would show in
    // the tubes.
    launcher.hardpointOffsets = {1, 1};

    // The missile's pivot is its given centre, else half its given size, 8 by 20 giving (4, 10),
    // else half the image.
    const struct {
        std::vector<double> size;
        std::vector<double> center;
        QPointF pivot;
    } cases[] = {
        {{8, 20}, {3, 10}, QPointF(3, 10)},
        {{8, 20}, {}, QPointF(4, 10)},
        {{}, {}, QPointF(3, 6)},  // the image's own size, 6 by 12
    };
    for (const auto& entry : cases) {
        launcher.loadedMissileSize = entry.size;
        launcher.loadedMissileCenter = entry.center;
        const auto render = ArmamentRender::build(false, false, QPointF(), launcher, 0);
        ASSERT_TRUE(render);
        const auto layout = render->missileLayout(QSize(6, 12));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->center, entry.pivot);
        // Five numbers make two tubes; the second has no angle of its own.
        EXPECT_EQ(layout->tubes, (QList<MissileTube>{{10, 2, 5}, {10, -2, 0}}));
    }

    // The flag decides: the sprite name is still set, but neither a missile sprite nor a layout
    // may come out.
    launcher.renderLoadedMissiles = false;
    const auto unloaded = ArmamentRender::build(false, false, QPointF(), launcher, 0);
    ASSERT_TRUE(unloaded);
    EXPECT_FALSE(unloaded->missileSprite);
    EXPECT_FALSE(unloaded->missileLayout(QSize(6, 12)));
}

TEST(BlueprintArmaments, BoundsGrowWithTheImagesThatArrived) {
    const ArmamentWeapon turret = turretOnlyWeapon();
    const auto render = ArmamentRender::build(false, false, QPointF(100, 100), turret, 0);
    ASSERT_TRUE(render);
    // Bounds need at least one image, since the weapon itself carries no sprite sizes.
    EXPECT_FALSE(render->bounds({}));
    const QHash<QString, QImage> images{{"t_base.png", armamentTestImage(10, 20)}};
    // A base of 10 by 20 centred on (100, 100) starts at 100 - 5 = 95 and 100 - 10 = 90. Joined
    // with the 50 by 50 hull this reaches 95 + 10 = 105 across and 90 + 20 = 110 down; without
    // images the hull's rectangle stays as it is.
    EXPECT_EQ(render->bounds(images), QRectF(95, 90, 10, 20));
    EXPECT_EQ(expandForArmaments(QRectF(0, 0, 50, 50), {*render}, images), QRectF(0, 0, 105, 110));
    EXPECT_EQ(expandForArmaments(QRectF(0, 0, 50, 50), {*render}, {}), QRectF(0, 0, 50, 50));

    // Unturned, the sprite reaches 15 above the pivot, 5 below and 5 to each side. A quarter turn
    // counter-clockwise moves the 15 to the left and the 5 to the right, which gives 85 to 105
    // across and 95 to 105 down.
    const auto hardpoint = ArmamentRender::build(false, false, QPointF(100, 100), hardpointOnlyWeapon(), 90);
    const auto turned = hardpoint->bounds({{"h_base.png", armamentTestImage(10, 20)}});
    ASSERT_TRUE(turned);
    // Facing port, the sprite lies across with the barrel to the left of the pivot.
    EXPECT_NEAR(turned->left(), 85, 1e-9);
    EXPECT_NEAR(turned->right(), 105, 1e-9);
    EXPECT_NEAR(turned->top(), 95, 1e-9);
    EXPECT_NEAR(turned->bottom(), 105, 1e-9);

    ArmamentWeapon launcher;
    launcher.renderLoadedMissiles = true;
    launcher.loadedMissileSprite = QStringLiteral("missile.png");
    launcher.turretOffsets = {10, 0};
    // Without any turret sprite the render still exists for its missile. The tube lies at y = 100
    // - 10 = 90, and half of 4 by 8 taken off (100, 90) gives the corner (98, 86).
    const auto missiles = ArmamentRender::build(false, false, QPointF(100, 100), launcher, 0);
    // A missile 4 by 8 ten units forward of the pivot.
    EXPECT_EQ(missiles->bounds({{"missile.png", armamentTestImage(4, 8)}}), QRectF(98, 86, 4, 8));
}

TEST(BlueprintArmaments, OnlyBuiltInWeaponsOfShownSlotsAreDrawn) {
    // Two of the five slots may be drawn. HIDE has a hidden mount, FREE has no built-in weapon and
    // UNKNOWN names one that the lookup does not have. The lower-case "hardpoint" must count as a
    // hardpoint mount.
    const Json slotList = Json::array(
        {armamentSlotJson("DECO", "DECORATIVE", "TURRET", 10), armamentSlotJson("HIDE", "BALLISTIC", "HIDDEN", 20),
         armamentSlotJson("HARD", "ENERGY", "hardpoint", 30), armamentSlotJson("FREE", "ENERGY", "TURRET", 40),
         armamentSlotJson("UNKNOWN", "ENERGY", "TURRET", 50)});
    const Ship ship = armamentShip(
        Json{{"id", "s"},
             {"center", {50, 50}},
             {"weaponslots", slotList},
             {"builtinweapons", {{"DECO", "deco_gun"}, {"HIDE", "gun"}, {"HARD", "gun"}, {"UNKNOWN", "none"}}}});
    const ArmamentWeapon gun = hardpointOnlyWeapon();
    const ArmamentWeapon decoGun = turretOnlyWeapon();
    // Hands out pointers to the two locals above, and null for an unknown id.
    const ArmamentWeaponLookup lookup = [&](const QString& id) -> const ArmamentWeapon* {
        if (id == QLatin1String("gun")) return &gun;
        if (id == QLatin1String("deco_gun")) return &decoGun;
        return nullptr;
    };

    ModuleGeometry modules;
    modules.transformedSlots.append(
        TransformedSlot{ShipWeaponSlot::fromJson(armamentSlotJson("M", "MISSILE", "TURRET", 0)), QPointF(7, 8), 90,
                        "pod", QStringLiteral("gun")});
    modules.transformedSlots.append(
        TransformedSlot{ShipWeaponSlot::fromJson(armamentSlotJson("N", "MISSILE", "TURRET", 0)), QPointF(9, 9), 0,
                        "pod", std::nullopt});

    // The hull's own weapons come first in slot order, then those of the modules. With height 100
    // and centre 50, DECO at x = 10 lands at y = 100 - 50 - 10 = 40 and HARD at x = 30 at y = 20.
    // Module slots arrive already transformed, so their position and angle pass through unchanged.
    const QList<ArmamentRender> renders = computeArmaments(ship, 100, &modules, true, lookup);
    ASSERT_EQ(renders.size(), 3);
    EXPECT_TRUE(renders[0].isDecorative);
    EXPECT_EQ(renders[0].position, QPointF(50, 40));
    EXPECT_FALSE(renders[1].isDecorative);
    EXPECT_TRUE(renders[1].useHardpoint);
    EXPECT_EQ(renders[1].position, QPointF(50, 20));
    EXPECT_EQ(renders[2].position, QPointF(7, 8));
    EXPECT_DOUBLE_EQ(renders[2].angle, 90);

    // With the flag off the decorative weapon drops out, leaving HARD and the module's gun.
    EXPECT_EQ(computeArmaments(ship, 100, &modules, false, lookup).size(), 2);
    // A hull without built-ins of its own still shows its modules'.
    const Ship plain = armamentShip(Json{{"id", "p"}, {"center", {50, 50}}});
    EXPECT_EQ(computeArmaments(plain, 100, &modules, true, lookup).size(), 1);
    // Without a lookup no weapon can be found, so nothing is drawn.
    EXPECT_TRUE(computeArmaments(ship, 100, &modules, true, {}).isEmpty());
}
