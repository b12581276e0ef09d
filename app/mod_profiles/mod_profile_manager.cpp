/*
 * Keeps the stored mod profiles in step with the enabled mods and switches the game from one
 * profile to another. A comparison of a profile with the installed state yields a list of changes;
 * an activation notes them in a journal file, applies them one by one and undoes them backwards if
 * one throws. While paused_ is set the enabled mods are not copied into the active profile, so a
 * half-made switch does not overwrite its list. A journal found at the first build keeps that
 * pause on until the interrupted switch is finished or taken back.
 */
#include "mod_profiles/mod_profile_manager.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mod_manager_notifier.h"
#include "mod_manager/mod_sort_values.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"
#include "utils/state/first_rows_gate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

// Holds the same value as the activationInProgress provider but can be read without a container.
// Change it through setActivationFlag, which sets both; setting one alone lets them drift apart.
bool ModProfileManagerNotifier::profileActivationInProgress = false;
const StateProvider<bool> ModProfileManagerNotifier::activationInProgress{
    QStringLiteral("profileActivationInProgress"), false};

const AsyncNotifierProvider<ModProfileManagerNotifier> modProfilesProvider{QStringLiteral("modProfilesProvider")};

namespace {

QString variantText(const std::shared_ptr<const ModVariant>& variant) {
    return variant ? variant->toString() : QStringLiteral("null");
}

// Copies the variant out of the shared pointer. A null pointer becomes nullopt, which the
// activation hands to changeActiveModVariant to mean that no variant of the mod is to be active.
std::optional<ModVariant> asOptional(const std::shared_ptr<const ModVariant>& variant) {
    return variant ? std::optional<ModVariant>(*variant) : std::nullopt;
}

// The reverse of asOptional: an empty optional becomes a null pointer, otherwise the new pointer
// owns its own copy.
std::shared_ptr<const ModVariant> shared(const std::optional<ModVariant>& variant) {
    return variant ? std::make_shared<const ModVariant>(*variant) : nullptr;
}

// A list keyed by mod id in first-seen order; a later entry for the same id replaces the
// value at the earlier position.
struct ModIdOrderedEntries {
    // Holds each mod id once and has the same ids as the keys of byId. For the entries A 1.0, B
    // 1.0, A 2.0 it is [A, B], while byId gives 2.0 for A.
    QStringList order;
    QHash<QString, ShallowModVariant> byId;

    explicit ModIdOrderedEntries(const QList<ShallowModVariant>& entries) {
        order.reserve(entries.size());
        byId.reserve(entries.size());
        for (const ShallowModVariant& entry : entries) {
            // The test has to come before the insert: afterwards the id would be found for a first
            // entry too and order would stay empty.
            if (!byId.contains(entry.modId)) order.append(entry.modId);
            byId.insert(entry.modId, entry);
        }
    }
};


}  // namespace

// The returned text is not just for logs: runActivation stores it as changeType in the journal's
// steps, so a changed spelling also changes what is written to disk.
QString modChangeTypeName(ModChangeType type) {
    switch (type) {
        case ModChangeType::enable: return QStringLiteral("ModChangeType.enable");
        case ModChangeType::disable: return QStringLiteral("ModChangeType.disable");
        case ModChangeType::swap: return QStringLiteral("ModChangeType.swap");
        case ModChangeType::missingMod: return QStringLiteral("ModChangeType.missingMod");
        case ModChangeType::missingVariant: return QStringLiteral("ModChangeType.missingVariant");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new change type gets no name here.
    return QString();
}

QString ModChange::toString() const {
    return QStringLiteral("ModChange{modId: ") + modId + QStringLiteral(", mod: ") +
           (mod ? mod->toString() : QStringLiteral("null")) + QStringLiteral(", fromVariant: ") +
           variantText(fromVariant) + QStringLiteral(", toVariant: ") + variantText(toVariant) +
           QStringLiteral(", modProfileVariant: ") +
           (modProfileVariant ? modProfileVariant->toString() : QStringLiteral("null")) +
           QStringLiteral(", toVariantAlternate: ") + variantText(toVariantAlternate) +
           QStringLiteral(", changeType: ") + modChangeTypeName(changeType) + QLatin1Char('}');
}

// Offers the highest installed version only if it is newer than the one the profile asks for. With
// 1.2 wanted, an installed 1.3 is returned, but a highest version of 1.2 or 1.1 gives nullopt, so
// a profile is not moved to an older version. No mod, no variant or no known version also gives
// nullopt.
std::optional<ModVariant> bestAlternateForMissingVariant(const std::optional<Mod>& mod, const ShallowModVariant& entry) {
    if (!mod) return std::nullopt;
    const std::optional<ModVariant> highest = mod->findHighestVersion();
    if (!highest) return std::nullopt;
    // The version checker's version takes precedence; the one in the mod info is used where the
    // checker has none.
    std::optional<Version> highestVersion = highest->versionCheckerVersion();
    if (!highestVersion) highestVersion = highest->modInfo.version;
    if (!highestVersion) return std::nullopt;
    // An entry recorded without a version has nothing to compare with, so the highest installed
    // variant is accepted as it is.
    if (!entry.version) return highest;
    if (highestVersion->compareTo(*entry.version) > 0) return highest;
    return std::nullopt;
}

namespace {

// What a comparison needs of the installed state, made once for a set of lists: the profiles
// page compares every card with the same lists, and for 1,000 mods building this is most of
// the work.
struct ChangeContext {
    // The lists it was made from, held so that their buffers (compared by address) stay theirs.
    QList<Mod> mods;
    QList<ModVariant> allVariants;
    QList<ModVariant> enabledVariants;
    // The installed variants, each shared by every change that names it.
    QList<std::shared_ptr<const ModVariant>> sharedVariants;
    // Installed variants by variant id (the first of equal ids); mods by id.
    QHash<QString, qsizetype> installedByZuliId;
    // Of mods with equal ids the first in the list counts, as for the variants.
    QHash<QString, qsizetype> modIndexById;
    // The enabled variants sorted by name, one entry per mod id (a later variant of a mod
    // replaces the earlier one in its place), with the installed variant of each entry.
    QList<ShallowModVariant> current;
    // Runs parallel to current: the same position belongs to the same mod. The value is an index
    // into allVariants and sharedVariants, or -1 if the enabled variant is not among the installed
    // ones.
    QList<qsizetype> currentInstalled;
    // Maps a mod id to its position in current; used to find repeats while building and to tell
    // later which wanted mods are already enabled.
    QHash<QString, qsizetype> currentByModId;

    // Compares buffer addresses and sizes, not contents, so the test costs the same for ten mods
    // as for a thousand. It works because QList is shared on copy: while the context holds a list,
    // changing another copy of it detaches that copy into a new buffer. An equal list in a
    // different buffer counts as different, which costs a rebuild but gives no wrong result.
    bool madeFrom(const QList<Mod>& m, const QList<ModVariant>& all, const QList<ModVariant>& enabled) const {
        return mods.constData() == m.constData() && mods.size() == m.size() &&
               allVariants.constData() == all.constData() && allVariants.size() == all.size() &&
               enabledVariants.constData() == enabled.constData() && enabledVariants.size() == enabled.size();
    }
};

// Does the work that does not depend on a profile, so that comparing several profiles with the
// same lists pays for it once. The result is handed out as const because later comparisons share
// it.
std::shared_ptr<const ChangeContext> makeChangeContext(const QList<Mod>& mods, const QList<ModVariant>& allVariants,
                                                       const QList<ModVariant>& enabledVariants) {
    auto context = std::make_shared<ChangeContext>();
    context->mods = mods;
    context->allVariants = allVariants;
    context->enabledVariants = enabledVariants;
    context->sharedVariants.reserve(allVariants.size());
    // Positions match allVariants, so an index from installedByZuliId or currentInstalled is valid
    // in both lists.
    for (const ModVariant& variant : allVariants) context->sharedVariants.append(std::make_shared<const ModVariant>(variant));
    context->installedByZuliId.reserve(allVariants.size());
    // insert() keeps the last: walk backwards so the first of equal ids stays.
    for (qsizetype index = allVariants.size() - 1; index >= 0; --index) {
        const ModVariant& variant = allVariants[index];
        // The key is built by the same createZuliId as an entry's zuliVariantId; the lookups of
        // the comparison depend on the two agreeing.
        context->installedByZuliId.insert(createZuliId(variant.modInfo.id, variant.modInfo.version), index);
    }
    context->modIndexById.reserve(mods.size());
    // Backwards for the same reason as above: insert() overwrites, so the mod nearest the front is
    // the one that remains.
    for (qsizetype index = mods.size() - 1; index >= 0; --index) context->modIndexById.insert(mods[index].id(), index);

    // By display name (the name, else the id), stable, without copying the variants.
    QList<std::pair<QString, qsizetype>> byName;
    // Pairs of sort key and index are sorted instead of the variants, which are much larger to
    // move around.
    byName.reserve(enabledVariants.size());
    for (qsizetype index = 0; index < enabledVariants.size(); ++index) {
        const ModInfo& info = enabledVariants[index].modInfo;
        byName.append({info.name.value_or(info.id), index});
    }
    // Compares the names alone. Two variants with the same name therefore keep their order from
    // enabledVariants, which decides which of them replaces the other below if they belong to one
    // mod.
    std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, index] : byName) {
        ShallowModVariant entry = ShallowModVariant::fromModVariant(enabledVariants[index]);
        const qsizetype installed = context->installedByZuliId.value(entry.zuliVariantId, -1);
        const auto known = context->currentByModId.constFind(entry.modId);
        // A second enabled variant of the same mod takes over the slot of the first. With A 1.0 at
        // position 0 and B at 1, a following A 2.0 overwrites position 0 and the list keeps its
        // two entries.
        if (known != context->currentByModId.cend()) {
            context->current[*known] = std::move(entry);
            context->currentInstalled[*known] = installed;
            continue;
        }
        // Goes before the append: the size at this moment is the position the entry is about to
        // get, and entry.modId is still intact because the entry has not been moved from yet.
        context->currentByModId.insert(entry.modId, context->current.size());
        context->current.append(std::move(entry));
        context->currentInstalled.append(installed);
    }
    return context;
}

// The context of the last comparison on this thread, used again while the lists are the same.
std::shared_ptr<const ChangeContext> changeContextFor(const QList<Mod>& mods, const QList<ModVariant>& allVariants,
                                                     const QList<ModVariant>& enabledVariants) {
    // One context per thread, so no lock is needed. It keeps its lists alive until a comparison
    // with other lists replaces it; callers hold their own shared pointer and are not affected by
    // the replacement.
    thread_local std::shared_ptr<const ChangeContext> last;
    if (!last || !last->madeFrom(mods, allVariants, enabledVariants)) last = makeChangeContext(mods, allVariants, enabledVariants);
    return last;
}

}  // namespace

// Lists what must change to get from the enabled variants to the profile, without changing
// anything. If A 1.0 and B 1.0 are enabled and the profile holds A 2.0 and C 1.0, all installed,
// the result is a swap of A, an enable of C and a disable of B, in that order. A mod whose variant
// already matches yields no entry.
QList<ModChange> ModProfileManagerNotifier::computeModProfileChanges(const ModProfile& profile,
                                                                      const QList<Mod>& mods,
                                                                      const QList<ModVariant>& allVariants,
                                                                      const QList<ModVariant>& enabledVariants) {
    const std::shared_ptr<const ChangeContext> context = changeContextFor(mods, allVariants, enabledVariants);
    // Null means that this exact version is not installed, which is what separates a swap or
    // enable from a missing variant.
    const auto installed = [&context](const QString& zuliId) -> std::shared_ptr<const ModVariant> {
        const qsizetype index = context->installedByZuliId.value(zuliId, -1);
        return index < 0 ? nullptr : context->sharedVariants[index];
    };
    const auto installedAt = [&context](qsizetype index) -> std::shared_ptr<const ModVariant> {
        return index < 0 ? nullptr : context->sharedVariants[index];
    };
    // Returns a copy of the mod, so a change stays valid after the context has been replaced.
    const auto modOf = [&context](const QString& modId) -> std::optional<Mod> {
        const qsizetype index = context->modIndexById.value(modId, -1);
        if (index < 0) return std::nullopt;
        return context->mods[index];
    };

    // Reduces the profile to one entry per mod id, so a profile that names a mod twice still
    // yields at most one change for it.
    const ModIdOrderedEntries wanted(profile.enabledModVariants);

    QList<ModChange> changed;
    QList<ModChange> added;
    QList<ModChange> removed;
    removed.reserve(context->current.size());
    added.reserve(wanted.order.size());
    for (qsizetype position = 0; position < context->current.size(); ++position) {
        const ShallowModVariant& currentEntry = context->current[position];
        const QString& modId = currentEntry.modId;
        const auto profileEntry = wanted.byId.constFind(modId);
        if (profileEntry == wanted.byId.constEnd()) {
            // Enabled now but not named by the profile. toVariant stays null, which the activation
            // turns into disabling the mod; fromVariant is what an undo enables again.
            removed.append(ModChange{.modId = modId,
                                     .mod = modOf(modId),
                                     .fromVariant = installedAt(context->currentInstalled[position]),
                                     .changeType = ModChangeType::disable});
            continue;
        }
        // Variant ids are compared, not versions or names, so an entry whose recorded display name
        // is outdated still counts as the same.
        if (profileEntry->zuliVariantId == currentEntry.zuliVariantId) continue;
        const std::optional<Mod> mod = modOf(modId);
        std::shared_ptr<const ModVariant> target = installed(profileEntry->zuliVariantId);
        ModChange change{.modId = modId,
                         .mod = mod,
                         .fromVariant = installedAt(context->currentInstalled[position]),
                         .modProfileVariant = *profileEntry};
        // A swap needs the exact version the profile names; a newer one is merely offered as the
        // alternate in the other branch.
        if (target) {
            change.toVariant = target;
            change.changeType = ModChangeType::swap;
        } else {
            // The change is listed even if there is no alternate. It then tells the caller what is
            // missing, and runActivation skips it.
            change.toVariantAlternate = shared(bestAlternateForMissingVariant(mod, *profileEntry));
            change.changeType = ModChangeType::missingVariant;
        }
        changed.append(std::move(change));
    }
    for (const QString& modId : wanted.order) {
        // Mods that are both wanted and enabled were dealt with in the first loop; without this
        // test they would be listed twice.
        if (context->currentByModId.contains(modId)) continue;
        const ShallowModVariant& entry = wanted.byId[modId];
        const std::optional<Mod> mod = modOf(modId);
        if (!mod) {
            // Carries no mod and no variants, just the profile's entry, which is all that is known
            // of a mod that is not installed.
            added.append(ModChange{.modId = modId, .modProfileVariant = entry, .changeType = ModChangeType::missingMod});
            continue;
        }
        std::shared_ptr<const ModVariant> target = installed(entry.zuliVariantId);
        if (!target) {
            added.append(ModChange{.modId = modId,
                                   .mod = mod,
                                   .modProfileVariant = entry,
                                   .toVariantAlternate = shared(bestAlternateForMissingVariant(mod, entry)),
                                   .changeType = ModChangeType::missingVariant});
        } else {
            added.append(ModChange{.modId = modId,
                                   .mod = mod,
                                   .toVariant = target,
                                   .modProfileVariant = entry,
                                   .changeType = ModChangeType::enable});
        }
    }
    // Swaps and missing versions of enabled mods come first, then the mods to add in the profile's
    // order, then those to disable. runActivation applies the changes in this order and
    // undoChanges walks it backwards.
    QList<ModChange> result;
    result.reserve(changed.size() + added.size() + removed.size());
    for (QList<ModChange>* part : {&changed, &added, &removed}) {
        for (ModChange& change : *part) result.append(std::move(change));
    }
    return result;
}

// ---- Store --------------------------------------------------------------------------------

ModProfiles ModProfileManagerNotifier::upgradeLoadedState(const ModProfiles& loaded) {
    const QString storeFile = settingsManager().settingsFile();
    // The old file is looked at only while the store holds no profiles, so profiles already in the
    // new store are not replaced by older ones.
    if (!loaded.modProfiles.isEmpty() || storeFile.isEmpty()) return loaded;
    const QString oldFile =
        QFileInfo(storeFile).absoluteDir().filePath(QLatin1String(ModProfilesSettingsManager::oldStoreFileName));
    if (!QFileInfo::exists(oldFile)) return loaded;
    Fimber::i(QStringLiteral("Migrating mod profiles to proper json."));
    try {
        QFile file(oldFile);
        if (!file.open(QIODevice::ReadOnly)) {
            // Thrown to reach the catch below, so an unreadable file is handled like an
            // undecodable one: the failure is logged and the loaded state is used.
            throw HalyxException(QStringLiteral("Cannot read ") + oldFile + QStringLiteral(": ") + file.errorString());
        }
        const ModProfiles migrated = decodeOldModProfilesFile(file.readAll());
        // An empty old list changes nothing: the next start tries again.
        if (migrated.modProfiles.isEmpty()) return loaded;
        // Renamed only once the new store holds the profiles (build), so that no crash in
        // between can leave the profiles in neither file.
        migratedOldFile_ = oldFile;
        return migrated;
    } catch (...) {
        // migratedOldFile_ is still empty here, so the old file is not renamed and remains for
        // another attempt.
        Fimber::e(QStringLiteral("Failed to migrate mod profiles to proper json."), std::current_exception());
        return loaded;
    }
}

QCoro::Task<ModProfiles> ModProfileManagerNotifier::build(Ref& ref) {
    // The base class loads the store first; the steps after it need the finished result.
    auto building = GenericSettingsAsyncNotifier<ModProfiles>::build(ref);
    ModProfiles profiles = co_await building;
    // Once per run, before anything can copy the enabled mods into a profile: a journal left
    // by an activation that was cut off means the enabled mods are a mix of two profiles.
    if (!journalChecked_) {
        // Set before the file is read, so that a rebuild during the same run does not take the
        // journal of an activation now under way for one left behind.
        journalChecked_ = true;
        interrupted_ = readProfileActivationJournal(journalFile());
        if (interrupted_) {
            Fimber::w(QStringLiteral("Activating mod profile %1 (%2) was interrupted; profile updates stay paused "
                                     "until the user decides.")
                          .arg(interrupted_->profileId, interrupted_->profileName));
            paused_ = true;
        }
    }
    // Filled by upgradeLoadedState only if profiles were taken from the old file; otherwise there
    // is nothing to finish.
    if (migratedOldFile_) {
        auto finishing = finishMigration();
        co_await finishing;
    }
    co_return profiles;
}

QCoro::Task<> ModProfileManagerNotifier::finishMigration() {
    // Takes the path and empties the member in one step, so a later build does not try to rename
    // the same file again.
    const QString oldFile = *std::exchange(migratedOldFile_, std::nullopt);
    std::exception_ptr failure;
    try {
        // The order matters: the rename may happen only after the writes of the new store have
        // been waited for. If waiting throws, the old file keeps its name.
        auto writing = settingsManager().waitForPendingWrites();
        co_await writing;
        const QString backup = oldFile + QStringLiteral(".bak");
        // QFile::rename does not overwrite. If a file with the backup name exists already, it
        // returns false and the old file stays where it is.
        if (!QFile::rename(oldFile, backup)) {
            throw HalyxException(QStringLiteral("Cannot rename ") + oldFile + QStringLiteral(" to ") + backup);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged and not passed on: the profiles are loaded by now, and build returns them whether or
    // not the old file could be renamed.
    if (failure) Fimber::e(QStringLiteral("Failed to migrate mod profiles to proper json."), failure);
}

// Starts copying the enabled mods into the active profile, at once if the gate is open, otherwise
// after the first rows. In the second case two cheaper inputs are watched in the meantime, so a
// change made while waiting still leads to an update.
void ModProfileManagerNotifier::afterFirstBuild() {
    const std::shared_ptr<FirstRowsGate> gate = container().read(firstRowsGateProvider);
    if (!gate->isHolding()) {
        followEnabledVariants();
        return;
    }
    // Following the enabled variants derives them from the whole list, which no first row
    // needs: until the rows are painted only what they come from is watched.
    const auto changed = [this](const auto&) { holdProfileUpdate(); };
    heldInputsSubscriptions_.push_back(container().listen(ModState::modVariants, changed));
    heldInputsSubscriptions_.push_back(container().listen(ModState::enabledModIds, changed));
    gate->afterFirstRows([this, alive = lifetimeToken()] {
        // The callback may outlive this notifier. The token is tested before any member is
        // touched, since a captured this would then dangle.
        if (alive.expired()) return;
        heldInputsSubscriptions_.clear();
        followEnabledVariants();
    });
}

void ModProfileManagerNotifier::followEnabledVariants() {
    enabledVariantsSubscription_ =
        container().listen(ModState::enabledModVariants, [this](const QList<ModVariant>& enabled) {
            // Asked anew at each change, so the update is put off or made according to the state
            // of the gate at that moment.
            if (!container().read(firstRowsGateProvider)->isHolding()) {
                updateFromModList(enabled);
                return;
            }
            holdProfileUpdate();
        });
}

void ModProfileManagerNotifier::holdProfileUpdate() {
    // The active profile shows in no row: while the first rows are built it waits for them, and
    // then takes the list as it is, once however often it changed meanwhile.
    if (std::exchange(profileUpdateHeld_, true)) return;
    container().read(firstRowsGateProvider)->afterFirstRows([this, alive = lifetimeToken()] {
        if (alive.expired()) return;
        // Cleared before the update, so a change arriving from here on can arrange an update of
        // its own. Left set, it would make each later call of holdProfileUpdate return at once.
        profileUpdateHeld_ = false;
        updateFromModList(container().read(ModState::enabledModVariants));
    });
}

// Overwrites the list of the active profile with the variants now enabled. Name, description and
// sort order are kept because the stored record is copied and just two fields are replaced.
// Without an active profile nothing is written.
void ModProfileManagerNotifier::updateFromModList(const QList<ModVariant>& enabledVariants) {
    // This is the test the activation relies on: with it, the states between two steps do not
    // reach the profile that is still marked active.
    if (paused_) return;
    QList<ShallowModVariant> entries;
    for (const ModVariant& variant : sortedByName(enabledVariants)) entries.append(ShallowModVariant::fromModVariant(variant));
    Fimber::d(QStringLiteral("Updating mod profile with %1 mods").arg(entries.size()));
    std::optional<ModProfile> current = getCurrentModProfile();
    if (!current) return;
    current->enabledModVariants = entries;
    current->dateModified = QDateTime::currentDateTime();
    // The returned task is not awaited, so the caller must not assume the profile is stored when
    // this function returns.
    updateModProfile(*current);
}

// Appends the profile with a sort order one above the highest in use: 0, 4 and 2 give 5, and an
// empty list gives 1 because the search starts at 0. The highest value is looked up inside the
// update, from the very list that is being extended.
QCoro::Task<ModProfiles> ModProfileManagerNotifier::createModProfile(QString name, QList<ShallowModVariant> variants) {
    return updateState([name, variants](const ModProfiles& profiles) {
        qint64 highest = 0;
        for (const ModProfile& profile : profiles.modProfiles) highest = std::max(highest, profile.sortOrder);
        ModProfiles next = profiles;
        next.modProfiles.append(ModProfile::newProfile(name, variants, highest + 1));
        return next;
    });
}

// Takes over just the name and the variants. Id, dates and sort order are new, and the description
// starts empty, because the copy is made like any new profile.
QCoro::Task<ModProfiles> ModProfileManagerNotifier::cloneModProfile(ModProfile profile) {
    return createModProfile(profile.name + QStringLiteral(" (Copy)"), profile.enabledModVariants);
}

// Replaces the whole stored record that has the same id, so fields the caller did not mean to
// change must be carried over from a current copy. An unknown id leaves the list as it was and
// adds nothing.
QCoro::Task<ModProfiles> ModProfileManagerNotifier::updateModProfile(ModProfile profile) {
    return updateState([profile](const ModProfiles& profiles) {
        ModProfiles next = profiles;
        for (ModProfile& stored : next.modProfiles) {
            if (stored.id == profile.id) {
                stored = profile;
                break;
            }
        }
        return next;
    });
}

// An unknown id removes nothing. The active id in the settings is not touched: if it named this
// profile, getCurrentModProfile finds none from then on and updateFromModList stops writing.
QCoro::Task<ModProfiles> ModProfileManagerNotifier::removeModProfile(QString profileId) {
    return updateState([profileId](const ModProfiles& profiles) {
        ModProfiles next = profiles;
        next.modProfiles.removeIf([&profileId](const ModProfile& profile) { return profile.id == profileId; });
        return next;
    });
}

// Gives a copy, so changes to it count only once passed to updateModProfile. Empty while the
// profiles are not loaded, when no profile is active, or when the active id matches no stored
// profile.
std::optional<ModProfile> ModProfileManagerNotifier::getCurrentModProfile() const {
    const ModProfiles* profiles = state().valueOrNull();
    if (profiles == nullptr) return std::nullopt;
    const std::optional<QString> activeId = container().read(appSettings).activeModProfileId;
    if (!activeId) return std::nullopt;
    for (const ModProfile& profile : profiles->modProfiles) {
        if (profile.id == *activeId) return profile;
    }
    return std::nullopt;
}

// ---- Activation ---------------------------------------------------------------------------

// The watcher is back on and the flag off before the one full reload, which reports its own
// failure: the changes themselves are already made or undone.
QCoro::Task<> ModProfileManagerNotifier::reloadAfterProfileChange(ModVariantsNotifier& variantsNotifier) {
    variantsNotifier.shouldAutomaticallyReloadOnFilesChanged = true;
    setActivationFlag(false);
    std::exception_ptr reloadFailure;
    try {
        auto reloading = variantsNotifier.reloadModVariants();
        co_await reloading;
    } catch (...) {
        // Kept here so that the callers go on after a failed reload; they still have to settle the
        // journal and paused_.
        reloadFailure = std::current_exception();
    }
    if (reloadFailure) Fimber::e(QStringLiteral("Failed to reload the mods after a profile change."), reloadFailure);
}

void ModProfileManagerNotifier::setActivationFlag(bool running) {
    // The plain flag is set first, so a listener woken by the provider already reads the new value
    // from it.
    profileActivationInProgress = running;
    container().notifier(activationInProgress).set(running);
}

ModManagerNotifier& ModProfileManagerNotifier::modManagerNotifier() {
    // manager_ takes the place of the usual provider when it is set.
    return container().notifier(manager_ != nullptr ? *manager_ : modManager);
}

// Puts back what the given changes replaced, last one first. After a swap of A from 1.0 to 2.0 and
// an enable of C, C is disabled first and then A goes back to 1.0. Every change passed in must
// have its mod set, as it is dereferenced without a test.
QCoro::Task<bool> ModProfileManagerNotifier::undoChanges(QList<ModChange> applied) {
    auto& manager = modManagerNotifier();
    bool undone = true;
    for (auto change = applied.crbegin(); change != applied.crend(); ++change) {
        // Enabled before: its variant again; not enabled before: disabled again.
        const std::optional<ModVariant> previous =
            change->changeType == ModChangeType::enable ? std::nullopt : asOptional(change->fromVariant);
        std::exception_ptr failure;
        try {
            auto undoing = manager.changeActiveModVariant(*change->mod, previous, false, false);
            co_await undoing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // One failure does not stop the loop: the remaining mods are still put back, and the
            // result tells the caller that the start was not fully reached.
            undone = false;
            Fimber::e(QStringLiteral("Could not undo the change of ") + change->modId + QLatin1Char('.'), failure);
        }
    }
    co_return undone;
}

QString ModProfileManagerNotifier::journalFile() {
    const QString store = settingsManager().settingsFile();
    // The journal lies beside the store file; without a store file the configuration folder is
    // used. Reading, writing and removing all get the path from here, so they agree on it.
    const QString folder = store.isEmpty() ? Constants::configDataFolderPath() : QFileInfo(store).absolutePath();
    return profileActivationJournalFile(folder);
}

// Waits for the run but drops its result; a failure shows in the log and in the state, not as an
// exception from the steps.
QCoro::Task<> ModProfileManagerNotifier::activateModProfile(QString profileId) {
    auto running = runActivation(profileId, false);
    co_await running;
}

// Switches to the profile and returns true only if all its changes went through. A profile that is
// not found or already active gives false without a step being made. With finishing set, it
// completes a switch that was cut off: the existing journal is kept and no new one is written.
QCoro::Task<bool> ModProfileManagerNotifier::runActivation(QString profileId, bool finishing) {
    const ProviderComputationHold hold = container().holdWhileRunning();
    Fimber::i(QStringLiteral("Activating mod profile %1.").arg(profileId));
    auto& variantsNotifier = container().notifier(ModState::modVariants);
    auto& manager = modManagerNotifier();
    const QString journal = journalFile();
    // Grows by one after each successful step, so on a failure it holds exactly what has to be
    // undone, in the order it was done.
    QList<ModChange> applied;
    bool activated = false;
    // Set only if this run wrote a journal itself; the end of the function uses it to decide whose
    // journal it is handling.
    std::optional<ProfileActivationJournal> written;
    std::exception_ptr failure;
    try {
        std::optional<ModProfile> profile;
        if (const ModProfiles* profiles = state().valueOrNull()) {
            for (const ModProfile& stored : profiles->modProfiles) {
                if (stored.id == profileId) profile = stored;
                if (profile) break;
            }
        }
        // Read before anything changes, as going back needs to know which profile was active at
        // the start.
        const std::optional<QString> previousProfileId = container().read(appSettings).activeModProfileId;
        if (!profile) {
            Fimber::w(QStringLiteral("Profile %1 not found.").arg(profileId));
        } else if (!finishing && previousProfileId == profileId) {
            // A finishing run does not stop here: the run that was cut off may have stored the new
            // id already while its journal was still in place.
            Fimber::i(QStringLiteral("Profile %1 is already active.").arg(profileId));
        } else {
            const QList<Mod> mods = container().read(ModState::mods);
            const auto& variantsValue = container().read(ModState::modVariants);
            // Without loaded variants the comparison gets an empty list and treats nothing as
            // installed.
            const QList<ModVariant> allVariants =
                variantsValue.hasValue() ? *variantsValue.valueOrNull() : QList<ModVariant>();
            const QList<ModVariant> enabled = container().read(ModState::enabledModVariants);
            const QList<ModChange> changes = computeModProfileChanges(*profile, mods, allVariants, enabled);

            Fimber::i(QStringLiteral("Pausing profile updates while swapping."));
            // Has to come before the first step. Otherwise disabling the first mod would at once
            // remove it from the list of the profile being left.
            paused_ = true;
            variantsNotifier.shouldAutomaticallyReloadOnFilesChanged = false;
            setActivationFlag(true);

            // Only the steps that change something: a missing mod, or a missing version without
            // a newer one installed, is skipped.
            const auto skipped = [](const ModChange& change) {
                // Must match the tests in the loop that applies the changes, so that the journal
                // names the same steps that are then made.
                return change.changeType == ModChangeType::missingMod ||
                       (change.changeType == ModChangeType::missingVariant && !change.toVariantAlternate) ||
                       !change.mod;
            };
            // A finishing run keeps the old journal, whose steps describe the state before the
            // first attempt. A new one would record the mix as the start.
            if (!finishing) {
                ProfileActivationJournal note{
                    .profileId = profileId, .profileName = profile->name, .previousProfileId = previousProfileId};
                for (const ModChange& change : changes) {
                    if (skipped(change)) continue;
                    const std::shared_ptr<const ModVariant>& target =
                        change.changeType == ModChangeType::missingVariant ? change.toVariantAlternate : change.toVariant;
                    // A missing id has a meaning: no fromVariantId says the mod was not enabled
                    // before, no toVariantId says it ends up disabled.
                    // goBackFromInterruptedActivation depends on the first of these.
                    note.steps.append(ProfileActivationStep{
                        .modId = change.modId,
                        .changeType = modChangeTypeName(change.changeType),
                        .fromVariantId = change.fromVariant ? std::optional(change.fromVariant->zuliId()) : std::nullopt,
                        .toVariantId = target ? std::optional(target->zuliId()) : std::nullopt});
                }
                // A journal of an earlier interrupted run is replaced: its mix is this run's start.
                writeProfileActivationJournal(journal, note);
                // Follows the write, which comes before the first step. If the write throws, no
                // mod has been touched and applied is empty.
                written = note;
                interrupted_.reset();
            }

            for (const ModChange& change : changes) {
                std::optional<ModVariant> target = asOptional(change.toVariant);
                if (change.changeType == ModChangeType::missingMod ||
                    (change.changeType == ModChangeType::missingVariant && !change.toVariantAlternate)) {
                    Fimber::w(QStringLiteral("Cannot apply change for modId %1 due to missing mod or variant.")
                                  .arg(change.modId));
                    // A change that cannot be made does not fail the activation; the other mods
                    // are still switched.
                    continue;
                }
                // A missing version gives way to its newer installed alternate, as the
                // activation dialog announces.
                if (change.changeType == ModChangeType::missingVariant) target = asOptional(change.toVariantAlternate);
                if (!change.mod) {
                    Fimber::w(QStringLiteral("Mod not found for change %1.")
                                  .arg(target ? target->zuliId() : QStringLiteral("null")));
                    continue;
                }
                Fimber::d(QStringLiteral("Changing active mod variant for %1 to %2.")
                              .arg(change.modId, target ? target->zuliId() : QStringLiteral("null")));
                auto changing = manager.changeActiveModVariant(*change.mod, target, false, false, profile->name);
                co_await changing;
                // Comes after the await: a step that threw is not listed, and neither are the
                // skipped ones.
                applied.append(change);
            }

            // Runs once all steps are made, since the mods may depend on one another. An exception
            // here counts as a failed activation and has all the steps undone.
            auto validating = manager.validateModDependencies();
            co_await validating;
            // The state changes at once; the journal goes only once the file names the new
            // profile, so that a start after a kill never copies the new mods into the old one.
            std::exception_ptr settingsFailure;
            try {
                auto storing = container().notifier(appSettings).update([profileId](const Settings& settings) {
                    Settings changed = settings;
                    changed.activeModProfileId = profileId;
                    return changed;
                });
                co_await storing;
            } catch (...) {
                settingsFailure = std::current_exception();
            }
            if (settingsFailure) Fimber::e(QStringLiteral("Could not store the active profile."), settingsFailure);
            Fimber::i(QStringLiteral("Finished activating mod profile %1.").arg(profileId));
            activated = true;
        }
    } catch (...) {
        // Only stored here, because C++ does not allow co_await inside a catch block and the undo
        // has to wait for its steps.
        failure = std::current_exception();
    }
    // True without a failure, and after one only if each applied change could be undone.
    bool backToStart = !failure;
    if (failure) {
        Fimber::e(QStringLiteral("Failed to activate mod profile %1.").arg(profileId), failure);
        auto undoing = undoChanges(applied);
        backToStart = co_await undoing;
    }

    // After a failure the reload is not copied into any profile: the active one keeps its
    // list. Otherwise the reload's enabled mods become the newly active profile's list.
    if (!failure) paused_ = false;
    // Comes after the undo, so that the one reload sees the final state of the mods and not one in
    // between.
    co_await reloadAfterProfileChange(variantsNotifier);
    // The mods are where this run began or where it was going: the journal has done its work.
    // A failed undo keeps it, as does a failed finish (the mix it began from is no clean state).
    if ((written || (finishing && activated)) && backToStart) {
        // Covers a run that succeeded and one that failed but was fully undone. interrupted_ is
        // cleared only when the file is really gone, since a file left behind would be found at
        // the next start.
        if (removeProfileActivationJournal(journal)) interrupted_.reset();
    } else if (written && !backToStart) {
        // The undo failed too, so the mods are a mix. Remembering the journal gives the user the
        // same choice now that the file would bring after a restart.
        interrupted_ = written;
    }
    // While an interrupted activation waits for the user, the mix is copied into no profile.
    paused_ = interrupted_.has_value();
    if (!paused_) Fimber::i(QStringLiteral("Resuming profile updates."));
    // The reload need not change the enabled variants (only ids changed while paused), so the
    // new profile is brought in step once here.
    if (activated && !paused_) updateFromModList(container().read(ModState::enabledModVariants));
    co_return activated;
}

// Restores the variants and the active profile that the journal recorded, and returns true only if
// all of it worked. paused_ needs no setting here, as it is already on while interrupted_ has a
// value.
QCoro::Task<bool> ModProfileManagerNotifier::goBackFromInterruptedActivation(ProfileActivationJournal journal) {
    const ProviderComputationHold hold = container().holdWhileRunning();
    Fimber::i(QStringLiteral("Going back from the interrupted activation of mod profile %1.").arg(journal.profileId));
    auto& variantsNotifier = container().notifier(ModState::modVariants);
    variantsNotifier.shouldAutomaticallyReloadOnFilesChanged = false;
    setActivationFlag(true);
    bool undone = true;
    std::exception_ptr failure;
    try {
        // Every step, made or not: undoing one that was never made changes nothing.
        const QList<Mod> mods = container().read(ModState::mods);
        QList<ModChange> steps;
        for (const ProfileActivationStep& step : journal.steps) {
            const auto mod = std::find_if(mods.cbegin(), mods.cend(), [&](const Mod& m) { return m.id() == step.modId; });
            if (mod == mods.cend()) {
                // Not installed any more: the game cannot load it either way.
                Fimber::w(QStringLiteral("Mod %1 of the interrupted activation is no longer installed.").arg(step.modId));
                // Leaves undone true: a mod that is gone does not keep the journal alive.
                continue;
            }
            ModChange change{.modId = step.modId, .mod = *mod};
            // undoChanges reads just two cases from this type: enable means disable the mod again,
            // anything else means bring back fromVariant. A step that disabled B 1.0 therefore
            // becomes a swap here, and B 1.0 is enabled again.
            change.changeType = step.fromVariantId ? ModChangeType::swap : ModChangeType::enable;
            if (step.fromVariantId) {
                for (const ModVariant& variant : mod->modVariants()) {
                    if (variant.zuliId() == *step.fromVariantId) change.fromVariant = std::make_shared<const ModVariant>(variant);
                }
                if (!change.fromVariant) {
                    Fimber::e(QStringLiteral("Version %1 of the interrupted activation is no longer installed.")
                                  .arg(*step.fromVariantId));
                    // The old version cannot be brought back. The other steps are still undone,
                    // but the result is false, so the journal stays.
                    undone = false;
                    continue;
                }
            }
            steps.append(std::move(change));
        }
        auto undoing = undoChanges(steps);
        const bool stepsUndone = co_await undoing;
        undone = undone && stepsUndone;
        // The previous id may be empty, if no profile was active before the interrupted run; then
        // none is active afterwards.
        auto storing = container().notifier(appSettings).update([previous = journal.previousProfileId](const Settings& settings) {
            Settings changed = settings;
            changed.activeModProfileId = previous;
            return changed;
        });
        co_await storing;
    } catch (...) {
        failure = std::current_exception();
        // Also reached when storing the previous profile id throws, so the journal is kept even if
        // all the mods were put back.
        undone = false;
    }
    if (failure) Fimber::e(QStringLiteral("Failed to go back from the interrupted profile activation."), failure);
    co_await reloadAfterProfileChange(variantsNotifier);
    // The file is removed only after a complete undo. In the other cases interrupted_ keeps its
    // value and the user can choose again.
    if (undone && removeProfileActivationJournal(journalFile())) interrupted_.reset();
    paused_ = interrupted_.has_value();
    co_return undone;
}

// Carries out the user's decision on an interrupted activation: finish it or go back. Returns
// false if there was none to resolve.
QCoro::Task<bool> ModProfileManagerNotifier::resolveInterruptedActivation(InterruptedActivationChoice choice) {
    const ProviderComputationHold hold = container().holdWhileRunning();
    if (!interrupted_) co_return false;
    // A copy, because the calls below can reset interrupted_ while the journal is still needed, as
    // for the log text after a failed finish.
    const ProfileActivationJournal journal = *interrupted_;
    std::exception_ptr failure;
    try {
        // The list saved by the run that was cut off may still be what the state shows: the
        // steps are planned from the folder as it is now.
        auto reloading = container().notifier(ModState::modVariants).reloadModVariants();
        co_await reloading;
        // Waits for the enabled mods as well: which variants count as enabled decides which steps
        // are planned.
        auto reading = container().future(ModState::enabledModsFile);
        co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::e(QStringLiteral("Cannot read the mods to resolve the interrupted profile activation."), failure);
        // Nothing has been changed yet. The journal and the pause remain, so the same choice can
        // be made again.
        co_return false;
    }
    bool resolved = false;
    if (choice == InterruptedActivationChoice::finish) {
        // The remaining steps come from a new comparison with the mods as they are now; those
        // already made before the interruption yield no change and are not repeated.
        auto finishing = runActivation(journal.profileId, true);
        resolved = co_await finishing;
        if (!resolved) Fimber::w(QStringLiteral("Could not finish activating mod profile %1.").arg(journal.profileId));
    } else {
        auto goingBack = goBackFromInterruptedActivation(journal);
        resolved = co_await goingBack;
    }
    // The journal must be settled as well: if the mods were switched but its file could not be
    // removed, interrupted_ is still set and the answer is false.
    co_return resolved && !interrupted_;
}
