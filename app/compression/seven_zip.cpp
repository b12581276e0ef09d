#include "compression/seven_zip.h"

#include "compression/archive_extraction.h"
#include "compression/archive_failure.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <QByteArrayList>
#include <QMutex>

#include <sys/stat.h>

#include <memory>

namespace {

struct ProcessOutput {
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;
};

// A command line ready to run; the list file, when one was needed, lives as long as this.
struct PreparedCommand {
    QStringList arguments;
    std::unique_ptr<QTemporaryFile> listFile;
};

// 7-Zip's command line: the command, its switches, then the archive and the file names after
// "--", so that no name is read as a switch or a list file. With "-spd" no name is a wildcard.
// A line that would be too long passes the names through a list file instead, which 7-Zip
// reads as plain names (and which must not follow "--"); the archive's path is absolute, so it
// cannot be taken for a switch either.
PreparedCommand prepareCommand(const QString& command, const QStringList& switches, const QString& archiveFile,
                               const QStringList& tail) {
    PreparedCommand prepared;
    QStringList direct{command};
    direct << switches << QStringLiteral("--") << archiveFile << tail;
    if (sevenZipCommandLineLength(direct) <= sevenZipMaxCommandLineLength) {
        prepared.arguments = direct;
        return prepared;
    }
    auto listFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/7z_filelist_") +
                                                     QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                                     QStringLiteral("_XXXXXX.txt"));
    if (!listFile->open()) {
        throw ArchiveException(QStringLiteral("Could not create a file list for 7-Zip: ") + listFile->errorString());
    }
    const QByteArray content = tail.join(QLatin1Char('\n')).toUtf8();
    if (listFile->write(content) != content.size() || !listFile->flush()) {
        throw ArchiveException(QStringLiteral("Could not write a file list for 7-Zip: ") + listFile->errorString());
    }
    listFile->close();
    prepared.arguments = QStringList{command};
    prepared.arguments << switches << QStringLiteral("-scsUTF-8") << archiveFile
                       << QStringLiteral("@") + listFile->fileName();
    prepared.listFile = std::move(listFile);
    return prepared;
}

// The environment of 7-Zip's runs. A listing prints every entry's times in local time, and
// without TZ the C library looks at /etc/localtime again for each of them: two file-system
// calls per entry, half of what listing a big mod costs. Naming the same zone file once gives
// the same times.
QProcessEnvironment sevenZipEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_LINUX
    if (!environment.contains(QStringLiteral("TZ"))) {
        environment.insert(QStringLiteral("TZ"), QStringLiteral(":/etc/localtime"));
    }
#endif
    return environment;
}

// Runs the program to its end. Both output channels are read as they arrive, so a chatty
// run cannot stall on a full pipe. Standard input is empty: an archive that asks for a
// password fails instead of waiting for one. `onOutput` sees each chunk of standard output;
// a failure in it stops the run and is rethrown.
QCoro::Task<ProcessOutput> runProcess(QString program, QStringList arguments,
                                      std::function<void(const QByteArray&)> onOutput = {}) {
    ProcessOutput result;
    // Joined once at the end: a listing of thousands of entries arrives in hundreds of chunks.
    // A reader of the chunks keeps what it needs itself.
    QByteArrayList chunks;
    std::exception_ptr callbackError;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessEnvironment(sevenZipEnvironment());
    const auto readOutput = [&]() {
        const QByteArray chunk = process.readAllStandardOutput();
        if (chunk.isEmpty()) return;
        if (!onOutput) {
            chunks.append(chunk);
            return;
        }
        if (callbackError) return;
        try {
            onOutput(chunk);
        } catch (...) {
            callbackError = std::current_exception();
            process.kill();
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, readOutput);
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&]() { result.errorOutput += process.readAllStandardError(); });
    Fimber::v([&]() { return QStringLiteral("Running ") + program + u' ' + arguments.join(u' '); });
    process.start();
    // Until it runs, or could not be started (which emits no "finished").
    while (process.state() == QProcess::Starting) {
        auto stateChanged = qCoro(&process, &QProcess::stateChanged);
        co_await stateChanged;
    }
    if (process.error() == QProcess::FailedToStart) {
        throw ArchiveException(QStringLiteral("Could not start 7-Zip (") + program + QStringLiteral("): ") +
                               process.errorString());
    }
    co_await qCoro(process).waitForFinished(-1);
    readOutput();
    result.errorOutput += process.readAllStandardError();
    QObject::disconnect(&process, nullptr, &process, nullptr);
    if (callbackError) std::rethrow_exception(callbackError);
    result.output = chunks.join();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    co_return result;
}

QString decodeUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
// The system's code page: what 7-Zip uses for its messages.
QString decodeSystem(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

// Absolute, so that the path can never be taken for a switch.
QString absoluteArchivePath(const QString& archiveFile) { return QFileInfo(archiveFile).absoluteFilePath(); }

// Tokens of the attribute fields, checked by hand: a listing has one such field per entry,
// tens of thousands in a big mod.
bool isUnixMode(QStringView token) {
    if (token.size() != 10) return false;
    for (qsizetype i = 1; i < token.size(); ++i) {
        if (!QStringView(u"-rwxsStT").contains(token[i])) return false;
    }
    return true;
}

bool isWindowsLetters(QStringView token) {
    if (token.isEmpty()) return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))) return false;
    }
    return true;
}

// What 7-Zip prints in the "Attributes" field: Windows attribute letters ("D" folder, "L"
// reparse point, i.e. link), optionally followed by a Unix mode ("drwxr-xr-x", "lrwxrwxrwx"),
// and for odd archives a hexadecimal word between them. `windowsLetters`: whether a first
// token of letters counts (a tar "Mode" has none).
void applyAttributes(QStringView value, bool windowsLetters, ArchiveEntry& entry) {
    qsizetype index = 0;
    for (const QStringView token : value.tokenize(u' ', Qt::SkipEmptyParts)) {
        if (isUnixMode(token)) {
            if (token[0] == u'd') entry.isFolder = true;
            if (token[0] == u'l') entry.isLink = true;
        } else if (index == 0 && windowsLetters && !value.startsWith(u' ') && isWindowsLetters(token)) {
            if (token.contains(u'D')) entry.isFolder = true;
            if (token.contains(u'L')) entry.isLink = true;
        }
        ++index;
    }
}


}  // namespace

// ---- Details ---------------------------------------------------------------------------------

SevenZipListing parseSevenZipListing(const QString& output) {
    SevenZipListing listing;
    std::optional<ArchiveEntry> current;
    QString currentLinkTarget;
    std::optional<qint64> currentSize;
    const auto finishEntry = [&]() {
        if (current && !current->path.isEmpty()) {
            if (!currentLinkTarget.isEmpty()) {
                current->isLink = true;
                listing.linkTargets.insert(current->path, currentLinkTarget);
            }
            if (current->isLink && currentSize) listing.linkSizes.insert(current->path, *currentSize);
            listing.entries.append(*current);
        }
        current.reset();
        currentLinkTarget.clear();
        currentSize.reset();
    };
    // The archive's own description comes first and ends with a line of dashes.
    bool inEntries = false;
    // Views into the output: only the paths and link targets become strings of their own.
    for (QStringView line : QStringView(output).tokenize(u'\n')) {
        // Only the line end goes: a name may end in spaces.
        if (line.endsWith(u'\r')) line.chop(1);
        if (!inEntries) {
            inEntries = line.startsWith(QLatin1String("----------"));
            continue;
        }
        if (line.startsWith(QLatin1String("Path = "))) {
            finishEntry();
            current = ArchiveEntry{line.mid(7).toString()};
            continue;
        }
        if (!current) continue;
        if (line == QLatin1String("Folder = +")) {
            current->isFolder = true;
        } else if (line.startsWith(QLatin1String("Size = "))) {
            bool ok = false;
            const qint64 size = line.mid(7).toLongLong(&ok);
            if (ok && size >= 0) currentSize = size;
        } else if (line.startsWith(QLatin1String("Attributes = "))) {
            applyAttributes(line.mid(13), true, *current);
        } else if (line.startsWith(QLatin1String("Mode = "))) {  // tar
            applyAttributes(line.mid(7), false, *current);
        } else if (line.startsWith(QLatin1String("Symbolic Link = ")) && line.size() > 16) {
            currentLinkTarget = line.mid(16).toString();
        } else if (line.startsWith(QLatin1String("Hard Link = ")) && line.size() > 12) {
            currentLinkTarget = line.mid(12).toString();
        }
    }
    finishEntry();
    return listing;
}

int sevenZipCommandLineLength(const QStringList& arguments) {
    int length = 0;
    for (const QString& argument : arguments) length += static_cast<int>(argument.size()) + 1;
    return length;
}

// ---- SevenZip ----------------------------------------------------------------------------------

SevenZip::SevenZip() : SevenZip(Platform::instance().sevenZipExecutable()) {
    if (sevenZipExecutable_.isEmpty()) {
        throw ArchiveException(QStringLiteral("7-Zip was not found (looked for \"7zz\" and \"7z\")."));
    }
}

SevenZip::SevenZip(QString sevenZipExecutable) : sevenZipExecutable_(std::move(sevenZipExecutable)) {}

namespace {

// Listings of archives that did not change since they were listed: installing lists the same
// archive several times (scan, install, extraction), and a listing of thousands of entries
// costs as much as a small extraction. An archive counts as unchanged while its size, its
// modification time and its file id stay the same.
struct ListingKey {
    QString path;
    qint64 size = -1;
    qint64 modified = -1;
    quint64 fileId = 0;
    bool operator==(const ListingKey&) const = default;
};

std::optional<ListingKey> listingKeyOf(const QString& archive) {
    struct stat info {};
    if (::stat(QFile::encodeName(archive).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const qint64 modified = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return ListingKey{archive, static_cast<qint64>(info.st_size), modified, static_cast<quint64>(info.st_ino)};
}

class ListingCache {
public:
    std::optional<SevenZipListing> find(const ListingKey& key) {
        const QMutexLocker lock(&mutex_);
        for (const auto& [cachedKey, listing] : entries_) {
            if (cachedKey == key) return listing;
        }
        return std::nullopt;
    }
    void insert(const ListingKey& key, const SevenZipListing& listing) {
        const QMutexLocker lock(&mutex_);
        entries_.removeIf([&](const auto& entry) { return entry.first.path == key.path; });
        entries_.prepend({key, listing});
        while (entries_.size() > 8) entries_.removeLast();
    }

private:
    QMutex mutex_;
    QList<std::pair<ListingKey, SevenZipListing>> entries_;
};

ListingCache& listingCache() {
    static ListingCache cache;
    return cache;
}

}  // namespace

QCoro::Task<SevenZipListing> SevenZip::listArchive(QString archiveFile) {
    const QString archive = absoluteArchivePath(archiveFile);
    const std::optional<ListingKey> key = listingKeyOf(archive);
    if (key) {
        if (std::optional<SevenZipListing> cached = listingCache().find(*key)) co_return *cached;
    }
    const QStringList arguments{QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-sccUTF-8"),
                                QStringLiteral("--"), archive};
    const ProcessOutput run = co_await runProcess(sevenZipExecutable_, arguments);
    if (run.exitCode != 0) {
        const QString errorOutput = decodeSystem(run.errorOutput);
        throw ArchiveException(describeArchiveError(
            archive, QStringLiteral("7z list failed (exit code: %1).").arg(run.exitCode), errorOutput,
            diagnoseSevenZipFailure(run.exitCode, decodeUtf8(run.output), errorOutput)));
    }
    SevenZipListing listing = parseSevenZipListing(decodeUtf8(run.output));
    // Only when the archive did not change while it was listed.
    if (key && listingKeyOf(archive) == key) listingCache().insert(*key, listing);
    co_return listing;
}

QCoro::Task<QList<ArchiveEntry>> SevenZip::listFiles(QString archiveFile) {
    const SevenZipListing listing = co_await listArchive(archiveFile);
    co_return listing.entries;
}

QCoro::Task<QByteArray> SevenZip::readSingleFileAsBytes(QString archiveFile, QString entryPath) {
    const QStringList arguments{QStringLiteral("x"),   QStringLiteral("-y"), QStringLiteral("-so"),
                                QStringLiteral("-spd"), QStringLiteral("--"), absoluteArchivePath(archiveFile),
                                entryPath};
    ProcessOutput run = co_await runProcess(sevenZipExecutable_, arguments);
    if (run.exitCode != 0) {
        throw ArchiveException(QStringLiteral("7z extraction of ") + entryPath +
                               QStringLiteral(" failed (exit code: %1).\nstderr: ").arg(run.exitCode) +
                               decodeSystem(run.errorOutput));
    }
    co_return std::move(run.output);
}

QCoro::Task<QList<ArchiveReadFile>> SevenZip::readEntriesInArchive(QString archiveFile,
                                                                   std::function<bool(const ArchiveEntry&)> filter) {
    const QList<ArchiveEntry> entries = co_await listFiles(archiveFile);
    QList<ArchiveReadFile> files;
    for (const ArchiveEntry& entry : entries) {
        if (filter && !filter(entry)) continue;
        // One small entry per run, one after the other.
        QByteArray bytes = co_await readSingleFileAsBytes(archiveFile, entry.path);
        files.append(ArchiveReadFile{std::move(bytes)});
    }
    co_return files;
}

QCoro::Task<SevenZip::RunResult> SevenZip::run7zCommandWithPossibleFileList(QString command, QStringList switches,
                                                                            QString archiveFile, QStringList tail) {
    const PreparedCommand prepared = prepareCommand(command, switches, archiveFile, tail);
    const ProcessOutput run = co_await runProcess(sevenZipExecutable_, prepared.arguments);
    co_return RunResult{run.exitCode, decodeSystem(run.output), decodeSystem(run.errorOutput)};
}

QCoro::Task<SevenZip::RunResult> SevenZip::run7zStreamingWithProgress(QString command, QStringList switches,
                                                                      QString archiveFile, QStringList tail,
                                                                      std::function<void(int count)> onProgress) {
    const PreparedCommand prepared = prepareCommand(command, switches, archiveFile, tail);
    // With "-bb1" 7-Zip prints one "- <name>" line per item it processes; a line counts once
    // its line break has arrived.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text;
    QString unfinishedLine;
    int count = 0;
    const auto countLines = [&](const QByteArray& chunk) {
        const QString decoded = decoder(chunk);
        text += decoded;
        unfinishedLine += decoded;
        qsizetype start = 0;
        for (qsizetype end = unfinishedLine.indexOf(u'\n'); end >= 0; end = unfinishedLine.indexOf(u'\n', start)) {
            QStringView line = QStringView(unfinishedLine).mid(start, end - start);
            start = end + 1;
            while (!line.isEmpty() && line.front().isSpace()) line = line.mid(1);
            if (!line.startsWith(u"- ")) continue;
            ++count;
            if (onProgress) onProgress(count);
        }
        unfinishedLine.remove(0, start);
    };
    const ProcessOutput run = co_await runProcess(sevenZipExecutable_, prepared.arguments, countLines);
    co_return RunResult{run.exitCode, text, decodeSystem(run.errorOutput)};
}

QCoro::Task<void> SevenZip::refuseEntriesOutsideTarget(QString archiveFile, SevenZipListing listing,
                                                       QStringList relativeDestinations) {
    // The layout first: an archive refused for it is not read at all. It also makes sure that
    // no entry shares a link's place or lies below it, which 7-Zip would print along with the
    // link when given its name.
    if (const std::optional<QString> reason = unsafeLayoutReason(listing, relativeDestinations)) {
        throw archiveRefusal(archiveFile, *reason);
    }
    // The targets the listing does not name are what the archive stores for the link: taken
    // only when the read gives exactly the link's stored size.
    for (const ArchiveEntry& entry : listing.entries) {
        if (!entry.isLink || listing.linkTargets.contains(entry.path)) continue;
        const QByteArray bytes = co_await readSingleFileAsBytes(archiveFile, entry.path);
        const auto size = listing.linkSizes.constFind(entry.path);
        const std::optional<QString> target = linkTargetFromStoredBytes(
            bytes, size == listing.linkSizes.cend() ? std::nullopt : std::optional<qint64>(*size));
        if (target) listing.linkTargets.insert(entry.path, *target);
    }
    if (const std::optional<QString> reason = unsafeLinkTargetReason(listing)) throw archiveRefusal(archiveFile, *reason);
}

QCoro::Task<QList<ArchiveExtractedFile>> SevenZip::extractEntriesInArchive(QString archiveFile,
                                                                           QString destinationFolder,
                                                                           ArchiveExtractOptions options) {
    const QString archive = absoluteArchivePath(archiveFile);
    const SevenZipListing listing = co_await listArchive(archive);
    ExtractionPlan plan = planExtraction(listing, destinationFolder, options);
    if (plan.selected.isEmpty()) co_return QList<ArchiveExtractedFile>{};
    co_await refuseEntriesOutsideTarget(archive, listing, plan.relativeDestinations);

    plan.temporaryFolder = createExtractionFolder(archive);
    const QString temporaryFolder = plan.temporaryFolder;
    if (options.onPhaseChanged) options.onPhaseChanged(QStringLiteral("Extracting"));
    QStringList entryPaths;
    // Every entry chosen: no names to pass, so 7-Zip matches none.
    if (plan.selected.size() != listing.entries.size()) {
        for (const ArchiveEntry& entry : plan.selected) entryPaths.append(entry.path);
    }
    const QStringList switches{QStringLiteral("-y"), QStringLiteral("-bb1"), QStringLiteral("-sccUTF-8"),
                               QStringLiteral("-spd"), QStringLiteral("-o") + temporaryFolder};
    const int total = static_cast<int>(plan.selected.size());
    std::function<void(int)> onCount;
    if (options.onProgress) onCount = [&options, total](int count) { options.onProgress(count, total); };

    RunResult run;
    try {
        run = co_await run7zStreamingWithProgress(QStringLiteral("x"), switches, archive, entryPaths, onCount);
    } catch (...) {
        deleteExtractionFolder(temporaryFolder);
        throw;
    }
    if (run.exitCode != 0) {
        deleteExtractionFolder(temporaryFolder);
        throw ArchiveException(describeArchiveError(
            archive, QStringLiteral("7z extraction failed (exit code: %1).").arg(run.exitCode), run.errorOutput,
            diagnoseSevenZipFailure(run.exitCode, run.output, run.errorOutput), QDir::tempPath()));
    }
    auto moving = moveExtractedEntries(std::move(plan), std::move(options));
    QList<ArchiveExtractedFile> extracted = co_await moving;
    co_return extracted;
}

QCoro::Task<void> SevenZip::createArchive(QString archiveFile, QStringList files) {
    if (files.isEmpty()) co_return;
    const QStringList switches{QStringLiteral("-spd")};
    const RunResult run =
        co_await run7zCommandWithPossibleFileList(QStringLiteral("a"), switches, absoluteArchivePath(archiveFile), files);
    if (run.exitCode != 0) {
        throw ArchiveException(QStringLiteral("7z createArchive failed (exit code: %1).\nstdout: ").arg(run.exitCode) +
                               run.output + QStringLiteral("\nstderr: ") + run.errorOutput);
    }
}
