/*
 * Follows a mod icon's colours from pixels to a theme. Small images drawn in memory are reduced to
 * counted swatches and named target colours; hand-made palettes are then mapped onto a theme, with
 * a colour scheme filling what the palette lacks. The last tests run the asynchronous path from an
 * icon file and look at the cache, which is keyed by the icon's path and outlives the file.
 */
#include "themes/palette_theme.h"

#include "l10n/app_localizations.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// 100 pixels wide: 60 columns dark blue, 25 green, 15 grey-blue, over a transparent top row.
QImage threeColourIcon() {
    // The format needs an alpha channel for the transparent row, and the fill is required because
    // a new QImage holds uninitialised pixels.
    QImage image(100, 11, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 1; y < 11; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QColor color = x < 60 ? QColor(0x18, 0x28, 0x58) : x < 85 ? QColor(0x30, 0xC0, 0x50) : QColor(0x88, 0x98, 0xA8);
            image.setPixelColor(x, y, color);
        }
    }
    return image;
}

TEST(PaletteExtractionTest, FewColoursBecomeSwatchesAndFillTheirTargets) {
    const ColorPalette palette = extractPalette(threeColourIcon());
    ASSERT_EQ(palette.swatches.size(), 3);
    // Populations are pixel counts: 60 columns by 10 painted rows give 600. The 100 transparent
    // pixels of the top row are counted nowhere.
    EXPECT_EQ(palette.swatches[0], (PaletteSwatch{QColor(0x18, 0x28, 0x58), 600}));
    EXPECT_EQ(palette.swatches[1], (PaletteSwatch{QColor(0x30, 0xC0, 0x50), 250}));
    EXPECT_EQ(palette.swatches[2], (PaletteSwatch{QColor(0x88, 0x98, 0xA8), 150}));
    EXPECT_EQ(palette.dominantColor, QColor(0x18, 0x28, 0x58));
    // The dominant colour is not a target of its own, so it can fill one as well. In HSL the three
    // colours have lightness of about 0.22, 0.47 and 0.60 and saturation of about 0.57, 0.60 and
    // 0.16, in line with dark vibrant, vibrant and light muted.
    EXPECT_EQ(palette.darkVibrantColor, QColor(0x18, 0x28, 0x58));
    EXPECT_EQ(palette.vibrantColor, QColor(0x30, 0xC0, 0x50));
    EXPECT_EQ(palette.lightMutedColor, QColor(0x88, 0x98, 0xA8));
    // Each colour serves one target only.
    EXPECT_EQ(palette.mutedColor, std::nullopt);
    EXPECT_EQ(palette.lightVibrantColor, std::nullopt);
    EXPECT_EQ(palette.darkMutedColor, std::nullopt);
}

TEST(PaletteExtractionTest, BlackWhiteSkinTonesAndTransparencyAreLeftOut) {
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(0, 0, 0));
    image.setPixelColor(1, 0, QColor(255, 255, 255));
    image.setPixelColor(2, 0, QColor(0xE0, 0xA0, 0x80));  // a skin tone: hue 20, saturation 0.6
    // The same green is accepted in the icon above, so here its alpha of 40 is what excludes it.
    image.setPixelColor(3, 0, QColor(0x30, 0xC0, 0x50, 40));
    const ColorPalette palette = extractPalette(image);
    EXPECT_FALSE(palette.hasColors());
    EXPECT_EQ(palette.dominantColor, std::nullopt);
}

TEST(PaletteExtractionTest, ManyColoursAreCutDownToTheMaximum) {
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        // Red follows x and green follows y, so all 4096 pixels differ and the image far exceeds
        // either maximum. The factor 4 keeps both channels in range: 63 * 4 is 252.
        for (int x = 0; x < 64; ++x) image.setPixelColor(x, y, QColor(x * 4, 255 - y * 4, (x * y) % 256));
    }
    for (const int maximum : {16, 5}) {
        const ColorPalette palette = extractPalette(image, maximum);
        EXPECT_GT(palette.swatches.size(), 1);
        EXPECT_LE(palette.swatches.size(), maximum);
        int population = 0;
        for (int i = 0; i < palette.swatches.size(); ++i) {
            population += palette.swatches[i].population;
            if (i > 0) {
                EXPECT_GE(palette.swatches[i - 1].population, palette.swatches[i].population);
            }
        }
        // An upper bound, since pixels near black, white or skin tones may be left out of the
        // count.
        EXPECT_LE(population, 64 * 64);
        EXPECT_EQ(palette.dominantColor, palette.swatches[0].color);
    }
}

HalyxColorScheme currentScheme() { return HalyxColorScheme::fromSeed(QColor(0x49, 0xFC, 0xFF), Brightness::dark); }

TEST(PaletteThemeTest, PaletteColoursFillTheThemeWithFallbacks) {
    AppLocalizationsSync::resetForTests();
    // Loading English pins the language in which displayName is compared below, whatever an
    // earlier test had loaded.
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
    const HalyxColorScheme scheme = currentScheme();
    ColorPalette palette;
    palette.swatches = {{QColor(1, 2, 3), 10}};
    // Each field gets a grey of its own, so a value in the theme tells which field it came from.
    // The light muted 5 shows up nowhere at first, because light vibrant comes before it for
    // on-surface.
    palette.dominantColor = QColor(1, 1, 1);
    palette.vibrantColor = QColor(2, 2, 2);
    palette.darkVibrantColor = QColor(3, 3, 3);
    palette.lightVibrantColor = QColor(4, 4, 4);
    palette.lightMutedColor = QColor(5, 5, 5);
    palette.darkMutedColor = QColor(6, 6, 6);

    const std::optional<HalyxTheme> full = toHalyxTheme(palette, scheme);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, QStringLiteral("palette"));
    EXPECT_EQ(full->displayName, QStringLiteral("Palette"));
    EXPECT_TRUE(full->isDark);
    EXPECT_FALSE(full->rainbowAccent);
    EXPECT_FALSE(full->isUserTheme);
    EXPECT_EQ(full->primary, QColor(1, 1, 1));
    EXPECT_EQ(full->surface, QColor(3, 3, 3));
    EXPECT_EQ(full->onSurface, QColor(4, 4, 4));
    EXPECT_EQ(full->surfaceContainer, QColor(6, 6, 6));
    EXPECT_EQ(full->secondary, QColor(2, 2, 2));
    EXPECT_EQ(full->onPrimary, std::nullopt);

    // Without vibrant colours: muted ones for surface and on-surface, the scheme for secondary.
    ColorPalette muted = palette;
    muted.vibrantColor.reset();
    muted.darkVibrantColor.reset();
    muted.lightVibrantColor.reset();
    const std::optional<HalyxTheme> mutedTheme = toHalyxTheme(muted, scheme);
    EXPECT_EQ(mutedTheme->surface, QColor(6, 6, 6));
    EXPECT_EQ(mutedTheme->onSurface, QColor(5, 5, 5));
    // With dark vibrant gone, surface and its container share the dark muted colour.
    EXPECT_EQ(mutedTheme->surfaceContainer, QColor(6, 6, 6));
    EXPECT_EQ(mutedTheme->secondary, scheme.secondary);

    // Only a dominant colour: everything else from the scheme.
    ColorPalette bare;
    bare.swatches = {{QColor(9, 9, 9), 1}};
    bare.dominantColor = QColor(9, 9, 9);
    const std::optional<HalyxTheme> bareTheme = toHalyxTheme(bare, scheme);
    EXPECT_EQ(bareTheme->primary, QColor(9, 9, 9));
    EXPECT_EQ(bareTheme->surface, scheme.surface);
    EXPECT_EQ(bareTheme->onSurface, scheme.onSurface);
    EXPECT_EQ(bareTheme->surfaceContainer, scheme.surfaceContainer);

    EXPECT_EQ(toHalyxTheme(std::nullopt, scheme), std::nullopt);
    // A palette without colours counts as no palette: the result is no theme, not one made wholly
    // of scheme colours.
    EXPECT_EQ(toHalyxTheme(ColorPalette{}, scheme), std::nullopt);
}

class ModIconPalettesTest : public TempFolderTest {};

TEST_F(ModIconPalettesTest, IconIsDecodedOnceAndThenServedFromTheCache) {
    const QString icon = path(QStringLiteral("mod/icon.png"));
    // QImage::save does not create missing folders.
    QDir().mkpath(path(QStringLiteral("mod")));
    // Doubling both sides with the default fast scaling repeats pixels without blending them, and
    // PNG is lossless, so the dominant colour stays exact.
    ASSERT_TRUE(threeColourIcon().scaled(200, 22).save(icon));

    const std::optional<ColorPalette> first = waitForTask(ModIconPalettes::generatePalette(icon));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->dominantColor, QColor(0x18, 0x28, 0x58));
    EXPECT_EQ(ModIconPalettes::cached(icon), first);

    // The file is gone, yet the palette is still known: nothing is decoded again.
    ASSERT_TRUE(QFile::remove(icon));
    EXPECT_EQ(waitForTask(ModIconPalettes::generatePalette(icon)), first);
}

TEST_F(ModIconPalettesTest, NoIconGivesNoPaletteAndCachesNothing) {
    EXPECT_EQ(waitForTask(ModIconPalettes::generatePalette(std::nullopt)), std::nullopt);
    EXPECT_EQ(waitForTask(ModIconPalettes::generatePalette(QString())), std::nullopt);
    const QString broken = writeFile(QStringLiteral("mod/broken.png"), "not an image");
    EXPECT_EQ(waitForTask(ModIconPalettes::generatePalette(broken)), std::nullopt);
    // A failed decode leaves no entry, so nullopt from cached does not tell a broken icon from one
    // that was never requested.
    EXPECT_EQ(ModIconPalettes::cached(broken), std::nullopt);
    EXPECT_EQ(ModIconPalettes::cached(QString()), std::nullopt);
}

}  // namespace
