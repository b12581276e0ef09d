#pragma once

#include "utils/state/channel.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// File operations shared across Halyx.

// Waits until every file can be opened for writing (another program, such as an archive
// tool or the game, may still hold them). A file that does not exist counts as accessible.
// True when all could be opened, false once the time limit passed (logged as a warning).
QCoro::Task<bool> waitForFilesToBeAccessible(QStringList files,
                                             std::chrono::milliseconds timeLimit = std::chrono::seconds(5),
                                             std::chrono::milliseconds pause = std::chrono::milliseconds(250));

// Watches one file by looking at it every `intervalMillis`: sends the path when the file
// appears or its modification time moves on, and none when it disappears. Runs until the
// channel is closed (it ends at once then). A failed look is logged and the watch goes on.
QCoro::Task<void> pollFileForModification(QString file, Channel<std::optional<QString>> events,
                                          int intervalMillis = 1000);

// Whether the file exists and can be opened for writing.
bool isWritable(const QString& file);
bool isNotWritable(const QString& file);

// Text of files written by any program: never fails on their encoding, only when the file
// cannot be read (FileSystemException).
// UTF-8, each malformed sequence read as U+FFFD.
QString readAsStringSyncAllowingMalformed(const QString& file);
// Every byte of the file; throws FileSystemException when it cannot be read.
QByteArray readAllBytes(const QString& file);
// The same, read on a worker thread.
QCoro::Task<QString> readAsStringAllowMalformed(QString file);
// UTF-8 when the bytes are valid UTF-8, else Latin-1 (one character per byte): the encoding
// of older Windows-written mod files.
QString readAsStringUtf8OrLatin1(const QString& file);

// The file's text when every byte of it is valid UTF-8 (a leading byte-order mark is kept, so
// the text written back is the same bytes); none when the file cannot be opened or read, or
// at its first invalid byte. Read in pieces, so a binary file costs only its first piece.
// `bytesRead`, when given, is raised by the bytes taken from the disk.
std::optional<QString> readStrictUtf8(const QString& file, qint64* bytesRead = nullptr);

// CSV text of the rows (the caller's first row is the header), rows joined by "\n".
QString convertRowsToCsv(const QList<QStringList>& rows);
// One CSV field: quoted, with quotes doubled, when it holds a comma, quote or line break.
QString escapeCsvValue(const QString& value);

// JSON text indented by two spaces, one member per line, keys in their order.
QString jsonEncodePrettily(const Json& value);
