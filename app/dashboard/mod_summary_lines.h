#pragma once

// The texts of a mod's hover card, without widgets.

#include "models/dependency_checks.h"
#include "models/mod_variant.h"

#include <QList>
#include <QString>

// The name, or "(no name)".
QString modSummaryName(const ModVariant& variant);
// The id, " • " and the version's text (nothing after the separator without a version).
QString modSummaryIdLine(const ModVariant& variant);

struct ModSummaryDependencyLine {
    QString text;
    ModDependencySatisfiedState::Kind state = ModDependencySatisfiedState::Kind::missing;
};
// Per dependency: its name (else id), a space, its version and a space when it names one, and
// the state's text, judged over every installed variant, the enabled ids and the game version.
QList<ModSummaryDependencyLine> modSummaryDependencyLines(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                                          const QStringList& enabledModIds,
                                                          const std::optional<QString>& gameVersion);
