/*
 * Checks isProcessRunning against live processes, the test program's own among them, a killed
 * child and ids that no process can have.
 */
#include "utils/platform/processes.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

TEST(ProcessesTest, ARunningProcessOfAnyProgramCountsAndAnEndedOneDoesNot) {
    EXPECT_TRUE(isProcessRunning(QCoreApplication::applicationPid()));
    // The first process, owned by root or not: there all the same.
    EXPECT_TRUE(isProcessRunning(1));

    QProcess sleeper;
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint64 id = sleeper.processId();
    EXPECT_TRUE(isProcessRunning(id));
    sleeper.kill();
    // Waiting also reaps the child; until then a killed process remains as a zombie and keeps its
    // id.
    ASSERT_TRUE(sleeper.waitForFinished());
    EXPECT_FALSE(isProcessRunning(id));

    for (const qint64 invalid : {qint64(0), qint64(-1), qint64(1) << 40}) EXPECT_FALSE(isProcessRunning(invalid)) << invalid;
}
