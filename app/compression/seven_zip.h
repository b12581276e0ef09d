#pragma once

#include "compression/archive_interface.h"
#include "compression/archive_safety.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What 7-Zip's machine-readable listing ("l -slt") says of the archive's entries. Link
// targets are named for the formats whose listing names them (tar); the others are read.
using SevenZipListing = ArchiveListing;

// The archive tool over the external 7-Zip program: every operation is one run of it as a
// child process, with an argument list (never a shell); no archive is opened in-process.
// The instance holds only the program's path, so any number of operations may run at once.
class SevenZip final : public ArchiveInterface {
public:
    // The platform's 7-Zip program. Throws ArchiveException when none is installed.
    SevenZip();
    explicit SevenZip(QString sevenZipExecutable);

    const QString& sevenZipExecutable() const { return sevenZipExecutable_; }

    QCoro::Task<QList<ArchiveEntry>> listFiles(QString archiveFile) override;
    QCoro::Task<QList<ArchiveReadFile>> readEntriesInArchive(QString archiveFile,
                                                             std::function<bool(const ArchiveEntry&)> filter) override;
    QCoro::Task<QList<ArchiveExtractedFile>> extractEntriesInArchive(QString archiveFile, QString destinationFolder,
                                                                     ArchiveExtractOptions options = {}) override;
    QCoro::Task<void> createArchive(QString archiveFile, QStringList files) override;

private:
    struct RunResult {
        int exitCode = -1;
        QString output;
        QString errorOutput;
    };

    QCoro::Task<SevenZipListing> listArchive(QString archiveFile);
    QCoro::Task<QByteArray> readSingleFileAsBytes(QString archiveFile, QString entryPath);
    // Runs "<command> <switches> <archive> <tail>" to its end.
    QCoro::Task<RunResult> run7zCommandWithPossibleFileList(QString command, QStringList switches,
                                                            QString archiveFile, QStringList tail);
    // The same, counting 7-Zip's "- <name>" lines as they arrive.
    QCoro::Task<RunResult> run7zStreamingWithProgress(QString command, QStringList switches, QString archiveFile,
                                                      QStringList tail, std::function<void(int count)> onProgress);
    // Throws ArchiveException when an entry, or where a link points, would leave the folder
    // the archive is extracted to. The targets the listing does not name are read, each
    // link's stored bytes alone.
    QCoro::Task<void> refuseEntriesOutsideTarget(QString archiveFile, SevenZipListing listing,
                                                 QStringList relativeDestinations);

    QString sevenZipExecutable_;
};

using SevenZipEntry = ArchiveEntry;
using SevenZipReadFile = ArchiveReadFile;
using SevenZipExtractedFile = ArchiveExtractedFile;

// ---- Details, visible for tests ----------------------------------------------------------------

// The entries of a listing: the blocks after the archive's own description, one per entry.
SevenZipListing parseSevenZipListing(const QString& output);

// Longer command lines than this pass their file names through a list file (Windows limits
// the length of a command line).
inline constexpr int sevenZipMaxCommandLineLength = 8000;
// The counted length of a command line: each argument's length plus one.
int sevenZipCommandLineLength(const QStringList& arguments);
