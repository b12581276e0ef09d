/*
 * Switches which variant of a mod is active by renaming mod_info.json markers and editing
 * enabled_mods.json, and writes audit entries for the variants it switches. changeActiveModVariant
 * is the centre: it hands over to switchVariant or disableWholeMod, then reloads the variants and
 * may run validateModDependencies, which calls back into it with validation off. The renames come
 * before the edit of enabled_mods.json and are undone when that edit fails. The bulk methods and
 * the dialog path all end in the same switch.
 */
#include "mod_manager/mod_manager_notifier.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_list.h"
#include "halyx/settings/settings.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_info_game_version.h"
#include "mod_manager/mod_list_export.h"
#include "models/dependency_checks.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_path.h"
#include "utils/files/file_system_exception.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QString versionText(const std::optional<Version>& version) {
    return version ? version->toString() : QStringLiteral("null");
}

// The version a user knows the variant by: its version checker's, else its mod_info.json's.
QString displayedVersion(const ModVariant& variant) {
    const std::optional<Version> checker = variant.versionCheckerVersion();
    return checker ? checker->toString() : versionText(variant.modInfo.version);
}

// The parts of a reason text, with the name the mod had at the time.
AuditReason auditReason(AuditReason::Kind kind, const ModVariant& variant, QString version,
                        std::optional<QString> fromVersion, std::optional<QString> profileName) {
    return AuditReason{.kind = kind,
                       .modId = variant.modInfo.id,
                       .modName = variant.modInfo.name,
                       .version = std::move(version),
                       .fromVersion = std::move(fromVersion),
                       .profile = std::move(profileName)};
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString markerPath(const QString& folder, const char* name) { return QDir(folder).filePath(QLatin1String(name)); }

bool pathTaken(const QString& path) {
    const QFileInfo info(path);
    // A link that leads nowhere fails exists() but still occupies the name, so it counts as taken.
    return info.exists() || info.isSymLink();
}

bool sameFolder(const QString& a, const QString& b) { return normalizePath(a) == normalizePath(b); }

// Whether the game's enabled_mods.json lists the mod now. The file decides, not the held copy,
// which is empty for a moment after a start and lags behind edits by the game's launcher;
// only when the file cannot be read does the held copy answer.
bool isListedInGame(const std::optional<QString>& modsFolder, const QString& modId,
                    const std::optional<EnabledMods>& held) {
    if (modsFolder) {
        const QString file = EnabledModsNotifier::enabledModsFile(*modsFolder);
        // A missing file means that nothing is listed, and the held copy is not asked. Only a file
        // that exists but cannot be read falls through to it, as does an unknown mods folder.
        if (!QFileInfo::exists(file)) return false;
        try {
            return EnabledModsNotifier::readEnabledModsFile(file).enabledMods.contains(modId);
        } catch (...) {
            Fimber::w(QStringLiteral("Could not read ") + file + QStringLiteral("; going by the last content read."),
                      std::current_exception());
        }
    }
    return held && held->enabledMods.contains(modId);
}

// Any marker form is left in the folder, so there is something to restore.
bool hasAnyDisabledMarker(const QString& folder) {
    // Markers that cannot be written count too, which lets disableWholeMod warn about such a
    // folder instead of passing over it.
    for (const char* name : ModVariantCore::disabledMarkers) {
        if (pathTaken(markerPath(folder, name))) return true;
    }
    return false;
}

}  // namespace

// What the state says now: the game's enabled mods (none until loaded) and the installed
// variants.
struct ModManagerNotifier::FreshState {
    // None means not loaded, which differs from an empty list. enabledIds() gives an empty list
    // for both, so the methods that act on the list test this field first.
    std::optional<EnabledMods> enabledMods;
    QList<ModVariant> variants;

    QStringList enabledIds() const { return enabledMods ? enabledMods->enabledMods : QStringList(); }
    QList<Mod> mods() const { return getModsFromVariants(variants, enabledIds()); }

    // The mod's variants as the caller's record lists them, then any the state knows besides,
    // one per folder.
    QList<ModVariant> variantsOf(const Mod& mod, const std::optional<ModVariant>& extra = std::nullopt) const {
        // The first record of a folder wins: the caller's records come before the state's, and
        // extra is added only when neither knows its folder. Two copies of one version in
        // different folders are both kept.
        QList<ModVariant> all;
        const auto add = [&all](const ModVariant& variant) {
            for (const ModVariant& known : all) {
                if (sameFolder(known.modFolder, variant.modFolder)) return;
            }
            all.append(variant);
        };
        for (const ModVariant& variant : mod.modVariants()) add(variant);
        for (const ModVariant& variant : variants) {
            if (variant.modInfo.id == mod.id()) add(variant);
        }
        if (extra) add(*extra);
        return all;
    }
};

ModManagerNotifier::ModManagerNotifier(std::unique_ptr<ModVariantCore> core) : variantCore_(std::move(core)) {}

// The value is a constant; the notifier is used for its methods.
QCoro::Task<bool> ModManagerNotifier::build(Ref&) { co_return true; }

ModManagerNotifier::FreshState ModManagerNotifier::readState() {
    FreshState state;
    state.enabledMods = container().read(ModState::enabledModsFile).optionalValue();
    const auto& variants = container().read(ModState::modVariants);
    // Until the variants are loaded the list stays empty, and variantsOf then rests on the
    // caller's records alone.
    if (variants.hasValue()) state.variants = *variants.valueOrNull();
    return state;
}

QCoro::Task<std::optional<QString>> ModManagerNotifier::existingModsFolder() {
    auto reading = container().future(GameFolderChain::modsFolder);
    const std::optional<QString> folder = co_await reading;
    co_return folder;
}

QCoro::Task<> ModManagerNotifier::addAudit(const QString& zuliId, ModAction action, const QString& reason,
                                           AuditReason parts) {
    auto adding = container().notifier(modAudit).addAuditEntry(zuliId, action, reason, std::move(parts));
    co_await adding;
}

QCoro::Task<> ModManagerNotifier::recordLastEnabled(const QString& modId) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    try {
        auto updating =
            container().notifier(ModState::modsMetadata).updateModBaseMetadata(modId, [now](const ModMetadata& m) {
                // Changes a copy, so the other metadata fields pass through as they were.
                ModMetadata changed = m;
                changed.lastEnabled = now;
                return changed;
            });
        co_await updating;
    } catch (...) {
        // Logged by the store; the switch itself stands.
    }
}

// Makes the given variant the mod's active one, or disables the whole mod when there is none. The
// parameters are taken by value because the coroutine keeps using them after it has been
// suspended, when a caller's temporaries may be gone.
QCoro::Task<> ModManagerNotifier::changeActiveModVariant(Mod mod, std::optional<ModVariant> variant,
                                                         bool notifyWatchers, bool validateDependencies,
                                                         std::optional<QString> profileName) {
    const std::optional<ModVariant> previouslyEnabled = mod.findFirstEnabled();
    if (!variant) {
        Fimber::i(QStringLiteral("Disabling ") + mod.id() + QStringLiteral("."));
    } else {
        Fimber::i(QStringLiteral("Changing active variant of ") + mod.id() + QStringLiteral(" to ") +
                  variant->zuliId() + QStringLiteral(". (current: ") +
                  (previouslyEnabled ? previouslyEnabled->zuliId() : QStringLiteral("null")) + QStringLiteral(")."));
        // Refused before any file is touched; otherwise one mod's id would be listed for another
        // mod's folder.
        if (variant->modInfo.id != mod.id()) {
            const QString message = QStringLiteral("Mod variant ") + variant->zuliId() +
                                    QStringLiteral(" does not belong to mod ") + mod.id() + QLatin1Char('.');
            Fimber::e(message);
            throw ModManagerException(message);
        }
    }

    bool changed = false;
    if (variant) {
        auto switching = switchVariant(mod, *variant, previouslyEnabled, profileName);
        changed = co_await switching;
    } else {
        auto disabling = disableWholeMod(mod, profileName);
        changed = co_await disabling;
    }
    // Nothing to do: no reload, no dependency pass.
    if (!changed) co_return;

    if (notifyWatchers) {
        // All of the mod's variants are reloaded, not just the chosen one, because the switch may
        // have renamed markers in the other folders too.
        const QList<ModVariant> reloaded = readState().variantsOf(mod, variant);
        auto reloading = container().notifier(ModState::modVariants).reloadModVariants(reloaded);
        co_await reloading;
    }
    if (validateDependencies) {
        // Passing the mod as frozen protects the choice just made. When B is disabled while an
        // enabled A needs it, the validation does not turn B back on but disables A.
        auto validating = validateModDependencies(QStringList{mod.id()});
        co_await validating;
    }
}

// Brings the folders and enabled_mods.json to the state where only this variant has the active
// marker and its mod is listed. Returns false when that already holds, and the caller then skips
// the reload and the dependency pass. All renames are worked out before the first one is made, so
// a throw up to that point leaves the disk as it was.
QCoro::Task<bool> ModManagerNotifier::switchVariant(Mod mod, ModVariant variant,
                                                    std::optional<ModVariant> previouslyEnabled,
                                                    std::optional<QString> profileName) {
    auto folderReading = existingModsFolder();
    const std::optional<QString> modsFolder = co_await folderReading;

    // From here to the renames nothing waits, so no other change can come in between.
    const FreshState state = readState();
    const bool listed = isListedInGame(modsFolder, mod.id(), state.enabledMods);
    const bool variantInPlace = ModVariantCore::hasActiveMarker(variant.modFolder);
    QList<ModVariant> othersInPlace;
    for (const ModVariant& other : state.variantsOf(mod, variant)) {
        // Without this the chosen variant would be counted among its own rivals and be disabled.
        if (sameFolder(other.modFolder, variant.modFolder)) continue;
        if (ModVariantCore::hasActiveMarker(other.modFolder)) othersInPlace.append(other);
    }
    // All three conditions are needed. With 1.2 active and listed but 1.1 active as well, there is
    // still work: 1.1 has to be renamed away.
    if (variantInPlace && listed && othersInPlace.isEmpty()) {
        Fimber::i(QStringLiteral("Variant ") + variant.zuliId() + QStringLiteral(" is already enabled."));
        co_return false;
    }

    // Tested only once there is work to do, so a variant that is already enabled does not fail
    // over a missing folder or a list that is not loaded.
    if (!modsFolder || !QFileInfo(*modsFolder).isDir()) {
        throw ModManagerException(QStringLiteral("Mods folder does not exist: ") +
                                  modsFolder.value_or(QStringLiteral("null")));
    }
    if (!state.enabledMods) {
        throw ModManagerException(appText("modManager.enabledModsUnreadable.enable"_msg)
                                      .arg(variant.zuliId(), EnabledModsNotifier::enabledModsFile(*modsFolder)));
    }
    QList<ModVariantCore::MarkerRename> renames;
    for (const ModVariant& other : othersInPlace) {
        const QString target = markerPath(other.modFolder, ModVariantCore::disabledMarker);
        // A disabled marker may already lie beside the active one. The whole switch stops here,
        // before any rename, instead of renaming onto it.
        if (pathTaken(target)) {
            throw ModManagerException(QStringLiteral("Cannot disable ") + other.zuliId() + QStringLiteral(": '") +
                                      target + QStringLiteral("' already exists."));
        }
        Fimber::i(QStringLiteral("Disabling variant '") + other.zuliId() +
                  QStringLiteral("' (Set mod_info.json to disabled? true. Set enabled_mods to disabled? false.)"));
        renames.append({markerPath(other.modFolder, ModVariantCore::activeMarker), target, other.zuliId()});
    }
    if (!variantInPlace) {
        const std::optional<QString> disabled = ModVariantCore::firstWritableDisabledMarker(variant.modFolder);
        if (!disabled) {
            throw ModManagerException(QStringLiteral("No writable disabled mod_info.json to restore for ") +
                                      variant.zuliId() + QStringLiteral(" in '") + variant.modFolder +
                                      QStringLiteral("'."));
        }
        renames.append({*disabled, markerPath(variant.modFolder, ModVariantCore::activeMarker), variant.zuliId()});
    }

    Fimber::i(QStringLiteral("Enabling variant ") + variant.zuliId() +
              QStringLiteral(" (also in vanilla launcher: true)"));
    // If this throws, enabled_mods.json has not been touched yet.
    variantCore_->applyRenames(renames);
    // Moving a listed mod from 1.1 to 1.2 changes only the markers; the list holds mod ids, so it
    // needs no edit.
    if (!listed) {
        std::exception_ptr failure;
        try {
            auto enabling = container().notifier(ModState::enabledModsFile).enableMod(mod.id());
            co_await enabling;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Fimber::e(QStringLiteral("Could not add ") + mod.id() +
                          QStringLiteral(" to enabled_mods.json; undoing the renames."),
                      failure);
            // Puts the markers back so that they agree with the unchanged list; otherwise the
            // variant switched from would stay disabled although the switch has failed.
            variantCore_->rollBackRenames(renames);
            std::rethrow_exception(failure);
        }
    }

    const QString keptVersion = versionText(variant.modInfo.version);
    for (const ModVariant& other : othersInPlace) {
        // The entry is filed under the variant that was disabled, while its parts describe the one
        // that was switched to.
        auto auditing = addAudit(
            other.zuliId(), ModAction::disable,
            QStringLiteral("Changed ") + mod.id() + QStringLiteral(" to ") + keptVersion + QStringLiteral(", so ") +
                displayedVersion(other) + QStringLiteral(" has to be disabled."),
            auditReason(AuditReason::Kind::changedAway, variant, keptVersion, displayedVersion(other), profileName));
        co_await auditing;
        Fimber::i(QStringLiteral("Disabling '") + other.zuliId() + QStringLiteral("': success."));
    }
    // When the variant was already active and listed, only rivals were disabled. It then gets no
    // enable entry, and its last-enabled time stays as it was.
    if (!(variantInPlace && listed)) {
        // Comes from the caller's record of the mod, not from the markers found on disk. With 1.1
        // enabled before, the text ends "to version 1.2 from 1.1."; with nothing enabled it ends
        // "from disabled."
        const std::optional<QString> from =
            previouslyEnabled ? std::optional(displayedVersion(*previouslyEnabled)) : std::nullopt;
        auto auditing = addAudit(
            variant.zuliId(), ModAction::enable,
            QStringLiteral("You changed ") + mod.id() + QStringLiteral(" to version ") + displayedVersion(variant) +
                QStringLiteral(" from ") + from.value_or(QStringLiteral("disabled")) + QLatin1Char('.'),
            auditReason(AuditReason::Kind::changed, variant, displayedVersion(variant), from, profileName));
        co_await auditing;
        auto recording = recordLastEnabled(mod.id());
        co_await recording;
        Fimber::i(QStringLiteral("Enabling ") + variant.zuliId() + QStringLiteral(": success."));
    } else {
        Fimber::i(QStringLiteral("Variant ") + variant.zuliId() + QStringLiteral(" is already enabled."));
    }
    co_return true;
}

// Takes the mod off the game's list and gives its hidden folders their active marker back, so the
// list alone keeps the mod off. With 1.2 active and listed and 1.1 hidden, 1.1 is renamed back,
// 1.2 keeps its marker, the id leaves enabled_mods.json, and 1.2 alone gets an audit entry.
// Returns false when there was nothing to do.
QCoro::Task<bool> ModManagerNotifier::disableWholeMod(Mod mod, std::optional<QString> profileName) {
    auto folderReading = existingModsFolder();
    const std::optional<QString> modsFolder = co_await folderReading;

    const FreshState state = readState();
    const bool listed = isListedInGame(modsFolder, mod.id(), state.enabledMods);
    QList<ModVariant> inPlace;
    QList<ModVariant> toRestore;
    for (const ModVariant& variant : state.variantsOf(mod)) {
        // A folder with neither kind of marker ends up in neither list and is left alone.
        if (ModVariantCore::hasActiveMarker(variant.modFolder)) {
            inPlace.append(variant);
        } else if (hasAnyDisabledMarker(variant.modFolder)) {
            toRestore.append(variant);
        }
    }
    // A mod that is not listed can still have hidden variants, and their markers are then restored
    // without an edit of enabled_mods.json or an audit entry.
    if (!listed && toRestore.isEmpty()) {
        Fimber::i(QStringLiteral("Went to disable the mod but no variants were active, nothing to do! ") +
                  mod.toString());
        co_return false;
    }
    if (!modsFolder || !QFileInfo(*modsFolder).isDir()) {
        throw ModManagerException(QStringLiteral("Mods folder does not exist: ") +
                                  modsFolder.value_or(QStringLiteral("null")));
    }
    if (!state.enabledMods) {
        throw ModManagerException(appText("modManager.enabledModsUnreadable.disable"_msg)
                                      .arg(mod.id(), EnabledModsNotifier::enabledModsFile(*modsFolder)));
    }

    // Every marker back in place, so the game's own launcher lists the mod as disabled.
    QList<ModVariantCore::MarkerRename> renames;
    for (const ModVariant& variant : toRestore) {
        const std::optional<QString> disabled = ModVariantCore::firstWritableDisabledMarker(variant.modFolder);
        // Unlike in switchVariant, this is no reason to stop: the mod can be taken off the list
        // without this folder's marker.
        if (!disabled) {
            Fimber::w(QStringLiteral("No writable disabled mod_info.json to restore for ") + variant.zuliId() +
                      QStringLiteral("; it stays hidden from the game's launcher."));
            continue;
        }
        renames.append({*disabled, markerPath(variant.modFolder, ModVariantCore::activeMarker), variant.zuliId()});
    }
    for (const ModVariant& variant : inPlace) {
        Fimber::i(QStringLiteral("Disabling variant '") + variant.zuliId() +
                  QStringLiteral("' (Set mod_info.json to disabled? false. Set enabled_mods to disabled? true.)"));
    }
    // Runs before the list is edited, so a failure here leaves the mod listed and
    // enabled_mods.json unchanged.
    variantCore_->applyRenames(renames);
    if (listed) {
        std::exception_ptr failure;
        try {
            auto disabling = container().notifier(ModState::enabledModsFile).disableMod(mod.id());
            co_await disabling;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Fimber::e(QStringLiteral("Could not remove ") + mod.id() +
                          QStringLiteral(" from enabled_mods.json; undoing the renames."),
                      failure);
            // The mod is still listed at this point. Leaving the restored markers in place would
            // give a listed mod several active variants.
            variantCore_->rollBackRenames(renames);
            std::rethrow_exception(failure);
        }
        // Only variants that the game loaded were enabled before.
        for (const ModVariant& variant : inPlace) {
            auto auditing = addAudit(variant.zuliId(), ModAction::disable,
                                     QStringLiteral("You disabled ") + mod.id() + QStringLiteral(" (") +
                                         versionText(variant.modInfo.version) + QStringLiteral(" was enabled before)."),
                                     auditReason(AuditReason::Kind::disabled, variant,
                                                 versionText(variant.modInfo.version), std::nullopt, profileName));
            co_await auditing;
            Fimber::i(QStringLiteral("Disabling '") + variant.zuliId() + QStringLiteral("': success."));
        }
    }
    co_return true;
}

// The entry point for switches that may first have to ask about the declared game version. A
// failure on either path is logged and thrown on to the caller.
QCoro::Task<> ModManagerNotifier::changeActiveModVariantWithForceModGameVersionDialogIfNeeded(
    Mod mod, std::optional<ModVariant> variant, bool validateDependencies) {
    std::exception_ptr failure;
    try {
        const std::optional<QString> gameVersion = container().read(appSettings).lastStarsectorVersion;
        const AsyncValue<bool>& running = container().read(ModState::isGameRunning);
        // An unknown state counts as not running.
        const bool isGameRunning = running.hasValue() && *running.valueOrNull();
        // Disabling never asks, as it has no variant. Without a dialog function the switch goes
        // ahead directly, even on a mismatch.
        if (variant && forceGameVersionDialog_ && isModGameVersionIncorrect(gameVersion, isGameRunning, *variant)) {
            const QPointer<QObject> context = container().read(AppState::appContext);
            // The dialog's switch always runs the dependency pass.
            auto afterForcing = [this, mod, variant]() { return changeActiveModVariant(mod, variant); };
            // The switch is left to the dialog, which receives it as a callback; the callback
            // holds its own copies of the mod and the variant. Nothing is switched here if it is
            // not called.
            auto showing = forceGameVersionDialog_(context, *variant, afterForcing);
            co_await showing;
        } else {
            auto changing = changeActiveModVariant(mod, variant, true, validateDependencies);
            co_await changing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::e(QStringLiteral("Error while changing mod variant"), failure);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> ModManagerNotifier::enableMultiple(QList<Mod> mods) {
    QList<Mod> kept;
    for (const Mod& mod : mods) {
        // A mod that already has an enabled variant keeps it, even when a higher version is
        // installed.
        if (!mod.findFirstEnabled()) kept.append(mod);
    }
    if (kept.isEmpty()) co_return;
    Fimber::d(QStringLiteral("Enabling ") + QString::number(kept.size()) + QStringLiteral(" mods..."));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // Only the last switch asks for the dependency pass, so that three mods cause one pass
        // instead of three. By then the earlier ones are already enabled and are checked with it.
        const bool last = i == kept.size() - 1;
        auto enabling =
            changeActiveModVariantWithForceModGameVersionDialogIfNeeded(kept[i], kept[i].findHighestVersion(), last);
        // An exception ends the loop: the mods before it stay enabled, and those after it are not
        // tried.
        co_await enabling;
    }
}

QCoro::Task<> ModManagerNotifier::disableMultiple(QList<Mod> mods) {
    QList<Mod> kept;
    for (const Mod& mod : mods) {
        if (mod.findFirstEnabled()) kept.append(mod);
    }
    if (kept.isEmpty()) co_return;
    Fimber::d(QStringLiteral("Disabling ") + QString::number(kept.size()) + QStringLiteral(" mods..."));
    for (const Mod& mod : kept) {
        // Asks for no dependency pass, so mods that need the disabled ones are not touched by this
        // method. Each mod is still followed by its own reload.
        auto disabling = changeActiveModVariant(mod, std::nullopt, true, false);
        co_await disabling;
    }
}

// Decides whether the dialog is worth showing. An unknown game version or a running game gives
// false, so the switch then goes ahead without asking.
bool ModManagerNotifier::isModGameVersionIncorrect(const std::optional<QString>& gameVersion, bool isGameRunning,
                                                   const ModVariant& variant) {
    if (!gameVersion || isGameRunning) return false;
    // A variant that declares no game version is compared as 0.0.0 and so counts as incorrect
    // against an ordinary game version.
    const Version declared = Version::parse(variant.modInfo.gameVersion.value_or(QStringLiteral("0.0.0")), true);
    return !declared.equalsSymbolic(Version::parse(*gameVersion, true));
}

// Rewrites the declared game version in the variant's mod_info.json and reloads that variant. A
// missing file is only logged, whereas a file that is write-protected or cannot be edited throws;
// in those cases the file is not written.
QCoro::Task<> ModManagerNotifier::forceChangeModGameVersion(ModVariant variant, QString gameVersion) {
    const std::optional<QString> file = variant.modInfoFile();
    if (!file || !QFileInfo(*file).isFile()) {
        Fimber::e(QStringLiteral("Mod info file not found for ") + variant.zuliId());
        co_return;
    }
    // Replacing the file through a temporary one would get past a write protection.
    if (!isWritable(*file)) throw FileSystemException(QStringLiteral("The mod info file is not writable."), *file);
    const QByteArray original = readAllBytes(*file);
    // The declared version is handed over as the original, but it is written only when the file
    // has none yet. Forcing 0.95 to 0.96 stores 0.95 as the original; forcing that to 0.97 later
    // passes 0.96, and the stored 0.95 stays.
    const std::optional<QByteArray> edited =
        modInfoTextWithForcedGameVersion(original, gameVersion, variant.modInfo.gameVersion);
    // Left as it is rather than broken.
    if (!edited)
        throw FileSystemException(QStringLiteral("The mod info file cannot be rewritten so that it reads back."),
                                  *file);
    writeFileAtomically(*file, *edited);
    Fimber::i(QStringLiteral("Forced game version of ") + variant.zuliId() + QStringLiteral(" to ") + gameVersion +
              QLatin1Char('.'));
    auto reloading = container().notifier(ModState::modVariants).reloadModVariants(QList<ModVariant>{variant});
    co_await reloading;
}

// Leaves a mod with several enabled variants with only its highest enabled version. This takes
// marker renames alone, as the mod itself stays in enabled_mods.json.
QCoro::Task<> ModManagerNotifier::disableSurplusVariants(Mod mod) {
    const std::optional<ModVariant> kept = mod.findHighestEnabledVersion();
    if (!kept) co_return;
    for (const ModVariant& variant : mod.enabledVariants()) {
        // Both parts are compared because two copies of one version share the id and differ only
        // in their folder; exactly one of them is to stay.
        if (variant.zuliId() == kept->zuliId() && sameFolder(variant.modFolder, kept->modFolder)) continue;
        Fimber::i(QStringLiteral("Found multiple enabled versions for mod ") + mod.id() +
                  QStringLiteral(". Disabling ") + variant.zuliId());
        try {
            const QString target = markerPath(variant.modFolder, ModVariantCore::disabledMarker);
            if (pathTaken(target)) {
                throw ModManagerException(QStringLiteral("Cannot disable ") + variant.zuliId() + QStringLiteral(": '") +
                                          target + QStringLiteral("' already exists."));
            }
            variantCore_->applyRenames(
                {{markerPath(variant.modFolder, ModVariantCore::activeMarker), target, variant.zuliId()}});
        } catch (...) {
            const LoggedError error(std::current_exception());
            Fimber::e(QStringLiteral("Error disabling mod variant: ") + error.text(), error);
            // One folder that cannot be changed does not keep the others from being disabled, and
            // it gets no audit entry.
            continue;
        }
        auto auditing = addAudit(variant.zuliId(), ModAction::disable,
                                 QStringLiteral("When validating ") + mod.id() +
                                     QStringLiteral(", found multiple enabled versions. Only keeping ") +
                                     versionText(kept->modInfo.version) + QStringLiteral(" enabled."),
                                 auditReason(AuditReason::Kind::keptHighest, *kept, versionText(kept->modInfo.version),
                                             std::nullopt, std::nullopt));
        co_await auditing;
    }
}

// Enables disabled dependencies, and disables mods whose dependencies cannot be met, in passes
// until one changes nothing. One pass is not enough because a change can break a mod already
// looked at. Say A needs B, B needs a missing C, and A comes first: pass one finds A in order and
// disables B, pass two disables A because B is now off and frozen, and pass three changes nothing
// and ends.
QCoro::Task<> ModManagerNotifier::validateModDependencies(QStringList modsToFreeze) {
    if (!container().read(appSettings).autoEnableAndDisableDependencies) {
        Fimber::d(QStringLiteral("Auto dependency validation is disabled."));
        co_return;
    }
    // Holds the mods passed in and those acted on below. A frozen mod is not enabled as a
    // dependency, nor disabled over an invalid version, but it is still disabled when a dependency
    // is missing or stays disabled.
    QStringList frozen = modsToFreeze;
    const auto freeze = [&frozen](const QString& id) {
        if (!frozen.contains(id)) frozen.append(id);
    };
    const AsyncValue<std::optional<QString>>& versionValue = container().read(GameFolderChain::starsectorVersion);
    const std::optional<QString> gameVersion = versionValue.hasValue() ? *versionValue.valueOrNull() : std::nullopt;
    // Each mod is enabled as a dependency, and disabled, at most once per validation: a
    // change that did not take cannot make the passes go round for ever.
    QSet<QString> enabledHere;
    QSet<QString> disabledHere;

    while (true) {
        // Read anew for each pass. Within a pass the snapshot stays as it is, so the effect of a
        // change shows only in the next one.
        const FreshState state = readState();
        // Without the loaded list every mod would look disabled, so the validation ends instead of
        // judging by it.
        if (!state.enabledMods) co_return;
        const QStringList enabledIds = state.enabledIds();
        const QList<Mod> mods = state.mods();
        int changes = 0;
        for (const Mod& mod : mods) {
            if (!mod.isEnabledInGame()) continue;
            // Surplus variants go first.
            if (mod.enabledVariants().size() >= 2) {
                auto trimming = disableSurplusVariants(mod);
                co_await trimming;
            }
            const std::optional<ModVariant> enabledVariant = mod.findFirstEnabled();
            if (!enabledVariant) continue;
            const QList<ModDependencyCheckResult> results =
                checkDependencies(enabledVariant->modInfo, state.variants, enabledIds, gameVersion);
            Fimber::d(QStringLiteral("Dependencies found for ") + enabledVariant->zuliId() + QStringLiteral(": ") +
                      [&] {
                          QStringList texts;
                          for (const ModDependencyCheckResult& result : results) texts.append(result.toString());
                          return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
                      }() +
                      QLatin1Char('.'));
            for (const ModDependencyCheckResult& result : results) {
                using Kind = ModDependencySatisfiedState::Kind;
                const Kind kind = result.satisfiedAmount.kind;
                // A dependency without an id cannot be matched against the frozen mods or looked
                // up, so it is passed over.
                if (!result.dependency.id) continue;
                const QString dependencyId = *result.dependency.id;
                Fimber::d(QStringLiteral("Dependency ") + dependencyId + QStringLiteral(" check for ") +
                          enabledVariant->zuliId() + QStringLiteral(": frozen? ") +
                          boolText(frozen.contains(dependencyId)) + QStringLiteral(", ") +
                          result.satisfiedAmount.toString() + QLatin1Char('.'));
                if (!frozen.contains(dependencyId) && kind == Kind::disabled) {
                    if (enabledHere.contains(dependencyId)) {
                        Fimber::w(QStringLiteral("Dependency ") + dependencyId +
                                  QStringLiteral(" was already enabled in this validation; not trying again."));
                        // Also reached when a second mod in the same pass needs the dependency,
                        // since the snapshot still shows it as disabled. Skipping it here keeps
                        // that mod from being disabled for a dependency that has just been
                        // enabled.
                        continue;
                    }
                    const ModVariant& dependencyVariant = *result.satisfiedAmount.variant;
                    std::optional<Mod> dependencyMod = dependencyVariant.mod(mods);
                    if (!dependencyMod) continue;
                    Fimber::i(QStringLiteral("Enabling dependency ") + dependencyVariant.zuliId() +
                              QStringLiteral(" for ") + enabledVariant->zuliId() + QLatin1Char('.'));
                    // Freezes the mod that needs the dependency, not the dependency itself, so
                    // that an invalid version found later in this validation does not disable it.
                    freeze(mod.id());
                    enabledHere.insert(dependencyId);
                    // Validation is off because this loop already does another pass; with it on,
                    // the call would start a validation inside this one. The reload stays on, as
                    // the next pass reads the reloaded variants.
                    auto enabling = changeActiveModVariant(*dependencyMod, dependencyVariant, true, false);
                    co_await enabling;
                    ++changes;
                } else if (kind == Kind::missing || kind == Kind::disabled ||
                           (kind == Kind::versionInvalid && !frozen.contains(mod.id()))) {
                    // A disabled dependency gets here only when it is frozen and so must not be
                    // turned on; the mod that needs it gives way. A mod with two missing
                    // dependencies is disabled for the first and skipped for the second.
                    if (disabledHere.contains(mod.id())) continue;
                    Fimber::i(QStringLiteral("Disabling ") + mod.id() + QStringLiteral(" because ") +
                              result.dependency.formattedNameVersionId() + QStringLiteral(" was ") +
                              result.satisfiedAmount.toString() + QLatin1Char('.'));
                    freeze(mod.id());
                    disabledHere.insert(mod.id());
                    auto disabling = changeActiveModVariant(mod, std::nullopt, true, false);
                    co_await disabling;
                    ++changes;
                }
            }
        }
        // A pass without changes would only repeat itself.
        if (changes == 0) co_return;
        Fimber::i(QStringLiteral("Doing another validation pass. Modified so far: ") +
                  frozen.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
}

const AsyncNotifierProvider<ModManagerNotifier> modManager(QStringLiteral("modManager"));

// The leading colons pick the free function; the plain name would find this method, which takes no
// arguments.
QString ModManagerNotifier::allModsAsCsv() { return ::allModsAsCsv(container().read(ModState::mods)); }
