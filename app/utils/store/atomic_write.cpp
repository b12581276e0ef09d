/*
 * Replaces, creates, copies and moves files so that a reader of the target sees either the old
 * content or the complete new content. Writes go through a temporary file in the target's own
 * folder by default: it is created, given its permission bits, filled, flushed unless told
 * otherwise, closed, and only then renamed over the target. TemporaryFile owns the descriptor and
 * the name during this, and its destructor removes what was not moved into place, including after
 * an exception. Links are copied by the same create-then-rename pattern. The process id inside the
 * temporary name lets the clean-up at the end find files whose writer is gone.
 */
#include "utils/store/atomic_write.h"

#include "l10n/app_localizations.h"
#include "utils/files/file_path.h"
#include "utils/platform/processes.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An exhausted quota counts as a full disk too, so callers get one exception type for both.
bool isDiskFull(int code) { return code == ENOSPC || code == EDQUOT; }

QString systemMessage(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A link is replaced by nothing: the file it points to takes the new content.
QString resolvedTarget(const QString& path) {
    // A dangling link has no canonical path, so the path stored in the link is used and the write
    // creates the missing file there. Renaming onto the link itself would turn it into a plain
    // file.
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// ".<name>.tmp-<pid>-<random>" beside the target: hidden, so that nothing listing the folder (a
// folder watch, the pending links) takes it for a file of its own; the writer's process id
// tells a later clean-up whether the writer may still be at work.
QString uniqueTemporaryPath(const QString& target) {
    // 26 letters and 10 digits make the 36 that bounded() is given below, so the index never
    // reaches the terminating zero. temporaryFileWriter() matches this alphabet, the length of 8
    // and the ".tmp-" part; change them together, or leftovers are no longer recognised.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QFileInfo info(target);
    QString name = QLatin1Char('.') + info.fileName() + QStringLiteral(".tmp-") +
                   QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    for (int i = 0; i < 8; ++i) name += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
    // For "/data/a.json" written by process 4321 this gives, for example,
    // "/data/.a.json.tmp-4321-k3x9q0ab". Staying in the target's folder keeps both names on one
    // file system, which rename() requires.
    return info.absolutePath() + QLatin1Char('/') + name;
}

// The temporary file of one write; removed when it goes without having been moved into place.
class TemporaryFile {
public:
    // Expects a target whose links are already resolved. On return the descriptor is open and the
    // file exists, empty; otherwise it throws.
    TemporaryFile(const QString& target, const QString& temporaryPath) : target_(target) {
        const QString folder = QFileInfo(target).absolutePath();
        if (!temporaryPath.isEmpty()) {
            path_ = temporaryPath;
            // A name chosen by the caller is reused: O_TRUNC empties a file already there instead
            // of failing. The mode 0666 is reduced by the process umask.
            fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } else {
            // A name of its own: two writers of one file (two Halyx processes, the game's
            // launcher) never write into each other's temporary file.
            for (int attempt = 0; attempt < 100; ++attempt) {
                path_ = uniqueTemporaryPath(target);
                // O_EXCL makes the creation fail with EEXIST when the name is taken, and only that
                // error is worth another random name. Other errors, such as a missing folder, end
                // the loop at once.
                fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd_ >= 0 || errno != EEXIST) break;
            }
        }
        if (fd_ < 0) {
            const int code = errno;
            path_.clear();
            fail(QStringLiteral("Creating a temporary file failed"), folder, code);
        }
    }

    // After a successful move both members are already reset and nothing happens here. After a
    // failure or an abandoned write this closes the descriptor and deletes the partial file.
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.isEmpty()) ::unlink(QFile::encodeName(path_).constData());
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void setPermissions(mode_t mode) {
        // Best effort: a file system without permission bits keeps its own.
        ::fchmod(fd_, mode & 07777);
    }

    // The system may take fewer bytes than offered, so the loop goes on from where it stopped: of
    // 10 bytes, a first call taking 6 leaves 4 to write from offset 6. Successive calls append,
    // and a size of zero writes nothing.
    void write(const char* data, qsizetype size) {
        qsizetype written = 0;
        while (written < size) {
            const ssize_t count = ::write(fd_, data + written, static_cast<std::size_t>(size - written));
            if (count < 0) {
                // A signal interrupted the call before any byte was written, so the same range is
                // tried again.
                if (errno == EINTR) continue;
                fail(QStringLiteral("Writing failed"), path_, errno);
            }
            // A write that takes nothing would loop for good; the system says why on the next.
            if (count == 0) fail(QStringLiteral("Writing failed"), path_, ENOSPC);
            written += count;
        }
    }

    // On disk (unless `flush` says otherwise) and closed before the rename makes it the file.
    // With `replace` false an existing target is kept and the result is false.
    bool moveIntoPlace(bool replace, FlushToDisk flush = FlushToDisk::yes) {
        if (flush == FlushToDisk::yes && ::fsync(fd_) != 0) {
            fail(QStringLiteral("Flushing to disk failed"), path_, errno);
        }
        // The member is reset before close(), so that the destructor does not close the same
        // number again if close() reports an error; by then it could belong to another open file.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(QStringLiteral("Closing failed"), path_, errno);
        const QByteArray from = QFile::encodeName(path_);
        const QByteArray to = QFile::encodeName(target_);
        if (replace) {
            // rename() swaps the directory entry in one step, so there is no moment at which the
            // target is missing.
            if (::rename(from.constData(), to.constData()) != 0) {
                fail(QStringLiteral("Moving the new file into place failed"), target_, errno);
            }
        } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
            const int code = errno;
            // path_ is still set here, so the destructor deletes the temporary file while the
            // existing target stays untouched.
            if (code == EEXIST) return false;
            if (code != EINVAL && code != ENOSYS) fail(QStringLiteral("Moving the new file into place failed"), target_, code);
            // A file system without that rename: a hard link is just as exclusive.
            if (::link(from.constData(), to.constData()) != 0) {
                if (errno == EEXIST) return false;
                fail(QStringLiteral("Moving the new file into place failed"), target_, errno);
            }
            ::unlink(from.constData());
        }
        // The temporary name no longer belongs to this object; with an empty path the destructor
        // has nothing to delete.
        path_.clear();
        return true;
    }

private:
    // Errors of a full disk become DiskFullException, naming the target rather than the hidden
    // temporary file. Pass errno in as `code` as soon as the call fails, since later calls may
    // overwrite it.
    [[noreturn]] void fail(const QString& what, const QString& path, int code) const {
        if (isDiskFull(code)) {
            throw DiskFullException(QFileInfo(target_).absolutePath(), QFileInfo(target_).fileName(), code);
        }
        throw FileSystemException(what + QStringLiteral(": ") + systemMessage(code), path, code);
    }

    QString target_;
    QString path_;
    int fd_ = -1;
};

// Gives nothing when stat() fails, as for a new file; the temporary file then keeps the
// permissions it was created with.
std::optional<mode_t> existingMode(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return status.st_mode;
}

// The temporary file of a write to `path`, with the permission bits of the file it replaces.
std::unique_ptr<TemporaryFile> temporaryFor(const QString& path, const QString& temporaryPath) {
    const QString target = resolvedTarget(path);
    auto temporary = std::make_unique<TemporaryFile>(target, temporaryPath);
    if (const std::optional<mode_t> mode = existingMode(target)) temporary->setPermissions(*mode);
    return temporary;
}

// Whether the target exists is decided only at the final move, after the bytes are written. Any
// exception on the way destroys `temporary`, which removes the partial file.
bool writeBytes(const QString& path, const QByteArray& bytes, const QString& temporaryPath, bool replace,
                FlushToDisk flush) {
    const std::unique_ptr<TemporaryFile> temporary = temporaryFor(path, temporaryPath);
    temporary->write(bytes.constData(), bytes.size());
    return temporary->moveIntoPlace(replace, flush);
}

// Closes the descriptor when it goes.
struct ReadDescriptor {
    int fd;
    ~ReadDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// The path given to the base class is empty; the folder is kept in folder_ instead. With a file
// name the message reads like "The disk is full: no space left in /data (writing a.json)."
DiskFullException::DiskFullException(const QString& folder, const QString& fileName, int osError)
    : FileSystemException(QStringLiteral("The disk is full: no space left in ") + folder +
                              (fileName.isEmpty() ? QString() : QStringLiteral(" (writing ") + fileName + u')') +
                              u'.',
                          QString(), osError),
      folder_(folder) {}

// Replacing by rename needs write permission on the folder, not on the file, so an atomic write
// would go straight over a read-only file. This check lets a caller respect that permission first.
// A missing target or anything but a regular file passes.
void refuseReadOnlyFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    // Opening for append without O_TRUNC or O_CREAT tests the permission while leaving the content
    // as it is.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    const int code = errno;
    // Only a refusal for lack of permission counts as read-only; other errors are left for the
    // actual write to report.
    if (code != EACCES && code != EPERM) return;
    throw FileSystemException(appText("files.readOnly"_msg).arg(QFileInfo(path).fileName()), path, code);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& temporaryPath,
                         FlushToDisk flush) {
    writeBytes(path, bytes, temporaryPath, true, flush);
}

// Returns false, with the existing file unchanged, when something already has that name.
bool writeNewFileAtomically(const QString& path, const QByteArray& bytes, FlushToDisk flush) {
    return writeBytes(path, bytes, QString(), false, flush);
}

void copyFileAtomically(const QString& source, const QString& target) {
    // The source is opened before the temporary file is made, so an unreadable source leaves
    // nothing behind in the target folder.
    const ReadDescriptor input{::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC)};
    if (input.fd < 0) {
        const int code = errno;
        throw FileSystemException(QStringLiteral("Reading failed: ") + systemMessage(code), source, code);
    }
    struct stat status {};
    // Asking the descriptor rather than the path gives the mode of the very file being read, even
    // if the name is replaced meanwhile.
    if (::fstat(input.fd, &status) != 0) {
        const int code = errno;
        throw FileSystemException(QStringLiteral("Reading failed: ") + systemMessage(code), source, code);
    }
    TemporaryFile temporary(resolvedTarget(target), QString());
    // The copy takes the source's permission bits, unlike writeBytes(), which keeps those of the
    // file being replaced.
    temporary.setPermissions(status.st_mode);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(input.fd, buffer.data(), static_cast<std::size_t>(buffer.size()));
        if (count < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            throw FileSystemException(QStringLiteral("Reading failed: ") + systemMessage(code), source, code);
        }
        if (count == 0) break;
        temporary.write(buffer.constData(), count);
    }
    temporary.moveIntoPlace(true);
}

// The target is not resolved: if it is itself a link, the rename replaces that link and leaves the
// file it points to alone.
void copyLinkAtomically(const QString& source, const QString& target) {
    QByteArray pointsTo(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(source).constData(), pointsTo.data(),
                                      static_cast<std::size_t>(pointsTo.size()));
    if (length < 0) {
        const int code = errno;
        throw FileSystemException(QStringLiteral("Reading the link failed: ") + systemMessage(code), source, code);
    }
    // readlink() adds no terminating zero; truncating to the returned length ends the string for
    // symlink() below. The text is copied unchanged, so a relative link is then read from the
    // target's folder.
    pointsTo.truncate(length);
    QByteArray temporary;
    // Starting with EEXIST lets the loop run its first round. Afterwards 0 means created, and
    // EEXIST means that all 100 names were taken.
    int code = EEXIST;
    // A name of its own, as for a file: two writers never take each other's temporary link.
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        temporary = QFile::encodeName(uniqueTemporaryPath(target));
        code = ::symlink(pointsTo.constData(), temporary.constData()) == 0 ? 0 : errno;
    }
    if (code != 0) {
        if (isDiskFull(code)) throw DiskFullException(QFileInfo(target).absolutePath(), QFileInfo(target).fileName(), code);
        throw FileSystemException(QStringLiteral("Creating the link failed: ") + systemMessage(code), target, code);
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        // Saved first, because the unlink() that follows may change errno.
        code = errno;
        ::unlink(temporary.constData());
        throw FileSystemException(QStringLiteral("Moving the link into place failed: ") + systemMessage(code), target,
                                  code);
    }
}

struct AtomicFileWriter::Temporary {
    std::unique_ptr<TemporaryFile> file;
};

// The temporary file is created right here, so a folder that cannot be written to is reported
// before the first piece.
AtomicFileWriter::AtomicFileWriter(const QString& path, const QString& temporaryPath)
    : temporary_(std::make_unique<Temporary>(Temporary{temporaryFor(path, temporaryPath)})) {}

// Destroying a writer that was not committed drops its temporary file and leaves the target as it
// was.
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(const QByteArray& piece) {
    if (!temporary_->file) throw std::logic_error("The file was already put in place.");
    temporary_->file->write(piece.constData(), piece.size());
}

void AtomicFileWriter::commit() {
    if (!temporary_->file) throw std::logic_error("The file was already put in place.");
    // Taking the file out of the member makes the commit final: whether the move succeeds or
    // throws, later calls to write() or commit() get the logic_error.
    const std::unique_ptr<TemporaryFile> file = std::move(temporary_->file);
    file->moveIntoPlace(true);
}

namespace {

// Copies into place (a link as a link), then deletes the original: a rename to another file
// system. The target is never half-written; a failed copy leaves the original where it was.
void copyThenDelete(const QString& source, const QString& target) {
    const QFileInfo info(source);
    if (info.isSymLink()) {
        copyLinkAtomically(source, target);
    } else {
        copyFileAtomically(source, target);
    }
    // The copy is complete by now, so a failure here leaves both the original and the target in
    // existence.
    if (::unlink(QFile::encodeName(source).constData()) != 0) {
        const int code = errno;
        throw FileSystemException(QStringLiteral("Deleting the original failed: ") + systemMessage(code), source, code);
    }
}

}  // namespace

QString renameSafely(const QString& file, const QString& newPath) {
    const QFileInfo source(file);
    // exists() follows links and is false for a dangling one, yet the link itself can still be
    // moved, hence the second test.
    if (!source.exists() && !source.isSymLink()) {
        throw FileSystemException(QStringLiteral("Source file does not exist."), file);
    }
    // Without this, moving a file onto itself could reach the fallback and end with its only copy
    // deleted.
    if (normalizePath(file) == normalizePath(newPath)) return newPath;
    const QString targetFolder = QFileInfo(newPath).absolutePath();
    if (!QDir().mkpath(targetFolder)) {
        throw FileSystemException(QStringLiteral("Creating the folder failed"), targetFolder);
    }
    // An existing file at the new path is replaced. Whatever the reason for a failure, not only a
    // different file system, the copy below is tried next.
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(newPath).constData()) == 0) {
        return newPath;
    }
    try {
        copyThenDelete(file, newPath);
    } catch (const FileSystemException& error) {
        // DiskFullException derives from FileSystemException and is caught here too; the bare
        // throw passes the original type on to the caller.
        Fimber::w(QStringLiteral("Original rename failed, and fallback copy/delete failed too: ") + error.message(),
                  error);
        throw;
    }
    return newPath;
}

// Reads the process id back out of a name made by uniqueTemporaryPath():
// ".a.json.tmp-4321-k3x9q0ab" gives 4321. An id starting with 0, or a suffix of another length,
// gives nothing.
std::optional<qint64> temporaryFileWriter(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-([1-9][0-9]{0,9})-[a-z0-9]{8}$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 processId = match.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return processId;
}

// Looks only at the folder itself, not its subfolders, and returns the bare names of the files it
// deleted. A file that cannot be deleted is skipped, so one failure does not stop the rest.
QStringList removeStaleTemporaryFiles(const QString& folder) {
    QStringList removed;
    // The temporary names begin with a dot, so without QDir::Hidden they would not be listed.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // A link or anything but a plain file was not made by a write of ours.
        if (entry.isSymLink() || !entry.isFile()) continue;
        const std::optional<qint64> writer = temporaryFileWriter(entry.fileName());
        // A file of a running process may still be in the middle of its write, and deleting it
        // would make the final rename fail.
        if (!writer || isProcessRunning(*writer)) continue;
        if (::unlink(QFile::encodeName(entry.absoluteFilePath()).constData()) != 0) {
            const int code = errno;
            // ENOENT means that the file vanished after the listing, so there is nothing to warn
            // about.
            if (code != ENOENT) {
                Fimber::w(QStringLiteral("Could not remove the leftover temporary file ") + entry.absoluteFilePath() +
                          QStringLiteral(": ") + systemMessage(code));
            }
            continue;
        }
        Fimber::i(QStringLiteral("Removed the leftover temporary file ") + entry.absoluteFilePath() +
                  QStringLiteral(" of a write that never finished (process ") + QString::number(*writer) +
                  QStringLiteral(" is gone)."));
        removed.append(entry.fileName());
    }
    return removed;
}
