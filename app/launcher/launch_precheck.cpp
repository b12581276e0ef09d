/*
 * Turns the mod state the application already holds into a list of launch problems and carries out
 * the fix chosen for one of them. Data flows one way: currentLaunchPrecheckInputs takes a snapshot
 * of the state, performLaunchPrecheck derives the problems from that snapshot alone, and
 * runLaunchPrecheckFix later acts on a single problem through the mod manager. The check itself
 * reads no container and waits for nothing, so equal inputs give equal results. A problem carries
 * what its fix needs, except the game version and the mod list, which the fix reads again when it
 * runs.
 */
#include "launcher/launch_precheck.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/logging.h"

std::optional<QString> LaunchPrecheckError::fixActionLabel() const {
    switch (fix) {
        case Fix::forceCompatibility: return appText("launch.precheck.forceCompatibility"_msg);
        case Fix::enableDependency: return appText("launch.precheck.enable"_msg);
        case Fix::none: break;
    }
    return std::nullopt;
}

QList<LaunchPrecheckError> performLaunchPrecheck(const LaunchPrecheckInputs& inputs) {
    QList<LaunchPrecheckError> problems;
    // Enabled mods that are not read yet, or no mods folder, count as nothing to report, so an
    // unfinished state does not hold up a launch.
    if (!inputs.enabledMods || !inputs.hasModsFolder) return problems;
    // Entries for mods that are no longer installed don't count: if only those are enabled, there
    // is nothing to check.
    if (inputs.enabledMods->filterOutMissingMods(inputs.mods).enabledMods.isEmpty()) return problems;

    for (const Mod& mod : inputs.mods) {
        const std::optional<ModVariant> variant = mod.findFirstEnabled();
        if (!variant) continue;
        const auto found = inputs.modCompatibility.constFind(variant->modInfo.zuliId());
        // A variant without a stored check result is passed over, not reported as a problem.
        if (found == inputs.modCompatibility.constEnd()) continue;
        const DependencyCheck& check = *found;
        // This does not end the mod's turn. An incompatible mod with one missing and one disabled
        // dependency gives three entries, in that order.
        if (check.gameCompatibility == GameCompatibility::incompatible) {
            problems.append({appText("launch.precheck.incompatible"_msg)
                                 .arg(variant->modInfo.name.value_or(QString()),
                                      variant->modInfo.gameVersion.value_or(QString()),
                                      inputs.lastStarsectorVersion.value_or(QString())),
                             *variant, LaunchPrecheckError::Fix::forceCompatibility, {}, std::nullopt});
        }
        for (const ModDependencyCheckResult& result : check.dependencyChecks) {
            // Falls back from the dependency's name to its id, then to a general text, so the
            // message has something to show even when both are absent.
            const QString name = result.dependency.name.value_or(
                result.dependency.id.value_or(appText("launch.precheck.unknownDependency"_msg)));
            using Kind = ModDependencySatisfiedState::Kind;
            switch (result.satisfiedAmount.kind) {
                case Kind::missing:
                    problems.append({appText("launch.precheck.missing"_msg).arg(name), *variant,
                                     LaunchPrecheckError::Fix::none, {}, std::nullopt});
                    break;
                // The one dependency state with a fix: the variant to enable travels with the
                // problem, so the fix need not search for a suitable one.
                case Kind::disabled:
                    problems.append({appText("launch.precheck.disabled"_msg).arg(name), *variant,
                                     LaunchPrecheckError::Fix::enableDependency, result.dependency.id.value_or(QString()),
                                     result.satisfiedAmount.variant});
                    break;
                case Kind::versionInvalid:
                    problems.append({appText("launch.precheck.wrongVersion"_msg).arg(name), *variant,
                                     LaunchPrecheckError::Fix::none, {}, std::nullopt});
                    break;
                // A version warning is accepted like a satisfied dependency and adds no row.
                case Kind::versionWarning:
                case Kind::satisfied: break;
            }
        }
    }
    return problems;
}

QCoro::Task<LaunchPrecheckInputs> currentLaunchPrecheckInputs(ProviderContainer& container) {
    auto hold = container.holdWhileRunning();
    LaunchPrecheckInputs inputs;
    const AsyncValue<EnabledMods>& enabled = container.read(ModState::enabledModsFile);
    if (enabled.hasValue()) inputs.enabledMods = *enabled.valueOrNull();
    // These reads happen before the first suspension, so the mods, their compatibility and the
    // version belong to the same moment; only the folder is waited for.
    inputs.mods = container.read(ModState::mods);
    inputs.modCompatibility = container.read(ModState::modCompatibility);
    inputs.lastStarsectorVersion = container.read(appSettings).lastStarsectorVersion;
    auto folderTask = container.future(GameFolderChain::modsFolder);
    const std::optional<QString> modsFolder = co_await folderTask;
    inputs.hasModsFolder = modsFolder.has_value();
    co_return inputs;
}

// The error is taken by value because the coroutine can outlive the caller's copy while it waits.
QCoro::Task<> runLaunchPrecheckFix(ProviderContainer& container, LaunchPrecheckError error) {
    auto hold = container.holdWhileRunning();
    switch (error.fix) {
        case LaunchPrecheckError::Fix::forceCompatibility: {
            const std::optional<QString> version = container.read(appSettings).lastStarsectorVersion;
            // Thrown before the mod manager is asked for anything, so nothing has changed when the
            // caller sees the failure.
            if (!version) throw HalyxException(QStringLiteral("The game's version is not known"));
            auto forcing = container.notifier(modManager).forceChangeModGameVersion(error.modVariant, *version);
            co_await forcing;
            break;
        }
        case LaunchPrecheckError::Fix::enableDependency: {
            const QList<Mod> mods = container.read(ModState::mods);
            // Looks the mod up by id in the current list, which may have changed since the problem
            // was found.
            const auto mod = std::find_if(mods.begin(), mods.end(),
                                          [&error](const Mod& candidate) { return candidate.id() == error.dependencyId; });
            // A dependency that has since disappeared ends the fix without an exception, so the
            // caller goes on as after a completed one.
            if (mod == mods.end() || !error.dependencyVariant) co_return;
            auto enabling = container.notifier(modManager).changeActiveModVariant(*mod, error.dependencyVariant);
            co_await enabling;
            break;
        }
        case LaunchPrecheckError::Fix::none: break;
    }
}
