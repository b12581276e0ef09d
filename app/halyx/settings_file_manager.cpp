/*
 * Loads and saves the settings as one JSON file in the configuration folder, with reading and
 * writing run under a lock. Loading parses the file, builds the settings and then passes them
 * through two upgrade steps that adapt data stored by older versions. A file that can't be read is
 * copied to a numbered backup and reported as no settings, whereas a failed save is passed on to
 * the caller. One shared instance is made at first use.
 */
#include "halyx/settings_file_manager.h"

#include "models/record_mapping.h"
#include "utils/compress_backup_file.h"
#include "utils/constants.h"
#include "utils/file_helpers.h"
#include "utils/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace {

// The slot is created at its first use, and as a pointer it can be emptied again for tests.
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
        // Stays empty when the version is missing or unreadable. An empty optional never equals 2,
        // so such a group is dropped just like one with version 1.
        std::optional<qint64> schemaVersion;
        try {
            schemaVersion = JsonRecordReader(group, "PersistedFilterGroup").requiredInteger("schemaVersion");
        } catch (const std::exception&) {
            // Unreadable as a version: not the current schema.
        }
        if (schemaVersion == 2) {
            kept[key] = group;
        } else {
            ++dropped;
        }
    }
    // Nothing was stale, so the settings go back unchanged and nothing is logged.
    if (dropped == 0) return settings;
    Fimber::i(QStringLiteral("Dropped ") + QString::number(dropped) +
              QStringLiteral(" pre-v2 persisted filter group entries on load."));
    return settings.copyWith([&](Settings& s) { s.persistedFilterGroups = kept; });
}

// Reference parsers added in a newer version start out enabled.
Settings upgradeReferencedAssetsSelectorConfig(const Settings& settings) {
    const Json& config = settings.referencedAssetsSelectorConfig;
    // Stays empty when the key is absent or is not an array; all the default parsers then count as
    // missing and get enabled.
    QStringList stored;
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
    // Starts from the stored config so that its other keys survive; only the id list is replaced.
    Json upgraded = config;
    Json ids = Json::array();
    // Stored ids keep their order, including ones the defaults don't know, and the missing ones
    // follow. Stored [a, x] with defaults [a, b] becomes [a, x, b].
    for (const QString& id : stored + missing) ids.push_back(toStd(id));
    upgraded["enabledParserIds"] = ids;
    return settings.copyWith([&](Settings& s) { s.referencedAssetsSelectorConfig = upgraded; });
}

}  // namespace

// ---- SyncLock ----------------------------------------------------------------------------------

void SyncLock::lock() {
    // The lock is a flag and doesn't wait: taking it a second time throws at once. Code that runs
    // under it must therefore not call something that takes it again, such as `writeSync()` from
    // within `loadSync()`.
    if (held_) throw SyncLockStateException(QStringLiteral("Lock is already acquired"));
    held_ = true;
}

void SyncLock::unlock() {
    // Releasing a lock that isn't held throws too, so unpaired calls show up immediately.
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

// References handed out by `instance()` before this call dangle afterwards.
void SettingsFileManager::resetInstanceForTests() { instanceSlot().reset(); }

SettingsFileManager::SettingsFileManager(const QString& configFolder) {
    // `mkpath` also succeeds when the folder already exists, so this throws only when there is no
    // folder to work in.
    if (!QDir().mkpath(configFolder)) {
        throw FileSystemException(QStringLiteral("Cannot create the configuration folder"), configFolder);
    }
    // Stored as an absolute path, so a later change of the working directory doesn't move the
    // settings.
    settingsFile_ = QDir(configFolder).absoluteFilePath(settingsFileName());
    Fimber::i(QStringLiteral("Settings file path resolved: ") + settingsFile_);
}

// The suffix goes after the complete file name, extension included, so backups sort next to the
// settings file.
QString SettingsFileManager::backupFile(int number) const {
    return settingsFile_ + QStringLiteral("_backup_") + QString::number(number) + QStringLiteral(".bak");
}

QString SettingsFileManager::backupArchiveFile(int number) const {
    return settingsFile_ + QStringLiteral("_backup_") + QString::number(number) + QStringLiteral(".7z");
}

std::optional<Settings> SettingsFileManager::loadSync() {
    return lock_.protectSync([this]() -> std::optional<Settings> {
        // A missing file is no error: the caller gets no settings, and no backup is made.
        if (!QFileInfo::exists(settingsFile_)) return std::nullopt;
        try {
            QFile file(settingsFile_);
            if (!file.open(QIODevice::ReadOnly)) {
                throw FileSystemException(QStringLiteral("Cannot read the settings file: ") + file.errorString(),
                                          settingsFile_);
            }
            const Json map = Json::parse(file.readAll().toStdString());
            // Valid JSON of another kind, such as an array, is treated like a damaged file and
            // ends in the handler below.
            if (!map.is_object()) {
                throw RecordMappingException(QStringLiteral("The settings file holds ") +
                                             QString::fromLatin1(map.type_name()) +
                                             QStringLiteral(", not a JSON object."));
            }
            Fimber::i(settingsFileName() + QStringLiteral(" successfully loaded from disk."));
            const Settings settings = Settings::fromJson(map);
            // The upgrades change only the settings in memory; the file keeps its old content
            // until the next `writeSync()`.
            return upgradeReferencedAssetsSelectorConfig(dropStalePersistedFilterGroups(settings));
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error reading from disk, creating backup: ") + QString::fromUtf8(error.what()),
                      error);
            // Keeps the unreadable data before the caller goes on without settings and may
            // overwrite the file. This runs with the lock held, which works because
            // `createBackupSync()` doesn't take it. If the copy fails, its exception is not caught
            // here.
            createBackupSync();
            return std::nullopt;
        }
    });
}

void SettingsFileManager::createBackupSync() {
    // Looks for the first number free both as a plain copy and as an archive, so a number that
    // exists only in packed form isn't used again. With `_backup_1.7z` and `_backup_2.bak`
    // present, the new copy gets 3.
    int number = 1;
    while (QFileInfo::exists(backupFile(number)) || QFileInfo::exists(backupArchiveFile(number))) ++number;
    const QString backup = backupFile(number);
    QFile source(settingsFile_);
    // `QFile::copy` refuses to overwrite an existing file, so an older backup can't be lost here.
    if (!source.copy(backup)) {
        throw FileSystemException(QStringLiteral("Copying the settings file failed: ") + source.errorString(),
                                  settingsFile_);
    }
    Fimber::i(QStringLiteral("Backup of ") + settingsFileName() + QStringLiteral(" created at ") + backup);
    // Packing runs on its own and reports its own outcome; the copy already keeps the data.
    compressBackupFile(backup);
}

void SettingsFileManager::writeSync(const Settings& settings) {
    lock_.protectSync([&] {
        try {
            // The whole text is made before the file is opened, so a failure in encoding leaves
            // the stored settings untouched.
            const QByteArray text = jsonEncodePrettily(toJson(settings)).toUtf8();
            // Through a temporary file, so a crash mid-write never leaves half a settings file.
            QSaveFile file(settingsFile_);
            if (!file.open(QIODevice::WriteOnly)) {
                throw FileSystemException(QStringLiteral("Cannot open the settings file for writing: ") +
                                              file.errorString(),
                                          settingsFile_);
            }
            // A short write skips `commit()`. Without a successful commit the temporary file is
            // discarded and the previous settings file stays in place.
            if (file.write(text) != text.size() || !file.commit()) {
                throw FileSystemException(QStringLiteral("Cannot write the settings file: ") + file.errorString(),
                                          settingsFile_);
            }
            Fimber::i(settingsFileName() + QStringLiteral(" successfully written to disk."));
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error serializing and saving ") + settingsFileName() + QStringLiteral(": ") +
                          QString::fromUtf8(error.what()),
                      error);
            // Unlike a failed load, a failed save reaches the caller, who would otherwise believe
            // the settings were stored.
            throw;
        }
    });
}
