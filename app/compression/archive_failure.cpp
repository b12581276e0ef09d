/*
 * Turns a failed 7-Zip run into a cause, and that cause into a text for the user.
 * diagnoseSevenZipFailure looks for known phrases in the tool's output, and the ArchiveFailure it
 * answers can be handed to describeArchiveError, which builds the message. There, a cause that has
 * its own sentence ends the text; without one, the start of the file is read to tell what it looks
 * like. Nothing is kept between calls.
 */
#include "compression/archive_failure.h"

#include "l10n/app_localizations.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The rest of the line after `marker` in `text` (7-Zip names the entry there), trimmed.
QString afterMarker(const QString& text, QLatin1String marker) {
    // Only the first occurrence counts: with the marker "Data Error :", the line "ERROR: Data
    // Error : a/b.txt" gives "a/b.txt". Without the marker the answer is empty.
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return {};
    const qsizetype start = at + marker.size();
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    return text.mid(start, end - start).trimmed();
}

bool containsAny(const QString& text, std::initializer_list<const char*> markers) {
    for (const char* marker : markers) {
        if (text.contains(QLatin1String(marker))) return true;
    }
    return false;
}

// The archive format whose signature the file starts with, if any.
QString archiveFormatOf(const QByteArray& head) {
    struct Signature {
        const char* name;
        QByteArray magic;
        qsizetype offset;
    };
    // The lengths are given because a signature may hold a zero byte, as the xz one does at its
    // end. Its literal is in two pieces because the "7" would otherwise be read as a further digit
    // of the hex escape before it.
    const Signature signatures[] = {
        {"zip", QByteArray("PK\x03\x04", 4), 0},
        {"zip", QByteArray("PK\x05\x06", 4), 0},
        {"7z", QByteArray("7z\xbc\xaf\x27\x1c", 6), 0},
        {"RAR", QByteArray("Rar!\x1a\x07", 6), 0},
        {"gzip", QByteArray("\x1f\x8b", 2), 0},
        {"bzip2", QByteArray("BZh", 3), 0},
        {"xz", QByteArray("\xfd" "7zXZ\x00", 6), 0},
        {"tar", QByteArray("ustar", 5), 257},
    };
    for (const Signature& signature : signatures) {
        // Near the end of a short file mid() gives fewer bytes or none, which match no signature,
        // so no length check is needed.
        if (head.mid(signature.offset, signature.magic.size()) == signature.magic) return QLatin1String(signature.name);
    }
    return {};
}

// Control characters other than the usual white space: no text file or web page holds them.
bool looksBinary(QStringView text) {
    // Needed beside the UTF-8 check, since bytes such as "PK\x03\x04" are valid UTF-8 and would
    // otherwise pass for text.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') return true;
    }
    return false;
}

// What the file is when it is no archive the tool could open.
QString describeContent(QFile& file) {
    // 512 bytes reach past the tar signature, which lies at 257 to 261. Reading begins at the
    // file's current position, so the caller must not have read from it before.
    const QByteArray head = file.read(qMin<qint64>(file.size(), 512));
    // Stateful: a character cut at the end of the sample is not an error.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion runs when the result becomes a QString, so hasError() says something only
    // after this line; with auto here it would be asked too early.
    const QString decoded = decoder(head);
    if (decoder.hasError() || looksBinary(decoded)) {
        const QString format = archiveFormatOf(head);
        if (!format.isEmpty()) return u'\n' + appText("archive.failure.unreadableFormat"_msg).arg(format) + u'\n';
        return QStringLiteral("\nError: The file does not appear to be a valid archive.\n");
    }
    QString text;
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

// An empty answer is a signal: describeArchiveError then describes the file itself. A new cause
// without a sentence here ends up there too.
QString causeSentence(const ArchiveFailure& failure, const QString& writeFolder) {
    switch (failure.cause) {
    case ArchiveFailureCause::damaged:
        return failure.detail.isEmpty() ? appText("archive.failure.damaged"_msg)
                                        : appText("archive.failure.damagedEntry"_msg).arg(failure.detail);
    case ArchiveFailureCause::truncated:
        return appText("archive.failure.truncated"_msg);
    case ArchiveFailureCause::diskFull:
        return writeFolder.isEmpty() ? appText("archive.failure.diskFull"_msg)
                                     : appText("archive.failure.diskFullIn"_msg).arg(writeFolder);
    case ArchiveFailureCause::refusedLink:
        return appText("archive.failure.refusedLink"_msg).arg(failure.detail);
    case ArchiveFailureCause::nameTooLong:
        return appText("archive.failure.nameTooLong"_msg);
    case ArchiveFailureCause::needsPassword:
        return appText("archive.failure.needsPassword"_msg);
    case ArchiveFailureCause::unsupportedMethod:
        return appText("archive.failure.unsupportedMethod"_msg);
    case ArchiveFailureCause::outOfMemory:
        return appText("archive.failure.outOfMemory"_msg);
    case ArchiveFailureCause::notAnArchive:
    case ArchiveFailureCause::unknown:
        break;
    }
    return {};
}

}  // namespace

// The first match wins, so the order of the tests ranks the causes when the output holds several
// phrases.
ArchiveFailure diagnoseSevenZipFailure(int exitCode, const QString& output, const QString& errorOutput) {
    // 7-Zip writes some errors among its progress lines and others to the error channel. The
    // lines that name entries ("- <name>", "Path = <name>") are left out: a name may say anything.
    QString all = errorOutput + u'\n';
    for (QStringView line : QStringView(output).tokenize(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"Path = ")) continue;
        all += line;
        all += u'\n';
    }
    if (all.contains(QLatin1String("errno=28")) ||
        containsAny(all, {"No space left on device", "There is not enough space on the disk"})) {
        return {ArchiveFailureCause::diskFull, {}};
    }
    // The archive itself is sound: it names a file the disk cannot take under that name.
    if (all.contains(QLatin1String("errno=36")) || all.contains(QLatin1String("File name too long"))) {
        return {ArchiveFailureCause::nameTooLong, {}};
    }
    if (all.contains(QLatin1String("Dangerous link path was ignored"))) {
        return {ArchiveFailureCause::refusedLink, afterMarker(all, QLatin1String("Dangerous link path was ignored :"))};
    }
    // Before the data errors, because 7-Zip can report a bad password as a data or CRC error in an
    // encrypted file.
    if (containsAny(all, {"Wrong password", "Enter password", "Can not open encrypted archive",
                          "Cannot open encrypted archive"})) {
        return {ArchiveFailureCause::needsPassword, {}};
    }
    if (all.contains(QLatin1String("Unsupported Method"))) return {ArchiveFailureCause::unsupportedMethod, {}};
    // Before the data errors: a cut-off archive also fails its last entry's checksum.
    if (all.contains(QLatin1String("Unexpected end of archive"))) return {ArchiveFailureCause::truncated, {}};
    // The forms with a colon come first because an entry's name follows them; the same words
    // without it, tested next, give a damaged archive with no detail.
    for (const char* marker : {"CRC Failed :", "Data Error :"}) {
        if (all.contains(QLatin1String(marker))) {
            return {ArchiveFailureCause::damaged, afterMarker(all, QLatin1String(marker))};
        }
    }
    if (containsAny(all, {"CRC Failed", "Data Error", "Headers Error"})) return {ArchiveFailureCause::damaged, {}};
    if (containsAny(all, {"Cannot open the file as", "Can not open the file as", "Is not archive"})) {
        return {ArchiveFailureCause::notAnArchive, {}};
    }
    // Asked last, so that a phrase in the output outweighs the code; 8 is 7-Zip's code for not
    // enough memory.
    if (exitCode == 8) return {ArchiveFailureCause::outOfMemory, {}};
    return {};
}

QString describeArchiveError(const QString& archiveFile, const QString& message, const QString& errorOutput,
                             const ArchiveFailure& failure, const QString& writeFolder) {
    QString text = message;
    const QString trimmedError = errorOutput.trimmed();
    if (!trimmedError.isEmpty()) text += QStringLiteral("\n7z stderr: ") + trimmedError + u'\n';
    QFile file(archiveFile);
    const bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        // One decimal, in units of 1024 bytes: 1536 bytes read "1.5 KB".
        text += QStringLiteral("\nFile size: ") + QString::number(static_cast<double>(file.size()) / 1024.0, 'f', 1) +
                QStringLiteral(" KB\n");
    }
    const QString sentence = causeSentence(failure, writeFolder);
    // Returning here keeps a real archive with a known problem from also being called no valid
    // archive. It comes before the test for readability, so the sentence appears even when the
    // file cannot be opened.
    if (!sentence.isEmpty()) return text + u'\n' + sentence + u'\n';
    // Missing or unreadable: nothing more to say.
    if (!readable) return text;
    return text + describeContent(file);
}
