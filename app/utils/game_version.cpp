/*
 * Finds the game's version by running 7-Zip as a child process or by searching the game's log. The
 * archive route lists the jar, picks the first launcher class, extracts it to standard output and
 * scans the text; both 7-Zip runs share one helper. A missing jar throws FileSystemException,
 * while trouble with 7-Zip or an unended version text throws GameVersionException.
 */
#include "utils/game_version.h"

#include "utils/file_helpers.h"
#include "utils/file_system_exception.h"
#include "utils/game_folder_paths.h"
#include "utils/logging.h"
#include "utils/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <qcoro/qcoroprocess.h>

namespace {

const QString launcherClassName = QStringLiteral("StarfarerLauncher.class");

// The two outputs are kept apart because standard output carries the data to be parsed or
// returned, and error output goes into failure messages.
struct ProcessResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;
};

// Runs 7-Zip with an argument list (never through a shell) and waits without blocking the
// event loop.
QCoro::Task<ProcessResult> runSevenZip(QString program, QStringList arguments) {
    // Tested before the start, so the message tells of an absent program and not of a failed
    // launch.
    if (program.isEmpty()) throw GameVersionException(QStringLiteral("7-Zip is not installed."));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    const bool started = co_await qCoro(process).start();
    if (!started) {
        throw GameVersionException(QStringLiteral("Could not start 7-Zip (") + program + QStringLiteral("): ") +
                                   process.errorString());
    }
    // The -1 sets no time limit: the coroutine resumes when the process has ended, and the outputs
    // are then collected from QProcess's buffers.
    co_await qCoro(process).waitForFinished(-1);
    ProcessResult result;
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    // After a crash the process's exit code means nothing, so -1 stands in for it and the callers'
    // test for a code other than 0 catches this case too.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    co_return result;
}

// The archive's entry paths, in listing order.
QCoro::Task<QStringList> listArchive(QString program, QString archive) {
    // A named list: GCC 12 rejects a braced list inside a co_await expression.
    const QStringList arguments{QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-sccUTF-8"),
                                QStringLiteral("--"), archive};
    const ProcessResult listing = co_await runSevenZip(program, arguments);
    if (listing.exitCode != 0) {
        // The size is included so that an empty or cut-off jar can be recognised from the message.
        throw GameVersionException(QStringLiteral("7z list failed (exit code: %1).\nstderr: %2\nArchive size: %3 bytes")
                                       .arg(listing.exitCode)
                                       .arg(QString::fromUtf8(listing.errorOutput).trimmed())
                                       .arg(QFileInfo(archive).size()));
    }
    // The archive's own description comes first; its entries follow the dashed line.
    QStringList entries;
    // Without this flag the archive's own "Path = " line would be taken for an entry.
    bool inEntries = false;
    for (const QString& line : QString::fromUtf8(listing.output).split(QLatin1Char('\n'))) {
        // With Windows line ends a "\r" would stay on the name, and the later extraction would ask
        // for an entry that does not exist.
        const QString trimmed = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (trimmed.startsWith(QLatin1String("----------"))) {
            inEntries = true;
        } else if (inEntries && trimmed.startsWith(QLatin1String("Path = "))) {
            // "Path = " has 7 characters, so "Path = a/B.class" gives "a/B.class".
            entries.append(trimmed.mid(7));
        }
    }
    co_return entries;
}

QCoro::Task<QByteArray> extractEntry(QString program, QString archive, QString entry) {
    // "-spd": the entry is a literal name, not a wildcard; "--": an entry named like a switch
    // stays a name.
    const QStringList arguments{QStringLiteral("x"),   QStringLiteral("-y"), QStringLiteral("-so"),
                                QStringLiteral("-spd"), QStringLiteral("--"), archive,
                                entry};
    const ProcessResult extraction = co_await runSevenZip(program, arguments);
    if (extraction.exitCode != 0) {
        throw GameVersionException(QStringLiteral("7z extraction of ") + entry + QStringLiteral(" failed (exit code: ") +
                                   QString::number(extraction.exitCode) + QStringLiteral(").\nstderr: ") +
                                   QString::fromUtf8(extraction.errorOutput).trimmed());
    }
    co_return extraction.output;
}

}  // namespace

std::optional<QString> findStarsectorVersionInLauncherClass(const QString& classText) {
    static const QRegularExpression versionStart(QStringLiteral("[\\d.]"));
    static const QRegularExpression versionEnd(QStringLiteral("[^a-zA-Z0-9.-]"));

    // Gives none when the marker is absent, or when no digit or full stop follows it.
    const qsizetype marker = classText.indexOf(QLatin1String("Starting Starsector "));
    if (marker < 0) return std::nullopt;
    const qsizetype start = classText.indexOf(versionStart, marker);
    if (start < 0) return std::nullopt;
    // The end is the first character that cannot belong to a version, and it is left out: in
    // "1.2a-RC3" followed by a control character the text stops after the "3".
    const qsizetype end = classText.indexOf(versionEnd, start);
    // Text that just stops may be a cut-off version, so it is refused and not returned in part.
    if (end < 0) {
        throw GameVersionException(QStringLiteral("The game version in ") + launcherClassName +
                                   QStringLiteral(" runs to the end of the file."));
    }
    return classText.mid(start, end - start).trimmed();
}

QCoro::Task<std::optional<QString>> getStarsectorVersionFromObf(QString gameCoreFolder, QString sevenZipProgram) {
    const QString archive = QDir::cleanPath(QDir(gameCoreFolder).absoluteFilePath(QStringLiteral("starfarer_obf.jar")));
    // Tested before 7-Zip runs, so a missing jar is reported by name and not as an exit code. The
    // path argument is empty because the message already has the path.
    if (!QFileInfo(archive).isFile()) throw FileSystemException(archive + QStringLiteral(" not found."), QString());
    const QString program = sevenZipProgram.isEmpty() ? Platform::instance().sevenZipExecutable() : sevenZipProgram;

    const QStringList entries = co_await listArchive(program, archive);
    // The first match in listing order wins; contains allows for folders in front of the class
    // name. The iterator points into the list above, which must stay unchanged until the
    // extraction has its entry.
    const auto launcher =
        std::find_if(entries.begin(), entries.end(), [](const QString& entry) { return entry.contains(launcherClassName); });
    if (launcher == entries.end()) co_return std::nullopt;

    const QByteArray bytes = co_await extractEntry(program, archive, *launcher);
    // Malformed sequences become U+FFFD, which also ends a version text.
    const std::optional<QString> version = findStarsectorVersionInLauncherClass(QString::fromUtf8(bytes));
    if (version) Fimber::i(QStringLiteral("Found game version in obs: ") + *version);
    co_return version;
}

QCoro::Task<std::optional<QString>> readStarsectorVersionFromLog(QString gameFolder) {
    static const QRegularExpression launchLine(QStringLiteral("Starting Starsector (.*) launcher"));
    Fimber::i(QStringLiteral("Looking through log file for game version."));
    // This call is not awaited: the calling thread is occupied until the whole log has been read.
    const QString text = readAsStringSyncAllowingMalformed(getLogPath(gameFolder));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("Starting Starsector"))) continue;
        const QRegularExpressionMatch match = launchLine.match(line);
        // The first matching line decides. The group is greedy and reaches to the last " launcher"
        // on the line: "Starting Starsector 1.2a launcher" gives "1.2a".
        if (match.hasMatch()) co_return match.captured(1);
    }
    co_return std::nullopt;
}
