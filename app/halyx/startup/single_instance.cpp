/*
 * Uses a lock file holding a process id to decide which launch is the owner, and passes install
 * links from later launches to it. acquireLockOrForward creates the lock or looks up its holder: a
 * living one gets the link as a file in the pending folder, a dead one is replaced.
 * drainPendingDeepLinks is the receiving end and empties that folder. claimLaunchDeepLink keeps a
 * separate record, so that one process does not handle its launch link twice.
 */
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

#include <chrono>
#include <stdexcept>

namespace {

// Plain decimal digits, which readOwnerId parses and ownsLock compares byte for byte.
QByteArray ownProcessId() {
    return QByteArray::number(QCoreApplication::applicationPid());
}

// The owner's id; a second writer may be half-way through, so a few tries.
std::optional<qint64> readOwnerId(const QString& lockFile) {
    // A file that cannot be opened and content that is not a number both lead to another try, so
    // the calling thread may be held for about 50 ms. No result makes acquireLockOrForward treat
    // the lock as stale.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QFile file(lockFile);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 id = file.readAll().trimmed().toLongLong(&ok);
            if (ok) return id;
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
        // The first match wins and later links are ignored; the comparison is case-sensitive.
        if (argument.startsWith(QLatin1String(installLinkScheme))) return argument;
    }
    return std::nullopt;
}

bool SingleInstanceManager::claimLaunchDeepLink(const QString& link) {
    try {
        // The id is part of the record, so a repeat within process 4242 is refused, while a later
        // process with another id may claim the same link again.
        const QByteArray content = ownProcessId() + '\n' + link.toUtf8();
        const QString path = configFile(QLatin1String(handledLaunchLinkFileName));
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return false;
        // Closed before the replacement, which an open handle can block on some platforms.
        existing.close();
        writeFileAtomically(path, content);
        return true;
    } catch (...) {
        Fimber::w(QStringLiteral("Error recording handled launch deep link: "), std::current_exception());
        // Without a record the link still counts as claimed: handling it twice is preferred to
        // losing it.
        return true;
    }
}

bool SingleInstanceManager::isProcessAlive(qint64 processId) {
    if (processId <= 0) return false;
    // Unreadable (gone, or another user's): not resolvable, so not ours.
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).symLinkTarget();
    if (target.isEmpty()) return false;
    // The system reuses process ids, so a living process counts only when its executable has our
    // file name. Folders are not compared: the same program started from elsewhere also counts.
    return QFileInfo(target).fileName() == QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QStringList SingleInstanceManager::tasklistArguments(qint64 processId, const QString& executableName) {
    // Both filters must match, so another program that has been given the id is not listed; /NH
    // leaves out the column headings.
    return {QStringLiteral("/FI"), QStringLiteral("PID eq %1").arg(processId), QStringLiteral("/FI"),
            QStringLiteral("IMAGENAME eq %1").arg(executableName), QStringLiteral("/NH")};
}

QString SingleInstanceManager::pendingDeepLinkDir() {
    return QDir(Constants::configDataFolderPath()).filePath(QLatin1String(pendingLinksFolderName));
}

namespace {

void forwardLink(const QString& link) {
    const QString folder = SingleInstanceManager::pendingDeepLinkDir();
    // The exception ends up in acquireLockOrForward, which then reports a fresh start, so this
    // launch keeps running with its link instead of exiting.
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the pending deep link folder");
    // Process id and microseconds together keep the files of different launches apart, as in
    // 4242_1700000000000000.deeplink.
    const QString name = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
                         QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count()) +
                         QStringLiteral(".deeplink");
    // Written under another name and renamed, so a drain never reads half a link.
    writeFileAtomically(QDir(folder).filePath(name), link.toUtf8(),
                        QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".part")));
    Fimber::i(QStringLiteral("Forwarded deep link to running instance: ") + link);
}

}  // namespace

LockAcquisition SingleInstanceManager::acquireLockOrForward(const std::optional<QString>& link) {
    const QString lockFile = configFile(QLatin1String(lockFileName));
    try {
        // Appears with the owner's id in it or not at all, so a reader never finds it empty. Not
        // waited onto the disk: after a crash of the system no owner lives, and a lock that came
        // back empty or went missing is taken over (or taken fresh) just as a whole one would be.
        if (writeNewFileAtomically(lockFile, ownProcessId(), FlushToDisk::no)) return LockAcquisition::freshStart;
        const std::optional<qint64> owner = readOwnerId(lockFile);
        // The file already holds our id, from an earlier call or from a dead process that had the
        // same id, so there is nothing to write.
        if (owner && *owner == QCoreApplication::applicationPid()) return LockAcquisition::freshStart;
        if (owner && isProcessAlive(*owner)) {
            // With a living owner, the link decides: without one this launch runs alongside and
            // leaves the lock alone, with one it delivers the link and should exit.
            if (!link) return LockAcquisition::coexistingInstance;
            forwardLink(*link);
            return LockAcquisition::forwardedAndShouldExit;
        }
        // The owner is dead or its id unreadable. A failed rewrite is only logged and the takeover
        // still reported; ownsLock then goes by what the file really holds.
        try {
            writeFileAtomically(lockFile, ownProcessId(), {}, FlushToDisk::no);
        } catch (...) {
            Fimber::w(QStringLiteral("Error taking over stale running.lock: "), std::current_exception());
        }
        return LockAcquisition::tookOverStaleLock;
    } catch (...) {
        Fimber::w(QStringLiteral("Error acquiring running.lock: "), std::current_exception());
        // Trouble with the lock must not keep the program from starting.
        return LockAcquisition::freshStart;
    }
}

QStringList SingleInstanceManager::drainPendingDeepLinks() { return drainPendingDeepLinks(pendingDeepLinkDir()); }

QStringList SingleInstanceManager::drainPendingDeepLinks(const QString& folderPath) {
    QStringList links;
    const QDir folder(folderPath);
    if (!folder.exists()) return links;
    // Hidden files are listed too, but the unfinished ".part" files fail the suffix test below.
    // Sorting by name gives a fixed order, by the text of the process id first.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (!info.fileName().endsWith(QLatin1String(".deeplink"))) continue;
        const QString path = info.absoluteFilePath();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Fimber::w(QStringLiteral("Error reading pending deep link %1: %2").arg(path, file.errorString()));
            // The file stays where it is, so the next drain tries it again.
            continue;
        }
        const QString link = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        // The link is handed out only once its file is gone; otherwise the next drain would
        // deliver it a second time.
        if (!QFile::remove(path)) {
            Fimber::w(QStringLiteral("Error reading pending deep link %1: %2").arg(path, file.errorString()));
            continue;
        }
        // An empty file is deleted all the same, but yields no link.
        if (!link.isEmpty()) links << link;
    }
    return links;
}

QString toString(LockAcquisition acquisition) {
    switch (acquisition) {
        case LockAcquisition::freshStart: return QStringLiteral("LockAcquisition.freshStart");
        case LockAcquisition::coexistingInstance: return QStringLiteral("LockAcquisition.coexistingInstance");
        case LockAcquisition::forwardedAndShouldExit: return QStringLiteral("LockAcquisition.forwardedAndShouldExit");
        case LockAcquisition::tookOverStaleLock: return QStringLiteral("LockAcquisition.tookOverStaleLock");
    }
    return {};
}

bool SingleInstanceManager::ownsLock() {
    try {
        QFile file(configFile(QLatin1String(lockFileName)));
        if (!file.open(QIODevice::ReadOnly)) return false;
        return file.readAll().trimmed() == ownProcessId();
    } catch (...) {
        // A failure counts as not owning the lock, so runOrderlyClose does not delete the file.
        return false;
    }
}
