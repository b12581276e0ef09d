#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Finding files that a mod's own data names by a relative path. Such paths are written on
// Windows: with "\" or "/", in any letter case, and sometimes pointing where they should not.

// The absolute, cleaned path of `relative` below `folder` ("\" read as "/"); none when the
// path is empty, absolute, or leads out of the folder.
std::optional<QString> resolveInsideFolder(const QString& folder, const QString& relative);

// The existing file or folder that `relative` names below `folder`: the exact spelling when
// it exists, else the entry whose every segment matches in any letter case (the first in
// name order when several do). None when it leaves the folder or nothing matches.
std::optional<QString> findExistingInsideFolder(const QString& folder, const QString& relative);

// The same lookup for many paths below one folder, as the game file resolver makes while a
// viewer reads thousands of sprite and data paths: each folder on the way is listed once,
// the first time a lookup passes through it, and kept with its entries folded to lower
// case. Later changes on disk are not seen. One thread at a time.
class CaseFoldedFolderIndex {
public:
    explicit CaseFoldedFolderIndex(QString folder);

    const QString& folder() const { return folder_; }

    // The existing regular file that `relative` ("/" or "\" separators) names below the
    // folder in any letter case: the exact spelling of a segment when the folder holds it,
    // else the first entry in name order that matches it. Absolute and cleaned. None when
    // nothing matches, or when the path is absolute or has a ".." segment. Folders whose
    // names differ only in case (one folder on Windows) are all searched.
    std::optional<QString> findFile(const QString& relative);

    // How many folders were listed so far.
    qsizetype listedFolderCount() const { return listings_.size(); }

private:
    struct Entry {
        QString name;
        bool isFolder = false;
    };
    // Entries of one folder by their name in lower case; several when names differ only in
    // case, in name order.
    using Listing = QHash<QString, QList<Entry>>;
    const Listing& listing(const QString& relativeFolder);
    // The file for segments[at..] below a folder (path below the root as on disk).
    std::optional<QString> findBelow(const QString& relativeFolder, const QStringList& segments, qsizetype at);

    QString folder_;
    // By the folder's path below the root as spelled on disk ("" for the root).
    QHash<QString, Listing> listings_;
};
