/*
 * Turns relative paths, written with either slash and in any letter case, into absolute paths
 * below a folder. The first free function works on the text alone and decides whether a path stays
 * inside; the second builds on it and looks at the disk. The index class answers the same kind of
 * question from listings it keeps: the path is cut into segments, a recursive search goes down one
 * folder per segment, and each folder it enters is listed on first use. A lookup can therefore
 * change the index.
 */
#include "models/mod_file_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

std::optional<QString> resolveInsideFolder(const QString& folder, const QString& relative) {
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The backslashes are already slashes here, so a path that starts with "\\" is judged in the
    // form Qt knows.
    if (path.trimmed().isEmpty() || QDir::isAbsolutePath(path)) return std::nullopt;
    // A drive-relative Windows path ("C:x") is no path inside the mod either.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return std::nullopt;
    // Cleaning folds ".." away as text, without reading the disk, so "a/../b" is accepted as "b"
    // while "../b" ends up outside the root and fails the prefix test.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString resolved = QDir::cleanPath(root + QLatin1Char('/') + path);
    // The closing slash keeps sibling folders apart: for root "/mods/A", the path "../AB/x"
    // resolves to "/mods/AB/x", which starts with "/mods/A" but not with "/mods/A/". A file system
    // root already ends in a slash and gets no second one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // The size test matters when the folder is a file system root: there "." resolves to the
    // prefix itself, which names the folder and nothing below it.
    if (!resolved.startsWith(prefix) || resolved.size() == prefix.size()) return std::nullopt;
    return resolved;
}

std::optional<QString> findExistingInsideFolder(const QString& folder, const QString& relative) {
    const std::optional<QString> resolved = resolveInsideFolder(folder, relative);
    if (!resolved) return std::nullopt;
    if (QFileInfo::exists(*resolved)) return resolved;

    // Walk down from the folder, matching each segment in any letter case.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    // Cutting off the root leaves "/a/b", whose leading slash would give an empty first segment.
    // No ".." can remain, because the path was cleaned.
    const QStringList segments = resolved->mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = root;
    for (const QString& segment : segments) {
        const QString exact = current + QLatin1Char('/') + segment;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        const auto match = std::find_if(entries.cbegin(), entries.cend(), [&](const QString& entry) {
            return entry.compare(segment, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.cend()) return std::nullopt;
        current += QLatin1Char('/') + *match;
    }
    return current;
}

// Made absolute once, so a later change of the working directory does not move the index.
CaseFoldedFolderIndex::CaseFoldedFolderIndex(QString folder)
    : folder_(QDir::cleanPath(QDir(folder).absolutePath())) {}

// The reference points into listings_ and holds only until the next insertion. A folder that
// cannot be listed is kept as an empty listing and not tried again.
const CaseFoldedFolderIndex::Listing& CaseFoldedFolderIndex::listing(const QString& relativeFolder) {
    const auto found = listings_.constFind(relativeFolder);
    if (found != listings_.cend()) return *found;
    Listing listing;
    const QString path = relativeFolder.isEmpty() ? folder_ : folder_ + QLatin1Char('/') + relativeFolder;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Appending in the order of the sorted listing keeps each list in name order: "Hull.png"
        // and "hull.PNG" both land under "hull.png".
        listing[entry.fileName().toLower()].append(Entry{entry.fileName(), entry.isDir()});
    }
    return *listings_.insert(relativeFolder, std::move(listing));
}

std::optional<QString> CaseFoldedFolderIndex::findFile(const QString& relative) {
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(path)) return std::nullopt;
    // A drive-relative Windows path ("C:x") names no place inside the folder either.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return std::nullopt;

    QStringList segments;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused even where the path would stay inside, as in "a/../b", unlike in
        // resolveInsideFolder: every segment must be a name to look up in a listing.
        if (segment == QLatin1String("..")) return std::nullopt;
        if (segment != QLatin1String(".")) segments.append(segment);
    }
    // findBelow reads segments[at] at once, so it must not be called with an empty list, as "" or
    // "./" would give.
    if (segments.isEmpty()) return std::nullopt;
    const std::optional<QString> found = findBelow(QString(), segments, 0);
    if (!found) return std::nullopt;
    return folder_ + QLatin1Char('/') + *found;
}

// Depth first, with a way back: for "Data/x.png" and the folders "DATA" and "data", a miss in one
// returns none and the loop goes on with the other.
std::optional<QString> CaseFoldedFolderIndex::findBelow(const QString& relativeFolder, const QStringList& segments,
                                                        qsizetype at) {
    const QString& segment = segments[at];
    const bool last = at == segments.size() - 1;
    // Copied: listing further folders may move the stored listings.
    const QList<Entry> candidates = listing(relativeFolder).value(segment.toLower());
    // The exact spelling first, then the others in name order: folders that differ only in
    // case (one folder on Windows) are all searched.
    QList<const Entry*> ordered;
    for (const Entry& entry : candidates) {
        if (entry.isFolder == last) continue;  // folders on the way, a file at the end
        if (entry.name == segment) {
            ordered.prepend(&entry);
        } else {
            ordered.append(&entry);
        }
    }
    for (const Entry* entry : ordered) {
        const QString relative =
            relativeFolder.isEmpty() ? entry->name : relativeFolder + QLatin1Char('/') + entry->name;
        if (last) return relative;
        if (std::optional<QString> found = findBelow(relative, segments, at + 1)) return found;
    }
    return std::nullopt;
}
