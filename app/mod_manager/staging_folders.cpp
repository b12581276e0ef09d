/*
 * Makes the folder an install unpacks into and later moves abandoned ones to the trash. Two marks
 * show that a folder is in use: its name in a set shared by this process, and a lock on a file
 * inside it that other processes can see. StagingFolderClaim sets both in create and drops them in
 * its destructor, so it must live as long as the folder is worked in. The clean-up skips a folder
 * that carries either mark.
 */
#include "mod_manager/staging_folders.h"

#include "utils/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform_file_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// By name: the uuid makes it unique whatever spelling of the mods folder an install used.
QSet<QString>& claimedNames() {
    // Read and changed only with claimsLock held; installs and the clean-up may run on different
    // threads.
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
    // An empty name means nothing was ever claimed.
    if (name_.isEmpty()) return;
    const QMutexLocker locker(&claimsLock());
    claimedNames().remove(name_);
}

QString StagingFolderClaim::create(const QString& modsFolder) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString staging = modsFolder + u'/' + QLatin1String(stagingFolderPrefix) + id;
    // Made and locked under a name no clean-up looks at, then given its name in one rename.
    const QString preparing = modsFolder + QStringLiteral("/.halyx-preparing-") + id;
    // Claimed before the folder exists, so it is already known as in use when the rename gives it
    // this name. If a later step throws, the destructor takes the claim back.
    claim(staging);
    if (!QDir().mkdir(preparing)) {
        throw FileSystemException(QStringLiteral("Could not create a staging folder in the mods folder"), preparing);
    }
    const QByteArray lockFile = QFile::encodeName(preparing + u'/' + QLatin1String(stagingLockFileName));
    // O_EXCL insists on a new file. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile, which would otherwise hold the lock after this process closes it.
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Saved at once, since later calls may overwrite errno.
    const int openError = errno;
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = fd < 0 ? openError : errno;
        // A file system without locks (some network shares) still gets the install; only this
        // process then knows the folder is in use.
        if (fd >= 0 && (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS)) {
            Fimber::w(QStringLiteral("The staging folder cannot be locked on this file system: ") + preparing);
        } else {
            if (fd >= 0) ::close(fd);
            QDir(preparing).removeRecursively();
            throw FileSystemException(QStringLiteral("Could not lock a staging folder in the mods folder: ") +
                                          QString::fromLocal8Bit(std::strerror(error)),
                                      preparing, error);
        }
    }
    // The lock belongs to the open file, not to its path, so it survives the rename.
    if (!QDir().rename(preparing, staging)) {
        ::close(fd);
        QDir(preparing).removeRecursively();
        throw FileSystemException(QStringLiteral("Could not create a staging folder in the mods folder"), staging);
    }
    // Kept open on purpose: closing the descriptor gives up the lock.
    lockFd_ = fd;
    return staging;
}

// Tests by trying to take the lock without waiting and giving it back at once. The file is opened
// anew, so even a lock held by this same process shows as taken. A folder without a lock file
// counts as unlocked.
bool isStagingFolderLocked(const QString& stagingFolder) {
    const QByteArray lockFile = QFile::encodeName(stagingFolder + u'/' + QLatin1String(stagingLockFileName));
    const int fd = ::open(lockFile.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool locked = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only this error means that someone else holds the lock; a file system that cannot lock
        // gives another one and the answer is false.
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
    // A claim holds one name at a time, so claiming a second folder releases the first.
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
        // Also covers this process's folders on file systems without locks, where the test below
        // finds nothing.
        if (isClaimed(entry.fileName())) continue;
        const QString path = entry.absoluteFilePath();
        if (isStagingFolderLocked(path)) {
            Fimber::i(QStringLiteral("A staging folder belongs to an install still running; it stays: ") + path);
            continue;
        }
        // Caught per folder, so one that cannot be moved does not keep the rest from being
        // handled; it is left out of the returned list.
        try {
            moveToTrash(path);
            Fimber::i(QStringLiteral("Moved a staging folder left by an interrupted install to the trash: ") + path);
            moved << path;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Could not move a leftover staging folder to the trash; it stays: ") + path, error);
        }
    }
    return moved;
}
