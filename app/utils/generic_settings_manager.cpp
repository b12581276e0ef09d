/*
 * Reads, writes and backs up the file behind a settings store. resolveFile sets settingsFile_, and
 * writing or backing up before that throws. File contents are read and written on worker threads,
 * whose results travel back as values and are rethrown for the awaiting coroutine, with retries in
 * between. A list of living managers, kept by constructor and destructor, lets
 * flushAllPendingWrites reach each store.
 */
#include "utils/generic_settings_manager.h"

#include "utils/compress_backup_file.h"
#include "utils/constants.h"
#include "utils/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A local static is built on first use, so even a manager constructed during static initialisation
// finds it ready. No lock guards the list: managers must be created, destroyed and flushed on the
// same thread.
std::vector<GenericAsyncSettingsManagerBase*>& liveManagers() {
    static std::vector<GenericAsyncSettingsManagerBase*> managers;
    return managers;
}

// Compares the pointer without following it, so the question may be asked about a manager that has
// been destroyed.
bool isLive(const GenericAsyncSettingsManagerBase* manager) {
    const auto& managers = liveManagers();
    return std::find(managers.begin(), managers.end(), manager) != managers.end();
}

// Another process (an antivirus scanner, a sync client) holding the file open.
bool isTransientLockError(int osError) {
#ifdef Q_OS_WIN
    return osError == 32 || osError == 33;  // sharing violation, lock violation
#else
    return osError == EAGAIN || osError == EBUSY || osError == ETXTBSY;
#endif
}

// The outcome of file work done on a worker thread, rethrown on the caller's thread.
struct FileOutcome {
    bool ok = true;
    QString message;
    QString path;
    // Stays 0 when no system code is known, as with reads; 0 is not among the transient lock
    // errors.
    int osError = 0;
    QByteArray bytes;

    static FileOutcome failure(const QString& message, const QString& path, int osError) {
        FileOutcome outcome;
        outcome.ok = false;
        outcome.message = message;
        outcome.path = path;
        outcome.osError = osError;
        return outcome;
    }
    void throwIfFailed() const {
        if (!ok) throw FileSystemException(message, path, osError);
    }
};

FileOutcome systemFailure(const QString& what, const QString& path) {
    // Saved before anything else runs, because building the strings below could change errno.
    const int code = errno;
    return FileOutcome::failure(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)), path, code);
}

// Writes the bytes to the temporary file and then renames it over the target. Until the rename the
// target is untouched, so a failure at an earlier step leaves the old store whole. A failure can
// leave the temporary file behind; writeBytesAtomically removes it when it gives up.
FileOutcome writeAndReplace(const QString& temporaryPath, const QString& targetPath, const QByteArray& bytes) {
    const QByteArray temporary = QFile::encodeName(temporaryPath);
    // O_TRUNC drops what an earlier attempt left in the file, and O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return systemFailure(QStringLiteral("Opening failed"), temporaryPath);
    qsizetype written = 0;
    // One write may take only part of the data: if 4096 of 10000 bytes are taken, the next round
    // offers the remaining 5904 from offset 4096.
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (count < 0) {
            // A signal interrupted the call before it wrote anything, so the same part is offered
            // again.
            if (errno == EINTR) continue;
            // Recorded before the descriptor is closed, since closing may overwrite errno.
            FileOutcome failure = systemFailure(QStringLiteral("Writing failed"), temporaryPath);
            ::close(fd);
            return failure;
        }
        written += count;
    }
    // On disk before the rename makes it the store file.
    if (::fsync(fd) != 0) {
        FileOutcome failure = systemFailure(QStringLiteral("Flushing failed"), temporaryPath);
        ::close(fd);
        return failure;
    }
    // Closing can still report a write error, so its result counts as well; the rename happens
    // only after it succeeds.
    if (::close(fd) != 0) return systemFailure(QStringLiteral("Closing failed"), temporaryPath);
    if (::rename(temporary.constData(), QFile::encodeName(targetPath).constData()) != 0) {
        return systemFailure(QStringLiteral("Renaming failed"), targetPath);
    }
    return {};
}

FileOutcome readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return FileOutcome::failure(QStringLiteral("Reading failed: ") + file.errorString(), path, 0);
    }
    FileOutcome outcome;
    outcome.bytes = file.readAll();
    // readAll returns the bytes it got even after an error, so a partial read is recognised only
    // here.
    if (file.error() != QFileDevice::NoError) {
        return FileOutcome::failure(QStringLiteral("Reading failed: ") + file.errorString(), path, 0);
    }
    return outcome;
}

QString errorText(const std::exception_ptr& error) { return LoggedError(error).text(); }

}  // namespace

QString fileFormatName(FileFormat format) {
    switch (format) {
        case FileFormat::json: return QStringLiteral("FileFormat.json");
        case FileFormat::msgpack: return QStringLiteral("FileFormat.msgpack");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

GenericAsyncSettingsManagerBase::GenericAsyncSettingsManagerBase() { liveManagers().push_back(this); }

// Leaving the list here is what makes isLive answer correctly during a flush.
GenericAsyncSettingsManagerBase::~GenericAsyncSettingsManagerBase() { std::erase(liveManagers(), this); }

QCoro::Task<QString> GenericAsyncSettingsManagerBase::getConfigDataFolderPath() {
    co_return Constants::configDataFolderPath();
}

QCoro::Task<QByteArray> GenericAsyncSettingsManagerBase::readFileBytes(QString path) {
    // The worker gets its own copy of the path and so does not depend on this coroutine's frame.
    // The exception is raised after the await, from the returned outcome.
    QFuture<FileOutcome> reading = QtConcurrent::run([path] { return readAll(path); });
    const FileOutcome outcome = co_await reading;
    outcome.throwIfFailed();
    co_return outcome.bytes;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::writeFileReplacing(QString temporaryPath, QString targetPath,
                                                                  QByteArray bytes) {
    QFuture<FileOutcome> writing = QtConcurrent::run(
        [temporaryPath, targetPath, bytes] { return writeAndReplace(temporaryPath, targetPath, bytes); });
    const FileOutcome outcome = co_await writing;
    outcome.throwIfFailed();
}

QCoro::Task<> GenericAsyncSettingsManagerBase::sleepFor(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
}

QCoro::Task<> GenericAsyncSettingsManagerBase::resolveFile() {
    const QString folder = co_await getConfigDataFolderPath();
    // mkpath also succeeds when the folder already exists. On failure settingsFile_ keeps its
    // former value.
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("Creating the folder failed"), folder);
    }
    settingsFile_ = QDir(folder).filePath(fileName());
    Fimber::i(QStringLiteral("Settings file path resolved: ") + settingsFile_);
}

QCoro::Task<QByteArray> GenericAsyncSettingsManagerBase::readStoreBytes() {
    const QString path = settingsFile_;
    const QString name = fileName();
    // Each delay in lockRetryDelays is used once, so a list of 3 delays would allow 4 attempts.
    // Any failure is retried here, whatever its cause.
    for (std::size_t retries = 0;; ++retries) {
        // A coroutine cannot await inside a catch block, so the failure is carried out of it and
        // the pause takes place afterwards.
        std::exception_ptr failure;
        try {
            auto reading = readFileBytes(path);
            QByteArray bytes = co_await reading;
            co_return bytes;
        } catch (...) {
            failure = std::current_exception();
        }
        if (retries >= lockRetryDelays.size()) std::rethrow_exception(failure);
        const auto delay = lockRetryDelays[retries];
        Fimber::w(QStringLiteral("Transient error reading %1 (attempt %2): %3. Retrying in %4ms.")
                      .arg(name)
                      .arg(retries + 1)
                      .arg(errorText(failure))
                      .arg(delay.count()));
        co_await sleepFor(delay);
    }
}

QCoro::Task<> GenericAsyncSettingsManagerBase::writeBytesAtomically(QByteArray bytes) {
    const QString name = fileName();
    if (settingsFile_.isEmpty()) {
        throw HalyxException(name + QStringLiteral(" was written before a read resolved its file."));
    }
    const QString target = settingsFile_;
    // It lies beside the target because a rename replaces a file in one step only within one file
    // system. The name is the same for each write, so two writes of one store must not overlap.
    const QString temporary = target + QStringLiteral(".tmp");
    for (std::size_t retries = 0;; ++retries) {
        std::exception_ptr failure;
        // Stays 0 for exceptions other than FileSystemException, which are therefore not retried.
        int osError = 0;
        try {
            co_await writeFileReplacing(temporary, target, bytes);
            co_return;
        } catch (const FileSystemException& error) {
            failure = std::current_exception();
            osError = error.osError();
        } catch (...) {
            failure = std::current_exception();
        }
        // Unlike reading, writing is repeated only for errors that suggest a passing lock; others,
        // such as a full disk, end at the first attempt.
        if (isTransientLockError(osError) && retries < lockRetryDelays.size()) {
            const auto delay = lockRetryDelays[retries];
            Fimber::w(QStringLiteral("Transient lock writing %1 (attempt %2): %3. Retrying in %4ms.")
                          .arg(name)
                          .arg(retries + 1)
                          .arg(errorText(failure))
                          .arg(delay.count()));
            co_await sleepFor(delay);
            continue;
        }
        // Removed only on giving up, as a further attempt would truncate and reuse it.
        QFile::remove(temporary);
        std::rethrow_exception(failure);
    }
}

QString GenericAsyncSettingsManagerBase::getBackupFile(int number) const {
    return QFileInfo(settingsFile_).dir().filePath(fileName() + QStringLiteral("_backup_%1.bak").arg(number));
}

QString GenericAsyncSettingsManagerBase::getBackupArchiveFile(int number) const {
    return QFileInfo(settingsFile_).dir().filePath(fileName() + QStringLiteral("_backup_%1.7z").arg(number));
}

// Takes the lowest number free in both forms, so a backup and an archive never share one: with
// "_backup_1.7z" and "_backup_2.bak" present the result is 3. A gap left by a deleted backup is
// filled again.
int GenericAsyncSettingsManagerBase::nextBackupNumber() const {
    int number = 1;
    while (QFileInfo::exists(getBackupFile(number)) || QFileInfo::exists(getBackupArchiveFile(number))) ++number;
    return number;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::createBackup() {
    if (settingsFile_.isEmpty()) {
        throw HalyxException(fileName() + QStringLiteral(" was backed up before a read resolved its file."));
    }
    // Picked and copied without a pause in between, so two backups never take one number.
    const QString backup = getBackupFile(nextBackupNumber());
    QFile source(settingsFile_);
    // QFile::copy does not overwrite, so a file that already has this name makes the backup fail
    // and stays as it is.
    if (!source.copy(backup)) {
        throw FileSystemException(QStringLiteral("Copying failed: ") + source.errorString(), settingsFile_);
    }
    QFile copy(backup);
    // lastBackupTime goes by the modification time, so the copy is stamped with the moment of the
    // backup. Setting it needs an open file, and ReadWrite opens without emptying it.
    if (!copy.open(QIODevice::ReadWrite) ||
        !copy.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime)) {
        throw FileSystemException(QStringLiteral("Setting the backup's time failed: ") + copy.errorString(), backup);
    }
    // Closed so that this handle no longer holds the file when compression begins.
    copy.close();
    Fimber::i(QStringLiteral("Backup of ") + fileName() + QStringLiteral(" created at ") + backup);
    co_await compressBackupFile(backup);
}

std::optional<QDateTime> GenericAsyncSettingsManagerBase::lastBackupTime() const {
    if (settingsFile_.isEmpty()) {
        throw HalyxException(fileName() + QStringLiteral(" has no resolved file to look for backups beside."));
    }
    const QDir folder = QFileInfo(settingsFile_).dir();
    // The file name is escaped so that its full stop matches only a full stop; the anchors keep
    // out names that merely contain a backup's name.
    const QRegularExpression backupName(QStringLiteral("^") + QRegularExpression::escape(fileName()) +
                                        QStringLiteral("_backup_\\d+\\.(bak|7z)$"));
    std::optional<QDateTime> newest;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!backupName.match(entry.fileName()).hasMatch()) continue;
        const QDateTime modified = entry.lastModified();
        // The newest time wins whatever the backup's number, since a low number may have been
        // reused. Without any backup the result stays none.
        if (!newest || modified > *newest) newest = modified;
    }
    return newest;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::flushAllPendingWrites() {
    // A copy is walked because managers may be added or removed during the awaits, which would
    // invalidate iterators into the live list.
    const std::vector<GenericAsyncSettingsManagerBase*> managers = liveManagers();
    for (GenericAsyncSettingsManagerBase* manager : managers) {
        // A store may have gone while an earlier one was written.
        if (!isLive(manager)) continue;
        // Fetched before the wait, so the error message does not need the manager afterwards.
        const QString name = manager->fileName();
        std::exception_ptr failure;
        try {
            co_await manager->waitForPendingWrites();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Logged and not rethrown, so one store's failure does not keep the remaining ones
            // from being written.
            Fimber::e(QStringLiteral("Could not write the pending changes of ") + name, failure);
        }
    }
}
