#include "utils/background_pool.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex waitedPoolsLock;
std::vector<QThreadPool*> waitedPools;
bool waitAtExitRegistered = false;

void waitForEveryPool() {
    std::vector<QThreadPool*> pools;
    {
        const std::lock_guard lock(waitedPoolsLock);
        pools = waitedPools;
    }
    // A task of one pool may still hand work to another that was already waited for.
    bool busy = true;
    while (busy) {
        for (QThreadPool* pool : pools) pool->waitForDone();
        busy = std::any_of(pools.begin(), pools.end(), [](QThreadPool* pool) { return pool->activeThreadCount() > 0; });
    }
}

}  // namespace

QThreadPool* newPoolWaitedForAtExit(const QString& name, int maxThreadCount) {
    auto* pool = new QThreadPool;
    pool->setObjectName(name);
    pool->setMaxThreadCount(maxThreadCount);
    const std::lock_guard lock(waitedPoolsLock);
    waitedPools.push_back(pool);
    // One routine for every pool, made later ones included.
    if (!waitAtExitRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(waitForEveryPool);
        waitAtExitRegistered = true;
    }
    return pool;
}

QThreadPool& backgroundPool() {
    // Never destroyed: a task still queued when statics are torn down must not meet a freed pool.
    static QThreadPool* const pool =
        newPoolWaitedForAtExit(QStringLiteral("halyxBackgroundPool"), std::max(2, QThread::idealThreadCount()));
    return *pool;
}
