/*
 * Checks the functions behind the mods grid page: mods listed with updates, load-order numbers,
 * favourites, the target of the row menu, row colours, insets and changed version checks. They
 * take their state as plain values or pointers, some of which may be null, so no grid has to be
 * shown. Most lists are first tried through their own function. The last test then runs
 * deriveModsGridLists and its cache, which give these lists together, through a chain of calls
 * where each starts from the cache the one before left.
 */
#include "mod_manager/mods_grid_page_controller.h"

#include "halyx/settings/settings.h"
#include "mod_manager/mods_grid_columns.h"
#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

const QString pageUpdateUrl = QStringLiteral("http://127.0.0.1:1/mod.version");

// A mod with version-checker data 1.0.0 whose remote says `remoteMinor` (1.<remoteMinor>.0).
struct PageUpdateMod {
    Mod mod;
    RemoteVersionCheckResult result;
};
// The local version is 1.0.0, so remoteMinor 0 means up to date and 1 means an update. The result
// comes from resultFor with hand-made data, and the URL is merely carried along.
PageUpdateMod pageUpdateMod(const QString& id, bool enabled, int remoteMinor) {
    const ModVariant variant = makeVariant(id, QStringLiteral("1.0"), checkerInfo(pageUpdateUrl, 1, 0));
    return {Mod(id, enabled, {variant}), resultFor(variant, checkerInfo(pageUpdateUrl, 1, remoteMinor))};
}

QStringList pageModIds(const QList<Mod>& mods) {
    QStringList ids;
    for (const Mod& mod : mods) ids.append(mod.id());
    return ids;
}

Mod pageNamedMod(const QString& id, const std::optional<QString>& name, bool enabled) {
    ModVariant variant = makeVariant(id, QStringLiteral("1.0"));
    variant.modInfo.name = name;
    return Mod(id, enabled, {variant});
}

}  // namespace

TEST(ModsGridPageControllerTest, UpdatesSectionFollowsVisibilityMutesAndDisabledMods) {
    const PageUpdateMod plain = pageUpdateMod(QStringLiteral("plain"), true, 1);
    const PageUpdateMod allMuted = pageUpdateMod(QStringLiteral("allMuted"), true, 1);
    const PageUpdateMod thisMuted = pageUpdateMod(QStringLiteral("thisMuted"), true, 1);
    const PageUpdateMod otherMuted = pageUpdateMod(QStringLiteral("otherMuted"), true, 1);
    const PageUpdateMod disabled = pageUpdateMod(QStringLiteral("disabled"), false, 1);
    const PageUpdateMod current = pageUpdateMod(QStringLiteral("current"), true, 0);
    const ModVariant unchecked = makeVariant(QStringLiteral("unchecked"), QStringLiteral("1.0"));

    VersionCheckerState checks;
    for (const PageUpdateMod* entry : {&plain, &allMuted, &thisMuted, &otherMuted, &disabled, &current}) {
        // Results are found again by zuliId. A result without one would land under the empty key,
        // where several would overwrite each other.
        checks.versionCheckResultsByZuliId.insert(entry->result.zuliId.value_or(QString()), entry->result);
    }
    // Asks updateCheck for the version text instead of writing it out, so the muted version
    // matches exactly what the code under test compares. value() throws if there is no remote
    // version, which would show that the setup is broken.
    const QString remoteVersion =
        updateCheck(thisMuted.mod, std::optional<VersionCheckerState>(checks))->remoteVersionString().value();

    ModsMetadata metadata;
    ModMetadata mutedAll;
    mutedAll.areUpdatesMuted = true;
    metadata.userMetadata.insert(QStringLiteral("allMuted"), mutedAll);
    ModMetadata mutedThis;
    mutedThis.mutedUpdateVersion = remoteVersion;
    metadata.userMetadata.insert(QStringLiteral("thisMuted"), mutedThis);
    ModMetadata mutedOther;
    // Muting one version must not hide an update to another, so this mod stays listed even under
    // showUnmuted.
    mutedOther.mutedUpdateVersion = QStringLiteral("0.9.0");
    metadata.userMetadata.insert(QStringLiteral("otherMuted"), mutedOther);

    // Expected lists keep this order. current has a result but no newer version, and unchecked has
    // no result at all; neither may appear in any case.
    const QList<Mod> filtered = {plain.mod,    current.mod,  disabled.mod, allMuted.mod,
                                 thisMuted.mod, otherMuted.mod, Mod(QStringLiteral("unchecked"), true, {unchecked})};
    struct Case {
        ModsGridUpdateVisibility visibility;
        bool showDisabled;
        QStringList expected;
    };
    const Case cases[] = {
        {ModsGridUpdateVisibility::hide, true, {}},
        {ModsGridUpdateVisibility::showAll, true, {"plain", "disabled", "allMuted", "thisMuted", "otherMuted"}},
        {ModsGridUpdateVisibility::showAll, false, {"plain", "allMuted", "thisMuted", "otherMuted"}},
        {ModsGridUpdateVisibility::showUnmuted, true, {"plain", "disabled", "otherMuted"}},
        {ModsGridUpdateVisibility::showUnmuted, false, {"plain", "otherMuted"}},
    };
    for (const Case& c : cases) {
        // The inputs hold pointers to checks and metadata, so one setup serves all the cases and
        // only visibility and showDisabled change.
        const ModsUpdatesInputs inputs{&checks, &metadata, c.visibility, c.showDisabled};
        EXPECT_EQ(pageModIds(modsWithUpdates(filtered, inputs)), c.expected)
            << static_cast<int>(c.visibility) << " disabled shown: " << c.showDisabled;
    }
    // The search applies: a mod the search hides is not listed.
    EXPECT_EQ(pageModIds(modsWithUpdates({current.mod, plain.mod},
                                         {&checks, &metadata, ModsGridUpdateVisibility::showAll, true})),
              QStringList{"plain"});
    // Without a checker state no update can be known, so even showAll gives an empty list.
    EXPECT_TRUE(modsWithUpdates(filtered, {nullptr, &metadata, ModsGridUpdateVisibility::showAll, true}).isEmpty());
}

TEST(ModsGridPageControllerTest, LoadOrderNumbersOnlyEnabledModsInCodeUnitOrder) {
    // Names are compared by code unit: the space (32) comes before A (65), B (66) and a (97). The
    // leading space is not trimmed, upper case goes before lower case, and the mod without a name
    // is placed by its id, Beta_id.
    const QList<Mod> mods = {
        pageNamedMod(QStringLiteral("lower"), QStringLiteral("alpha"), true),
        pageNamedMod(QStringLiteral("off"), QStringLiteral("Aaa"), false),
        pageNamedMod(QStringLiteral("upper"), QStringLiteral("Alpha"), true),
        pageNamedMod(QStringLiteral("space"), QStringLiteral(" Zeta"), true),
        pageNamedMod(QStringLiteral("Beta_id"), std::nullopt, true),
    };
    // The disabled Aaa would stand before Alpha if it were counted. It is left out before
    // numbering, so the numbers run 1 to 4 without a gap.
    const QHash<QString, int> numbers = loadOrderNumbers(mods);
    const QHash<QString, int> expected = {{"space", 1}, {"upper", 2}, {"Beta_id", 3}, {"lower", 4}};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(loadOrderText(numbers, QStringLiteral("upper")), QStringLiteral("2"));
    EXPECT_EQ(loadOrderText(numbers, QStringLiteral("off")), QStringLiteral("—"));
}

TEST(ModsGridPageControllerTest, FavouritesComeFirstOnlyWhilePinned) {
    const Mod favourite = pageNamedMod(QStringLiteral("fav"), QStringLiteral("Fav"), true);
    const Mod other = pageNamedMod(QStringLiteral("other"), QStringLiteral("Other"), true);
    const Mod unknown = pageNamedMod(QStringLiteral("unknown"), QStringLiteral("Unknown"), true);
    ModsMetadata metadata;
    ModMetadata marked;
    marked.isFavorited = true;
    metadata.userMetadata.insert(QStringLiteral("fav"), marked);
    // An entry that is not favourited and, for unknown, no entry at all: both must count as not a
    // favourite.
    metadata.userMetadata.insert(QStringLiteral("other"), ModMetadata());

    const QSet<QString> ids = favoriteModIds({favourite, other, unknown}, &metadata);
    EXPECT_EQ(ids, QSet<QString>{"fav"});
    EXPECT_EQ(compareFavoritesFirst(favourite, other, ids, true), -1);
    EXPECT_EQ(compareFavoritesFirst(other, favourite, ids, true), 1);
    // Nullopt says that favourites do not decide between these two, which also holds for two
    // favourites and whenever pinning is off. It is distinct from 0, so a caller can go on to
    // another comparison.
    EXPECT_EQ(compareFavoritesFirst(other, unknown, ids, true), std::nullopt);
    EXPECT_EQ(compareFavoritesFirst(favourite, favourite, ids, true), std::nullopt);
    EXPECT_EQ(compareFavoritesFirst(favourite, other, ids, false), std::nullopt);
    EXPECT_TRUE(favoriteModIds({favourite}, nullptr).isEmpty());
}

TEST(ModsGridPageControllerTest, RowMenuActsOnDisplayedCheckedModsOnly) {
    const Mod a = pageNamedMod(QStringLiteral("a"), QStringLiteral("A"), true);
    const Mod b = pageNamedMod(QStringLiteral("b"), QStringLiteral("B"), true);
    const Mod c = pageNamedMod(QStringLiteral("c"), QStringLiteral("C"), true);
    // "a" stands in the updates section and in its group.
    const QList<Mod> displayed = {a, b, a, c};
    struct Case {
        const char* name;
        QSet<QString> checked;
        Mod row;
        QStringList expected;
        bool bulk;
    };
    // The menu acts in bulk when at least two different displayed mods are checked, even if the
    // clicked row is not one of them. With a alone checked the count is 1, so a click on c acts on
    // c. With b, a and hidden checked the count is 2, and the mods come in displayed order, a then
    // b.
    const Case cases[] = {
        {"two checked, right-click on a third", {"a", "b"}, c, {"a", "b"}, true},
        {"one checked, right-click on another", {"a"}, c, {"c"}, false},
        {"a checked mod the search hides is not counted", {"a", "hidden"}, b, {"b"}, false},
        {"a mod shown twice counts once", {"b", "a", "hidden"}, c, {"a", "b"}, true},
        {"nothing checked", {}, b, {"b"}, false},
    };
    for (const Case& c : cases) {
        const ModRowMenuTarget target = modRowMenuTarget(c.row, displayed, c.checked);
        EXPECT_EQ(pageModIds(target.mods), c.expected) << c.name;
        EXPECT_EQ(target.isBulk, c.bulk) << c.name;
    }
}

TEST(ModsGridPageControllerTest, GridStateUpdateAppliesOrResetsToTheModsDefault) {
    // Starts away from the defaults, with another sort column and an empty grouping, so that a
    // reset can be told apart from an update that did nothing.
    OxleGridState current = Settings().modsGridState.copyWith(
        {.sortedColumnKey = QStringLiteral("author"), .groupingSetting = std::optional<GroupingSetting>()});
    // The update gets the current state and returns the whole next one; author surviving shows
    // that the other settings are carried over.
    const OxleGridState sorted = applyModsGridStateUpdate(current, [](const OxleGridState& state) {
        return std::optional<OxleGridState>(state.copyWith({.isSortDescending = true}));
    });
    EXPECT_TRUE(sorted.isSortDescending);
    EXPECT_EQ(sorted.sortedColumnKey, QStringLiteral("author"));

    // An empty result means reset to the mods grid's own defaults: sorted by name and grouped by
    // enabledState.
    const OxleGridState reset =
        applyModsGridStateUpdate(current, [](const OxleGridState&) { return std::optional<OxleGridState>(); });
    EXPECT_EQ(reset.sortedColumnKey, QStringLiteral("name"));
    EXPECT_FALSE(reset.isSortDescending);
    ASSERT_TRUE(reset.groupingSetting.has_value());
    EXPECT_EQ(reset.groupingSetting->currentGroupedByKey, QStringLiteral("enabledState"));
    EXPECT_EQ(reset.groupingSetting->secondaryGroupedByKey, std::nullopt);
    EXPECT_TRUE(reset.columnsState.isEmpty());
}

TEST(ModsGridPageControllerTest, DependencyButtonsStartUnderVersionSelect) {
    const QList<OxleGridColumnEntry> columns = OxleGridState::pageColumns(modsGridColumns({}));
    const OxleGridState defaults = Settings().modsGridState;
    // Only Favorite (50) stands before Version Select by default.
    EXPECT_DOUBLE_EQ(dependencyButtonLeftInset(defaults, columns), 16 + 50 + 8);

    QMap<QString, OxleGridColumnState> moved;
    // At position 6 the button stands behind Favorite, the two icon columns, Name and Author: 16 +
    // 58 + 40 + 40 + 208 + 208 = 570. Load # lies in front too but is hidden and adds nothing.
    // Update shares position 6 and is declared later, so it does not count either.
    moved.insert(QStringLiteral("changeVariantButton"), OxleGridColumnState{6, 130, true, false});
    EXPECT_DOUBLE_EQ(dependencyButtonLeftInset(defaults.copyWith({.columnsState = moved}), columns),
                     16 + (50 + 8) + (32 + 8) + (32 + 8) + (200 + 8) + (200 + 8));

    QMap<QString, OxleGridColumnState> hidden;
    hidden.insert(QStringLiteral("changeVariantButton"), OxleGridColumnState{1, 130, false, false});
    // With the column hidden there is nothing to line up with, so the inset falls back to the left
    // edge alone, without Favorite's width.
    EXPECT_DOUBLE_EQ(dependencyButtonLeftInset(defaults.copyWith({.columnsState = hidden}), columns), 16);
}

TEST(ModsGridPageControllerTest, UnsatisfiedDependenciesOfTheShownVariant) {
    const ModVariant old = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"));
    const ModVariant newer = makeVariant(QStringLiteral("m"), QStringLiteral("2.0"));
    // The mod is off, so its shown variant is the highest version, 2.0, the one variant that has
    // an entry in the table.
    const Mod mod(QStringLiteral("m"), false, {old, newer});
    Dependency lazy;
    lazy.id = QStringLiteral("lw_lazylib");
    Dependency magic;
    magic.id = QStringLiteral("MagicLib");
    DependencyCheck check;
    check.dependencyChecks = {
        {lazy, ModDependencySatisfiedState::missing()},
        {magic, ModDependencySatisfiedState::satisfied(makeVariant(QStringLiteral("MagicLib"), QStringLiteral("1")))},
    };
    QHash<QString, DependencyCheck> compatibility;
    compatibility.insert(newer.zuliId(), check);

    const QList<ModDependencyCheckResult> unsatisfied = unsatisfiedDependencies(mod, compatibility);
    // Must be an ASSERT, because front() on an empty list is undefined. The satisfied MagicLib is
    // filtered out, and the missing one remains.
    ASSERT_EQ(unsatisfied.size(), 1);
    EXPECT_EQ(unsatisfied.front().dependency.id, QStringLiteral("lw_lazylib"));
    // The shown variant of a mod with 1.0 enabled is 1.0, which has no entry.
    EXPECT_TRUE(unsatisfiedDependencies(Mod(QStringLiteral("m"), true, {old, newer}), compatibility).isEmpty());
    // A mod without variants has no shown variant to look up; the answer is an empty list.
    EXPECT_TRUE(unsatisfiedDependencies(Mod(QStringLiteral("m"), false, {}), compatibility).isEmpty());
}

TEST(ModsGridPageControllerTest, RowBackgroundsMarkFavouritesPalettesChecksAndHover) {
    ModRowColors colors;
    colors.primary = QColor(200, 100, 0);
    colors.onSurface = QColor(255, 255, 255);
    colors.onInverseSurface = QColor(0, 0, 0);
    // Black with alpha 0. The blends below start from it when a row has no other background, so
    // both its colour and its alpha count.
    const QColor clear(0, 0, 0, 0);
    // Alpha is a share of 255 and is rounded: 8 % is 20.4, so 20, and 30 % is 76.5, so 77. A
    // half-way blend takes the mean of each channel, alpha included: clear to white at 40 % gives
    // 127.5, so 128, and alpha 51. A hovered favourite mixes 8 % with 20 % to 14 %, which is 35.7,
    // so 36.
    const struct {
        ModRowLook look;
        std::optional<QColor> palette;
        QColor expected;
    } cases[] = {
        {{false, false, false, false}, std::nullopt, clear},
        // A favourite: the primary colour at 8 %.
        {{false, true, false, false}, std::nullopt, QColor(200, 100, 0, 20)},
        // "Colorful": the icon theme's surface at 30 %, favourite or not; no palette, nothing.
        {{true, true, false, false}, QColor(10, 20, 30), QColor(10, 20, 30, 77)},
        {{true, true, false, false}, std::nullopt, clear},
        // Checked: half-way to on-surface at 40 %; hovered: half-way to on-inverse-surface at
        // 20 %; checked wins.
        {{false, false, true, true}, std::nullopt, QColor(128, 128, 128, 51)},
        {{false, false, false, true}, std::nullopt, QColor(0, 0, 0, 26)},
        {{false, true, false, true}, std::nullopt, QColor(100, 50, 0, 36)},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that the palette of one case cannot reach the next.
        ModRowColors withPalette = colors;
        withPalette.paletteSurface = c.palette;
        const QColor shown = modRowBackground(c.look, withPalette);
        // Compares the 8-bit channels. QColor's own equality looks at finer 16-bit values, where
        // the blended colours need not match these rounded numbers.
        EXPECT_EQ(shown.rgba(), c.expected.rgba()) << shown.name(QColor::HexArgb).toStdString() << " expected "
                                                   << c.expected.name(QColor::HexArgb).toStdString();
    }
}

TEST(ModsGridPageControllerTest, ChangedChecksNameTheModsWhoseVariantsGotAnotherResult) {
    const PageUpdateMod alpha = pageUpdateMod(QStringLiteral("alpha"), true, 1);
    const PageUpdateMod beta = pageUpdateMod(QStringLiteral("beta"), true, 1);
    // Two variants: a result for its second variant alone changes it too.
    const ModVariant gammaOld =
        makeVariant(QStringLiteral("gamma"), QStringLiteral("0.9"), checkerInfo(pageUpdateUrl, 0, 9));
    const ModVariant gammaNew =
        makeVariant(QStringLiteral("gamma"), QStringLiteral("1.0"), checkerInfo(pageUpdateUrl, 1, 0));
    const Mod gamma(QStringLiteral("gamma"), true, {gammaOld, gammaNew});
    const QList<Mod> mods{alpha.mod, beta.mod, gamma};

    VersionCheckerState first;
    first.versionCheckResultsByZuliId.insert(alpha.result.zuliId.value(), alpha.result);
    first.versionCheckResultsByZuliId.insert(beta.result.zuliId.value(), beta.result);
    // Qt containers share their data until one is written to, so the inserts below change second
    // and leave first as it is.
    VersionCheckerState second = first;
    RemoteVersionCheckResult newer = resultFor(alpha.mod.modVariants().first(), checkerInfo(pageUpdateUrl, 1, 7));
    // Same key as alpha's result in first, so this replaces it: alpha goes from remote 1.1.0 to
    // 1.7.0 while its own version stays.
    second.versionCheckResultsByZuliId.insert(alpha.result.zuliId.value(), newer);
    second.versionCheckResultsByZuliId.insert(gammaNew.zuliId(), resultFor(gammaNew, checkerInfo(pageUpdateUrl, 1, 2)));
    // Equal results in a map of its own, not a shared copy.
    VersionCheckerState rebuilt;
    // Copied entry by entry so that the two maps hold separate storage. Finding no change then
    // needs a comparison of the results themselves, not of the shared data.
    for (auto it = first.versionCheckResultsByZuliId.cbegin(); it != first.versionCheckResultsByZuliId.cend(); ++it) {
        rebuilt.versionCheckResultsByZuliId.insert(it.key(), it.value());
    }
    VersionCheckerState betaGone = first;
    betaGone.versionCheckResultsByZuliId.remove(beta.result.zuliId.value());

    // A null state counts as one without results. Going from none to first names alpha and beta
    // but not gamma, which has no result there; going from second to none names all three, since
    // second also holds gamma's. An added, a replaced and a removed result all count as a change.
    const struct {
        const char* name;
        const VersionCheckerState* before;
        const VersionCheckerState* after;
        QSet<QString> expected;
    } cases[] = {
        {"the same state", &first, &first, {}},
        {"equal results", &first, &rebuilt, {}},
        {"a changed and an added result", &first, &second, {"alpha", "gamma"}},
        {"a removed result", &first, &betaGone, {"beta"}},
        {"from none", nullptr, &first, {"alpha", "beta"}},
        {"to none", &second, nullptr, {"alpha", "beta", "gamma"}},
    };
    for (const auto& c : cases) {
        // The result is a set of mod ids, so a mod would appear once even if several of its
        // variants had changed.
        EXPECT_EQ(modsWithChangedChecks(mods, c.before, c.after), c.expected) << c.name;
    }
}

// The cache derives again whatever a new list or table feeds, and keeps the rest; its lists are
// always those a fresh derivation gives.
TEST(ModsGridPageControllerTest, CachedDerivedListsFollowEveryNewInput) {
    Dependency lazy;
    lazy.id = QStringLiteral("lw_lazylib");
    // Builds a table with a single entry, for the mod's first variant, so the mod must have at
    // least one. Tests pass the same mod with another state to get a new table under the same key.
    const auto dependingOn = [&lazy](const Mod& mod, ModDependencySatisfiedState state) {
        DependencyCheck check;
        check.dependencyChecks = {{lazy, std::move(state)}};
        QHash<QString, DependencyCheck> compatibility;
        compatibility.insert(mod.modVariants().front().zuliId(), check);
        return compatibility;
    };
    const Mod alpha = pageNamedMod(QStringLiteral("alpha"), QStringLiteral("Alpha"), true);
    const Mod beta = pageNamedMod(QStringLiteral("beta"), QStringLiteral("Beta"), true);
    const Mod gamma = pageNamedMod(QStringLiteral("gamma"), QStringLiteral("Gamma"), false);
    const QList<Mod> mods{alpha, beta, gamma};
    const QHash<QString, DependencyCheck> missing = dependingOn(gamma, ModDependencySatisfiedState::missing());
    const ModsUpdatesInputs updates;

    // Derives the lists again without a cache and compares. It shows that the cache gives no stale
    // answer, but not whether it really saved any work.
    const auto expectFresh = [&updates](const ModsGridDerivedLists& lists, const QList<Mod>& all,
                                        const QList<Mod>& shown, const QHash<QString, DependencyCheck>& compatibility) {
        const ModsGridDerivedLists fresh = deriveModsGridLists(all, shown, updates, compatibility);
        EXPECT_EQ(lists.loadOrder, fresh.loadOrder);
        EXPECT_EQ(lists.favorites, fresh.favorites);
        EXPECT_EQ(pageModIds(lists.updates), pageModIds(fresh.updates));
        // No more than one key occurs in these cases, so the order in which keys() returns them
        // cannot matter.
        EXPECT_EQ(lists.unsatisfiedDependencies.keys(), fresh.unsatisfiedDependencies.keys());
    };

    // One cache serves the whole test, and the order of the calls is part of it: each call meets
    // what the last one stored, so reusing too much would show up as an old list.
    ModsGridDerivedListsCache cache;
    const ModsGridDerivedLists first = cache.derive(mods, mods, updates, missing);
    // gamma is off and gets no number, but its missing dependency is listed all the same.
    EXPECT_EQ(first.loadOrder, (QHash<QString, int>{{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 2}}));
    EXPECT_EQ(first.unsatisfiedDependencies.keys(), QStringList{QStringLiteral("gamma")});
    // The same list and table again: the same lists.
    expectFresh(cache.derive(mods, mods, updates, missing), mods, mods, missing);

    // A new list, even one made from the old: beta switched off leaves the load order.
    QList<Mod> betaOff = mods;
    // Writing through the index detaches the copy, so mods keeps its enabled beta and betaOff
    // becomes a list of its own with the same length and ids. A cache that looked only at those
    // would miss the change.
    betaOff[1] = pageNamedMod(QStringLiteral("beta"), QStringLiteral("Beta"), false);
    const ModsGridDerivedLists afterSwitch = cache.derive(betaOff, betaOff, updates, missing);
    EXPECT_EQ(afterSwitch.loadOrder, (QHash<QString, int>{{QStringLiteral("alpha"), 1}}));
    expectFresh(afterSwitch, betaOff, betaOff, missing);

    // A new compatibility table: gamma's dependency is satisfied now.
    const QHash<QString, DependencyCheck> satisfied = dependingOn(
        gamma, ModDependencySatisfiedState::satisfied(makeVariant(QStringLiteral("lw_lazylib"), QStringLiteral("1"))));
    // The mod lists are the same as in the last call and only the table is new, so the dependency
    // list has to be derived again for the table alone.
    const ModsGridDerivedLists afterCheck = cache.derive(betaOff, betaOff, updates, satisfied);
    EXPECT_TRUE(afterCheck.unsatisfiedDependencies.isEmpty());
    expectFresh(afterCheck, betaOff, betaOff, satisfied);

    // A search that hides gamma: its missing dependency is no longer listed; the load order,
    // from every mod, stays.
    const QList<Mod> shown{betaOff.at(0), betaOff.at(1)};
    // The table goes back to missing here on purpose. With the satisfied one the dependency list
    // would be empty anyway, and the check could not show that it is the search that removes
    // gamma.
    const ModsGridDerivedLists searched = cache.derive(betaOff, shown, updates, missing);
    EXPECT_TRUE(searched.unsatisfiedDependencies.isEmpty());
    EXPECT_EQ(searched.loadOrder, afterSwitch.loadOrder);
    expectFresh(searched, betaOff, shown, missing);
    // And back to every mod.
    expectFresh(cache.derive(betaOff, betaOff, updates, missing), betaOff, betaOff, missing);
}
