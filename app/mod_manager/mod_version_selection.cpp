/*
 * Folds a mod's variants and their compatibility results into one plain value for the version
 * control. Facts come first (what is enabled, which versions repeat, whether the game and the
 * dependencies fit), then the warning and tooltip picked from them, then the labels, the upgrade
 * offer and the list. Later steps read fields set by earlier ones, so the order of the assignments
 * matters. Nothing is kept between calls.
 */
#include "mod_manager/mod_version_selection.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace {

// A .version file's version wins: it is the one update checks compare.
QString versionKeyOf(const ModVariant& variant) {
    if (const std::optional<Version> checker = variant.versionCheckerVersion()) return checker->toString();
    return variant.modInfo.version ? variant.modInfo.version->toString() : QString();
}

QString modInfoVersionText(const ModVariant& variant) {
    return variant.modInfo.version ? variant.modInfo.version->toString() : QString();
}

// Counts folders per version key and reports in first-seen order: keys 1.0, 2.0, 1.0 give just
// 1.0. Variants without any version share the empty key, so two of them count as duplicates as
// well.
QStringList duplicateVersionsOf(const Mod& mod) {
    QStringList seen;
    QHash<QString, int> counts;
    for (const ModVariant& variant : mod.modVariants()) {
        const QString key = versionKeyOf(variant);
        if (counts[key]++ == 0) seen.append(key);
    }
    QStringList duplicates;
    for (const QString& key : seen) {
        if (counts.value(key) >= 2) duplicates.append(key);
    }
    return duplicates;
}

QString nameOrId(const std::optional<ModVariant>& variant) {
    if (!variant) return {};
    return variant->modInfo.name.value_or(variant->modInfo.id);
}

QString dependencyNameOrId(const Dependency& dependency) {
    if (dependency.name) return *dependency.name;
    if (dependency.id) return *dependency.id;
    return appText("modVersion.noNameOrId"_msg);
}

VersionEntryTint tintOf(const ModVariant& variant, const QHash<QString, DependencyCheck>& compatibility) {
    const auto found = compatibility.constFind(variant.zuliId());
    if (found == compatibility.cend()) return VersionEntryTint::none;
    switch (found->gameCompatibility) {
    case GameCompatibility::incompatible: return VersionEntryTint::error;
    case GameCompatibility::warning: return VersionEntryTint::warning;
    case GameCompatibility::perfectMatch: return VersionEntryTint::none;
    }
    return VersionEntryTint::none;
}

}  // namespace

ModVersionSelection modVersionSelection(const Mod& mod, const QHash<QString, DependencyCheck>& compatibility) {
    using Kind = ModDependencySatisfiedState::Kind;
    ModVersionSelection s;
    s.displayedVariant = mod.findFirstEnabledOrHighestVersion();
    const std::optional<ModVariant> firstEnabled = mod.findFirstEnabled();
    const std::optional<ModVariant> highest = mod.findHighestVersion();
    s.enabled = firstEnabled.has_value();
    s.multipleEnabled = mod.enabledVariants().size() >= 2;
    s.duplicateVersions = duplicateVersionsOf(mod);
    s.conflict = s.multipleEnabled || !s.duplicateVersions.isEmpty();

    QList<std::optional<DependencyCheck>> checks;
    // One slot per variant, left empty where the map has no entry, so the game check also sees the
    // variants that were not checked.
    for (const ModVariant& variant : mod.modVariants()) {
        const auto found = compatibility.constFind(variant.zuliId());
        checks.append(found == compatibility.cend() ? std::nullopt : std::optional<DependencyCheck>(*found));
    }
    s.gameCompatible = isCompatibleWithGameVersion(checks);

    QStringList unmet;
    if (s.displayedVariant) {
        const auto found = compatibility.constFind(s.displayedVariant->zuliId());
        if (found != compatibility.cend()) {
            for (const ModDependencyCheckResult& result : found->dependencyChecks) {
                const Kind kind = result.satisfiedAmount.kind;
                // Other unsatisfied kinds do not count here, whereas unsatisfiedDependencies in
                // the page controller reports everything but satisfied.
                if (kind == Kind::missing || kind == Kind::versionInvalid) {
                    unmet.append(dependencyNameOrId(result.dependency));
                }
            }
            // Set only in this branch: without a displayed variant or a map entry it stays none,
            // which means unknown rather than unmet.
            s.dependenciesMet = unmet.isEmpty();
        }
    }
    // An unknown result compares unequal to true, so a disabled mod without an entry is not usable
    // and gets the unmet mark, while the "requires" warning below needs an explicit false.
    s.usable = s.dependenciesMet == true || s.enabled;
    s.incompatibleOrUnmet = !s.gameCompatible || s.dependenciesMet != true;

    if (s.multipleEnabled) {
        s.warningText = appText("modVersion.warning.multipleEnabled"_msg).arg(nameOrId(s.displayedVariant));
    } else if (s.dependenciesMet == false) {
        s.warningText = appText("modVersion.warning.requires"_msg).arg(unmet.join(QStringLiteral(", ")));
    } else if (!s.duplicateVersions.isEmpty()) {
        s.warningText = appText("modVersion.warning.duplicateVersions"_msg)
                            .arg(s.duplicateVersions.join(QStringLiteral(", ")), QStringLiteral("Halyx"));
    }

    s.splitForm = mod.modVariants().size() >= 2;
    s.mainAction = s.enabled ? std::nullopt : highest;
    const QString incompatibleText = appText("modVersion.tooltip.incompatibleGame"_msg);
    if (s.warningText) {
        s.tooltip = *s.warningText;
        s.tooltipIsWarning = true;
    } else if (!s.gameCompatible) {
        s.tooltip = incompatibleText;
        // The single button's tooltip is always a warning; the split bar's game notice is not.
        s.tooltipIsWarning = !s.splitForm;
    }
    if (!s.splitForm) {
        s.mainLabel = s.enabled ? appText("modVersion.disable"_msg) : appText("modVersion.enable"_msg);
        // With fewer than two variants the upgrade and list fields keep their empty defaults.
        return s;
    }

    // s.enabled mirrors firstEnabled.has_value(), which is what allows the dereferences of
    // firstEnabled from here on.
    s.mainLabel = s.enabled ? modInfoVersionText(*firstEnabled) : appText("modVersion.enable"_msg);
    if (s.enabled && !s.warningText) s.mainTooltip = appText("modVersion.tooltip.clickToDisable"_msg);
    // Ids are compared, not versions: with 1.0 enabled and 2.0 also installed, the highest variant
    // has another id and 2.0 becomes the target.
    if (s.enabled && highest && firstEnabled->zuliId() != highest->zuliId()) {
        s.upgradeTarget = highest;
        const std::optional<Version> checker = highest->versionCheckerVersion();
        s.upgradeTooltip = appText("modVersion.tooltip.upgrade"_msg)
                               .arg(checker ? checker->toString() : modInfoVersionText(*highest));
    }
    s.listOffersDisable = s.enabled;
    QList<ModVariant> distinct;
    // Variants that compare equal are listed once; the first one met is kept.
    for (const ModVariant& variant : mod.modVariants()) {
        if (!distinct.contains(variant)) distinct.append(variant);
    }
    // Highest first; the stable sort leaves variants that tie in the mod's own order.
    std::stable_sort(distinct.begin(), distinct.end(),
                     [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b) > 0; });
    for (const ModVariant& variant : distinct) {
        VersionListEntry entry{variant, modInfoVersionText(variant)};
        // During a conflict no entry is tinted, whatever the compatibility map says.
        entry.tint = s.conflict ? VersionEntryTint::none : tintOf(variant, compatibility);
        entry.current = firstEnabled && firstEnabled->zuliId() == variant.zuliId();
        s.listEntries.append(std::move(entry));
    }
    return s;
}
