#include "utils/compress_backup_file.h"

#include "utils/completer.h"
#include "utils/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>


#include <chrono>

namespace {

// 7-Zip packs a small store file in well under a second; a tool that hangs must not hold up
// the store that waits for it forever.
constexpr std::chrono::minutes packingTimeLimit{2};

QString archivePathFor(const QString& backupFile) {
    const QFileInfo info(backupFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.absoluteDir().filePath(stem + QStringLiteral(".7z"));
}

// Runs the program to its end. Throws when it cannot start or does not end in time.
QCoro::Task<> runToEnd(QProcess& process, std::chrono::milliseconds limit) {
    Completer<> ended;
    QObject::connect(&process, &QProcess::finished, [ended]() mutable { ended.complete(); });
    QObject::connect(&process, &QProcess::errorOccurred, [ended](QProcess::ProcessError error) mutable {
        // Any other error still ends with finished.
        if (error == QProcess::FailedToStart) ended.complete();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [ended]() mutable { ended.complete(); });
    deadline.start(limit);
    process.start();
    co_await ended.future();
    if (process.error() == QProcess::FailedToStart) {
        throw HalyxException(QStringLiteral("Could not start ") + process.program() + QStringLiteral(": ") +
                             process.errorString());
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        throw HalyxException(process.program() + QStringLiteral(" did not finish in time."));
    }
}

QCoro::Task<> packInto(QString archive, QString backup) {
    const QString program = Platform::instance().sevenZipExecutable();
    if (program.isEmpty()) throw HalyxException(QStringLiteral("7-Zip is not installed."));

    QProcess process;
    process.setProgram(program);
    // Absolute paths, so neither can be taken for a switch.
    process.setArguments({QStringLiteral("a"), archive, backup});
    co_await runToEnd(process, packingTimeLimit);
    // 7-Zip still writes an archive when it could not read the file (exit code 1, a
    // warning); only a clean run means the archive holds the backup.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString errorOutput = QString::fromUtf8(process.readAllStandardError()).trimmed();
        QFile::remove(archive);
        throw HalyxException(QStringLiteral("7z add failed (exit code: %1).\nstderr: %2")
                                 .arg(process.exitCode())
                                 .arg(errorOutput));
    }
    if (!QFileInfo::exists(archive)) {
        throw FileSystemException(QStringLiteral("7-Zip reported success but wrote no archive."), archive);
    }
}

}  // namespace

QCoro::Task<> compressBackupFile(QString backupFile) {
    try {
        const QString backup = QFileInfo(backupFile).absoluteFilePath();
        const QString archive = archivePathFor(backup);
        if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
            throw FileSystemException(QStringLiteral("Could not delete the old archive."), archive);
        }
        co_await packInto(archive, backup);
        if (!QFile::remove(backup)) {
            throw FileSystemException(QStringLiteral("Could not delete the packed backup."), backup);
        }
        Fimber::i(QStringLiteral("Compressed backup to ") + archive);
    } catch (...) {
        Fimber::w(QStringLiteral("Could not compress backup '") + backupFile + QStringLiteral("', leaving it as-is."),
                  std::current_exception());
    }
}
