#pragma once

// What the side panel says about one mod, apart from drawing it: which variants depend on
// it, its dependency lines and the lines of its dependents.

#include "models/dependency_checks.h"
#include "models/mod.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every installed variant, of any mod, with a dependency that this variant fits at least
// with a warning (satisfied, a lower minor version, or only disabled).
QList<ModVariant> calculateDependents(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                      const QStringList& enabledModIds);

enum class SummaryLineTint { none, warning, error };

struct SummaryDependencyLine {
    QString text;
    SummaryLineTint tint = SummaryLineTint::none;
    bool operator==(const SummaryDependencyLine&) const = default;
};

// One line per dependency of the variant: "- " + name and version + its state text, tinted
// by how the installed mods meet it.
QList<SummaryDependencyLine> summaryDependencyLines(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                                    const QStringList& enabledModIds,
                                                    const std::optional<QString>& gameVersion);

// "- " + the dependent's name + " (wants <version>)" when its first dependency on `modId`
// names a version.
QString dependentLine(const Mod& dependent, const QString& modId);

// The dependents split by whether they have an enabled variant, each in list order.
struct SplitDependents {
    QList<Mod> enabled;
    QList<Mod> disabled;
};
SplitDependents splitDependents(const QList<Mod>& dependents);

// A thread of the game's forum; none unless the id is digits, so a version file can only
// ever name a topic.
std::optional<QString> forumThreadAddress(const std::optional<QString>& threadId);

// The versions of all variants in the mod's order, joined with ",  ".
QString summaryVersionsText(const Mod& mod);
