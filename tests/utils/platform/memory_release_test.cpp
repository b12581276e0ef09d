#include "utils/platform/memory_release.h"

#include "support/test_support.h"
#include "utils/background_pool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

// A burst asks from the main thread and from a worker; the memory is released once, after it.
TEST(MemoryReleaseTest, CallsCloseTogetherFromAnyThreadMakeOneRelease) {
    ASSERT_TRUE(runUntil([] { return !freedMemoryReleasePending(); }));
    const int before = freedMemoryReleases();
    releaseFreedMemorySoon();
    QtConcurrent::run(&backgroundPool(), [] { releaseFreedMemorySoon(); }).waitForFinished();
    releaseFreedMemorySoon();
    EXPECT_TRUE(freedMemoryReleasePending());
    ASSERT_TRUE(runUntil([] { return !freedMemoryReleasePending(); }));
    EXPECT_EQ(freedMemoryReleases(), before + 1);

    // A later burst makes a release of its own.
    releaseFreedMemorySoon();
    ASSERT_TRUE(runUntil([] { return !freedMemoryReleasePending(); }));
    EXPECT_EQ(freedMemoryReleases(), before + 2);
}
