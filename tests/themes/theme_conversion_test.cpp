/*
 * Checks how a short theme description becomes a complete set of widget settings. A scheme
 * generated from the primary colour supplies each role the theme leaves unset, and the theme's own
 * colours then replace or shift parts of it. The tests compare the result with that seed scheme
 * and follow it into its outputs: text styles and fonts, the semantic colour extension, the
 * QPalette and the style sheet. The app font is shared state, and the test that changes it sets it
 * again afterwards.
 */
#include "themes/theme_conversion.h"
#include "themes/hct.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Leaves secondary, surface, on-surface, the font family and the seeds unset, so tests see the
// fallbacks unless they assign these fields themselves.
HalyxTheme themeOf(bool dark) {
    HalyxTheme theme;
    theme.id = QStringLiteral("t");
    theme.displayName = QStringLiteral("T");
    theme.isDark = dark;
    theme.primary = QColor(0x10, 0x80, 0xD6);
    theme.surfaceContainer = QColor(0x28, 0x2C, 0x34);
    return theme;
}

TEST(ThemeConversionTest, DarkenAndLightenRoundHalvesAwayFromZeroAndClamp) {
    // The percentage is taken of 255 and added to or subtracted from each channel as a flat
    // amount; it does not scale the channel. 5 percent is 12.75, so 13: 0xFC becomes 0xEF when
    // darkened, and lightened it passes 255 and stops at 0xFF. The last row reaches both limits
    // with a step of 20: 0x05 darkens to 0 and 0xFA lightens to 0xFF.
    const struct {
        QColor color;
        double percent;
        QColor darker;
        QColor lighter;
    } cases[] = {
        {QColor(0xFC, 0x63, 0x00), 5, QColor(0xEF, 0x56, 0x00), QColor(0xFF, 0x70, 0x0D)},  // 12.75 -> 13
        {QColor(0x28, 0x2C, 0x34), 15, QColor(0x02, 0x06, 0x0E), QColor(0x4E, 0x52, 0x5A)},  // 38.25 -> 38
        {QColor(0x28, 0x2C, 0x34), 10, QColor(0x0E, 0x12, 0x1A), QColor(0x42, 0x46, 0x4E)},  // 25.5 -> 26
        {QColor(0x05, 0xFA, 0x80), 8, QColor(0x00, 0xE6, 0x6C), QColor(0x19, 0xFF, 0x94)},   // 20.4 -> 20
    };
    for (const auto& c : cases) {
        EXPECT_EQ(darken(c.color, c.percent), c.darker) << c.percent;
        EXPECT_EQ(lighten(c.color, c.percent), c.lighter) << c.percent;
    }
    // The shift leaves alpha alone.
    EXPECT_EQ(darken(QColor(100, 100, 100, 77), 5).alpha(), 77);
}

TEST(ThemeConversionTest, DarkConversionSetsSurfaceLevelsFromSurfaceContainer) {
    HalyxTheme theme = themeOf(true);
    const HalyxThemeData data = convertToThemeData(theme, AppFont::roboto);
    // The reference for whatever the theme does not set; it must use the same primary and
    // brightness as the conversion.
    const HalyxColorScheme seed = HalyxColorScheme::fromSeed(theme.primary, Brightness::dark);
    const HalyxColorScheme& s = data.colorScheme;
    EXPECT_EQ(data.brightness, Brightness::dark);
    EXPECT_EQ(s.primary, theme.primary);
    EXPECT_EQ(s.secondary, seed.secondary);
    EXPECT_EQ(s.surface, seed.surface);
    // The levels spread around the theme's container 282C34: 02060E, 1B1F27, 353941 and 42464E
    // from lowest to high. The scheme's surfaceContainer is therefore not the theme's colour of
    // that name but a lighter one.
    EXPECT_EQ(s.surfaceContainerLowest, darken(*theme.surfaceContainer, 15));
    EXPECT_EQ(s.surfaceContainerLow, darken(*theme.surfaceContainer, 5));
    EXPECT_EQ(s.surfaceContainer, lighten(*theme.surfaceContainer, 5));
    EXPECT_EQ(s.surfaceContainerHigh, lighten(*theme.surfaceContainer, 10));
    EXPECT_EQ(s.surfaceContainerHighest, seed.surfaceContainerHighest);  // kept: the theme has no surface
    // Error is a fixed orange that does not depend on the primary, and its container is the same
    // orange darkened by 5 percent, as in the first row of the rounding table.
    EXPECT_EQ(s.error, QColor(0xFC, 0x63, 0x00));
    EXPECT_EQ(s.errorContainer, QColor(0xEF, 0x56, 0x00));
    EXPECT_EQ(s.onErrorContainer, seed.onErrorContainer);
    // Window, dialogs, cards and app bar take the theme's container unshifted, unlike the scheme's
    // role.
    EXPECT_EQ(data.windowBackgroundColor, *theme.surfaceContainer);
    EXPECT_EQ(data.dialogBackgroundColor, *theme.surfaceContainer);
    EXPECT_EQ(data.cardTheme, (CardThemeData{*theme.surfaceContainer, 4.0, QColor(Qt::transparent)}));
    EXPECT_EQ(data.appBarTheme.backgroundColor, *theme.surfaceContainer);
    EXPECT_EQ(data.iconColor, s.onSurfaceVariant);
    // Compared with the seed's container, not with the lightened one in the converted scheme.
    EXPECT_EQ(data.elevatedButtonTheme.backgroundColor, seed.surfaceContainer);
    EXPECT_EQ(data.floatingActionButtonTheme, (FloatingActionButtonThemeData{theme.primary, seed.surface}));
    EXPECT_EQ(data.checkboxTheme.checkColor, QColor(Qt::transparent));
    EXPECT_EQ(data.sliderTheme, (SliderThemeData{false, QSizeF(4, 20), 0.0, 4.0}));
    EXPECT_EQ(data.progressIndicatorTheme, (ProgressIndicatorThemeData{false, QColor(Qt::transparent), 0.0}));
    // Default values here mean that the conversion sets nothing for these controls; the rainbow
    // accent and the light theme do.
    EXPECT_EQ(data.scrollbarTheme, ScrollbarThemeData{});
    EXPECT_EQ(data.tabBarTheme, TabBarThemeData{});
    EXPECT_EQ(data.textTheme.style(TextStyleRole::bodyMedium).pixelSize, 16);

    // With a surface, the highest level is that surface.
    theme.surface = QColor(0x04, 0x21, 0x38);
    const HalyxThemeData withSurface = convertToThemeData(theme, AppFont::roboto);
    EXPECT_EQ(withSurface.colorScheme.surface, *theme.surface);
    EXPECT_EQ(withSurface.colorScheme.surfaceContainerHighest, *theme.surface);
}

TEST(ThemeConversionTest, OutlinedButtonsDifferBetweenLightAndDark) {
    const HalyxTheme dark = themeOf(true);
    const HalyxThemeData darkData = convertToThemeData(dark, AppFont::roboto);
    const HalyxColorScheme darkSeed = HalyxColorScheme::fromSeed(dark.primary, Brightness::dark);
    QColor iconColor = darkSeed.onSurface;
    // 204 is 80 percent of 255.
    iconColor.setAlpha(204);
    // lerpColor's last argument is the share of the second colour. At 0.7 the dark border lies
    // nearer the container: red goes from 16 towards 40 and lands near 33. The light border at 0.2
    // stays close to the primary, with red near 21.
    EXPECT_EQ(darkData.outlinedButtonTheme,
              (OutlinedButtonThemeData{lerpColor(dark.primary, *dark.surfaceContainer, 0.7), iconColor, darkSeed.onSurface}));

    const HalyxTheme light = themeOf(false);
    const HalyxThemeData lightData = convertToThemeData(light, AppFont::roboto);
    // Light themes set the border alone and leave the icon and text colours unset.
    EXPECT_EQ(lightData.outlinedButtonTheme,
              (OutlinedButtonThemeData{lerpColor(light.primary, *light.surfaceContainer, 0.2), std::nullopt, std::nullopt}));
}

TEST(ThemeConversionTest, LightConversionOwnSettings) {
    HalyxTheme theme = themeOf(false);
    theme.secondary = QColor(0x2B, 0xE3, 0x94);
    const HalyxThemeData data = convertToThemeData(theme, AppFont::roboto);
    const HalyxColorScheme& s = data.colorScheme;
    EXPECT_EQ(data.brightness, Brightness::light);
    EXPECT_EQ(s.brightness, Brightness::light);
    EXPECT_EQ(s.primary, theme.primary);
    EXPECT_EQ(s.secondary, *theme.secondary);
    EXPECT_EQ(s.surfaceContainerLow, darken(*theme.surfaceContainer, 5));
    QColor icon = s.onSurface;
    // 70 percent of 255 is 178.5, rounded up to 179. Dark themes use onSurfaceVariant for icons
    // instead.
    icon.setAlpha(179);
    EXPECT_EQ(data.iconColor, icon);
    EXPECT_EQ(data.tabBarTheme, (TabBarThemeData{s.onSurface, s.onSurfaceVariant}));
    EXPECT_EQ(data.textTheme.style(TextStyleRole::bodyMedium).pixelSize, 16);
    // Light seed schemes are light: the seed-derived surface is near white.
    EXPECT_GT(HalyxColorScheme::fromSeed(theme.primary, Brightness::light).surface.lightness(), 240);
    EXPECT_LT(HalyxColorScheme::fromSeed(theme.primary, Brightness::dark).surface.lightness(), 30);
}

TEST(ThemeConversionTest, OnSurfaceVariantFollowsTheThemesOnSurfaceAndSurface) {
    HalyxTheme theme = themeOf(true);
    const QColor seedVariant = HalyxColorScheme::fromSeed(theme.primary, Brightness::dark).onSurfaceVariant;
    EXPECT_EQ(convertToThemeData(theme, AppFont::roboto).colorScheme.onSurfaceVariant, seedVariant);

    theme.onSurface = QColor(200, 200, 200);
    // With on-surface alone there is nothing to mix it with, so it is used as it stands.
    EXPECT_EQ(convertToThemeData(theme, AppFont::roboto).colorScheme.onSurfaceVariant, QColor(200, 200, 200));
    EXPECT_EQ(convertToThemeData(theme, AppFont::roboto).colorScheme.onErrorContainer, QColor(200, 200, 200));

    theme.surface = QColor(0, 0, 100);
    // With both colours set, the variant lies halfway between them: 200 and 0 give 100, and for
    // blue 200 and 100 give 150.
    EXPECT_EQ(convertToThemeData(theme, AppFont::roboto).colorScheme.onSurfaceVariant, QColor(100, 100, 150));
}

TEST(ThemeConversionTest, FontChoiceAndTheThemesFontFamily) {
    HalyxTheme theme = themeOf(true);
    theme.fontFamily = QStringLiteral("Comic Sans MS");
    // The theme's family replaces Roboto alone. Another named font wins over the theme, and the
    // system choice names no family at all, even when the theme has one.
    const struct {
        AppFont font;
        std::optional<QString> family;
    } cases[] = {
        {AppFont::system, std::nullopt},
        {AppFont::roboto, QStringLiteral("Comic Sans MS")},
        {AppFont::inter, QStringLiteral("Inter")},
        {AppFont::openSans, QStringLiteral("Open Sans")},
        {AppFont::comicSans, QStringLiteral("Comic Relief")},
    };
    const HalyxTextTheme material = HalyxTextTheme::material();
    for (const auto& c : cases) {
        const HalyxThemeData data = convertToThemeData(theme, c.font);
        for (int i = 0; i < textStyleRoleCount; ++i) {
            // The cast relies on the roles being numbered from 0 without gaps.
            const auto role = static_cast<TextStyleRole>(i);
            EXPECT_EQ(data.textTheme.style(role).family, c.family) << static_cast<int>(c.font) << ' ' << i;
            // The conversion sets bodyMedium to 16 pixels itself, so this role is left out of the
            // comparison with the material sizes.
            if (role != TextStyleRole::bodyMedium) {
                EXPECT_EQ(data.textTheme.style(role).pixelSize, material.style(role).pixelSize);
                EXPECT_EQ(data.textTheme.style(role).weight, material.style(role).weight);
            }
        }
    }
    theme.fontFamily.reset();
    EXPECT_EQ(convertToThemeData(theme, AppFont::roboto).textTheme.style(TextStyleRole::labelSmall).family,
              QStringLiteral("Roboto"));

    // The overload without a font argument reads the application-wide choice. It is set to roboto
    // again below so that inter does not carry over into later tests.
    setCurrentAppFont(AppFont::inter);
    EXPECT_EQ(convertToThemeData(theme).textTheme.style(TextStyleRole::titleLarge).family, QStringLiteral("Inter"));
    setCurrentAppFont(AppFont::roboto);

    const QFont font = convertToThemeData(theme, AppFont::openSans).textTheme.style(TextStyleRole::bodyMedium).toFont(QFont());
    // The named family first; Chinese characters from the Simplified Chinese face after it.
    EXPECT_EQ(font.families(), (QStringList{QStringLiteral("Open Sans"), QStringLiteral("Noto Sans CJK SC")}));
    EXPECT_EQ(font.pixelSize(), 16);
}

// Without a family of its own a style keeps the platform's and still names the Chinese face
// after it, once, as a style built on another style's font does.
TEST(ThemeConversionTest, EveryStyleNamesTheSimplifiedChineseFaceAfterItsOwnFamily) {
    QFont platform;
    platform.setFamilies({QStringLiteral("DejaVu Sans")});
    const HalyxTextStyle plain{std::nullopt, 14, 400, 0};
    const QFont once = plain.toFont(platform);
    EXPECT_EQ(once.families(), (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")}));
    // Feeding the result back in must change nothing, or the Chinese face would be added again
    // with each derived font.
    EXPECT_EQ(plain.toFont(once).families(), once.families());
}

TEST(ThemeConversionTest, RainbowAccentColoursTheScrollbars) {
    HalyxTheme theme = themeOf(true);
    theme.rainbowAccent = true;
    const HalyxThemeData data = convertToThemeData(theme, AppFont::roboto);
    QColor hovered = theme.primary;
    hovered.setAlpha(179);
    EXPECT_EQ(data.scrollbarTheme, (ScrollbarThemeData{theme.primary, hovered}));
    EXPECT_TRUE(data.extension.rainbowAccent);
    // The pressed handle is the opaque primary: 0x10, 0x80 and 0xD6 are 16, 128 and 214. The
    // hovered one has 70 percent alpha.
    EXPECT_TRUE(data.styleSheet().contains(QStringLiteral("QScrollBar::handle:pressed { background-color: rgba(16, 128, 214, 255); }")))
        << data.styleSheet().toStdString();
    // Without the accent no scrollbar rule may appear, since any such rule would make Qt draw the
    // bars from the style sheet instead of natively.
    EXPECT_FALSE(convertToThemeData(themeOf(true), AppFont::roboto).styleSheet().contains(QStringLiteral("QScrollBar")));
}

TEST(ThemeConversionTest, ExtensionCarriesTheGroupsOfTheConvertedBrightness) {
    HalyxTheme theme = themeOf(true);
    // Blue as warning seed makes the expected colours rows of its tonal palette: BEC2FF at tone 80
    // for dark and 343DFF at tone 40 for light. Success has no seed here and so uses its default
    // green.
    theme.warningSeed = QColor(0, 0, 0xFF);
    theme.appNameOverride = QStringLiteral("Renamed");
    const HalyxThemeData dark = convertToThemeData(theme, AppFont::roboto);
    EXPECT_EQ(dark.extension, HalyxThemeExtension::build(theme, Brightness::dark));
    EXPECT_EQ(dark.extension.warning, QColor(0xBE, 0xC2, 0xFF));
    EXPECT_EQ(dark.extension.appNameOverride, QStringLiteral("Renamed"));
    // Flipping isDark is enough to switch the groups; the seeds stay the same.
    theme.isDark = false;
    const HalyxThemeData light = convertToThemeData(theme, AppFont::roboto);
    EXPECT_EQ(light.extension.warning, QColor(0x34, 0x3D, 0xFF));
    EXPECT_EQ(light.extension.successGroup(), generateFromTonalPalette(QColor(0x4C, 0xAF, 0x50), Brightness::light));
    EXPECT_NE(light.extension.successGroup(), dark.extension.successGroup());
}

TEST(ThemeConversionTest, PaletteUsesTheSchemeAndDimsDisabledContent) {
    HalyxTheme theme = themeOf(true);
    theme.surface = QColor(0x04, 0x21, 0x38);
    theme.onSurface = QColor(0xEE, 0xEE, 0xEE);
    const HalyxThemeData data = convertToThemeData(theme, AppFont::roboto);
    const QPalette palette = data.palette();
    // Window takes the container colour and Base the surface, so the background of text fields and
    // lists differs from that of the window around them.
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), *theme.surfaceContainer);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), *theme.surface);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), *theme.onSurface);
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight), theme.primary);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::HighlightedText), data.colorScheme.onPrimary);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::BrightText), QColor(0xFC, 0x63, 0x00));
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    // Disabled text keeps its colour and loses opacity: 97 is 38 percent of 255. rgb() ignores
    // alpha, so the two parts are compared separately.
    EXPECT_EQ(disabled.rgb(), theme.onSurface->rgb());
    EXPECT_EQ(disabled.alpha(), 97);
    // A disabled button's container is the enabled one with 12 % of on-surface over it, and
    // opaque: the style shades it into a gradient, where a translucent colour drew a white box.
    const QColor enabledButton = palette.color(QPalette::Active, QPalette::Button);
    const QColor disabledButton = palette.color(QPalette::Disabled, QPalette::Button);
    EXPECT_EQ(disabledButton.alpha(), 255);
    EXPECT_EQ(disabledButton, lerpColor(enabledButton, *theme.onSurface, 0.12));
}

TEST(ThemeConversionTest, LowContrastCardsUseALighterSurface) {
    HalyxTheme theme = themeOf(true);
    theme.surface = QColor(0x04, 0x21, 0x38);
    const HalyxThemeData data = convertToThemeData(theme, AppFont::roboto);
    const HalyxThemeData cards = data.lowContrastCardTheme();
    // The card colour now comes from surface instead of the container: each channel of 042138
    // rises by 20, giving 18354C, the same step as lightening by 8 percent. Elevation and scheme
    // are carried over unchanged.
    EXPECT_EQ(cards.cardTheme.color, QColor(0x18, 0x35, 0x4C));
    EXPECT_EQ(cards.cardTheme.elevation, data.cardTheme.elevation);
    EXPECT_EQ(cards.colorScheme, data.colorScheme);
    EXPECT_TRUE(cards.styleSheet().contains(QStringLiteral("HalyxCard { background-color: rgba(24, 53, 76, 255);")))
        << cards.styleSheet().toStdString();
}

TEST(ThemeConversionTest, StyleSheetCarriesTheControlSettings) {
    const HalyxTheme light = themeOf(false);
    const QString sheet = convertToThemeData(light, AppFont::roboto).styleSheet();
    // Computed as in the outlined button test, then written into the rule in decimal.
    const QColor border = lerpColor(light.primary, *light.surfaceContainer, 0.2);
    EXPECT_TRUE(sheet.contains(QStringLiteral("border: 1px solid rgba(%1, %2, %3, 255);")
                                   .arg(border.red()).arg(border.green()).arg(border.blue())))
        << sheet.toStdString();
    // The handle is 20 pixels high on a 4 pixel groove. The negative margin of (4 - 20) / 2 = -8
    // lets it reach 8 pixels beyond the groove above and below; it has to change whenever either
    // height does.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QSlider::handle:horizontal { width: 4px; height: 20px; margin: -8px 0;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QSlider::groove:horizontal { height: 4px;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QTabBar::tab:selected")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("image: none;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QToolBar, QMenuBar { background-color: rgba(40, 44, 52, 255); }")));
    // Dark themes keep their tab bars as the toolkit draws them.
    EXPECT_FALSE(convertToThemeData(themeOf(true), AppFont::roboto).styleSheet().contains(QStringLiteral("QTabBar")));
}

TEST(ThemeConversionTest, SeedSchemeOfBlueUsesItsTonalPalettes) {
    // Blue's hue at chroma 36 / 16 / 6: the roles take their tones.
    const HalyxColorScheme dark = HalyxColorScheme::fromSeed(QColor(0, 0, 0xFF), Brightness::dark);
    const HalyxColorScheme light = HalyxColorScheme::fromSeed(QColor(0, 0, 0xFF), Brightness::light);
    // About 282.8 degrees, so the tertiary hue, 60 further on, is about 342.8. fmod brings the sum
    // back below 360 for a seed hue of 300 or more.
    const double blueHue = Hct::fromColor(QColor(0, 0, 0xFF)).hue();
    const struct {
        QColor color;
        double hue;
        double chroma;
        double tone;
    } roles[] = {
        {light.primary, blueHue, 36, 40},    {dark.primary, blueHue, 36, 80},
        {light.secondary, blueHue, 16, 40},  {dark.secondaryContainer, blueHue, 16, 30},
        {light.tertiary, std::fmod(blueHue + 60, 360), 24, 40},
        {light.surface, blueHue, 6, 98},     {dark.surfaceContainerHighest, blueHue, 6, 22},
        {light.onSurfaceVariant, blueHue, 8, 30},
    };
    for (const auto& r : roles) {
        const Hct hct = Hct::fromColor(r.color);
        // Rounding to 8-bit channels moves these pale colours more than strong ones: at chroma 6 a
        // single channel step is a large part of the whole, hence the wide limits for chroma and
        // hue.
        EXPECT_NEAR(hct.tone(), r.tone, 0.5) << r.tone;
        EXPECT_NEAR(hct.chroma(), r.chroma, 2.0) << r.tone;
        EXPECT_LT(std::abs(std::remainder(hct.hue() - r.hue, 360.0)), 6.0) << r.tone;
    }
    EXPECT_EQ(light.onPrimary, QColor(255, 255, 255));
    EXPECT_EQ(dark.shadow, QColor(0, 0, 0));
    EXPECT_EQ(light.surfaceContainerLowest, QColor(255, 255, 255));
    EXPECT_EQ(light.surfaceTint, light.primary);
    // A dark scheme's inverse primary is the light scheme's primary, tone 40 of the same palette.
    EXPECT_EQ(dark.inversePrimary, light.primary);
    // The seed scheme's error comes from a palette with a fixed hue and chroma, whatever the seed.
    // Converted themes replace it with their own orange.
    EXPECT_EQ(light.error, TonalPalette(25.0, 84.0).tone(40));
}

}  // namespace
