#pragma once

// The short texts shown beside a dependency for its state.

#include "models/dependency_checks.h"
#include "models/mod_info.h"

#include <QString>
#include <QStringList>

// "(found 1.2)", "(found: 1.2)" for a lower minor version, "(wrong version: 1.2)",
// "(disabled: 1.2)", "(missing)", in the active language.
QString getDependencyStateText(const ModDependencySatisfiedState& state);

// The enabled ids list the mod's id.
bool isEnabled(const ModInfo& modInfo, const QStringList& enabledModIds);
