/*
 * Checks what modVersionSelection decides for the version control of one mod: labels, tooltips,
 * warning, upgrade offer and list entries. A test builds variants with selVariant, wraps them in a
 * Mod and passes a table of DependencyCheck values keyed by zuliId(). The result depends on three
 * inputs that can disagree: the Mod's enabled flag, each variant's own marker flag, and whether
 * the table has an entry at all. Several tests set these against each other to fix which one
 * decides.
 */
#include "mod_manager/mod_version_selection.h"

#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

const QString selId = QStringLiteral("sel");

// Two variants of one version need different folder values to stand for separate folders; with an
// empty folder the variant keeps the path makeVariant gave it.
ModVariant selVariant(const QString& version, bool inPlace, const QString& folder = {}) {
    ModVariant variant = makeVariant(selId, version, std::nullopt, inPlace);
    if (!folder.isEmpty()) variant.modFolder = QStringLiteral("/mods/") + folder;
    return variant;
}

DependencyCheck selCheck(GameCompatibility game, QList<ModDependencyCheckResult> dependencies = {}) {
    return DependencyCheck{game, std::move(dependencies)};
}

ModDependencyCheckResult missingLazyLib() {
    Dependency dependency;
    dependency.id = QStringLiteral("lw_lazylib");
    // The name differs from the id on purpose: the tooltip expected later is "Requires LazyLib",
    // so showing the id instead would fail.
    dependency.name = QStringLiteral("LazyLib");
    return {dependency, ModDependencySatisfiedState::missing()};
}

QHash<QString, DependencyCheck> allPerfect(const Mod& mod) {
    QHash<QString, DependencyCheck> map;
    // Variants that share a zuliId() overwrite each other's entry, which is harmless here because
    // every value is the same.
    for (const ModVariant& variant : mod.modVariants()) map.insert(variant.zuliId(), selCheck(GameCompatibility::perfectMatch));
    return map;
}

QStringList labelsOf(const ModVersionSelection& s) {
    QStringList labels;
    for (const VersionListEntry& entry : s.listEntries) labels.append(entry.label);
    return labels;
}

}  // namespace

TEST(ModVersionSelectionTest, AMissingDependencyBlocksEnablingButNeverDisabling) {
    const ModVariant only = selVariant(QStringLiteral("1.0"), false);
    QHash<QString, DependencyCheck> compatibility{
        {only.zuliId(), selCheck(GameCompatibility::perfectMatch, {missingLazyLib()})}};

    const ModVersionSelection disabled = modVersionSelection(Mod(selId, false, {only}), compatibility);
    EXPECT_FALSE(disabled.splitForm);
    EXPECT_EQ(disabled.mainLabel, QStringLiteral("Enable"));
    // dependenciesMet is optional, and an empty optional does not equal false. This therefore
    // demands a known "not met", unlike the case without a table entry, where it is empty.
    EXPECT_EQ(disabled.dependenciesMet, false);
    EXPECT_FALSE(disabled.usable);
    EXPECT_TRUE(disabled.incompatibleOrUnmet);
    EXPECT_EQ(disabled.tooltip, QStringLiteral("Requires LazyLib"));
    EXPECT_TRUE(disabled.tooltipIsWarning);
    // The action still names the variant to enable although the control is not usable; a caller
    // has to look at usable before acting on it.
    EXPECT_EQ(disabled.mainAction, only);

    ModVariant enabledOnly = only;
    enabledOnly.hasNonBrickedModInfo = true;
    const ModVersionSelection enabled = modVersionSelection(Mod(selId, true, {enabledOnly}), compatibility);
    EXPECT_EQ(enabled.mainLabel, QStringLiteral("Disable"));
    EXPECT_TRUE(enabled.usable);
    // An empty mainAction beside the label "Disable" means that no variant is to be switched on.
    // The missing dependency is still in the table and does not block this.
    EXPECT_FALSE(enabled.mainAction.has_value());
}

TEST(ModVersionSelectionTest, TwoEnabledFoldersWinOverEveryOtherWarning) {
    const ModVariant a = selVariant(QStringLiteral("1.0"), true, QStringLiteral("a"));
    const ModVariant b = selVariant(QStringLiteral("1.0"), true, QStringLiteral("b"));
    const Mod mod(selId, true, {a, b});
    // Both folders also hold the same version and a dependency is missing, so three warnings could
    // apply. The text must open with the one about enabled folders.
    QHash<QString, DependencyCheck> compatibility{
        {a.zuliId(), selCheck(GameCompatibility::perfectMatch, {missingLazyLib()})}};
    const ModVersionSelection s = modVersionSelection(mod, compatibility);
    EXPECT_TRUE(s.multipleEnabled);
    EXPECT_TRUE(s.conflict);
    ASSERT_TRUE(s.warningText.has_value());
    EXPECT_TRUE(s.warningText->startsWith(QStringLiteral("Warning\nYou have two or more enabled mod folders for sel name.")))
        << s.warningText->toStdString();
}

TEST(ModVersionSelectionTest, DuplicateVersionsWarnAndTheUpgradeButtonReplacesTheList) {
    const ModVariant enabled12 = selVariant(QStringLiteral("1.2"), true, QStringLiteral("one"));
    const ModVariant other12 = selVariant(QStringLiteral("1.2"), false, QStringLiteral("two"));
    const ModVariant v13 = selVariant(QStringLiteral("1.3"), false);
    const Mod mod(selId, true, {enabled12, other12, v13});
    const ModVersionSelection s = modVersionSelection(mod, allPerfect(mod));
    EXPECT_TRUE(s.splitForm);
    EXPECT_TRUE(s.conflict);
    EXPECT_EQ(s.duplicateVersions, QStringList{QStringLiteral("1.2")});
    ASSERT_TRUE(s.warningText.has_value());
    EXPECT_TRUE(s.warningText->contains(QStringLiteral("same version (1.2)"))) << s.warningText->toStdString();
    // The enabled 1.2 is below the highest version 1.3, so 1.3 is offered. Once 1.3 is the enabled
    // one, the offer is gone and the list takes its place.
    EXPECT_EQ(s.upgradeTarget, v13);
    EXPECT_EQ(s.upgradeTooltip, QStringLiteral("Click to use newer version 1.3"));
    EXPECT_EQ(s.mainLabel, QStringLiteral("1.2"));
    EXPECT_TRUE(s.mainTooltip.isEmpty());

    ModVariant now13 = v13;
    now13.hasNonBrickedModInfo = true;
    ModVariant off12 = enabled12;
    off12.hasNonBrickedModInfo = false;
    const Mod upgraded(selId, true, {off12, other12, now13});
    const ModVersionSelection after = modVersionSelection(upgraded, allPerfect(upgraded));
    EXPECT_FALSE(after.upgradeTarget.has_value());
    // Three folders give two labels, since the two folders of 1.2 share one entry. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(labelsOf(after), (QStringList{QStringLiteral("1.3"), QStringLiteral("1.2")}));
    EXPECT_TRUE(after.listEntries[0].current);
}

TEST(ModVersionSelectionTest, TheListOffersDisableOnlyForAnEnabledMod) {
    const ModVariant v1 = selVariant(QStringLiteral("1.0"), false);
    const ModVariant v3 = selVariant(QStringLiteral("3.0"), true);
    const ModVariant v2 = selVariant(QStringLiteral("2.0"), false);

    // The variants are passed out of order, so the expected 3.0, 2.0, 1.0 shows that the selection
    // sorts them itself, highest first.
    const Mod onHighest(selId, true, {v1, v3, v2});
    const ModVersionSelection enabled = modVersionSelection(onHighest, allPerfect(onHighest));
    EXPECT_TRUE(enabled.listOffersDisable);
    EXPECT_FALSE(enabled.upgradeTarget.has_value());
    EXPECT_EQ(labelsOf(enabled), (QStringList{QStringLiteral("3.0"), QStringLiteral("2.0"), QStringLiteral("1.0")}));
    EXPECT_EQ(enabled.mainTooltip, QStringLiteral("Click to disable"));
    EXPECT_FALSE(enabled.mainAction.has_value());

    // v3 still says its marker is in place, but the Mod says it is off, and the Mod decides: no
    // disable entry, and the button enables v3, the highest version.
    const Mod off(selId, false, {v1, v3, v2});
    const ModVersionSelection disabled = modVersionSelection(off, allPerfect(off));
    EXPECT_FALSE(disabled.listOffersDisable);
    EXPECT_EQ(disabled.mainLabel, QStringLiteral("Enable"));
    EXPECT_EQ(disabled.mainAction, v3);
}

TEST(ModVersionSelectionTest, ListEntriesAreTintedByGameFitUnlessInConflict) {
    const ModVariant v1 = selVariant(QStringLiteral("1.0"), false);
    const ModVariant v2 = selVariant(QStringLiteral("2.0"), true);
    const ModVariant v3 = selVariant(QStringLiteral("3.0"), false);
    const Mod mod(selId, true, {v1, v2, v3});
    const QHash<QString, DependencyCheck> compatibility{
        {v3.zuliId(), selCheck(GameCompatibility::incompatible)},
        {v2.zuliId(), selCheck(GameCompatibility::warning)},
    };
    const ModVersionSelection s = modVersionSelection(mod, compatibility);
    ASSERT_EQ(s.listEntries.size(), 3);
    // Entries run from the highest version down, so index 0 is 3.0 and index 2 is 1.0, the reverse
    // of the order the mod was built in.
    EXPECT_EQ(s.listEntries[0].tint, VersionEntryTint::error);
    EXPECT_EQ(s.listEntries[1].tint, VersionEntryTint::warning);
    EXPECT_EQ(s.listEntries[2].tint, VersionEntryTint::none) << "no compatibility entry";
    // v1 has no entry and counts as compatible.
    EXPECT_TRUE(s.gameCompatible);

    const ModVariant twin = selVariant(QStringLiteral("2.0"), false, QStringLiteral("twin"));
    const Mod conflicted(selId, true, {v1, v2, v3, twin});
    // Taking the data member straight from the returned object keeps that temporary alive for the
    // whole loop. The second 2.0 makes a conflict, which clears even the error tint that 3.0 had
    // above.
    for (const VersionListEntry& entry : modVersionSelection(conflicted, compatibility).listEntries) {
        EXPECT_EQ(entry.tint, VersionEntryTint::none) << entry.label.toStdString();
    }
}

TEST(ModVersionSelectionTest, WithoutACompatibilityEntryTheBorderWarnsAndADisabledModCannotBeEnabled) {
    const Mod incompatible(selId, false, {selVariant(QStringLiteral("1.0"), false)});
    // With an empty table the game fit and the dependencies are unknown: the border warns and
    // enabling is blocked, yet there is no tooltip, because no reason can be named.
    const ModVersionSelection none = modVersionSelection(incompatible, {});
    EXPECT_FALSE(none.dependenciesMet.has_value());
    EXPECT_TRUE(none.incompatibleOrUnmet);
    EXPECT_FALSE(none.usable);
    EXPECT_TRUE(none.tooltip.isEmpty());

    const ModVariant only = selVariant(QStringLiteral("1.0"), false);
    const ModVersionSelection wrongGame =
        modVersionSelection(Mod(selId, false, {only}), {{only.zuliId(), selCheck(GameCompatibility::incompatible)}});
    EXPECT_FALSE(wrongGame.gameCompatible);
    EXPECT_EQ(wrongGame.tooltip, QStringLiteral("This mod requires a different version of the game"));
    EXPECT_TRUE(wrongGame.tooltipIsWarning);
}
