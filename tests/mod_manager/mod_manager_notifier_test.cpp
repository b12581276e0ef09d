/*
 * Checks ModManagerNotifier against a real mods folder: switching, enabling and disabling mods,
 * and forcing the game version a mod declares. A variant is on when its folder holds mod_info.json
 * and its id is in enabled_mods.json, so a change renames marker files first and writes the list
 * after. Tests lay out folders and the list, call start(), take mods and variants from the loaded
 * state and wait for the task. They then compare disk, audit log and reloaded state. The failure
 * tests take a snapshot before the change and expect the same files after it.
 */
#include "mod_manager/mod_manager_notifier.h"

#include "mod_manager_test_support.h"
#include "starsector_json/starsector_json_reader.h"
#include "support/small_tmpfs.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_system_exception.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/audit_log.h"

#include <QRegularExpression>

namespace {

// These are folder names, not ids or versions; both folders hold variants of the mod "mmod".
const QString m10 = QStringLiteral("M-1.0");
const QString m20 = QStringLiteral("M-2.0");

// Renames like the real core, except that the chosen call fails as a full disk or a
// locked file would.
class FailingRenameCore final : public ModVariantCore {
public:
    explicit FailingRenameCore(int failingCall) : failingCall_(failingCall) {}
    int calls = 0;

protected:
    void renameFile(const QString& from, const QString& to) override {
        // The count goes up before the comparison, so calls are numbered from 1 and a failingCall_
        // of 0 never matches. The throw comes before the real rename, so the failing call leaves
        // its file alone, and later calls go through again, which lets renames be undone.
        if (++calls == failingCall_) throw FileSystemException(QStringLiteral("Injected rename failure"), from);
        ModVariantCore::renameFile(from, to);
    }

private:
    int failingCall_;
};

class ModManagerNotifierTest : public ModManagerFixture {
protected:
    // Mod "mmod" with 1.0 active and 2.0 disabled; LazyLib and MagicLib from the fixtures.
    void addTwoVersionMod() {
        addVariant(m10, QStringLiteral("mod_info.json"), modInfo(QStringLiteral("mmod"), QStringLiteral("1.0")));
        addVariant(m20, QStringLiteral("mod_info.json.disabled"), modInfo(QStringLiteral("mmod"), QStringLiteral("2.0")));
    }
};

TEST_F(ModManagerNotifierTest, SwitchingToAnotherVersionRenamesTheMarkersAndRecordsTheChange) {
    addFixtureMod(QStringLiteral("LazyLib"));
    addTwoVersionMod();
    writeEnabledMods({QStringLiteral("lw_lazylib"), QStringLiteral("mmod")});
    start();
    // A lower bound for lastEnabled, which must be set during the switch below.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const ModVariant one = variantOf(QStringLiteral("mmod"), QStringLiteral("1.0"));
    const ModVariant two = variantOf(QStringLiteral("mmod"), QStringLiteral("2.0"));

    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")), two));

    EXPECT_TRUE(exists(m10 + QStringLiteral("/mod_info.json.disabled")));
    EXPECT_FALSE(exists(m10 + QStringLiteral("/mod_info.json")));
    EXPECT_TRUE(exists(m20 + QStringLiteral("/mod_info.json")));
    EXPECT_FALSE(exists(m20 + QStringLiteral("/mod_info.json.disabled")));
    // The mod was listed before and stays listed, since the file holds ids and not versions. Only
    // the markers tell which version is on.
    EXPECT_EQ(enabledIdsOnDisk(), (QStringList{QStringLiteral("lw_lazylib"), QStringLiteral("mmod")}));

    const QList<AuditEntry> entries = audit();
    // The old variant's disabling is recorded first and the new one's enabling second, each with a
    // text and with the same facts in parts.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].zuliId, one.zuliId());
    EXPECT_EQ(entries[0].action, ModAction::disable);
    EXPECT_EQ(entries[0].reason, QStringLiteral("Changed mmod to 2.0, so 1.0 has to be disabled."));
    EXPECT_EQ(entries[1].zuliId, two.zuliId());
    EXPECT_EQ(entries[1].action, ModAction::enable);
    EXPECT_EQ(entries[1].reason, QStringLiteral("You changed mmod to version 2.0 from 1.0."));
    ASSERT_TRUE(entries[0].reasonParts && entries[1].reasonParts);
    EXPECT_EQ(entries[0].reasonParts->kind, AuditReason::Kind::changedAway);
    EXPECT_EQ(entries[0].reasonParts->fromVersion, QStringLiteral("1.0"));
    EXPECT_EQ(entries[1].reasonParts->kind, AuditReason::Kind::changed);
    EXPECT_EQ(entries[1].reasonParts->version, QStringLiteral("2.0"));
    EXPECT_EQ(entries[1].reasonParts->fromVersion, QStringLiteral("1.0"));
    // The switch was made directly and not through a profile, so that part stays empty.
    EXPECT_FALSE(entries[1].reasonParts->profile);

    const auto metadata =
        waitForTask(container->future(ModState::modsMetadata)).getMergedModMetadata(QStringLiteral("mmod"));
    // Both optionals have to hold a value before the next line dereferences them.
    ASSERT_TRUE(metadata && metadata->lastEnabled);
    EXPECT_GE(*metadata->lastEnabled, before);

    // The reload shows the switch: 2.0 is the mod's one enabled variant.
    const QList<ModVariant> enabled = modById(QStringLiteral("mmod")).enabledVariants();
    ASSERT_EQ(enabled.size(), 1);
    EXPECT_EQ(enabled[0].zuliId(), two.zuliId());

    // The store file: the two entries with local times without a zone.
    waitForTask(container->notifier(modAudit).settingsManager().waitForPendingWrites());
    const Json file = Json::parse(readAllBytes(configFolder() + QStringLiteral("/mod_audit_log.json")).toStdString());
    ASSERT_EQ(file.at("auditLog").size(), 2u);
    EXPECT_EQ(file["auditLog"][0]["action"], "disable");
    // The pattern is anchored at both ends: after three digits of milliseconds nothing may follow,
    // neither a "Z" nor an offset.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"))
                    .match(QString::fromStdString(file["auditLog"][1]["timestamp"].get<std::string>()))
                    .hasMatch());
}

TEST_F(ModManagerNotifierTest, AVariantOfAnotherModIsRefusedBeforeAnythingChanges) {
    addFixtureMod(QStringLiteral("LazyLib"));
    addTwoVersionMod();
    writeEnabledMods({QStringLiteral("mmod")});
    start();
    // Taken after start() and before the call, so it shows any rename or write made before the
    // refusal.
    const auto files = snapshot();
    // The target belongs to lw_lazylib while the mod is mmod. Carrying this out would enable one
    // mod on behalf of another.
    EXPECT_THROW(waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")),
                                                              variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("3.0.0")))),
                 ModManagerException);
    EXPECT_EQ(snapshot(), files);
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(ModManagerNotifierTest, TheOnlyEnabledVariantIsLeftAloneWithoutReloadOrDependencyPass) {
    addTwoVersionMod();
    writeEnabledMods({QStringLiteral("mmod")});
    start();
    const auto files = snapshot();
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")),
                                                 variantOf(QStringLiteral("mmod"), QStringLiteral("1.0"))));
    EXPECT_EQ(snapshot(), files);
    EXPECT_TRUE(audit().isEmpty());
    // An unchanged folder could also be the result of a full pass with nothing to do, so the log
    // decides. The dependency pass writes its "Auto dependency validation is disabled." line when
    // it runs; a count of 0 means it did not.
    EXPECT_EQ(countLogLines(QStringLiteral("is already enabled.")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Auto dependency validation is disabled.")), 0);
}

TEST_F(ModManagerNotifierTest, WithTwoVariantsInPlaceChoosingOneDisablesTheOther) {
    // Both folders have an active marker, so both versions count as enabled until one is chosen.
    addVariant(m10, QStringLiteral("mod_info.json"), modInfo(QStringLiteral("mmod"), QStringLiteral("1.0")));
    addVariant(m20, QStringLiteral("mod_info.json"), modInfo(QStringLiteral("mmod"), QStringLiteral("2.0")));
    writeEnabledMods({QStringLiteral("mmod")});
    start();
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")),
                                                 variantOf(QStringLiteral("mmod"), QStringLiteral("1.0"))));
    EXPECT_TRUE(exists(m10 + QStringLiteral("/mod_info.json")));
    EXPECT_TRUE(exists(m20 + QStringLiteral("/mod_info.json.disabled")));
    const QList<AuditEntry> entries = audit();
    // Version 1.0 was already on, so the disabling of 2.0 is the one change and gets the one
    // entry.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].action, ModAction::disable);
    // Nothing was newly enabled, so lastEnabled stays unset. The fallback to an empty ModMetadata
    // makes a mod without any metadata pass the check in the same way.
    EXPECT_FALSE(waitForTask(container->future(ModState::modsMetadata))
                     .getMergedModMetadata(QStringLiteral("mmod"))
                     .value_or(ModMetadata())
                     .lastEnabled);
    // The reload and the dependency pass ran.
    EXPECT_EQ(countLogLines(QStringLiteral("Auto dependency validation is disabled.")), 1);
}

TEST_F(ModManagerNotifierTest, SwitchingAModWhoseRecordListsOneVariantStillDisablesTheOtherFolder) {
    addTwoVersionMod();
    writeEnabledMods({QStringLiteral("mmod")});
    start();
    // The caller's record knows only 1.0 (taken before 2.0 was installed).
    const ModVariant two = variantOf(QStringLiteral("mmod"), QStringLiteral("2.0"));
    // Built by hand with 1.0 as its one variant and the target missing from it. The switch must
    // therefore find the folders to rename from the loaded state or the disk and not from the
    // record it was given.
    const Mod stale(QStringLiteral("mmod"), true, {variantOf(QStringLiteral("mmod"), QStringLiteral("1.0"))});
    waitForTask(manager().changeActiveModVariant(stale, two));
    EXPECT_TRUE(exists(m10 + QStringLiteral("/mod_info.json.disabled")));
    EXPECT_TRUE(exists(m20 + QStringLiteral("/mod_info.json")));
}

// One starting layout of the two folders. After the whole mod is disabled, each layout must end
// the same way; only the number of audit entries differs.
struct DisableCase {
    const char* name;
    // Marker names of M-1.0 and M-2.0.
    const char* marker10;
    const char* marker20;
    int auditEntries;
};

class DisableWholeModTest : public ModManagerNotifierTest, public ::testing::WithParamInterface<DisableCase> {};

// Disabling a whole mod works through its id. Once that is out of enabled_mods.json the markers
// can all go back to mod_info.json, and the author's file name is restored in both folders.
TEST_P(DisableWholeModTest, TheIdLeavesEnabledModsAndEveryMarkerIsRestored) {
    const DisableCase& c = GetParam();
    addFixtureMod(QStringLiteral("LazyLib"));
    addVariant(m10, QLatin1String(c.marker10), modInfo(QStringLiteral("mmod"), QStringLiteral("1.0")));
    addVariant(m20, QLatin1String(c.marker20), modInfo(QStringLiteral("mmod"), QStringLiteral("2.0")));
    writeEnabledMods({QStringLiteral("mmod"), QStringLiteral("lw_lazylib")});
    start();
    // No target variant means that the whole mod is switched off.
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")), std::nullopt));

    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("lw_lazylib")});
    for (const QString& folder : {m10, m20}) {
        EXPECT_TRUE(exists(folder + QStringLiteral("/mod_info.json"))) << folder.toStdString();
        // One file per folder shows that the disabled marker was renamed back and not copied,
        // which would leave it beside the restored one.
        EXPECT_EQ(QDir(mods + QLatin1Char('/') + folder).entryList(QDir::Files).size(), 1) << folder.toStdString();
    }
    const QList<AuditEntry> entries = audit();
    ASSERT_EQ(entries.size(), c.auditEntries);
    for (const AuditEntry& entry : entries) {
        EXPECT_EQ(entry.action, ModAction::disable);
        EXPECT_TRUE(entry.reason.startsWith(QStringLiteral("You disabled mmod ("))) << entry.reason.toStdString();
    }
}

// The log gets one entry for each variant that was active before: one, two or none. In the last
// case the two markers carry different suffixes and both must be recognised and restored.
INSTANTIATE_TEST_SUITE_P(Cases, DisableWholeModTest,
                         ::testing::Values(DisableCase{"oneActive", "mod_info.json", "mod_info.json.disabled", 1},
                                           DisableCase{"bothActive", "mod_info.json", "mod_info.json", 2},
                                           // Nothing was loaded by the game, yet the id goes.
                                           DisableCase{"noneActive", "mod_info.json.disabled",
                                                       "mod_info.json.disabled-by-ZULI", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModManagerNotifierTest, DisablingASingleVariantModOnlyRemovesItsId) {
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("lw_lazylib")), std::nullopt));
    EXPECT_TRUE(enabledIdsOnDisk().isEmpty());
    // The marker keeps its name, since the missing id alone already keeps the mod off.
    EXPECT_TRUE(exists(QStringLiteral("LazyLib/mod_info.json")));
    ASSERT_EQ(audit().size(), 1);
    EXPECT_EQ(audit()[0].reason, QStringLiteral("You disabled lw_lazylib (3.0.0 was enabled before)."));
    // Beside the text, what it says, with the mod's name, to say it again in another language.
    EXPECT_EQ(audit()[0].reasonParts, (AuditReason{.kind = AuditReason::Kind::disabled,
                                                   .modId = QStringLiteral("lw_lazylib"),
                                                   .modName = QStringLiteral("LazyLib"),
                                                   .version = QStringLiteral("3.0.0")}));
}

TEST_F(ModManagerNotifierTest, DisablingGoesByTheFileEvenBeforeItsChangeWasSeen) {
    addTwoVersionMod();
    writeEnabledMods({});
    start();
    // Taken while the list is still empty, so this record says that the mod is not enabled.
    const Mod mod = modById(QStringLiteral("mmod"));
    // The game's launcher enables the mod; the poll has not noticed it yet.
    writeEnabledMods({QStringLiteral("mmod")});
    // The id can only be removed if the file is read again at this point. Going by the record, the
    // call would find nothing to do and leave the mod on.
    waitForTask(manager().changeActiveModVariant(mod, std::nullopt));
    EXPECT_TRUE(enabledIdsOnDisk().isEmpty());
    EXPECT_TRUE(exists(m10 + QStringLiteral("/mod_info.json")));
    EXPECT_TRUE(exists(m20 + QStringLiteral("/mod_info.json")));
}

// One way for a change to fail halfway or right at the start. Whatever the cause, files, list and
// audit log must end up as they were.
struct FailureCase {
    const char* name;
    bool disable;
    // 1-based rename call that fails; 0: none (a precondition fails instead).
    int failingRename;
    // A disabled marker already lies where 1.0's would go.
    bool markerInTheWay;
};

class FailedChangeTest : public ModManagerNotifierTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedChangeTest, LeavesTheModsFolderExactlyAsBefore) {
    const FailureCase& c = GetParam();
    // Replaced before start(), so the settings and the mod list are loaded into the container that
    // the failing manager is read from later.
    container = std::make_unique<ProviderContainer>();
    addTwoVersionMod();
    if (c.disable) {
        // Two markers to restore: the second rename fails after the first was made.
        QFile::rename(mods + QLatin1Char('/') + m10 + QStringLiteral("/mod_info.json"),
                      mods + QLatin1Char('/') + m10 + QStringLiteral("/mod_info.json.disabled-by-Halyx"));
    }
    if (c.markerInTheWay) {
        // This adds a second file to the M-1.0 folder, exactly where the switch would put 1.0's
        // marker. Its content differs from the real marker, so the snapshot would show it being
        // overwritten.
        addVariant(m10, QStringLiteral("mod_info.json.disabled"), QByteArray("{ \"id\": \"authors-own-copy\" }"));
    }
    writeEnabledMods({QStringLiteral("mmod")});
    // A provider of the test's own that builds the manager around the failing core. It is read
    // from the same container, so it works on the same settings, mods and audit log as the rest of
    // the fixture.
    const AsyncNotifierProvider<ModManagerNotifier> failingManager(QStringLiteral("modManager"), [&c] {
        return std::make_unique<ModManagerNotifier>(std::make_unique<FailingRenameCore>(c.failingRename));
    });
    start();
    const auto files = snapshot();
    const Mod mod = modById(QStringLiteral("mmod"));
    std::optional<ModVariant> target;
    if (!c.disable) target = variantOf(QStringLiteral("mmod"), QStringLiteral("2.0"));

    // The cases fail in different ways, through the injected rename error or through a check made
    // beforehand, so the type of the exception is left open.
    EXPECT_ANY_THROW(waitForTask(container->notifier(failingManager).changeActiveModVariant(mod, target)));
    EXPECT_EQ(snapshot(), files);
    // A change that was undone must not be recorded as if it had happened.
    EXPECT_TRUE(audit().isEmpty());
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("mmod")});
}

// A failing second rename leaves a first one to undo, while a failing first rename leaves nothing.
// In the last case no rename is made to fail, and the change has to stop by itself because its
// target name is taken.
INSTANTIATE_TEST_SUITE_P(Cases, FailedChangeTest,
                         ::testing::Values(FailureCase{"switchSecondRename", false, 2, false},
                                           FailureCase{"switchFirstRename", false, 1, false},
                                           FailureCase{"disableSecondRestore", true, 2, false},
                                           FailureCase{"switchWouldReplaceAFile", false, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The markers are renamed first; when enabled_mods.json cannot be written after them, every
// rename is undone, so the game's launcher and the file still agree.
struct UnwritableListCase {
    const char* name;
    bool disable;
};

// GoogleTest finds this by its name and prints a parameter with it. Otherwise it would show the
// raw bytes of the struct.
void PrintTo(const UnwritableListCase& c, std::ostream* out) { *out << c.name; }

class UnwritableEnabledModsTest : public ModManagerNotifierTest,
                                  public ::testing::WithParamInterface<UnwritableListCase> {};

TEST_P(UnwritableEnabledModsTest, UndoesTheRenamesMadeBeforeTheWrite) {
    // The test relies on permission bits being enforced, which they are not for a privileged
    // process such as one run by root. When the helper returns true, the body below is skipped.
    if (rerunWithoutPermissionOverrides()) return;
    const UnwritableListCase& c = GetParam();
    addTwoVersionMod();
    if (c.disable) {
        // Listed, with two markers to put back before the id leaves the file.
        QFile::rename(mods + QLatin1Char('/') + m10 + QStringLiteral("/mod_info.json"),
                      mods + QLatin1Char('/') + m10 + QStringLiteral("/mod_info.json.disabled-by-Halyx"));
        writeEnabledMods({QStringLiteral("mmod")});
    } else {
        // Not listed: switching to 2.0 renames both markers, then adds the id.
        writeEnabledMods({});
    }
    start();
    const Mod mod = modById(QStringLiteral("mmod"));
    std::optional<ModVariant> target;
    if (!c.disable) target = variantOf(QStringLiteral("mmod"), QStringLiteral("2.0"));
    // Taken while all is still writable and before the permissions change.
    const auto files = snapshot();

    // Neither the file nor the folder that holds it can be written; the mods' own folders can.
    const QString list = mods + QStringLiteral("/enabled_mods.json");
    // Without write permission on the mods folder no entry can be made or replaced in it, so a new
    // file put beside the list and renamed over it fails as well. The execute bits are needed to
    // reach the folders inside, which keep their own permissions. The marker renames there
    // succeed, and the failure comes only at the write after them.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto readAndList = readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(list, readOnly));
    ASSERT_TRUE(QFile::setPermissions(mods, readAndList));
    EXPECT_ANY_THROW(waitForTask(manager().changeActiveModVariant(mod, target)));
    // Write permission is given back right after the call, so that the folder can be cleared away
    // when the test ends.
    QFile::setPermissions(mods, readAndList | QFile::WriteOwner);
    QFile::setPermissions(list, readOnly | QFile::WriteOwner);

    // The renames had already been made when the write failed, so equal snapshots mean that they
    // were undone.
    EXPECT_EQ(snapshot(), files);
    EXPECT_TRUE(audit().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableEnabledModsTest,
                         ::testing::Values(UnwritableListCase{"enable", false}, UnwritableListCase{"disable", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModManagerNotifierTest, SwitchingWithoutAModsFolderFailsBeforeAnyRename) {
    addTwoVersionMod();
    writeEnabledMods({QStringLiteral("mmod")});
    start();
    // The mod and the target are fetched before the setting changes, while the old folder is still
    // the one loaded.
    const Mod mod = modById(QStringLiteral("mmod"));
    const ModVariant two = variantOf(QStringLiteral("mmod"), QStringLiteral("2.0"));
    // The custom mods folder points to a path that was never made, whereas the folders of both
    // variants still exist and could be renamed.
    waitForTask(container->notifier(appSettings).update([this](const Settings& settings) {
        Settings changed = settings;
        changed.hasCustomModsDir = true;
        changed.modsDir = path(QStringLiteral("nowhere"));
        return changed;
    }));
    const auto files = snapshot();
    // Caught by hand and not with EXPECT_THROW, because the start of the message is checked too.
    // FAIL() leaves the test at once if nothing is thrown.
    try {
        waitForTask(manager().changeActiveModVariant(mod, two));
        FAIL() << "no exception";
    } catch (const ModManagerException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Mods folder does not exist: "))) << error.what();
    }
    EXPECT_EQ(snapshot(), files);
}

TEST_F(ModManagerNotifierTest, AChangeIsRefusedWhileEnabledModsCannotBeReadAndTheFileIsLeftAlone) {
    addTwoVersionMod();
    // JSON cut off in the middle of the list. Treating it as an empty list and writing that back
    // would lose the ids still in the file.
    const QByteArray unreadable = R"({"enabledMods": ["mmod", )";
    writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), unreadable);
    // The loading is done by hand here in place of start(): the game folder is set, then the
    // variants are awaited and after them the error of the list.
    started = true;
    waitForTask(container->notifier(appSettings).update([this](const Settings& settings) {
        Settings changed = settings;
        changed.gameDir = game;
        return changed;
    }));
    waitForTask(container->future(ModState::modVariants));
    // The calls below must meet the state in which reading has already failed, so the test waits
    // for it to show.
    ASSERT_TRUE(runUntil([this] { return container->read(ModState::enabledModsFile).hasError(); }));
    const auto files = snapshot();
    const QString file = mods + QStringLiteral("/enabled_mods.json");

    const ModVariant two = variantOf(QStringLiteral("mmod"), QStringLiteral("2.0"));
    try {
        waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")), two));
        // Unlike FAIL(), this records the failure and goes on, so disabling is tried even if
        // enabling was wrongly let through.
        ADD_FAILURE() << "enabled while the list could not be read";
    } catch (const ModManagerException& error) {
        // The message names what was refused, the file that is to blame and that it was not
        // touched. Enabling names the variant by its zuliId, disabling the mod by its id.
        EXPECT_EQ(error.message(), QStringLiteral("Cannot enable ") + two.zuliId() + QStringLiteral(": ") + file +
                                       QStringLiteral(" cannot be read. The file was left as it is."));
    }
    try {
        waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("mmod")), std::nullopt));
        ADD_FAILURE() << "disabled while the list could not be read";
    } catch (const ModManagerException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot disable mmod: ") + file +
                                       QStringLiteral(" cannot be read. The file was left as it is."));
    }
    EXPECT_EQ(snapshot(), files);
    // Compared byte for byte, so even a tidied version of the broken text would fail.
    EXPECT_EQ(readAllBytes(file), unreadable);
}

// The game folder on a small file system of its own, which the test fills up.
class FullModsFolderTest : public ModManagerNotifierTest {
protected:
    void SetUp() override {
        ModManagerNotifierTest::SetUp();
        // Mounted over the game folder after the base class has set it up, since that is where the
        // path comes from.
        disk.emplace(game);
        // Mounting is not possible on each machine, and there the test is skipped. This has to
        // come before the next line, which would otherwise create the folder on the ordinary disk.
        SKIP_UNLESS_MOUNTED(*disk);
        // The mounted file system starts out empty and hides what lay at this path before, so the
        // mods folder has to be made in it.
        QDir().mkpath(mods);
    }
    // Unmounted after TearDown, once nothing reads the folder any more.
    std::optional<SmallTmpfs> disk;
};

TEST_F(FullModsFolderTest, AToggleThatCannotWriteEnabledModsFailsAndChangesNothing) {
    addVariant(QStringLiteral("Off-1.0"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("offmod"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("On-1.0"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("onmod"), QStringLiteral("1.0")));
    writeEnabledMods({QStringLiteral("onmod")});
    start();
    // Filled only after the mods and the list were written and loaded, as those need room too.
    disk->fill();
    const auto files = snapshot();
    const QByteArray before = readAllBytes(mods + QStringLiteral("/enabled_mods.json"));

    // Enabling "offmod" first renames its marker and then has to write a longer list, which finds
    // no space.
    EXPECT_THROW(waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("offmod")),
                                                              variantOf(QStringLiteral("offmod"), QStringLiteral("1.0")))),
                 DiskFullException);
    // Taking an id out makes the list shorter, yet it fails as well: the new text is written to a
    // file of its own before it replaces the old one, and there is no room for that.
    EXPECT_THROW(waitForTask(manager().changeActiveModVariant(modById(QStringLiteral("onmod")), std::nullopt)),
                 DiskFullException);
    // Renames undone, the game's list as it was, no temporary file beside it.
    EXPECT_EQ(snapshot(), files);
    EXPECT_EQ(readAllBytes(mods + QStringLiteral("/enabled_mods.json")), before);
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("onmod")});
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(ModManagerNotifierTest, EnableMultipleRunsTheDependencyPassOnceAndDisableMultipleNone) {
    for (const char* id : {"aaa", "bbb", "ccc"}) {
        addVariant(QLatin1String(id), QStringLiteral("mod_info.json"), modInfo(QLatin1String(id), QStringLiteral("1.0")));
    }
    // Gives "ccc" two active versions, so enabling it also has to choose between them.
    addVariant(QStringLiteral("ccc-2"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("ccc"), QStringLiteral("2.0")));
    writeEnabledMods({});
    start();
    const QList<Mod> all{modById(QStringLiteral("aaa")), modById(QStringLiteral("bbb")), modById(QStringLiteral("ccc"))};
    waitForTask(manager().enableMultiple(all));
    EXPECT_EQ(enabledIdsOnDisk(), (QStringList{QStringLiteral("aaa"), QStringLiteral("bbb"), QStringLiteral("ccc")}));
    // ccc at its highest version, the other one out of the game's sight.
    EXPECT_TRUE(exists(QStringLiteral("ccc-2/mod_info.json")));
    EXPECT_TRUE(exists(QStringLiteral("ccc/mod_info.json.disabled")));
    // Three mods were enabled but the line appears once, so the pass runs after the whole batch
    // and not after each mod.
    EXPECT_EQ(countLogLines(QStringLiteral("Auto dependency validation is disabled.")), 1);

    // Cleared so that the count below covers the disabling alone.
    logLines.clear();
    // The mods are fetched again because the records in "all" were made before the enabling and
    // still describe the mods as disabled.
    waitForTask(manager().disableMultiple(
        {modById(QStringLiteral("aaa")), modById(QStringLiteral("bbb")), modById(QStringLiteral("ccc"))}));
    EXPECT_TRUE(enabledIdsOnDisk().isEmpty());
    // The marker that enabling had renamed is back, as after disabling a single mod.
    EXPECT_TRUE(exists(QStringLiteral("ccc/mod_info.json")));
    EXPECT_EQ(countLogLines(QStringLiteral("Auto dependency validation is disabled.")), 0);
}

TEST_F(ModManagerNotifierTest, ForcingAGameVersionTwiceKeepsTheAuthorsDeclarationAndComments) {
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    const QString file = mods + QStringLiteral("/LazyLib/mod_info.json");
    // The fixture's file declares 0.98a-RC5, so this first change has an author's version to put
    // into originalGameVersion.
    waitForTask(manager().forceChangeModGameVersion(variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("3.0.0")),
                                                    QStringLiteral("0.98a-RC8")));
    EXPECT_EQ(variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("3.0.0")).modInfo.gameVersion,
              QStringLiteral("0.98a-RC8"));
    // The variant is looked up again, because the one used above still carries the version from
    // before the first change.
    waitForTask(manager().forceChangeModGameVersion(variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("3.0.0")),
                                                    QStringLiteral("0.99a")));

    const QString text = readAsStringSyncAllowingMalformed(file);
    // A comment of the author's is still in the file after two changes, which would not be so if
    // it had been rewritten from parsed data.
    EXPECT_TRUE(text.contains(QStringLiteral("#// Should always be 0 or a letter"))) << text.toStdString();
    const Json parsed = parseStarsectorJson(text);
    EXPECT_EQ(parsed["gameVersion"], "0.99a");
    // The original is the author's 0.98a-RC5 and not the 0.98a-RC8 forced in between. The second
    // change must leave the member alone.
    EXPECT_EQ(parsed["originalGameVersion"], "0.98a-RC5");
    EXPECT_EQ(parsed["modPlugin"], "org.lazywizard.lazylib.LazyLib");
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
    const ModVariant reloaded = variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("3.0.0"));
    EXPECT_EQ(reloaded.modInfo.gameVersion, QStringLiteral("0.99a"));
}

TEST_F(ModManagerNotifierTest, ForcingAVariantWithoutMarkerFileOnlyLogs) {
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    ModVariant gone = variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("3.0.0"));
    // The variant keeps its id and version but now points to a folder that does not exist. The
    // task has to finish normally and leave only a line in the log.
    gone.modFolder = path(QStringLiteral("removed"));
    waitForTask(manager().forceChangeModGameVersion(gone, QStringLiteral("0.99a")));
    EXPECT_EQ(countLogLines(QStringLiteral("Mod info file not found for ") + gone.zuliId()), 1);
}

TEST(IsModGameVersionIncorrect, ComparesTheSanitisedPartsUnlessTheGameVersionIsUnknownOrTheGameRuns) {
    struct Case {
        std::optional<QString> game;
        bool running;
        std::optional<QString> declared;
        bool incorrect;
    };
    // The release candidate does not count, so RC8 and RC11 of 0.97a agree while 0.97a and 0.98a
    // differ. The same difference is ignored while the game runs or when the game's version is
    // unknown. A mod that declares nothing is incorrect for 0.98a but not for 0.0.0.
    const Case cases[] = {
        {QStringLiteral("0.97a-RC11"), false, QStringLiteral("0.97a-RC8"), false},
        {QStringLiteral("0.98a-RC8"), false, QStringLiteral("0.97a-RC11"), true},
        {QStringLiteral("0.98a-RC8"), true, QStringLiteral("0.97a-RC11"), false},
        {std::nullopt, false, QStringLiteral("0.97a"), false},
        {QStringLiteral("0.98a"), false, std::nullopt, true},
        {QStringLiteral("0.0.0"), false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("m");
        variant.modInfo.gameVersion = c.declared;
        EXPECT_EQ(ModManagerNotifier::isModGameVersionIncorrect(c.game, c.running, variant), c.incorrect)
            << c.game.value_or(QStringLiteral("none")).toStdString() << " vs "
            << c.declared.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST_F(ModManagerNotifierTest, TheForceDialogDecidesWhenTheGameVersionDiffers) {
    addVariant(QStringLiteral("old"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("oldmod"), QStringLiteral("1.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
    writeEnabledMods({});
    start();
    // Records the game's version as 0.98a-RC8. Without a known version the mod's 0.95a could not
    // be found incorrect and the dialog would not appear.
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
        return changed;
    }));
    // Let the process check settle; an undecided one counts as running.
    runUntil([&] { return container->read(ModState::gameRunningChecker).hasValue(); }, std::chrono::seconds(5));
    int shown = 0;
    // Keeps the continuation handed to the dialog, so the test can decide when the switch goes on.
    std::function<QCoro::Task<>()> forced;
    // Takes the place of the dialog: it counts the call, stores the continuation and forces the
    // version as if the user had agreed. It does not call the continuation, so the moment between
    // forcing and switching can be looked at.
    manager().setForceGameVersionDialog([&](QPointer<QObject>, ModVariant variant, std::function<QCoro::Task<>()> after) {
        ++shown;
        forced = after;
        // The manager and the variant are passed as arguments and not captured. The closure is
        // gone as soon as the call returns, while the parameters live in the coroutine's frame
        // until it ends.
        return [](ModManagerNotifier& m, ModVariant v) -> QCoro::Task<> {
            auto forcing = m.forceChangeModGameVersion(v, QStringLiteral("0.98a-RC8"));
            co_await forcing;
        }(manager(), variant);
    });
    // Read before the switch, since a running game keeps versions from counting as incorrect and
    // no dialog would be shown.
    const bool running = [&] {
        const auto& value = container->read(ModState::isGameRunning);
        return value.hasValue() && *value.valueOrNull();
    }();
    waitForTask(manager().changeActiveModVariantWithForceModGameVersionDialogIfNeeded(
        modById(QStringLiteral("oldmod")), variantOf(QStringLiteral("oldmod"), QStringLiteral("1.0"))));
    // No game runs here, and the process check has said so.
    ASSERT_FALSE(running);
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(enabledIdsOnDisk().isEmpty());  // the switch waits for the dialog's callback
    // Runs the switch that was held back; from here on the id is in the list and the loaded
    // variant shows the forced version.
    waitForTask(forced());
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("oldmod")});
    EXPECT_EQ(variantOf(QStringLiteral("oldmod"), QStringLiteral("1.0")).modInfo.gameVersion, QStringLiteral("0.98a-RC8"));
}

}  // namespace
