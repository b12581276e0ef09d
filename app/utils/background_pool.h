#pragma once

#include <QThreadPool>

// The pool our own background work runs on, never QThreadPool::globalInstance(): Qt's raster
// painter splits every large fill across the global pool and waits for it on the UI thread, so
// a long task of ours queued there would hold each such repaint until the task ends.
QThreadPool& backgroundPool();

// A pool of its own for work that must not wait behind the shared pool's. Never destroyed, and
// waited for when the application ends, as Qt waits for its global pool: a task still running
// at exit would otherwise meet a torn-down application, and its work would be cut off midway.
QThreadPool* newPoolWaitedForAtExit(const QString& name, int maxThreadCount);
