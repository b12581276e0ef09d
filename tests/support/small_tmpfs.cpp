/*
 * Mounts a size-limited tmpfs and uses up its space, so that writes to it meet a real ENOSPC. The
 * constructor reports trouble through failure_ and leaves mounted_ false, which also keeps the
 * destructor from unmounting what was never mounted. fill and freeUp work through one filler file,
 * found again by its name.
 */
#include "small_tmpfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString fillerName = QStringLiteral(".filler");

QString systemMessage(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

// Made absolute so that a later change of the current folder cannot redirect the unmount.
SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes) : folder_(QDir(folder).absolutePath()) {
    if (::geteuid() != 0) {
        failure_ = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    if (!QDir().mkpath(folder_)) {
        failure_ = QStringLiteral("cannot create ") + folder_;
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        failure_ = QStringLiteral("mount -t tmpfs on ") + folder_ + QStringLiteral(" failed: ") + systemMessage(errno);
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    // Detached, so that a file a test left open never keeps it.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

QString SmallTmpfs::path(const QString& relative) const {
    return relative.isEmpty() ? folder_ : folder_ + QLatin1Char('/') + relative;
}

void SmallTmpfs::fill(qint64 leaveFree) {
    const QByteArray filler = QFile::encodeName(path(fillerName));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << "cannot create the filler: " << std::strerror(errno);
    const QByteArray block(64 * 1024, 'x');
    // A short write counts as progress and the same size is tried again; ENOSPC or a write of
    // nothing halves it: 65536, 32768, down to 1, and then 1 / 2 = 0 ends the loop.
    qsizetype size = block.size();
    // Smaller and smaller pieces, down to single bytes, until nothing more fits.
    while (size > 0) {
        const ssize_t written = ::write(fd, block.constData(), static_cast<std::size_t>(size));
        if (written > 0) continue;
        if (written < 0 && errno == EINTR) continue;
        ASSERT_TRUE(written == 0 || errno == ENOSPC) << "filling failed: " << std::strerror(errno);
        size /= 2;
    }
    if (leaveFree > 0) {
        // With leaveFree 4096 a filler of 1000000 bytes is cut to 995904; one no longer than
        // leaveFree is emptied.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ASSERT_EQ(::ftruncate(fd, end > leaveFree ? end - leaveFree : 0), 0);
    }
    ::close(fd);
}

void SmallTmpfs::freeUp() { QFile::remove(path(fillerName)); }
