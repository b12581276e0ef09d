/*
 * Checks the pieces of text and the lists a mod summary is made of. Variants with chosen
 * dependencies are built in memory, and the tests follow them from finding dependents, through
 * mapping these to mods and splitting them by state, to the finished lines. Other tests cover the
 * wording and tint of a mod's own dependencies, the forum address built from a thread id and the
 * list of versions. Enabled mods are passed as a list of ids, separately from the variants, so a
 * test has to keep the two consistent.
 */
#include "mod_manager/mod_summary.h"
#include "mod_manager/mod_sort_values.h"

#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

// Each pair is a dependency's id and wanted version. An empty version text leaves the version
// unset, meaning that any version will do, instead of parsing an empty string.
ModVariant summaryVariant(const QString& id, const QString& version, bool inPlace,
                          const QList<std::pair<QString, QString>>& dependsOn = {}) {
    ModVariant variant = makeVariant(id, version, std::nullopt, inPlace);
    for (const auto& [depId, depVersion] : dependsOn) {
        Dependency dependency;
        dependency.id = depId;
        dependency.name = depId + QStringLiteral(" name");
        if (!depVersion.isEmpty()) dependency.version = Version::parse(depVersion);
        variant.modInfo.dependencies.append(dependency);
    }
    return variant;
}

QStringList idsOf(const QList<ModVariant>& variants) {
    QStringList ids;
    for (const ModVariant& variant : variants) ids.append(variant.zuliId());
    return ids;
}

}  // namespace

// A dependent counts when its wanted version fits the given variant, not whichever variant is
// enabled. So 1.0 gets the mod wanting 1.0 and 2.0 the mod wanting 2.0, while the one without a
// wanted version appears for both.
TEST(ModSummaryTest, DependentsAreComputedAgainstTheGivenVariant) {
    const ModVariant base10 = summaryVariant(QStringLiteral("base"), QStringLiteral("1.0"), true);
    const ModVariant base20 = summaryVariant(QStringLiteral("base"), QStringLiteral("2.0"), false);
    const ModVariant wants1 = summaryVariant(QStringLiteral("old"), QStringLiteral("1"), true,
                                             {{QStringLiteral("base"), QStringLiteral("1.0")}});
    const ModVariant wants2 = summaryVariant(QStringLiteral("new"), QStringLiteral("1"), true,
                                             {{QStringLiteral("base"), QStringLiteral("2.0")}});
    // Neither in place nor among the enabled ids below, yet expected as a dependent: the search
    // does not leave out disabled mods.
    const ModVariant any = summaryVariant(QStringLiteral("any"), QStringLiteral("1"), false,
                                          {{QStringLiteral("base"), QString()}});
    const ModVariant unrelated = summaryVariant(QStringLiteral("other"), QStringLiteral("1"), true,
                                                {{QStringLiteral("lazylib"), QString()}});
    const QList<ModVariant> all{base10, base20, wants1, wants2, any, unrelated};
    const QStringList enabled{QStringLiteral("base"), QStringLiteral("old"), QStringLiteral("new"),
                              QStringLiteral("other")};

    EXPECT_EQ(idsOf(calculateDependents(base10, all, enabled)), (QStringList{wants1.zuliId(), any.zuliId()}))
        << "2.0 is another major version than the enabled 1.0";
    EXPECT_EQ(idsOf(calculateDependents(base20, all, enabled)), (QStringList{wants2.zuliId(), any.zuliId()}));
    EXPECT_TRUE(calculateDependents(base10, all, {}).size() == 2) << "a disabled base still counts, rated disabled";

    // Deliberately not in the order of the variants: the dependents are found as "old", "any", but
    // the mods come back as "any", "old".
    const QList<Mod> mods{Mod(QStringLiteral("any"), false, {any}), Mod(QStringLiteral("other"), true, {unrelated}),
                          Mod(QStringLiteral("old"), true, {wants1})};
    const QList<Mod> asMods = getAsMods(calculateDependents(base10, all, enabled), mods);
    ASSERT_EQ(asMods.size(), 2);
    EXPECT_EQ(asMods[0].id(), QStringLiteral("any")) << "the mod list's order";
    // The split keeps whole mods on both sides, so a summary can show dependents that are
    // currently switched off apart from the active ones.
    const SplitDependents split = splitDependents(asMods);
    ASSERT_EQ(split.enabled.size(), 1);
    EXPECT_EQ(split.enabled[0].id(), QStringLiteral("old"));
    ASSERT_EQ(split.disabled.size(), 1);
    EXPECT_EQ(split.disabled[0].id(), QStringLiteral("any"));

    // The second argument picks the dependency whose wanted version is shown, while the name is
    // the dependent's own. Without a wanted version the bracketed part is dropped.
    EXPECT_EQ(dependentLine(mods[2], QStringLiteral("base")), QStringLiteral("- old name (wants 1.0)"));
    EXPECT_EQ(dependentLine(mods[0], QStringLiteral("base")), QStringLiteral("- any name"));
}

// One dependency for each outcome. "off" has a variant but is not among the enabled ids, so it is
// a warning; "wrong" is enabled at 1.0 where 2.0 is wanted, and "gone" has no variant, so both are
// errors.
TEST(ModSummaryTest, DependencyLinesAreTintedByHowTheyAreMet) {
    const ModVariant shown = summaryVariant(
        QStringLiteral("shown"), QStringLiteral("1.0"), true,
        {{QStringLiteral("met"), QString()}, {QStringLiteral("off"), QString()},
         {QStringLiteral("wrong"), QStringLiteral("2.0")}, {QStringLiteral("gone"), QString()}});
    const QList<ModVariant> all{shown, summaryVariant(QStringLiteral("met"), QStringLiteral("1.0"), true),
                                summaryVariant(QStringLiteral("off"), QStringLiteral("1.0"), false),
                                summaryVariant(QStringLiteral("wrong"), QStringLiteral("1.0"), true)};
    const QList<SummaryDependencyLine> lines = summaryDependencyLines(
        shown, all, {QStringLiteral("shown"), QStringLiteral("met"), QStringLiteral("wrong")}, std::nullopt);
    // Lines follow the order in which the dependencies are declared, which the indexes below rely
    // on.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], (SummaryDependencyLine{QStringLiteral("- met name (found 1.0)"), SummaryLineTint::none}));
    EXPECT_EQ(lines[1], (SummaryDependencyLine{QStringLiteral("- off name (disabled: 1.0)"), SummaryLineTint::warning}));
    EXPECT_EQ(lines[2],
              (SummaryDependencyLine{QStringLiteral("- wrong name 2.0 (wrong version: 1.0)"), SummaryLineTint::error}));
    EXPECT_EQ(lines[3], (SummaryDependencyLine{QStringLiteral("- gone name (missing)"), SummaryLineTint::error}));
}

// The id becomes the end of the address, so anything but digits could change what the address
// means: "12&x=1" would add a parameter. Surrounding blanks are tolerated and trimmed, so " 42 "
// ends in "topic=42".
TEST(ModSummaryTest, OnlyDigitThreadIdsMakeAForumAddress) {
    struct Case {
        std::optional<QString> id;
        bool address;
    };
    const Case cases[] = {
        {QStringLiteral("12345"), true}, {QStringLiteral(" 42 "), true}, {QStringLiteral(""), false},
        {std::nullopt, false},           {QStringLiteral("12&x=1"), false}, {QStringLiteral("javascript:1"), false},
    };
    for (const Case& c : cases) {
        const std::optional<QString> address = forumThreadAddress(c.id);
        EXPECT_EQ(address.has_value(), c.address) << c.id.value_or(QStringLiteral("<none>")).toStdString();
        // Rejected ids have no address to look into, and c.id may only be dereferenced because an
        // address implies an id.
        if (address) {
            EXPECT_TRUE(address->startsWith(QStringLiteral("https://"))) << address->toStdString();
            EXPECT_TRUE(address->endsWith(QStringLiteral("topic=") + c.id->trimmed())) << address->toStdString();
        }
    }
}

TEST(ModSummaryTest, VersionsListEveryFolderInTheModsOrder) {
    ModVariant bare = summaryVariant(QStringLiteral("v"), QStringLiteral("3"), false);
    // Removes the version so that this variant contributes an empty text instead of being skipped.
    bare.modInfo.version.reset();
    const Mod mod(QStringLiteral("v"), true,
                  {summaryVariant(QStringLiteral("v"), QStringLiteral("2.0"), false),
                   summaryVariant(QStringLiteral("v"), QStringLiteral("1.0"), true), bare});
    // Entries are joined by a comma and two blanks, so the versionless third folder shows as a
    // trailing separator. Dropping it would hide that a third folder exists.
    EXPECT_EQ(summaryVersionsText(mod), QStringLiteral("2.0,  1.0,  "));
}
