/*
 * Runs the restart, show and open actions against a fake platform, so no process or file manager
 * is really started. The tests set the fake's answers, call the action, then read what the fake
 * recorded.
 */
#include "utils/platform/desktop_actions.h"

#include "support/test_support.h"
#include "utils/platform/fake_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class DesktopActions : public TempFolderTest {};

TEST_F(DesktopActions, RestartThatCannotStartKeepsThisRunGoing) {
    FakePlatformScope platform;
    platform->startSucceeds = false;
    EXPECT_FALSE(restartApplication());
    ASSERT_EQ(platform->starts.size(), 1u);
    EXPECT_EQ(platform->starts[0].program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(platform->starts[0].arguments.isEmpty());
    EXPECT_EQ(platform->starts[0].workingFolder, QDir::currentPath());
    // No exit was scheduled: an event loop running past the restart's 200 ms is not ended.
    QElapsedTimer timer;
    timer.start();
    // A scheduled quit would end this wait early, which the elapsed time then reveals; 350 instead
    // of 400 leaves room for coarse timers.
    QCoro::waitFor(QCoro::sleepFor(400ms));
    EXPECT_GE(timer.elapsed(), 350);
}

TEST_F(DesktopActions, ShowAndOpenGoThroughThePlatform) {
    FakePlatformScope platform;
    EXPECT_TRUE(showInExplorer(path("mods//VIC/./mod_info.json")));
    // The doubled slash and the "." step are gone before the platform sees the path.
    EXPECT_EQ(platform->shown, (QStringList{path("mods/VIC/mod_info.json")}));
    platform->showSucceeds = false;
    EXPECT_FALSE(showInExplorer(path("x")));
    EXPECT_TRUE(openInExplorer(path("mods")));
    EXPECT_EQ(platform->opened, (QStringList{path("mods")}));
}
