/*
 * Checks how a weapon's sprites are stacked into one picture, and which shapes and colour its
 * mount gets. Images come from an in-memory loader, so no files are needed: composing asks for
 * each path, places the images it gets around a shared centre and computes the total size, and
 * rendering then paints the layers with or without the glow. The mount tests call plain functions
 * that turn a type, a slot size and a radius into a list of shapes.
 */
#include "widgets/game_data/weapon_sprite_composite.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage solid(int width, int height, QColor color = Qt::white) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

Weapon compositeWeapon(const char* json) {
    Json map = Json::parse(json);
    map["id"] = "w";
    Weapon weapon = Weapon::fromMap(map);
    weapon.setModVariant(std::nullopt);
    return weapon;
}

// Images by path; anything else is missing.
WeaponImageLoader loaderOf(QHash<QString, QImage> images) {
    // The map is captured by value because the loader outlives this function's argument. An
    // unknown path yields an empty optional, which is how a missing file looks to the composer.
    return [images](const QString& path) -> std::optional<QImage> {
        const auto found = images.constFind(path);
        return found == images.cend() ? std::nullopt : std::optional(*found);
    };
}

TEST(WeaponSpriteCompositeTest, GlowColourFromTheWpnNumbers) {
    struct Case {
        std::vector<double> numbers;
        QColor expected;
    };
    // Fewer than three numbers give plain white. Otherwise each number is rounded and held to 0 to
    // 255: 300 becomes 255, -4 becomes 0, 99.6 becomes 100 and 12.4 becomes 12. A fourth number is
    // the alpha, and without it the colour is opaque.
    const Case cases[] = {
        {{255, 100}, QColor(255, 255, 255, 255)},
        {{255, 100, 0}, QColor(255, 100, 0, 255)},
        {{300, 100, 0, 128}, QColor(255, 100, 0, 128)},
        {{-4, 99.6, 12.4}, QColor(0, 100, 12, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(weaponGlowColor(packNumbers(c.numbers)), c.expected) << c.numbers.size();
    EXPECT_EQ(weaponGlowColor(nullptr), QColor(255, 255, 255));
}

TEST(WeaponSpriteCompositeTest, LayersAreCentredAndMissingImagesLeftOut) {
    const Weapon weapon = compositeWeapon(R"({"turretsprite": "/base.png", "turretundersprite": "/under.png",
        "turretgunsprite": "/missing.png"})");
    const WeaponComposite composite =
        composeWeaponSprite(weapon, loaderOf({{"/base.png", solid(20, 40)}, {"/under.png", solid(30, 10)}}));
    // Three sprites are named but one cannot be loaded, so two layers remain.
    ASSERT_EQ(composite.baseLayers.size(), 2);
    EXPECT_TRUE(composite.glowLayers.isEmpty());
    // The size is the largest extent each way: 30 wide from the under sprite, 40 high from the
    // base.
    EXPECT_EQ(composite.size, QSizeF(30, 40));
    // Both share one centre, in the composite's own pixels.
    EXPECT_EQ(composite.baseLayers[0].position, QPointF(15, 20));
    EXPECT_EQ(composite.baseLayers[1].position, QPointF(15, 20));
    // The under sprite comes first and is painted below the base. Centred at (15, 20) with a size
    // of 30 by 10, it starts at x = 15 - 15 = 0 and y = 20 - 5 = 15.
    EXPECT_EQ(composite.baseLayers[0].bounds(), QRectF(0, 15, 30, 10));
}

TEST(WeaponSpriteCompositeTest, LoadedMissilesFollowWholeOffsetPairs) {
    struct Case {
        const char* offsets;
        int missiles;
    };
    // Two numbers make one missile position and a lone last number is ignored: three numbers give
    // 1 missile, four give 2, one gives none.
    const Case cases[] = {{"[4, 0, 8]", 1}, {"[4, 0, -4, 0]", 2}, {"[4]", 0}};
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"turretsprite": "/base.png", "loadedmissilesprite": "/m.png",
            "renderhints": ["RENDER_LOADED_MISSILES"], "turretoffsets": )") +
                                 c.offsets + "}";
        const WeaponComposite composite = composeWeaponSprite(
            compositeWeapon(json.c_str()), loaderOf({{"/base.png", solid(20, 20)}, {"/m.png", solid(4, 8)}}));
        // The 1 is the base sprite, which is there in each case.
        EXPECT_EQ(composite.baseLayers.size(), 1 + c.missiles) << c.offsets;
    }
    // Without the hint, no missile is drawn.
    const WeaponComposite unhinted = composeWeaponSprite(
        compositeWeapon(R"({"turretsprite": "/base.png", "loadedmissilesprite": "/m.png", "turretoffsets": [4, 0]})"),
        loaderOf({{"/base.png", solid(20, 20)}, {"/m.png", solid(4, 8)}}));
    EXPECT_EQ(unhinted.baseLayers.size(), 1);
}

TEST(WeaponSpriteCompositeTest, ARotatedMissileEnlargesTheComposite) {
    const char* json = R"({"turretsprite": "/base.png", "loadedmissilesprite": "/m.png",
        "renderhints": ["RENDER_LOADED_MISSILES"], "turretoffsets": [0, 0], "turretangleoffsets": [90],
        "loadedmissilecenter": [2, 0]})";
    const WeaponComposite composite =
        composeWeaponSprite(compositeWeapon(json), loaderOf({{"/base.png", solid(10, 10)}, {"/m.png", solid(4, 30)}}));
    ASSERT_EQ(composite.baseLayers.size(), 2);
    // Turned a quarter clockwise about its top centre, the missile reaches 30 to the left.
    EXPECT_NEAR(composite.size.width(), 35, 1e-9);
    EXPECT_NEAR(composite.size.height(), 10, 1e-9);
    const QImage image = renderWeaponComposite(composite, false);
    EXPECT_EQ(image.size(), QSize(35, 10));
    // The base begins at x = 25 here, so something visible in column 1 can only be the missile.
    EXPECT_GT(qAlpha(image.pixel(1, 5)), 0);
}

TEST(WeaponSpriteCompositeTest, GlowIsAddedOnlyWhenAskedAndTinted) {
    const Weapon weapon = compositeWeapon(R"({"turretsprite": "/base.png", "turretglowsprite": "/glow.png",
        "glowcolor": [255, 0, 0]})");
    const WeaponComposite composite = composeWeaponSprite(
        weapon, loaderOf({{"/base.png", solid(10, 10, QColor(0, 0, 255))}, {"/glow.png", solid(10, 10)}}));
    ASSERT_EQ(composite.glowLayers.size(), 1);
    EXPECT_EQ(renderWeaponComposite(composite, false).pixel(5, 5), qRgb(0, 0, 255));
    // Adding is what gives magenta: a red glow painted over the base in the normal way would hide
    // the blue.
    EXPECT_EQ(renderWeaponComposite(composite, true).pixel(5, 5), qRgb(255, 0, 255));

    const WeaponComposite glowOnly = composeWeaponSprite(compositeWeapon(R"({"hardpointglowsprite": "/glow.png"})"),
                                                         loaderOf({{"/glow.png", solid(6, 6)}}));
    EXPECT_TRUE(glowOnly.baseLayers.isEmpty());
    EXPECT_EQ(glowOnly.glowLayers.size(), 1);
    EXPECT_TRUE(glowOnly.isDrawable());
    // A glow without a base counts as drawable, yet rendering returns a null image even when the
    // glow is asked for. Callers have to expect both.
    EXPECT_TRUE(renderWeaponComposite(glowOnly, true).isNull());
}

TEST(WeaponMountShapesTest, ShapesByMountAndSlotSize) {
    using Kind = WeaponMountShape::Kind;
    struct Case {
        const char* type;
        const char* size;
        QList<WeaponMountShape> shapes;
    };
    const double r = 40;
    // With r = 40 the outer shape is 40 for large, 30 for medium and 20 for small. Ballistic and
    // energy mounts add a shape for each smaller size, at half the opacity of the one before: 0.5,
    // 0.25, 0.125. The hybrid's inner square is 0.71 * 40 = 28.4. Unlisted types such as BUILT_IN,
    // and an empty type, give no shapes.
    const Case cases[] = {
        {"UNIVERSAL", "MEDIUM", {{Kind::square, 0.75 * r, 0.35}}},
        {"BALLISTIC",
         "LARGE",
         {{Kind::square, r, 0.5}, {Kind::square, 0.75 * r, 0.25}, {Kind::square, 0.5 * r, 0.125}}},
        {"ENERGY", "MEDIUM", {{Kind::circle, 0.75 * r, 0.5}, {Kind::circle, 0.5 * r, 0.25}}},
        {"MISSILE", "SMALL", {{Kind::diamond, 0.5 * r, 0.5}}},
        {"HYBRID", "LARGE", {{Kind::circle, r, 0.35}, {Kind::square, 0.71 * r, 0.35}}},
        {"COMPOSITE", "SMALL", {{Kind::diamond, 0.5 * r, 0.35}, {Kind::circle, 0.5 * r, 0.35}}},
        {"BUILT_IN", "LARGE", {}},
        {"", "SMALL", {}},
    };
    for (const Case& c : cases) {
        const QList<WeaponMountShape> shapes = weaponMountShapes(QLatin1String(c.type), QLatin1String(c.size), r);
        // Ends the test on a length mismatch, as the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(shapes.size(), c.shapes.size()) << c.type;
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            EXPECT_EQ(shapes[i].kind, c.shapes[i].kind) << c.type;
            EXPECT_NEAR(shapes[i].radius, c.shapes[i].radius, 1e-9) << c.type;
            EXPECT_NEAR(shapes[i].opacity, c.shapes[i].opacity, 1e-9) << c.type;
        }
    }
    EXPECT_EQ(weaponMountColor(QStringLiteral("ENERGY")), QColor(0x46, 0xC8, 0xFF));
    // A type without a colour of its own falls back to white.
    EXPECT_EQ(weaponMountColor(QStringLiteral("SYSTEM")), QColor(Qt::white));
}

TEST(WeaponMountShapesTest, TheOverrideNamesTheMountAndSmallIsTheDefaultSize) {
    const Weapon weapon = compositeWeapon(R"({"mounttype": "ballistic", "mounttypeoverride": "hybrid"})");
    // The override wins over the mount type, and the result is in upper case whatever the data
    // used.
    EXPECT_EQ(weaponMountType(weapon), "HYBRID");
    EXPECT_EQ(weaponSlotSize(weapon), "SMALL");
    // Unlike the size, the mount type has no default and stays empty.
    EXPECT_EQ(weaponMountType(compositeWeapon("{}")), QString());
}

}  // namespace
