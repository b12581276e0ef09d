#include "utils/platform/memory_release.h"

#include "utils/background_pool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

#include <atomic>

namespace {

std::atomic<int> releasesRun{0};
std::atomic<bool> releasePending{false};

}  // namespace

void limitMallocArenas() { mallopt(M_ARENA_MAX, mallocArenaLimit); }

void keepLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, largeBlockBytes); }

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
