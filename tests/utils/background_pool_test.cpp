#include "utils/background_pool.h"

#include "support/test_support.h"
#include "utils/state/run_in_background.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Qt's painter splits a large fill across the global thread pool and waits for it: while every
// thread of our background work is busy, such a fill must still end at once, not after the work.
TEST(BackgroundPoolTest, ALargeFillNeverWaitsForBackgroundWork) {
    const int threads = backgroundPool().maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> heldUntilReleased = true;
    std::vector<QCoro::Task<>> holding;
    for (int i = 0; i < threads; ++i) {
        holding.push_back(runInBackground([&] {
            started.release();
            // Only a fill that waits for this work lets the wait run out.
            if (!release.tryAcquire(1, 60'000)) heldUntilReleased = false;
        }));
    }
    ASSERT_TRUE(started.tryAcquire(threads, 60'000));

    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // Translucent: a blend, which the painter splits across threads (a plain fill it does not).
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 255, 128));
    }
    const bool filledWhileHeld = heldUntilReleased.load();
    release.release(threads);
    for (QCoro::Task<>& task : holding) waitForTask(std::move(task));

    EXPECT_TRUE(filledWhileHeld);
    const QColor corner = image.pixelColor(1000, 1000);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_NEAR(corner.blue(), 128, 2);
}

}  // namespace
