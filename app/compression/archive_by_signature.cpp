/*
 * Routes each archive operation to one of two readers behind a single interface. The three reading
 * operations look at the file first and then pass their arguments on unchanged, while creation
 * goes straight to one reader. No choice is remembered between calls, so the same path is looked
 * at again each time.
 */
#include "compression/archive_by_signature.h"

#include "compression/libarchive_reader.h"
#include "compression/seven_zip.h"

ArchiveBySignature::ArchiveBySignature(std::shared_ptr<ArchiveInterface> sevenZip,
                                       std::shared_ptr<ArchiveInterface> rarReader)
    : sevenZip_(std::move(sevenZip)), rarReader_(std::move(rarReader)) {}

ArchiveInterface& ArchiveBySignature::readerFor(const QString& archiveFile) const {
    // Both pointers are dereferenced unchecked, so the constructor must be given two non-null
    // readers.
    return hasRarSignature(archiveFile) ? *rarReader_ : *sevenZip_;
}

// Each call hands its task on: the readers live as long as this tool, which its callers hold.
QCoro::Task<QList<ArchiveEntry>> ArchiveBySignature::listFiles(QString archiveFile) {
    // The reader is picked while the path is still intact, because the next line moves it away.
    // This is no coroutine, so an exception thrown here leaves the call itself, not the returned
    // task.
    ArchiveInterface& reader = readerFor(archiveFile);
    return reader.listFiles(std::move(archiveFile));
}

QCoro::Task<QList<ArchiveReadFile>> ArchiveBySignature::readEntriesInArchive(
    QString archiveFile, std::function<bool(const ArchiveEntry&)> filter) {
    ArchiveInterface& reader = readerFor(archiveFile);
    return reader.readEntriesInArchive(std::move(archiveFile), std::move(filter));
}

QCoro::Task<QList<ArchiveExtractedFile>> ArchiveBySignature::extractEntriesInArchive(QString archiveFile,
                                                                                    QString destinationFolder,
                                                                                    ArchiveExtractOptions options) {
    ArchiveInterface& reader = readerFor(archiveFile);
    return reader.extractEntriesInArchive(std::move(archiveFile), std::move(destinationFolder), std::move(options));
}

QCoro::Task<void> ArchiveBySignature::createArchive(QString archiveFile, QStringList files) {
    // No signature is consulted, since the file may not exist yet: even a target named "x.rar"
    // goes to this reader.
    return sevenZip_->createArchive(std::move(archiveFile), std::move(files));
}

const AsyncProvider<std::shared_ptr<ArchiveInterface>> archiveProvider(
    QStringLiteral("archiveProvider"), [](Ref&) -> QCoro::Task<std::shared_ptr<ArchiveInterface>> {
        co_return std::make_shared<ArchiveBySignature>(std::make_shared<SevenZip>(), std::make_shared<LibArchiveReader>());
    });
