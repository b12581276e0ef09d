/*
 * Runs a fixed list of checks over one mod variant and gathers the issues they report. A check is
 * a plain function that returns an issue or none, so adding one to the list in modDataChecks is
 * enough for checkModDataIssues to run it.
 */
#include "mod_manager/mod_data_issues.h"

#include "l10n/app_localizations.h"

#include <functional>
#include <optional>

namespace {

// The Version Checker file and mod_info.json disagree; versions are compared again from their
// text so that "1.2.0" and "1.2" count as the same.
std::optional<ModDataIssue> checkVersionCheckerVersionMatchesModInfo(const ModVariant& variant) {
    const std::optional<Version> checkerVersion = variant.versionCheckerVersion();
    const std::optional<Version>& modInfoVersion = variant.modInfo.version;
    // With only one of the two versions known there is nothing to compare, so no issue is raised.
    if (!checkerVersion || !modInfoVersion) return std::nullopt;
    const QString checkerText = checkerVersion->toString();
    const QString modInfoText = modInfoVersion->toString();
    if (Version::parse(checkerText).equalsSymbolic(Version::parse(modInfoText))) return std::nullopt;
    return ModDataIssue{
        appText("modDataIssues.versionMismatch.title"_msg).arg(checkerText, modInfoText),
        appText("modDataIssues.versionMismatch.description"_msg).arg(checkerText),
    };
}

using ModDataCheck = std::function<std::optional<ModDataIssue>(const ModVariant&)>;

const QList<ModDataCheck>& modDataChecks() {
    // Built once, on first use; its order is the order of the returned issues.
    static const QList<ModDataCheck> checks{checkVersionCheckerVersionMatchesModInfo};
    return checks;
}

}  // namespace

QList<ModDataIssue> checkModDataIssues(const ModVariant& variant) {
    QList<ModDataIssue> issues;
    for (const ModDataCheck& check : modDataChecks()) {
        if (std::optional<ModDataIssue> issue = check(variant)) issues.append(std::move(*issue));
    }
    return issues;
}
