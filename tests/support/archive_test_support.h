#pragma once

// Helpers of the archive tests: the system's temporary folder pointed elsewhere, RAR archives
// written by hand, and a small file system that fills up.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Points the system's temporary folder (TMPDIR) at `folder` for its lifetime, so that what a
// test leaves there can be seen.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const QString& folder);
    ~TemporaryFolderOverride();
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    QByteArray previous_;
};

// Everything directly in a folder, hidden entries too, sorted.
QStringList folderEntries(const QString& folder);
// Every file, folder and link below a folder, relative, sorted; links are not followed.
QStringList folderTree(const QString& folder);
// A file's bytes, or "<missing>".
QByteArray fileBytes(const QString& file);

// One item of a hand-written RAR archive. A link's target is as the archive stores it: for a
// symbolic link from the link's folder, for a hard link from the archive's top.
struct RarItem {
    enum class Kind { file, folder, symbolicLink, hardLink };
    QString name;
    QByteArray content;
    Kind kind = Kind::file;
    QString target;
};

// A RAR 5 archive of the items, stored without compression, made on Unix. Debian has no RAR
// writer; this writes the format's headers (with their checksums) by hand.
QByteArray storedRar5Archive(const QList<RarItem>& items);

// A tmpfs of `kilobytes` mounted at `folder` for the object's lifetime: a disk that fills up.
// Mounting needs root; without it (or without mount) `isMounted()` is false and the test skips.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};
