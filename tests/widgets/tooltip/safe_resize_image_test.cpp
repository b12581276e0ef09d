/*
 * Writes PNGs to a temporary directory, loads them through SafeResizeImage and checks the decoded
 * size, the cache key and the entry count of the shared cache. Decoding is waited for with
 * runUntil before an image is read. The later checks reuse a file and cache entry left by the
 * loop.
 */
#include "widgets/tooltip/safe_resize_image.h"

#include "utils/files/decoded_image_cache.h"
#include "support/test_support.h"
#include "widgets/tooltip/tooltip_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SafeResizeImageTest, DecodesNoLargerThanTheLimitAndSharesOneEntryPerFileAndLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QSize image;
        QSize limit;
        QSize decoded;
    };
    // Aspect ratio is kept: 4000x1000 shrinks by 64/4000 to 64x16. Small images are not enlarged,
    // and 1x5000 keeps a width of 1 rather than rounding to 0.
    const std::vector<Case> cases{
        {{4000, 1000}, {64, 64}, {64, 16}},
        {{10, 10}, {64, 64}, {10, 10}},
        {{1, 5000}, {64, 64}, {1, 64}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1x%2.png").arg(c.image.width()).arg(c.image.height()));
        QImage image(c.image, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        ASSERT_TRUE(image.save(path));
        SafeResizeImage view(path, c.limit.width(), c.limit.height());
        ASSERT_TRUE(runUntil([&] { return view.isFinished(); }));
        EXPECT_EQ(view.image().size(), c.decoded) << path.toStdString();
        EXPECT_EQ(view.sizeHint(), c.decoded);
    }

    const QString path = dir.filePath(QStringLiteral("4000x1000.png"));
    DecodedImageCache& cache = sharedDecodedImageCache();
    // Taken after the loop, which already cached this file at 64x64, so the next two views must
    // add nothing.
    const qsizetype before = cache.entryCount();
    SafeResizeImage again(path, 64, 64);
    SafeResizeImage twice(path, 64, 64);
    EXPECT_EQ(again.key(), twice.key());
    EXPECT_EQ(qHash(again.key()), qHash(twice.key()));
    EXPECT_EQ(cache.entryCount(), before) << "the same file under the same limit is decoded once";
    SafeResizeImage otherLimit(path, 32, 32);
    EXPECT_NE(otherLimit.key(), again.key());
    // Checked before waiting, so the entry must count from construction.
    EXPECT_EQ(cache.entryCount(), before + 1) << "another limit is another entry";
    EXPECT_EQ(again.key().toString(), QStringLiteral("SafeResizeImageKey(%1, 64x64)").arg(path));
    ASSERT_TRUE(runUntil([&] { return otherLimit.isFinished() && again.isFinished(); }));
    EXPECT_EQ(otherLimit.image().size(), QSize(32, 8));

    SafeResizeImage missing(dir.filePath(QStringLiteral("none.png")), 64, 64);
    // A failed load must also finish, leaving a null image.
    ASSERT_TRUE(runUntil([&] { return missing.isFinished(); }));
    EXPECT_TRUE(missing.image().isNull());
}
