#pragma once

// The checks every archive passes before anything of it is written, whichever tool reads it:
// no entry, chosen destination or link may lead out of the folder it is extracted to.

#include "compression/archive_interface.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What a listing says of an archive's entries.
struct ArchiveListing {
    QList<ArchiveEntry> entries;
    // Where links point, by entry path, for the links whose target the listing names.
    QHash<QString, QString> linkTargets;
    // The stored size of each link, by entry path, where the listing names it: reading a
    // link's target must give exactly that many bytes.
    QHash<QString, qint64> linkSizes;
};

// Whether a relative path (an entry path, or where a link points from its folder) stays
// below the folder it starts from: not absolute, no drive letter, no ".." segment. Both "/"
// and "\" count as separators, as archives made on Windows use either.
bool staysInsideFolder(const QString& relativePath);

// Why the archive must not be extracted, or none when it may; the text is for the user. The
// layout: an entry or a chosen destination that leaves the folder, a link that shares its place
// with another entry or has entries below it (they would be written through the link). Places
// are compared without regard to letter case, separator and "." segments, so the check holds
// on every file system.
std::optional<QString> unsafeLayoutReason(const ArchiveListing& listing, const QStringList& relativeDestinations);
// The links: one whose target is unknown or leaves its folder.
std::optional<QString> unsafeLinkTargetReason(const ArchiveListing& listing);
// Both, the layout first.
std::optional<QString> unsafeArchiveReason(const ArchiveListing& listing, const QStringList& relativeDestinations);

// The target of a link as the file system will be given it, from the bytes stored for the
// link; none when they cannot be checked: not exactly `listedSize` bytes (when the listing
// named a size), not UTF-8, or holding a NUL (the file system would cut the target there).
std::optional<QString> linkTargetFromStoredBytes(const QByteArray& bytes, std::optional<qint64> listedSize);

// The refusal of an unsafe archive, with its reason, for the user.
ArchiveException archiveRefusal(const QString& archiveFile, const QString& reason);
