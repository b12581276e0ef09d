/*
 * Checks when work handed to a gate runs: at once while no rows are expected, otherwise after
 * open() or once the gate's time limit has passed. Held work runs in the order it was handed over,
 * and a gate that has been opened does not hold again, even if expect() is called later.
 */
#include "utils/state/first_rows_gate.h"

#include "support/test_support.h"
#include "utils/store/store_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

TEST(FirstRowsGate, WorkRunsAtOnceUnlessRowsAreExpected) {
    FirstRowsGate gate;
    int ran = 0;
    gate.afterFirstRows([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(gate.isHolding());
}

TEST(FirstRowsGate, HeldWorkRunsInOrderWhenTheRowsArePaintedAndLaterWorkAtOnce) {
    // An hour is far longer than the test takes, so the limit cannot release the work and open()
    // has to.
    FirstRowsGate gate(1h);
    QStringList ran;
    gate.expect();
    gate.afterFirstRows([&] { ran.append(QStringLiteral("records")); });
    gate.afterFirstRows([&] {
        ran.append(QStringLiteral("profiles"));
        // Work that holds more while the gate opens does not wait again.
        gate.afterFirstRows([&] { ran.append(QStringLiteral("nested")); });
    });
    EXPECT_TRUE(ran.isEmpty());
    gate.open();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("records"), QStringLiteral("profiles"), QStringLiteral("nested")}));
    gate.afterFirstRows([&] { ran.append(QStringLiteral("late")); });
    EXPECT_EQ(ran.last(), QStringLiteral("late"));
    // A second page expecting rows holds nothing back any more.
    gate.expect();
    EXPECT_FALSE(gate.isHolding());
}

TEST(FirstRowsGate, HeldWorkStillRunsWhenNoRowsAreEverShown) {
    FirstRowsGate gate(50ms);
    bool ran = false;
    gate.expect();
    gate.afterFirstRows([&] { ran = true; });
    EXPECT_FALSE(ran);
    // The 10s is only a ceiling for a slow machine; the gate's own limit is 50ms.
    EXPECT_TRUE(waitUntil([&] { return ran; }, 10s));
    EXPECT_FALSE(gate.isHolding());
}
