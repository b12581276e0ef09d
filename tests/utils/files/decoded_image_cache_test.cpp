/*
 * Checks decoding images to bitmaps and the cache that shares them within a byte budget. The cache
 * is given a decoder: a load() for a new path and size limit calls it, and later loads get the
 * same result while the entry lasts. Bytes count once a decoding finishes, and the least recently
 * used entries then go until the budget is met, though the newest result stays even if it is too
 * big. One test decoder counts its calls; another lets the test finish decodings in an order of
 * its choosing. Results arrive through Qt futures, so the tests have to run the event loop.
 */
#include "utils/files/decoded_image_cache.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <memory>
#include <stdexcept>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
// Four bytes a pixel give 65,536. The budget tests rely on the portraits they load all being 128 x
// 128.
constexpr qint64 portraitBytes = 128 * 128 * 4;

QString graphics(const QString& relative) { return fixturePath(QStringLiteral("mods/VIC/graphics/") + relative); }

QString portrait(int number) { return graphics(QStringLiteral("portraits/vic_dude%1.jpg").arg(number)); }

// Runs the event loop until the future has finished and every watcher of it has been told.
DecodedImage settle(const QFuture<DecodedImage>& future) {
    // Connected before setFuture, so that a future which finishes early cannot slip past the loop.
    QFutureWatcher<DecodedImage> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // A future that never finishes ends the loop after 30 seconds and fails the check below,
    // rather than hanging the run.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    loop.exec();
    QCoreApplication::processEvents();
    EXPECT_TRUE(future.isFinished());
    // A future that ended with an exception also counts as canceled, and result() would rethrow it
    // here. Failure therefore looks like an image that could not be decoded.
    if (future.isCanceled() || future.resultCount() == 0) return std::nullopt;
    return future.result();
}

// A decoder that counts its calls and passes them on to the real one.
struct CountingDecoder {
    // Held by shared pointer because the cache keeps a decoder of its own: its calls have to reach
    // the same counts that the test reads.
    std::shared_ptr<QHash<QString, int>> calls = std::make_shared<QHash<QString, int>>();
    ImageDecoder decoder() const {
        return [calls = calls](const QString& path, const ImageSizeLimit& limit) {
            ++(*calls)[path];
            return decodeImageFile(path, limit);
        };
    }
};

// A decoder whose results the test hands out itself, oldest call of a path first.
struct ManualDecoder {
    using Pending = std::vector<std::pair<QString, std::unique_ptr<QPromise<DecodedImage>>>>;
    // Shared with the decoder handed to the cache, so that a promise stored there can be completed
    // from here.
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    ImageDecoder decoder() const {
        return [pending = pending, calls = calls](const QString& path, const ImageSizeLimit&) {
            ++*calls;
            auto promise = std::make_unique<QPromise<DecodedImage>>();
            promise->start();
            // The future is taken before the promise moves into the list, because the local
            // pointer is empty afterwards.
            QFuture<DecodedImage> future = promise->future();
            pending->emplace_back(path, std::move(promise));
            return future;
        };
    }
    // Hands over the promise and removes it from the list. The search starts at the front, so two
    // pending calls for one path are answered in the order they were made.
    std::unique_ptr<QPromise<DecodedImage>> take(const QString& path) {
        const auto it = std::find_if(pending->begin(), pending->end(), [&](const auto& p) { return p.first == path; });
        // Throws when the cache never asked for this path, which points to the mistake better than
        // a wait that runs out.
        if (it == pending->end()) throw std::logic_error("no pending decoding");
        auto promise = std::move(it->second);
        pending->erase(it);
        return promise;
    }
    void complete(const QString& path, DecodedImage image) {
        auto promise = take(path);
        promise->addResult(std::move(image));
        promise->finish();
    }
    // Ends a decoding with an exception, which is a different outcome from finishing with no
    // image: the cache forgets the one and keeps the other.
    void fail(const QString& path) {
        auto promise = take(path);
        promise->setException(std::make_exception_ptr(std::runtime_error("decoder crashed")));
        promise->finish();
    }
};

// The format takes four bytes a pixel, so blank(10, 10) counts as 400 bytes. The fill is needed
// because a new QImage holds uninitialised pixels.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

class DecodedImageCacheTest : public TempFolderTest {};

TEST_F(DecodedImageCacheTest, DecodesAtTheImagesOwnSize) {
    const struct {
        QString path;
        QSize size;
    } cases[] = {
        {portrait(2), {128, 128}},
        {graphics("illustrations/vic_kalada_illustration.png"), {640, 400}},
        {graphics("backgrounds/empyrean_background_blue.jpg"), {2048, 2048}},
    };
    for (const auto& c : cases) {
        const DecodedImage image = settle(decodeImageFile(c.path));
        ASSERT_TRUE(image.has_value()) << c.path.toStdString();
        EXPECT_EQ(image->size(), c.size) << c.path.toStdString();
    }
    // Missing files, text under an image's name and folders give no image instead of an error.
    EXPECT_EQ(settle(decodeImageFile(path("missing.png"))), std::nullopt);
    EXPECT_EQ(settle(decodeImageFile(writeFile("notes.png", "not an image"))), std::nullopt);
    EXPECT_EQ(settle(decodeImageFile(path())), std::nullopt) << "a folder is no image";
}

TEST_F(DecodedImageCacheTest, SharesOneDecodingPerPath) {
    CountingDecoder counting;
    DecodedImageCache cache(64 * mebibyte, counting.decoder());
    const QFuture<DecodedImage> first = cache.load(portrait(2));
    const QFuture<DecodedImage> second = cache.load(portrait(2));  // still pending
    const DecodedImage a = settle(first);
    const DecodedImage b = settle(second);
    const DecodedImage c = settle(cache.load(portrait(2)));  // finished
    // One call for three loads, of which one came while the decoding was pending and one after it
    // had finished.
    EXPECT_EQ(counting.calls->value(portrait(2)), 1);
    // All three are dereferenced below, so the test has to stop if one holds no image.
    ASSERT_TRUE(a && b && c);
    // One bitmap shared by reference with every caller.
    EXPECT_EQ(a->cacheKey(), b->cacheKey());
    EXPECT_EQ(a->cacheKey(), c->cacheKey());
    EXPECT_EQ(cache.totalBytes(), portraitBytes);
}

// Two cells showing the same picture both chain on its decoding while it is pending.
TEST_F(DecodedImageCacheTest, EveryCallerChainingOnAPendingDecodingIsTold) {
    ManualDecoder manual;
    DecodedImageCache cache(mebibyte, manual.decoder());
    std::vector<QFuture<void>> chained;
    int told = 0;
    for (int caller = 0; caller < 3; ++caller) {
        // With the cache as context the function runs from the event loop, so nothing has been
        // told right after complete() and the test has to wait for it.
        chained.push_back(cache.load("shared").then(&cache, [&told](const DecodedImage& image) {
            if (image && image->width() == 4) ++told;
        }));
    }
    manual.complete("shared", blank(4, 4));
    EXPECT_TRUE(runUntil([&] { return told == 3; })) << told << " of 3 callers told";
    EXPECT_EQ(*manual.calls, 1);
}

TEST_F(DecodedImageCacheTest, DecodesUnderALimitWithTheAspectRatioKept) {
    // Saves a blank picture of the given size and returns its path. It uses EXPECT_TRUE because
    // the ASSERT macros return without a value, which a function returning a string cannot do.
    const auto imageFile = [this](const QString& name, int width, int height, const char* format) {
        const QString file = path(name);
        EXPECT_TRUE(blank(width, height).save(file, format)) << name.toStdString();
        return file;
    };
    // The smaller of the two ratios scales both sides: 64 / 4000 turns 4000 x 1000 into 64 x 16,
    // and 50 / 128 turns the portrait into 50 x 50 under 100 x 50. The thin picture would be
    // 0.0128 wide and is held at 1.
    const struct {
        QString path;
        ImageSizeLimit limit;
        QSize size;
    } cases[] = {
        {imageFile("wide.png", 4000, 1000, "PNG"), QSize(64, 64), {64, 16}},
        {imageFile("wide.jpg", 4000, 1000, "JPEG"), QSize(64, 64), {64, 16}},  // scaled while decoding
        {imageFile("small.png", 10, 10, "PNG"), QSize(64, 64), {10, 10}},      // never enlarged
        {imageFile("thin.png", 1, 5000, "PNG"), QSize(64, 64), {1, 64}},       // never below a pixel
        {portrait(2), QSize(100, 50), {50, 50}},
        {portrait(2), std::nullopt, {128, 128}},
    };
    for (const auto& c : cases) {
        const DecodedImage image = settle(decodeImageFile(c.path, c.limit));
        ASSERT_TRUE(image.has_value()) << c.path.toStdString();
        EXPECT_EQ(image->size(), c.size) << c.path.toStdString();
    }
    EXPECT_EQ(settle(decodeImageFile(path("missing.png"), QSize(64, 64))), std::nullopt);
}

TEST_F(DecodedImageCacheTest, OneEntryPerFileAndLimit) {
    CountingDecoder counting;
    DecodedImageCache cache(64 * mebibyte, counting.decoder());
    const DecodedImage first = settle(cache.load(portrait(2), QSize(64, 64)));
    const DecodedImage again = settle(cache.load(portrait(2), QSize(64, 64)));
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->cacheKey(), again->cacheKey());
    EXPECT_EQ(counting.calls->value(portrait(2)), 1);
    EXPECT_EQ(cache.entryCount(), 1);
    EXPECT_EQ(cache.totalBytes(), 64 * 64 * 4) << "only the small bitmap is held";

    // Another limit is another entry with its own decoding, even though a larger bitmap of the
    // same file is already held.
    const DecodedImage smaller = settle(cache.load(portrait(2), QSize(32, 32)));
    const DecodedImage whole = settle(cache.load(portrait(2)));
    ASSERT_TRUE(smaller && whole);
    EXPECT_EQ(smaller->size(), QSize(32, 32));
    EXPECT_EQ(whole->size(), QSize(128, 128));
    EXPECT_EQ(counting.calls->value(portrait(2)), 3);
    EXPECT_EQ(cache.entryCount(), 3);
    EXPECT_TRUE(cache.contains(portrait(2), QSize(64, 64)));
    EXPECT_TRUE(cache.contains(portrait(2), QSize(32, 32)));
    EXPECT_TRUE(cache.contains(portrait(2)));
    EXPECT_FALSE(cache.contains(portrait(2), QSize(16, 16)));
    // The path is listed once for each entry, so one file under three limits appears three times.
    EXPECT_EQ(cache.paths(), QStringList({portrait(2), portrait(2), portrait(2)}));
}

TEST_F(DecodedImageCacheTest, MissingFileStaysCachedAsNothing) {
    CountingDecoder counting;
    DecodedImageCache cache(64 * mebibyte, counting.decoder());
    const QString missing = path("gone.png");
    EXPECT_EQ(settle(cache.load(missing)), std::nullopt);
    const QFuture<DecodedImage> again = cache.load(missing);
    // Checked before the event loop runs again, so the answer cannot have come from a new
    // decoding.
    EXPECT_TRUE(again.isFinished()) << "the cached answer comes at once";
    EXPECT_EQ(settle(again), std::nullopt);
    EXPECT_EQ(counting.calls->value(missing), 1);
    // An entry without an image still counts as held, at no bytes; without it a missing picture
    // would be looked for again on each load.
    EXPECT_TRUE(cache.contains(missing));
    EXPECT_EQ(cache.totalBytes(), 0);
}

TEST_F(DecodedImageCacheTest, DropsLeastRecentlyUsedOverBudget) {
    CountingDecoder counting;
    // Room for exactly three portraits, 196,608 bytes. Reaching the budget drops nothing, only
    // going over it does.
    DecodedImageCache cache(3 * portraitBytes, counting.decoder());
    for (int number : {2, 3, 10}) settle(cache.load(portrait(number)));
    EXPECT_EQ(cache.totalBytes(), 3 * portraitBytes);
    settle(cache.load(portrait(2)));  // used again: now the most recent
    // paths() runs from the least to the most recently used, so the front is what goes next.
    EXPECT_EQ(cache.paths(), QStringList({portrait(3), portrait(10), portrait(2)}));

    // A fourth picture brings the total to 262,144, and portrait 3 at the front is dropped.
    // Without the second use above it would have been portrait 2.
    settle(cache.load(graphics("portraits/vic_gurl3.jpg")));
    EXPECT_EQ(cache.paths(), QStringList({portrait(10), portrait(2), graphics("portraits/vic_gurl3.jpg")}));
    EXPECT_EQ(cache.totalBytes(), 3 * portraitBytes);

    // A dropped path is decoded again on its next load.
    settle(cache.load(portrait(3)));
    EXPECT_EQ(counting.calls->value(portrait(3)), 2);
    // Loading portrait 3 again pushed out portrait 10, while portrait 2 was decoded only the first
    // time.
    EXPECT_EQ(counting.calls->value(portrait(2)), 1);
}

TEST_F(DecodedImageCacheTest, SixtyFourMebibytesOfBackgrounds) {
    // Five 2048x2048 backgrounds decode to 16 MiB each: the first one loaded has to go.
    DecodedImageCache cache(64 * mebibyte);
    const QStringList backgrounds = {
        graphics("backgrounds/apotheosis_background.jpg"), graphics("backgrounds/empyrean_background.jpg"),
        graphics("backgrounds/empyrean_background_blue.jpg"), graphics("backgrounds/ittir_background.jpg"),
        graphics("backgrounds/pelenulaukas_background.jpg")};
    for (const QString& background : backgrounds) {
        ASSERT_TRUE(settle(cache.load(background)).has_value()) << background.toStdString();
        EXPECT_LE(cache.totalBytes(), 64 * mebibyte);
    }
    // Four backgrounds fill the 64 MiB exactly, so the fifth pushes out one and no more.
    EXPECT_EQ(cache.paths(), backgrounds.mid(1));
    EXPECT_EQ(cache.totalBytes(), 64 * mebibyte);

    EXPECT_EQ(sharedDecodedImageCache().maxBytes(), 64 * mebibyte);
    // Repeated calls return the same object, as sharing bitmaps across callers requires.
    EXPECT_EQ(&sharedDecodedImageCache(), &sharedDecodedImageCache());
    const DecodedImage shared = settle(loadDecodedImage(portrait(2)));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->size(), QSize(128, 128));
}

TEST_F(DecodedImageCacheTest, ImageOverBudgetStaysAsTheOnlyEntry) {
    // A portrait takes 65,536 bytes, far over this budget. It is kept because it is the latest,
    // and it goes as soon as the next one finishes.
    DecodedImageCache cache(1000);
    settle(cache.load(portrait(2)));
    EXPECT_EQ(cache.paths(), QStringList({portrait(2)}));
    EXPECT_EQ(cache.totalBytes(), portraitBytes);
    settle(cache.load(portrait(3)));
    EXPECT_EQ(cache.paths(), QStringList({portrait(3)}));
    EXPECT_EQ(cache.totalBytes(), portraitBytes);
}

TEST_F(DecodedImageCacheTest, DecodingThatFinishesAfterItsEntryWasDroppedCountsNothing) {
    ManualDecoder manual;
    DecodedImageCache cache(100, manual.decoder());
    const QFuture<DecodedImage> lateA = cache.load("a");
    const QFuture<DecodedImage> b = cache.load("b");
    manual.complete("b", blank(10, 10));  // 400 bytes: over budget, so the pending "a" goes
    settle(b);
    EXPECT_EQ(cache.paths(), QStringList({"b"}));
    EXPECT_EQ(cache.totalBytes(), 400);

    // "a" is loaded anew before its first decoding ends; that late result must not be
    // counted, neither for the dropped entry nor for the new one.
    const QFuture<DecodedImage> newA = cache.load("a");
    // Two decodings of "a" are pending now, and this finishes the older one, whose entry is gone.
    manual.complete("a", blank(10, 10));
    // Dropping an entry does not cancel its decoding: whoever asked for it still gets the image.
    EXPECT_TRUE(settle(lateA).has_value());
    EXPECT_EQ(cache.totalBytes(), 400);
    // Loading "a" again added its entry but dropped nothing, although 400 bytes are over the
    // budget of 100. That happens when a decoding belonging to an entry finishes.
    EXPECT_EQ(cache.paths(), QStringList({"b", "a"}));
    EXPECT_FALSE(newA.isFinished());

    manual.complete("a", blank(5, 5));  // 100 bytes
    settle(newA);
    // With 400 + 100 bytes "b" is dropped, and the remaining 100 meet the budget exactly.
    EXPECT_EQ(cache.paths(), QStringList({"a"}));
    EXPECT_EQ(cache.totalBytes(), 100);
    EXPECT_EQ(*manual.calls, 3);
}

TEST_F(DecodedImageCacheTest, FailedDecodingIsForgotten) {
    ManualDecoder manual;
    DecodedImageCache cache(mebibyte, manual.decoder());
    const QFuture<DecodedImage> failing = cache.load("broken");
    manual.fail("broken");
    EXPECT_EQ(settle(failing), std::nullopt);
    // An exception removes the entry, so the next load tries again; a file that merely gives no
    // image stays cached as nothing.
    EXPECT_FALSE(cache.contains("broken"));
    EXPECT_EQ(cache.totalBytes(), 0);

    const QFuture<DecodedImage> retry = cache.load("broken");
    EXPECT_EQ(*manual.calls, 2);
    manual.complete("broken", blank(2, 2));
    EXPECT_TRUE(settle(retry).has_value());
    // Only the second attempt counts, 2 x 2 pixels of four bytes.
    EXPECT_EQ(cache.totalBytes(), 16);
}

TEST_F(DecodedImageCacheTest, ReadsTheSizeFromTheHeaderOnly) {
    const struct {
        QString path;
        QSizeF size;
    } cases[] = {
        {portrait(2), {128, 128}},
        {graphics("illustrations/vic_kalada_illustration.png"), {640, 400}},
        {graphics("backgrounds/apotheosis_background.jpg"), {2048, 2048}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(waitForTask(loadImageSize(c.path)), std::optional<QSizeF>(c.size)) << c.path.toStdString();
    }

    // The start of a PNG, cut off early in its pixel data (which begins at byte 1804): the
    // header alone gives the size, while decoding the same file fails.
    QFile png(graphics("illustrations/vic_kalada_illustration.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QString truncated = writeFile("truncated.png", png.read(3000));
    EXPECT_EQ(waitForTask(loadImageSize(truncated)), std::optional<QSizeF>(QSizeF(640, 400)));
    EXPECT_EQ(settle(decodeImageFile(truncated)), std::nullopt);

    // No path at all gives no size, just as a missing, unreadable or empty file does.
    EXPECT_EQ(waitForTask(loadImageSize(std::nullopt)), std::nullopt);
    EXPECT_EQ(waitForTask(loadImageSize(path("missing.png"))), std::nullopt);
    EXPECT_EQ(waitForTask(loadImageSize(writeFile("readme.png", "just text, no image"))), std::nullopt);
    EXPECT_EQ(waitForTask(loadImageSize(writeFile("empty.jpg", ""))), std::nullopt);
}
