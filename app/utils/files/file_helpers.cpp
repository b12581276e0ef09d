/*
 * Reads files as bytes or text under different rules for bad encodings, tests whether files can be
 * opened for writing, watches a file's modification time, and builds CSV and JSON text. Waiting
 * for files and isWritable share one test that opens a file for appending and closes it again. The
 * waiting and watching coroutines do their checks on the calling thread and give it back only
 * while they sleep. Most text readers build on readAllBytes and pass its exception on;
 * readStrictUtf8 reads in pieces and answers none instead.
 */
#include "utils/files/file_helpers.h"

#include "utils/files/file_path.h"
#include "utils/files/file_system_exception.h"
#include "utils/state/run_in_background.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "0:00:05.000000": hours, then two-digit minutes and seconds, then microseconds.
QString formatElapsed(qint64 nanoseconds) {
    // 3,725,250,000,000 ns is 3725 whole seconds and 250000 microseconds, which gives
    // "1:02:05.250000". Digits below a microsecond are cut off, not rounded.
    const qint64 micros = nanoseconds / 1000;
    const qint64 seconds = micros / 1000000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Opens for appending and closes at once; never creates the file. Empty when it worked,
// else the reason.
QString tryOpenForAppending(const QString& path) {
    // Without O_TRUNC the file's contents stay as they are. O_CLOEXEC keeps the descriptor from
    // being inherited by a program started at that moment.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return errorText(errno);
    ::close(fd);
    return {};
}

enum class LookResult { exists, missing, failed };

// `modifiedNanoseconds` means something only for `exists`, and `error` only for `failed`;
// otherwise they stay 0.
struct Look {
    LookResult result;
    qint64 modifiedNanoseconds = 0;
    int error = 0;
};

Look lookAt(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        return {LookResult::exists,
                qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec)};
    }
    // Copied at once, since a later call may overwrite errno.
    const int error = errno;
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist: that is
    // an answer, not a failed look.
    if (error == ENOENT || error == ENOTDIR) return {LookResult::missing};
    return {LookResult::failed, 0, error};
}

// Precise only to the millisecond, but on the same scale as the file times it is compared with.
qint64 nowNanoseconds() { return QDateTime::currentMSecsSinceEpoch() * 1000000; }

}  // namespace

QByteArray readAllBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("Reading failed: ") + file.errorString(), path);
    }
    QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when reading broke off, so only the error state tells
    // a cut-off read from a complete one.
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(QStringLiteral("Reading failed: ") + file.errorString(), path);
    }
    return bytes;
}

QCoro::Task<bool> waitForFilesToBeAccessible(QStringList files, std::chrono::milliseconds timeLimit,
                                             std::chrono::milliseconds pause) {
    if (files.isEmpty()) co_return true;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const qint64 limitNanoseconds = std::chrono::nanoseconds(timeLimit).count();
    const qint64 pauseNanoseconds = std::chrono::nanoseconds(pause).count();
    std::optional<QString> lastLocked;
    for (;;) {
        // Tested before the files, so a limit of 0 gives false without trying any of them.
        if (stopwatch.nsecsElapsed() >= limitNanoseconds) {
            Fimber::w(QStringLiteral("Timeout (") + formatElapsed(limitNanoseconds) +
                      QStringLiteral(") reached while waiting for files to become accessible. Last locked file "
                                     "detected: ") +
                      lastLocked.value_or(QStringLiteral("N/A")));
            co_return false;
        }
        bool allAccessible = true;
        for (const QString& path : files) {
            const QFileInfo info(path);
            if (!info.exists()) continue;
            const QString failure = tryOpenForAppending(path);
            // A file that vanishes between the existence test and the opening fails this round,
            // then counts as accessible in the next.
            if (failure.isEmpty()) continue;
            const QString elapsed = formatElapsed(stopwatch.nsecsElapsed());
            Fimber::v([&]() -> QString {
                return QStringLiteral("File accessibility check failed for ") + path + QStringLiteral(" (elapsed: ") +
                       elapsed + QStringLiteral("): ") + failure;
            });
            lastLocked = path;
            allAccessible = false;
            // One locked file settles the round, so the rest are not tried and the timeout message
            // names the first one found in the latest round.
            break;
        }
        if (allAccessible) {
            Fimber::i(QStringLiteral("All ") + QString::number(files.size()) +
                      QStringLiteral(" files became accessible within ") + formatElapsed(stopwatch.nsecsElapsed()) +
                      QStringLiteral("."));
            co_return true;
        }
        // The last stretch before the limit is spent testing without pauses.
        if (stopwatch.nsecsElapsed() + pauseNanoseconds < limitNanoseconds) {
            // With the default limit of 5 s and pause of 250 ms, this runs only until 4.75 s have
            // passed. Each round tests the whole list again, since a file may be taken by another
            // program in the meantime.
            co_await QCoro::sleepFor(pause);
        }
    }
}

QCoro::Task<void> pollFileForModification(QString file, Channel<std::optional<QString>> events,
                                          int intervalMillis) {
    const Look first = lookAt(file);
    // A first look that failed counts as not existing, so the first look that then finds the file
    // sends its path.
    bool existed = first.result == LookResult::exists;
    qint64 lastModified = existed ? first.modifiedNanoseconds : nowNanoseconds();
    bool failing = false;
    while (!events.isClosed()) {
        co_await events.sleepUnlessClosed(std::chrono::milliseconds(intervalMillis));
        // The channel may have been closed during the sleep, so this is asked again before the
        // file is looked at or anything is sent.
        if (events.isClosed()) break;
        const Look look = lookAt(file);
        if (look.result == LookResult::failed) {
            // Often passing (a network drive waking up, a file being replaced): try again later.
            if (!failing) {
                // Logged once for each run of failed looks: `failing` stays set until a look finds
                // the file or finds it missing.
                Fimber::w(QStringLiteral("Could not check ") + file + QStringLiteral(" for changes: ") +
                          errorText(look.error));
            }
            failing = true;
            // `existed` and `lastModified` keep their values, so a change made while the looks
            // failed is still noticed afterwards.
            continue;
        }
        failing = false;
        if (look.result == LookResult::missing) {
            // Sent only on the change from present to missing, so a file that stays away is
            // reported once.
            if (existed) events.send(std::nullopt);
            existed = false;
            continue;
        }
        // The first condition reports a file that appears with an old modification time, as a
        // copied file may have. The second needs a strictly later time, so an unchanged file sends
        // nothing.
        if (!existed || look.modifiedNanoseconds > lastModified) {
            events.send(file);
            lastModified = look.modifiedNanoseconds;
        }
        existed = true;
    }
}

bool isWritable(const QString& file) {
    if (!QFileInfo::exists(file)) return false;
    // A folder passes the existence test but cannot be opened for writing, so it gives false.
    const QString failure = tryOpenForAppending(file);
    if (failure.isEmpty()) return true;
    Fimber::d(QStringLiteral("File ") + file + QStringLiteral(" is not writable: ") + failure);
    return false;
}

// Also true for a missing file, because isWritable is false for one.
bool isNotWritable(const QString& file) { return !isWritable(file); }

QString readAsStringSyncAllowingMalformed(const QString& file) { return QString::fromUtf8(readAllBytes(file)); }

QCoro::Task<QString> readAsStringAllowMalformed(QString file) {
    auto task = runInBackground([file] { return readAsStringSyncAllowingMalformed(file); });
    QString text = co_await task;
    co_return text;
}

QString readAsStringUtf8OrLatin1(const QString& file) {
    const QByteArray bytes = readAllBytes(file);
    QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = strict.decode(bytes);
    // Latin-1 gives every byte a character, so the fallback cannot fail: byte 0xE9 followed by an
    // ASCII letter is an error in UTF-8 but reads as "é" here.
    if (!strict.hasError()) return text;
    return QString::fromLatin1(bytes);
}

QString escapeCsvValue(const QString& value) {
    const bool needsQuotes = value.contains(u',') || value.contains(u'\n') || value.contains(u'\r') ||
                             value.contains(u'"');
    if (!needsQuotes) return value;
    QString escaped = value;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    escaped.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString convertRowsToCsv(const QList<QStringList>& rows) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& field : row) fields.append(escapeCsvValue(field));
        lines.append(fields.join(u','));
    }
    // The last row gets no line break, and no rows at all give an empty text. Rows are not padded,
    // so rows of different lengths keep their own number of fields.
    return lines.join(u'\n');
}

QString jsonEncodePrettily(const Json& value) { return QString::fromStdString(value.dump(2)); }


std::optional<QString> readStrictUtf8(const QString& file, qint64* bytesRead) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text;
    qint64 total = 0;
    // A small first piece: most files that are not text fail within it.
    qint64 pieceSize = 4 * 1024;
    QByteArray piece;
    while (true) {
        piece.resize(pieceSize);
        const qint64 got = input.read(piece.data(), pieceSize);
        if (got < 0) return std::nullopt;
        // Added to the caller's count rather than replacing it, so one counter can run over many
        // files. It comes before the decoding, so the bytes of a file that is turned down count as
        // well.
        if (bytesRead) *bytesRead += got;
        if (got == 0) break;
        total += got;
        // One decoder takes all the pieces and holds back an unfinished sequence, so a character
        // split between two pieces is put together correctly.
        text.append(decoder.decode(QByteArrayView(piece.constData(), got)));
        if (decoder.hasError()) return std::nullopt;
        // A text of 300 KiB is typically read as 4, 256 and 40 KiB, and a read of 0 bytes then
        // ends the loop.
        pieceSize = 256 * 1024;
    }
    // A sequence cut off by the end of the file leaves bytes the decoder still holds: the text
    // must give back exactly the bytes read.
    if (text.toUtf8().size() != total) return std::nullopt;
    return text;
}
