#pragma once

// Why reading or extracting an archive failed, told in the user's words: a damaged or
// incomplete archive, a full disk, a name too long to be written, a refused link, or a file that is no archive at all (and
// then what it looks like: a web page, a text, something else).

#include <QString>

enum class ArchiveFailureCause {
    // The tool found nothing it could open as an archive.
    notAnArchive,
    // A checksum or data error, or broken headers.
    damaged,
    // The archive ends before its last entry does.
    truncated,
    // No space was left where the files were being written.
    diskFull,
    // The tool refused a link that leads out of the archive.
    refusedLink,
    // A name in the archive is longer than the file system allows (ENAMETOOLONG).
    nameTooLong,
    needsPassword,
    unsupportedMethod,
    outOfMemory,
    // Nothing in the tool's words says which: the file is described as it looks.
    unknown,
};

struct ArchiveFailure {
    ArchiveFailureCause cause = ArchiveFailureCause::unknown;
    // What the tool named with the cause: the damaged entry, the refused link.
    QString detail;

    bool operator==(const ArchiveFailure&) const = default;
};

// What 7-Zip's exit code and output (both of its channels) say of a failed run.
ArchiveFailure diagnoseSevenZipFailure(int exitCode, const QString& output, const QString& errorOutput);

// The text of a failed run for the user: `message`, the tool's error output when it wrote any,
// the archive's size, and what happened. Only for a file that is no archive (or when nothing
// says why) is the file itself described: a web page or a text with a preview of its start,
// else "not a valid archive". `writeFolder` is the folder a full disk refused to fill.
QString describeArchiveError(const QString& archiveFile, const QString& message, const QString& errorOutput,
                             const ArchiveFailure& failure = {}, const QString& writeFolder = {});
