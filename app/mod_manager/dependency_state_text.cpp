/*
 * Turns the outcome of a dependency check into a localized label, and answers by id whether a mod
 * is among the enabled ones.
 */
#include "mod_manager/dependency_state_text.h"

#include "l10n/app_localizations.h"

QString getDependencyStateText(const ModDependencySatisfiedState& state) {
    using Kind = ModDependencySatisfiedState::Kind;
    // Both the variant and its version may be absent; either way the placeholder is filled with an
    // empty string, so the label still appears without a number.
    const QString version =
        state.variant && state.variant->modInfo.version ? state.variant->modInfo.version->toString() : QString();
    switch (state.kind) {
    case Kind::satisfied: return appText("modManager.dependency.found"_msg).arg(version);
    case Kind::versionWarning: return appText("modManager.dependency.foundLower"_msg).arg(version);
    case Kind::versionInvalid: return appText("modManager.dependency.wrongVersion"_msg).arg(version);
    case Kind::disabled: return appText("modManager.dependency.disabled"_msg).arg(version);
    case Kind::missing: return appText("modManager.dependency.missing"_msg);
    }
    return {};
}

bool isEnabled(const ModInfo& modInfo, const QStringList& enabledModIds) { return enabledModIds.contains(modInfo.id); }
