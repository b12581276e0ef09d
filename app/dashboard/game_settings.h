#pragma once

// The game's engine settings file (data/config/settings.json of the game core folder): the
// frame-rate limit and vsync, read and written in place. The file is never parsed as JSON; only
// the characters of the one value change, so comments, order and spacing stay as they were.
// Before each change the file is copied to "settings.json.bak" beside it.

#include "utils/files/file_system_exception.h"
#include "utils/state/async_mutex.h"
#include "utils/state/provider_container.h"

#include <QDebug>
#include <QRegularExpression>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct GameSettings {
    std::optional<bool> vsync;
    std::optional<qint64> fps;

    bool operator==(const GameSettings&) const = default;
};
QDebug operator<<(QDebug debug, const GameSettings& settings);
size_t qHash(const GameSettings& settings, size_t seed = 0);

// The file below a game core folder.
QString gameSettingsFileIn(const QString& gameCoreFolder);

// Group 1 is the key with its colon and the whitespace around it, group 2 the value. Only
// lower-case true/false and runs of decimal digits match.
const QRegularExpression& gameSettingsFpsRegex();
const QRegularExpression& gameSettingsVsyncRegex();

// The file is not there: the game folder has none, or it is not the game's folder.
class GameSettingsFileMissingException : public FileSystemException {
public:
    explicit GameSettingsFileMissingException(const QString& file)
        : FileSystemException(QStringLiteral("The file is missing"), file) {}
};

// The first match of each key wins; a key that is missing or unusable is absent. Throws
// GameSettingsFileMissingException when there is no file, FileSystemException when it cannot be
// read as UTF-8.
GameSettings readGameSettingsFile(const QString& file);
// Replaces the value of the first match with `value`, after copying the file to its backup,
// through a temporary file renamed over it. Without a match nothing is written and no backup
// is made (false). Throws when the file cannot be read or written, also "settings.json is
// read-only" for a file the user made read-only; the file is then unchanged.
bool updateGameSettingInFile(const QString& file, const QRegularExpression& regex, const QString& value);

// The state is none while no game core folder is known (shown as loading), else the values
// read; an error when the file cannot be read at start.
class GameSettingsNotifier final : public AsyncNotifier<std::optional<GameSettings>> {
public:
    QCoro::Task<std::optional<GameSettings>> build(Ref& ref) override;

    QCoro::Task<> setFps(qint64 fps);
    QCoro::Task<> setVsync(bool vsync);

    // The file read and written; empty until a game core folder is known.
    const QString& settingsFile() const { return settingsFile_; }

private:
    QCoro::Task<> updateSetting(const QRegularExpression& regex, QString value);
    void refreshState();

    QString settingsFile_;
    // Overlapping edits run one after another, so one edit's write is never lost to another's.
    AsyncMutex editing_;
};

extern const AsyncNotifierProvider<GameSettingsNotifier> gameSettingsProvider;
