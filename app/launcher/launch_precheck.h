#pragma once

// Before a launch: the enabled mods' problems that would stop the game or make it misbehave
// (a mod made for another game version; dependencies missing, disabled or of the wrong
// version), read from the compatibility the application state already holds. Nothing new is
// computed and nothing changes.

#include "models/dependency_checks.h"
#include "models/enabled_mods.h"
#include "models/mod.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;

struct LaunchPrecheckError {
    enum class Fix { none, forceCompatibility, enableDependency };

    QString message;
    ModVariant modVariant;
    Fix fix = Fix::none;
    // For enableDependency: the dependency's id and the installed variant that would meet it.
    QString dependencyId;
    std::optional<ModVariant> dependencyVariant;

    // The fix button's label; none without a fix.
    std::optional<QString> fixActionLabel() const;
};

struct LaunchPrecheckInputs {
    std::optional<EnabledMods> enabledMods;  // none: not read yet
    QList<Mod> mods;
    bool hasModsFolder = false;
    QHash<QString, DependencyCheck> modCompatibility;
    std::optional<QString> lastStarsectorVersion;
};

// The problems in order: mod by mod (the order of `mods`), within a mod the game version first.
QList<LaunchPrecheckError> performLaunchPrecheck(const LaunchPrecheckInputs& inputs);

// The current values of the application state.
QCoro::Task<LaunchPrecheckInputs> currentLaunchPrecheckInputs(ProviderContainer& container);

// Forces the variant's game version to the last read one, or enables the dependency's
// variant. Throws what the mod manager throws; a forced version without a known game version
// fails and changes nothing.
QCoro::Task<> runLaunchPrecheckFix(ProviderContainer& container, LaunchPrecheckError error);
