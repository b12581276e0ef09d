#pragma once

#include "utils/state/async_mutex.h"
#include "utils/state/completer.h"
#include "utils/files/file_helpers.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "utils/store/msgpack.h"
#include "utils/store/numbered_backups.h"
#include "utils/store/store_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

// The file formats of the stores.
enum class FileFormat { json, msgpack };

// "FileFormat." followed by the member's name.
QString fileFormatName(FileFormat format);

// A store file's bytes as the map it holds; throws as GenericAsyncSettingsManager::deserialize
// does before fromMap. Touches no shared state, so it may run on a worker thread.
Json decodeStoreDocument(const QByteArray& bytes, FileFormat format);

// A backup made on a worker: its path (empty when none was due) or the error that stopped it.
struct BackupOutcome {
    QString path;
    std::exception_ptr error;
};

// What every store has apart from its value type: its file, the atomic write with retries,
// backups, and the list of live stores that the orderly close flushes.
class GenericAsyncSettingsManagerBase {
public:
    // The waits before the retries of a write that another process's lock blocked.
    static constexpr std::array<std::chrono::milliseconds, 5> lockRetryDelays{
        std::chrono::milliseconds(50), std::chrono::milliseconds(100), std::chrono::milliseconds(200),
        std::chrono::milliseconds(400), std::chrono::milliseconds(800)};

    GenericAsyncSettingsManagerBase();
    virtual ~GenericAsyncSettingsManagerBase();
    GenericAsyncSettingsManagerBase(const GenericAsyncSettingsManagerBase&) = delete;
    GenericAsyncSettingsManagerBase& operator=(const GenericAsyncSettingsManagerBase&) = delete;

    // ---- What a store declares -------------------------------------------------------------
    // The file's name inside its folder.
    virtual QString fileName() const = 0;
    virtual FileFormat fileFormat() const { return FileFormat::json; }
    // The quiet time after the last change before it is written.
    virtual std::chrono::milliseconds debounceDuration() const { return std::chrono::milliseconds(500); }
    // The folder of the file: the configuration folder unless the store keeps it elsewhere.
    virtual QCoro::Task<QString> getConfigDataFolderPath();

    // ---- Operations ------------------------------------------------------------------------
    // Writes a change still waiting for its quiet time at once, or waits for a running write.
    virtual QCoro::Task<> waitForPendingWrites() = 0;

    // Copies the store file to the next numbered backup and has it packed. Earlier backups
    // are never replaced, so a copy of a good state survives a later reset; only the newest
    // NumberedBackups::kept are kept.
    QCoro::Task<> createBackup();
    // What packs the backups; none keeps them as plain copies.
    void packBackupsWith(BackupPacker packer) { packer_ = packer; }
    // The newest modification time among the store's backups, packed or not; none when
    // there is no backup.
    std::optional<QDateTime> lastBackupTime() const;
    // "<fileName>_backup_<number>.bak" and ".7z", beside the store file.
    QString getBackupFile(int number) const;
    QString getBackupArchiveFile(int number) const;

    // The store file; empty until the first read has resolved it.
    const QString& settingsFile() const { return settingsFile_; }

    // Writes the pending changes of every live store, for an orderly close. A store whose
    // write fails is logged and the others are still written.
    static QCoro::Task<> flushAllPendingWrites();

protected:
    // ---- File access; tests replace these to produce errors the platform rarely gives -----
    // All bytes of a file; runs on a worker thread. Throws FileSystemException.
    virtual QByteArray readFileBytes(const QString& path);
    // Writes the bytes to `temporaryPath` (flushed to disk) and renames it over `targetPath`;
    // a target the user made read-only is refused and stays as it is. Throws
    // FileSystemException carrying the system's error code.
    virtual QCoro::Task<> writeFileReplacing(QString temporaryPath, QString targetPath, QByteArray bytes);
    virtual QCoro::Task<> sleepFor(std::chrono::milliseconds delay);

    // Resolves the store file in its folder (created when missing).
    QCoro::Task<> resolveFile();
    void clearResolvedFile() { settingsFile_.clear(); }
    // After the failed attempt number `retries` (from 0) to read the store file: logs it and
    // waits for the next of lockRetryDelays, or false when none is left. An unreadable file
    // is never taken for a broken one.
    QCoro::Task<bool> pauseBeforeReadRetry(std::size_t retries, std::exception_ptr failure);
    // Writes through "<file>.tmp" and a rename; retries after a lock collision (the
    // system's sharing and lock violations, EAGAIN, EBUSY and ETXTBSY here). On a final
    // failure the temporary file is deleted, the failure reported to ConfigWriteFailures and
    // the error raised. The caller holds writeLock.
    QCoro::Task<> writeBytesAtomically(QByteArray bytes);

    AsyncMutex& writeLock() { return writeLock_; }

    NumberedBackups backups() const;
    // On a worker: a backup holding `bytes` (a copy of the file when none are given), made
    // when `olderThan` is none or the newest backup is older than it (or there is none).
    static BackupOutcome backUpIfDue(const NumberedBackups& backups, const std::optional<QByteArray>& bytes,
                                     std::optional<std::chrono::milliseconds> olderThan);
    // Logs a backup made on a worker and has it packed; the packing is awaited only when
    // asked. Throws the backup's error.
    QCoro::Task<> finishBackup(BackupOutcome made, bool awaitPacking);
    // finishBackup for a backup renewed beside a read: its failure is logged and the read goes
    // on; the packing follows in the background.
    QCoro::Task<> finishRenewedBackup(BackupOutcome made);

private:
    QString settingsFile_;
    AsyncMutex writeLock_;
    BackupPacker packer_ = nullptr;
};

// The base of every store of Halyx's own state (apart from the settings file). A store reads
// its file once and keeps the value in memory; changes are written after a quiet time, as a
// whole, through a temporary file. A subclass gives fileName, toMap and fromMap, and
// fileFormat, debounceDuration and getConfigDataFolderPath where they differ:
//
//     class CategorySettingsManager final : public GenericAsyncSettingsManager<Categories> {
//         QString fileName() const override { return QStringLiteral("halyx_categories-v1.json"); }
//         Json toMap(const Categories& value) const override { return toJson(value); }
//         Categories fromMap(const Json& map) const override { return categoriesFromJson(map); }
//     };
template <class T>
class GenericAsyncSettingsManager : public GenericAsyncSettingsManagerBase {
public:
    using ValueType = T;

    // Both run on worker threads: plain data only (no translations, no QObjects).
    virtual Json toMap(const T& value) const = 0;
    virtual T fromMap(const Json& map) const = 0;

    // A store too large to build as a JSON map first may write and read its file straight from
    // and into its value: the same bytes, and the same value or error, as through the map. The
    // decoder runs on a worker thread.
    virtual std::optional<QByteArray> encodeDirectly(const T& /*value*/) const { return std::nullopt; }
    using DirectDecoder = T (*)(const QByteArray& bytes);
    virtual DirectDecoder directDecoder() const { return nullptr; }

    // The held value, or the file's value, or `defaultState` (written to the file) when the
    // file is missing or cannot be understood; the latter is backed up first. A file that
    // cannot be read at all makes the read fail and is left alone. The first operation on a
    // store: it resolves the file that every write uses.
    // With `backUpWhenOlderThan`, a backup is also made when the newest one is older than
    // that (or there is none): of the bytes read, before the value is given, so it holds the
    // file as it was before any write; packing follows.
    // The file is read and decoded in one trip to a worker, the backup beside the decode.
    QCoro::Task<T> read(T defaultState, bool forceLoadFromDisk = false,
                        std::optional<std::chrono::milliseconds> backUpWhenOlderThan = std::nullopt);

    // Holds `value` and (re)starts the quiet time. The result completes once a write that
    // includes this value has finished, and fails with the write's error.
    QCoro::Task<> scheduleWrite(T value);

    QCoro::Task<> waitForPendingWrites() override;

    // Nothing more is written: a waiting change is dropped (its callers get an error) and
    // later changes are only held. For a store whose owner is gone after writing what it had.
    void stopWriting();

    QByteArray serialize(const T& value) const;
    // Throws on anything that is not the store's format holding a map (StoreFormatException,
    // MsgpackException, the JSON parser's error) and on whatever fromMap throws.
    T deserialize(const QByteArray& bytes) const;

    const std::optional<T>& cachedValue() const { return cachedValue_; }

protected:
    // Writes the held value (or `value` when none is held) under the write lock.
    QCoro::Task<> performWriteSettingsToDisk(T value);

    // For a store whose file name changes while it runs: the next read resolves the new file.
    void resetResolvedFile() {
        clearResolvedFile();
        cachedValue_.reset();
    }

private:
    // What one attempt on a worker found of the store file.
    struct Loaded {
        bool missing = false;
        std::exception_ptr readFailure;
        std::optional<T> value;
        std::exception_ptr decodeFailure;
        // Kept only when decoding failed, for the backup of the broken file.
        QByteArray bytes;
        std::optional<QFuture<BackupOutcome>> backup;
    };
    Loaded loadOnWorker(const QString& path, const NumberedBackups& backups,
                        std::optional<std::chrono::milliseconds> backUpWhenOlderThan);

    QCoro::Task<> runScheduledWrite();

    std::optional<T> cachedValue_;
    std::unique_ptr<QTimer> debounceTimer_;
    // Shared by the callers of scheduleWrite until their quiet time ends.
    std::optional<Completer<>> pendingWrite_;
    // The last write that the quiet time (or waitForPendingWrites) started.
    std::optional<Completer<>> runningWrite_;
    bool writingStopped_ = false;
};

// ---- Implementation ------------------------------------------------------------------------

template <class T>
QCoro::Task<T> GenericAsyncSettingsManager<T>::read(T defaultState, bool forceLoadFromDisk,
                                                    std::optional<std::chrono::milliseconds> backUpWhenOlderThan) {
    if (!forceLoadFromDisk && cachedValue_) {
        Fimber::v([] { return QStringLiteral("Returning cached value instead of reading from disk."); });
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        co_return T(*cachedValue_);
    }
    co_await resolveFile();
    const QString path = settingsFile();
    const NumberedBackups backupsOfFile = backups();
    Loaded loaded;
    for (std::size_t retries = 0;; ++retries) {
        // Bytes, parse and value in one trip: the parse of a large store (a thousand mod
        // records) and the freeing of its JSON stay out of this thread's way.
        auto loading = runInBackground([this, path, backupsOfFile, backUpWhenOlderThan] {
            return loadOnWorker(path, backupsOfFile, backUpWhenOlderThan);
        });
        loaded = co_await loading;
        if (!loaded.readFailure) break;
        auto pausing = pauseBeforeReadRetry(retries, loaded.readFailure);
        if (!co_await pausing) std::rethrow_exception(loaded.readFailure);
    }

    if (loaded.missing) {
        Fimber::i(fileName() + QStringLiteral(" does not exist, creating default state."));
        cachedValue_.reset();
        co_await performWriteSettingsToDisk(defaultState);
        if (backUpWhenOlderThan) {
            auto backingUp = runInBackground([backupsOfFile, backUpWhenOlderThan] {
                return backUpIfDue(backupsOfFile, std::nullopt, backUpWhenOlderThan);
            });
            BackupOutcome made = co_await backingUp;
            co_await finishRenewedBackup(std::move(made));
        }
        co_return defaultState;
    }

    std::optional<BackupOutcome> madeBackup;
    if (loaded.backup) {
        // Started beside the decode, so mostly done by now.
        QFuture<BackupOutcome> backingUp = *loaded.backup;
        madeBackup = co_await backingUp;
    }

    if (loaded.value) {
        if (madeBackup) {
            co_await finishRenewedBackup(std::move(*madeBackup));
        }
        Fimber::i(fileName() + QStringLiteral(" successfully loaded from disk."));
        cachedValue_ = *loaded.value;
        co_return std::move(*loaded.value);
    }

    const LoggedError error(loaded.decodeFailure);
    Fimber::e(QStringLiteral("Error reading from disk, creating backup and then wiping: ") + error.text(), error);
    // The broken file is wiped only once a backup holds it; a backup just made of the same
    // bytes serves.
    if (!madeBackup || madeBackup->error || madeBackup->path.isEmpty()) {
        auto backingUp = runInBackground(
            [backupsOfFile, bytes = loaded.bytes] { return backUpIfDue(backupsOfFile, bytes, std::nullopt); });
        madeBackup = co_await backingUp;
    }
    co_await finishBackup(std::move(*madeBackup), true);
    cachedValue_.reset();
    co_await performWriteSettingsToDisk(defaultState);
    co_return defaultState;
}

template <class T>
typename GenericAsyncSettingsManager<T>::Loaded GenericAsyncSettingsManager<T>::loadOnWorker(
    const QString& path, const NumberedBackups& backupsOfFile,
    std::optional<std::chrono::milliseconds> backUpWhenOlderThan) {
    Loaded loaded;
    if (!QFileInfo::exists(path)) {
        loaded.missing = true;
        return loaded;
    }
    QByteArray bytes;
    try {
        bytes = readFileBytes(path);
    } catch (...) {
        loaded.readFailure = std::current_exception();
        return loaded;
    }
    if (backUpWhenOlderThan) {
        // Of the bytes just read: no write of the store runs before the value is given.
        loaded.backup = QtConcurrent::run(&backgroundPool(), [backupsOfFile, bytes, backUpWhenOlderThan] {
            return backUpIfDue(backupsOfFile, bytes, backUpWhenOlderThan);
        });
    }
    try {
        loaded.value = deserialize(bytes);
    } catch (...) {
        loaded.decodeFailure = std::current_exception();
        loaded.bytes = bytes;
    }
    return loaded;
}

template <class T>
void GenericAsyncSettingsManager<T>::stopWriting() {
    writingStopped_ = true;
    if (debounceTimer_) debounceTimer_->stop();
    if (auto promise = std::exchange(pendingWrite_, std::nullopt)) {
        Fimber::w(QStringLiteral("A change of ") + fileName() + QStringLiteral(" was not written: its store closed."));
        promise->completeError(std::make_exception_ptr(
            HalyxException(QStringLiteral("The store of ") + fileName() + QStringLiteral(" was closed."))));
    }
}

template <class T>
QCoro::Task<> GenericAsyncSettingsManager<T>::scheduleWrite(T value) {
    cachedValue_ = std::move(value);
    if (writingStopped_) {
        Fimber::w(QStringLiteral("A change of ") + fileName() + QStringLiteral(" was not written: its store closed."));
        Completer<> refused;
        refused.completeError(std::make_exception_ptr(
            HalyxException(QStringLiteral("The store of ") + fileName() + QStringLiteral(" was closed."))));
        return refused.future();
    }
    if (!debounceTimer_) {
        debounceTimer_ = std::make_unique<QTimer>();
        debounceTimer_->setSingleShot(true);
        // A coarse timer may fire early; the quiet time is a promise to the burst.
        debounceTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(debounceTimer_.get(), &QTimer::timeout, [this] { runScheduledWrite(); });
    }
    debounceTimer_->stop();
    if (!pendingWrite_) pendingWrite_.emplace();
    debounceTimer_->start(debounceDuration());
    return pendingWrite_->future();
}

template <class T>
QCoro::Task<> GenericAsyncSettingsManager<T>::runScheduledWrite() {
    // Callers that come while this write runs get a future of their own, completed once
    // their value is written.
    std::optional<Completer<>> promise = std::exchange(pendingWrite_, std::nullopt);
    runningWrite_ = promise;
    const QString name = fileName();
    if (!cachedValue_) {
        // The file was switched since: nothing of the old one is left to write.
        if (promise) promise->complete();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await performWriteSettingsToDisk(*cachedValue_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (promise) promise->complete();
        co_return;
    }
    // Nobody awaits this task: the failure is logged here and handed to the callers.
    const LoggedError error(failure);
    Fimber::e(
        QStringLiteral("Error serializing and saving settings data to ") + name + QStringLiteral(": ") + error.text(),
        error);
    if (promise) promise->completeError(failure);
}

template <class T>
QCoro::Task<> GenericAsyncSettingsManager<T>::waitForPendingWrites() {
    if (!debounceTimer_ || !debounceTimer_->isActive()) {
        if (runningWrite_ && !runningWrite_->isCompleted()) {
            const Completer<> running = *runningWrite_;
            co_await running.future();
        }
        co_return;
    }
    debounceTimer_->stop();
    if (!cachedValue_) co_return;
    std::optional<Completer<>> promise = std::exchange(pendingWrite_, std::nullopt);
    runningWrite_ = promise;
    std::exception_ptr failure;
    try {
        co_await performWriteSettingsToDisk(*cachedValue_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (promise) {
        if (failure) {
            promise->completeError(failure);
        } else {
            promise->complete();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

template <class T>
QCoro::Task<> GenericAsyncSettingsManager<T>::performWriteSettingsToDisk(T value) {
    auto locking = writeLock().lock();
    const AsyncMutex::Guard guard = co_await locking;
    // The newest value wins: a change held since this write was asked for goes with it.
    auto toWrite = std::make_shared<const T>(cachedValue_ ? *cachedValue_ : std::move(value));
    // Encoding a large store (a thousand mod records) takes a good part of a frame: it runs on a
    // worker over its own copy, so this thread keeps painting.
    auto encoding = runInBackground([this, toWrite] { return serialize(*toWrite); });
    QByteArray bytes = co_await encoding;
    co_await writeBytesAtomically(std::move(bytes));
    if (!cachedValue_) cachedValue_ = *toWrite;
    const QString name = fileName();
    Fimber::v([name] { return name + QStringLiteral(" successfully written to disk."); });
}

template <class T>
QByteArray GenericAsyncSettingsManager<T>::serialize(const T& value) const {
    if (std::optional<QByteArray> direct = encodeDirectly(value)) return std::move(*direct);
    const Json map = toMap(value);
    if (fileFormat() == FileFormat::msgpack) return encodeMsgpack(map);
    return jsonEncodePrettily(map).toUtf8();
}

template <class T>
T GenericAsyncSettingsManager<T>::deserialize(const QByteArray& bytes) const {
    if (const DirectDecoder direct = directDecoder()) return direct(bytes);
    Json map = decodeStoreDocument(bytes, fileFormat());
    T value = fromMap(map);
    releaseStoreJson(map);
    return value;
}
