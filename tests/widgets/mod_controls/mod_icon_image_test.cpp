#include "widgets/mod_controls/mod_icon_image.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>

class ModIconImageTest : public TempFolderTest {};

TEST_F(ModIconImageTest, DecodesAtTwiceTheSizeCoveringTheSquare) {
    // A wide picture: red left half, blue right half; the covering crop keeps the middle.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int x = 200; x < 400; ++x)
        for (int y = 0; y < 100; ++y) wide.setPixel(x, y, qRgb(0, 0, 255));
    const QString iconPath = path(QStringLiteral("icon.png"));
    ASSERT_TRUE(wide.save(iconPath));

    const auto image = decodeModIcon(iconPath, 32);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(64, 64));
    EXPECT_EQ(QColor(image->pixel(2, 32)).red(), 255);
    EXPECT_EQ(QColor(image->pixel(61, 32)).blue(), 255);

    EXPECT_EQ(modIconDecodeSide(16.7), 33);
    EXPECT_EQ(decodeModIcon(iconPath, 16.7)->size(), QSize(33, 33));
}

TEST_F(ModIconImageTest, MissingOrBrokenFilesGiveNothing) {
    EXPECT_EQ(decodeModIcon(path(QStringLiteral("none.png")), 32), std::nullopt);
    EXPECT_EQ(decodeModIcon(writeFile(QStringLiteral("broken.png"), "not an image"), 32), std::nullopt);
    EXPECT_EQ(decodeModIcon(QString(), 32), std::nullopt);
}
