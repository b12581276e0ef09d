#pragma once

#include "compression/archive_safety.h"

#include <QString>

// The archive tool for RAR archives (RAR 4 and RAR 5), which Debian's 7-Zip cannot read:
// libarchive in-process, always on a worker thread, never on the caller's. It reads RAR and
// tar (tar lets the same code be tried with hostile archives that any test can make). Entries
// and links pass the same checks as 7-Zip's before anything is written, and every file is
// written below the extraction folder without following any link on the way.
class LibArchiveReader final : public ArchiveInterface {
public:
    QCoro::Task<QList<ArchiveEntry>> listFiles(QString archiveFile) override;
    QCoro::Task<QList<ArchiveReadFile>> readEntriesInArchive(QString archiveFile,
                                                             std::function<bool(const ArchiveEntry&)> filter) override;
    QCoro::Task<QList<ArchiveExtractedFile>> extractEntriesInArchive(QString archiveFile, QString destinationFolder,
                                                                     ArchiveExtractOptions options = {}) override;
    // Reading only: throws ArchiveException.
    QCoro::Task<void> createArchive(QString archiveFile, QStringList files) override;

    // The listing with every link's target, as libarchive names it. Throws ArchiveException.
    QCoro::Task<ArchiveListing> listArchive(QString archiveFile);
};

// Whether the file starts with the signature of a RAR archive (RAR 4 or RAR 5).
bool hasRarSignature(const QString& file);
