/*
 * Checks the stack traces taken directly and those carried by exceptions, including the static
 * switch that stops both from being filled.
 */
#include "utils/logging.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// Kept out of line so that it has a frame of its own; inlined, its name could vanish from the
// trace.
__attribute__((noinline)) void failDeepInsideHalyxForTest() { throw HalyxException(QStringLiteral("no such mod")); }

TEST(StackTrace, FramesNameTheFunctionAndItsModule) {
    const StackTrace stack = StackTrace::current();
    const QStringList lines = stack.toString().split('\n');
    ASSERT_GE(lines.size(), 2);
    // Frame 0 has to be the test body itself, so the frames of the capture must not show.
    EXPECT_TRUE(QRegularExpression(R"(^#0 .*TestBody\(\) \(test_utils\+0x[0-9a-f]+\)$)").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("#1 "));
}

TEST(StackTrace, AnExceptionCarriesTheStackWhereItWasThrown) {
    try {
        failDeepInsideHalyxForTest();
        FAIL() << "nothing thrown";
    } catch (const std::exception& error) {
        const LoggedError logged(error);
        EXPECT_EQ(logged.text(), "no such mod");
        ASSERT_TRUE(logged.stackTrace().has_value());
        EXPECT_TRUE(logged.stackTrace()->toString().contains("failDeepInsideHalyxForTest"));
        EXPECT_FALSE(logged.stackTrace()->toString().contains("StackTrace::current"));
    }
}

TEST(StackTrace, CapturingCanBeTurnedOffAndOnAgain) {
    StackTrace::setCapturing(false);
    const StackTrace off = StackTrace::current();
    const HalyxException thrownWhileOff(QStringLiteral("x"));
    // Switched back before the checks, because the setting is static and would carry over into
    // later tests.
    StackTrace::setCapturing(true);
    EXPECT_TRUE(off.isEmpty());
    EXPECT_TRUE(thrownWhileOff.stackTrace().isEmpty());
    EXPECT_FALSE(StackTrace::current().isEmpty());
}
