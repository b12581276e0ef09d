/*
 * Finds and replaces two values in the game's settings text by regular expression and publishes
 * them as provider state. build() works out the path, keeps it in settingsFile_ and reads the file
 * in the background. setFps() and setVsync() both pass through updateSetting(), which waits for
 * the editing lock, rewrites the file in the background and then lets refreshState() read it
 * again. An edit made while settingsFile_ is still empty ends without doing anything.
 */
#include "dashboard/game_settings.h"

#include "halyx/state/game_folder_chain.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

QDebug operator<<(QDebug debug, const GameSettings& settings) {
    // Puts the caller's spacing back on return, so nospace() does not leak into the rest of a log
    // line.
    QDebugStateSaver saver(debug);
    debug.nospace() << "GameSettings(vsync: ";
    if (settings.vsync) debug << *settings.vsync; else debug << "null";
    debug << ", fps: ";
    if (settings.fps) debug << *settings.fps; else debug << "null";
    debug << ')';
    return debug;
}

size_t qHash(const GameSettings& settings, size_t seed) {
    // has_value() is hashed beside the value, so an absent vsync and a vsync of false feed
    // different input.
    return qHashMulti(seed, settings.vsync.has_value(), settings.vsync.value_or(false), settings.fps.has_value(),
                      settings.fps.value_or(0));
}

QString gameSettingsFileIn(const QString& gameCoreFolder) {
    return QDir(gameCoreFolder).filePath(QStringLiteral("data/config/settings.json"));
}

const QRegularExpression& gameSettingsFpsRegex() {
    // Built once and alive until the program ends; updateSetting() relies on that when it hands a
    // pointer to the expression to a background job. In "fps": 60 the second group is 60, while a
    // negative number does not match at all.
    static const QRegularExpression regex(QStringLiteral(R"(("fps"\s*:\s*)(\d+))"),
                                          QRegularExpression::MultilineOption);
    return regex;
}

const QRegularExpression& gameSettingsVsyncRegex() {
    static const QRegularExpression regex(QStringLiteral(R"(("vsync"\s*:\s*)(true|false))"),
                                          QRegularExpression::MultilineOption);
    return regex;
}

namespace {

QString readSettingsText(const QString& file) {
    // Told apart from a file that cannot be read: both give no text.
    if (!QFileInfo(file).isFile()) throw GameSettingsFileMissingException(file);
    const std::optional<QString> text = readStrictUtf8(file);
    // Undecodable bytes have to stop here: updateGameSettingInFile() writes the whole text back,
    // so any substitute characters would end up in the file.
    if (!text) throw FileSystemException(QStringLiteral("Not readable as UTF-8 text"), file);
    return *text;
}

}  // namespace

// The two keys are looked up independently, so one that is missing is logged and left absent while
// the other is still read.
GameSettings readGameSettingsFile(const QString& file) {
    const QString text = readSettingsText(file);
    GameSettings settings;
    const QRegularExpressionMatch vsync = gameSettingsVsyncRegex().match(text);
    if (!vsync.hasMatch()) {
        Fimber::i(QStringLiteral("Unable to read 'vsync' from settings.json"));
    } else {
        // The expression admits only "true" and "false".
        settings.vsync = vsync.captured(2).toLower() == QLatin1String("true");
    }
    const QRegularExpressionMatch fps = gameSettingsFpsRegex().match(text);
    if (!fps.hasMatch()) {
        Fimber::i(QStringLiteral("Unable to read 'fpsMatch' from settings.json"));
    } else {
        bool ok = false;
        // Digits alone do not guarantee a usable number: anything above 9223372036854775807
        // overflows, ok turns false and fps stays absent.
        const qint64 value = fps.captured(2).toLongLong(&ok);
        if (ok) {
            settings.fps = value;
        } else {
            Fimber::w(QStringLiteral("Unable to parse 'fps' value '%1' from settings.json").arg(fps.captured(2)));
        }
    }
    return settings;
}

bool updateGameSettingInFile(const QString& file, const QRegularExpression& regex, const QString& value) {
    const QString text = readSettingsText(file);
    const QRegularExpressionMatch match = regex.match(text);
    if (!match.hasMatch()) {
        Fimber::w(QStringLiteral("No changes made – pattern not found."));
        return false;
    }
    // Only group 2 is cut out and the new value goes in literally. With "fps":60, at the start of
    // the text the group spans 6 to 8, so the first 6 characters, 120 and the rest from 8 on give
    // "fps":120,
    const QString changed = text.left(match.capturedStart(2)) + value + text.mid(match.capturedEnd(2));
    // The game's file keeps the permission the user gave it: the rename would replace it.
    refuseReadOnlyFile(file);

    // The new text goes to a temporary file first, so a failed write changes neither the file
    // nor its backup. The backup holds the file as it was just before the latest change; a
    // failed copy costs only the backup.
    AtomicFileWriter writer(file);
    writer.write(changed.toUtf8());
    const QString backup = file + QStringLiteral(".bak");
    try {
        // Has to run before commit(): until then the file still holds the old text, which is what
        // the backup is meant to keep.
        copyFileAtomically(file, backup);
    } catch (const std::exception&) {
        Fimber::w(QStringLiteral("Could not create backup: ") + backup, std::current_exception());
    }
    writer.commit();
    return true;
}

QCoro::Task<std::optional<GameSettings>> GameSettingsNotifier::build(Ref& ref) {
    auto folderTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
    const std::optional<QString> coreFolder = co_await folderTask;
    if (!coreFolder) co_return std::nullopt;
    // Set before the read, so the path is known even when reading throws and the file can still be
    // opened from the settings card.
    settingsFile_ = gameSettingsFileIn(*coreFolder);
    const QString file = settingsFile_;
    try {
        // The job captures a copy of the path and never touches the notifier, which lives on
        // another thread.
        auto reading = runInBackground([file] { return readGameSettingsFile(file); });
        GameSettings settings = co_await reading;
        co_return settings;
    } catch (...) {
        Fimber::e(QStringLiteral("Failed to load settings.json"), std::current_exception());
        throw;
    }
}

// The value is taken by copy because it must survive the waits inside the coroutine. The
// expression is only referenced, so callers must pass one that outlives the background job, as the
// two static ones do.
QCoro::Task<> GameSettingsNotifier::updateSetting(const QRegularExpression& regex, QString value) {
    const LifetimeToken alive = lifetimeToken();
    auto hold = container().holdWhileRunning();
    // The guard lives until the coroutine ends, so the next edit starts only after this one has
    // written the file and refreshed the state.
    auto guard = co_await editing_.lock();
    if (alive.expired() || settingsFile_.isEmpty()) co_return;
    const QString file = settingsFile_;
    const QRegularExpression* expression = &regex;
    auto writing = runInBackground([file, expression, value] { return updateGameSettingInFile(file, *expression, value); });
    // A failed write throws from here to the caller and skips the refresh; a key that was not
    // found is no error, and the refresh still runs.
    co_await writing;
    // The notifier may have gone during the wait, so its members are off limits until this check
    // has passed.
    if (alive.expired()) co_return;
    refreshState();
}

QCoro::Task<> GameSettingsNotifier::setFps(qint64 fps) {
    auto updating = updateSetting(gameSettingsFpsRegex(), QString::number(fps));
    co_await updating;
}

QCoro::Task<> GameSettingsNotifier::setVsync(bool vsync) {
    // The text must be lower-case true or false, or the expression would no longer find the value
    // on the next read.
    auto updating = updateSetting(gameSettingsVsyncRegex(), vsync ? QStringLiteral("true") : QStringLiteral("false"));
    co_await updating;
}

// A failed read is logged and the earlier values stay, so an edit that did reach the file is not
// reported to its caller as failed.
void GameSettingsNotifier::refreshState() {
    // Only a state that holds values follows the file; loading and error stay as they are.
    const std::optional<GameSettings>* current = state().hasError() ? nullptr : state().valueOrNull();
    if (current == nullptr || !current->has_value()) return;
    try {
        setData(readGameSettingsFile(settingsFile_));
    } catch (...) {
        Fimber::w(QStringLiteral("Failed to read settings.json again"), std::current_exception());
    }
}

const AsyncNotifierProvider<GameSettingsNotifier> gameSettingsProvider(QStringLiteral("gameSettings"), [] {
    return std::make_unique<GameSettingsNotifier>();
});
