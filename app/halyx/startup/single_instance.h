#pragma once

// One running Halyx per configuration folder, and the install link a start was given. The
// files live in the configuration folder: "running.lock" (the owner's process id),
// "launch_deeplink.handled" (the link a start already claimed) and the folder
// "pending_deeplinks" (links handed to the running instance, one file each), which the
// install-link handler (deep_link_handler.h) reads.

#include <QString>
#include <QStringList>

#include <optional>

enum class LockAcquisition { freshStart, coexistingInstance, forwardedAndShouldExit, tookOverStaleLock };

QString toString(LockAcquisition acquisition);

inline constexpr auto installLinkScheme = "starsector-mod://";

class SingleInstanceManager {
public:
    SingleInstanceManager() = delete;

    static constexpr const char* lockFileName = "running.lock";
    static constexpr const char* handledLaunchLinkFileName = "launch_deeplink.handled";
    static constexpr const char* pendingLinksFolderName = "pending_deeplinks";

    // The first argument that begins with "starsector-mod://", or none.
    static std::optional<QString> extractDeepLinkFromArgs(const QStringList& arguments);

    // Records that this process takes `link`; false (nothing written) when the file already
    // holds exactly what this process would write, i.e. the link was claimed before. A
    // failure is logged and counts as claimed now.
    static bool claimLaunchDeepLink(const QString& link);

    // Takes running.lock for this process, or hands `link` to the live owner.
    static LockAcquisition acquireLockOrForward(const std::optional<QString>& link);

    // Whether running.lock holds this process's id.
    static bool ownsLock();

    // The folder through which later starts hand their links to the owner (not created here).
    static QString pendingDeepLinkDir();

    // The forwarded links waiting in pendingDeepLinkDir(), oldest name first; each file is
    // removed once read. Only "….deeplink" files count: a forward still being written has
    // another name. A file that cannot be read or removed stays for the next drain.
    static QStringList drainPendingDeepLinks();
    // The same for a folder taken before (the handler keeps the folder it was started with).
    static QStringList drainPendingDeepLinks(const QString& folderPath);

    // Whether a process of this id runs this same program: its /proc executable resolves to a
    // file of the same name as ours. A recycled id of another program is not alive.
    static bool isProcessAlive(qint64 processId);

    // The Windows check of the same, kept as data: `tasklist` filtered by id and image name.
    static QStringList tasklistArguments(qint64 processId, const QString& executableName);

private:
    static QString configFile(const QString& name);
};
