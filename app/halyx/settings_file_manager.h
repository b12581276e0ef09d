#pragma once

// The settings file "halyx_settings-v1.json" in the configuration folder. Read and written
// synchronously: start-up reads it before any window exists, and the window's close handler
// writes it while the process ends. A file that cannot be read is kept as a numbered backup.

#include "halyx/settings.h"
#include "utils/logging.h"

#include <QString>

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

class SettingsFileManager {
public:
    static constexpr const char* fileName = "halyx_settings-v1.json";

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
    // logged and copied to the next numbered backup first. Throws only when that backup fails
    // or the lock is held.
    std::optional<Settings> loadSync();

    // Writes the record as indented JSON, replacing the file atomically. A failure is logged
    // and passed on. Throws SyncLockStateException when the lock is held.
    void writeSync(const Settings& settings);

    const QString& settingsFile() const { return settingsFile_; }
    // "halyx_settings-v1.json_backup_<number>.bak", and the ".7z" it is packed into.
    QString backupFile(int number) const;
    QString backupArchiveFile(int number) const;
    const SyncLock& syncLock() const { return lock_; }

private:
    // Copies the settings file to the lowest backup number that is free in both forms and
    // starts packing it without waiting.
    void createBackupSync();

    QString settingsFile_;
    SyncLock lock_;
};
