#pragma once

// The one writer of which mods the game loads: it switches a mod to another installed
// variant, enables and disables mods, forces a variant's game version, and repairs the
// enabled set after a change when the user lets it fix dependencies.
//
// A variant is active when its folder's marker is named "mod_info.json"; the other variants
// of an enabled mod have it renamed to "mod_info.json.disabled". A mod disabled as a whole
// has its id out of the game's enabled_mods.json and every variant's marker in place, so the
// game's own launcher lists it as an ordinary disabled mod.

#include "mod_manager/audit_log.h"
#include "mod_manager/mod_variant_core.h"
#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// A change of the enabled mods that could not be made; nothing was changed.
class ModManagerException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

class ModManagerNotifier final : public AsyncNotifier<bool> {
public:
    // Shows the force-game-version dialog for the variant over the application's context.
    // When the user forces, the dialog rewrites the variant's game version, reloads the
    // variants and then awaits `afterForcing`. Completes when the dialog has closed.
    using ForceGameVersionDialog = std::function<QCoro::Task<>(QPointer<QObject> context, ModVariant variant,
                                                               std::function<QCoro::Task<>()> afterForcing)>;

    // `core` does the marker renames (tests give one whose renames fail).
    explicit ModManagerNotifier(std::unique_ptr<ModVariantCore> core = std::make_unique<ModVariantCore>());
    Q_DISABLE_COPY_MOVE(ModManagerNotifier)

    // The value is always true: it only tells that the manager is ready.
    QCoro::Task<bool> build(Ref& ref) override;

    ModVariantCore& variantCore() { return *variantCore_; }

    // Makes `variant` the mod's only active variant (its id added to enabled_mods.json when
    // missing), or with none disables the mod. Every other variant whose marker is in place is
    // disabled. Before anything is renamed it checks that the mods folder exists, that the
    // enabled mods are loaded and that the chosen variant's marker can be restored; when a
    // rename or the enabled_mods.json write fails, the renames already made are undone, so the
    // mod never ends with no active variant or two. Then, when asked, reloads the mod's
    // folders and runs the dependency pass with this mod frozen. Throws ModManagerException
    // for a variant of another mod and for an unmet precondition. `profileName` names the
    // profile whose activation asks for the change, in the audit entries.
    QCoro::Task<> changeActiveModVariant(Mod mod, std::optional<ModVariant> variant, bool notifyWatchers = true,
                                         bool validateDependencies = true,
                                         std::optional<QString> profileName = std::nullopt);

    // The entry of the user interface: when the variant's game version does not match the
    // game's, the force-game-version dialog (when one is set) decides; else a plain switch.
    // Failures are logged and thrown again.
    QCoro::Task<> changeActiveModVariantWithForceModGameVersionDialogIfNeeded(Mod mod,
                                                                              std::optional<ModVariant> variant,
                                                                              bool validateDependencies = true);
    void setForceGameVersionDialog(ForceGameVersionDialog dialog) { forceGameVersionDialog_ = std::move(dialog); }

    // Enables every listed mod that has no enabled variant, at its highest version; the
    // dependency pass runs once, after the last.
    QCoro::Task<> enableMultiple(QList<Mod> mods);
    // Disables every listed mod that has an enabled variant; no dependency pass.
    QCoro::Task<> disableMultiple(QList<Mod> mods);

    // Sets the variant's declared game version in its marker file (keeping the first declared
    // one as "originalGameVersion") and reloads the variant. Only logs when the variant has no
    // marker file; throws when the file cannot be read, understood or written.
    QCoro::Task<> forceChangeModGameVersion(ModVariant variant, QString gameVersion);

    // The CSV text of every installed mod, one row per mod.
    QString allModsAsCsv();

    // Whether the variant declares another game version than the game's. False while the
    // game's version is unknown or the game runs.
    static bool isModGameVersionIncorrect(const std::optional<QString>& gameVersion, bool isGameRunning,
                                          const ModVariant& variant);

    // When the setting allows it: enables installed dependencies that are disabled and
    // disables mods whose dependencies are missing, disabled or of the wrong major version,
    // pass after pass until one changes nothing. Mods in `modsToFreeze` (the user's own
    // change) are never enabled as a dependency, nor disabled for a dependency of the wrong
    // version.
    QCoro::Task<> validateModDependencies(QStringList modsToFreeze = {});

private:
    struct FreshState;
    FreshState readState();
    // Each answers whether it changed anything.
    QCoro::Task<bool> switchVariant(Mod mod, ModVariant variant, std::optional<ModVariant> previouslyEnabled,
                                    std::optional<QString> profileName);
    QCoro::Task<bool> disableWholeMod(Mod mod, std::optional<QString> profileName);
    QCoro::Task<std::optional<QString>> existingModsFolder();
    QCoro::Task<> addAudit(const QString& zuliId, ModAction action, const QString& reason, AuditReason parts);
    QCoro::Task<> recordLastEnabled(const QString& modId);
    // Keeps only the highest of a mod's variants whose markers are in place.
    QCoro::Task<> disableSurplusVariants(Mod mod);

    std::unique_ptr<ModVariantCore> variantCore_;
    ForceGameVersionDialog forceGameVersionDialog_;
};

extern const AsyncNotifierProvider<ModManagerNotifier> modManager;
