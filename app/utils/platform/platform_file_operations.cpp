/*
 * Moves entries to the trash through the current Platform, deletes them permanently, and rewrites
 * Windows paths as text. A permanent deletion first resolves the root and the entry's parent
 * folder and refuses whatever is not strictly inside the root. Only then does it open the parent
 * and remove the entry relative to that descriptor, children before their folder. The first
 * failure is thrown and stops the work. The Windows conversions touch no disk and use nothing of
 * the rest.
 */
#include "utils/platform/platform_file_operations.h"

#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwListingFailed(const QString& path, int error) {
    throw FileSystemException(QStringLiteral("Listing failed"), path, error);
}

[[noreturn]] void throwDeleteFailed(const QString& path, int error) {
    throw FileSystemException(QStringLiteral("Deletion failed"), path, error);
}

// Compares text only, so both paths must be resolved beforehand. The slash at the end of the
// prefix keeps /mods-old from counting as inside /mods, and the size test rules out the folder
// itself.
bool isStrictlyInside(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// Closes the descriptor on every way out, exceptions included; -1 stands for none.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Reads the whole listing before the caller removes anything, since removing entries during
// readdir() leaves open what it returns next. Names stay raw bytes, so ones that are not valid
// text still reach the system calls unchanged.
std::vector<QByteArray> listNames(DIR* dir, const QString& path) {
    std::vector<QByteArray> names;
    for (;;) {
        // readdir() returns null both at the end and on an error. Only errno tells them apart, and
        // it must be cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) throwListingFailed(path, errno);
            return names;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
}

// Removes the entry `name` of the folder open as `parentFd`. Works on descriptors and never
// follows a link, so a link swapped in while we work cannot lead the removal elsewhere.
void removeEntry(int parentFd, const QByteArray& name, const QString& path) {
    struct stat status {};
    if (::fstatat(parentFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that vanished since it was listed counts as removed.
        if (errno == ENOENT) return;
        throwListingFailed(path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) throwListingFailed(path, errno);
        std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
        if (!dir) {
            // close() may overwrite errno, so the cause is saved first. After a successful
            // fdopendir() the DIR owns the descriptor, and closing it here as well would be wrong.
            const int error = errno;
            ::close(fd);
            throwListingFailed(path, error);
        }
        // Each level of folders keeps one descriptor open while its children are removed. The path
        // is extended only for error messages; the removal uses descriptor and name.
        for (const QByteArray& child : listNames(dir.get(), path)) {
            removeEntry(::dirfd(dir.get()), child, path + u'/' + QFile::decodeName(child));
        }
        dir.reset();
        // AT_REMOVEDIR works only on an empty folder, so an entry created after the listing makes
        // this fail instead of being deleted unseen.
        if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0) throwDeleteFailed(path, errno);
        return;
    }
    if (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0) {
        // Whether this succeeds shows in the removal below.
        ::fchmodat(parentFd, name.constData(), (status.st_mode & 07777) | S_IWUSR, 0);
    }
    if (::unlinkat(parentFd, name.constData(), 0) != 0) throwDeleteFailed(path, errno);
}

[[noreturn]] void refuse(const QString& path, const QString& root) {
    throw FileSystemException(QStringLiteral("Deletion refused: the path does not lie inside '") + root +
                                  QStringLiteral("'"),
                              path);
}

// Completes a path by the Windows rules. With the working folder D:\w, "\a" becomes D:\a, "a"
// becomes D:\w\a, and "C:a" becomes C:\a because the drives differ. With C:\w, "C:a" becomes
// C:\w\a. Network paths and full drive paths return unchanged.
QString absoluteWindowsPath(const QString& path, const QString& workingFolder) {
    const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    const auto hasDrive = [](const QString& p) { return p.size() >= 2 && p[1] == u':' && p[0].isLetter(); };
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return path;
    if (hasDrive(path) && path.size() >= 3 && isSeparator(path[2])) return path;
    if (!path.isEmpty() && isSeparator(path[0])) {
        return (hasDrive(workingFolder) ? workingFolder.left(2) : QString()) + path;
    }
    const auto underWorkingFolder = [&](const QString& relative) -> QString {
        if (relative.isEmpty()) return workingFolder;
        if (!workingFolder.isEmpty() && isSeparator(workingFolder.back())) return workingFolder + relative;
        return workingFolder + u'\\' + relative;
    };
    if (hasDrive(path)) {
        if (hasDrive(workingFolder) && workingFolder.left(2).compare(path.left(2), Qt::CaseInsensitive) == 0) {
            return underWorkingFolder(path.mid(2));
        }
        return path.left(2) + u'\\' + path.mid(2);
    }
    return underWorkingFolder(path);
}

}  // namespace

void moveToTrash(const QString& path) {
    Platform::instance().moveToTrash(path);
    // Reached only when the platform did not throw, so the log names successful moves only.
    Fimber::i(QStringLiteral("Moved to Recycle Bin: ") + path);
}

void deleteRecursively(const QString& path, const QString& root) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo entry(absolute);
    // The link test keeps a dangling link from passing as "nothing there".
    if (!entry.exists() && !entry.isSymLink()) return;

    const QString rootFolder = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath() is empty for a root that does not exist; without a root to compare with,
    // nothing may be deleted.
    if (rootFolder.isEmpty()) refuse(absolute, root);
    // Where the entry itself lies, its own last segment left as it is.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    // Resolving the whole path would give a link's target instead of the link. So only the parent
    // is resolved and the name is appended as it stands.
    const QString location = parent + u'/' + entry.fileName();
    if (!isStrictlyInside(location, rootFolder)) refuse(absolute, root);
    if (entry.isSymLink()) {
        // A dangling link is judged by the path it names.
        QString target = entry.canonicalFilePath();
        if (target.isEmpty()) target = QDir::cleanPath(QDir(parent).absoluteFilePath(entry.symLinkTarget()));
        if (!isStrictlyInside(target, rootFolder)) refuse(absolute, root);
    }

    // From here on the parent is held by descriptor, so renaming a folder above it does not
    // redirect the removal.
    FileDescriptor parentFd{::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (parentFd.fd < 0) throwListingFailed(parent, errno);
    removeEntry(parentFd.fd, QFile::encodeName(entry.fileName()), absolute);
}

QString WindowsLongPath::_toLongPathWindows(const QString& path, const QString& workingFolder) {
    QString result = absoluteWindowsPath(path, workingFolder);
    // Slashes are turned first, so that the two tests below need to know only backslashes:
    // "//server/share/" becomes \\server\share and gets no prefix, while "C:/a/" becomes \\?\C:\a.
    result.replace(u'/', u'\\');
    while (result.endsWith(u'\\')) result.chop(1);
    if (result.startsWith(QStringLiteral("\\\\"))) return result;
    return QStringLiteral("\\\\?\\") + result;
}

QString WindowsLongPath::_fromLongPathWindows(const QString& path) {
    // Drops exactly the four characters of the prefix; network paths, which never got it, come
    // back as they are.
    return path.startsWith(QStringLiteral("\\\\?\\")) ? path.mid(4) : path;
}
