#pragma once

#include "utils/logging.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// The archive tool: every archive of Halyx is listed, read and extracted through it. Its one
// implementation, SevenZip, runs the external 7-Zip program.

// A failed archive operation. The message is shown to the user as it is, so a download that
// turned out to be a web page reads as such.
class ArchiveException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// One entry of an archive; folders are entries too.
struct ArchiveEntry {
    // The path inside the archive exactly as the tool prints it.
    QString path;
    bool isFolder = false;
    // A symbolic or hard link; where it points is checked before anything is extracted.
    bool isLink = false;

    bool operator==(const ArchiveEntry&) const = default;
};

// An entry read into memory.
struct ArchiveReadFile {
    QByteArray bytes;

    bool operator==(const ArchiveReadFile&) const = default;
};

// An entry after extraction. For a folder, the destination path need not exist.
struct ArchiveExtractedFile {
    ArchiveEntry entry;
    QString destinationFile;

    bool operator==(const ArchiveExtractedFile&) const = default;
};

// What an extraction takes besides the archive and the destination; all optional.
struct ArchiveExtractOptions {
    // Which entries to extract (all when absent).
    std::function<bool(const ArchiveEntry&)> fileFilter;
    // The entry's path below the destination; its own path when absent or when it gives none.
    std::function<std::optional<QString>(const ArchiveEntry&)> pathTransform;
    // Told of a failure while an entry is moved into place, before the failure propagates.
    std::function<void(std::exception_ptr error, const std::optional<StackTrace>& stackTrace)> onError;
    std::function<void(int done, int total)> onProgress;
    std::function<void(const QString& phase)> onPhaseChanged;
};

class ArchiveInterface {
public:
    virtual ~ArchiveInterface() = default;

    // The archive's entries in the tool's order. Throws ArchiveException.
    virtual QCoro::Task<QList<ArchiveEntry>> listFiles(QString archiveFile) = 0;

    // The content of every entry the filter accepts, in listing order. Throws ArchiveException.
    virtual QCoro::Task<QList<ArchiveReadFile>> readEntriesInArchive(
        QString archiveFile, std::function<bool(const ArchiveEntry&)> filter) = 0;

    // Extracts the chosen entries below `destinationFolder`, in listing order. An archive
    // with an entry that would land outside the destination is refused before anything is
    // written. Throws ArchiveException (and FileSystemException while moving files).
    virtual QCoro::Task<QList<ArchiveExtractedFile>> extractEntriesInArchive(QString archiveFile,
                                                                             QString destinationFolder,
                                                                             ArchiveExtractOptions options = {}) = 0;

    // Writes an archive of the files; nothing when there are none. Throws ArchiveException.
    virtual QCoro::Task<void> createArchive(QString archiveFile, QStringList files) = 0;
};
