#pragma once

#include "models/mod_variant.h"
#include "ship_viewer/models/ship.h"
#include "ship_viewer/models/ship_skin.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Turning ".skin" files into hulls of their own over their base hulls, for the ship list.

// The skin's fleet points (else the base's), plus its fpMod; none without either points.
std::optional<double> resolveFleetPts(const std::optional<double>& baseFleetPts,
                                      const std::optional<SkinNumber>& skinFleetPoints,
                                      const std::optional<SkinNumber>& fpMod);

// The skin's own hull: the base's values with the skin's replacements, additions and removals.
// The source fields other than the variants are left to the caller. Throws
// RecordMappingException when a slot change gives a mount, size or type that is no text.
Ship resolveSkin(const ShipSkin& skin, const Ship& base, const std::optional<QString>& resolvedSprite,
                 const std::optional<ModVariant>& skinVariant);

// One merged skin file.
struct PendingSkin {
    QString path;  // relative to the source folder
    Json json;     // the merged object, "_dataFile" included
    // The mod of the last source of the merge; none for the game core.
    std::optional<ModVariant> skinVariant;
};

struct ResolvedSkin {
    Ship ship;
    qsizetype pendingIndex = 0;  // which of the skins it came from
};

// Resolves the skins onto the hulls and onto skins resolved before them, pass after pass, so a
// skin of a skin resolves whatever the file order. A skin that cannot be read or built, and one
// whose base is found nowhere (a cycle too), goes to `failed` and is left out. In the order
// resolved; each ship's dataFile is the skin's "_dataFile".
QList<ResolvedSkin> resolveSkins(
    const QList<PendingSkin>& skins, const QList<Ship>& hulls,
    const std::function<std::optional<QString>(const std::optional<QString>&)>& resolveSprite,
    const std::function<void(const QString&)>& failed);
