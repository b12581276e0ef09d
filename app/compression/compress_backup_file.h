#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Packs a backup copy into a 7-Zip archive beside it: "<name>.bak" becomes "<name>.7z" and
// the copy is deleted once the archive is complete. 7-Zip runs on a worker thread; the caller
// resumes on its own. Never fails: when packing does not succeed the failure is logged and the
// copy stays as it is. The stores' `backupPacker`: the application fills each of its
// containers with it.
QCoro::Task<> compressBackupFile(QString backupFile);
