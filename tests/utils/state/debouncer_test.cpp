/*
 * Checks how Debouncer merges calls: the first runs at once, and later ones wait for a quiet time,
 * after which only the newest action runs and its outcome goes to every waiting caller. Most tests
 * therefore begin with a throwaway call that uses up the immediate run, so that the calls after it
 * form a burst. The quiet times are real, so the tests keep the event loop turning while they
 * wait.
 */
#include "utils/state/debouncer.h"

#include "utils/store/store_test_support.h"
#include "support/test_support.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
// The condition never holds, so this handles events for the whole time given.
void pumpFor(std::chrono::milliseconds time) {
    waitUntil([] { return false; }, time);
}
}  // namespace

TEST(Debouncer, TheFirstActionRunsWithoutWaiting) {
    Debouncer<int> debouncer(10s);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(waitForTask(debouncer.debounce([] { return 7; })), 7);
    // Waiting out the quiet time would take 10 s, so staying under 5 s proves an immediate run
    // even on a slow machine.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(Debouncer, OnlyTheLastActionOfABurstRunsAndEveryCallerGetsItsResult) {
    // A quiet time far longer than the pauses of the burst, however busy the machine.
    Debouncer<QString> debouncer(1s);
    waitForTask(debouncer.debounce([] { return QStringLiteral("first"); }));

    QStringList ran;
    std::vector<QCoro::Task<QString>> futures;
    QElapsedTimer sinceLast;
    for (int i = 1; i <= 3; ++i) {
        futures.push_back(debouncer.debounce([i, &ran]() -> QCoro::Task<QString> {
            ran << QString::number(i);
            co_await QCoro::sleepFor(1ms);
            co_return QStringLiteral("result %1").arg(i);
        }));
        // Restarted after each call, so in the end it measures from the last one, which is where
        // the quiet time has to begin.
        sinceLast.start();
        pumpFor(30ms);
    }
    EXPECT_TRUE(ran.isEmpty());
    for (auto& future : futures) EXPECT_EQ(waitForTask(std::move(future)), QStringLiteral("result 3"));
    // The 5 ms of slack allow for a timer that fires slightly early.
    EXPECT_GE(sinceLast.elapsed(), 1000 - 5);
    EXPECT_EQ(ran, QStringList{QStringLiteral("3")});
}

TEST(Debouncer, ACancelledActionNeverRunsAndItsCallersWaitForTheNextOne) {
    Debouncer<int> debouncer(40ms);
    waitForTask(debouncer.debounce([] { return 0; }));
    bool cancelledRan = false;
    auto waiting = debouncer.debounce([&] {
        cancelledRan = true;
        return 1;
    });
    debouncer.cancel();
    // Twice the quiet time, so the action would have run by now had it not been cancelled.
    pumpFor(80ms);
    EXPECT_FALSE(cancelledRan);
    // Cancelling drops the action but neither completes nor fails its caller, who then receives
    // the 2 of the next action.
    EXPECT_FALSE(waiting.isReady());
    auto next = debouncer.debounce([] { return 2; });
    EXPECT_EQ(waitForTask(std::move(waiting)), 2);
    EXPECT_EQ(waitForTask(std::move(next)), 2);
}

TEST(Debouncer, AFailingActionFailsEveryCallerOfItsBurst) {
    Debouncer<void> debouncer(30ms);
    waitForTask(debouncer.debounce([] {}));
    // This action cannot throw, so the error its caller sees comes from the second one, which
    // replaced it.
    auto first = debouncer.debounce([] {});
    auto second = debouncer.debounce([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("boom");
    });
    EXPECT_THROW(waitForTask(std::move(first)), std::runtime_error);
    EXPECT_THROW(waitForTask(std::move(second)), std::runtime_error);
    // The debouncer goes on working.
    int runs = 0;
    waitForTask(debouncer.debounce([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST(Debouncer, ACallDuringARunningActionGetsTheResultOfItsOwnAction) {
    Debouncer<int> debouncer(20ms);
    bool started = false;
    auto running = debouncer.debounce([&]() -> QCoro::Task<int> {
        started = true;
        co_await QCoro::sleepFor(60ms);
        co_return 1;
    });
    // Waits until the action is really running; a call made earlier would join its burst and
    // replace it.
    ASSERT_TRUE(waitUntil([&] { return started; }));
    auto later = debouncer.debounce([] { return 2; });
    EXPECT_EQ(waitForTask(std::move(running)), 1);
    EXPECT_EQ(waitForTask(std::move(later)), 2);
}

TEST(Debouncer, AScheduledActionJoinsTheBurstWithoutAWaiter) {
    Debouncer<int> debouncer(40ms);
    waitForTask(debouncer.debounce([] { return 0; }));
    QStringList ran;
    // Gives back no task to wait on, yet it takes part in the burst: it can be replaced, and it
    // can replace an awaited action.
    debouncer.schedule([&] {
        ran << QStringLiteral("scheduled");
        return 1;
    });
    auto waiting = debouncer.debounce([&] {
        ran << QStringLiteral("awaited");
        return 2;
    });
    debouncer.schedule([&] {
        ran << QStringLiteral("last");
        return 3;
    });
    // The caller that waits gets the outcome of the action that finally ran.
    EXPECT_EQ(waitForTask(std::move(waiting)), 3);
    EXPECT_EQ(ran, QStringList{QStringLiteral("last")});
    // Alone, a scheduled action still runs once the burst is quiet.
    debouncer.schedule([&] {
        ran << QStringLiteral("alone");
        return 4;
    });
    EXPECT_TRUE(waitUntil([&] { return ran.size() == 2; }));
    // Leaves time for an unwanted second run to show up in the list.
    pumpFor(80ms);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("last"), QStringLiteral("alone")}));
}
