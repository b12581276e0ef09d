/*
 * Decides how well the installed variants meet a mod's dependencies and the game's version.
 * checkDependencies asks isSatisfiedByAny about each dependency; that judges the candidates with
 * the same mod id through satisfiedBy, and getTopDependencySeverity reduces the answers to one
 * state. A plain list and an InstalledModsIndex go through the same templates, so both routes
 * apply the same rules and differ only in how candidates and enabled ids are found. The index
 * takes one pass to build and pays off when many mods are checked against the same installation.
 */
#include "models/dependency_checks.h"

#include "utils/string_utils.h"

#include <utility>

namespace {

// Lower is better: getTopDependencySeverity looks for the smallest rank. The numbers are spelled
// out so that the result does not hang on the order of the enum's members.
int rankOf(ModDependencySatisfiedState::Kind kind) {
    using Kind = ModDependencySatisfiedState::Kind;
    switch (kind) {
    case Kind::satisfied: return 0;
    case Kind::disabled: return 1;
    case Kind::versionWarning: return 2;
    case Kind::versionInvalid: return 3;
    case Kind::missing: return 4;
    }
    // Reached only with a value outside the enum, which then ranks as low as missing.
    return 4;
}

// A version warning still counts as fitting, so a variant with too low a minor version stays in
// the choice, while a wrong major version drops out.
bool isFitting(ModDependencySatisfiedState::Kind kind) {
    using Kind = ModDependencySatisfiedState::Kind;
    return kind == Kind::satisfied || kind == Kind::disabled || kind == Kind::versionWarning;
}

template <class IsEnabled>
ModDependencySatisfiedState satisfiedBy(const Dependency& dependency, const ModVariant& variant, IsEnabled isEnabled) {
    // An empty dependency.id is unequal to every string, so a dependency without an id ends here
    // as well.
    if (dependency.id != variant.modInfo.id) return ModDependencySatisfiedState::missing();
    // Without a required version any variant of the mod will do, even one whose own version is
    // unknown.
    if (dependency.version) {
        const std::optional<Version>& installed = variant.modInfo.version;
        if (!installed || installed->major != dependency.version->major) {
            return ModDependencySatisfiedState::versionInvalid(variant);
        }
        // Only a lower minor version warns, and the patch is not looked at. If 1.5 is required, an
        // installed 1.3 gives a warning, 1.7 passes, and 2.0 was already turned away as invalid
        // above.
        if (installed->minor != dependency.version->minor &&
            compareRecognizingNumbers(installed->minor, dependency.version->minor) < 0) {
            return ModDependencySatisfiedState::versionWarning(variant);
        }
    }
    // Enabling is looked up by mod id, not by variant, so two variants of one mod never differ in
    // this point.
    return isEnabled(variant.modInfo.id) ? ModDependencySatisfiedState::satisfied(variant)
                                         : ModDependencySatisfiedState::disabled(variant);
}

// These two overloads let satisfiedByAny walk both a list of variants and the index's list of
// pointers; a pointer must not be null.
const ModVariant& variantOf(const ModVariant& variant) { return variant; }
const ModVariant& variantOf(const ModVariant* variant) { return *variant; }

template <class Candidates, class IsEnabled>
ModDependencySatisfiedState satisfiedByAny(const Dependency& dependency, const Candidates& candidates,
                                           IsEnabled isEnabled, const std::optional<QString>& gameVersion) {
    QList<ModDependencySatisfiedState> states;
    for (const auto& candidate : candidates) {
        const ModVariant& variant = variantOf(candidate);
        // Variants of other mods are left out before judging, so an empty list afterwards means
        // that no variant of the wanted mod is installed.
        if (dependency.id && variant.modInfo.id == *dependency.id) {
            states.append(satisfiedBy(dependency, variant, isEnabled));
        }
    }
    if (states.isEmpty()) return ModDependencySatisfiedState::missing();
    return getTopDependencySeverity(states, gameVersion);
}

}  // namespace

QString toString(GameCompatibility compatibility) {
    switch (compatibility) {
    case GameCompatibility::perfectMatch: return QStringLiteral("GameCompatibility.perfectMatch");
    case GameCompatibility::warning: return QStringLiteral("GameCompatibility.warning");
    case GameCompatibility::incompatible: return QStringLiteral("GameCompatibility.incompatible");
    }
    return {};
}

GameCompatibility compareGameVersions(const std::optional<QString>& modGameVersion,
                                      const std::optional<QString>& gameVersion) {
    if (!modGameVersion || !gameVersion) return GameCompatibility::perfectMatch;
    const Version mod = Version::parse(*modGameVersion, true);
    const Version game = Version::parse(*gameVersion, true);
    // With major 0 and minor 97 on both sides, patch 1 against patch 2 is a warning; minor 96
    // against 97 is incompatible whatever the patch.
    if (mod.major == game.major && mod.minor == game.minor) {
        return mod.patch == game.patch ? GameCompatibility::perfectMatch : GameCompatibility::warning;
    }
    return GameCompatibility::incompatible;
}

GameCompatibility isCompatibleWithGame(const ModInfo& modInfo, const std::optional<QString>& gameVersion) {
    // The comparison is symmetric, so the order of the two versions does not change the result.
    return compareGameVersions(gameVersion, modInfo.gameVersion);
}

GameCompatibility isCompatibleWithGameVersion(const ModVariant& variant, const std::optional<QString>& gameVersion) {
    return isCompatibleWithGame(variant.modInfo, gameVersion);
}

QString kindName(ModDependencySatisfiedState::Kind kind) {
    using Kind = ModDependencySatisfiedState::Kind;
    switch (kind) {
    case Kind::satisfied: return QStringLiteral("Satisfied");
    case Kind::disabled: return QStringLiteral("Disabled");
    case Kind::versionWarning: return QStringLiteral("VersionWarning");
    case Kind::versionInvalid: return QStringLiteral("VersionInvalid");
    case Kind::missing: return QStringLiteral("Missing");
    }
    return {};
}

QString ModDependencySatisfiedState::toString() const {
    return (variant ? variant->zuliId() : QStringLiteral("null")) + QLatin1Char(' ') + kindName(kind);
}

QString ModDependencyCheckResult::toString() const {
    return QStringLiteral("{dependency: ") + dependency.toString() + QStringLiteral(", satisfiedAmount: ") +
           satisfiedAmount.toString() + QLatin1Char('}');
}

QString DependencyCheck::toString() const {
    QStringList results;
    for (const ModDependencyCheckResult& result : dependencyChecks) results.append(result.toString());
    // The leading :: is needed because the member toString hides the free function of that name.
    return QStringLiteral("{gameCompatibility: ") + ::toString(gameCompatibility) +
           QStringLiteral(", dependencyChecks: [") + results.join(QStringLiteral(", ")) + QStringLiteral("]}");
}

bool isCompatibleWithGameVersion(const QList<std::optional<DependencyCheck>>& checks) {
    for (const std::optional<DependencyCheck>& check : checks) {
        if (!check || check->gameCompatibility != GameCompatibility::incompatible) return true;
    }
    return false;
}

// The list is implicitly shared: a caller that changes its own list later detaches that one, and
// the index keeps the elements it points to.
InstalledModsIndex::InstalledModsIndex(const QList<ModVariant>& variants, const QStringList& enabledModIds)
    : variants_(variants), enabledModIds_(enabledModIds.cbegin(), enabledModIds.cend()) {
    // The number of variants is an upper bound, since several variants may share an id.
    byId_.reserve(variants.size());
    // Read through const access only: the shared list is never detached, so the pointers hold.
    for (const ModVariant& variant : std::as_const(variants_)) byId_[variant.modInfo.id].append(&variant);
}

const QList<const ModVariant*>& InstalledModsIndex::variantsOf(const QString& modId) const {
    // A static empty list gives the returned reference something lasting to point to when the id
    // is unknown.
    static const QList<const ModVariant*> none;
    const auto found = byId_.constFind(modId);
    return found == byId_.cend() ? none : found.value();
}

ModDependencySatisfiedState isSatisfiedBy(const Dependency& dependency, const ModVariant& variant,
                                          const QSet<QString>& enabledModIds) {
    return satisfiedBy(dependency, variant, [&](const QString& id) { return enabledModIds.contains(id); });
}

ModDependencySatisfiedState isSatisfiedByAny(const Dependency& dependency, const QList<ModVariant>& allVariants,
                                             const QStringList& enabledModIds,
                                             const std::optional<QString>& gameVersion) {
    // Each call walks all variants and searches the enabled ids linearly, which is fine for single
    // questions; the index overload is for many.
    return satisfiedByAny(dependency, allVariants, [&](const QString& id) { return enabledModIds.contains(id); },
                          gameVersion);
}

ModDependencySatisfiedState isSatisfiedByAny(const Dependency& dependency, const InstalledModsIndex& installed,
                                             const std::optional<QString>& gameVersion) {
    // The id is dereferenced in the lookup below, so a dependency without one has to leave first.
    if (!dependency.id) return ModDependencySatisfiedState::missing();
    return satisfiedByAny(dependency, installed.variantsOf(*dependency.id),
                          [&](const QString& id) { return installed.isEnabled(id); }, gameVersion);
}

ModDependencySatisfiedState getTopDependencySeverity(const QList<ModDependencySatisfiedState>& states,
                                                     const std::optional<QString>& gameVersion) {
    if (states.isEmpty()) return ModDependencySatisfiedState::missing();
    const ModDependencySatisfiedState* top = nullptr;
    for (const ModDependencySatisfiedState& state : states) {
        if (!top || rankOf(state.kind) < rankOf(top->kind)) top = &state;
    }
    // If even the best kind does not fit, no candidate does, and neither the game's version nor
    // the variants' versions matter any more.
    if (!isFitting(top->kind)) return *top;

    QList<const ModDependencySatisfiedState*> fitting;
    for (const ModDependencySatisfiedState& state : states) {
        if (isFitting(state.kind)) fitting.append(&state);
    }
    // From here on the kind no longer ranks. If 1.5 is required and the mod is installed as 1.3
    // for this game and 1.6 for an incompatible one, the answer is 1.3 with its version warning,
    // not 1.6.
    if (gameVersion) {
        QList<const ModDependencySatisfiedState*> compatible;
        for (const ModDependencySatisfiedState* state : fitting) {
            if (state->variant &&
                isCompatibleWithGameVersion(*state->variant, gameVersion) != GameCompatibility::incompatible) {
                compatible.append(state);
            }
        }
        // Game compatibility is a preference, not a condition: if no fitting variant has it, all
        // of them stay in the choice.
        if (!compatible.isEmpty()) fitting = compatible;
    }
    const ModDependencySatisfiedState* best = nullptr;
    for (const ModDependencySatisfiedState* state : fitting) {
        if (!state->variant) continue;
        // Strictly greater, so of two equal versions the earlier in the list wins.
        if (!best || state->variant->compareTo(*best->variant) > 0) best = state;
    }
    // The fallback covers fitting states that carry no variant; the list cannot be empty, because
    // the top state itself fits.
    return best ? *best : *fitting.first();
}

QList<ModDependencyCheckResult> checkDependencies(const ModInfo& modInfo, const QList<ModVariant>& allVariants,
                                                  const QStringList& enabledModIds,
                                                  const std::optional<QString>& gameVersion) {
    QList<ModDependencyCheckResult> results;
    results.reserve(modInfo.dependencies.size());
    for (const Dependency& dependency : modInfo.dependencies) {
        // A dependency that is not met still gets its entry, so results and dependencies match
        // index by index.
        results.append({dependency, isSatisfiedByAny(dependency, allVariants, enabledModIds, gameVersion)});
    }
    return results;
}

QList<ModDependencyCheckResult> checkDependencies(const ModInfo& modInfo, const InstalledModsIndex& installed,
                                                  const std::optional<QString>& gameVersion) {
    QList<ModDependencyCheckResult> results;
    results.reserve(modInfo.dependencies.size());
    for (const Dependency& dependency : modInfo.dependencies) {
        results.append({dependency, isSatisfiedByAny(dependency, installed, gameVersion)});
    }
    return results;
}

QList<ModDependencyCheckResult> checkDependencies(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                                  const QStringList& enabledModIds,
                                                  const std::optional<QString>& gameVersion) {
    return checkDependencies(variant.modInfo, allVariants, enabledModIds, gameVersion);
}
