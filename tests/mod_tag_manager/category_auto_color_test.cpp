#include "mod_tag_manager/category_auto_color.h"

#include "mod_tag_manager/category_manager.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

QList<Category> coloured(const QList<QRgb>& colors) {
    QList<Category> categories;
    for (const QRgb color : colors) {
        Category category;
        category.id = QString::number(color, 16);
        category.color = QColor::fromRgba(color);
        categories.append(category);
    }
    return categories;
}

}  // namespace

TEST(CategoryAutoColor, TakesTheFirstPaletteColourNoUsedHueComesNear) {
    EXPECT_EQ(pickAutoColor({}).rgba(), 0xFF4CAF50U);
    // Categories without a colour count as none.
    EXPECT_EQ(pickAutoColor({Category{}}).rgba(), 0xFF4CAF50U);
    // Green (hue 122.4) is near a darker green in use (122.5); blue (hue 207) is not.
    EXPECT_EQ(pickAutoColor(coloured({0xFF43A047})).rgba(), 0xFF2196F3U);
    // Light green (hue 87.8) is 34.6 degrees away: not near.
    EXPECT_EQ(pickAutoColor(coloured({0xFF8BC34A})).rgba(), 0xFF4CAF50U);
}

TEST(CategoryAutoColor, WithTheBuiltInsUnchangedTakesTheMiddleOfTheWidestHueGap) {
    const ScopedAppLanguage language(QLocale::English);
    const QColor picked = pickAutoColor(CategoryManagerNotifier::defaultCategories());
    // The gap between 0xFF4CAF50 (hue 122.4) and 0xFF009688 (hue 174.4).
    const double expectedHue =
        (categoryColorHue(QColor::fromRgba(0xFF4CAF50)) + categoryColorHue(QColor::fromRgba(0xFF009688))) / 2;
    EXPECT_NEAR(expectedHue, 148.4, 0.05);
    EXPECT_NEAR(categoryColorHue(picked), expectedHue, 0.5);
    EXPECT_NEAR(picked.hslSaturationF(), 0.55, 0.01);
    EXPECT_NEAR(picked.lightnessF(), 0.55, 0.01);
    EXPECT_EQ(picked.alpha(), 255);
    // As stored: reads back equal from its ARGB number.
    EXPECT_EQ(QColor::fromRgba(picked.rgba()), picked);
}

TEST(CategoryAutoColor, GreyCountsAsHueZeroAndBlocksTheColoursNearRed) {
    const QColor grey = QColor::fromRgba(0xFF9E9E9E);
    EXPECT_EQ(categoryColorHue(grey), 0.0);
    for (const QRgb nearRed : {0xFFFF5722U, 0xFFE91E63U, 0xFF795548U}) {
        EXPECT_LT(categoryColorDistance(grey, QColor::fromRgba(nearRed)), 30.0) << std::hex << nearRed;
    }
    // Every other palette colour in use: 0xFFE91E63 is free until grey comes in, then none is.
    QList<QRgb> others;
    for (const QRgb color : categoryAutoColorPalette()) {
        if (color != 0xFFFF5722U && color != 0xFFE91E63U && color != 0xFF795548U) others.append(color);
    }
    EXPECT_EQ(pickAutoColor(coloured(others)).rgba(), 0xFFE91E63U);
    const QColor withGrey = pickAutoColor(coloured(others + QList<QRgb>{0xFF9E9E9EU}));
    EXPECT_FALSE(categoryAutoColorPalette().contains(withGrey.rgba()));
    EXPECT_NEAR(withGrey.hslSaturationF(), 0.55, 0.01);
}

TEST(CategoryAutoColor, HueGapsWrapAroundAndTiesGoToTheLowerHue) {
    // One hue: the whole circle is its gap, the opposite hue wins.
    EXPECT_NEAR(categoryColorHue(pickByHueGap({QColor::fromRgba(0xFFFF0000)})), 180.0, 0.5);
    // Red and green leave 120 to green-to-blue-and-back (240) on the wrapped side.
    EXPECT_NEAR(categoryColorHue(pickByHueGap({QColor::fromRgba(0xFF00FF00), QColor::fromRgba(0xFFFF0000)})), 240.0,
                0.5);
    // Three equal gaps: the first from the lowest hue.
    EXPECT_NEAR(categoryColorHue(pickByHueGap({QColor::fromRgba(0xFF0000FF), QColor::fromRgba(0xFF00FF00),
                                              QColor::fromRgba(0xFFFF0000)})),
                60.0, 0.5);
    EXPECT_NEAR(categoryColorDistance(QColor::fromRgba(0xFFFF0000), QColor::fromRgba(0xFFFF00FF)), 60.0, 1e-9);
}
