/*
 * Works out the side panel's dependency facts and texts for a mod. One direction finds the
 * variants that depend on a given one; the other describes, line by line, how the installed mods
 * meet a variant's own dependencies. Both judge a dependency by its ModDependencySatisfiedState
 * kind, which also sets the tint of a line. The remaining helpers format or split what the panel
 * shows, and all of them work from their arguments alone.
 */
#include "mod_manager/mod_summary.h"

#include "l10n/app_localizations.h"
#include "mod_manager/dependency_state_text.h"
#include "utils/constants.h"

#include <QSet>

namespace {

QString nameOrNoName(const std::optional<ModVariant>& variant) {
    if (variant && variant->modInfo.name) return *variant->modInfo.name;
    return appText("modSummary.noName"_msg);
}

}  // namespace

QList<ModVariant> calculateDependents(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                      const QStringList& enabledModIds) {
    using Kind = ModDependencySatisfiedState::Kind;
    const QSet<QString> enabled(enabledModIds.cbegin(), enabledModIds.cend());
    QList<ModVariant> dependents;
    for (const ModVariant& candidate : allVariants) {
        for (const Dependency& dependency : candidate.modInfo.dependencies) {
            // A dependency on the same id that does not fit is passed over without ending the
            // search, as a later one of the same candidate may still fit.
            if (dependency.id != variant.modInfo.id) continue;
            const Kind kind = isSatisfiedBy(dependency, variant, enabled).kind;
            if (kind == Kind::satisfied || kind == Kind::versionWarning || kind == Kind::disabled) {
                dependents.append(candidate);
                // Stopping at the first fit lists a candidate once, even if it names the mod
                // twice.
                break;
            }
        }
    }
    return dependents;
}

QList<SummaryDependencyLine> summaryDependencyLines(const ModVariant& variant, const QList<ModVariant>& allVariants,
                                                    const QStringList& enabledModIds,
                                                    const std::optional<QString>& gameVersion) {
    using Kind = ModDependencySatisfiedState::Kind;
    // Built once before the loop, so all dependencies are checked against the same index.
    const InstalledModsIndex installed(allVariants, enabledModIds);
    QList<SummaryDependencyLine> lines;
    for (const Dependency& dependency : variant.modInfo.dependencies) {
        const ModDependencySatisfiedState state = isSatisfiedByAny(dependency, installed, gameVersion);
        SummaryDependencyLine line{QStringLiteral("- ") + dependency.formattedNameVersion() + QLatin1Char(' ') +
                                   getDependencyStateText(state)};
        switch (state.kind) {
        case Kind::satisfied: break;
        case Kind::versionWarning:
        case Kind::disabled: line.tint = SummaryLineTint::warning; break;
        case Kind::versionInvalid:
        case Kind::missing: line.tint = SummaryLineTint::error; break;
        }
        lines.append(std::move(line));
    }
    return lines;
}

QString dependentLine(const Mod& dependent, const QString& modId) {
    const std::optional<ModVariant> shown = dependent.findFirstEnabledOrHighestVersion();
    QString line = QStringLiteral("- ") + nameOrNoName(shown);
    if (!shown) return line;
    for (const Dependency& dependency : shown->modInfo.dependencies) {
        if (dependency.id != modId) continue;
        if (dependency.version) line += appText("modSummary.wants"_msg).arg(dependency.version->toString());
        // The first dependency on the mod decides, even when it names no version; a later
        // duplicate is not consulted.
        break;
    }
    return line;
}

SplitDependents splitDependents(const QList<Mod>& dependents) {
    SplitDependents split;
    // The conditional yields a reference to one of the two lists, so append changes the list
    // inside split.
    for (const Mod& mod : dependents) (mod.findFirstEnabled() ? split.enabled : split.disabled).append(mod);
    return split;
}

std::optional<QString> forumThreadAddress(const std::optional<QString>& threadId) {
    if (!threadId) return std::nullopt;
    const QString id = threadId->trimmed();
    if (id.isEmpty()) return std::nullopt;
    for (const QChar c : id) {
        // The explicit range admits ASCII digits only, whereas QChar::isDigit would also accept
        // digits of other scripts. " 123 " passes as "123"; "12a" gives none.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    return Constants::forumTopicUrl(id);
}

QString summaryVersionsText(const Mod& mod) {
    QStringList versions;
    for (const ModVariant& variant : mod.modVariants()) {
        // A variant without a version still takes its place as an empty text: 1.0, none and 2.0
        // read "1.0,  ,  2.0".
        versions.append(variant.modInfo.version ? variant.modInfo.version->toString() : QString());
    }
    return versions.join(QStringLiteral(",  "));
}
