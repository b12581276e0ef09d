#include "utils/background_pool.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

QThreadPool* makeBackgroundPool() {
    auto* pool = new QThreadPool;
    pool->setObjectName(QStringLiteral("halyxBackgroundPool"));
    pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    // As the application waits for the global pool when it ends, it waits for this one.
    if (QCoreApplication::instance()) qAddPostRoutine([] { backgroundPool().waitForDone(); });
    return pool;
}

}  // namespace

QThreadPool& backgroundPool() {
    // Never destroyed: a task still queued when statics are torn down must not meet a freed pool.
    static QThreadPool* const pool = makeBackgroundPool();
    return *pool;
}
