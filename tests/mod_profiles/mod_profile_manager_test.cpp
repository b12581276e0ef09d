/*
 * Drives a ModProfileManagerNotifier against mod folders on disk, with a mod manager whose renames
 * can be watched or made to fail. The tests cover how a profile becomes an ordered list of
 * changes, how activating it carries them out under a journal, and what is left after a failed
 * step or a failed undo. A typical test lays out folders, calls start(), stores profiles with
 * addProfile(), sets renameHook and activates. The hook runs inside the activation, so it can look
 * at the journal and the pause midway or throw to break a chosen step. Afterwards markers, enabled
 * ids, stored profiles and log lines are compared with the expected state.
 */
#include "mod_profiles/mod_profile_manager.h"
#include "utils/state/first_rows_gate.h"

#include "mod_manager/mod_manager_test_support.h"
#include "mod_manager/mod_sort_values.h"
#include "utils/files/file_system_exception.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

namespace {

// Renames like the real core; `onRename` sees each one first and may throw.
class WatchedRenameCore final : public ModVariantCore {
public:
    explicit WatchedRenameCore(std::function<void(const QString& from)> onRename) : onRename_(std::move(onRename)) {}

protected:
    void renameFile(const QString& from, const QString& to) override {
        // The hook comes before the real rename, so when it throws the file keeps its old name,
        // just as after a rename that failed on disk.
        onRename_(from);
        ModVariantCore::renameFile(from, to);
    }

private:
    std::function<void(const QString&)> onRename_;
};

// Builds a profile entry by hand, for a mod that need not be installed. The variant id is made by
// createZuliId from the parsed version, because an entry meant to match an installed variant must
// carry that variant's id. The name repeats the mod id, as the fixture's mods do.
ShallowModVariant entry(const QString& id, const QString& version) {
    const Version parsed = Version::parse(version);
    return ShallowModVariant{.modId = id, .modName = id, .zuliVariantId = createZuliId(id, parsed), .version = parsed};
}

// Turns a plan into one line per change, in the order given, so that a single comparison checks
// kinds, order and versions together. A swap reads "ModChangeType.swap alpha to 2.0", a missing
// variant with a replacement on offer "ModChangeType.missingVariant foxtrot alt 2.0". The versions
// are dereferenced unchecked, so a variant in a change has to have one.
QStringList describe(const QList<ModChange>& changes) {
    QStringList lines;
    for (const ModChange& change : changes) {
        QString line = modChangeTypeName(change.changeType) + QLatin1Char(' ') + change.modId;
        if (change.toVariant) line += QStringLiteral(" to ") + change.toVariant->modInfo.version->toString();
        if (change.toVariantAlternate) line += QStringLiteral(" alt ") + change.toVariantAlternate->modInfo.version->toString();
        lines.append(line);
    }
    return lines;
}

class ModProfileManagerTest : public ModManagerFixture {
protected:
    // Waits for a running activation first and for the settings writes second, since an activation
    // can itself queue writes. Both must be over before the base fixture takes its state down. The
    // activation flag is static, so one still set here would carry over into the next test.
    void TearDown() override {
        if (started) {
            waitUntil([] { return !ModProfileManagerNotifier::profileActivationInProgress; });
            waitForTask(profiles().settingsManager().waitForPendingWrites());
        }
        ModManagerFixture::TearDown();
    }

    ModProfileManagerNotifier& profiles() { return container->notifier(profilesProvider); }
    // Gives an empty list while the provider has no value yet, so a look that comes too early
    // finds no profiles instead of failing. Tests therefore wait for the provider's future,
    // directly or through addProfile(), before they rely on this.
    ModProfiles stored() {
        const auto& value = container->read(profilesProvider);
        return value.hasValue() ? *value.valueOrNull() : ModProfiles();
    }
    // Returns a copy, which is why a `before` taken from it keeps the old content while the store
    // moves on. An unknown id gives nullopt; the tests dereference the result only for profiles
    // they have just added.
    std::optional<ModProfile> storedById(const QString& id) {
        for (const ModProfile& profile : stored().modProfiles) {
            if (profile.id == id) return profile;
        }
        return std::nullopt;
    }
    std::optional<QString> activeId() { return container->read(appSettings).activeModProfileId; }
    QString journalFile() const { return profileActivationJournalFile(configFolder()); }
    // The journal's steps as "<change> <mod> <from> -> <to>".
    QStringList journalSteps() const {
        // Reads the file anew at each call, so the lines show what is on disk at that moment. A
        // side without a variant is written as "-": enabling charlie has no variant to come from,
        // disabling bravo none to go to. The "(no journal)" line makes a missing journal readable
        // in a failed comparison.
        QStringList lines;
        const std::optional<ProfileActivationJournal> journal = readProfileActivationJournal(journalFile());
        if (!journal) return {QStringLiteral("(no journal)")};
        for (const ProfileActivationStep& step : journal->steps) {
            lines << step.changeType + QLatin1Char(' ') + step.modId + QLatin1Char(' ') +
                         step.fromVariantId.value_or(QStringLiteral("-")) + QStringLiteral(" -> ") +
                         step.toVariantId.value_or(QStringLiteral("-"));
        }
        return lines;
    }

    // Stores a profile with the entries and returns its id; makes it active when asked.
    QString addProfile(const QString& name, const QList<ShallowModVariant>& entries, bool active = false) {
        // Waits until the stored profiles are loaded, so that the new one is added to that list
        // and the result can be searched for it.
        waitForTask(container->future(profilesProvider));
        const ModProfiles after = waitForTask(profiles().createModProfile(name, entries));
        // A new profile is appended, so the last one in the returned list is the one just created.
        const QString id = after.modProfiles.last().id;
        if (active) {
            // Sets the active id straight in the settings instead of calling activateModProfile(),
            // so no mod changes and no journal is written. The entries may therefore differ from
            // what is enabled, which AnActiveOrUnknownProfileOnlyReloads makes use of.
            waitForTask(container->notifier(appSettings).update([id](const Settings& settings) {
                Settings changed = settings;
                changed.activeModProfileId = id;
                return changed;
            }));
        }
        return id;
    }
    // Sorted by name because the active profile lists its mods in that order; the result can then
    // be compared with a stored profile's entries by ==.
    QList<ShallowModVariant> enabledEntries() {
        QList<ShallowModVariant> entries;
        for (const ModVariant& variant : sortedByName(container->read(ModState::enabledModVariants))) {
            entries.append(ShallowModVariant::fromModVariant(variant));
        }
        return entries;
    }
    // Computes the plan from what the providers hold at this moment without carrying any of it
    // out, so a test can check the steps before it activates the profile.
    QList<ModChange> changesFor(const ModProfile& profile) {
        return ModProfileManagerNotifier::computeModProfileChanges(profile, container->read(ModState::mods), variants(),
                                                                   container->read(ModState::enabledModVariants));
    }
    // A partial reload logs the same sentence with "Only reloading" in it, so those lines are left
    // out. The count runs from the last logLines.clear(), which a test has to call after its setup
    // to count its own reloads.
    int fullReloads() const {
        int count = 0;
        for (const QString& line : logLines) {
            if (line.contains(QStringLiteral("Loading mod variant data from disk")) &&
                !line.contains(QStringLiteral("Only reloading"))) {
                ++count;
            }
        }
        return count;
    }
    // The marker names below the mods folder, without the bytes of enabled_mods.json (whose
    // id order an undo may change).
    QStringList markers() const {
        QStringList names = snapshot().keys();
        names.removeAll(QStringLiteral("enabled_mods.json"));
        return names;
    }
    QStringList sortedEnabledIdsOnDisk() {
        QStringList ids = enabledIdsOnDisk();
        ids.sort();
        return ids;
    }

    // alpha 1.0 active and 2.0 installed; bravo 1.0 active; charlie 1.0 installed, disabled.
    void addThreeMods() {
        addVariant(QStringLiteral("Alpha-1.0"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("alpha"), QStringLiteral("1.0")));
        addVariant(QStringLiteral("Alpha-2.0"), QStringLiteral("mod_info.json.disabled"), modInfo(QStringLiteral("alpha"), QStringLiteral("2.0")));
        addVariant(QStringLiteral("Bravo-1.0"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("bravo"), QStringLiteral("1.0")));
        // The marker has its enabled name although the mod is disabled: charlie is off only
        // because its id is missing from enabled_mods.json below.
        addVariant(QStringLiteral("Charlie-1.0"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("charlie"), QStringLiteral("1.0")));
        writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("bravo")});
    }

    // Whether the watcher reloaded and an activation was flagged at each rename.
    QList<bool> watcherOnAtRename;
    QList<bool> flaggedAtRename;
    // Looked up at each rename, not when the manager is built, so a test can set it after start(),
    // replace it, or clear it with nullptr to let renames through again.
    std::function<void(const QString&)> renameHook;
    // Declared before profilesProvider, which hands this provider's address to the notifier it
    // builds. That way the activation's changes go through the watched renames.
    const AsyncNotifierProvider<ModManagerNotifier> watchedManager{QStringLiteral("modManager"), [this] {
        return std::make_unique<ModManagerNotifier>(std::make_unique<WatchedRenameCore>([this](const QString& from) {
            // Both states are recorded before the hook runs, so a rename that the hook makes fail
            // still leaves its entries in the lists.
            watcherOnAtRename.append(container->notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged);
            flaggedAtRename.append(ModProfileManagerNotifier::profileActivationInProgress);
            if (renameHook) renameHook(from);
        }));
    }};
    const AsyncNotifierProvider<ModProfileManagerNotifier> profilesProvider{
        QStringLiteral("modProfilesProvider"), [this] { return std::make_unique<ModProfileManagerNotifier>(&watchedManager); }};
};

// The expected order has three parts. Enabled mods that the profile also lists come first, by
// name: alpha, bravo, and charlie, which already matches and gives no step. Then come the
// profile's remaining entries in the profile's own order: zulu, ghost, foxtrot, hotel. Last are
// the enabled mods the profile doesn't list, again by name: delta, echo.
TEST_F(ModProfileManagerTest, TheChangesComeInTheirOrderWithAlternatesOnlyWhenStrictlyNewer) {
    addVariant(QStringLiteral("A1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("alpha"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("A2"), QStringLiteral("mod_info.json.disabled"), modInfo(QStringLiteral("alpha"), QStringLiteral("2.0")));
    addVariant(QStringLiteral("B1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("bravo"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("C1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("charlie"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("D1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("delta"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("E1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("echo"), QStringLiteral("1.0")));
    // Installed only as 2.0 while the profile asks for 1.0. The installed version is strictly
    // newer, so the missing variant comes with an alternate.
    addVariant(QStringLiteral("F2"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("foxtrot"), QStringLiteral("2.0")));
    addVariant(QStringLiteral("H1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("hotel"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("Z1"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("zulu"), QStringLiteral("1.0")));
    // Enabled out of name order: the steps of enabled mods follow the names, not the file.
    writeEnabledMods({QStringLiteral("echo"), QStringLiteral("delta"), QStringLiteral("charlie"), QStringLiteral("bravo"),
                      QStringLiteral("alpha")});
    start();

    ModProfile profile;
    profile.name = QStringLiteral("Target");
    profile.enabledModVariants = {entry(QStringLiteral("zulu"), QStringLiteral("1.0")),
                                  entry(QStringLiteral("ghost"), QStringLiteral("1.0")),
                                  entry(QStringLiteral("foxtrot"), QStringLiteral("1.0")),
                                  // Same version by comparison, another text: no alternate.
                                  entry(QStringLiteral("hotel"), QStringLiteral("1.0.0")),
                                  entry(QStringLiteral("bravo"), QStringLiteral("3.0")),
                                  entry(QStringLiteral("alpha"), QStringLiteral("2.0")),
                                  entry(QStringLiteral("charlie"), QStringLiteral("1.0"))};
    const QList<ModChange> changes = changesFor(profile);
    EXPECT_EQ(describe(changes), (QStringList{
                                     QStringLiteral("ModChangeType.swap alpha to 2.0"),
                                     // Only 1.0 is installed: older than 3.0, no alternate.
                                     QStringLiteral("ModChangeType.missingVariant bravo"),
                                     QStringLiteral("ModChangeType.enable zulu to 1.0"),
                                     QStringLiteral("ModChangeType.missingMod ghost"),
                                     QStringLiteral("ModChangeType.missingVariant foxtrot alt 2.0"),
                                     QStringLiteral("ModChangeType.missingVariant hotel"),
                                     QStringLiteral("ModChangeType.disable delta"),
                                     QStringLiteral("ModChangeType.disable echo"),
                                 }));
    // Stops the test here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(changes.size(), 8);
    EXPECT_EQ(changes[0].fromVariant->modInfo.version->toString(), QStringLiteral("1.0"));
    // A mod that isn't installed has no mod to point to, so the profile's own entry is what still
    // tells which one is missing.
    EXPECT_FALSE(changes[3].mod);
    EXPECT_EQ(changes[3].modProfileVariant->modId, QStringLiteral("ghost"));
    // A disable is the reverse case: fromVariant says which variant is switched off, and there is
    // no profile entry because the profile doesn't list the mod.
    EXPECT_EQ(changes[6].fromVariant->modFolder, mods + QStringLiteral("/D1"));
    EXPECT_FALSE(changes[6].modProfileVariant);

    // The profile of exactly the enabled mods gives no step; without a version any installed
    // highest version is an alternate.
    profile.enabledModVariants = enabledEntries();
    EXPECT_TRUE(changesFor(profile).isEmpty());
    ShallowModVariant noVersion = entry(QStringLiteral("foxtrot"), QStringLiteral("1.0"));
    noVersion.version.reset();
    EXPECT_EQ(bestAlternateForMissingVariant(modById(QStringLiteral("foxtrot")), noVersion)->modFolder, mods + QStringLiteral("/F2"));
}

// Goes from alpha 1.0 and bravo 1.0 to alpha 2.0 and charlie 1.0, which takes one step of each
// kind: swap alpha, enable charlie, disable bravo. What holds only during the switch is captured
// by the rename hook and checked after the activation has ended.
TEST_F(ModProfileManagerTest, ActivationSwapsAndDisablesWithTheWatcherPausedAndOneFullReload) {
    addThreeMods();
    start();
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    const ModProfile before = *storedById(current);
    const QString target = addProfile(QStringLiteral("Target"), {entry(QStringLiteral("alpha"), QStringLiteral("2.0")),
                                                                  entry(QStringLiteral("charlie"), QStringLiteral("1.0"))});
    // Drops what the setup logged, so the reload, pause and resume counts below belong to the
    // activation alone.
    logLines.clear();
    watcherOnAtRename.clear();
    // Before the first step, the journal names the profile, the one before and every step.
    QStringList stepsAtFirstRename;
    std::optional<ProfileActivationJournal> journalAtFirstRename;
    // The journal is gone once the activation has ended, so it has to be read from inside. The
    // hook runs at each rename and keeps the first journal it read, which already lists the steps
    // still to come.
    renameHook = [&](const QString&) {
        if (journalAtFirstRename) return;
        journalAtFirstRename = readProfileActivationJournal(journalFile());
        stepsAtFirstRename = journalSteps();
    };

    waitForTask(profiles().activateModProfile(target));

    ASSERT_TRUE(journalAtFirstRename.has_value());
    EXPECT_EQ(journalAtFirstRename->profileId, target);
    EXPECT_EQ(journalAtFirstRename->profileName, QStringLiteral("Target"));
    EXPECT_EQ(journalAtFirstRename->previousProfileId, current);
    // Builds the expected variant ids from mod id and version with the same function the entries
    // use, so the expected lines don't spell out the id format.
    const auto zuli = [](const char* id, const char* version) {
        return createZuliId(QLatin1String(id), Version::parse(QLatin1String(version)));
    };
    EXPECT_EQ(stepsAtFirstRename,
              (QStringList{QStringLiteral("ModChangeType.swap alpha ") + zuli("alpha", "1.0") + QStringLiteral(" -> ") + zuli("alpha", "2.0"),
                           QStringLiteral("ModChangeType.enable charlie - -> ") + zuli("charlie", "1.0"),
                           QStringLiteral("ModChangeType.disable bravo ") + zuli("bravo", "1.0") + QStringLiteral(" -> -")}));
    // Removed at the end.
    EXPECT_FALSE(QFileInfo::exists(journalFile()));
    EXPECT_FALSE(profiles().interruptedActivation().has_value());
    EXPECT_TRUE(exists(QStringLiteral("Alpha-1.0/mod_info.json.disabled")));
    EXPECT_TRUE(exists(QStringLiteral("Alpha-2.0/mod_info.json")));
    EXPECT_EQ(sortedEnabledIdsOnDisk(), (QStringList{QStringLiteral("alpha"), QStringLiteral("charlie")}));
    EXPECT_EQ(activeId(), target);
    // An empty list contains neither true nor false, so the two checks below would pass without a
    // single rename. This makes sure there was at least one.
    ASSERT_FALSE(watcherOnAtRename.isEmpty());
    EXPECT_FALSE(watcherOnAtRename.contains(true));
    EXPECT_FALSE(flaggedAtRename.contains(false));
    EXPECT_FALSE(ModProfileManagerNotifier::profileActivationInProgress);
    EXPECT_FALSE(container->read(ModProfileManagerNotifier::activationInProgress));
    // The watcher's reload flag was false at the renames above and has to be back on now, or later
    // edits of the mods folder would go unnoticed.
    EXPECT_TRUE(container->notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged);
    EXPECT_FALSE(profiles().isPaused());
    // The switch has three steps but loads the variants from disk in full only once; a full load
    // for each step would show up here as a higher count.
    EXPECT_EQ(fullReloads(), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Pausing profile updates while swapping.")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Resuming profile updates.")), 1);
    // The profile that was active saw none of the steps in between.
    EXPECT_EQ(*storedById(current), before);
    // The new active profile lists what is enabled now, by name.
    QStringList targetMods;
    for (const ShallowModVariant& variant : storedById(target)->enabledModVariants) {
        targetMods.append(variant.modId + QLatin1Char(' ') + variant.version->toString());
    }
    EXPECT_EQ(targetMods, (QStringList{QStringLiteral("alpha 2.0"), QStringLiteral("charlie 1.0")}));

    // Each change the activation made names the mod by its name and the profile, beside the
    // reason text.
    const QList<AuditEntry> changes = audit();
    // Without this check an empty audit would skip the loop and the test would pass with nothing
    // compared.
    ASSERT_FALSE(changes.isEmpty());
    for (const AuditEntry& change : changes) {
        SCOPED_TRACE(change.zuliId.toStdString());
        ASSERT_TRUE(change.reasonParts);
        EXPECT_EQ(change.reasonParts->profile, QStringLiteral("Target"));
        // The fixture names each mod by its id.
        EXPECT_EQ(change.reasonParts->modName, change.reasonParts->modId);
        EXPECT_FALSE(change.reason.isEmpty());
    }
}

// The profile starts with alpha and bravo. Enabling charlie through the manager, not through the
// profile, has to add a third entry to it.
TEST_F(ModProfileManagerTest, WhileActiveEveryChangeByHandIsCopiedIntoTheProfile) {
    addThreeMods();
    start();
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("charlie")), variantOf(QStringLiteral("charlie"), QStringLiteral("1.0"))));
    // The copy into the profile may come after the manager's task has finished, so the test waits
    // for the size to become 3 instead of checking at once. By name, charlie is then at index 2.
    ASSERT_TRUE(waitUntil([&] { return storedById(current)->enabledModVariants.size() == 3; }));
    EXPECT_EQ(storedById(current)->enabledModVariants[2].modId, QStringLiteral("charlie"));
}

// While the first rows are built the active profile waits for them: the changes made meanwhile
// reach it once they are painted, in one update with the list as it is then. The profiles are
// built before the rows are expected, or while they are (as at start), when they follow only
// what the enabled variants come from until the rows are painted.
class ModProfileFirstRowsTest : public ModProfileManagerTest, public testing::WithParamInterface<bool> {};

// Makes two changes behind the closed gate, charlie on and bravo off, and expects the profile to
// go from alpha and bravo straight to alpha and charlie. The parameter decides whether the gate is
// already expecting rows when addProfile() builds the profiles.
TEST_P(ModProfileFirstRowsTest, ChangesWhileTheFirstRowsAreBuiltReachTheProfileOnceTheyArePainted) {
    const bool profilesBuiltWhileExpected = GetParam();
    addThreeMods();
    start();
    const std::shared_ptr<FirstRowsGate> gate = container->read(firstRowsGateProvider);
    // An hour is far longer than the test runs, so it is the open() below that lets the changes
    // through and not the passing of time.
    gate->setBound(std::chrono::hours(1));
    if (profilesBuiltWhileExpected) gate->expect();
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    const ModProfile before = *storedById(current);
    // Called in both variants, so the gate is closed before the first change even when the
    // profiles were built without it.
    gate->expect();
    logLines.clear();

    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("charlie")),
                                                 variantOf(QStringLiteral("charlie"), QStringLiteral("1.0"))));
    // Waits for each change to reach the enabled list, 2 to 3 mods here and 3 to 2 below. That
    // makes them two separate updates, and the single log line at the end shows that they were
    // joined.
    ASSERT_TRUE(runUntil([&] { return container->read(ModState::enabledModVariants).size() == 3; }));
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("bravo")), std::nullopt));
    ASSERT_TRUE(runUntil([&] { return container->read(ModState::enabledModVariants).size() == 2; }));
    // Lets queued writes finish first, so that a copy made too early would be in the store by the
    // time of the comparison.
    waitForTask(profiles().settingsManager().waitForPendingWrites());
    EXPECT_EQ(*storedById(current), before);

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return storedById(current)->enabledModVariants == enabledEntries(); }));
    QStringList ids;
    for (const ShallowModVariant& variant : storedById(current)->enabledModVariants) ids.append(variant.modId);
    EXPECT_EQ(ids, QStringList({QStringLiteral("alpha"), QStringLiteral("charlie")}));
    EXPECT_EQ(countLogLines(QStringLiteral("Updating mod profile with")), 1);
}

INSTANTIATE_TEST_SUITE_P(ProfilesBuiltBeforeOrWhileExpected, ModProfileFirstRowsTest, testing::Bool());

// The active profile lists charlie while alpha and bravo are enabled, so carrying it out would
// change files. The equal snapshots thus show that activating the active profile takes no steps,
// and that an unknown id takes none either.
TEST_F(ModProfileManagerTest, AnActiveOrUnknownProfileOnlyReloads) {
    addThreeMods();
    start();
    const QString current = addProfile(QStringLiteral("Current"), {entry(QStringLiteral("charlie"), QStringLiteral("1.0"))}, true);
    const auto files = snapshot();
    for (const QString& id : {current, QStringLiteral("no-such-profile")}) {
        SCOPED_TRACE(id.toStdString());
        logLines.clear();
        waitForTask(profiles().activateModProfile(id));
        EXPECT_EQ(snapshot(), files);
        EXPECT_EQ(activeId(), current);
        EXPECT_EQ(fullReloads(), 1);
        // The resume line appears without a pause line before it: ending the activation goes
        // through the resume even when no step was taken.
        EXPECT_EQ(countLogLines(QStringLiteral("Resuming profile updates.")), 1);
        EXPECT_EQ(countLogLines(QStringLiteral("Pausing profile updates")), 0);
    }
    // The log was cleared at the start of each pass, so this counts the lines of the second pass,
    // the one with the unknown id.
    EXPECT_EQ(countLogLines(QStringLiteral("Profile no-such-profile not found.")), 1);
}

// The target keeps bravo alone, so alpha has to be disabled and the hook gets a rename to run in.
TEST_F(ModProfileManagerTest, WhilePausedAChangeByHandReachesNoProfile) {
    addThreeMods();
    start();
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    const ModProfile before = *storedById(current);
    const QString target = addProfile(QStringLiteral("Target"), {entry(QStringLiteral("bravo"), QStringLiteral("1.0"))});
    // The user enables charlie by hand while the first step of the switch runs.
    bool handled = false;
    // The hook can run more than once, so `handled` limits the hand change to the first rename.
    // The list with charlie added goes directly to updateFromModList(), as if the enabled mods had
    // changed; no file is touched, so the running activation isn't disturbed.
    renameHook = [&](const QString&) {
        if (handled) return;
        handled = true;
        EXPECT_TRUE(profiles().isPaused());
        QList<ModVariant> byHand = container->read(ModState::enabledModVariants);
        byHand.append(variantOf(QStringLiteral("charlie"), QStringLiteral("1.0")));
        profiles().updateFromModList(byHand);
    };
    waitForTask(profiles().activateModProfile(target));
    // If no rename had happened, the comparison below would prove nothing, so the test stops here.
    ASSERT_TRUE(handled);
    EXPECT_EQ(*storedById(current), before);
}

TEST_F(ModProfileManagerTest, AFailedStepUndoesTheStepsBeforeItAndKeepsTheActiveProfile) {
    // alpha and bravo: 1.0 active, 2.0 installed; charlie installed with its marker disabled.
    for (const char* id : {"alpha", "bravo"}) {
        const QString name = QString::fromLatin1(id);
        addVariant(name + QStringLiteral("-1.0"), QStringLiteral("mod_info.json"), modInfo(name, QStringLiteral("1.0")));
        addVariant(name + QStringLiteral("-2.0"), QStringLiteral("mod_info.json.disabled"), modInfo(name, QStringLiteral("2.0")));
    }
    // The marker starts out disabled so that enabling charlie has to rename a file in this folder,
    // which is where the hook throws.
    addVariant(QStringLiteral("charlie-1.0"), QStringLiteral("mod_info.json.disabled"), modInfo(QStringLiteral("charlie"), QStringLiteral("1.0")));
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("bravo")});
    start();
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    const ModProfile before = *storedById(current);
    const QString target = addProfile(QStringLiteral("Target"), {entry(QStringLiteral("alpha"), QStringLiteral("2.0")),
                                                                  entry(QStringLiteral("bravo"), QStringLiteral("2.0")),
                                                                  entry(QStringLiteral("charlie"), QStringLiteral("1.0"))});
    // Two swaps go through, the third step fails.
    ASSERT_EQ(describe(changesFor(*storedById(target))),
              (QStringList{QStringLiteral("ModChangeType.swap alpha to 2.0"), QStringLiteral("ModChangeType.swap bravo to 2.0"),
                           QStringLiteral("ModChangeType.enable charlie to 1.0")}));
    // Names only, taken before the activation: after the undo, every marker has to have its old
    // name again, while the order of the enabled ids may differ.
    const auto markersBefore = markers();
    const QStringList idsBefore = sortedEnabledIdsOnDisk();
    int failures = 0;
    // Throws for charlie's folder alone. The swaps of alpha and bravo, and the renames that undo
    // them, go through to the real core.
    renameHook = [&](const QString& from) {
        if (from.contains(QStringLiteral("/charlie-1.0/"))) {
            ++failures;
            throw FileSystemException(QStringLiteral("Injected rename failure"), from);
        }
    };
    logLines.clear();

    waitForTask(profiles().activateModProfile(target));

    // One throw in all: the failed step isn't tried a second time, and the undo doesn't rename in
    // charlie's folder, as that step never took effect.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Failed to activate mod profile ") + target), 1);
    // Undone: the journal has done its work.
    EXPECT_FALSE(QFileInfo::exists(journalFile()));
    EXPECT_FALSE(profiles().interruptedActivation().has_value());
    EXPECT_EQ(markers(), markersBefore);
    EXPECT_TRUE(exists(QStringLiteral("alpha-1.0/mod_info.json")));
    EXPECT_TRUE(exists(QStringLiteral("bravo-1.0/mod_info.json")));
    EXPECT_EQ(sortedEnabledIdsOnDisk(), idsBefore);
    EXPECT_EQ(activeId(), current);
    EXPECT_EQ(*storedById(current), before);
    EXPECT_FALSE(profiles().isPaused());
    EXPECT_FALSE(ModProfileManagerNotifier::profileActivationInProgress);
    EXPECT_TRUE(container->notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged);
    // Two swaps, a failure and two undone swaps still end in one full load from disk.
    EXPECT_EQ(fullReloads(), 1);
    // Later changes by hand reach the active profile again.
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("bravo")), variantOf(QStringLiteral("bravo"), QStringLiteral("2.0"))));
    // Entries are sorted by name, so index 1 is bravo. Its new version arriving here shows that
    // the pause was really lifted after the failure, not just reported as lifted.
    ASSERT_TRUE(waitUntil([&] { return storedById(current)->enabledModVariants[1].version->toString() == QStringLiteral("2.0"); }));
}

// Runs without any mods installed: alpha is just an entry here, and a profile may list a mod that
// isn't there.
TEST_F(ModProfileManagerTest, CreateCloneUpdateAndRemove) {
    start();
    waitForTask(container->future(profilesProvider));
    waitForTask(profiles().createModProfile(QStringLiteral("Main"), {entry(QStringLiteral("alpha"), QStringLiteral("1.0"))}));
    ASSERT_EQ(stored().modProfiles.size(), 1);
    const ModProfile main = stored().modProfiles[0];
    // The sort order counts from 1, so the first profile gets 1 and its clone 2.
    EXPECT_EQ(main.sortOrder, 1);
    EXPECT_EQ(main.description, QString());
    ASSERT_TRUE(main.dateCreated && main.dateModified);

    // A clone gets its own id and a "(Copy)" name but the same entries. The new id matters because
    // updating and removing find a profile by id; a shared one would make the two profiles
    // indistinguishable.
    waitForTask(profiles().cloneModProfile(main));
    ASSERT_EQ(stored().modProfiles.size(), 2);
    const ModProfile copy = stored().modProfiles[1];
    EXPECT_EQ(copy.name, QStringLiteral("Main (Copy)"));
    EXPECT_NE(copy.id, main.id);
    EXPECT_EQ(copy.sortOrder, 2);
    EXPECT_EQ(copy.enabledModVariants, main.enabledModVariants);

    // The record is matched by its id, stored as given and kept at its place in the list.
    ModProfile renamed = main;
    renamed.name = QStringLiteral("Renamed");
    waitForTask(profiles().updateModProfile(renamed));
    EXPECT_EQ(stored().modProfiles[0], renamed);

    const ModProfiles beforeRemove = stored();
    // Removing an unknown id isn't an error: the list stays equal, and the store logs that there
    // was nothing to change.
    waitForTask(profiles().removeModProfile(QStringLiteral("unknown")));
    EXPECT_EQ(stored(), beforeRemove);
    // At least one, because the log isn't cleared in this test and an earlier call may have logged
    // the same line.
    EXPECT_GE(countLogLines(QStringLiteral("No settings change detected.")), 1);
    waitForTask(profiles().removeModProfile(main.id));
    ASSERT_EQ(stored().modProfiles.size(), 1);
    EXPECT_EQ(stored().modProfiles[0].id, copy.id);
}

}  // namespace

// Alpha and bravo are swapped to 2.0, enabling charlie fails, and of the two swaps only alpha's
// can't be undone. The mods then match neither the old profile nor the target, and the test
// follows that state until going back resolves it.
TEST_F(ModProfileManagerTest, AnUndoThatFailsKeepsTheJournalAndTheActiveProfileOutOfTheMix) {
    for (const char* id : {"alpha", "bravo"}) {
        const QString name = QString::fromLatin1(id);
        addVariant(name + QStringLiteral("-1.0"), QStringLiteral("mod_info.json"), modInfo(name, QStringLiteral("1.0")));
        addVariant(name + QStringLiteral("-2.0"), QStringLiteral("mod_info.json.disabled"), modInfo(name, QStringLiteral("2.0")));
    }
    addVariant(QStringLiteral("charlie-1.0"), QStringLiteral("mod_info.json.disabled"), modInfo(QStringLiteral("charlie"), QStringLiteral("1.0")));
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("bravo")});
    start();
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    const ModProfile before = *storedById(current);
    const QString target = addProfile(QStringLiteral("Target"), {entry(QStringLiteral("alpha"), QStringLiteral("2.0")),
                                                                  entry(QStringLiteral("bravo"), QStringLiteral("2.0")),
                                                                  entry(QStringLiteral("charlie"), QStringLiteral("1.0"))});
    // The third step fails, and so does putting alpha back.
    bool failedOnce = false;
    // Swapping alpha forward renames the marker in alpha-2.0 too, and that has to succeed. The
    // flag is set when charlie fails, so from then on a rename in that folder belongs to the undo
    // and throws.
    renameHook = [&](const QString& from) {
        if (from.contains(QStringLiteral("/charlie-1.0/"))) {
            failedOnce = true;
            throw FileSystemException(QStringLiteral("Injected rename failure"), from);
        }
        if (failedOnce && from.contains(QStringLiteral("/alpha-2.0/"))) {
            throw FileSystemException(QStringLiteral("Injected undo failure"), from);
        }
    };

    waitForTask(profiles().activateModProfile(target));

    ASSERT_TRUE(failedOnce);
    EXPECT_EQ(countLogLines(QStringLiteral("Could not undo the change of alpha.")), 1);
    // alpha stays at 2.0: a mix, so the journal stays for the next start to ask about ...
    EXPECT_TRUE(exists(QStringLiteral("alpha-2.0/mod_info.json")));
    ASSERT_TRUE(QFileInfo::exists(journalFile()));
    ASSERT_TRUE(profiles().interruptedActivation().has_value());
    EXPECT_EQ(profiles().interruptedActivation()->profileId, target);
    // ... and the mix is copied into no profile meanwhile.
    EXPECT_TRUE(profiles().isPaused());
    // The old profile remains the active one although alpha no longer matches it; only a completed
    // activation changes the active id.
    EXPECT_EQ(activeId(), current);
    // There is no event to wait for when nothing should happen, so the event loop runs for 50 ms
    // to give an unwanted copy the time to show.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(*storedById(current), before);

    // Going back, now that renames work again, ends exactly where the activation began.
    renameHook = nullptr;
    // True means that a pending activation was resolved. Going back works from the journal's
    // steps, from 2.0 to 1.0 for alpha, and ends with the journal removed and the pause lifted.
    EXPECT_TRUE(waitForTask(profiles().resolveInterruptedActivation(ModProfileManagerNotifier::InterruptedActivationChoice::goBack)));
    EXPECT_TRUE(exists(QStringLiteral("alpha-1.0/mod_info.json")));
    EXPECT_TRUE(exists(QStringLiteral("alpha-2.0/mod_info.json.disabled")));
    EXPECT_EQ(sortedEnabledIdsOnDisk(), (QStringList{QStringLiteral("alpha"), QStringLiteral("bravo")}));
    EXPECT_FALSE(QFileInfo::exists(journalFile()));
    EXPECT_FALSE(profiles().interruptedActivation().has_value());
    EXPECT_FALSE(profiles().isPaused());
    EXPECT_EQ(activeId(), current);
}

// The journal is written before start(), so the profile notifier finds it while it is being built,
// before any profile can be updated.
TEST_F(ModProfileManagerTest, AJournalFoundAtStartKeepsTheMixOutOfEveryProfile) {
    addThreeMods();
    // A journal as an activation that was cut off leaves it.
    writeFile(QStringLiteral("config/halyx_mod_profiles-v2.activation.json"),
              R"({"profileId": "p-target", "profileName": "Target", "previousProfileId": "p-current",
                  "steps": [{"modId": "charlie", "changeType": "ModChangeType.enable", "fromVariantId": null,
                             "toVariantId": "charlie-1.0-1"}]})");
    start();
    waitForTask(container->future(profilesProvider));
    // Stops here if the journal wasn't picked up, as the next line dereferences it.
    ASSERT_TRUE(profiles().interruptedActivation().has_value());
    EXPECT_EQ(profiles().interruptedActivation()->profileName, QStringLiteral("Target"));
    EXPECT_TRUE(profiles().isPaused());
    // Creating a profile still works during the pause, which holds back only the copying of
    // enabled mods into the active one.
    const QString current = addProfile(QStringLiteral("Current"), enabledEntries(), true);
    const ModProfile before = *storedById(current);
    // A change while the question waits reaches no profile.
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("charlie")), variantOf(QStringLiteral("charlie"), QStringLiteral("1.0"))));
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(*storedById(current), before);
}

TEST_F(ModProfileManagerTest, ADamagedJournalIsLoggedAndRemovedAtStart) {
    addThreeMods();
    // The text breaks off inside the steps array, as a half-written file would, so it can't be
    // parsed.
    writeFile(QStringLiteral("config/halyx_mod_profiles-v2.activation.json"), "{\"profileId\": \"p\", \"steps\": [");
    start();
    waitForTask(container->future(profilesProvider));
    // A journal that can't be read says nothing about what to finish or undo, so the start goes on
    // as if there were none: no question and no pause.
    EXPECT_FALSE(profiles().interruptedActivation().has_value());
    EXPECT_FALSE(profiles().isPaused());
    EXPECT_FALSE(QFileInfo::exists(journalFile()));
    EXPECT_EQ(countLogLines(QStringLiteral("is damaged; removing it.")), 1);
    // Nothing to resolve.
    EXPECT_FALSE(waitForTask(profiles().resolveInterruptedActivation(ModProfileManagerNotifier::InterruptedActivationChoice::finish)));
}
