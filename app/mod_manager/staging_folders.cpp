#include "mod_manager/staging_folders.h"

#include "utils/logging.h"
#include "utils/platform_file_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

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
    if (name_.isEmpty()) return;
    const QMutexLocker locker(&claimsLock());
    claimedNames().remove(name_);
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
