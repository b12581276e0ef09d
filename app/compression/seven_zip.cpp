#include "compression/seven_zip.h"

#include "utils/file_helpers.h"
#include "utils/file_path.h"
#include "utils/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform.h"
#include "utils/platform_file_operations.h"
#include "utils/run_in_background.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QByteArrayList>
#include <QMutex>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int maxRenameAttempts = 10;
constexpr std::chrono::milliseconds renameRetryPause(200);

// Tells concurrent extractions' temporary folders apart in a listing of the temp folder.
std::atomic<int> extractionCounter{0};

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

// Explains a failed run for the user: besides 7-Zip's words, what the file looks like, so
// that a download that turned out to be a web page or a text reads as such.
QString describeArchiveError(const QString& archiveFile, const QString& message, const QString& errorOutput) {
    QString text = message;
    const QString trimmedError = errorOutput.trimmed();
    if (!trimmedError.isEmpty()) text += QStringLiteral("\n7z stderr: ") + trimmedError + u'\n';
    QFile file(archiveFile);
    if (!file.open(QIODevice::ReadOnly)) return text;  // missing or unreadable: nothing more to say
    const qint64 size = file.size();
    text += QStringLiteral("\nFile size: ") + QString::number(static_cast<double>(size) / 1024.0, 'f', 1) +
            QStringLiteral(" KB\n");
    const QByteArray head = file.read(qMin<qint64>(size, 512));
    // Stateful: a character cut at the end of the sample is not an error.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(head);
    if (decoder.hasError()) {
        text += QStringLiteral("\nError: The file does not appear to be a valid archive.\n");
        return text;
    }
    const QString lower = decoded.trimmed().toLower();
    if (lower.startsWith(QLatin1String("<!doctype")) || lower.startsWith(QLatin1String("<html")) ||
        lower.contains(QLatin1String("<head")) || lower.contains(QLatin1String("<body"))) {
        text += QStringLiteral("\nError: The file appears to be a web page (HTML), not an archive.\n");
    } else {
        text += QStringLiteral("\nError: The file appears to be a text file, not an archive.\n");
    }
    const QString preview = decoded.size() > 200 ? decoded.left(200) + QStringLiteral("...") : decoded;
    text += QStringLiteral("\nDownloaded file:\n--------\n") + preview + u'\n';
    return text;
}

// Absolute, so that the path can never be taken for a switch.
QString absoluteArchivePath(const QString& archiveFile) { return QFileInfo(archiveFile).absoluteFilePath(); }

void deleteTemporaryFolder(const QString& folder) {
    try {
        deleteRecursively(folder, QFileInfo(folder).absolutePath());
    } catch (const std::exception& error) {
        Fimber::e(QStringLiteral("Error deleting temporary folder: ") + folder, error);
    }
}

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

// Whether another program can hold a file so that it cannot be renamed or replaced for a while
// (a virus scanner, an indexer): only on Windows. Elsewhere an open file moves like any other,
// and the test of opening each file for writing only fails for files that are read-only,
// which no waiting changes (it would stall every such install for the whole time limit).
#ifdef Q_OS_WIN
constexpr bool otherProgramsMayHoldFiles = true;
#else
constexpr bool otherProgramsMayHoldFiles = false;
#endif

void listExtractedFolder(int folderFd, const QString& prefix, QSet<QString>& paths) {
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
        ::close(folderFd);
        return;
    }
    const int fd = ::dirfd(folder);
    while (const dirent* item = ::readdir(folder)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) isFolder = S_ISDIR(status.st_mode);
        }
        const QString path = prefix + QFile::decodeName(name);
        paths.insert(path);
        if (!isFolder) continue;
        // Never through a link: only what lies inside the folder itself counts.
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) listExtractedFolder(child, path + u'/', paths);
    }
    ::closedir(folder);
}

// What an extraction left in its temporary folder, by relative path ("a/b.txt"), read with one
// listing per folder instead of one look per entry. A path it does not name may still exist
// (written differently, below a link, or in a folder that could not be listed), so its
// absence is only a reason to look again.
QSet<QString> listExtractedTree(const QString& root) {
    QSet<QString> paths;
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) listExtractedFolder(fd, QString(), paths);
    return paths;
}

// Moves folders of the extraction into place as a whole, with one rename each, where that
// gives the same result as moving their files one by one: every entry below the folder was
// chosen and lands at the same relative place below the folder's destination, and nothing is
// at the destination yet. Answers the indices (into `selected`) of the folders moved.
QList<qsizetype> moveWholeFolders(const SevenZipListing& listing, const QList<ArchiveEntry>& selected,
                                  const QStringList& relativeDestinations, const QString& temporaryFolder,
                                  const QString& destinationFolder) {
    QHash<QString, qsizetype> selectedIndex;
    for (qsizetype i = 0; i < selected.size(); ++i) selectedIndex.insert(selected[i].path, i);
    QList<qsizetype> folders;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        if (selected[i].isFolder && !selected[i].isLink && !selected[i].path.contains(u'\\')) folders.append(i);
    }
    // Outermost first.
    std::sort(folders.begin(), folders.end(),
              [&](qsizetype a, qsizetype b) { return selected[a].path.size() < selected[b].path.size(); });
    QList<qsizetype> moved;
    for (qsizetype folder : folders) {
        const QString& folderPath = selected[folder].path;
        const QString prefix = folderPath + u'/';
        bool coveredAlready = false;
        for (qsizetype outer : moved) coveredAlready = coveredAlready || folderPath.startsWith(selected[outer].path + u'/');
        if (coveredAlready) continue;
        const QString destinationPrefix = relativeDestinations[folder] + u'/';
        bool consistent = true;
        for (const ArchiveEntry& entry : listing.entries) {
            if (!entry.path.startsWith(prefix)) continue;
            const auto at = selectedIndex.constFind(entry.path);
            if (at == selectedIndex.constEnd() ||
                relativeDestinations[*at] != destinationPrefix + entry.path.mid(prefix.size())) {
                consistent = false;
                break;
            }
        }
        if (!consistent) continue;
        const QString source = temporaryFolder + u'/' + folderPath;
        const QString destination = destinationFolder + u'/' + relativeDestinations[folder];
        const QFileInfo sourceInfo(source);
        const QFileInfo destinationInfo(destination);
        if (!sourceInfo.isDir() || sourceInfo.isSymLink() || destinationInfo.exists() || destinationInfo.isSymLink()) {
            continue;
        }
        QDir().mkpath(destinationInfo.absolutePath());
        if (QDir().rename(source, destination)) moved.append(folder);
    }
    return moved;
}

}  // namespace

// ---- Details ---------------------------------------------------------------------------------

SevenZipListing parseSevenZipListing(const QString& output) {
    SevenZipListing listing;
    std::optional<ArchiveEntry> current;
    QString currentLinkTarget;
    const auto finishEntry = [&]() {
        if (current && !current->path.isEmpty()) {
            if (!currentLinkTarget.isEmpty()) {
                current->isLink = true;
                listing.linkTargets.insert(current->path, currentLinkTarget);
            }
            listing.entries.append(*current);
        }
        current.reset();
        currentLinkTarget.clear();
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

bool staysInsideFolder(const QString& relativePath) {
    // Checked by hand, without expressions: every entry of every archive passes through here.
    const QStringView path(relativePath);
    if (path.startsWith(u'/') || path.startsWith(u'\\')) return false;
    const auto isAsciiLetter = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':') return false;
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/' && path[i] != u'\\') continue;
        if (i - segmentStart == 2 && path[segmentStart] == u'.' && path[segmentStart + 1] == u'.') return false;
        segmentStart = i + 1;
    }
    return true;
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
        throw ArchiveException(describeArchiveError(
            archive, QStringLiteral("7z list failed (exit code: %1).").arg(run.exitCode), decodeSystem(run.errorOutput)));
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

QCoro::Task<void> SevenZip::refuseEntriesOutsideTarget(QString archiveFile, const SevenZipListing& listing,
                                                       QStringList relativeDestinations) {
    const auto refuse = [&](const QString& reason) {
        throw ArchiveException(QStringLiteral("Refusing to extract ") + archiveFile + QStringLiteral(": ") + reason +
                               QStringLiteral(" Nothing was extracted."));
    };
    // Every entry counts, chosen or not: 7-Zip also extracts what lies inside a chosen folder.
    for (const ArchiveEntry& entry : listing.entries) {
        if (!staysInsideFolder(entry.path)) {
            refuse(QStringLiteral("the entry \"") + entry.path +
                   QStringLiteral("\" would be placed outside the target folder."));
        }
    }
    for (const QString& destination : relativeDestinations) {
        if (!staysInsideFolder(destination)) {
            refuse(QStringLiteral("the path \"") + destination +
                   QStringLiteral("\" would be placed outside the target folder."));
        }
    }
    // A link that leads upwards or elsewhere would let later files be written through it.
    // Only downward relative targets are safe whatever the other links are.
    for (const ArchiveEntry& entry : listing.entries) {
        if (!entry.isLink) continue;
        QString target = listing.linkTargets.value(entry.path);
        if (target.isEmpty()) {
            const QByteArray bytes = co_await readSingleFileAsBytes(archiveFile, entry.path);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            target = decoder(bytes);
            if (decoder.hasError() || target.contains(QChar(0))) {
                refuse(QStringLiteral("the link \"") + entry.path +
                       QStringLiteral("\" has a target that cannot be checked."));
            }
        }
        if (!staysInsideFolder(target)) {
            refuse(QStringLiteral("the link \"") + entry.path + QStringLiteral("\" points outside the archive (\"") +
                   target + QStringLiteral("\")."));
        }
    }
}

QCoro::Task<QList<ArchiveExtractedFile>> SevenZip::extractEntriesInArchive(QString archiveFile,
                                                                           QString destinationFolder,
                                                                           ArchiveExtractOptions options) {
    const QString archive = absoluteArchivePath(archiveFile);
    const SevenZipListing listing = co_await listArchive(archive);
    QList<ArchiveEntry> selected;
    for (const ArchiveEntry& entry : listing.entries) {
        if (!options.fileFilter || options.fileFilter(entry)) selected.append(entry);
    }
    if (selected.isEmpty()) co_return QList<ArchiveExtractedFile>{};

    QStringList relativeDestinations;
    for (const ArchiveEntry& entry : selected) {
        std::optional<QString> transformed;
        if (options.pathTransform) transformed = options.pathTransform(entry);
        relativeDestinations.append(transformed.value_or(entry.path));
    }
    co_await refuseEntriesOutsideTarget(archive, listing, relativeDestinations);

    QTemporaryDir temporaryDir(QDir::tempPath() + QStringLiteral("/Halyx-") +
                               QString::number(++extractionCounter) + QStringLiteral("-XXXXXX"));
    if (!temporaryDir.isValid()) {
        throw ArchiveException(QStringLiteral("Could not create a temporary folder for extracting ") + archive +
                               QStringLiteral(": ") + temporaryDir.errorString());
    }
    // Removed by hand below, so that a failed removal is logged.
    temporaryDir.setAutoRemove(false);
    const QString temporaryFolder = normalizePath(temporaryDir.path());

    if (options.onPhaseChanged) options.onPhaseChanged(QStringLiteral("Extracting"));
    QStringList entryPaths;
    // Every entry chosen: no names to pass, so 7-Zip matches none.
    if (selected.size() != listing.entries.size()) {
        for (const ArchiveEntry& entry : selected) entryPaths.append(entry.path);
    }
    const QStringList switches{QStringLiteral("-y"), QStringLiteral("-bb1"), QStringLiteral("-sccUTF-8"),
                               QStringLiteral("-spd"), QStringLiteral("-o") + temporaryFolder};
    const int total = static_cast<int>(selected.size());
    std::function<void(int)> onCount;
    if (options.onProgress) onCount = [&options, total](int count) { options.onProgress(count, total); };

    RunResult run;
    try {
        run = co_await run7zStreamingWithProgress(QStringLiteral("x"), switches, archive, entryPaths, onCount);
    } catch (...) {
        deleteTemporaryFolder(temporaryFolder);
        throw;
    }
    if (run.exitCode != 0) {
        deleteTemporaryFolder(temporaryFolder);
        throw ArchiveException(describeArchiveError(
            archive, QStringLiteral("7z extraction failed (exit code: %1).").arg(run.exitCode), run.errorOutput));
    }

    QList<ArchiveExtractedFile> extracted;
    QStringList movedOnTheirOwn;
    try {
        if (options.onPhaseChanged) options.onPhaseChanged(QStringLiteral("Moving into place"));
        auto listingExtracted = runInBackground([temporaryFolder] { return listExtractedTree(temporaryFolder); });
        const QSet<QString> extractedPaths = co_await listingExtracted;
        if (otherProgramsMayHoldFiles) {
            QStringList extractedFiles;
            for (const ArchiveEntry& entry : selected) {
                // A folder cannot be opened for writing, nor a link to one: waiting would only time out.
                if (!entry.isFolder && !entry.isLink) extractedFiles.append(temporaryFolder + u'/' + entry.path);
            }
            co_await waitForFilesToBeAccessible(extractedFiles);
        }

        const QList<qsizetype> movedFolders =
            moveWholeFolders(listing, selected, relativeDestinations, temporaryFolder, destinationFolder);
        QStringList movedPrefixes;
        for (qsizetype folder : movedFolders) movedPrefixes.append(selected[folder].path + u'/');
        const auto movedWithFolder = [&](const ArchiveEntry& entry) {
            for (const QString& prefix : movedPrefixes) {
                if (entry.path.startsWith(prefix) || QStringView(prefix).chopped(1) == entry.path) return true;
            }
            return false;
        };

        for (qsizetype i = 0; i < selected.size(); ++i) {
            const ArchiveEntry& entry = selected[i];
            if (!movedFolders.isEmpty() && movedWithFolder(entry)) {
                const QString destination = destinationFolder + u'/' + relativeDestinations[i];
                // What the folder held when it was read moved with it.
                const auto arrived = [&]() {
                    if (entry.isFolder || extractedPaths.contains(entry.path)) return true;
                    const QFileInfo destinationInfo(destination);
                    return destinationInfo.exists() || destinationInfo.isSymLink();
                };
                if (arrived()) extracted.append(ArchiveExtractedFile{entry, destination});
                continue;
            }
            try {
                const QString source = temporaryFolder + u'/' + entry.path;
                const QString destination = destinationFolder + u'/' + relativeDestinations[i];
                const QFileInfo sourceInfo(source);
                // A link moves as itself, whether or not what it points to has moved already.
                const bool sourceIsLink = sourceInfo.isSymLink();
                const bool sourceIsFolder = !sourceIsLink && (entry.isFolder || sourceInfo.isDir());
                const bool sourceExists = sourceIsLink || sourceInfo.exists();
                if (source != destination && sourceExists && !sourceIsFolder) {
                    for (int attempt = 1;; ++attempt) {
                        try {
                            renameSafely(source, destination);
                            break;
                        } catch (const FileSystemException& error) {
                            if (attempt >= maxRenameAttempts) throw;
                            Fimber::w(QStringLiteral("Rename attempt %1 failed. Retrying...").arg(attempt), error);
                        }
                        co_await QCoro::sleepFor(renameRetryPause);
                    }
                } else if (!sourceIsFolder) {
                    Fimber::i(source +
                              QStringLiteral(" did not exist or was already in place (same as transformed path). Skipped."));
                }
                if (!sourceIsFolder) {
                    const QFileInfo destinationInfo(destination);
                    if (!destinationInfo.exists() && !destinationInfo.isSymLink()) continue;
                }
                extracted.append(ArchiveExtractedFile{entry, destination});
                // A file that moved inside a renamed folder is the file checked before the move;
                // one moved on its own is checked again where it is now.
                if (!entry.isFolder && !entry.isLink) movedOnTheirOwn.append(destination);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                if (options.onError) options.onError(error, stackTraceOfException(error));
                throw;
            }
        }
    } catch (...) {
        deleteTemporaryFolder(temporaryFolder);
        throw;
    }

    deleteTemporaryFolder(temporaryFolder);
    try {
        if (otherProgramsMayHoldFiles) co_await waitForFilesToBeAccessible(movedOnTheirOwn);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error waiting for files to be accessible after extraction."), error);
    }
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

const AsyncProvider<std::shared_ptr<ArchiveInterface>> archiveProvider(
    QStringLiteral("archiveProvider"), [](Ref&) -> QCoro::Task<std::shared_ptr<ArchiveInterface>> {
        co_return std::make_shared<SevenZip>();
    });
