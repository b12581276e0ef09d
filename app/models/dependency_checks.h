#pragma once

#include "models/mod_info.h"
#include "models/mod_variant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How well the installed mods fit the game and each other. Pure functions over the installed
// variants, the enabled mod ids and the game's version: nothing here reads the disk.

// How a mod's declared game version fits the installed game.
enum class GameCompatibility { perfectMatch, warning, incompatible };

// "GameCompatibility." and the member's name.
QString toString(GameCompatibility compatibility);

// perfectMatch when either version is unknown or both agree in major, minor and patch;
// warning when only major and minor agree; otherwise incompatible. Both are parsed with
// sanitising, so letters and everything after the first "-" take no part.
GameCompatibility compareGameVersions(const std::optional<QString>& modGameVersion,
                                      const std::optional<QString>& gameVersion);
GameCompatibility isCompatibleWithGame(const ModInfo& modInfo, const std::optional<QString>& gameVersion);
GameCompatibility isCompatibleWithGameVersion(const ModVariant& variant, const std::optional<QString>& gameVersion);

// How one dependency is met. Every kind but missing carries the installed variant it was
// decided on.
struct ModDependencySatisfiedState {
    enum class Kind { satisfied, disabled, versionWarning, versionInvalid, missing };

    Kind kind = Kind::missing;
    std::optional<ModVariant> variant;

    static ModDependencySatisfiedState satisfied(ModVariant variant) { return {Kind::satisfied, std::move(variant)}; }
    static ModDependencySatisfiedState disabled(ModVariant variant) { return {Kind::disabled, std::move(variant)}; }
    static ModDependencySatisfiedState versionWarning(ModVariant variant) {
        return {Kind::versionWarning, std::move(variant)};
    }
    static ModDependencySatisfiedState versionInvalid(ModVariant variant) {
        return {Kind::versionInvalid, std::move(variant)};
    }
    static ModDependencySatisfiedState missing() { return {Kind::missing, std::nullopt}; }

    // The variant's zuliId ("null" without one), a blank and the kind's name, for log lines.
    QString toString() const;
    bool operator==(const ModDependencySatisfiedState& other) const = default;
};

QString kindName(ModDependencySatisfiedState::Kind kind);

struct ModDependencyCheckResult {
    Dependency dependency;
    ModDependencySatisfiedState satisfiedAmount;

    // "{dependency: ..., satisfiedAmount: ...}".
    QString toString() const;
    bool operator==(const ModDependencyCheckResult& other) const = default;
};

// One variant's compatibility: with the game, and of each dependency its descriptor lists.
struct DependencyCheck {
    GameCompatibility gameCompatibility = GameCompatibility::perfectMatch;
    QList<ModDependencyCheckResult> dependencyChecks;

    // "{gameCompatibility: ..., dependencyChecks: [...]}".
    QString toString() const;
    bool operator==(const DependencyCheck& other) const = default;
};

// True when some entry is unknown or not incompatible; false for an empty list and when all
// are incompatible. For a mod's versions: can any of them run on this game?
bool isCompatibleWithGameVersion(const QList<std::optional<DependencyCheck>>& checks);

// The installed variants grouped by mod id and the enabled ids as a set, so that checking
// every variant's dependencies looks each one up instead of walking all variants.
class InstalledModsIndex {
public:
    InstalledModsIndex(const QList<ModVariant>& variants, const QStringList& enabledModIds);

    // The installed variants of the mod, in list order; empty when none is installed. They
    // live as long as the index.
    const QList<const ModVariant*>& variantsOf(const QString& modId) const;
    bool isEnabled(const QString& modId) const { return enabledModIds_.contains(modId); }

private:
    // Shares the given list, so the index points into it instead of copying every variant.
    QList<ModVariant> variants_;
    QHash<QString, QList<const ModVariant*>> byId_;
    QSet<QString> enabledModIds_;
};

// Whether this variant meets the dependency. A variant of another mod is missing; a required
// major version that differs (or no version at all) is invalid; a lower minor version is a
// warning; otherwise satisfied or disabled by whether the mod's id is enabled.
ModDependencySatisfiedState isSatisfiedBy(const Dependency& dependency, const ModVariant& variant,
                                          const QSet<QString>& enabledModIds);

// The best answer over all installed variants of the dependency's mod.
ModDependencySatisfiedState isSatisfiedByAny(const Dependency& dependency, const QList<ModVariant>& allVariants,
                                             const QStringList& enabledModIds,
                                             const std::optional<QString>& gameVersion);
ModDependencySatisfiedState isSatisfiedByAny(const Dependency& dependency, const InstalledModsIndex& installed,
                                             const std::optional<QString>& gameVersion);

// The one state that stands for several: the best kind present; among fitting variants the
// game-compatible ones first, then the highest version.
ModDependencySatisfiedState getTopDependencySeverity(const QList<ModDependencySatisfiedState>& states,
                                                     const std::optional<QString>& gameVersion);

// One result per dependency of the descriptor, in its order.
QList<ModDependencyCheckResult> checkDependencies(const ModInfo& modInfo, const QList<ModVariant>& allVariants,
                                                  const QStringList& enabledModIds,
                                                  const std::optional<QString>& gameVersion);
QList<ModDependencyCheckResult> checkDependencies(const ModInfo& modInfo, const InstalledModsIndex& installed,
                                                  const std::optional<QString>& gameVersion);
QList<ModDependencyCheckResult> checkDependencies(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                                  const QStringList& enabledModIds,
                                                  const std::optional<QString>& gameVersion);
