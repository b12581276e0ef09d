#pragma once

#include "compression/archive_interface.h"
#include "utils/state/provider_container.h"

#include <memory>

// The application's archive tool: each archive goes to the reader that can read it, chosen by
// the signature at its start, not by its name. RAR archives (which Debian's 7-Zip cannot
// read) go to the RAR reader; every other archive, and every archive written, to 7-Zip.
class ArchiveBySignature final : public ArchiveInterface {
public:
    ArchiveBySignature(std::shared_ptr<ArchiveInterface> sevenZip, std::shared_ptr<ArchiveInterface> rarReader);

    const std::shared_ptr<ArchiveInterface>& sevenZip() const { return sevenZip_; }
    const std::shared_ptr<ArchiveInterface>& rarReader() const { return rarReader_; }

    QCoro::Task<QList<ArchiveEntry>> listFiles(QString archiveFile) override;
    QCoro::Task<QList<ArchiveReadFile>> readEntriesInArchive(QString archiveFile,
                                                             std::function<bool(const ArchiveEntry&)> filter) override;
    QCoro::Task<QList<ArchiveExtractedFile>> extractEntriesInArchive(QString archiveFile, QString destinationFolder,
                                                                     ArchiveExtractOptions options = {}) override;
    QCoro::Task<void> createArchive(QString archiveFile, QStringList files) override;

private:
    ArchiveInterface& readerFor(const QString& archiveFile) const;

    std::shared_ptr<ArchiveInterface> sevenZip_;
    std::shared_ptr<ArchiveInterface> rarReader_;
};

// The archive tool of the application: 7-Zip with the RAR reader beside it.
extern const AsyncProvider<std::shared_ptr<ArchiveInterface>> archiveProvider;
