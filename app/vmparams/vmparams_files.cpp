/*
 * Finds the files in a game folder that set a maximum heap size, reads the amount in megabytes and
 * rewrites it. buildVmparamsState scans the folder, settles which files are selected and derives
 * the common amount from them; changeRamInVmparamsFiles later writes a new amount into a list of
 * files. Both rest on the same two patterns, so what counts as an amount when reading is also what
 * gets replaced. Failures on single files or folders are logged and skipped instead of ending the
 * whole operation.
 */
#include "vmparams/vmparams_files.h"

#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <set>

namespace {

// Only the value: the option's name and everything around it stay untouched on a rewrite.
QRegularExpression ramRegex(const char* option) {
    // The lookbehind and lookahead keep the option name and the following blank out of the match:
    // "-Xmx4096m " yields just "4096m". A value has to start with a digit and be followed by
    // whitespace to count.
    QRegularExpression regex(QStringLiteral("(?<=%1)\\d[^\\s]*(?=\\s)").arg(QLatin1String(option)),
                             QRegularExpression::CaseInsensitiveOption);
    regex.optimize();  // compiled now, before the scan's worker thread uses it
    return regex;
}

// Judges by the text from the last dot, ignoring case: "vmparams" and "start.BAT" pass,
// "vmparams.bak" does not.
bool isCandidateExtension(const QFileInfo& info) {
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name whose only dot leads it (".profile") has that as its extension.
    if (dot < 0) return true;
    const QString extension = name.mid(dot).toLower();
    return extension == QLatin1String(".txt") || extension == QLatin1String(".sh") ||
           extension == QLatin1String(".bat") || extension == QLatin1String(".vmparams");
}

// The comparison is exact, including case, and applies at each level that is scanned.
bool isSkippedFolder(const QString& name) {
    return name == QLatin1String(".git") || name == QLatin1String("mods") || name == QLatin1String("saves");
}

// Depth 0 is the game folder itself and folders are entered down to depth 2, so "a/b/file" is read
// but "a/b/c/file" is not. Matches are appended to found as they turn up, and stats may be null.
void scanDirectory(const QString& folder, int depth, QStringList& found, VmparamsScanStats* stats) {
    const QFileInfo info(folder);
    if (!info.isDir()) return;
    // Listing a folder and opening its entries need separate permissions. A folder lacking either
    // is logged and left out, and the scan goes on with its siblings.
    if (!info.isReadable() || !info.isExecutable()) {
        Fimber::w(QStringLiteral("Error scanning directory: ") + folder,
                  std::make_exception_ptr(FileSystemException(QStringLiteral("Permission denied"), folder)));
        return;
    }
    QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isSymLink()) continue;
        if (entry.isDir()) {
            if (depth < 2 && !isSkippedFolder(entry.fileName())) {
                scanDirectory(entry.filePath(), depth + 1, found, stats);
            }
            continue;
        }
        if (!entry.isFile() || !isCandidateExtension(entry)) continue;
        qint64 bytes = 0;
        const std::optional<QString> text = readStrictUtf8(entry.filePath(), &bytes);
        if (stats) {
            stats->bytesRead += bytes;
            ++stats->filesRead;
        }
        // The name only makes a file a candidate; it is listed when its text really holds a
        // maximum heap value.
        if (text && maxRamInVmparamsRegex().match(*text).hasMatch()) found.append(entry.filePath());
    }
}

// An unreadable file and one without an amount both give nullopt.
std::optional<QString> ramOfFile(const QString& file) {
    const std::optional<QString> text = readStrictUtf8(file);
    return text ? getRamAmountFromVmparamsInMb(*text) : std::nullopt;
}

}  // namespace

// Built on first use and then shared, also with the scan's worker thread; C++ guarantees that a
// local static is initialised once even when threads arrive together.
const QRegularExpression& maxRamInVmparamsRegex() {
    static const QRegularExpression regex = ramRegex("xmx");
    return regex;
}

const QRegularExpression& minRamInVmparamsRegex() {
    static const QRegularExpression regex = ramRegex("xms");
    return regex;
}

// Uses the first maximum heap value in the text and converts it by its last character: "4g" gives
// 4096, "2097152k" gives 2048 and the plain number 4294967296 gives 4096. With "m" no branch
// applies and the number is taken as megabytes.
std::optional<QString> getRamAmountFromVmparamsInMb(const QString& text) {
    const QRegularExpressionMatch match = maxRamInVmparamsRegex().match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QString value = match.captured(0).toLower();
    QString digits;
    for (const QChar c : value) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    if (digits.isEmpty()) return std::nullopt;
    bool readable = false;
    double amount = digits.toDouble(&readable);
    if (!readable) return std::nullopt;
    const QChar suffix = value.back();
    if (suffix == QLatin1Char('g')) {
        amount *= 1024;
    } else if (suffix == QLatin1Char('t')) {
        amount *= 1024.0 * 1024.0;
    } else if (suffix == QLatin1Char('k')) {
        amount /= 1024;
    } else if (suffix.isDigit()) {
        amount /= 1024.0 * 1024.0;  // a plain number is bytes
    }
    // More than a whole number of megabytes holds is no amount the card can show or write.
    if (!(amount < static_cast<double>(std::numeric_limits<qint64>::max()))) return std::nullopt;
    // Rounds to the nearest megabyte, so "1536k", which is 1.5, becomes "2".
    return QString::number(static_cast<qint64>(std::llround(amount)));
}

// Sets the minimum and maximum heap to the same amount: with 4096, "-Xms1g -Xmx2g " becomes
// "-Xms4096m -Xmx4096m ". Fractions are rounded to whole megabytes.
QString replaceRamInVmparamsText(const QString& text, double ramInMb) {
    const QString replacement = QString::number(static_cast<qint64>(std::llround(ramInMb))) + QLatin1Char('m');
    QString changed = text;
    changed.replace(maxRamInVmparamsRegex(), replacement);
    // An -Xms value that runs on into an -Xmx option (no blank between them) stays as it is:
    // rewriting it would drop the -Xmx value that the RAM is read from.
    QString result;
    // Marks how far the text has been copied into the result. A skipped value does not move it, so
    // that value is carried over with the next piece or with the tail.
    qsizetype copied = 0;
    QRegularExpressionMatchIterator values = minRamInVmparamsRegex().globalMatch(changed);
    while (values.hasNext()) {
        const QRegularExpressionMatch value = values.next();
        if (value.capturedView(0).contains(QLatin1String("xmx"), Qt::CaseInsensitive)) continue;
        result += QStringView(changed).mid(copied, value.capturedStart(0) - copied);
        result += replacement;
        copied = value.capturedEnd(0);
    }
    result += QStringView(changed).mid(copied);
    return result;
}

// An exception ends the scan but not the caller: the files found up to then are returned.
QStringList scanForVmparamsFiles(const QString& folder, VmparamsScanStats* stats) {
    QStringList found;
    try {
        scanDirectory(folder, 0, found, stats);
    } catch (...) {
        Fimber::w(QStringLiteral("Error scanning for vmparams files"), std::current_exception());
    }
    return found;
}

// Reads the disk anew on each call. Without a game folder the state stays empty; without stored
// paths a default selection is made.
VmparamsManagerState buildVmparamsState(const std::optional<QString>& gameFolder, const QStringList& storedPaths,
                                        VmparamsScanStats* stats) {
    VmparamsManagerState state;
    if (!gameFolder) return state;
    const QDir game(*gameFolder);
    state.allVmparamsFiles = scanForVmparamsFiles(*gameFolder, stats);

    if (storedPaths.isEmpty()) {
        // The file named "vmparams" directly in the game folder goes first, because the first
        // amount found becomes currentRamInMb. The loop below leaves it out so that it is not
        // selected twice.
        const QString own = QDir::cleanPath(game.absoluteFilePath(QStringLiteral("vmparams")));
        if (QFileInfo(own).isFile()) {
            state.selectedVmparamsFiles.append(own);
            for (const QString& file : state.allVmparamsFiles) {
                if (QDir::cleanPath(QFileInfo(file).absoluteFilePath()) != own) state.selectedVmparamsFiles.append(file);
            }
        } else {
            state.selectedVmparamsFiles = state.allVmparamsFiles;
        }
    } else {
        for (const QString& stored : storedPaths) {
            // Relative paths are resolved against the game folder. Entries that no longer exist as
            // files are dropped, so the selection can end up empty.
            const QString file = QDir::cleanPath(game.absoluteFilePath(stored));
            if (QFileInfo(file).isFile()) state.selectedVmparamsFiles.append(file);
        }
    }

    // Both lists are needed, as a stored path may name a file that the scan did not find. The
    // contains test avoids reading a file twice.
    for (const QStringList* files : {&state.allVmparamsFiles, &state.selectedVmparamsFiles}) {
        for (const QString& file : *files) {
            if (!state.ramInMbPerFile.contains(file)) state.ramInMbPerFile.insert(file, ramOfFile(file));
        }
    }

    // Collects the different amounts in selection order, ignoring files without one. Amounts 4096,
    // none and 4096 agree on 4096; 4096 and 2048 give 4096 as the current amount and a mismatch.
    QStringList distinct;
    for (const QString& file : state.selectedVmparamsFiles) {
        const std::optional<QString>& ram = state.ramInMbPerFile.value(file);
        if (ram && !distinct.contains(*ram)) distinct.append(*ram);
    }
    if (!distinct.isEmpty()) state.currentRamInMb = distinct.first();
    state.isRamMismatch = distinct.size() > 1;
    return state;
}

// Handles each file on its own, so one failure is logged and the rest are still changed. The
// returned list holds the files that now carry the amount or needed no change.
QStringList changeRamInVmparamsFiles(const QStringList& files, double ramInMb) {
    QStringList written;
    for (const QString& file : files) {
        try {
            // A file the user made read-only stays so: the rename of the temporary file would
            // replace it even so.
            if (!isWritable(file)) throw FileSystemException(QStringLiteral("Not writable"), file);
            const std::optional<QString> text = readStrictUtf8(file);
            if (!text) throw FileSystemException(QStringLiteral("Not readable as UTF-8 text"), file);
            const QString changed = replaceRamInVmparamsText(*text, ramInMb);
            // Text that comes out identical is not written, which leaves the file on disk
            // untouched.
            if (changed != *text) writeFileAtomically(file, changed.toUtf8());
            written.append(file);
        } catch (...) {
            Fimber::w(QStringLiteral("Error writing RAM to ") + file, std::current_exception());
        }
    }
    return written;
}
