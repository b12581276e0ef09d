#include "utils/platform/memory_release.h"

#include "utils/background_pool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<int> releasesRun{0};
std::atomic<bool> releasePending{false};

// glibc's own padding of the heap's growth.
constexpr int defaultTopPad = 128 * 1024;

char* reservedBegin = nullptr;
char* reservedEnd = nullptr;

}  // namespace

void limitMallocArenas() { mallopt(M_ARENA_MAX, mallocArenaLimit); }

void keepLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, largeBlockBytes); }

void reserveStartHeap() {
    mallopt(M_TOP_PAD, startHeapBytes);
    // The padding applies from the heap's next growth: blocks that do not fit its free top make
    // that growth now. Volatile, so that the compiler keeps the allocations.
    constexpr int blockBytes = 256 * 1024;
    void* volatile blocks[64] = {};
    char* const before = static_cast<char*>(sbrk(0));
    int count = 0;
    while (count < 64 && static_cast<char*>(sbrk(0)) == before) blocks[count++] = malloc(blockBytes);
    char* const after = static_cast<char*>(sbrk(0));
    for (int i = 0; i < count; ++i) free(blocks[i]);
    // A heap that cannot grow in place (no brk) has nothing to fault in here.
    if (before != reinterpret_cast<char*>(-1) && after > before) {
        reservedBegin = before;
        reservedEnd = after;
    }
}

void prefaultStartHeap() {
    if (reservedEnd == nullptr) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(reservedBegin) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(reservedEnd) & ~(page - 1);
    // MADV_POPULATE_WRITE (Linux 5.14) faults the pages in writable without touching their
    // contents. An older kernel refuses it, and the pages fault in as they are used.
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void endStartHeap() { mallopt(M_TOP_PAD, defaultTopPad); }

void releaseFreedMemorySoon() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    releasePending = true;
    if (QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application, [] { releaseFreedMemorySoon(); }, Qt::QueuedConnection);
        return;
    }
    // Owned by the application: gone with it, and never fired after it.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        // What the burst's results start on the main thread (rebuilt views, written files) has
        // run by then.
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [] {
            (void)QtConcurrent::run(&backgroundPool(), [] {
                malloc_trim(0);
                ++releasesRun;
                releasePending = false;
            });
        });
    }
    timer->start();
}

int freedMemoryReleases() { return releasesRun; }

bool freedMemoryReleasePending() { return releasePending; }
