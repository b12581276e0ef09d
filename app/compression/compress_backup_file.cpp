#include "compression/compress_backup_file.h"

#include "compression/seven_zip.h"
#include "utils/background_pool.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <mutex>

namespace {

QString archivePathFor(const QString& backupFile) {
    const QFileInfo info(backupFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.absoluteDir().filePath(stem + QStringLiteral(".7z"));
}

// 7-Zip's failure as a value: the thread's own event loop below cannot end on an exception.
struct BackupArchiveRun {
    std::exception_ptr failure;
};

QCoro::Task<BackupArchiveRun> createBackupArchive(QString archive, QString backup) {
    BackupArchiveRun run;
    try {
        // One archive tool for all of Halyx.
        SevenZip sevenZip;
        auto packing = sevenZip.createArchive(archive, QStringList{backup});
        co_await packing;
    } catch (...) {
        run.failure = std::current_exception();
    }
    co_return run;
}

// Runs on a worker thread, with 7-Zip's process on an event loop of that thread. Returns the
// archive's path; throws when the copy was not packed (then it is still there).
QString packBackupCopy(const QString& backupFile) {
    const QString backup = QFileInfo(backupFile).absoluteFilePath();
    const QString archive = archivePathFor(backup);
    if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
        throw FileSystemException(QStringLiteral("Could not delete the old archive."), archive);
    }
    if (const std::exception_ptr failure = QCoro::waitFor(createBackupArchive(archive, backup)).failure) {
        // A failed run may leave a partial archive behind.
        QFile::remove(archive);
        std::rethrow_exception(failure);
    }
    if (!QFile::remove(backup)) {
        throw FileSystemException(QStringLiteral("Could not delete the packed backup."), backup);
    }
    return archive;
}

struct PackedBackup {
    QString archive;
    std::exception_ptr failure;
};

QThreadPool* backupPackingPool() {
    // Waited for at exit: a store backed up just before the window closed is still packed.
    static QThreadPool* const pool = newPoolWaitedForAtExit(QStringLiteral("halyxBackupPacking"), 2);
    return pool;
}

// The copies waiting for the end of the start-up's hold.
struct PackingHold {
    std::mutex lock;
    bool held = false;
    QStringList waiting;
};

PackingHold& packingHold() {
    // Never destroyed: a store may back itself up while the program's statics go.
    static auto* const hold = new PackingHold;
    return *hold;
}

}  // namespace

void holdBackupPackingDuringStart(std::chrono::milliseconds quietPeriod) {
    {
        const std::lock_guard guard(packingHold().lock);
        packingHold().held = true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QTimer::singleShot(quietPeriod, application, &releaseHeldBackupPacking);
    // Packed before the backup threads are waited for at exit.
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &releaseHeldBackupPacking);
}

void releaseHeldBackupPacking() {
    QStringList waiting;
    {
        const std::lock_guard guard(packingHold().lock);
        packingHold().held = false;
        waiting.swap(packingHold().waiting);
    }
    for (const QString& backupFile : waiting) {
        // A copy removed meanwhile as one of the oldest backups has nothing left to pack.
        if (QFileInfo::exists(backupFile)) compressBackupFile(backupFile);
    }
}

QCoro::Task<> compressBackupFile(QString backupFile) {
    {
        const std::lock_guard guard(packingHold().lock);
        if (packingHold().held) {
            packingHold().waiting.append(backupFile);
            co_return;
        }
    }
    // A process started from the UI thread costs it a frame, and at start-up every store backs
    // itself up at once: the copy is packed on a thread of the backups' own, so the mods folder
    // scan keeps the shared pool, and logged from here.
    QFuture<PackedBackup> packing = QtConcurrent::run(backupPackingPool(), [backupFile] {
        PackedBackup packed;
        try {
            packed.archive = packBackupCopy(backupFile);
        } catch (...) {
            packed.failure = std::current_exception();
        }
        return packed;
    });
    const PackedBackup packed = co_await packing;
    if (packed.failure) {
        Fimber::w(QStringLiteral("Could not compress backup '") + backupFile + QStringLiteral("', leaving it as-is."),
                  packed.failure);
        co_return;
    }
    Fimber::i(QStringLiteral("Compressed backup to ") + packed.archive);
}
