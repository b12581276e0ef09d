#include "halyx/startup/single_instance.h"

#include "utils/store/atomic_write.h"
#include "utils/constants.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

namespace {

QByteArray ownProcessId() {
    return QByteArray::number(QCoreApplication::applicationPid());
}

// The owner's id; a second writer may be half-way through, so a few tries.
std::optional<qint64> readOwnerId(const QString& lockFile) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        QFile file(lockFile);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 id = file.readAll().trimmed().toLongLong(&ok);
            if (ok && id > 0) return id;
        }
        QThread::msleep(10);
    }
    return std::nullopt;
}

}  // namespace

QString SingleInstanceManager::configFile(const QString& name) {
    // On a first run nothing has made the configuration folder yet.
    const QString folder = Constants::configDataFolderPath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

std::optional<QString> SingleInstanceManager::extractDeepLinkFromArgs(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String(installLinkScheme))) return argument;
    }
    return std::nullopt;
}

bool SingleInstanceManager::claimLaunchDeepLink(const QString& link) {
    try {
        const QByteArray content = ownProcessId() + '\n' + link.toUtf8();
        const QString path = configFile(QLatin1String(handledLaunchLinkFileName));
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return false;
        existing.close();
        writeFileAtomically(path, content);
        return true;
    } catch (...) {
        Fimber::w(QStringLiteral("Error recording handled launch deep link: "), std::current_exception());
        return true;
    }
}

bool SingleInstanceManager::isLiveInstance(qint64 processId) {
    if (processId == QCoreApplication::applicationPid()) return false;
    // The process's program, as the system reports it; a recycled id of another program
    // does not count.
    const QFileInfo program(QStringLiteral("/proc/%1/exe").arg(processId));
    if (!program.exists()) return false;
    const QString target = program.symLinkTarget();
    if (target.isEmpty()) return true;  // another user's process: assume it is ours rather than take its lock
    return QFileInfo(target).fileName() == QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

LockAcquisition SingleInstanceManager::acquireLockOrForward(const std::optional<QString>& link) {
    const QString lockFile = configFile(QLatin1String(lockFileName));
    try {
        // Appears with the owner's id in it or not at all, so a reader never finds it empty.
        if (writeNewFileAtomically(lockFile, ownProcessId())) return LockAcquisition::freshStart;
        const std::optional<qint64> owner = readOwnerId(lockFile);
        if (owner && isLiveInstance(*owner)) {
            if (!link) return LockAcquisition::coexistingInstance;
            const QString folder = configFile(QLatin1String(pendingLinksFolderName));
            QDir().mkpath(folder);
            const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('_') +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".txt");
            writeFileAtomically(QDir(folder).filePath(name), link->toUtf8());
            return LockAcquisition::forwardedAndShouldExit;
        }
        try {
            writeFileAtomically(lockFile, ownProcessId());
        } catch (...) {
            Fimber::w(QStringLiteral("Error taking over stale running.lock: "), std::current_exception());
        }
        return LockAcquisition::tookOverStaleLock;
    } catch (...) {
        Fimber::w(QStringLiteral("Error acquiring running.lock: "), std::current_exception());
        return LockAcquisition::freshStart;
    }
}

bool SingleInstanceManager::ownsLock() {
    try {
        QFile file(configFile(QLatin1String(lockFileName)));
        if (!file.open(QIODevice::ReadOnly)) return false;
        return file.readAll().trimmed() == ownProcessId();
    } catch (...) {
        return false;
    }
}
