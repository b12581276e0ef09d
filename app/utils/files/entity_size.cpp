/*
 * Gives the length of one file, or adds up the lengths below a folder by walking it depth first.
 * The public function follows a link given as its target, while the walk looks at each entry
 * without following it. File system errors leave as a FileSystemException with the path and error
 * number, and a stop request as a HalyxException, so a partial total is never returned.
 */
#include "utils/files/entity_size.h"

#include "utils/files/file_system_exception.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString fromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

[[noreturn]] void fail(const char* what, const fs::path& path, const std::error_code& error) {
    throw FileSystemException(QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromStdString(error.message()),
                              fromPath(path), error.value());
}

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw HalyxException(QStringLiteral("Size computation cancelled."));
}

qint64 fileLength(const fs::path& path) {
    // A length needs no read access, but a file Halyx could not read would fail the install
    // later: say so now.
    if (!QFileInfo(fromPath(path)).isReadable()) {
        fail("Cannot read file", path, std::make_error_code(std::errc::permission_denied));
    }
    std::error_code error;
    const std::uintmax_t length = fs::file_size(path, error);
    if (error) fail("Cannot read file length", path, error);
    return static_cast<qint64>(length);
}

// A folder with files of 100 and 50 bytes, a link, and a subfolder holding a 25-byte file gives
// 175.
qint64 folderSize(const fs::path& folder, const std::stop_token& stop) {
    qint64 total = 0;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) fail("Cannot list folder", folder, error);
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) fail("Cannot list folder", folder, error);
        // Tested for each entry at every depth, so a stop takes effect before the next entry is
        // looked at.
        throwIfStopped(stop);
        const fs::path entry = it->path();
        std::error_code statusError;
        // Links are not followed: what they lead to is not part of the folder, and a link back
        // up the tree would never end.
        const fs::file_status status = fs::symlink_status(entry, statusError);
        if (statusError || !fs::exists(status)) {
            fail("Cannot read file", entry,
                 statusError ? statusError : std::make_error_code(std::errc::no_such_file_or_directory));
        }
        if (fs::is_symlink(status)) continue;
        if (fs::is_directory(status)) {
            total += folderSize(entry, stop);
        } else if (fs::is_regular_file(status)) {
            total += fileLength(entry);
        }
        // Sockets, pipes and devices have no length worth counting.
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop. Without
    // this check, a listing that broke off would return too small a total.
    if (error) fail("Cannot list folder", folder, error);
    return total;
}

}  // namespace

qint64 fileSystemEntitySize(const QString& path, std::stop_token stop) {
    throwIfStopped(stop);
    const fs::path target = toPath(path);
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
        return folderSize(target, stop);
    }
    if (fs::is_regular_file(status)) return fileLength(target);
    // Reached for a missing path or a dangling link, and also for a socket or device. Those last
    // have a status without an error, so a code is supplied for the exception.
    fail("Not a file or folder", target, error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
}
