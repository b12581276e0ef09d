#pragma once

#include "models/mod.h"
#include "models/mod_variant.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One place the game reads data from: an installed mod variant, or the game core. Viewers
// read every source in merge order (mods in the game's load order, the core last) and a
// file or row of an earlier source wins over a later one.
struct MergeSource {
    // The variant's zuliId, or "__vanilla__" for the game core.
    QString key;
    // Shown in messages and views: the mod's name, else its id; "Vanilla" for the core.
    QString name;
    // None for the game core; its files lie in the game core folder.
    std::optional<ModVariant> modVariant;
    bool isVanilla = false;

    // The game core: key "__vanilla__", name "Vanilla", no variant.
    static const MergeSource& vanilla();

    // Variants compare by zuliId; sameSources also compares their folders.
    bool operator==(const MergeSource&) const = default;
};

// The variants' sources in the game's load order (sortedByGameLoadOrder), then the game core.
QList<MergeSource> orderedSources(const QList<ModVariant>& variants);

// Same length, and at every position the same key, name and variant folder (both without a
// variant counts as the same).
bool sameSources(const QList<MergeSource>& a, const QList<MergeSource>& b);

// A list of sources that is replaced, never changed: watchers compare it by identity, so an
// unchanged list of sources is the very same object and nothing downstream rebuilds.
using OrderedSources = std::shared_ptr<const QList<MergeSource>>;

// The sources viewers read: each mod's first enabled variant, else its highest version (mods
// with neither are skipped); with `onlyEnabledMods`, only mods that have an enabled variant.
// Returns `previous` itself when the new list is the same by sameSources.
OrderedSources computeOrderedSources(const QList<Mod>& mods, bool onlyEnabledMods, const OrderedSources& previous);

// The sources of a merged side file (as applied: the core first), in the order views list
// them: the last one (whose values won) first, then the other mods in their order, then the
// game core.
QList<MergeSource> sideFileSourcesInDisplayOrder(const QList<MergeSource>& sources);
// As above; no list gives no list.
std::optional<QList<MergeSource>> sideFileSourcesInDisplayOrder(const std::optional<QList<MergeSource>>& sources);
