#pragma once

// The installer's staging folders: ".halyx-staging-<uuid>" directly inside the mods folder.
// An install extracts into its own one and renames the new copy into place; a same-version
// reinstall leaves the replaced copy there on its way to the trash. A process killed meanwhile
// leaves the folder behind, possibly holding that replaced copy, so leftovers go to the trash.

#include <QString>
#include <QStringList>

inline constexpr const char* stagingFolderPrefix = ".halyx-staging-";

// Whether the name is one of a staging folder.
bool isStagingFolderName(const QString& name);

// Marks a staging folder as in use by a running install of this process for the claim's
// lifetime, so that the clean-up never touches it. Claim before the folder is created and keep
// the claim until it is gone.
class StagingFolderClaim {
public:
    StagingFolderClaim() = default;
    ~StagingFolderClaim();
    StagingFolderClaim(const StagingFolderClaim&) = delete;
    StagingFolderClaim& operator=(const StagingFolderClaim&) = delete;

    // Claims the folder (by its name; a previous claim of this object ends).
    void claim(const QString& stagingFolder);

private:
    QString name_;
};

// Moves every staging folder left directly inside the mods folder by an install that no longer
// runs to the trash, never deleting it: it may hold the user's replaced copy. Only real folders
// whose name starts with the prefix count; claimed ones, links and files are left alone. Each
// move is logged; a failed one is logged and the folder stays. Answers the folders moved.
QStringList moveLeftoverStagingFoldersToTrash(const QString& modsFolder);
