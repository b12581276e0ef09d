/*
 * Turns a mod variant and the state of its dependencies into display strings, working from the
 * arguments alone.
 */
#include "dashboard/mod_summary_lines.h"

#include "l10n/app_localizations.h"
#include "mod_manager/dependency_state_text.h"

QString modSummaryName(const ModVariant& variant) {
    return variant.modInfo.name.value_or(appText("dashboard.noName"_msg));
}

QString modSummaryIdLine(const ModVariant& variant) {
    return variant.modInfo.id + QStringLiteral(" • ") +
           (variant.modInfo.version ? variant.modInfo.version->toString() : QString());
}

QList<ModSummaryDependencyLine> modSummaryDependencyLines(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                                          const QStringList& enabledModIds,
                                                          const std::optional<QString>& gameVersion) {
    QList<ModSummaryDependencyLine> lines;
    for (const Dependency& dependency : variant.modInfo.dependencies) {
        const ModDependencySatisfiedState state = isSatisfiedByAny(dependency, allVariants, enabledModIds, gameVersion);
        // With neither name nor id this is empty, and the line starts with the space that follows
        // it.
        const QString name = dependency.name.value_or(dependency.id.value_or(QString()));
        // The space belongs to the version, so a dependency without one gets a single space before
        // the state's text: "Lib 1.2 " against "Lib ".
        const QString version = dependency.version ? dependency.version->toString() + QLatin1Char(' ') : QString();
        lines.append({name + QLatin1Char(' ') + version + getDependencyStateText(state), state.kind});
    }
    return lines;
}
