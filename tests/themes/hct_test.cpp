/*
 * Checks the conversion of colours to hue, chroma and tone, the palettes that vary the tone of one
 * hue, and the semantic colour groups picked from such palettes. The first tests compare known
 * colours with fixed values; the sweep then solves a colour for a requested hue, chroma and tone
 * and converts it back to see what survived. The semantic tests build on both, checking the
 * generated groups for their tones and for the hues of their seeds.
 */
#include "themes/hct.h"

#include <gtest/gtest.h>

namespace {

// fromRgb ignores the alpha byte and gives an opaque colour.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// Hue, chroma and tone of the sRGB primaries and white, as the Material colour utilities give them.
TEST(HctTest, KnownColoursHaveTheirHueChromaAndTone) {
    const struct {
        QRgb color;
        double hue;
        double chroma;
        double tone;
    } cases[] = {
        {0xffff0000, 27.408, 113.358, 53.233},
        {0xff00ff00, 142.139, 108.410, 87.737},
        {0xff0000ff, 282.788, 87.230, 32.302},
        {0xffffffff, 209.492, 2.869, 100.0},
        {0xff000000, 0.0, 0.0, 0.0},
    };
    // White keeps a chroma of 2.869, and so a hue, while black gives zero for all three. This is
    // why later checks of grey use a chroma limit instead of comparing with zero.
    for (const auto& c : cases) {
        const Hct hct = Hct::fromColor(rgb(c.color));
        EXPECT_NEAR(hct.hue(), c.hue, 0.01) << std::hex << c.color;
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.01) << std::hex << c.color;
        EXPECT_NEAR(hct.tone(), c.tone, 0.01) << std::hex << c.color;
    }
}

TEST(HctTest, TonalPaletteOfBlue) {
    const TonalPalette palette = TonalPalette::fromColor(rgb(0xff0000ff));
    const struct {
        int tone;
        QRgb color;
    } cases[] = {
        {100, 0xffffffff}, {95, 0xfff1efff}, {90, 0xffe0e0ff}, {80, 0xffbec2ff}, {70, 0xff9da3ff},
        {60, 0xff7c84ff},  {50, 0xff5a64ff}, {40, 0xff343dff}, {30, 0xff0000ef}, {20, 0xff0001ac},
        {10, 0xff00006e},  {0, 0xff000000},
    };
    // rgb() reports alpha as ff, so the table's values carry it. Blue itself has tone 32.302 and
    // falls between the rows 0000ef at 30 and 343dff at 40.
    for (const auto& c : cases) EXPECT_EQ(palette.tone(c.tone).rgb(), c.color) << c.tone;
}

}  // namespace

#include "themes/semantic_colors.h"
#include "themes/hct.h"

namespace {

// Every tone solved for a hue and chroma has exactly that tone, and keeps the hue while the
// chroma fits in sRGB.
TEST(HctTest, SolvedColoursHaveTheRequestedTone) {
    for (const double hue : {0.0, 27.4, 90.0, 142.1, 209.5, 282.8, 359.0}) {
        for (const double chroma : {0.0, 8.0, 36.0, 120.0}) {
            for (const int tone : {0, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99, 100}) {
                const QColor color = TonalPalette(hue, chroma).tone(tone);
                EXPECT_NEAR(hct_detail::lstarFromColor(color), tone, 0.5) << hue << ' ' << chroma << ' ' << tone;
                const Hct hct = Hct::fromColor(color);
                // Hue means little close to grey, where one channel step can turn it far, so it is
                // checked for stronger requests at middle tones. Chroma 120 takes part as well:
                // lowering the chroma to fit sRGB must still hold the hue.
                if (chroma >= 36 && tone >= 20 && tone <= 80 && hct.chroma() > 5) {
                    // remainder takes the short way round the circle: a requested 359 that comes
                    // back as 1 differs by -358, which becomes 2.
                    const double hueDelta = std::abs(std::remainder(hct.hue() - hue, 360.0));
                    EXPECT_LT(hueDelta, 4.0) << hue << ' ' << chroma << ' ' << tone;
                }
                if (chroma == 0.0) {
                    EXPECT_TRUE(color.red() == color.green() && color.green() == color.blue());
                }
            }
        }
    }
}

// The expected colours are rows of blue's palette above: light takes tones 40, 100, 90 and 10 for
// colour, on-colour, container and on-container; dark takes 80, 20, 30 and 90.
TEST(SemanticColorsTest, GroupsOfBlueTakeTheToneTableForEachBrightness) {
    const QColor blue(0, 0, 0xFF);
    EXPECT_EQ(generateFromTonalPalette(blue, Brightness::light),
              (SemanticColorGroup{QColor(0x34, 0x3D, 0xFF), QColor(0xFF, 0xFF, 0xFF), QColor(0xE0, 0xE0, 0xFF),
                                  QColor(0x00, 0x00, 0x6E)}));
    EXPECT_EQ(generateFromTonalPalette(blue, Brightness::dark),
              (SemanticColorGroup{QColor(0xBE, 0xC2, 0xFF), QColor(0x00, 0x01, 0xAC), QColor(0x00, 0x00, 0xEF),
                                  QColor(0xE0, 0xE0, 0xFF)}));
}

TEST(SemanticColorsTest, DefaultSeedsGiveTonesOfTheirHuesForBothBrightnesses) {
    const SemanticColors light = generateAllSemanticColors(Brightness::light, {}, {}, {}, {});
    const SemanticColors dark = generateAllSemanticColors(Brightness::dark, {}, {}, {}, {});
    const struct {
        const char* name;
        QColor seed;
        SemanticColorGroup light;
        SemanticColorGroup dark;
    } groups[] = {
        {"success", QColor(0x4C, 0xAF, 0x50), light.success, dark.success},
        {"warning", QColor(0xFD, 0xD8, 0x18), light.warning, dark.warning},
        {"info", QColor(0x21, 0x96, 0xF3), light.info, dark.info},
        {"neutral", QColor(0x9E, 0x9E, 0x9E), light.neutral, dark.neutral},
    };
    for (const auto& g : groups) {
        const Hct seed = Hct::fromColor(g.seed);
        const QColor colors[] = {g.light.color, g.light.onColor,  g.light.container, g.light.onContainer,
                                 g.dark.color,  g.dark.onColor,   g.dark.container,  g.dark.onContainer};
        // In the order of colors: four light tones, then four dark ones.
        const int tones[] = {40, 100, 90, 10, 80, 20, 30, 90};
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(hct_detail::lstarFromColor(colors[i]), tones[i], 0.5) << g.name << ' ' << i;
            const Hct hct = Hct::fromColor(colors[i]);
            // The grey neutral seed has too little chroma for a meaningful hue, so its group is
            // checked for tone alone.
            if (seed.chroma() > 10 && hct.chroma() > 10) {
                EXPECT_LT(std::abs(std::remainder(hct.hue() - seed.hue(), 360.0)), 4.0) << g.name << ' ' << i;
            }
        }
        EXPECT_NE(g.light, g.dark) << g.name;
        EXPECT_EQ(g.light.container, g.dark.onContainer) << g.name;  // tone 90 in both
    }
    // The warning seed's own tone lies near 86, so its dark colour (tone 80) is a pale yellow and
    // its light colour (tone 40) a dark olive, never the seed itself.
    EXPECT_GT(light.warning.color.red(), light.warning.color.blue());
    // Grey seeds stay near grey (CAM16 gives sRGB greys a little chroma).
    EXPECT_LT(Hct::fromColor(light.neutral.color).chroma(), 5.0);
    EXPECT_LT(Hct::fromColor(dark.neutral.container).chroma(), 5.0);
}

TEST(SemanticColorsTest, GivenSeedsReplaceTheDefaults) {
    const QColor blue(0, 0, 0xFF);
    // Seeds fall back one by one: info and warning take blue, while success, passed as nullopt,
    // keeps its default.
    const SemanticColors colors = generateAllSemanticColors(Brightness::dark, blue, std::nullopt, std::nullopt, blue);
    EXPECT_EQ(colors.info, generateFromTonalPalette(blue, Brightness::dark));
    EXPECT_EQ(colors.warning, generateFromTonalPalette(blue, Brightness::dark));
    EXPECT_EQ(colors.success, generateFromTonalPalette(DefaultSemanticSeeds::success(), Brightness::dark));
}

}  // namespace
