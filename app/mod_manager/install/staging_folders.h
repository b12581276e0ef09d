#pragma once

// The installer's staging folders: ".halyx-staging-<uuid>" directly inside the mods folder.
// An install extracts into its own one and renames the new copy into place; a same-version
// reinstall leaves the replaced copy there on its way to the trash. A process killed meanwhile
// leaves the folder behind, possibly holding that replaced copy, so leftovers go to the trash.
// A running install holds a lock on a file inside its folder, which the system releases when
// the process ends however it ends: another Halyx on the same mods folder leaves it alone.

#include <QString>
#include <QStringList>

inline constexpr const char* stagingFolderPrefix = ".halyx-staging-";
// The lock file inside a staging folder. Its name has the prefix, which no mod folder's name may
// begin with, so it never meets a mod folder staged beside it.
inline constexpr const char* stagingLockFileName = ".halyx-staging-lock";

// Whether the name is one of a staging folder.
bool isStagingFolderName(const QString& name);

// Marks a staging folder as in use by a running install for the claim's lifetime, so that no
// clean-up touches it. Keep the claim until the folder is gone.
class StagingFolderClaim {
public:
    StagingFolderClaim() = default;
    ~StagingFolderClaim();
    StagingFolderClaim(const StagingFolderClaim&) = delete;
    StagingFolderClaim& operator=(const StagingFolderClaim&) = delete;

    // Creates a new staging folder in the mods folder, claimed within this process and locked
    // for every other one, and answers its path. It is made and locked under a name of its own
    // (with the prefix, so a killed install's half-made folder is cleaned up too) and appears
    // under its name with the lock already held. Throws FileSystemException.
    QString create(const QString& modsFolder);
    // Claims a folder within this process only (by its name; a previous claim of this object ends).
    void claim(const QString& stagingFolder);

private:
    QString name_;
    int lockFd_ = -1;
};

// Whether a running install, of this process or another, holds the staging folder's lock.
bool isStagingFolderLocked(const QString& stagingFolder);

// Moves every staging folder left directly inside the mods folder by an install that no longer
// runs to the trash, never deleting it: it may hold the user's replaced copy. Only real folders
// whose name starts with the prefix count; claimed or locked ones, links and files are left alone. Each
// move is logged; a failed one is logged and the folder stays. Answers the folders moved.
QStringList moveLeftoverStagingFoldersToTrash(const QString& modsFolder);
