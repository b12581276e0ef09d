#include "utils/platform/memory_release.h"

#include "support/test_support.h"
#include "utils/background_pool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

namespace {

// The page faults this thread has taken.
long threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

bool kernelPrefaults() {
    const long page = sysconf(_SC_PAGESIZE);
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return false;
    const bool prefaults = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    return prefaults;
}

}  // namespace

// Faulted in on another thread, the reserve takes this thread's small blocks without a fault per
// page; once the start is over, what is left of it goes back as blocks are freed.
TEST(MemoryReleaseTest, TheStartHeapIsFaultedInByAnotherThreadAndGoesBackAfterTheStart) {
    if (!kernelPrefaults()) GTEST_SKIP() << "This kernel cannot fault pages in ahead (Linux 5.14).";
    // A release due would trim the heap under the test.
    ASSERT_TRUE(runUntil([] { return !freedMemoryReleasePending(); }));
    keepLargeBlocksMapped();
    std::vector<void*> blocks;
    constexpr std::size_t blockBytes = 4000;
    constexpr int blockCount = 6 * 1024 * 1024 / blockBytes;
    blocks.reserve(blockCount);

    reserveStartHeap();
    char* const reservedTo = static_cast<char*>(sbrk(0));
    std::thread(prefaultStartHeap).join();
    const long before = threadPageFaults();
    for (int i = 0; i < blockCount; ++i) {
        auto* block = static_cast<char*>(allocate(blockBytes));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, blockBytes);
        blocks.push_back(block);
    }
    const long faults = threadPageFaults() - before;
    // Without the reserve faulted in, each of the ~1,500 pages faults.
    EXPECT_LT(faults, blockCount / 20);

    // Last first: the few that malloc keeps for reuse are then the lowest, below the rest.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) release(*block);
    endStartHeap();
    // A block freed into the heap's top hands the rest of the reserve back.
    release(allocate(256 * 1024));
    EXPECT_LT(static_cast<char*>(sbrk(0)), reservedTo - startHeapBytes / 2);
}
