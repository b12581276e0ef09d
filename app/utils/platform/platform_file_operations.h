#pragma once

#include <QString>

// Removing files and folders. Moving to the trash is the normal way; deleting for good is a
// separate step that the caller takes only after asking the user.

// Moves a file or folder to the trash through the platform. Throws FileSystemException when
// it cannot; nothing is deleted permanently in its place.
void moveToTrash(const QString& path);

// Deletes a file, a link or a folder with everything in it, permanently. Read-only files are
// made writable first (read-only folders are not); links are removed as links, never
// followed, so what they point to keeps its contents. `path` must lie strictly inside `root`
// once links are resolved: a path outside it, the root itself, or a link that leads outside
// it is refused. A path where nothing exists is no error. Throws FileSystemException
// ("Listing failed", "Deletion failed", or the refusal) at the first entry it cannot remove;
// entries removed before it stay removed.
void deleteRecursively(const QString& path, const QString& root);

// Windows extended-length paths, as text: the form the Windows file calls need for paths
// longer than 260 characters, and back to the form shown to users.
class WindowsLongPath {
public:
    // Absolute against the working folder, backslashes, no trailing backslash, and "\\?\" in
    // front unless the path starts with "\\" (a network path, or one already prefixed).
    static QString _toLongPathWindows(const QString& path, const QString& workingFolder);
    static QString _fromLongPathWindows(const QString& path);
};
