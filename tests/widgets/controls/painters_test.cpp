/*
 * Checks the painting code without a window, by drawing into transparent images and reading single
 * pixels back. The dashed painter is tested for the shape of its outline, the length of its dashes
 * and when it asks for a repaint, and then as the painter inside DottedBorder. The glow is tested
 * for its turning gradient and its reach, and the Gaussian blur for symmetry and for keeping the
 * total alpha.
 */
#include "widgets/controls/painters.h"

#include "support/test_support.h"
#include "widgets/controls/dotted_border.h"

#include <QLabel>
#include <QPainter>

namespace {

// The image starts fully transparent, so an alpha above 0 in the result means that the painter
// touched that pixel.
QImage controlsPaintDashed(const DashedPainter& dashed, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    dashed.paint(painter, size);
    return image;
}

}  // namespace

TEST(DashedPainterTest, OutlinesFollowTheBorderType) {
    struct Case {
        BorderType type;
        QSizeF size;
        QMarginsF inset;
        QRectF bounds;
    };
    // In the first inset row the width is 100 - 4 - 6 = 90 and the height 40 - 2 - 8 = 30. In the
    // last one an area of 80 by 40 remains, starting at x 10; its largest square has side 40 and
    // begins at 10 + (80 - 40) / 2 = 30, the same circle as without an inset.
    const Case cases[] = {
        // The largest centred square, 30 from the left on a 100 by 40 area.
        {BorderType::Circle, {100, 40}, {}, {30, 0, 40, 40}},
        {BorderType::Circle, {40, 100}, {}, {0, 30, 40, 40}},
        {BorderType::RRect, {100, 40}, {}, {0, 0, 100, 40}},
        {BorderType::Rect, {100, 40}, {}, {0, 0, 100, 40}},
        {BorderType::Oval, {100, 40}, {}, {0, 0, 100, 40}},
        // The inset moves the area by its left and top and shrinks it by both sums.
        {BorderType::Rect, {100, 40}, {4, 2, 6, 8}, {4, 2, 90, 30}},
        {BorderType::Circle, {100, 40}, {10, 0, 10, 0}, {30, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        DashedPainter dashed;
        dashed.borderType = c.type;
        // Rounded corners do not move the bounds, so the RRect case still expects the full area.
        dashed.radius = 6;
        dashed.inset = c.inset;
        EXPECT_EQ(dashed.outline(c.size).boundingRect(), c.bounds) << int(c.type);
    }
}

TEST(DashedPainterTest, ACircleIsRoundAndARectangleHasCorners) {
    DashedPainter dashed;
    dashed.borderType = BorderType::Circle;
    const QPainterPath circle = dashed.outline({100, 40});
    // The circle has its centre here and a radius of 20. The point (31, 1) below is 19 away in
    // both directions, about 26.9 in all, and so outside.
    EXPECT_TRUE(circle.contains(QPointF(50, 20)));
    // The square's corner lies outside a circle.
    EXPECT_FALSE(circle.contains(QPointF(31, 1)));
    dashed.borderType = BorderType::Rect;
    EXPECT_TRUE(dashed.outline({100, 40}).contains(QPointF(1, 1)));
}

TEST(DashedPainterTest, DashesAreMeasuredInPixelsAndStartWithADash) {
    // 3 wide, 12 on and 8 off: along the top edge x 0..12 is drawn, 12..20 is not, 20..32 is.
    DashedPainter dashed;
    dashed.strokeWidth = 3;
    // QPen counts dash lengths in pen widths. Passed on unconverted at width 3, the 12 would
    // become a dash of 36 pixels and cover the gap sampled at x 16.
    dashed.dashPattern = {12, 8};
    dashed.color = Qt::red;
    dashed.borderType = BorderType::Rect;
    const QImage image = controlsPaintDashed(dashed, {200, 40});
    // The samples at 6, 16, 26 and 36 are the middles of dash, gap, dash and gap, away from the
    // smoothed ends.
    EXPECT_GT(qAlpha(image.pixel(6, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(26, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(36, 0)), 0);
    // Inside the area nothing is drawn.
    EXPECT_EQ(qAlpha(image.pixel(100, 20)), 0);
}

TEST(DashedPainterTest, RepaintsOnlyForANewColour) {
    DashedPainter old;
    DashedPainter next = old;
    next.strokeWidth = 9;
    // A different stroke width alone does not ask for a repaint; code that changes something other
    // than the colour has to request one itself.
    EXPECT_FALSE(next.shouldRepaint(old));
    next.color = Qt::green;
    EXPECT_TRUE(next.shouldRepaint(old));
}

TEST(DashedPainterTest, TheDottedBorderUsesTheDashedPainter) {
    DottedBorder border(new QLabel(QStringLiteral("x")), Qt::blue);
    const DashedPainter& dashed = border.dashedPainter();
    EXPECT_EQ(dashed.strokeWidth, 3);
    EXPECT_EQ(dashed.dashPattern, (QList<double>{12, 8}));
    EXPECT_EQ(dashed.borderType, BorderType::Rect);
    EXPECT_EQ(dashed.strokeCap, Qt::RoundCap);
    EXPECT_EQ(dashed.inset, QMarginsF());
    EXPECT_EQ(dashed.color, QColor(Qt::blue));
    border.setColor(Qt::red);
    EXPECT_EQ(border.color(), QColor(Qt::red));
}

TEST(GlowPainterTest, TheSweepTurnsWithTheAngleAndTheGlowReachesBeyondTheLine) {
    // Paints a 100 by 50 shape in the middle of a 200 by 100 image. Its top edge is at row 25,
    // which leaves 25 rows above it for the glow.
    auto paintAt = [](double angle) {
        QImage image(QSize(200, 100), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(50, 25);
        paintRoundedRectGlow(painter, QSizeF(100, 50), angle, 6);
        return image;
    };
    const QImage still = paintAt(0);
    const QImage turned = paintAt(M_PI / 2);
    // The line at the top middle changes colour as the gradient turns.
    EXPECT_NE(still.pixelColor(100, 25).rgb(), turned.pixelColor(100, 25).rgb());
    // The blurred glow lies outside the sharp line, fainter than it.
    const int glowAlpha = qAlpha(still.pixel(100, 20));
    // Row 20 is 5 pixels above the shape's edge, near enough for the blur to reach; row 2, checked
    // last, is 23 above it.
    EXPECT_GT(glowAlpha, 0);
    EXPECT_LT(glowAlpha, qAlpha(still.pixel(100, 25)));
    // Far outside nothing is drawn.
    EXPECT_EQ(qAlpha(still.pixel(100, 2)), 0);
}

TEST(GlowPainterTest, AGaussianBlurSpreadsADotEvenlyAndKeepsItsWeight) {
    // A 5 by 5 block centred on (20, 20). The pixels 14 and 26 compared below are both 6 from that
    // centre and 4 outside the block, so anything they hold came from the blur.
    QImage dot(QSize(41, 41), QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    for (int y = 18; y <= 22; ++y) {
        for (int x = 18; x <= 22; ++x) dot.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
    const QImage blurred = gaussianBlurred(dot, 3, 3);
    ASSERT_EQ(blurred.size(), dot.size());
    EXPECT_LT(qAlpha(blurred.pixel(20, 20)), 255);
    EXPECT_EQ(qAlpha(blurred.pixel(14, 20)), qAlpha(blurred.pixel(26, 20)));
    EXPECT_EQ(qAlpha(blurred.pixel(20, 14)), qAlpha(blurred.pixel(20, 26)));
    EXPECT_GT(qAlpha(blurred.pixel(14, 20)), 0);
    long before = 0;
    long after = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 41; ++x) {
            before += qAlpha(dot.pixel(x, y));
            after += qAlpha(blurred.pixel(x, y));
        }
    }
    // The block weighs 25 * 255 = 6375, so the sums may differ by about 127. The slack is for
    // rounding many faint pixels to whole alpha values; the 18 empty pixels around the block keep
    // the spread from running off the image.
    EXPECT_NEAR(double(after), double(before), before * 0.02);
}
