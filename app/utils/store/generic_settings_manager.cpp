/*
 * Does the work of a store that does not depend on its value type: finding the file, replacing its
 * content with retries, making numbered backups and flushing all live stores. File writes and
 * backup copies run on workers, and the coroutines then log, retry or pass on the outcome.
 * resolveFile() has to come first: writeBytesAtomically(), createBackup() and lastBackupTime()
 * throw while the path it sets is empty. Errors are carried as std::exception_ptr out of catch
 * blocks, since C++ allows no co_await inside one.
 */
#include "utils/store/generic_settings_manager.h"

#include "utils/store/atomic_write.h"
#include "utils/store/config_write_failures.h"
#include "utils/constants.h"
#include "utils/files/file_system_exception.h"
#include "utils/store/numbered_backups.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// No lock guards this list, so stores must be created, destroyed and flushed on the same thread.
std::vector<GenericAsyncSettingsManagerBase*>& liveManagers() {
    static std::vector<GenericAsyncSettingsManagerBase*> managers;
    return managers;
}

// Compares addresses without following them, so a pointer to a store already destroyed may be
// passed; the destructor has taken such a store off the list.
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

QString errorText(const std::exception_ptr& error) { return LoggedError(error).text(); }

}  // namespace

QString fileFormatName(FileFormat format) {
    switch (format) {
    case FileFormat::json: return QStringLiteral("FileFormat.json");
    case FileFormat::msgpack: return QStringLiteral("FileFormat.msgpack");
    }
    return {};
}

GenericAsyncSettingsManagerBase::GenericAsyncSettingsManagerBase() { liveManagers().push_back(this); }

GenericAsyncSettingsManagerBase::~GenericAsyncSettingsManagerBase() { std::erase(liveManagers(), this); }

QCoro::Task<QString> GenericAsyncSettingsManagerBase::getConfigDataFolderPath() {
    co_return Constants::configDataFolderPath();
}

QByteArray GenericAsyncSettingsManagerBase::readFileBytes(const QString& path) { return readAllBytes(path); }

QCoro::Task<> GenericAsyncSettingsManagerBase::writeFileReplacing(QString temporaryPath, QString targetPath,
                                                                  QByteArray bytes) {
    auto writing = runInBackground([temporaryPath, targetPath, bytes] {
        refuseReadOnlyFile(targetPath);
        writeFileAtomically(targetPath, bytes, temporaryPath);
    });
    co_await writing;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::sleepFor(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
}

QCoro::Task<> GenericAsyncSettingsManagerBase::resolveFile() {
    const QString folder = co_await getConfigDataFolderPath();
    // mkpath also returns true when the folder already exists, so only a real failure throws, and
    // settingsFile_ then keeps its former value.
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("Creating the folder failed"), folder);
    }
    settingsFile_ = QDir(folder).filePath(fileName());
    Fimber::i(QStringLiteral("Settings file path resolved: ") + settingsFile_);
}

Json decodeStoreDocument(const QByteArray& bytes, FileFormat format) {
    if (format == FileFormat::msgpack) {
        Json decoded = decodeMsgpack(bytes);
        if (!decoded.is_object()) {
            throw StoreFormatException(QStringLiteral("Expected decoded msgpack payload to be a Map, got ") +
                                       QString::fromUtf8(decoded.type_name()));
        }
        return decoded;
    }
    // The parser rejects malformed UTF-8 as well as malformed JSON.
    Json parsed = parseStoreJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Well-formed JSON of another kind, such as a top-level list, ends here. read() treats this
    // like a syntax error: the file is backed up, then replaced by the default state.
    if (!parsed.is_object()) {
        throw StoreFormatException(QStringLiteral("Expected a JSON object, got ") +
                                   QString::fromUtf8(parsed.type_name()));
    }
    return parsed;
}

QCoro::Task<bool> GenericAsyncSettingsManagerBase::pauseBeforeReadRetry(std::size_t retries,
                                                                        std::exception_ptr failure) {
    // With five delays, retries 0 to 4 wait 50, 100, 200, 400 and 800 ms, and retries 5 gives up:
    // six attempts and 1550 ms of waiting in all.
    if (retries >= lockRetryDelays.size()) co_return false;
    const auto delay = lockRetryDelays[retries];
    Fimber::w(QStringLiteral("Transient error reading %1 (attempt %2): %3. Retrying in %4ms.")
                  .arg(fileName())
                  .arg(retries + 1)
                  .arg(errorText(failure))
                  .arg(delay.count()));
    co_await sleepFor(delay);
    co_return true;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::writeBytesAtomically(QByteArray bytes) {
    const QString name = fileName();
    if (settingsFile_.isEmpty()) {
        throw HalyxException(name + QStringLiteral(" was written before a read resolved its file."));
    }
    const QString target = settingsFile_;
    // The name is the same for each write of this store, so two writes at once would share one
    // temporary file; the write lock held by the caller keeps them apart.
    const QString temporary = target + QStringLiteral(".tmp");
    for (std::size_t retries = 0;; ++retries) {
        std::exception_ptr failure;
        // Stays 0 for an exception that is not a FileSystemException. That matches no lock error,
        // so such a failure is not retried.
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
        QFile::remove(temporary);
        // Reached only once retrying is over. ConfigWriteFailures keeps a single failure per run,
        // and a lock that clears on the next attempt must not use it up.
        ConfigWriteFailures::instance().report(target, failure);
        std::rethrow_exception(failure);
    }
}

NumberedBackups GenericAsyncSettingsManagerBase::backups() const {
    // Joins the resolved file's folder with the current fileName(). With an empty settingsFile_
    // the folder would be the working directory.
    return NumberedBackups(QFileInfo(settingsFile_).dir().filePath(fileName()));
}

QString GenericAsyncSettingsManagerBase::getBackupFile(int number) const { return backups().backupFile(number); }

QString GenericAsyncSettingsManagerBase::getBackupArchiveFile(int number) const {
    return backups().backupArchiveFile(number);
}

QCoro::Task<> GenericAsyncSettingsManagerBase::createBackup() {
    if (settingsFile_.isEmpty()) {
        throw HalyxException(fileName() + QStringLiteral(" was backed up before a read resolved its file."));
    }
    // The worker gets its own copy of the backup paths and calls a static function, so it reads no
    // member of the store. The two empty arguments mean: copy the file itself, whatever the age of
    // the newest backup.
    auto copying =
        runInBackground([backupsOfFile = backups()] { return backUpIfDue(backupsOfFile, std::nullopt, std::nullopt); });
    BackupOutcome made = co_await copying;
    co_await finishBackup(std::move(made), true);
}

BackupOutcome GenericAsyncSettingsManagerBase::backUpIfDue(const NumberedBackups& backupsOfFile,
                                                           const std::optional<QByteArray>& bytes,
                                                           std::optional<std::chrono::milliseconds> olderThan) {
    BackupOutcome made;
    try {
        if (olderThan) {
            const std::optional<QDateTime> newest = backupsOfFile.newestTime();
            // A backup exactly as old as the limit is not yet due: with a limit of 1000 ms, an age
            // of 1000 returns the empty outcome and 1001 makes a new backup. A newest backup dated
            // in the future gives a negative age and also counts as recent.
            if (newest && newest->msecsTo(QDateTime::currentDateTime()) <= olderThan->count()) return made;
        }
        made.path = backupsOfFile.create(bytes);
    } catch (...) {
        // Handed back as a value so that read() can look at the error and try another backup
        // before it wipes a broken file.
        made.error = std::current_exception();
    }
    return made;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::finishBackup(BackupOutcome made, bool awaitPacking) {
    // Must come before the check for an empty path: a failed backup has no path either and would
    // otherwise pass for one that was not due.
    if (made.error) std::rethrow_exception(made.error);
    if (made.path.isEmpty()) co_return;
    Fimber::i(QStringLiteral("Backup of ") + fileName() + QStringLiteral(" created at ") + made.path);
    if (!packer_) co_return;
    // The packing touches nothing of the store: it may still run when the store is gone.
    auto packing = packer_(made.path);
    if (awaitPacking) co_await packing;
}

QCoro::Task<> GenericAsyncSettingsManagerBase::finishRenewedBackup(BackupOutcome made) {
    std::exception_ptr failure;
    try {
        co_await finishBackup(std::move(made), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Fimber::e(QStringLiteral("Backup of ") + fileName() + QStringLiteral(" failed."), failure);
}

std::optional<QDateTime> GenericAsyncSettingsManagerBase::lastBackupTime() const {
    if (settingsFile_.isEmpty()) {
        throw HalyxException(fileName() + QStringLiteral(" has no resolved file to look for backups beside."));
    }
    return backups().newestTime();
}

QCoro::Task<> GenericAsyncSettingsManagerBase::flushAllPendingWrites() {
    // A copy, because stores created or destroyed while a write is awaited change the list and
    // would invalidate the loop's iterators. A store created meanwhile is not flushed by this
    // call.
    const std::vector<GenericAsyncSettingsManagerBase*> managers = liveManagers();
    for (GenericAsyncSettingsManagerBase* manager : managers) {
        // A store may have gone while an earlier one was written.
        if (!isLive(manager)) continue;
        // Taken before the wait, so the log line below does not need the store to be still there.
        const QString name = manager->fileName();
        std::exception_ptr failure;
        try {
            co_await manager->waitForPendingWrites();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Fimber::e(QStringLiteral("Could not write the pending changes of ") + name, failure);
        }
    }
}
