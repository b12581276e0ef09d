/*
 * Reads a mod folder's descriptor and version-checker files and turns failures into empty results
 * with log lines. A descriptor is found by name, read as text, parsed and mapped into a plain
 * result record; logging happens afterwards, from that record. The coroutine and the blocking
 * function share these steps and differ in where the read runs and in who takes the slot of the
 * open-file limit. The version-checker side has two calls: one finds the file through the CSV
 * pointer, the other reads it.
 */
#include "models/mod_folder_reader.h"

#include "starsector_json/utf8_text.h"
#include "utils/files/file_helpers.h"

#include "models/mod_file_lookup.h"
#include "starsector_json/game_csv.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_handle_limit.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/number_utils.h"
#include "utils/background_pool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <string>
#include <string_view>

namespace {

// Trailing slashes go because callers append their own. The size check keeps "/" from becoming an
// empty string. Applying this twice changes nothing, which matters because getModInfo passes its
// result on to getModInfoFile.
QString absoluteFolder(const QString& folder) {
    QString absolute = QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder);
    while (absolute.size() > 1 && absolute.endsWith(QLatin1Char('/'))) absolute.chop(1);
    return absolute;
}


// Windows-1252 as browsers read it: Latin-1 except for 0x80 to 0x9F.
QString decodeWindows1252(const QByteArray& bytes) {
    // Indexed by the byte minus 0x80, so the 32 entries cover 0x80 to 0x9F.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Each byte becomes exactly one UTF-16 unit, so the final size is known and the loop fills
    // every position left uninitialized here.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // Plain char may be signed. Without the cast a byte such as 0xE9 could be negative and
        // widen to a wrong character.
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QChar(value >= 0x80 && value <= 0x9F ? high[value - 0x80] : char16_t(value));
    }
    return text;
}

// A mod's text file as UTF-8 bytes. Older mods were saved by Windows editors in the legacy
// code page; such a file is read as Windows-1252 instead of being lost.
struct ModText {
    std::string utf8;
    // Carried along instead of logged on the spot, because the read may run on a pool thread and
    // does no logging of its own.
    bool wasWindows1252 = false;
};

// The choice is made for the whole file: a single invalid byte makes all of it Windows-1252,
// including sequences that were valid UTF-8.
ModText readModText(const QString& path) {
    const QByteArray bytes = readAllBytes(path);
    if (isValidUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        return ModText{bytes.toStdString(), false};
    }
    return ModText{decodeWindows1252(bytes).toStdString(), true};
}

void warnWindows1252(const QString& path) {
    Fimber::w(QStringLiteral("'") + path + QStringLiteral("' is not valid UTF-8; reading it as Windows-1252."));
}

// Gives two results: the text is returned and the stack goes into the second argument, replacing
// what was there. Both can then outlive the exception.
QString failureText(const std::exception& error, std::optional<StackTrace>& stack) {
    const LoggedError logged(error);
    stack = logged.stackTrace();
    return logged.text();
}

QString withStack(const QString& message, const std::optional<StackTrace>& stack) {
    return message + QLatin1Char('\n') + (stack ? stack->toString() : QString());
}

// The outcome of reading one descriptor away from the event loop.
struct DescriptorRead {
    // Empty exactly when the read failed; error and stack then say why.
    std::optional<ModInfo> modInfo;
    QString error;
    std::optional<StackTrace> stack;
    bool wasWindows1252 = false;
};

// Turns every std::exception into a value, so a failed read crosses the thread boundary as an
// ordinary result.
DescriptorRead readDescriptor(const QString& file) {
    DescriptorRead read;
    try {
        // The parser gets a view into this string, so it has to be a named local that lives
        // through the call.
        ModText text = readModText(file);
        // Set before parsing, so the encoding warning is still given when the parse then fails.
        read.wasWindows1252 = text.wasWindows1252;
        read.modInfo = modInfoFromDescriptor(parseStarsectorJson(std::string_view(text.utf8)));
    } catch (const std::exception& error) {
        read.error = failureText(error, read.stack);
    }
    return read;
}

// The common end of both descriptor reads. The encoding warning does not depend on success, so a
// file can cause both log lines.
std::optional<ModInfo> finishDescriptorRead(const QString& folder, const QString& file, const DescriptorRead& read) {
    if (read.wasWindows1252) warnWindows1252(file);
    if (!read.modInfo) {
        Fimber::v([&]() -> QString {
            return withStack(QStringLiteral("Unable to find or read 'mod_info.json' in ") + folder +
                                 QStringLiteral(". (") + read.error + QLatin1Char(')'),
                             read.stack);
        });
    }
    return read.modInfo;
}

// The path is taken by value because the coroutine can outlive the caller's string, and the lambda
// takes its own copy for the pool thread.
QCoro::Task<DescriptorRead> readDescriptorOffThread(QString file) {
    QFuture<DescriptorRead> reading = QtConcurrent::run(&backgroundPool(), [file] { return readDescriptor(file); });
    DescriptorRead read = co_await reading;
    co_return read;
}

// The first field of the second row of version_files.csv.
QString versionFileName(const QString& csvFile) {
    const QByteArray bytes = readAllBytes(csvFile);
    // There is no Windows-1252 fallback here, unlike in readModText: the exception makes
    // getVersionFile log an error and return none.
    if (!isValidUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        throw HalyxException(QStringLiteral("The file is not valid UTF-8."));
    }
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList problems;
    const QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(text, problems, csvFile, QStringLiteral("version"));
    // The parser reports through the list, and one problem anywhere rejects the file, even if the
    // second row was readable.
    if (!problems.isEmpty()) throw HalyxException(problems.join(QLatin1Char('\n')));
    // The size is tested first, so rows[1] is not touched in a file with a single row.
    if (rows.size() < 2 || rows[1].isEmpty()) {
        throw HalyxException(QStringLiteral("It names no version file: it has no second row."));
    }
    const QString name = rows[1].first();
    // The pointer is read with number conversion, as the version checker reads it: a number
    // names no file.
    const QString trimmed = name.trimmed();
    if (parseWholeNumber(trimmed) || parseRealNumber(trimmed)) {
        throw HalyxException(QStringLiteral("The version file name is a number: ") + name);
    }
    if (trimmed.isEmpty()) throw HalyxException(QStringLiteral("The version file name is empty."));
    // Returned as written, outer spaces included; the trimmed text serves the tests only.
    return name;
}

}  // namespace

// The order of the names decides: a folder with both "mod_info.json" and a disabled copy gives the
// former.
std::optional<QString> getModInfoFile(const QString& modFolder) {
    const QString folder = absoluteFolder(modFolder) + QLatin1Char('/');
    for (const char* name : modInfoFileNames) {
        QString file = folder + QLatin1String(name);
        if (QFileInfo::exists(file)) return file;
    }
    return std::nullopt;
}

// The folder is a by-value parameter, so it stays valid across the suspension. The search for the
// descriptor still runs on the calling thread; only the read leaves it.
QCoro::Task<std::optional<ModInfo>> getModInfo(QString modFolder) {
    const QString folder = absoluteFolder(modFolder);
    const std::optional<QString> file = getModInfoFile(folder);
    if (!file) co_return std::nullopt;
    DescriptorRead read;
    try {
        // Named locals: GCC 12 destroys temporaries of a co_await expression twice.
        auto readAction = [path = *file] { return readDescriptorOffThread(path); };
        // The limit gets a callable and not a running task, so the wait for a slot can come before
        // the read begins.
        auto reading = withFileHandleLimit(std::move(readAction));
        read = co_await std::move(reading);
    } catch (const std::exception& error) {
        // readDescriptor catches its own errors, so this covers the limit and the hand-over to the
        // pool. modInfo is still empty, and the failure is logged like any other.
        read.error = failureText(error, read.stack);
    }
    co_return finishDescriptorRead(folder, *file, read);
}

std::optional<ModInfo> readModInfoBlocking(const QString& modFolder) {
    const QString folder = absoluteFolder(modFolder);
    const std::optional<QString> file = getModInfoFile(folder);
    if (!file) return std::nullopt;
    return finishDescriptorRead(folder, *file, readDescriptor(*file));
}

std::optional<QString> getVersionFile(const QString& modFolder) {
    const QString folder = absoluteFolder(modFolder);
    const QString csvFile = folder + QLatin1Char('/') + QLatin1String(versionFilesCsvPath);
    // A mod without this file is an ordinary case and leaves no log line.
    if (!QFileInfo::exists(csvFile)) return std::nullopt;
    QString name;
    try {
        name = versionFileName(csvFile);
    } catch (const std::exception& error) {
        std::optional<StackTrace> stack;
        const QString text = failureText(error, stack);
        Fimber::e(withStack(QStringLiteral("Unable to read version checker csv file in ") + folder +
                                QStringLiteral(". (") + text + QLatin1Char(')'),
                            stack));
        return std::nullopt;
    }
    // The order matters. If the CSV names "Data/My.version" and the disk has "data/my.version",
    // the first call returns the spelling on disk. If nothing matches, the second returns the path
    // as the CSV spells it, though no such file exists. Only a name that is no path inside the
    // folder fails both and reaches the warning.
    if (auto existing = findExistingInsideFolder(folder, name)) return existing;
    if (auto path = resolveInsideFolder(folder, name)) return path;
    Fimber::w(QStringLiteral("Ignoring the version file '") + name + QStringLiteral("' named in ") + csvFile +
              QStringLiteral(": it is not a file inside the mod folder."));
    return std::nullopt;
}

std::optional<VersionCheckerInfo> getVersionCheckerInfo(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) return std::nullopt;
    const QString path = info.absoluteFilePath();
    try {
        const ModText text = readModText(path);
        if (text.wasWindows1252) warnWindows1252(path);
        VersionCheckerInfo checker = VersionCheckerInfo::fromJson(parseVersionCheckerJson(std::string_view(text.utf8)));
        if (checker.modThreadId) {
            QString digits = *checker.modThreadId;
            // isDigit also accepts digits of other scripts, hence the ASCII test: "topic 0123"
            // becomes "0123".
            digits.removeIf([](QChar c) { return !(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('.'); });
            // all_of is true for an empty range, so an id without any digit or dot, such as
            // "none", is dropped just like "0" or "000".
            const bool onlyZeros = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
            checker.modThreadId = onlyZeros ? std::nullopt : std::optional<QString>(digits);
        }
        return checker;
    } catch (const std::exception& error) {
        std::optional<StackTrace> stack;
        const QString text = failureText(error, stack);
        Fimber::e(withStack(QStringLiteral("Unable to read version checker json file in ") + path +
                                QStringLiteral(". (") + text + QLatin1Char(')'),
                            stack));
        return std::nullopt;
    }
}
