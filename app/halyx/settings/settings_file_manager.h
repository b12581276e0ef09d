#pragma once

// The settings file "halyx_settings-v1.json" in the configuration folder. Read and written
// synchronously: start-up reads it before any window exists, and the window's close handler
// writes it while the process ends. A file that cannot be read is kept as a numbered backup,
// and so is a file holding values that the settings cannot keep, before it is next written.
//
// Several Halyx processes may share the folder (a second start without a link). A write
// therefore changes only the fields this process changed since it last read or wrote the file,
// on top of the file as it is now, under an flock on "halyx_settings-v1.json.lock" beside it.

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
    // refused and stays as it is. When another process wrote the file since this one last
    // read or wrote it, only the fields in which `settings` differs from what this one last
    // saw replace the file's; the others keep the file's values (a file that cannot be read
    // then is backed up and replaced whole). Makes the backup that loadSync asked for first;
    // when that fails, nothing is written. Gives what was written. A failure is logged,
    // reported to ConfigWriteFailures and passed on. Throws SyncLockStateException when the
    // lock is held.
    Settings writeSync(const Settings& settings);

    // Reads the file when another process wrote it since this one last read or wrote it:
    // gives `current` with the fields that process changed, except those `current` changed
    // itself since then. None when nothing new can be read (also an unreadable file: the next
    // write backs it up). Throws SyncLockStateException when the lock is held.
    std::optional<Settings> pickUpChangesSync(const Settings& current);

    // Reads the bytes of a settings file as loadSync does, upgrades included. Throws when
    // they are not a JSON object in UTF-8.
    static SettingsFileContent readSettingsBytes(const QByteArray& bytes);

    const QString& settingsFile() const { return settingsFile_; }
    // The file whose flock guards a read, merge and write of the settings file.
    QString lockFile() const { return settingsFile_ + QStringLiteral(".lock"); }
    // "halyx_settings-v1.json_backup_<number>.bak", and the ".7z" it is packed into.
    QString backupFile(int number) const;
    QString backupArchiveFile(int number) const;
    const SyncLock& syncLock() const { return lock_; }

private:
    NumberedBackups backups() const { return NumberedBackups(settingsFile_); }
    // Writes `bytes` (else a copy of the settings file) to the lowest backup number that is
    // free in both forms and starts packing it without waiting.
    void createBackupSync(const std::optional<QByteArray>& bytes = std::nullopt);
    // `settings` merged onto the file as it is now, when another process changed it.
    Settings mergeWithFileSync(const Settings& settings);
    // Notes that `bytes` hold values that writing drops, for a backup before the next write.
    void keepDroppedValuesForBackup(const QByteArray& bytes, const SettingsFileContent& content);
    // The file as this process last read or wrote it.
    void noteSeen(const std::optional<QByteArray>& bytes, const std::optional<Settings>& settings);

    QString settingsFile_;
    SyncLock lock_;
    // The file as last read, when it held values that writing the settings drops.
    std::optional<QByteArray> backupBeforeNextWrite_;
    // The file's bytes and settings as this process last read or wrote them: other bytes on
    // disk were written by another process; fields that differ from these settings were
    // changed by this one.
    std::optional<QByteArray> seenBytes_;
    std::optional<Settings> seenSettings_;
    // Counts the changes of the two above.
    int seenChanges_ = 0;
    // What the last successful load read and left noted. A start loads the file for the window
    // and again when the settings are first provided: a load that finds the same bytes, with
    // nothing read, written or noted since, gives the same settings without parsing them again.
    struct Load {
        QByteArray bytes;
        Settings settings;
        std::optional<QByteArray> backupBeforeNextWrite;
        int seenChanges = 0;
    };
    std::optional<Load> lastLoad_;
};
