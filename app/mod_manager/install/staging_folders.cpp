#include "mod_manager/install/staging_folders.h"

#include "l10n/app_localizations.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform/platform_file_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// By name: the uuid makes it unique whatever spelling of the mods folder an install used.
QSet<QString>& claimedNames() {
    static QSet<QString> names;
    return names;
}

QMutex& claimsLock() {
    static QMutex lock;
    return lock;
}

bool isClaimed(const QString& name) {
    const QMutexLocker locker(&claimsLock());
    return claimedNames().contains(name);
}

}  // namespace

bool isStagingFolderName(const QString& name) { return name.startsWith(QLatin1String(stagingFolderPrefix)); }

StagingFolderClaim::~StagingFolderClaim() {
    // Released only now: the folder is gone, or stays as a leftover for the next clean-up.
    if (lockFd_ >= 0) ::close(lockFd_);
    if (name_.isEmpty()) return;
    const QMutexLocker locker(&claimsLock());
    claimedNames().remove(name_);
}

namespace {

// Makes the folder under a name of its own, locks a file inside it, and gives it the staging
// folder's name in one rename. Answers the lock's descriptor, or -1 with errno set.
int createLockedFolder(const QString& preparing, const QString& staging) {
    // The system's own reason when it fails: a read-only mods folder is not "File exists".
    if (::mkdir(QFile::encodeName(preparing).constData(), 0755) != 0) return -1;
    const QByteArray lockFile = QFile::encodeName(preparing + u'/' + QLatin1String(stagingLockFileName));
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // A file system without locks (some network shares) still gets the install; only this
        // process then knows the folder is in use.
        if (error != ENOLCK && error != EOPNOTSUPP && error != ENOSYS) {
            ::close(fd);
            errno = error;
            return -1;
        }
        Fimber::w(QStringLiteral("The staging folder cannot be locked on this file system: ") + preparing);
    }
    // Fails when a clean-up took the folder before it was locked: it then holds nothing.
    const QByteArray from = QFile::encodeName(preparing);
    const QByteArray to = QFile::encodeName(staging);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

QString StagingFolderClaim::create(const QString& modsFolder) {
    // A clean-up of another process may take the folder in the moment before it is locked, as
    // it would a killed install's; then it is made again under a new name.
    constexpr int attempts = 3;
    int error = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString staging = modsFolder + u'/' + QLatin1String(stagingFolderPrefix) + id;
        // A name a clean-up takes for a leftover, which a killed install may leave too.
        const QString preparing =
            modsFolder + u'/' + QLatin1String(stagingFolderPrefix) + QStringLiteral("preparing-") + id;
        claim(staging);
        const int fd = createLockedFolder(preparing, staging);
        if (fd >= 0) {
            lockFd_ = fd;
            return staging;
        }
        error = errno;
        // Trying again cannot help a folder that takes no new entries.
        if (error == EACCES || error == EPERM || error == EROFS) {
            throw FileSystemException(
                appText("install.modsFolderReadOnly"_msg).arg(QDir::toNativeSeparators(modsFolder)), modsFolder, error);
        }
        // Only what this attempt made goes: at most the lock file in its folder.
        QFile::remove(preparing + u'/' + QLatin1String(stagingLockFileName));
        QDir().rmdir(preparing);
        Fimber::w(QStringLiteral("Could not create a staging folder in ") + modsFolder + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(error)));
    }
    throw FileSystemException(QStringLiteral("Could not create a staging folder in the mods folder: ") +
                                  QString::fromLocal8Bit(std::strerror(error)),
                              modsFolder, error);
}

bool isStagingFolderLocked(const QString& stagingFolder) {
    const QByteArray lockFile = QFile::encodeName(stagingFolder + u'/' + QLatin1String(stagingLockFileName));
    const int fd = ::open(lockFile.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool locked = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        locked = errno == EWOULDBLOCK;
    } else {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return locked;
}

void StagingFolderClaim::claim(const QString& stagingFolder) {
    const QString name = QFileInfo(stagingFolder).fileName();
    const QMutexLocker locker(&claimsLock());
    if (!name_.isEmpty()) claimedNames().remove(name_);
    name_ = name;
    claimedNames().insert(name_);
}

QStringList moveLeftoverStagingFoldersToTrash(const QString& modsFolder) {
    QStringList moved;
    const QDir folder(modsFolder);
    const QFileInfoList entries =
        folder.entryInfoList({QLatin1String(stagingFolderPrefix) + u'*'},
                             QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The name filter ignores letter case on some systems; the prefix is exact.
        if (!isStagingFolderName(entry.fileName()) || entry.isSymLink() || !entry.isDir()) continue;
        if (isClaimed(entry.fileName())) continue;
        const QString path = entry.absoluteFilePath();
        if (isStagingFolderLocked(path)) {
            Fimber::i(QStringLiteral("A staging folder belongs to an install still running; it stays: ") + path);
            continue;
        }
        try {
            moveToTrash(path);
            Fimber::i(QStringLiteral("Moved a staging folder left by an interrupted install to the trash: ") + path);
            moved << path;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Could not move a leftover staging folder to the trash; it stays: ") + path,
                      error);
        }
    }
    return moved;
}
