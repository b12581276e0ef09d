#include "widgets/tooltip/rainbow_border.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(RainbowBorderTest, OpacityOneKeepsTheColoursOpaqueOtherwiseEachTakesIt) {
    const QList<QColor> opaque = rainbowBorderColors(1.0);
    const QList<QColor> expected{QColor(0xFF, 0x00, 0x00), QColor(0xFF, 0x8C, 0x00), QColor(0xFF, 0xD7, 0x00),
                                 QColor(0x00, 0xC8, 0x53), QColor(0x29, 0x79, 0xFF), QColor(0xAA, 0x00, 0xFF)};
    EXPECT_EQ(opaque, expected);
    for (const QColor& color : rainbowBorderColors(0.4)) EXPECT_NEAR(color.alphaF(), 0.4, 0.005);
}

TEST(RainbowBorderTest, TheChildCoversAllButTheTwoWideRing) {
    auto* child = new QWidget;
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::black);
    child->setPalette(palette);
    RainbowBorder border(child, 6, 1.0);
    border.resize(100, 40);
    border.show();
    EXPECT_EQ(child->geometry(), QRect(2, 2, 96, 36));
    const QImage painted = border.grab().toImage();
    // The ring at the left edge is red, the child inside is black.
    const QColor leftEdge(painted.pixel(0, 20));
    EXPECT_EQ(leftEdge.red(), 0xFF);
    EXPECT_LT(leftEdge.green(), 0x10) << "the gradient starts at red";
    EXPECT_EQ(leftEdge.blue(), 0);
    EXPECT_EQ(QColor(painted.pixel(50, 20)), QColor(Qt::black));
    // The child's corner is cut to the inner rounding: the ring shows through there.
    EXPECT_NE(QColor(painted.pixel(2, 2)), QColor(Qt::black));
}
