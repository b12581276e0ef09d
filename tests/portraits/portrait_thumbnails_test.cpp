#include "portraits/portrait_thumbnails.h"

#include "support/test_support.h"

#include <QMutex>
#include <QCoreApplication>
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A decoder that makes a picture of the width asked for (none for a file named "broken"),
// records every file it decodes and, while `gate` is set, waits at each file for a permit.
struct RecordingDecoder {
    QMutex mutex;
    QStringList decoded;
    QSemaphore* gate = nullptr;
    std::atomic<int> arrived{0};

    PortraitThumbnails::Decoder decoder() {
        return [this](const QString& path, const ImageSizeLimit& limit) -> DecodedImage {
            ++arrived;
            if (gate) gate->acquire();
            {
                QMutexLocker lock(&mutex);
                decoded.append(path);
            }
            if (path == QStringLiteral("broken")) return std::nullopt;
            QImage image(limit->width(), limit->width(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::gray);
            return image;
        };
    }
    QStringList files() {
        QMutexLocker lock(&mutex);
        return decoded;
    }
};

TEST(PortraitThumbnailsTest, FilesAskedForInOneTurnAreDecodedOnceAndEveryCardWaitingHearsOfThem) {
    RecordingDecoder recording;
    PortraitThumbnails thumbnails(1 << 30, recording.decoder(), 4);
    QObject first;
    QObject second;
    int firstReady = 0;
    int secondReady = 0;
    QStringList files;
    for (int i = 0; i < 10; ++i) files << QStringLiteral("p%1.png").arg(i);
    for (const QString& file : files) {
        EXPECT_EQ(thumbnails.find(file, 64, &first, [&] { ++firstReady; }).status, PortraitThumbnails::Status::pending);
    }
    // A second card of the same file waits for the same decode; the same card asking again is
    // told once.
    thumbnails.find(files.at(3), 64, &second, [&] { ++secondReady; });
    thumbnails.find(files.at(3), 64, &first, [&] { ++firstReady; });
    thumbnails.find(QStringLiteral("broken"), 64, &second, [&] { ++secondReady; });

    ASSERT_TRUE(runUntil([&] { return firstReady == 10 && secondReady == 2; }));
    QStringList decoded = recording.files();
    decoded.sort();
    QStringList expected = files;
    expected << QStringLiteral("broken");
    expected.sort();
    EXPECT_EQ(decoded, expected);
    const PortraitThumbnails::Lookup ready = thumbnails.find(files.at(0), 64, &first, {});
    EXPECT_EQ(ready.status, PortraitThumbnails::Status::ready);
    EXPECT_EQ(ready.image.width(), 64);
    EXPECT_EQ(thumbnails.find(QStringLiteral("broken"), 64, &first, {}).status, PortraitThumbnails::Status::unreadable);
    // Another width is another thumbnail.
    EXPECT_EQ(thumbnails.find(files.at(0), 96, &first, {}).status, PortraitThumbnails::Status::pending);
    EXPECT_TRUE(runUntil([&] { return thumbnails.contains(files.at(0), 96); }));
}

TEST(PortraitThumbnailsTest, AFileWhoseCardsWentAwayIsNotDecodedEvenWhenItsBatchIsRunning) {
    RecordingDecoder recording;
    QSemaphore gate;
    recording.gate = &gate;
    PortraitThumbnails thumbnails(1 << 30, recording.decoder(), 8);
    QObject kept;
    auto scrolledAway = std::make_unique<QObject>();
    QObject withdrawn;
    bool keptReady = false;
    bool told = false;
    thumbnails.find(QStringLiteral("kept.png"), 64, &kept, [&] { keptReady = true; });
    thumbnails.find(QStringLiteral("queued.png"), 64, &withdrawn, [&] { told = true; });
    // Gone before the turn ends: never handed to a worker.
    thumbnails.withdraw(&withdrawn);
    QCoreApplication::processEvents();
    // A second batch runs, held at its first file, when the card of both files goes away: the
    // file under way finishes, the next is skipped.
    thumbnails.find(QStringLiteral("started.png"), 64, scrolledAway.get(), [&] { told = true; });
    thumbnails.find(QStringLiteral("next.png"), 64, scrolledAway.get(), [&] { told = true; });
    ASSERT_TRUE(runUntil([&] { return recording.arrived == 2; }));
    thumbnails.withdraw(scrolledAway.get());
    scrolledAway.reset();
    gate.release(10);

    ASSERT_TRUE(runUntil([&] { return keptReady && thumbnails.contains(QStringLiteral("started.png"), 64); }));
    QCoreApplication::processEvents();
    QStringList decoded = recording.files();
    decoded.sort();
    EXPECT_EQ(decoded, (QStringList{QStringLiteral("kept.png"), QStringLiteral("started.png")}));
    EXPECT_EQ(recording.arrived, 2);
    EXPECT_FALSE(told);
    EXPECT_FALSE(thumbnails.contains(QStringLiteral("queued.png"), 64));
}

TEST(PortraitThumbnailsTest, OverItsBudgetTheLeastRecentlyUsedThumbnailGoesFirst) {
    RecordingDecoder recording;
    // Room for two thumbnails of 64 x 64.
    PortraitThumbnails thumbnails(2 * 64 * 64 * 4, recording.decoder(), 4);
    QObject card;
    const auto decode = [&](const QString& file) {
        thumbnails.find(file, 64, &card, {});
        return runUntil([&] { return thumbnails.contains(file, 64); });
    };
    ASSERT_TRUE(decode(QStringLiteral("a")));
    ASSERT_TRUE(decode(QStringLiteral("b")));
    // Used again, so "b" is the oldest when "c" comes.
    EXPECT_EQ(thumbnails.find(QStringLiteral("a"), 64, &card, {}).status, PortraitThumbnails::Status::ready);
    ASSERT_TRUE(decode(QStringLiteral("c")));
    EXPECT_TRUE(thumbnails.contains(QStringLiteral("a"), 64));
    EXPECT_FALSE(thumbnails.contains(QStringLiteral("b"), 64));
    EXPECT_TRUE(thumbnails.contains(QStringLiteral("c"), 64));
    EXPECT_EQ(thumbnails.totalBytes(), 2 * 64 * 64 * 4);
}

}  // namespace
