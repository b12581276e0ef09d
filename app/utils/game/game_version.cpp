/*
 * Finds the game's version by two separate routes. The archive route checks for the jar, has 7-Zip
 * hand over the first launcher class and scans its decoded text for the version. The log route
 * reads the log on the background pool and reports failure as a value, which
 * readStarsectorVersionFromLog turns back into a throw.
 */
#include "utils/game/game_version.h"

#include "compression/seven_zip.h"
#include "utils/files/file_system_exception.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

const QString launcherClassName = QStringLiteral("StarfarerLauncher.class");

// Used by both the existence check and the reading, so the two concern the same path.
QString obfJarPath(const QString& gameCoreFolder) {
    return QDir::cleanPath(QDir(gameCoreFolder).absoluteFilePath(QStringLiteral("starfarer_obf.jar")));
}

// The version of the first launch line of the log's text.
std::optional<QString> versionInLogText(const QString& text) {
    static const QRegularExpression launchLine(QStringLiteral("Starting Starsector (.*) launcher"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The plain text test spares other lines the regular expression. A line with these words
        // but no " launcher" after them does not match, and the search goes on.
        if (!line.contains(QLatin1String("Starting Starsector"))) continue;
        const QRegularExpressionMatch match = launchLine.match(line);
        if (match.hasMatch()) return match.captured(1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileSystemException> missingObfJar(const QString& gameCoreFolder) {
    const QString archive = obfJarPath(gameCoreFolder);
    if (QFileInfo(archive).isFile()) return std::nullopt;
    // The path argument stays empty because the message already holds the path; the exception
    // would append it a second time.
    return FileSystemException(archive + QStringLiteral(" not found."), QString(), ExpectedFailure{});
}

std::optional<QString> findStarsectorVersionInLauncherClass(const QString& classText) {
    static const QRegularExpression versionStart(QStringLiteral("[\\d.]"));
    static const QRegularExpression versionEnd(QStringLiteral("[^a-zA-Z0-9.-]"));

    const qsizetype marker = classText.indexOf(QLatin1String("Starting Starsector "));
    if (marker < 0) return std::nullopt;
    // The search may begin at the marker itself, since the marker contains no digit or full stop.
    // "Starting Starsector 1.2a-RC3!" gives a start at "1" and an end at "!", hence "1.2a-RC3".
    const qsizetype start = classText.indexOf(versionStart, marker);
    if (start < 0) return std::nullopt;
    const qsizetype end = classText.indexOf(versionEnd, start);
    if (end < 0) {
        throw GameVersionException(QStringLiteral("The game version in ") + launcherClassName +
                                   QStringLiteral(" runs to the end of the file."));
    }
    return classText.mid(start, end - start).trimmed();
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended, when the caller's own strings may be gone.
QCoro::Task<std::optional<QString>> getStarsectorVersionFromObf(QString gameCoreFolder, QString sevenZipProgram) {
    if (std::optional<FileSystemException> missing = missingObfJar(gameCoreFolder)) throw *missing;
    const QString archive = obfJarPath(gameCoreFolder);
    QList<ArchiveReadFile> launcherClasses;
    try {
        SevenZip sevenZip = sevenZipProgram.isEmpty() ? SevenZip() : SevenZip(sevenZipProgram);
        // Only the first launcher class is read.
        auto taken = std::make_shared<bool>(false);
        const auto firstLauncherClass = [taken](const ArchiveEntry& entry) {
            // Tested with contains because an entry's path can have folders in front of the class
            // name.
            if (*taken || entry.isFolder || !entry.path.contains(launcherClassName)) return false;
            *taken = true;
            return true;
        };
        // A named task: GCC 12 destroys a temporary argument of an awaited call twice.
        auto reading = sevenZip.readEntriesInArchive(archive, firstLauncherClass);
        launcherClasses = co_await reading;
    } catch (const ArchiveException& error) {
        // Callers thus see one exception type for a failing 7-Zip and for a version text without
        // an end.
        throw GameVersionException(error.message());
    }
    if (launcherClasses.isEmpty()) co_return std::nullopt;

    const QByteArray& bytes = launcherClasses.first().bytes;
    // Malformed sequences become U+FFFD, which also ends a version text.
    const std::optional<QString> version = findStarsectorVersionInLauncherClass(QString::fromUtf8(bytes));
    if (version) Fimber::i(QStringLiteral("Found game version in obs: ") + *version);
    co_return version;
}

QCoro::Task<std::optional<QString>> readStarsectorVersionFromLog(QString gameFolder) {
    auto lookingUp = lookUpStarsectorVersionInLog(std::move(gameFolder));
    GameLogVersion found = co_await lookingUp;
    if (found.failure) throw *found.failure;
    co_return found.version;
}

QCoro::Task<GameLogVersion> lookUpStarsectorVersionInLog(QString gameFolder) {
    Fimber::i(QStringLiteral("Looking through log file for game version."));
    const QString log = getLogPath(gameFolder);
    // A game's log grows to many megabytes: read and searched on the background pool.
    auto reading = runInBackground([log] {
        GameLogVersion found;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) {
            const QString message = QStringLiteral("Reading failed: ") + file.errorString();
            // A missing log is an expected outcome, recorded without a stack; a log that exists
            // but cannot be opened is an ordinary failure.
            found.failure = QFileInfo::exists(log) ? FileSystemException(message, log)
                                                   : FileSystemException(message, log, ExpectedFailure{});
            return found;
        }
        const QByteArray bytes = file.readAll();
        // readAll has no failure result of its own: after an error it returns what it got so far.
        // Without this test a partly read log could pass for one that names no version.
        if (file.error() != QFileDevice::NoError) {
            found.failure = FileSystemException(QStringLiteral("Reading failed: ") + file.errorString(), log);
            return found;
        }
        found.version = versionInLogText(QString::fromUtf8(bytes));
        return found;
    });
    GameLogVersion found = co_await reading;
    co_return found;
}
