/*
 * Covers writing colours as hex text and deriving a ten-shade swatch from one base colour.
 */
#include "utils/color_utils.h"

#include <gtest/gtest.h>

TEST(Colors, ToHex) {
    struct Case {
        QColor color;
        bool leadingHashSign;
        QString expected;
    };
    const Case cases[] = {
        {QColor(255, 0, 0), true, "#ffff0000"},
        {QColor(255, 0, 0), false, "ffff0000"},
        {QColor(1, 2, 3, 4), true, "#04010203"},
        {QColor(0, 0, 0, 0), true, "#00000000"},
    };
    // Alpha comes first and each channel takes two lowercase digits, so (1, 2, 3) with alpha 4
    // gives 04010203.
    for (const Case& c : cases) EXPECT_EQ(toHex(c.color, c.leadingHashSign), c.expected);
}

TEST(Colors, MaterialSwatchLightensBelow500AndDarkensAbove) {
    // Alpha 10 shows that primary keeps the base as given while the shades turn opaque. At 50, red
    // becomes 100 + 0.45 * 155 = 169.75, rounded to 170; at 900 it becomes 100 * 0.6 = 60.
    const QColor base(100, 0, 255, 10);
    const MaterialColor swatch = createMaterialColor(base);
    EXPECT_EQ(swatch.primary, base);
    EXPECT_EQ(swatch.shades.keys(), (QList<int>{50, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
    // 50: strength 0.05, each channel moves 45% of the way to white.
    EXPECT_EQ(swatch.shades.value(50), QColor(170, 115, 255));
    // 500 is the colour itself, made opaque.
    EXPECT_EQ(swatch.shades.value(500), QColor(100, 0, 255));
    // 900: each channel loses 40% of itself.
    EXPECT_EQ(swatch.shades.value(900), QColor(60, 0, 153));
    for (const QColor& shade : swatch.shades) EXPECT_EQ(shade.alpha(), 255);
}
