/*
 * Runs the dependency pass over mod folders on disk and checks which mods end up enabled in the
 * files, the audit entries and the log. A test writes the enabled list first, starts the manager
 * with the validation setting on or off, then changes one mod or calls the pass directly, and
 * waits for the task before it looks at the results. The log counts tell a result reached directly
 * from one reached by switching a mod off and on again. The last test needs no folders and checks
 * only the wording of a dependency's state.
 */
#include "mod_manager/dependency_state_text.h"
#include "mod_manager/mod_manager_notifier.h"

#include "l10n/app_localizations.h"
#include "mod_manager_test_support.h"

namespace {

// alpha needs beta (any version); gamma needs a mod nobody installed; delta needs beta 2.x
// while only beta 1.0 is installed; eps needs nothing.
class DependencyValidationTest : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        // addVariant takes the folder, the file name and the JSON text. A folder alone does not
        // enable its mod; that takes writeEnabledMods or a later change.
        addVariant(QStringLiteral("alpha"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("alpha"), QStringLiteral("1.0"), QStringLiteral(R"([{"id": "beta", "name": "Beta"}])")));
        addVariant(QStringLiteral("beta"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("beta"), QStringLiteral("1.0")));
        addVariant(QStringLiteral("gamma"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("gamma"), QStringLiteral("1.0"), QStringLiteral(R"([{"id": "nothere"}])")));
        addVariant(QStringLiteral("delta"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("delta"), QStringLiteral("1.0"),
                           QStringLiteral(R"([{"id": "beta", "version": "2.0"}])")));
        addVariant(QStringLiteral("eps"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("eps"), QStringLiteral("1.0")));
    }
    // Waits for the change to finish, so the files can be read as soon as this returns.
    void enable(const QString& id) {
        waitForTask(manager().changeActiveModVariant(modById(id), modById(id).findHighestVersion()));
    }
    // No variant as the new active one switches the mod off.
    void disable(const QString& id) { waitForTask(manager().changeActiveModVariant(modById(id), std::nullopt)); }
    // Sorted so that a test does not depend on the order in which a dependency joined the list.
    QStringList sortedIdsOnDisk() {
        QStringList ids = enabledIdsOnDisk();
        ids.sort();
        return ids;
    }
};

TEST_F(DependencyValidationTest, EnablingAModEnablesItsInstalledDependency) {
    writeEnabledMods({});
    start(true);
    enable(QStringLiteral("alpha"));
    EXPECT_EQ(sortedIdsOnDisk(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(countLogLines(QStringLiteral("Enabling dependency ")), 1);
    // Enabling beta changes the set of enabled mods, so the pass has to run again. The closing
    // full stop makes the text match only a list that holds alpha alone.
    EXPECT_EQ(countLogLines(QStringLiteral("Doing another validation pass. Modified so far: alpha.")), 1);
}

TEST_F(DependencyValidationTest, EnablingAModWithAMissingDependencyDisablesItAgain) {
    writeEnabledMods({});
    start(true);
    enable(QStringLiteral("gamma"));
    EXPECT_TRUE(enabledIdsOnDisk().isEmpty());
    const QList<AuditEntry> entries = audit();
    // The disabling is recorded as an entry of its own after the enabling. The size is asserted
    // first because the lines below index into the list.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].action, ModAction::enable);
    EXPECT_EQ(entries[1].action, ModAction::disable);
}

TEST_F(DependencyValidationTest, DisablingADependencyDisablesTheModsThatNeedItForGood) {
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("eps")});
    start(true);
    disable(QStringLiteral("beta"));
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("eps")});
    // Enabling beta again would also satisfy alpha, but it would undo what the user just did.
    EXPECT_EQ(countLogLines(QStringLiteral("Enabling dependency ")), 0);
}

TEST_F(DependencyValidationTest, AWrongMajorVersionStaysWhileItIsTheUsersOwnChoice) {
    writeEnabledMods({QStringLiteral("beta")});
    start(true);
    enable(QStringLiteral("delta"));
    // delta asks for beta 2.0 and only 1.0 is there, yet the change that enabled delta leaves it
    // on.
    EXPECT_EQ(sortedIdsOnDisk(), (QStringList{QStringLiteral("beta"), QStringLiteral("delta")}));
    // Another change runs the pass without delta frozen.
    enable(QStringLiteral("eps"));
    EXPECT_EQ(sortedIdsOnDisk(), (QStringList{QStringLiteral("beta"), QStringLiteral("eps")}));
}

TEST_F(DependencyValidationTest, AChainEndingInAMissingModSettlesWithNothingReEnabled) {
    // chain1 needs chain2, which needs gamma, which needs a mod nobody installed.
    addVariant(QStringLiteral("chain1"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("chain1"), QStringLiteral("1.0"), QStringLiteral(R"([{"id": "chain2"}])")));
    addVariant(QStringLiteral("chain2"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("chain2"), QStringLiteral("1.0"), QStringLiteral(R"([{"id": "gamma"}])")));
    writeEnabledMods({QStringLiteral("eps")});
    start(true);
    // The user enables chain1, and the pass adds chain2 and then gamma, which makes the two
    // enabled dependencies counted below. gamma lacks its own dependency and goes, which takes
    // away what chain2 needs, and then what chain1 needs.
    enable(QStringLiteral("chain1"));
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("eps")});
    // Each dependency was enabled once and, once disabled, never again.
    EXPECT_EQ(countLogLines(QStringLiteral("Enabling dependency ")), 2);
    EXPECT_EQ(countLogLines(QStringLiteral("Disabling gamma because")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Disabling chain2 because")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Disabling chain1 because")), 1);
}

TEST_F(DependencyValidationTest, OnlyTheHighestOfSeveralActiveVariantsStays) {
    // The same id in a second folder, with both info files under their active name, so two
    // versions of eps count as enabled at once.
    addVariant(QStringLiteral("eps-2"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("eps"), QStringLiteral("2.0")));
    writeEnabledMods({QStringLiteral("eps")});
    start(true);
    waitForTask(manager().validateModDependencies());
    // The variant that loses is switched off by renaming its info file, not by deleting its
    // folder.
    EXPECT_TRUE(exists(QStringLiteral("eps/mod_info.json.disabled")));
    EXPECT_TRUE(exists(QStringLiteral("eps-2/mod_info.json")));
    ASSERT_EQ(audit().size(), 1);
    EXPECT_EQ(audit()[0].reason,
              QStringLiteral("When validating eps, found multiple enabled versions. Only keeping 2.0 enabled."));
}

TEST_F(DependencyValidationTest, WithTheSettingOffNothingIsChecked) {
    // With the setting on, both would cause a change: gamma's dependency is not installed and
    // alpha's is not enabled.
    writeEnabledMods({QStringLiteral("gamma"), QStringLiteral("alpha")});
    start(false);
    const auto files = snapshot();
    waitForTask(manager().validateModDependencies());
    EXPECT_EQ(snapshot(), files);
    EXPECT_EQ(countLogLines(QStringLiteral("Auto dependency validation is disabled.")), 1);
}

TEST(DependencyStateText, NamesTheVariantsVersionForEachState) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("b");
    variant.modInfo.version = Version::parse(QStringLiteral("2.0.1"));
    // missing() takes no variant, so its text has no version. The satisfied text differs from the
    // version warning only by the colon.
    const std::pair<ModDependencySatisfiedState, QString> cases[] = {
        {ModDependencySatisfiedState::satisfied(variant), QStringLiteral("(found 2.0.1)")},
        {ModDependencySatisfiedState::versionWarning(variant), QStringLiteral("(found: 2.0.1)")},
        {ModDependencySatisfiedState::versionInvalid(variant), QStringLiteral("(wrong version: 2.0.1)")},
        {ModDependencySatisfiedState::disabled(variant), QStringLiteral("(disabled: 2.0.1)")},
        {ModDependencySatisfiedState::missing(), QStringLiteral("(missing)")},
    };
    for (const auto& [state, text] : cases) EXPECT_EQ(getDependencyStateText(state), text);
}

}  // namespace
