#pragma once

// The owner of the stored mod profiles and of everything that changes them. While a profile is
// active (Settings::activeModProfileId) every change of the enabled mods is copied into it.
// Switching to a profile computes the steps between the enabled mods and the profile and
// applies them through the mod manager, one at a time, then reloads the mods once.

#include "mod_profiles/mod_profile.h"
#include "mod_profiles/mod_profile_store.h"
#include "mod_profiles/profile_activation_journal.h"
#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/state/provider_container.h"
#include "utils/store/store_notifier.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ModManagerNotifier;
class ModVariantsNotifier;

// The kind of one step of a switch to a profile, in the order the activation dialog groups
// them.
enum class ModChangeType {
    // Not enabled now; the profile's variant is installed and will be enabled.
    enable,
    // Enabled now and not in the profile; it will be disabled.
    disable,
    // Enabled now with another variant; the profile's variant is installed and replaces it.
    swap,
    // The profile names a mod that is not installed at all.
    missingMod,
    // The mod is installed, but not the version the profile names.
    missingVariant,
};

// "ModChangeType.<member>".
QString modChangeTypeName(ModChangeType type);

struct ModChange {
    QString modId{};
    // The installed mod; none for a missing mod.
    std::optional<Mod> mod{};
    // The variants are shared, not copied: the profiles page compares every card with every
    // installed mod, and a variant record is large.
    // The variant enabled now (disable, swap, and a missing version that replaces one).
    std::shared_ptr<const ModVariant> fromVariant{};
    // The installed variant the profile asks for (enable, swap).
    std::shared_ptr<const ModVariant> toVariant{};
    // The profile's entry for the mod; none for a disable.
    std::optional<ShallowModVariant> modProfileVariant{};
    // A missing version only: an installed newer version used in its place.
    std::shared_ptr<const ModVariant> toVariantAlternate{};
    ModChangeType changeType = ModChangeType::enable;

    QString toString() const;
};

class ModProfileManagerNotifier final : public GenericSettingsAsyncNotifier<ModProfiles> {
public:
    // True while a profile is being activated, for the whole process (the mods page's refresh
    // button reads it; `activationInProgress` is its observable form).
    static bool profileActivationInProgress;
    static const StateProvider<bool> activationInProgress;

    // `manager` replaces the application's mod manager (tests give one whose renames fail).
    explicit ModProfileManagerNotifier(const AsyncNotifierProvider<ModManagerNotifier>* manager = nullptr)
        : manager_(manager) {}
    Q_DISABLE_COPY_MOVE(ModProfileManagerNotifier)

    // The store as read (or held), with the old file's profiles moved in when it holds none.
    QCoro::Task<ModProfiles> build(Ref& ref) override;

    // Appends a new profile whose sort order is one more than the highest stored one (1 on an
    // empty store).
    QCoro::Task<ModProfiles> createModProfile(QString name, QList<ShallowModVariant> variants);
    // A new profile named "<name> (Copy)" with the profile's entries.
    QCoro::Task<ModProfiles> cloneModProfile(ModProfile profile);
    // Replaces the stored profile with the same id, in place; an unknown id changes nothing.
    QCoro::Task<ModProfiles> updateModProfile(ModProfile profile);
    // Drops every profile with the id. The active profile id of the settings stays.
    QCoro::Task<ModProfiles> removeModProfile(QString profileId);

    // The stored profile whose id the settings name as active; none while the store loads.
    std::optional<ModProfile> getCurrentModProfile() const;

    // The steps that turn the enabled variants into the profile: swaps and missing versions
    // of enabled mods (by mod name), then the profile's other mods in its order, then the
    // disables (by mod name). No side effects.
    static QList<ModChange> computeModProfileChanges(const ModProfile& profile, const QList<Mod>& mods,
                                                     const QList<ModVariant>& allVariants,
                                                     const QList<ModVariant>& enabledVariants);

    // Switches the enabled mods to the profile and makes it the active one. A missing mod is
    // skipped; a missing version is replaced by its newer installed alternate, else skipped.
    // The watcher of the mods folder is paused and the variants reloaded once at the end.
    // When a step fails, the steps already made are undone, newest first, the active
    // profile stays what it was and keeps its list. Never throws.
    //
    // Before the first step a journal naming the profile and its steps is written beside the
    // store (when it cannot be written, nothing is changed); it is removed at the end, also
    // after a failed activation was undone (not when the undo itself failed: the next start
    // then asks again).
    QCoro::Task<> activateModProfile(QString profileId);

    // The activation that a journal left at start says was cut off; none once it is resolved.
    // While there is one, the enabled mods are not copied into the active profile, so the mix
    // never becomes a profile's list.
    const std::optional<ProfileActivationJournal>& interruptedActivation() const { return interrupted_; }

    enum class InterruptedActivationChoice {
        // Exactly the profile's mods enabled, the profile active.
        finish,
        // Exactly the mods enabled before, the profile active before active again.
        goBack,
    };
    // Reads the mods folder again, then finishes the interrupted activation or undoes each of
    // its steps, newest first; removes the journal once the mods are in the chosen state.
    // True when they are; false (the journal kept, so the next start asks again) when a step
    // failed or nothing was interrupted. Never throws.
    QCoro::Task<bool> resolveInterruptedActivation(InterruptedActivationChoice choice);

    // Whether copying the enabled mods into the active profile is paused (during an
    // activation).
    bool isPaused() const { return paused_; }

    // Copies the enabled variants, sorted by name, into the active profile (nothing while
    // paused or without an active profile).
    void updateFromModList(const QList<ModVariant>& enabledVariants);

protected:
    std::unique_ptr<GenericAsyncSettingsManager<ModProfiles>> createSettingsManager() override {
        return std::make_unique<ModProfilesSettingsManager>();
    }
    ModProfiles createDefaultState() override { return {}; }
    // The one-time migration of the old file, when the store holds no profile.
    ModProfiles upgradeLoadedState(const ModProfiles& loaded) override;
    void afterFirstBuild() override;

private:
    // The active profile follows the enabled variants from now on.
    void followEnabledVariants();
    // Updates the active profile once the first rows are painted.
    void holdProfileUpdate();
    QCoro::Task<> finishMigration();
    void setActivationFlag(bool running);
    QCoro::Task<> reloadAfterProfileChange(ModVariantsNotifier& variantsNotifier);
    // Puts the variants of the steps already made back, newest first; logs what fails. True
    // when every step was put back.
    QCoro::Task<bool> undoChanges(QList<ModChange> applied);
    // The activation itself. `finishing`: the journal of an interrupted run stays as written
    // (its steps still lead back to where that run began) and the profile is applied even when
    // the settings already name it. True when the profile was activated.
    QCoro::Task<bool> runActivation(QString profileId, bool finishing);
    QCoro::Task<bool> goBackFromInterruptedActivation(ProfileActivationJournal journal);
    QString journalFile();

    ModManagerNotifier& modManagerNotifier();

    const AsyncNotifierProvider<ModManagerNotifier>* manager_;
    bool paused_ = false;
    // The old file read at the first build, waiting to be renamed once the new store has it.
    std::optional<QString> migratedOldFile_;
    std::optional<ProfileActivationJournal> interrupted_;
    bool journalChecked_ = false;
    ProviderSubscription enabledVariantsSubscription_;
    // What the enabled variants come from, watched instead of them until the first rows.
    std::vector<ProviderSubscription> heldInputsSubscriptions_;
    // An update of the active profile waits for the first rows.
    bool profileUpdateHeld_ = false;
};

// The best installed stand-in for a profile entry whose version is not installed: the mod's
// highest variant when it is strictly newer than the entry (any, when the entry has no
// version); none otherwise.
std::optional<ModVariant> bestAlternateForMissingVariant(const std::optional<Mod>& mod,
                                                         const ShallowModVariant& entry);

// The profiles for the whole run of the application.
extern const AsyncNotifierProvider<ModProfileManagerNotifier> modProfilesProvider;
