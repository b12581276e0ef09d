#pragma once

// The one way Halyx replaces a file's content: a temporary file beside it, every write
// checked, flushed to disk, closed (checked), then renamed over the file. A failure at any
// step removes the temporary file, leaves the old file as it was and throws.
//
// Qt's QSaveFile is not used: Qt 6.4's commit() reports success after a buffered write failed
// on a full disk and leaves an empty file in place of the old one.

#include "utils/files/file_system_exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The file system that holds `folder` has no space left (or the user's quota there is used
// up). Its message says so and names the folder (and the file being written, when given).
class DiskFullException : public FileSystemException {
public:
    DiskFullException(const QString& folder, const QString& fileName, int osError);
    const QString& folder() const { return folder_; }

private:
    QString folder_;
};

// Whether a write waits for its bytes to reach the disk before the rename. Readers find the
// file whole or not at all either way; after a crash of the whole system (not of the program)
// a file written without it may be empty or missing. Only a file that means nothing once the
// system went down (the running instance's lock) goes without.
enum class FlushToDisk { yes, no };

// Replaces the content of `path` with `bytes` (creating the file when it is missing). An
// existing file keeps its permission bits; a link is followed, so the file it points to is
// replaced and the link stays. `temporaryPath` names the temporary file (it is replaced when
// it exists); by default a new hidden one beside the target is used, named
// ".<name>.tmp-<process id>-<8 random letters or digits>".
// Throws DiskFullException when the disk is full, else FileSystemException with the system's
// error code.
void writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& temporaryPath = {},
                         FlushToDisk flush = FlushToDisk::yes);

// The rename of writeFileAtomically replaces a file whatever its permissions. A writer that
// must leave a file the user made read-only as it is calls this first: it throws
// FileSystemException "<file name> is read-only" (in the active language, with the system's
// error code) when `path` is an existing file that may not be opened for writing.
void refuseReadOnlyFile(const QString& path);

// The same for a file that must not exist yet: false, and nothing written, when `path` exists
// (also when another process creates it at the same moment).
bool writeNewFileAtomically(const QString& path, const QByteArray& bytes, FlushToDisk flush = FlushToDisk::yes);

// Copies `source` to `target` the same way: the target is replaced only by a complete copy,
// with the source's permission bits. A link as `source` is followed.
void copyFileAtomically(const QString& source, const QString& target);

// Puts a link at `target` that points where the link `source` points (its text unchanged),
// replacing what is there in one step.
void copyLinkAtomically(const QString& source, const QString& target);

// writeFileAtomically for content that arrives in pieces (a download): each piece is written
// to the temporary file as it comes, and commit() puts the file in place. A writer that goes
// without having committed removes its temporary file; the old file stays as it was.
class AtomicFileWriter {
public:
    // Creates the temporary file; `temporaryPath` as for writeFileAtomically.
    explicit AtomicFileWriter(const QString& path, const QString& temporaryPath = {});
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const QByteArray& piece);
    // Flushed to disk, closed, then renamed over the file. Once only.
    void commit();

private:
    struct Temporary;
    std::unique_ptr<Temporary> temporary_;
};

// Renames a file, copying it and deleting the original when a plain rename cannot (another
// drive). Creates the target's folder. Renaming onto the same file, however written, does
// nothing. Returns the new path; throws FileSystemException ("Source file does not exist.",
// or the failure of the copy).
QString renameSafely(const QString& file, const QString& newPath);

// The process id in the name of a temporary file that a write of ours creates by default; none
// for any other name.
std::optional<qint64> temporaryFileWriter(const QString& fileName);

// Removes the temporary files of our writes in `folder` (not below it) whose writer process is
// gone: what a killed write left behind. A file whose writer may still run, a name that is not
// ours and anything but a plain file stay. Returns the names removed; failures are logged.
QStringList removeStaleTemporaryFiles(const QString& folder);
