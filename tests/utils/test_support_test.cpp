// The waits and guards of the shared test support: a broken one would hang or pass tests.

#include "support/test_support.h"

#include <qcoro/qcorotimer.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The caller owns the flag and the coroutine writes it after the delay, so the flag has to outlive
// the task and not only the wait for it.
QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, bool& ended) {
    co_await QCoro::sleepFor(delay);
    ended = true;
    co_return 42;
}

QCoro::Task<> endAfter(std::chrono::milliseconds delay, bool& ended) {
    co_await QCoro::sleepFor(delay);
    ended = true;
}

TEST(WaitForTask, ATaskThatOutlastsTheLimitFailsTheTestInsteadOfHangingIt) {
    bool ended = false;
    EXPECT_EQ(waitForTask(answerAfter(1ms, ended)), 42);

    ended = false;
    try {
        // The limit of 50 ms runs out long before the 2 s task ends, so the call has to throw;
        // getting past it is itself a failure.
        waitForTask(answerAfter(2s, ended), 50ms);
        ADD_FAILURE() << "waitForTask returned";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "waitForTask: the task did not end within 50 ms");
    }
    EXPECT_FALSE(ended);
    // It goes on by itself and ends without harm.
    EXPECT_TRUE(runUntil([&] { return ended; }));

    bool voidEnded = false;
    // A task without a result reports the timeout as a nonfatal failure instead of throwing. The
    // limit of 1000 ms reads "1 s" in the text, while 50 ms above stays "50 ms".
    EXPECT_NONFATAL_FAILURE(waitForTask(endAfter(2s, voidEnded), 1000ms),
                            "waitForTask: the task did not end within 1 s");
    EXPECT_TRUE(runUntil([&] { return voidEnded; }));
}

TEST(PermissionOverrides, AnUnwritableFileIsUnwritableInTheTestsThatNeedIt) {
    // True ends this run here; the checks below need a process that file permissions really bind.
    if (rerunWithoutPermissionOverrides()) return;
    EXPECT_FALSE(overridesFilePermissions());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("read-only.txt"));
    {
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    QFile written(file);
    EXPECT_FALSE(written.open(QIODevice::Append));
}

}  // namespace
