#pragma once

// The sort keys of mods, one small function per column, so every list that sorts mods
// agrees; and a few list operations over mods and variants. Unless said otherwise a key looks
// at the mod's shown variant (findFirstEnabledOrHighestVersion).

#include "halyx/state/mod_metadata.h"
#include "mod_manager/version_checker.h"
#include "models/mod.h"
#include "models/mod_variant.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Ref;

// 1 when the mod has an enabled variant, else 0.
int getSortValueForEnabled(const Mod& mod);
// The name (the id without one), trimmed and in lower case; none without a variant.
std::optional<QString> getSortValueForName(const Mod& mod);
// The name (the id without one) exactly as written; none without a variant.
std::optional<QString> getSortValueForLoadOrder(const Mod& mod);
// The author in lower case; "" without one.
QString getSortValueForAuthor(const Mod& mod);
// The version's text; none without one.
std::optional<QString> getSortValueForVersion(const Mod& mod);
// The game version; "" without one.
QString getSortValueForGameVersion(const Mod& mod);
// "utility", else "total conversion", else "other" (also without a variant).
QString getSortValueForType(const Mod& mod);
std::optional<QString> getSortValueForModIcon(const Mod& mod);

// Milliseconds since the epoch from the merged metadata (null: none known); 0 when unknown.
qint64 getSortValueForFirstSeen(const Mod& mod, const ModsMetadata* metadata);
qint64 getSortValueForLastEnabled(const Mod& mod, const ModsMetadata* metadata);
// When the mod's highest version was first seen, else when the mod was; 0 when unknown.
qint64 getSortValueForLastUpdated(const Mod& mod, const ModsMetadata* metadata);

// The image bytes the VRAM estimator recorded for a variant by zuliId, without the graphics
// library's images; none when it has no entry.
using VramBytesLookup = std::function<std::optional<qint64>(const QString& zuliId)>;
// The estimate of the mod's highest variant whose descriptor is in place; 0 without an
// estimator state (an empty lookup), such a variant or an entry.
qint64 getSortValueForVram(const Mod& mod, const VramBytesLookup& imageBytesByZuliId);

// -20 when the update comparison is unknown; 21 (with a changelog address) or 20 (without)
// when an update exists that the user did not hide; otherwise 1 or 0 the same way.
int getSortValueForUpdateStatus(const Mod& mod, const VersionCheckerState* state, const ModsMetadata* metadata);
// The same with the current version checks, watched through `ref` so the value follows them.
int getSortValueForUpdateStatus(const Mod& mod, Ref& ref, const ModsMetadata* metadata);

// The changelog address of a comparison (getChangelogUrl); none when empty.
std::optional<QString> changelogUrlOf(const VersionCheckComparison& comparison);

// A new list sorted by each variant's name (its id without one), as plain texts; stable.
QList<ModVariant> sortedByName(const QList<ModVariant>& variants);
// The mods, in their order, that one of the variants belongs to.
QList<Mod> getAsMods(const QList<ModVariant>& variants, const QList<Mod>& mods);
// A new list sorted by the shown variant's name (its id without one); an absent mod or one
// without a variant sorts as "(no variant)". Stable.
QList<std::optional<Mod>> sortedByName(const QList<std::optional<Mod>>& mods);
