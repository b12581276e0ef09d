#include "compression/compress_backup_file.h"

#include "compression/seven_zip.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString archivePathFor(const QString& backupFile) {
    const QFileInfo info(backupFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.absoluteDir().filePath(stem + QStringLiteral(".7z"));
}

}  // namespace

QCoro::Task<> compressBackupFile(QString backupFile) {
    try {
        const QString backup = QFileInfo(backupFile).absoluteFilePath();
        const QString archive = archivePathFor(backup);
        if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
            throw FileSystemException(QStringLiteral("Could not delete the old archive."), archive);
        }
        try {
            // One archive tool for all of Halyx; a failed run may leave a partial archive behind.
            SevenZip sevenZip;
            auto packing = sevenZip.createArchive(archive, QStringList{backup});
            co_await packing;
        } catch (...) {
            QFile::remove(archive);
            throw;
        }
        if (!QFile::remove(backup)) {
            throw FileSystemException(QStringLiteral("Could not delete the packed backup."), backup);
        }
        Fimber::i(QStringLiteral("Compressed backup to ") + archive);
    } catch (...) {
        Fimber::w(QStringLiteral("Could not compress backup '") + backupFile + QStringLiteral("', leaving it as-is."),
                  std::current_exception());
    }
}
