/*
 * Builds the list of places that game data is read from, and rearranges such a list for display.
 * computeOrderedSources picks one variant per mod, has orderedSources sort them and add the game
 * core, and hands back the previous list object when sameSources finds no difference.
 * sideFileSourcesInDisplayOrder works on a different order, in which the last source is the one
 * whose values won.
 */
#include "models/merge_source.h"

#include <QHash>

const MergeSource& MergeSource::vanilla() {
    // Built once on first use and kept for the rest of the run, so the returned reference stays
    // valid.
    static const MergeSource source{QStringLiteral("__vanilla__"), QStringLiteral("Vanilla"), std::nullopt, true};
    return source;
}

QList<MergeSource> orderedSources(const QList<ModVariant>& variants) {
    QList<MergeSource> sources;
    sources.reserve(variants.size() + 1);
    for (const ModVariant& variant : sortedByGameLoadOrder(variants)) {
        sources.append(MergeSource{variant.zuliId(), variant.modInfo.name.value_or(variant.modInfo.id), variant, false});
    }
    sources.append(MergeSource::vanilla());
    return sources;
}

// Compares only what identifies a source. A variant that changed in some other field still counts
// as the same, and computeOrderedSources then keeps the earlier list with the earlier variant in
// it.
bool sameSources(const QList<MergeSource>& a, const QList<MergeSource>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].name != b[i].name) return false;
        const auto& left = a[i].modVariant;
        const auto& right = b[i].modVariant;
        if (left.has_value() != right.has_value()) return false;
        if (left && left->modFolder != right->modFolder) return false;
    }
    return true;
}

OrderedSources computeOrderedSources(const QList<Mod>& mods, bool onlyEnabledMods, const OrderedSources& previous) {
    // A variant's mod is the first mod of the list with its id.
    QHash<QString, qsizetype> firstModById;
    if (onlyEnabledMods) {
        firstModById.reserve(mods.size());
        for (qsizetype i = 0; i < mods.size(); ++i) {
            // insert would replace an existing entry, so the check is what keeps the first mod for
            // a repeated id.
            if (!firstModById.contains(mods[i].id())) firstModById.insert(mods[i].id(), i);
        }
    }
    QList<ModVariant> variants;
    variants.reserve(mods.size());
    for (const Mod& mod : mods) {
        std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        if (!variant) continue;
        if (onlyEnabledMods) {
            // Looks up by the id in the variant's own descriptor, so the mod checked may be
            // another one than the mod being visited. An id that no mod in the list has leaves the
            // variant out.
            const auto found = firstModById.constFind(variant->modInfo.id);
            if (found == firstModById.cend() || !mods[*found].isEnabledOnUi()) continue;
        }
        variants.append(std::move(*variant));
    }
    QList<MergeSource> sources = orderedSources(variants);
    // previous is null when there is no earlier list, and a new one is then made.
    if (previous && sameSources(*previous, sources)) return previous;
    return std::make_shared<const QList<MergeSource>>(std::move(sources));
}

// For core, A, B, C, where C's values won, the result is C, A, B, core. A list with just the core
// gives the core once, since both loops stop before the last entry.
QList<MergeSource> sideFileSourcesInDisplayOrder(const QList<MergeSource>& sources) {
    if (sources.isEmpty()) return {};
    QList<MergeSource> ordered;
    ordered.reserve(sources.size());
    const qsizetype last = sources.size() - 1;
    ordered.append(sources[last]);
    for (qsizetype i = 0; i < last; ++i) {
        if (!sources[i].isVanilla) ordered.append(sources[i]);
    }
    // The core only once, even when its values won (it was the only source).
    for (qsizetype i = 0; i < last; ++i) {
        if (sources[i].isVanilla) ordered.append(sources[i]);
    }
    return ordered;
}

std::optional<QList<MergeSource>> sideFileSourcesInDisplayOrder(const std::optional<QList<MergeSource>>& sources) {
    if (!sources) return std::nullopt;
    return sideFileSourcesInDisplayOrder(*sources);
}
