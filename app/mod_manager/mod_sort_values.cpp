/*
 * Reduces a mod to one comparable value per sort column and adds small list operations on mods and
 * variants. Text keys read the variant that standingVariant picks; without one they give nullopt,
 * an empty string or "other". Time keys read the metadata, the VRAM key asks the caller's lookup,
 * and the update key joins the version checks with what the user muted or hid. Missing data
 * becomes a fixed value instead of an error, so a mod without records can still be ordered.
 * Nothing is kept between calls.
 */
#include "mod_manager/mod_sort_values.h"

#include "mod_manager/version_checker_notifier.h"
#include "models/standing_variant.h"

#include <algorithm>

namespace {

// The pointer is null for a mod without a variant, so that case is told apart here from a variant
// without a name, which falls back to its id.
std::optional<QString> shownName(const Mod& mod) {
    const ModVariant* shown = standingVariant(mod);
    if (!shown) return std::nullopt;
    return shown->modInfo.name.value_or(shown->modInfo.id);
}

QString variantName(const ModVariant& variant) { return variant.modInfo.name.value_or(variant.modInfo.id); }

}  // namespace

int getSortValueForEnabled(const Mod& mod) { return mod.enabledVariants().isEmpty() ? 0 : 1; }

std::optional<QString> getSortValueForName(const Mod& mod) {
    const std::optional<QString> name = shownName(mod);
    if (!name) return std::nullopt;
    // Folding case and outer spaces makes " Zeta" and "zeta" equal keys; the load order key skips
    // this and keeps the raw text.
    return name->trimmed().toLower();
}

std::optional<QString> getSortValueForLoadOrder(const Mod& mod) { return shownName(mod); }

QString getSortValueForAuthor(const Mod& mod) {
    const ModVariant* shown = standingVariant(mod);
    if (!shown || !shown->modInfo.author) return QString();
    return shown->modInfo.author->toLower();
}

std::optional<QString> getSortValueForVersion(const Mod& mod) {
    const ModVariant* shown = standingVariant(mod);
    if (!shown || !shown->modInfo.version) return std::nullopt;
    return shown->modInfo.version->toString();
}

QString getSortValueForGameVersion(const Mod& mod) {
    const ModVariant* shown = standingVariant(mod);
    if (!shown || !shown->modInfo.gameVersion) return QString();
    return *shown->modInfo.gameVersion;
}

QString getSortValueForType(const Mod& mod) {
    const ModVariant* shown = standingVariant(mod);
    // The order of the tests matters: a variant flagged as both utility and total conversion sorts
    // as "utility".
    if (shown && shown->modInfo.isUtility) return QStringLiteral("utility");
    if (shown && shown->modInfo.isTotalConversion) return QStringLiteral("total conversion");
    return QStringLiteral("other");
}

std::optional<QString> getSortValueForModIcon(const Mod& mod) {
    const ModVariant* shown = standingVariant(mod);
    if (!shown) return std::nullopt;
    return shown->iconFilePath();
}

// Sort values are read for every mod on every rebuild: the fields are read where the merged
// entry would take them from, without merging.
qint64 getSortValueForFirstSeen(const Mod& mod, const ModsMetadata* metadata) {
    if (metadata == nullptr) return 0;
    const ModMetadata* leading = metadata->leadingModMetadata(mod.id());
    return leading ? leading->firstSeen : 0;
}

// Here the merged value is asked for directly, unlike first seen, which reads the leading record;
// a mod never recorded as enabled gives 0.
qint64 getSortValueForLastEnabled(const Mod& mod, const ModsMetadata* metadata) {
    if (metadata == nullptr) return 0;
    return metadata->mergedLastEnabled(mod.id()).value_or(0);
}

qint64 getSortValueForLastUpdated(const Mod& mod, const ModsMetadata* metadata) {
    if (metadata == nullptr) return 0;
    if (const std::optional<ModVariant> highest = mod.findHighestVersion()) {
        const std::optional<ModVariantMetadata> variant =
            metadata->getMergedModVariantMetadata(mod.id(), highest->zuliId());
        // Once the highest version has a record, its time is returned as it stands, even 0; the
        // mod's own first-seen time serves only when there is no variant or no record.
        if (variant) return variant->firstSeen;
    }
    return getSortValueForFirstSeen(mod, metadata);
}

qint64 getSortValueForVram(const Mod& mod, const VramBytesLookup& imageBytesByZuliId) {
    // An empty std::function throws when called, so it is tested before use.
    if (!imageBytesByZuliId) return 0;
    const std::optional<ModVariant> variant = mod.findHighestEnabledVersion();
    if (!variant) return 0;
    return imageBytesByZuliId(variant->zuliId()).value_or(0);
}

std::optional<QString> changelogUrlOf(const VersionCheckComparison& comparison) {
    const std::optional<QString> url = getChangelogUrl(comparison.localVersionCheck(), comparison.remoteVersionCheck);
    return url && !url->isEmpty() ? url : std::nullopt;
}

// Example: a comparison of -1 (the local version is behind) with a changelog gives 21; once the
// user mutes the mod, the same comparison gives 1.
int getSortValueForUpdateStatus(const Mod& mod, const VersionCheckerState* state, const ModsMetadata* metadata) {
    if (state == nullptr) return -20;
    // Asked for every mod on every rebuild: the pick copies nothing.
    const std::optional<UpdateCheckPick> comparison =
        pickUpdateCheck(mod.modVariants(), state->versionCheckResultsByZuliId);
    const std::optional<int> comparisonInt = comparison ? comparison->comparisonInt() : std::nullopt;
    // Past this check both the pick and its number exist, so the code below may dereference
    // comparison freely.
    if (!comparisonInt) return -20;
    const std::optional<QString> remoteVersion = comparison->remoteVersionString();
    bool hidden = false;
    if (metadata != nullptr) {
        if (const ModMetadata* leading = metadata->leadingModMetadata(mod.id())) {
            // Muting covers every remote version, while hiding covers the one named; without a
            // remote version text only muting can hide the update.
            hidden = leading->areUpdatesMuted || (remoteVersion && leading->isUpdateHidden(*remoteVersion));
        }
    }
    const std::optional<QString> changelog =
        getChangelogUrl(comparison->variant->versionCheckerInfo, comparison->result);
    const bool hasChangelog = changelog && !changelog->isEmpty();
    if (*comparisonInt < 0 && !hidden) return hasChangelog ? 21 : 20;
    return hasChangelog ? 1 : 0;
}

int getSortValueForUpdateStatus(const Mod& mod, Ref& ref, const ModsMetadata* metadata) {
    const AsyncValue<VersionCheckerState>& checks = ref.watch(versionCheckResultsProvider);
    // While the provider has no value the pointer is null, which the other overload turns into
    // -20.
    return getSortValueForUpdateStatus(mod, checks.valueOrNull(), metadata);
}

QList<ModVariant> sortedByName(const QList<ModVariant>& variants) {
    QList<ModVariant> sorted = variants;
    // Names compare by code unit, so "Zeta" comes before "alpha"; variants with equal names keep
    // their incoming order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ModVariant& a, const ModVariant& b) { return variantName(a) < variantName(b); });
    return sorted;
}

QList<Mod> getAsMods(const QList<ModVariant>& variants, const QList<Mod>& mods) {
    // Collecting the ids first makes each mod a single hash lookup, and several variants of one
    // mod still yield that mod once.
    QSet<QString> ids;
    for (const ModVariant& variant : variants) ids.insert(variant.modInfo.id);
    QList<Mod> found;
    for (const Mod& mod : mods) {
        if (ids.contains(mod.id())) found.append(mod);
    }
    return found;
}

QList<std::optional<Mod>> sortedByName(const QList<std::optional<Mod>>& mods) {
    const auto key = [](const std::optional<Mod>& mod) {
        const std::optional<QString> name = mod ? shownName(*mod) : std::nullopt;
        // The opening parenthesis sorts before digits and letters, so these entries normally lead
        // the list.
        return name.value_or(QStringLiteral("(no variant)"));
    };
    // Each key is computed once and stored beside its mod, so the sort does not look up the shown
    // variant again for every comparison.
    QList<std::pair<QString, std::optional<Mod>>> keyed;
    keyed.reserve(mods.size());
    for (const std::optional<Mod>& mod : mods) keyed.append({key(mod), mod});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::optional<Mod>> sorted;
    sorted.reserve(keyed.size());
    // The pairs are local and not read again, so the mods can be moved out instead of copied.
    for (auto& [name, mod] : keyed) sorted.append(std::move(mod));
    return sorted;
}
