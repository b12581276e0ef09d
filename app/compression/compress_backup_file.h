#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

// Packs a backup copy into a 7-Zip archive beside it: "<name>.bak" becomes "<name>.7z" and
// the copy is deleted once the archive is complete. 7-Zip runs on a worker thread; the caller
// resumes on its own. Never fails: when packing does not succeed the failure is logged and the
// copy stays as it is. While packing is held at start (below) it returns at once and the copy
// is packed later. The stores' `backupPacker`: the application fills each of its containers
// with it.
QCoro::Task<> compressBackupFile(QString backupFile);

// While the program starts, 7-Zip would compete with it for the processor: from this call on,
// the copies given to compressBackupFile stay plain copies (which already keep the data) and are
// packed once `quietPeriod` has passed, or when the program quits, whichever comes first.
// The program calls it as it starts.
void holdBackupPackingDuringStart(std::chrono::milliseconds quietPeriod);

// Ends the hold at once: the copies held so far are packed now. Later copies are packed as they come.
void releaseHeldBackupPacking();
