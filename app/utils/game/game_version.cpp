#include "utils/game/game_version.h"

#include "compression/seven_zip.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

const QString launcherClassName = QStringLiteral("StarfarerLauncher.class");

}  // namespace

std::optional<QString> findStarsectorVersionInLauncherClass(const QString& classText) {
    static const QRegularExpression versionStart(QStringLiteral("[\\d.]"));
    static const QRegularExpression versionEnd(QStringLiteral("[^a-zA-Z0-9.-]"));

    const qsizetype marker = classText.indexOf(QLatin1String("Starting Starsector "));
    if (marker < 0) return std::nullopt;
    const qsizetype start = classText.indexOf(versionStart, marker);
    if (start < 0) return std::nullopt;
    const qsizetype end = classText.indexOf(versionEnd, start);
    if (end < 0) {
        throw GameVersionException(QStringLiteral("The game version in ") + launcherClassName +
                                   QStringLiteral(" runs to the end of the file."));
    }
    return classText.mid(start, end - start).trimmed();
}

QCoro::Task<std::optional<QString>> getStarsectorVersionFromObf(QString gameCoreFolder, QString sevenZipProgram) {
    const QString archive = QDir::cleanPath(QDir(gameCoreFolder).absoluteFilePath(QStringLiteral("starfarer_obf.jar")));
    if (!QFileInfo(archive).isFile()) throw FileSystemException(archive + QStringLiteral(" not found."), QString());
    QList<ArchiveReadFile> launcherClasses;
    try {
        SevenZip sevenZip = sevenZipProgram.isEmpty() ? SevenZip() : SevenZip(sevenZipProgram);
        // Only the first launcher class is read.
        auto taken = std::make_shared<bool>(false);
        const auto firstLauncherClass = [taken](const ArchiveEntry& entry) {
            if (*taken || entry.isFolder || !entry.path.contains(launcherClassName)) return false;
            *taken = true;
            return true;
        };
        // A named task: GCC 12 destroys a temporary argument of an awaited call twice.
        auto reading = sevenZip.readEntriesInArchive(archive, firstLauncherClass);
        launcherClasses = co_await reading;
    } catch (const ArchiveException& error) {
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
    static const QRegularExpression launchLine(QStringLiteral("Starting Starsector (.*) launcher"));
    Fimber::i(QStringLiteral("Looking through log file for game version."));
    const QString text = readAsStringSyncAllowingMalformed(getLogPath(gameFolder));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("Starting Starsector"))) continue;
        const QRegularExpressionMatch match = launchLine.match(line);
        if (match.hasMatch()) co_return match.captured(1);
    }
    co_return std::nullopt;
}
