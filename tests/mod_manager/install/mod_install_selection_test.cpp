/*
 * The tests build a ModInstallSelection from hand-made choices, change it through toggle() and
 * toggleReplaceAll(), and read back the selected indices, groups, conflicts and texts. Indices are
 * positions in the constructor's list, so the order of the choice() calls is part of the expected
 * values. The last test covers the free functions that word descriptions and failures.
 */
#include "mod_manager/install/mod_install_selection.h"

#include "mod_manager/install/install_test_support.h"

namespace {

// Every choice gets version 1.0, so two choices with the same id share id and version and fall
// into one group.
ModInstallChoiceInfo choice(const char* id, bool installed = false) {
    return {createZuliId(QLatin1String(id), Version::parse(QStringLiteral("1.0"))), installed};
}

TEST(ModInstallSelection, SameIdAndVersionExcludeEachOtherAndInstalledOnesStartUnselected) {
    // a twice (not installed), b installed, c new.
    ModInstallSelection selection({choice("a"), choice("a"), choice("b", true), choice("c")});
    // Index 1 shares a group with 0, which is taken first, and index 2 is already installed, so 0
    // and 3 remain.
    EXPECT_EQ(selection.selectedIndices(), (QList<int>{0, 3}));
    EXPECT_EQ(selection.choiceGroups(), (QList<QList<int>>{{0, 1}, {2}, {3}}));
    EXPECT_EQ(selection.conflictIndices(), QList<int>{2});
    EXPECT_EQ(selection.replaceAllValue(), std::optional<bool>(false));
    // The total counts groups, not choices: four choices form three groups.
    EXPECT_EQ(selection.title(0), QStringLiteral("Install 2 of 3 mods"));

    selection.toggle(1, true);  // the other copy of a
    // The list keeps the order of selection: 0 drops out, 3 stays, and 1 is appended.
    EXPECT_EQ(selection.selectedIndices(), (QList<int>{3, 1}));
    selection.toggle(3, false);
    EXPECT_EQ(selection.selectedIndices(), QList<int>{1});
    EXPECT_EQ(selection.installButtonText(), QStringLiteral("Install 1 mods"));
}

TEST(ModInstallSelection, ReplaceAllSelectsTheInstalledOnesAndShowsUndecidedInBetween) {
    ModInstallSelection only({choice("x", true)});
    EXPECT_TRUE(only.selectedIndices().isEmpty());
    EXPECT_EQ(only.title(0), QStringLiteral("Install 0 of 1 mods"));
    EXPECT_EQ(only.installButtonText(), QStringLiteral("No mods selected"));
    only.toggleReplaceAll();
    EXPECT_EQ(only.selectedIndices(), QList<int>{0});
    EXPECT_EQ(only.replaceAllValue(), std::optional<bool>(true));
    only.toggleReplaceAll();
    EXPECT_TRUE(only.selectedIndices().isEmpty());

    // Two installed copies of one mod and another installed mod: one selected is undecided;
    // replace all ends with the last copy of the group and the other mod.
    ModInstallSelection several({choice("y", true), choice("y", true), choice("z", true)});
    several.toggle(0, true);
    EXPECT_EQ(several.replaceAllValue(), std::nullopt);
    // From the undecided state the toggle selects instead of clearing, and index 1 displaces index
    // 0 in their shared group.
    several.toggleReplaceAll();
    EXPECT_EQ(several.selectedIndices(), (QList<int>{1, 2}));
}

TEST(ModInstallSelection, TitlesForSourcesThatAllFailedAndFirstSentences) {
    ModInstallSelection none({});
    // With no choices the argument picks the wording: 1 gives the singular, 2 the plural, and 0
    // falls back to the count.
    EXPECT_EQ(none.title(1), QStringLiteral("Couldn't install this file"));
    EXPECT_EQ(none.title(2), QStringLiteral("Couldn't install these files"));
    EXPECT_EQ(none.title(0), QStringLiteral("Install 0 of 0 mods"));

    EXPECT_EQ(firstSentence(std::nullopt), QString());
    EXPECT_EQ(firstSentence(QStringLiteral("Adds ships. Also weapons.")), QStringLiteral("Adds ships"));
    // The line break comes before the first full stop, so it ends the sentence here.
    EXPECT_EQ(firstSentence(QStringLiteral("Line one\nLine. two")), QStringLiteral("Line one"));
    EXPECT_EQ(errorDialogIntro(1),
              QStringLiteral("There was an error while installing.\nPlease install the mod manually."));
    EXPECT_TRUE(errorDialogIntro(2).startsWith(QStringLiteral("There were errors")));
    ModInstallFailure failure;
    // Without a name or version the heading falls back to the id.
    failure.modInfo = ModInfo{QStringLiteral("id_only")};
    EXPECT_EQ(failureHeading(failure), QStringLiteral("id_only"));
    failure.modInfo->name = QStringLiteral("Named");
    failure.modInfo->version = Version::parse(QStringLiteral("2.1"));
    EXPECT_EQ(failureHeading(failure), QStringLiteral("Named 2.1"));
}

}  // namespace
