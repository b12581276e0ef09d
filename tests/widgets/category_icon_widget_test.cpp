/*
 * Checks that a category icon comes out in the right shape, colour and size, both as a pixmap and
 * as a widget. Pixmaps are brought to one image format first, so that they can be compared pixel
 * for pixel or scanned for a foreign colour. Glyph icons are held against a direct rendering of
 * the same glyph, while the SVG icon is judged by its size and tint.
 */
#include "widgets/category_icon_widget.h"

#include "widgets/icons/halyx_icons.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QImage ciImage(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

// Whether any pixel is drawn, and every drawn pixel has the colour's hue.
bool ciDrawnIn(const QImage& image, const QColor& color) {
    bool drawn = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Mostly transparent edge pixels are skipped, since premultiplied storage blurs their
            // colour. An image with nothing else in it gives false.
            if (pixel.alpha() < 128) continue;
            drawn = true;
            if (std::abs(pixel.red() - color.red()) > 8 || std::abs(pixel.green() - color.green()) > 8 ||
                std::abs(pixel.blue() - color.blue()) > 8)
                return false;
        }
    }
    return drawn;
}

TEST(CategoryIconDrawing, MaterialGlyphsByCodePointWithTheHelpOutlineForUnknownOnes) {
    const QColor red(0xFFF44336);
    const std::optional<IconGlyph> help = materialIconNamed("help_outline");
    const std::optional<IconGlyph> star = materialIconNamed("star");
    ASSERT_TRUE(help && star);

    const QImage starImage = ciImage(categoryIconPixmap(CategoryIcon::material(star->codePoint), red, 24, 1));
    EXPECT_EQ(starImage, ciImage(renderIconPicture(*star, red, 24, 1)));
    EXPECT_TRUE(ciDrawnIn(starImage, red));

    // A code point the font's catalogue lacks draws the help-outline glyph.
    const QImage unknown = ciImage(categoryIconPixmap(CategoryIcon::material(0x10FFFD), red, 24, 1));
    EXPECT_EQ(unknown, ciImage(renderIconPicture(*help, red, 24, 1)));
    // Were both glyphs rendered alike, the comparisons above would prove nothing.
    EXPECT_NE(unknown, starImage);
}

TEST(CategoryIconDrawing, SvgAssetsAreTintedAndTheViewTakesExactlyItsSize) {
    const QColor blue(0xFF2196F3);
    const CategoryIcon deathStar = CategoryIcon::svg("assets/images/icon-death-star.svg");
    const QPixmap pixmap = categoryIconPixmap(deathStar, blue, 16, 2);
    ASSERT_FALSE(pixmap.isNull());
    // The logical size is pixels divided by the device pixel ratio, so 32 by 32 pixels at ratio 2
    // count as 16 by 16.
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(16, 16));
    EXPECT_TRUE(ciDrawnIn(ciImage(pixmap), blue));

    std::unique_ptr<QWidget> view(categoryIconWidget(deathStar, blue, 24));
    EXPECT_EQ(view->size(), QSize(24, 24));
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
}

}  // namespace
