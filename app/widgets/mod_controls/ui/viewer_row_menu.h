#pragma once

// The row menu every viewer grid (hull mods, weapons, ships) opens on a right click: "Copy ID"
// first, then the page's own entries for the item's files and folders, then, for an item from
// a mod, "Open Mod Folder" and the mod's forum page.

#include "models/mod_variant.h"
#include "widgets/context_menu/context_menu.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

struct ViewerRowMenuParts {
    // Put on the clipboard by "Copy ID".
    QString id;
    // The page's entries between "Copy ID" and the mod's entries, in order.
    ContextMenuEntries itemEntries;
    // None for an item of the game core: no mod entries then.
    std::optional<ModVariant> modVariant;
    // Where a vanished folder is explained.
    QPointer<QWidget> host;
};

ContextMenu viewerRowMenu(const ViewerRowMenuParts& parts);
