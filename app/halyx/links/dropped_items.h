#pragma once

// What files, folders and links dropped onto the window mean to Halyx: archives and mod
// folders go to the batch installer, any other file is read as a game log, web links are
// downloaded and installed. The widgets only carry the drop here.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The items of a drag or drop that Halyx can use, in drag order.
struct DroppedItems {
    // Local files and folders, as absolute paths.
    QStringList entities;
    // Web addresses that pass validateHttpUrl (deep_link.h), after its rewrite.
    QList<QUrl> links;
    // Every item of the drop that had an address at all, read or not (for the log).
    int itemCount = 0;

    bool isEmpty() const { return entities.isEmpty() && links.isEmpty(); }
    bool operator==(const DroppedItems&) const = default;
};

// File addresses become entities (local paths), valid web addresses links; anything else is
// left out.
DroppedItems readDroppedItems(const QList<QUrl>& urls);

enum class DropAction {
    // Hand every dropped entity to the batch installer.
    install,
    // Read the first entity as a game log.
    readGameLog,
    // No entity at all (links alone, or nothing usable).
    none,
};

// What a drop of these entities does: install when at least one is a folder or an archive
// file, else read the first as a game log. Looks at the disk.
DropAction dropActionFor(const QStringList& entities);

// The dropped entities sorted for installing: paths that are files on disk (absolute) go into
// one batch; every other path (a folder, or one gone meanwhile) is installed on its own.
struct DroppedInstall {
    QStringList files;
    QStringList folders;
    bool operator==(const DroppedInstall&) const = default;
};
DroppedInstall sortDroppedEntities(const QStringList& entities);

// Where a drop hands what other parts of Halyx do. Until the part that takes a hook over sets
// it, the default only logs what it was given.
using DroppedGameLogHook = std::function<void(const QString& path)>;
using DroppedLinkHook = std::function<void(const QUrl& link)>;

// The log analyser's reading of a dropped game log. An empty hook restores the default;
// returns the previous one.
DroppedGameLogHook setDroppedGameLogHook(DroppedGameLogHook hook);
// The downloads' "download and install" of a dropped web link. An empty hook restores the
// default; returns the previous one.
DroppedLinkHook setDroppedLinkHook(DroppedLinkHook hook);

void handOverDroppedGameLog(const QString& path);
void handOverDroppedLink(const QUrl& link);
