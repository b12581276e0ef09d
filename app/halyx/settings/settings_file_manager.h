#pragma once

// The settings file "halyx_settings-v1.json" in the configuration folder. Read and written
// synchronously: start-up reads it before any window exists, and the window's close handler
// writes it while the process ends. A file that cannot be read is kept as a numbered backup,
// and so is a file holding values that the settings cannot keep, before it is next written.

#include "halyx/settings/settings.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/store/numbered_backups.h"
#include "utils/logging.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// A lock that was taken twice, or released while free.
class SyncLockStateException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// Guards the settings file against re-entry from the same thread (code that a read calls back
// into). It never waits: taking it while held fails.
class SyncLock {
public:
    // Throws SyncLockStateException "Lock is already acquired" when held.
    void lock();
    // Throws SyncLockStateException "Lock is not acquired" when free.
    void unlock();
    bool isHeld() const { return held_; }

    // Takes the lock, runs `action`, releases the lock whether the action returned or threw,
    // then gives the action's result or passes its exception on.
    template <class Action>
    decltype(auto) protectSync(Action&& action) {
        lock();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Action&>>) {
                action();
                unlock();
            } else {
                auto result = action();
                unlock();
                return result;
            }
        } catch (...) {
            unlock();
            throw;
        }
    }

private:
    bool held_ = false;
};

// What the bytes of a settings file hold, as loading reads them.
struct SettingsFileContent {
    Settings settings;
    // The keys whose values `settings` does not keep (they went back to their defaults, or
    // lost members): writing the settings drops them from the file.
    QStringList droppedFields;
};

class SettingsFileManager {
public:
    static constexpr const char* fileName = "halyx_settings-v1.json";
    // Values nested deeper are not read: copying them would exhaust the stack. The same bound
    // as the game's lenient JSON reader.
    static constexpr int maxNestingDepth = starsectorJsonMaxDepth;

    // The one manager of the process, made on first use in the configuration folder. Throws
    // (and is made again by the next call) when the folder cannot be created.
    static SettingsFileManager& instance();
    // Tests only: forgets the instance, so the next use makes one in the configuration folder
    // then set.
    static void resetInstanceForTests();

    // Creates `configFolder` with its missing parents; throws FileSystemException when it
    // cannot.
    explicit SettingsFileManager(const QString& configFolder);
    SettingsFileManager(const SettingsFileManager&) = delete;
    SettingsFileManager& operator=(const SettingsFileManager&) = delete;

    // The stored settings, with the load-time upgrades applied; none when the file is missing
    // or cannot be read (not JSON, not an object, an unreadable file). An unreadable file is
    // logged and copied to the next numbered backup first. A field that cannot be read (also
    // one nested deeper than maxNestingDepth) keeps its default; the file as read is then
    // kept for a backup that the next writeSync makes before it writes. Throws only when the
    // backup of an unreadable file fails or the lock is held.
    std::optional<Settings> loadSync();

    // Writes the record as indented JSON, replacing the file atomically (the old file stays
    // whole when the write fails, also on a full disk); a file the user made read-only is
    // refused and stays as it is. Makes the backup that loadSync asked for first; when that
    // fails, nothing is written. A failure is logged, reported to ConfigWriteFailures and
    // passed on.
    // Throws SyncLockStateException when the lock is held.
    void writeSync(const Settings& settings);

    // Reads the bytes of a settings file as loadSync does, upgrades included. Throws when
    // they are not a JSON object in UTF-8.
    static SettingsFileContent readSettingsBytes(const QByteArray& bytes);

    const QString& settingsFile() const { return settingsFile_; }
    // "halyx_settings-v1.json_backup_<number>.bak", and the ".7z" it is packed into.
    QString backupFile(int number) const;
    QString backupArchiveFile(int number) const;
    const SyncLock& syncLock() const { return lock_; }

private:
    NumberedBackups backups() const { return NumberedBackups(settingsFile_); }
    // Writes `bytes` (else a copy of the settings file) to the lowest backup number that is
    // free in both forms and starts packing it without waiting.
    void createBackupSync(const std::optional<QByteArray>& bytes = std::nullopt);

    QString settingsFile_;
    SyncLock lock_;
    // The file as last read, when it held values that writing the settings drops.
    std::optional<QByteArray> backupBeforeNextWrite_;
};
