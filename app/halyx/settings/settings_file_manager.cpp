/*
 * Loads, merges and writes the settings file, taking in what other processes changed and backing
 * up content the record cannot keep whole. Bytes are parsed under a nesting bound, read into a
 * Settings record and then upgraded; values lost in reading queue the file's bytes for a backup.
 * The bytes and settings last seen on disk are the shared state: loading, picking up changes and
 * writing each compare the file with them, and the latter two use them as the base of a
 * field-by-field merge. These three run under one in-process lock, and writing also holds a lock
 * between processes.
 */
#include "halyx/settings/settings_file_manager.h"

#include "utils/json/record_mapping.h"
#include "widgets/filter_engine/filter_scope.h"
#include "utils/store/atomic_write.h"
#include "utils/store/config_write_failures.h"
#include "compression/compress_backup_file.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The slot owns the manager and starts out empty, so instance() can fill it on first use and
// resetInstanceForTests() can empty it again.
std::unique_ptr<SettingsFileManager>& instanceSlot() {
    static std::unique_ptr<SettingsFileManager> slot;
    return slot;
}

QString settingsFileName() { return QString::fromLatin1(SettingsFileManager::fileName); }

// Saved filter selections of an older schema cannot be read by the filters any more.
Settings dropStalePersistedFilterGroups(const Settings& settings) {
    Json kept = Json::object();
    int dropped = 0;
    for (const auto& [key, group] : settings.persistedFilterGroups.items()) {
        std::optional<qint64> schemaVersion;
        try {
            schemaVersion = JsonRecordReader(group, "PersistedFilterGroup").requiredInteger("schemaVersion");
        } catch (const std::exception&) {
            // Unreadable as a version: not the current schema.
        }
        // An empty optional compares unequal to a value, so a group whose version could not be
        // read is dropped along with the outdated ones.
        if (schemaVersion == PersistedFilterGroup::currentSchemaVersion) {
            kept[key] = group;
        } else {
            ++dropped;
        }
    }
    if (dropped == 0) return settings;
    Fimber::i(QStringLiteral("Dropped ") + QString::number(dropped) +
              QStringLiteral(" pre-v2 persisted filter group entries on load."));
    return settings.copyWith([&](Settings& s) { s.persistedFilterGroups = kept; });
}

// Reference parsers added in a newer version start out enabled.
Settings upgradeReferencedAssetsSelectorConfig(const Settings& settings) {
    const Json& config = settings.referencedAssetsSelectorConfig;
    QStringList stored;
    // A missing list, or a value that is not an array, leaves `stored` empty, and every reference
    // parser is then added.
    if (const auto ids = config.find("enabledParserIds"); ids != config.end() && ids->is_array()) {
        for (const Json& id : *ids) stored << jsonTextForm(id);
    }
    QStringList missing;
    for (const QString& id : settings_defaults::referencedAssetsParserIds()) {
        if (!stored.contains(id)) missing << id;
    }
    if (missing.isEmpty()) return settings;
    Fimber::i(QStringLiteral("Adding ") + QString::number(missing.size()) +
              QStringLiteral(" newly-registered reference parser id(s) to persisted config: {") +
              missing.join(QStringLiteral(", ")) + QLatin1Char('}'));
    Json upgraded = config;
    Json ids = Json::array();
    // Stored ids keep their order and the missing ones follow, including stored ids the reference
    // list does not name: stored [a, x] with reference parsers [a, b] becomes [a, x, b].
    for (const QString& id : stored + missing) ids.push_back(toStd(id));
    upgraded["enabledParserIds"] = ids;
    return settings.copyWith([&](Settings& s) { s.referencedAssetsSelectorConfig = upgraded; });
}

// The file's JSON; a value nested deeper than the bound is left out, and the top-level field
// holding it is named in `tooDeep`. The parser itself keeps its nesting on the heap.
Json parseBoundingDepth(const QByteArray& bytes, QStringList& tooDeep) {
    std::string field;
    bool fieldNoted = false;
    // The parser passes the number of containers already open. In {"a":{"b":[]}} the outer object
    // opens at depth 0, the key a is reported at 1, its object opens at 1 and the array at 2. So a
    // key at depth 1 is a top-level field, and it stays in `field` while everything beneath it is
    // parsed.
    const Json::parser_callback_t bound = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1) {
            field = parsed.get<std::string>();
            fieldNoted = false;
            return true;
        }
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (!opens || depth < SettingsFileManager::maxNestingDepth) return true;
        // A field can hold many containers past the bound; the flag spares the list search after
        // the first, and the search itself covers a key that occurs twice in the file.
        if (!fieldNoted && !tooDeep.contains(fromStd(field))) tooDeep.append(fromStd(field));
        fieldNoted = true;
        // Returning false discards this container only; parsing goes on, so the fields after it
        // are still read.
        return false;
    };
    return Json::parse(bytes.begin(), bytes.end(), bound);
}

// An exclusive flock on the lock file beside the settings file while it lives: another Halyx's
// read, merge and write of the file never interleaves with this one's. The lock file stays (a
// removed one could be locked by two processes at once). Where no lock can be had (a file
// system without locks), the write goes on unguarded, as it did before processes merged.
class SettingsFileLock {
public:
    explicit SettingsFileLock(const QString& lockFile) {
        const QByteArray name = QFile::encodeName(lockFile);
        // O_NOFOLLOW makes the open fail when the lock file's name is a symbolic link. O_CLOEXEC
        // matters because a flock belongs to the open file description: a started program that
        // inherited it could keep the lock held after this process closed its own descriptor.
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            warn(lockFile);
            return;
        }
        int result = 0;
        do {
            // Without LOCK_NB this waits until the other holder lets go. A signal can interrupt
            // the wait, which is no failure, so it is tried again.
            result = ::flock(fd_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) warn(lockFile);
    }
    ~SettingsFileLock() {
        // Closing the descriptor releases the lock. After a failed flock the descriptor is still
        // open and is closed here too.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, and by then the number may belong to
    // another file.
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
    // Reads errno, so it has to be called directly after the failing system call, before anything
    // else can change it.
    static void warn(const QString& lockFile) {
        Fimber::w(QStringLiteral("The settings file cannot be locked against other processes (") +
                  QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("): ") + lockFile);
    }

    int fd_ = -1;
};

}  // namespace

// ---- SyncLock ----------------------------------------------------------------------------------

void SyncLock::lock() {
    // It does not wait: taking the lock while it is held throws. Code running under the lock must
    // therefore call the unlocked helpers, not loadSync, pickUpChangesSync or writeSync.
    if (held_) throw SyncLockStateException(QStringLiteral("Lock is already acquired"));
    held_ = true;
}

void SyncLock::unlock() {
    if (!held_) throw SyncLockStateException(QStringLiteral("Lock is not acquired"));
    held_ = false;
}

// ---- SettingsFileManager -----------------------------------------------------------------------

SettingsFileManager& SettingsFileManager::instance() {
    auto& slot = instanceSlot();
    // If the constructor throws, the slot stays empty and the next call tries again.
    if (!slot) slot = std::make_unique<SettingsFileManager>(Constants::configDataFolderPath());
    return *slot;
}

// References obtained from instance() before this call are dangling afterwards.
void SettingsFileManager::resetInstanceForTests() { instanceSlot().reset(); }

SettingsFileManager::SettingsFileManager(const QString& configFolder) {
    if (!QDir().mkpath(configFolder)) {
        throw FileSystemException(QStringLiteral("Cannot create the configuration folder"), configFolder);
    }
    settingsFile_ = QDir(configFolder).absoluteFilePath(settingsFileName());
    Fimber::i(QStringLiteral("Settings file path resolved: ") + settingsFile_);
}

QString SettingsFileManager::backupFile(int number) const { return backups().backupFile(number); }

QString SettingsFileManager::backupArchiveFile(int number) const { return backups().backupArchiveFile(number); }

std::optional<Settings> SettingsFileManager::loadSync() {
    return lock_.protectSync([this]() -> std::optional<Settings> {
        std::optional<Load> unchanged;
        // The previous result can be reused only if nothing was noted as seen, and no pending
        // backup changed, since that load. The bytes are still compared further down, as another
        // process may have written the file.
        if (lastLoad_ && lastLoad_->seenChanges == seenChanges_ &&
            lastLoad_->backupBeforeNextWrite == backupBeforeNextWrite_) {
            unchanged = std::move(lastLoad_);
        }
        lastLoad_.reset();
        backupBeforeNextWrite_.reset();
        // Forgetting the old state first means that a missing file leaves no stale base for a
        // later merge.
        noteSeen(std::nullopt, std::nullopt);
        if (!QFileInfo::exists(settingsFile_)) return std::nullopt;
        std::optional<QByteArray> bytes;
        try {
            bytes = readAllBytes(settingsFile_);
            if (unchanged && unchanged->bytes == *bytes) {
                backupBeforeNextWrite_ = unchanged->backupBeforeNextWrite;
                noteSeen(bytes, unchanged->settings);
                // Both noteSeen calls of this load moved the counter, so the kept result needs the
                // new count to stay reusable: stored at 2, it would otherwise be compared with 4
                // next time.
                unchanged->seenChanges = seenChanges_;
                lastLoad_ = std::move(unchanged);
                return lastLoad_->settings;
            }
            SettingsFileContent content = readSettingsBytes(*bytes);
            keepDroppedValuesForBackup(*bytes, content);
            noteSeen(bytes, content.settings);
            // Built last, because it records the pending backup and the counter as the two calls
            // above leave them.
            lastLoad_ = Load{*bytes, content.settings, backupBeforeNextWrite_, seenChanges_};
            return std::move(content.settings);
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error reading from disk, creating backup: ") + QString::fromUtf8(error.what()),
                      error);
            createBackupSync();
            // Backed up once: the write that replaces it needs no second backup.
            noteSeen(bytes, std::nullopt);
            return std::nullopt;
        }
    });
}

std::optional<Settings> SettingsFileManager::pickUpChangesSync(const Settings& current) {
    return lock_.protectSync([&]() -> std::optional<Settings> {
        QByteArray bytes;
        SettingsFileContent content;
        try {
            if (!QFileInfo(settingsFile_).isFile()) return std::nullopt;
            bytes = readAllBytes(settingsFile_);
            // Also filters out this process's own writes, since writeSync notes the exact bytes it
            // wrote.
            if (bytes == seenBytes_) return std::nullopt;
            content = readSettingsBytes(bytes);
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("The settings file changed on disk and cannot be read; it is backed up before "
                                     "it is next written."),
                      error);
            // The seen state is left as it was, so the next write still finds the file different
            // and deals with it in mergeWithFileSync.
            return std::nullopt;
        }
        keepDroppedValuesForBackup(bytes, content);
        // Fields changed here since the last seen state win, the others come from the file. With a
        // base of 15 second checks and 7 second toasts, 30 and 7 here and 15 and 10 in the file
        // give 30 and 10.
        const Settings merged = mergeChangedFields(seenSettings_.value_or(Settings()), current, content.settings);
        // The file's settings become the base, not the merged ones, which are not on disk yet. The
        // caller has to carry on with the returned value: writing its old copy would now count as
        // unchanged on disk and undo the other process's changes.
        noteSeen(bytes, content.settings);
        return merged;
    });
}

// Bytes and settings describe the same file state and are replaced together; the counter makes an
// earlier load result unusable for loadSync.
void SettingsFileManager::noteSeen(const std::optional<QByteArray>& bytes, const std::optional<Settings>& settings) {
    seenBytes_ = bytes;
    seenSettings_ = settings;
    ++seenChanges_;
}

void SettingsFileManager::keepDroppedValuesForBackup(const QByteArray& bytes, const SettingsFileContent& content) {
    // The same bytes are queued only once, however often they are read before the next write.
    if (content.droppedFields.isEmpty() || bytes == backupBeforeNextWrite_) return;
    Fimber::w(QStringLiteral("The settings file holds values that cannot be kept (") +
              content.droppedFields.join(QStringLiteral(", ")) +
              QStringLiteral("); the file as read is backed up before it is next written."));
    // An earlier file that was waiting for its backup keeps its turn.
    if (backupBeforeNextWrite_) createBackupSync(*backupBeforeNextWrite_);
    backupBeforeNextWrite_ = bytes;
}

SettingsFileContent SettingsFileManager::readSettingsBytes(const QByteArray& bytes) {
    QStringList tooDeep;
    Json map = parseBoundingDepth(bytes, tooDeep);
    if (!map.is_object()) {
        throw RecordMappingException(QStringLiteral("The settings file holds ") + QString::fromLatin1(map.type_name()) +
                                     QStringLiteral(", not a JSON object."));
    }
    Fimber::i(settingsFileName() + QStringLiteral(" successfully loaded from disk."));
    for (const QString& key : tooDeep) {
        Fimber::w(QStringLiteral("Settings field \"") + key +
                  QStringLiteral("\" is nested too deeply to be read; using its default."));
        // The whole field goes, because what is left of it lacks the discarded part and would
        // otherwise be read as if complete.
        map.erase(toStd(key));
    }
    SettingsFileContent content;
    const Settings settings = Settings::fromJsonNotingLosses(map, content.droppedFields);
    // The erased keys were no longer in the map for the reader to report, so they are added here
    // and also lead to a backup.
    content.droppedFields += tooDeep;
    content.settings = upgradeReferencedAssetsSelectorConfig(dropStalePersistedFilterGroups(settings));
    return content;
}

void SettingsFileManager::createBackupSync(const std::optional<QByteArray>& bytes) {
    const QString backup = backups().create(bytes);
    Fimber::i(QStringLiteral("Backup of ") + settingsFileName() + QStringLiteral(" created at ") + backup);
    // Packing runs on its own and reports its own outcome; the copy already keeps the data.
    compressBackupFile(backup);
}

// Returns what is to be written. Call it with the file lock held, or another process could write
// between this read and the write that follows.
Settings SettingsFileManager::mergeWithFileSync(const Settings& settings) {
    std::optional<QByteArray> bytes;
    try {
        if (QFileInfo(settingsFile_).isFile()) bytes = readAllBytes(settingsFile_);
    } catch (const std::exception& error) {
        // The write itself tells what is wrong with the file's place.
        Fimber::w(QStringLiteral("The settings file cannot be read before it is written; it is written whole."), error);
        return settings;
    }
    // With no file, or one still as last seen, there is nothing to merge and the settings are
    // written whole.
    if (!bytes || bytes == seenBytes_) return settings;
    SettingsFileContent content;
    try {
        content = readSettingsBytes(*bytes);
    } catch (const std::exception& error) {
        Fimber::e(QStringLiteral("The settings file changed on disk and cannot be read, creating backup: ") +
                      QString::fromUtf8(error.what()),
                  error);
        createBackupSync(*bytes);
        return settings;
    }
    keepDroppedValuesForBackup(*bytes, content);
    Fimber::i(QStringLiteral("The settings file was changed by another process; only the fields changed here "
                             "replace its values."));
    // With nothing seen yet, the defaults are the base: a toast duration of 7 here yields to the
    // file's value, while 9 replaces it.
    return mergeChangedFields(seenSettings_.value_or(Settings()), settings, content.settings);
}

// Returns the settings as written, which can hold another process's values. The caller should go
// on from these, since the next write takes every difference from them as a change made here.
Settings SettingsFileManager::writeSync(const Settings& settings) {
    return lock_.protectSync([&] {
        try {
            // Taken before the file is read and held until the try block is left, so the merge and
            // the rename act on the same file state.
            const SettingsFileLock fileLock(lockFile());
            const Settings merged = mergeWithFileSync(settings);
            const QByteArray text = jsonEncodePrettily(toJson(merged)).toUtf8();
            // Checked after the merge, because the merge may itself have queued the file it just
            // read.
            if (backupBeforeNextWrite_) {
                // What this write drops from the file stays in the backup.
                createBackupSync(*backupBeforeNextWrite_);
                // Cleared only once the backup call has returned; if that throws, the bytes stay
                // queued for the next write.
                backupBeforeNextWrite_.reset();
            }
            // The rename would replace a file the user made read-only.
            refuseReadOnlyFile(settingsFile_);
            writeFileAtomically(settingsFile_, text);
            // Reached only after a successful write, so after a failure the next attempt still
            // compares against the state seen before.
            noteSeen(text, merged);
            Fimber::i(settingsFileName() + QStringLiteral(" successfully written to disk."));
            return merged;
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error serializing and saving ") + settingsFileName() + QStringLiteral(": ") +
                          QString::fromUtf8(error.what()),
                      error);
            ConfigWriteFailures::instance().report(settingsFile_, std::current_exception());
            throw;
        }
    });
}
