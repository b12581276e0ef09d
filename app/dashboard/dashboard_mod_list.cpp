/*
 * Turns mod data into what a list draws, through functions that keep no state between calls.
 * dashboardDisplayedMods filters, searches and sorts; its result suits dashboardModListRows, which
 * picks out the mods with updates, applies muting and visibility, and lays out the rows. Two small
 * functions step the filter and the visibility through their cycles. dashboardModToggle decides
 * between disabling, enabling and refusing, and dashboardModRowLook derives a row's colours,
 * opacity and strike-through from compatibility and theme.
 */
#include "dashboard/dashboard_mod_list.h"

#include "models/dependency_checks.h"
#include "utils/search/mod_search.h"

#include <algorithm>
#include <variant>

namespace {

// Absent sorts before every present key.
template <class Key>
QList<Mod> sortedByKey(const QList<Mod>& mods, const std::function<Key(const Mod&)>& keyOf, bool descending) {
    // Each key is computed once and paired with its mod's index, so comparing never calls keyOf,
    // and the stable sort keeps equal keys in their incoming order. Reversing afterwards flips
    // ties too: A 1.0, B 2.0, C 2.0 sort to A, B, C, and descending gives C, B, A, with absent
    // keys last.
    QList<std::pair<Key, qsizetype>> keys;
    keys.reserve(mods.size());
    for (qsizetype i = 0; i < mods.size(); ++i) keys.append({keyOf(mods[i]), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Mod> sorted;
    sorted.reserve(mods.size());
    for (const auto& key : keys) sorted.append(mods[key.second]);
    if (descending) std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace

QList<Mod> dashboardDisplayedMods(const QList<Mod>& mods, std::optional<bool> enabledFilter, const QString& query,
                                  DashboardModListSort sort, const VramBytesLookup& vramBytes) {
    QList<Mod> displayed;
    displayed.reserve(mods.size());
    for (const Mod& mod : mods) {
        // The negation binds before ==, so this compares "has an enabled variant" with the wanted
        // value.
        if (!enabledFilter || !mod.enabledVariants().isEmpty() == *enabledFilter) displayed.append(mod);
    }
    // Searching comes before sorting, so the sort decides the final order and the search result's
    // order only matters between equal keys.
    if (!query.isEmpty()) displayed = searchMods(displayed, query);

    using OptionalText = std::optional<QString>;
    switch (sort) {
    case DashboardModListSort::loadOrder:
        return sortedByKey<OptionalText>(displayed, getSortValueForLoadOrder, false);
    case DashboardModListSort::name:
        return sortedByKey<OptionalText>(displayed, getSortValueForName, false);
    case DashboardModListSort::author:
        return sortedByKey<QString>(displayed, getSortValueForAuthor, false);
    case DashboardModListSort::version:
        return sortedByKey<OptionalText>(displayed, getSortValueForVersion, true);
    case DashboardModListSort::vram:
        return sortedByKey<qint64>(displayed, [&vramBytes](const Mod& mod) { return getSortValueForVram(mod, vramBytes); },
                                   false);
    case DashboardModListSort::gameVersion:
        return sortedByKey<QString>(displayed, getSortValueForGameVersion, false);
    case DashboardModListSort::enabled:
        return sortedByKey<int>(displayed, getSortValueForEnabled, false);
    }
    // Reached only for a value outside the enumerators; the mods then stay unsorted.
    return displayed;
}

DashboardModListRows dashboardModListRows(const QList<Mod>& displayed, const std::optional<VersionCheckerState>& checks,
                                          const ModsMetadata* metadata, DashboardGridModUpdateVisibility visibility) {
    DashboardModListRows result;
    QList<std::optional<Mod>> updates;
    QHash<QString, std::optional<QString>> remoteVersions;
    for (const Mod& mod : displayed) {
        const std::optional<VersionCheckComparison> comparison = updateCheck(mod, checks);
        if (!comparison || !comparison->hasUpdate()) continue;
        updates.append(mod);
        remoteVersions.insert(mod.id(), comparison->remoteVersionString());
    }
    updates = sortedByName(updates);
    for (const std::optional<Mod>& mod : updates) result.updates.append(*mod);
    result.updateCount = updates.size();

    QList<Mod> visible;
    for (const Mod& mod : result.updates) {
        bool muted = false;
        if (metadata != nullptr) {
            // The mute test gets the remote version remembered in the loop above, an absent one as
            // an empty string. A muted update still stays in `updates` and `updateCount`.
            const std::optional<ModMetadata> merged = metadata->getMergedModMetadata(mod.id());
            muted = merged && merged->isUpdateHidden(remoteVersions.value(mod.id()).value_or(QString()));
        }
        if (muted) ++result.mutedCount;
        // hideAll matches neither condition, so `visible` stays empty while muted updates are
        // still counted.
        if (visibility == DashboardGridModUpdateVisibility::allVisible ||
            (visibility == DashboardGridModUpdateVisibility::hideMuted && !muted)) {
            visible.append(mod);
        }
    }
    result.visibleCount = visible.size();

    // With three updates, one of them muted, hideMuted gives the counts 3, 1 and 2 and the rows
    // updatesHeader, two mods, allModsHeader, then all displayed mods. hideAll gives a visible
    // count of 0 and the rows updatesHeader, empty, then all displayed mods. Without updates the
    // rows start at allModsHeader.
    if (!result.updates.isEmpty()) result.rows.append({DashboardModListRow::Kind::updatesHeader, std::nullopt});
    for (const Mod& mod : visible) result.rows.append({DashboardModListRow::Kind::mod, mod});
    // The "all mods" heading goes when the section shows its header without entries.
    const bool headingDropped = !result.updates.isEmpty() && visible.isEmpty();
    result.rows.append({headingDropped ? DashboardModListRow::Kind::empty : DashboardModListRow::Kind::allModsHeader,
                        std::nullopt});
    // A mod with a visible update appears here a second time, so its id alone does not identify a
    // row.
    for (const Mod& mod : displayed) result.rows.append({DashboardModListRow::Kind::mod, mod});
    return result;
}

std::optional<bool> nextDashboardEnabledFilter(std::optional<bool> filter) {
    // The empty state is tested first because the next line dereferences the filter.
    if (!filter) return true;
    if (*filter) return false;
    return std::nullopt;
}

DashboardGridModUpdateVisibility nextDashboardUpdateVisibility(DashboardGridModUpdateVisibility visibility) {
    switch (visibility) {
    case DashboardGridModUpdateVisibility::allVisible:
        return DashboardGridModUpdateVisibility::hideMuted;
    case DashboardGridModUpdateVisibility::hideMuted:
        return DashboardGridModUpdateVisibility::hideAll;
    case DashboardGridModUpdateVisibility::hideAll:
        return DashboardGridModUpdateVisibility::allVisible;
    }
    // Reached only for a value outside the enumerators.
    return DashboardGridModUpdateVisibility::hideMuted;
}

DashboardModToggle dashboardModToggle(const Mod& mod, const QList<ModVariant>& allVariants,
                                      const QStringList& enabledModIds, const std::optional<QString>& gameVersion) {
    DashboardModToggle toggle;
    // The variant whose dependencies are checked below; the mod's first variant stands in when the
    // lookup finds none.
    const std::optional<ModVariant> shown =
        mod.findFirstEnabledOrHighestVersion() ? mod.findFirstEnabledOrHighestVersion()
                                               : (mod.modVariants().isEmpty() ? std::nullopt
                                                                              : std::optional(mod.modVariants().first()));
    // A mod without variants leaves both fields unset, the same result as a disable.
    if (!shown) return toggle;
    // Returning before the dependency check means missing dependencies never stop a mod from being
    // disabled.
    if (mod.findFirstEnabled()) return toggle;  // disabling: no variant

    QStringList missing;
    for (const ModDependencyCheckResult& result : checkDependencies(shown->modInfo, allVariants, enabledModIds, gameVersion)) {
        // Only the kind `missing` blocks enabling; a dependency in any other state passes here.
        if (result.satisfiedAmount.kind != ModDependencySatisfiedState::Kind::missing) continue;
        missing.append(result.dependency.name.value_or(result.dependency.id.value_or(QStringLiteral("<unknown>"))));
    }
    if (!missing.isEmpty()) {
        toggle.blockedBy = missing.join(QStringLiteral(", "));
        return toggle;
    }
    toggle.variant = mod.findHighestVersion();
    return toggle;
}

DashboardModRowLook dashboardModRowLook(GameCompatibility compatibility, bool colorful, const QColor& largeLabelColor,
                               const std::optional<QColor>& paletteOnSurface,
                               const std::optional<QColor>& paletteSurface) {
    DashboardModRowLook look;
    const bool incompatible = compatibility == GameCompatibility::incompatible;
    // Colourful takes precedence over the compatibility colours, so an incompatible mod gets the
    // label colour here and is marked by opacity and strike-through instead.
    if (colorful) {
        QColor status = largeLabelColor;
        status.setAlpha(200);
        look.statusColor = status;
    } else if (incompatible) {
        look.statusColor = QColor::fromRgba(incompatibleModColor);
    } else if (compatibility == GameCompatibility::warning) {
        look.statusColor = QColor::fromRgba(gameVersionWarningColor);
    }
    // Without a palette the name takes the status colour. A colourful, incompatible mod with no
    // palette gets the label colour at alpha 200, opacity 0.55, a strike-through and no
    // background; with colourful off it gets orange, 0.55 and no strike-through.
    look.nameColor = colorful && paletteOnSurface ? paletteOnSurface : look.statusColor;
    look.nameOpacity = incompatible ? 0.55 : 1.0;
    look.struckThrough = colorful && incompatible;
    if (colorful && paletteSurface) {
        QColor background = *paletteSurface;
        background.setAlphaF(0.15F);
        look.background = background;
    }
    return look;
}
