#include "utils/platform/memory_release.h"

#include "support/test_support.h"
#include "utils/background_pool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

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

namespace {

// Through a pointer the compiler cannot see through: a malloc and free it could pair up would
// be left out.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

// The bytes malloc holds in mappings of their own.
std::size_t mappedBytes() { return mallinfo2().hblkhd; }

}  // namespace

// A large block freed does not send the next ones of its size into the heaps, where they would
// pin the pages of the small blocks around them; below the limit, blocks stay in the heaps.
TEST(MemoryReleaseTest, LargeBlocksStayMappedAfterOneIsFreed) {
    keepLargeBlocksMapped();
    const std::size_t large = largeBlockBytes + 64 * 1024;
    for (int round = 0; round < 3; ++round) {
        const std::size_t before = mappedBytes();
        void* block = allocate(large);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(mappedBytes(), before + large) << "round " << round;
        release(block);
        EXPECT_EQ(mappedBytes(), before) << "round " << round;
    }
    const std::size_t before = mappedBytes();
    void* small = allocate(largeBlockBytes / 4);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(mappedBytes(), before);
    release(small);
}
