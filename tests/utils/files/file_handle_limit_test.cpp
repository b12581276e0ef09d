#include "utils/files/file_handle_limit.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

FileHandleLimiter::Options smallLimit() {
    FileHandleLimiter::Options options;
    options.limit = 1;
    options.maxAttempts = 3;
    options.firstDelay = 10ms;
    options.longestDelay = 25ms;
    return options;
}

QCoro::Task<int> readAfter(std::chrono::milliseconds delay, int value) {
    co_await QCoro::sleepFor(delay);
    co_return value;
}

struct SecondRead {
    QString outcome;
    qint64 settledAfterMs = 0;
};

// Holds the one slot for `hold`, and meanwhile asks for another.
QCoro::Task<SecondRead> secondReadWhileFirstHoldsTimed(FileHandleLimiter& limiter, std::chrono::milliseconds hold) {
    QElapsedTimer timer;
    timer.start();
    auto first = limiter.run([hold] { return readAfter(hold, 1); });
    QString outcome;
    try {
        const int value = co_await limiter.run([] { return readAfter(0ms, 2); });
        outcome = QString::number(value);
    } catch (const FileHandleLimitTimeout& error) {
        outcome = error.message();
    }
    const qint64 settled = timer.elapsed();
    co_await first;
    co_return SecondRead{outcome, settled};
}

QCoro::Task<QString> secondReadWhileFirstHolds(FileHandleLimiter& limiter, std::chrono::milliseconds hold) {
    const SecondRead read = co_await secondReadWhileFirstHoldsTimed(limiter, hold);
    co_return read.outcome;
}

QCoro::Task<QString> failingRead(FileHandleLimiter& limiter) {
    try {
        co_await limiter.run([]() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("unreadable mod_info.json");
        });
    } catch (const std::runtime_error& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

}  // namespace

TEST(FileHandleLimit, AReadWaitsForAFreeSlot) {
    FileHandleLimiter limiter(smallLimit());
    // Waits of 10 and 20 ms fit inside the first read's 20 ms.
    EXPECT_EQ(QCoro::waitFor(secondReadWhileFirstHolds(limiter, 20ms)), "2");
    EXPECT_EQ(limiter.openCount(), 0);
}

TEST(FileHandleLimit, AReadFailsAfterTheLastAttempt) {
    FileHandleLimiter limiter(smallLimit());
    // Three waits: 10, 20 and 25 ms (capped), then the fourth look gives up, long before the
    // first read ends (however slowly a busy machine runs the waits).
    const SecondRead read = QCoro::waitFor(secondReadWhileFirstHoldsTimed(limiter, 2s));
    EXPECT_EQ(read.outcome, "Exceeded maximum attempts waiting for file handles to free up");
    EXPECT_GE(read.settledAfterMs, 50);
    EXPECT_LT(read.settledAfterMs, 1500);
    EXPECT_EQ(limiter.openCount(), 0);
}

TEST(FileHandleLimit, AFailingReadFreesItsSlot) {
    FileHandleLimiter limiter(smallLimit());
    EXPECT_EQ(QCoro::waitFor(failingRead(limiter)), "unreadable mod_info.json");
    EXPECT_EQ(limiter.openCount(), 0);
    // The freed slot serves the next read at once.
    EXPECT_EQ(QCoro::waitFor(secondReadWhileFirstHolds(limiter, 1ms)), "2");
}

TEST(FileHandleLimit, TheSharedLimiterUsesTheDefaults) {
    const auto& options = FileHandleLimiter::shared().options();
    EXPECT_EQ(options.limit, 2000);
    EXPECT_EQ(options.maxAttempts, 50);
    EXPECT_EQ(options.firstDelay, 100ms);
    EXPECT_EQ(options.longestDelay, 5000ms);
    EXPECT_EQ(QCoro::waitFor(withFileHandleLimit([] { return readAfter(1ms, 7); })), 7);
    EXPECT_EQ(FileHandleLimiter::shared().openCount(), 0);
}

TEST(FileHandleLimit, AReadHoldingSeveralHandlesCountsEachOfThem) {
    FileHandleLimiter::Options options = smallLimit();
    options.limit = 3;
    FileHandleLimiter limiter(options);
    const auto heldWhileRunning = [&limiter]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(1ms);
        co_return limiter.openCount();
    };
    EXPECT_EQ(QCoro::waitFor(limiter.run(heldWhileRunning, 2)), 2);
    EXPECT_EQ(limiter.openCount(), 0);
    // More than the limit takes the whole limit, and still runs.
    EXPECT_EQ(QCoro::waitFor(limiter.run(heldWhileRunning, 50)), 3);

    // Two of three taken for the whole wait: a read of two never gets them, one of one does.
    const auto secondWhileTwoHeld = [&limiter](int handles) -> QCoro::Task<QString> {
        auto first = limiter.run([] { return readAfter(2s, 1); }, 2);
        QString outcome;
        try {
            outcome = QString::number(co_await limiter.run([] { return readAfter(0ms, 2); }, handles));
        } catch (const FileHandleLimitTimeout& error) {
            outcome = error.message();
        }
        co_await first;
        co_return outcome;
    };
    EXPECT_EQ(QCoro::waitFor(secondWhileTwoHeld(1)), "2");
    EXPECT_EQ(QCoro::waitFor(secondWhileTwoHeld(2)), "Exceeded maximum attempts waiting for file handles to free up");
    EXPECT_EQ(limiter.openCount(), 0);
}
