#include "widgets/mod_controls/mod_icon_image.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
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

namespace {

// The image plugins this process has loaded, by file name.
QStringList loadedImagePlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList plugins;
    if (!maps.open(QIODevice::ReadOnly)) return plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at < 0) continue;
        const QString name = QString::fromUtf8(line.mid(at + 14));
        if (!plugins.contains(name)) plugins.append(name);
    }
    return plugins;
}

// A 2 × 2 red PNG, as bytes: writing one through Qt would load every image plugin first.
const QByteArray redPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c63f8cfc000440c"
    "100a001fee03fd8b5f14d40000000049454e44ae426082");

}  // namespace

// Icons are decoded at every start, on workers, while the UI thread still makes threads: a plugin
// that loads then holds the loader's lock those threads wait on.
TEST_F(ModIconImageTest, AnIconIsReadAsItsNameSaysWithoutLoadingEveryImagePlugin) {
    if (!loadedImagePlugins().isEmpty()) GTEST_SKIP() << "an earlier test of this process loaded image plugins";
    const auto png = decodeModIcon(writeFile(QStringLiteral("icon.png"), redPng), 4);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), QSize(8, 8));
    EXPECT_EQ(QColor(png->pixel(4, 4)), QColor(Qt::red));
    EXPECT_EQ(loadedImagePlugins(), QStringList());

    // A JPEG takes its own plugin, and only that one.
    const QString jpeg = path(QStringLiteral("icon.jpg"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("mods/VIC/graphics/portraits/vic_dude2.jpg")), jpeg));
    EXPECT_TRUE(decodeModIcon(jpeg, 16));
    EXPECT_EQ(loadedImagePlugins(), QStringList{QStringLiteral("libqjpeg.so")});
}

// Mods ship icons whose name does not match their content; those are still shown.
TEST_F(ModIconImageTest, AnIconNamedOtherwiseThanItIsStillDecodes) {
    const QString misnamed = path(QStringLiteral("icon.png"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("mods/VIC/graphics/portraits/vic_dude2.jpg")), misnamed));
    const auto image = decodeModIcon(misnamed, 16);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(32, 32));
    const QString unnamed = path(QStringLiteral("icon"));
    ASSERT_TRUE(QFile::copy(misnamed, unnamed));
    EXPECT_TRUE(decodeModIcon(unnamed, 16));
}
