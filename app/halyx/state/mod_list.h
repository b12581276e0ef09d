#pragma once

// What the application state derives from the installed variants and the game's
// enabled_mods.json: the enabled ids, the mods, the enabled variants, the installed zuliIds
// and every variant's compatibility. Pure functions of their inputs, so the providers that
// hold them only pass values in.

#include "models/dependency_checks.h"
#include "models/enabled_mods.h"
#include "models/mod.h"
#include "models/mod_variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Whether two lists hold the same variants, equal in every field, in the same order. A
// variant's own == compares only zuliIds, which misses a switched version (its descriptor
// renamed) or a moved folder; the providers of variants and mods decide with these whether
// their listeners hear of a new list.
bool sameVariantsInEveryField(const QList<ModVariant>& a, const QList<ModVariant>& b);
bool sameModsInEveryField(const QList<Mod>& a, const QList<Mod>& b);

// The next list, holding the held list's copy of each variant that is the same in every field
// (the held list itself when all are): a scan that finds what is already shown keeps one copy
// of each record instead of a second one beside the first.
QList<ModVariant> sharingHeldVariants(const QList<ModVariant>& held, QList<ModVariant> next);

// The ids of the content in their order; empty while there is no content.
QStringList enabledModIdsOf(const std::optional<EnabledMods>& content);

// Groups the variants by mod id: mods in the order of each id's first variant, each mod's
// variants in list order, enabled in the game when the ids list it.
QList<Mod> getModsFromVariants(const QList<ModVariant>& variants, const QStringList& enabledModIds);

// Each mod's first enabled variant, skipping mods without one, in the variants' natural order
// (ModVariant::compareTo).
QList<ModVariant> enabledModVariantsOf(const QList<Mod>& mods);

// The installed zuliIds in ascending text order. The list handed out last is kept, and
// returned itself (sharing its data) while the set of installed variants stays the same, so
// its watchers recompute only when a variant was added or removed.
class ZuliIdList {
public:
    QStringList update(const QList<ModVariant>& variants);

private:
    QStringList previous_;
};

// Every variant's compatibility by zuliId (a later variant with the same zuliId wins). Empty
// while the enabled-mods content is not known yet.
QHash<QString, DependencyCheck> computeModCompatibility(const QList<ModVariant>& variants,
                                                        const std::optional<EnabledMods>& enabledMods,
                                                        const std::optional<QString>& starsectorVersion);
