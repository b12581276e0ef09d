/*
 * Checks that AsyncMutex admits one coroutine at a time in request order, and that the lock is
 * freed however its holder ends. One test holds the lock through a guard, the others through
 * withLock, which runs a coroutine under it.
 */
#include "utils/state/async_mutex.h"

#include "support/test_support.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
QCoro::Task<> worker(AsyncMutex& mutex, int id, std::chrono::milliseconds hold, QList<int>& order, int& inside,
                     int& maxInside) {
    // The guard lives in the coroutine frame, so the lock is held across the sleep and released
    // when the coroutine ends.
    auto guard = co_await mutex.lock();
    ++inside;
    // The peak exceeds 1 if a second coroutine ever enters during another's sleep.
    maxInside = std::max(maxInside, inside);
    order << id;
    co_await QCoro::sleepFor(hold);
    --inside;
}

QCoro::Task<> all(std::vector<QCoro::Task<>> tasks) {
    for (auto& task : tasks) co_await std::move(task);
}
}  // namespace

TEST(AsyncMutex, ServesWaitersInRequestOrderOneAtATime) {
    AsyncMutex mutex;
    QList<int> order;
    int inside = 0;
    int maxInside = 0;
    std::vector<QCoro::Task<>> tasks;
    // Later requesters hold the lock for less time: a lock that is not FIFO would let them pass.
    for (int id = 0; id < 6; ++id) {
        // The hold times fall from 12 ms for id 0 to 2 ms for id 5.
        tasks.push_back(worker(mutex, id, std::chrono::milliseconds(12 - 2 * id), order, inside, maxInside));
    }
    // The calls already ran up to the lock: id 0 holds it and the other five wait.
    EXPECT_EQ(mutex.waiting(), 5u);
    waitForTask(all(std::move(tasks)));
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(maxInside, 1);
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, ALockIsReleasedWhenTheBodyThrows) {
    AsyncMutex mutex;
    auto failing = mutex.withLock([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("boom");
    });
    // Requested while the failing body still sleeps, so it can finish only if the exception frees
    // the lock.
    auto next = mutex.withLock([]() -> QCoro::Task<int> { co_return 7; });
    EXPECT_THROW(waitForTask(std::move(failing)), std::runtime_error);
    EXPECT_EQ(waitForTask(std::move(next)), 7);
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, UncontendedLockIsTakenAtOnce) {
    AsyncMutex mutex;
    bool ran = false;
    auto task = mutex.withLock([&]() -> QCoro::Task<int> {
        ran = true;
        co_return 1;
    });
    EXPECT_TRUE(ran);  // no trip through the event loop when nobody holds the lock
    EXPECT_EQ(waitForTask(std::move(task)), 1);
}
