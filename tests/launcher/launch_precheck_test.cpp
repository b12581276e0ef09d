/*
 * Tests performLaunchPrecheck(), which turns the enabled mods and their compatibility results into
 * a list of problems to show before a launch. The fixture supplies an enabled mod "alpha" and an
 * installed but disabled "lazylib". Each test adds compatibility results under alpha's id and
 * checks the messages, their order and the label of the offered fix. The results are written by
 * hand, so the tests cover how problems are reported and not how compatibility is worked out.
 */
#include "launcher/launch_precheck.h"

#include <gtest/gtest.h>

namespace {

// A null name leaves the name unset. The game version is fixed at 0.95a, which differs from the
// 0.98a-RC8 in the fixture's inputs.
ModVariant precheckVariant(const char* id, const char* name, const char* version, bool enabledMarker = true) {
    ModVariant variant;
    variant.modInfo.id = QString::fromUtf8(id);
    if (name) variant.modInfo.name = QString::fromUtf8(name);
    variant.modInfo.version = Version::parse(QString::fromUtf8(version));
    variant.modInfo.gameVersion = QStringLiteral("0.95a");
    variant.modFolder = QStringLiteral("/mods/") + QString::fromUtf8(id);
    variant.hasNonBrickedModInfo = enabledMarker;
    return variant;
}

Dependency dependencyOf(std::optional<QString> id, std::optional<QString> name) {
    Dependency dependency;
    dependency.id = std::move(id);
    dependency.name = std::move(name);
    return dependency;
}

class LaunchPrecheckTest : public ::testing::Test {
protected:
    // Holds no compatibility results, so it gives no problems until a test inserts some.
    LaunchPrecheckInputs inputs() const {
        LaunchPrecheckInputs in;
        in.enabledMods = EnabledMods{{QStringLiteral("alpha")}};
        in.mods = {Mod(QStringLiteral("alpha"), true, {alpha}), Mod(QStringLiteral("lazylib"), false, {lazylib})};
        in.hasModsFolder = true;
        in.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
        return in;
    }
    ModVariant alpha = precheckVariant("alpha", "Alpha", "1.2");
    ModVariant lazylib = precheckVariant("lazylib", "LazyLib", "3.0");
};

TEST_F(LaunchPrecheckTest, AnIncompatibleModWithADisabledDependencyGivesTwoRowsGameVersionFirst) {
    LaunchPrecheckInputs in = inputs();
    // The key has to be the id of the enabled variant, as the results are looked up by it.
    in.modCompatibility.insert(
        alpha.zuliId(),
        DependencyCheck{GameCompatibility::incompatible,
                        {ModDependencyCheckResult{dependencyOf(QStringLiteral("lazylib"), QStringLiteral("LazyLib")),
                                                  ModDependencySatisfiedState::disabled(lazylib)}}});
    const QList<LaunchPrecheckError> problems = performLaunchPrecheck(in);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[0].message,
              QStringLiteral("Mod Alpha requires game version 0.95a and is not compatible with 0.98a-RC8."));
    EXPECT_EQ(problems[0].fixActionLabel(), QStringLiteral("Force compatibility (not recommended)"));
    EXPECT_EQ(problems[1].message, QStringLiteral("Dependency LazyLib is disabled"));
    EXPECT_EQ(problems[1].fixActionLabel(), QStringLiteral("Enable"));
    EXPECT_EQ(problems[1].dependencyId, QStringLiteral("lazylib"));
    // The row carries both variants: the one to enable and, below, the mod that needs it.
    EXPECT_EQ(problems[1].dependencyVariant, lazylib);
    EXPECT_EQ(problems[1].modVariant, alpha);
}

// Five dependencies give three rows. Missing ones and a wrong version are reported, while a
// version warning and a satisfied dependency are not; the game version warning adds no row either.
// The first dependency has only an id and is called "gone", and the one with neither id nor name
// is called "unknown".
TEST_F(LaunchPrecheckTest, EachDependencyStateGivesItsRowNamedByNameElseIdElseUnknown) {
    LaunchPrecheckInputs in = inputs();
    in.modCompatibility.insert(
        alpha.zuliId(),
        DependencyCheck{GameCompatibility::warning,
                        {
                            {dependencyOf(QStringLiteral("gone"), std::nullopt), ModDependencySatisfiedState::missing()},
                            {dependencyOf(std::nullopt, std::nullopt), ModDependencySatisfiedState::missing()},
                            {dependencyOf(QStringLiteral("old"), QStringLiteral("Old Lib")),
                             ModDependencySatisfiedState::versionInvalid(lazylib)},
                            {dependencyOf(QStringLiteral("close"), QStringLiteral("Close Lib")),
                             ModDependencySatisfiedState::versionWarning(lazylib)},
                            {dependencyOf(QStringLiteral("fine"), QStringLiteral("Fine Lib")),
                             ModDependencySatisfiedState::satisfied(lazylib)},
                        }});
    QStringList messages;
    for (const LaunchPrecheckError& problem : performLaunchPrecheck(in)) {
        messages << problem.message;
        // None of these problems can be solved by enabling a variant, so no fix is offered.
        EXPECT_EQ(problem.fixActionLabel(), std::nullopt);
    }
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Dependency gone is missing"),
                                     QStringLiteral("Dependency unknown is missing"),
                                     QStringLiteral("Dependency Old Lib has wrong version")}));
}

TEST_F(LaunchPrecheckTest, NothingIsCheckedWithoutEnabledModsTheFileOrAModsFolder) {
    LaunchPrecheckInputs in = inputs();
    in.modCompatibility.insert(alpha.zuliId(), DependencyCheck{GameCompatibility::incompatible, {}});
    // Shows that these inputs do give a problem. Otherwise the empty lists below would prove
    // nothing, since each copy differs from them in one field.
    ASSERT_EQ(performLaunchPrecheck(in).size(), 1);

    LaunchPrecheckInputs notRead = in;
    notRead.enabledMods.reset();
    EXPECT_TRUE(performLaunchPrecheck(notRead).isEmpty());
    LaunchPrecheckInputs noneInstalled = in;
    // The id is enabled in the file but belongs to no installed mod.
    noneInstalled.enabledMods = EnabledMods{{QStringLiteral("uninstalled")}};
    EXPECT_TRUE(performLaunchPrecheck(noneInstalled).isEmpty());
    LaunchPrecheckInputs noFolder = in;
    noFolder.hasModsFolder = false;
    EXPECT_TRUE(performLaunchPrecheck(noFolder).isEmpty());
    // A variant without a compatibility entry gives no problem.
    LaunchPrecheckInputs unknown = in;
    unknown.modCompatibility.clear();
    EXPECT_TRUE(performLaunchPrecheck(unknown).isEmpty());
}

}  // namespace
