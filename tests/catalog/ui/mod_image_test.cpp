/*
 * Checks the widget that shows a mod's picture: how large it decodes web and file pictures, and
 * when it falls back to the default one. One local server is shared by the whole suite, while each
 * test gets its own provider container. The helper shown() builds a view and waits until loading
 * has ended one way or the other, so the tests can look at the result directly.
 */
#include "catalog/ui/mod_image.h"

#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray pngOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ModImageTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The container is retired first, while what the base class set up still stands.
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // One server for all the tests of the program.
    static void SetUpTestSuite() {
        imageServer = new LocalHttpServer;
        imageServer->route(QStringLiteral("/wide.png"), [](const LocalHttpRequest&) {
            return LocalHttpResponse::bytes(pngOfSize(1000, 500), "image/png");
        });
        imageServer->route(QStringLiteral("/small.png"), [](const LocalHttpRequest&) {
            return LocalHttpResponse::bytes(pngOfSize(100, 80), "image/png");
        });
        ASSERT_TRUE(imageServer->listen());
    }
    static void TearDownTestSuite() {
        delete imageServer;
        imageServer = nullptr;
    }
    // The view once its picture has arrived or given way to the default one.
    std::unique_ptr<ModImage> shown(std::optional<ModImageSource> source, int size) {
        CatalogMod mod;
        mod.image = source;
        auto view = std::make_unique<ModImage>(*container, mod, size);
        // Without a source nothing is loaded, so the default picture has to be there at once and
        // no waiting is done.
        if (source) {
            EXPECT_TRUE(runUntil([&] { return view->image().has_value() || view->showsDefaultPicture(); },
                                 std::chrono::seconds(30)));
        }
        return view;
    }
    static inline LocalHttpServer* imageServer = nullptr;
    // Bound when a test's fixture is constructed, which is after SetUpTestSuite() has created the
    // server, so the pointer is not null here.
    LocalHttpServer& server = *imageServer;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

// A view of size 60 decodes into a box of 120 by 120. The 1000 by 500 picture is scaled to 120 by
// 60, keeping its proportions; the 100 by 80 one already fits and stays as it is.
TEST_F(ModImageTest, PicturesAreDecodedAtTwiceTheirSizeAndNeverEnlarged) {
    const auto wide = shown(ModImageSource::web(server.url(QStringLiteral("/wide.png"))), 60);
    ASSERT_TRUE(wide->image().has_value());
    EXPECT_EQ(wide->image()->size(), QSize(120, 60));
    const auto small = shown(ModImageSource::web(server.url(QStringLiteral("/small.png"))), 60);
    ASSERT_TRUE(small->image().has_value());
    EXPECT_EQ(small->image()->size(), QSize(100, 80));

    const QString file = path(QStringLiteral("icon.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pngOfSize(1000, 500));
    // Closing writes out what is buffered, so the view finds the whole picture on disk.
    out.close();
    const auto local = shown(ModImageSource::file(file), 60);
    ASSERT_TRUE(local->image().has_value());
    EXPECT_EQ(local->image()->size(), QSize(120, 60));
}

// Covers a mod without a picture, an address the server has no route for, and a file that does not
// exist.
TEST_F(ModImageTest, MissingOrFailingPicturesShowTheDefaultOne) {
    EXPECT_TRUE(shown(std::nullopt, 60)->showsDefaultPicture());
    EXPECT_TRUE(shown(ModImageSource::web(server.url(QStringLiteral("/missing.png"))), 60)->showsDefaultPicture());
    EXPECT_TRUE(shown(ModImageSource::file(path(QStringLiteral("gone.png"))), 60)->showsDefaultPicture());
    // The size hint is 192 by 160 even though the view was made with size 60.
    EXPECT_EQ(shown(std::nullopt, 60)->sizeHint(), QSize(192, 160));
}

}  // namespace
