/*
 * Checks which colours of a theme the tooltip functions choose for background, border and text,
 * and what they choose when a colour of the scheme is not set. The themes are built from one seed
 * colour, and expected values are taken from the same scheme, so the tests check the choice and
 * not the colour values.
 */
#include "themes/tooltip_colors.h"

#include <gtest/gtest.h>

namespace {

HalyxThemeData themeOf(Brightness brightness) {
    HalyxThemeData theme;
    theme.brightness = brightness;
    theme.colorScheme = HalyxColorScheme::fromSeed(QColor(0x10, 0x80, 0xD6), brightness);
    // The card colour is set by hand, so it can be told apart from the colours derived from the
    // seed.
    theme.cardColor = QColor(0x22, 0x33, 0x44);
    return theme;
}

}  // namespace

TEST(TooltipColorsTest, PlainFrameIsTheCardWithASecondaryBorder) {
    const HalyxThemeData theme = themeOf(Brightness::dark);
    const TooltipFrameColors colors = tooltipFrameColors(theme);
    EXPECT_EQ(colors.background, theme.cardColor);
    EXPECT_EQ(colors.border, theme.colorScheme.secondary);
    EXPECT_FALSE(colors.text);
}

TEST(TooltipColorsTest, GameStyleFrameIsTranslucentWithTextReadableOnIt) {
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        const HalyxThemeData theme = themeOf(brightness);
        const TooltipFrameColors colors = starsectorTooltipColors(theme);
        // QColor::rgb() leaves the alpha out, so colour and transparency are checked separately.
        // An alpha of 230 out of 255 is about 90 percent.
        EXPECT_EQ(colors.background.rgb(), theme.colorScheme.surfaceContainerLowest.rgb());
        EXPECT_EQ(colors.background.alpha(), 230);
        EXPECT_EQ(colors.border.rgb(), theme.colorScheme.secondary.rgb());
        EXPECT_EQ(colors.border.alpha(), 150);
        ASSERT_TRUE(colors.text);
        EXPECT_EQ(*colors.text, brightness == Brightness::light ? theme.colorScheme.onInverseSurface
                                                                : theme.colorScheme.onSurface);
    }

    // A scheme without the lowest container or on-inverse-surface falls back to its surface.
    HalyxThemeData sparse = themeOf(Brightness::light);
    // A default QColor is invalid, which is how a missing scheme colour is expressed here.
    sparse.colorScheme.surfaceContainerLowest = QColor();
    sparse.colorScheme.onInverseSurface = QColor();
    const TooltipFrameColors colors = starsectorTooltipColors(sparse);
    EXPECT_EQ(colors.background.rgb(), sparse.colorScheme.surface.rgb());
    EXPECT_EQ(colors.background.alpha(), 230);
    EXPECT_EQ(*colors.text, sparse.colorScheme.surface);
}

TEST(TooltipColorsTest, WarningLevelsColourTextAndBorder) {
    HalyxColorScheme scheme = themeOf(Brightness::dark).colorScheme;
    EXPECT_FALSE(tooltipWarningTextColor(TooltipWarningLevel::none));
    // The value is in the order alpha, red, green, blue; the leading FF means fully opaque.
    EXPECT_EQ(tooltipWarningTextColor(TooltipWarningLevel::warning)->rgba(), 0xFFFDD418u);
    EXPECT_EQ(tooltipWarningTextColor(TooltipWarningLevel::error)->rgba(), 0xFFFC6300u);

    EXPECT_FALSE(tooltipWarningBorderColor(scheme, TooltipWarningLevel::none));
    const QColor border = *tooltipWarningBorderColor(scheme, TooltipWarningLevel::error);
    EXPECT_EQ(border.rgb(), scheme.onSecondaryContainer.rgb());
    // QColor keeps the alpha as a rounded integer, so half is compared with a tolerance.
    EXPECT_NEAR(border.alphaF(), 0.5, 0.01);
    scheme.onSecondaryContainer = QColor();
    EXPECT_EQ(tooltipWarningBorderColor(scheme, TooltipWarningLevel::warning)->rgb(), scheme.onSecondary.rgb());
}
