/*
 * Checks how a mod's requirements are judged against the game version and the installed mods. Two
 * helpers build small ModVariant and Dependency values in memory, so no mod folder is read from
 * disk. The tests climb from one dependency against one variant, through the choice among several
 * variants, to a whole dependency list. That list is checked once through a plain list of variants
 * and once through an index, and both results must agree.
 */
#include "models/dependency_checks.h"

#include <gtest/gtest.h>

namespace {

using Kind = ModDependencySatisfiedState::Kind;

// A null version or gameVersion leaves that field unset, which the checks treat differently from a
// low version. The folder joins id and version, so two versions of one mod get different folders:
// "b" with "2.0" gives "/mods/b2.0".
ModVariant checkedVariant(const char* id, const char* version, const char* gameVersion = nullptr) {
    ModVariant made;
    made.modInfo.id = QLatin1String(id);
    if (version) made.modInfo.version = Version::parse(QLatin1String(version));
    if (gameVersion) made.modInfo.gameVersion = QLatin1String(gameVersion);
    made.modFolder = QStringLiteral("/mods/") + QLatin1String(id) + QLatin1String(version ? version : "");
    return made;
}

Dependency dependency(const char* id, const char* version = nullptr) {
    Dependency made;
    made.id = QLatin1String(id);
    if (version) made.version = Version::parse(QLatin1String(version));
    return made;
}

}  // namespace

TEST(CompareGameVersions, ComparesMajorMinorAndPatchAsTexts) {
    struct Case {
        const char* mod;
        const char* game;
        GameCompatibility expected;
    };
    // An absent version on either side counts as a perfect match. A differing release candidate is
    // ignored in both directions (RC11 or RC5 against RC8), an extra patch part only warns, and a
    // differing major or minor part is incompatible.
    const Case cases[] = {
        {nullptr, "0.98a-RC8", GameCompatibility::perfectMatch},
        {"0.98a", nullptr, GameCompatibility::perfectMatch},
        {"0.97a-RC11", "0.97a-RC8", GameCompatibility::perfectMatch},
        {"0.97.1a", "0.97a", GameCompatibility::warning},
        {"0.96a", "0.97a", GameCompatibility::incompatible},
        {"1.97a", "0.97a", GameCompatibility::incompatible},
        {"0.98a-RC5", "0.98a-RC8", GameCompatibility::perfectMatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mod ? c.mod : "none") + " / " + (c.game ? c.game : "none"));
        // A null pointer has to become nullopt here. Wrapped directly, it would be a present but
        // empty text, which is another input than "no version".
        const auto text = [](const char* value) { return value ? std::optional<QString>(QLatin1String(value)) : std::nullopt; };
        EXPECT_EQ(compareGameVersions(text(c.mod), text(c.game)), c.expected);
    }
}

TEST(DependencyChecks, OneInstalledVariantAgainstTheRequiredVersion) {
    struct Case {
        const char* required;
        const char* installed;
        bool enabled;
        Kind expected;
    };
    // A lower minor part only warns (2.0 for 2.1), while a lower major part (1.9 for 2.1) or no
    // installed version at all is invalid.
    const Case cases[] = {
        {"2.1", "2.0", true, Kind::versionWarning},
        {"2.1", "1.9", true, Kind::versionInvalid},
        {"2.1", "2.3", true, Kind::satisfied},
        // The version is judged before whether the mod is enabled.
        {"2.1", "2.0", false, Kind::versionWarning},
        {"2.1", "2.3", false, Kind::disabled},
        // Minor parts compare as numbers.
        {"1.10", "1.9", true, Kind::versionWarning},
        {"1.9", "1.10", true, Kind::satisfied},
        {"2.1", nullptr, true, Kind::versionInvalid},
        // Without a required version any installed version does.
        {nullptr, "0.1", true, Kind::satisfied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.required ? c.required : "any") + " vs " + (c.installed ? c.installed : "none"));
        // The set holds mod ids, not variants, so an empty set is what makes an installed mod
        // count as disabled.
        const QSet<QString> enabled = c.enabled ? QSet<QString>{QStringLiteral("b")} : QSet<QString>{};
        EXPECT_EQ(isSatisfiedBy(dependency("b", c.required), checkedVariant("b", c.installed), enabled).kind, c.expected);
    }
    // A variant with another id is reported as missing, not as a version problem.
    EXPECT_EQ(isSatisfiedBy(dependency("b"), checkedVariant("c", "1.0"), {}).kind, Kind::missing);
}

TEST(DependencyChecks, AmongSeveralVersionsTheFittingGameCompatibleHighestWins) {
    const QList<ModVariant> installed = {checkedVariant("b", "1.0", "0.98a"), checkedVariant("b", "2.0", "0.97a"),
                                         checkedVariant("a", "1.0")};
    const QStringList enabled = {QStringLiteral("b")};

    // The 2.0 variant was made for 0.97a, whose minor part differs from 0.98a, so it loses to the
    // lower 1.0.
    const auto withGame = isSatisfiedByAny(dependency("b"), installed, enabled, QStringLiteral("0.98a"));
    EXPECT_EQ(withGame.kind, Kind::satisfied);
    EXPECT_EQ(withGame.variant->modInfo.version->toString(), QStringLiteral("1.0"));
    // Without a game version nothing speaks against 2.0, so the highest version wins.
    const auto withoutGame = isSatisfiedByAny(dependency("b"), installed, enabled, std::nullopt);
    EXPECT_EQ(withoutGame.variant->modInfo.version->toString(), QStringLiteral("2.0"));

    // A fitting version is preferred to a warned one, and the highest of them wins.
    const QList<ModVariant> two = {checkedVariant("b", "2.0"), checkedVariant("b", "2.1"), checkedVariant("b", "2.1.5")};
    const auto best = isSatisfiedByAny(dependency("b", "2.1"), two, enabled, std::nullopt);
    EXPECT_EQ(best.kind, Kind::satisfied);
    EXPECT_EQ(best.variant->modInfo.version->toString(), QStringLiteral("2.1.5"));

    EXPECT_EQ(isSatisfiedByAny(dependency("z"), installed, enabled, std::nullopt), ModDependencySatisfiedState::missing());
    // An empty list of candidate states yields missing, so callers need no check of their own for
    // that case.
    EXPECT_EQ(getTopDependencySeverity({}, std::nullopt).kind, Kind::missing);
    // Worse kinds stand for the list only when nothing fits.
    EXPECT_EQ(getTopDependencySeverity({ModDependencySatisfiedState::versionInvalid(checkedVariant("b", "1.0")),
                                        ModDependencySatisfiedState::missing()},
                                       std::nullopt)
                  .kind,
              Kind::versionInvalid);
}

TEST(DependencyChecks, TheIndexedCheckAgreesWithTheListCheck) {
    ModVariant depending = checkedVariant("a", "1.0");
    // The three dependencies end in three different kinds: b is enabled and its 2.4 fits 2.1, c is
    // installed but not enabled, and d is not installed.
    depending.modInfo.dependencies = {dependency("b", "2.1"), dependency("c"), dependency("d")};
    const QList<ModVariant> installed = {depending, checkedVariant("b", "2.0"), checkedVariant("b", "2.4"), checkedVariant("c", "1.0")};
    const QStringList enabled = {QStringLiteral("a"), QStringLiteral("b")};
    const auto fromList = checkDependencies(depending, installed, enabled, QStringLiteral("0.98a"));
    const auto fromIndex =
        checkDependencies(depending.modInfo, InstalledModsIndex(installed, enabled), QStringLiteral("0.98a"));
    EXPECT_EQ(fromList, fromIndex);
    // This must be an ASSERT: it ends the test before the indexes below could read past a shorter
    // list.
    ASSERT_EQ(fromList.size(), 3);
    EXPECT_EQ(fromList[0].satisfiedAmount.kind, Kind::satisfied);
    EXPECT_EQ(fromList[1].satisfiedAmount.kind, Kind::disabled);
    EXPECT_EQ(fromList[2].satisfiedAmount.kind, Kind::missing);
    // A missing dependency has no variant to name, so its text form starts with the word null.
    EXPECT_EQ(fromList[2].satisfiedAmount.toString(), QStringLiteral("null Missing"));
}

TEST(DependencyChecks, AModIsCompatibleWhenAnyOfItsVersionsIs) {
    const DependencyCheck incompatible{GameCompatibility::incompatible, {}};
    const DependencyCheck warning{GameCompatibility::warning, {}};
    // Each entry is the check of one version. No entries means not compatible, a warning is good
    // enough, and an absent check counts as compatible.
    EXPECT_FALSE(isCompatibleWithGameVersion({}));
    EXPECT_FALSE(isCompatibleWithGameVersion({incompatible, incompatible}));
    EXPECT_TRUE(isCompatibleWithGameVersion({incompatible, warning}));
    EXPECT_TRUE(isCompatibleWithGameVersion({incompatible, std::nullopt}));
    EXPECT_EQ(incompatible.toString(), QStringLiteral("{gameCompatibility: GameCompatibility.incompatible, dependencyChecks: []}"));
}
