#pragma once

#include <QThreadPool>

// The pool our own background work runs on, never QThreadPool::globalInstance(): Qt's raster
// painter splits every large fill across the global pool and waits for it on the UI thread, so
// a long task of ours queued there would hold each such repaint until the task ends.
QThreadPool& backgroundPool();
