/*
 * Checks the text built for a mod's summary: the placeholder for a missing name, the id line with
 * and without a version, and one line per dependency in the order given.
 */
#include "dashboard/mod_summary_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(ModSummaryLines, NameIdAndDependencyLines) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("nameless");
    EXPECT_EQ(modSummaryName(variant), QStringLiteral("(no name)"));
    // The bullet and both its spaces stay when there is no version, so the line ends in a space.
    EXPECT_EQ(modSummaryIdLine(variant), QStringLiteral("nameless • "));
    variant.modInfo.version = Version::parse(QStringLiteral("1.2"));
    EXPECT_EQ(modSummaryIdLine(variant), QStringLiteral("nameless • 1.2"));

    Dependency bare;
    bare.id = QStringLiteral("lib");
    Dependency versioned;
    versioned.id = QStringLiteral("other");
    versioned.name = QStringLiteral("Other");
    versioned.version = Version::parse(QStringLiteral("2.0"));
    variant.modInfo.dependencies = {bare, versioned};
    // Nothing is passed in that could satisfy a dependency, so "lib" must come out as missing.
    const QList<ModSummaryDependencyLine> lines = modSummaryDependencyLines(variant, {}, {}, std::nullopt);
    ASSERT_EQ(lines.size(), 2);
    // Without a version one space separates the name from its state.
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("lib (")));
    EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("Other 2.0 (")));
    EXPECT_EQ(lines[0].state, ModDependencySatisfiedState::Kind::missing);
}

}  // namespace
