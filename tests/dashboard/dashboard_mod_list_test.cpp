/*
 * Checks the dashboard's mod list logic on plain values, without a window. The list tests pass
 * mods through dashboardDisplayedMods, which filters, searches and sorts, then hand that result
 * with version checks and metadata to dashboardModListRows, which decides headers, update rows and
 * placeholders. The fixture holds these inputs, and muting a mod has to happen before the rows
 * that should reflect it are built. The remaining tests cover what a click on a mod's toggle leads
 * to and how a row is coloured.
 */
#include "dashboard/dashboard_mod_list.h"

#include "mod_manager/version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

// The name is set to the id, so the expected name order and search hits can be read off the ids.
// Without a checker the variant carries no version checker data, as for "gamma" in the fixture.
Mod listMod(const QString& id, const QString& version, bool enabled, std::optional<VersionCheckerInfo> checker = {}) {
    ModVariant variant = makeVariant(id, version, std::move(checker));
    variant.modInfo.name = id;
    return Mod(id, enabled, {variant});
}

QStringList idsOf(const QList<Mod>& mods) {
    QStringList ids;
    for (const Mod& mod : mods) ids.append(mod.id());
    return ids;
}

// Flattens the rows to one text each, so a single comparison covers kinds, order and count. "-"
// stands for the placeholder row. The header texts are made up here from the row kind and are not
// read from the rows.
QStringList rowsOf(const DashboardModListRows& rows) {
    QStringList texts;
    for (const DashboardModListRow& row : rows.rows) {
        switch (row.kind) {
        case DashboardModListRow::Kind::updatesHeader: texts.append(QStringLiteral("UPDATES")); break;
        case DashboardModListRow::Kind::empty: texts.append(QStringLiteral("-")); break;
        case DashboardModListRow::Kind::allModsHeader: texts.append(QStringLiteral("ALL MODS")); break;
        // The mod is dereferenced for this kind alone; the header and placeholder rows need not
        // carry one.
        case DashboardModListRow::Kind::mod: texts.append(row.mod->id()); break;
        }
    }
    return texts;
}

class DashboardModListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is deliberately not alphabetical, so a name sort has to move something. "9.0"
        // and "10.0" also order differently as text than as numbers, which the version sort below
        // relies on.
        mods = {listMod(QStringLiteral("beta"), QStringLiteral("9.0"), true, checkerInfo(QStringLiteral("http://127.0.0.1/b"), 1, 0)),
                listMod(QStringLiteral("alpha"), QStringLiteral("10.0"), false, checkerInfo(QStringLiteral("http://127.0.0.1/a"), 1, 0)),
                listMod(QStringLiteral("gamma"), QStringLiteral("1.0"), true)};
        // alpha and beta have a newer remote version.
        for (const Mod& mod : mods.mid(0, 2)) {
            const ModVariant& variant = mod.modVariants().first();
            // Results are keyed by the variant's zuliId, not by the mod id. The local checker says
            // 1, 0 and the remote one 2, 0. "gamma" gets no entry, so it can't show up as an
            // update; mid(0, 2) depends on it staying last in the list.
            checks.versionCheckResultsByZuliId.insert(variant.zuliId(), resultFor(variant, checkerInfo(QStringLiteral("http://127.0.0.1/x"), 2, 0)));
        }
    }
    // Muting is stored per mod id, unlike the check results. The insert replaces an entry already
    // there for that id.
    void mute(const QString& id) {
        ModMetadata muted;
        muted.areUpdatesMuted = true;
        metadata.baseMetadata.insert(id, muted);
    }

    QList<Mod> mods;
    VersionCheckerState checks;
    ModsMetadata metadata;
};

TEST_F(DashboardModListTest, FiltersSearchesAndSorts) {
    // No enabled filter and an empty search, so every mod stays in and just the order differs
    // between calls.
    const auto sorted = [&](DashboardModListSort sort) { return idsOf(dashboardDisplayedMods(mods, std::nullopt, {}, sort)); };
    EXPECT_EQ(sorted(DashboardModListSort::name), (QStringList{"alpha", "beta", "gamma"}));
    // Version texts compare character by character, descending: "10.0" below "9.0".
    EXPECT_EQ(sorted(DashboardModListSort::version), (QStringList{"beta", "alpha", "gamma"}));
    // Disabled mods first.
    EXPECT_EQ(sorted(DashboardModListSort::enabled).first(), QStringLiteral("alpha"));
    // Only the count is checked: this sort must not drop a mod, but its order is not pinned here.
    EXPECT_EQ(sorted(DashboardModListSort::vram).size(), 3);

    // The filter is an optional bool: true keeps the enabled mods, false the disabled ones, and no
    // value keeps both.
    EXPECT_EQ(idsOf(dashboardDisplayedMods(mods, true, {}, DashboardModListSort::name)), (QStringList{"beta", "gamma"}));
    EXPECT_EQ(idsOf(dashboardDisplayedMods(mods, false, {}, DashboardModListSort::name)), (QStringList{"alpha"}));
    EXPECT_EQ(idsOf(dashboardDisplayedMods(mods, std::nullopt, QStringLiteral("gamma"), DashboardModListSort::name)),
              (QStringList{"gamma"}));
    // A leading minus inverts the search term, so every mod but the match remains.
    EXPECT_EQ(idsOf(dashboardDisplayedMods(mods, std::nullopt, QStringLiteral("-gamma"), DashboardModListSort::name)),
              (QStringList{"alpha", "beta"}));

    // The filter cycles from no value to true to false and back, so three steps return to the
    // start.
    EXPECT_EQ(nextDashboardEnabledFilter(std::nullopt), true);
    EXPECT_EQ(nextDashboardEnabledFilter(true), false);
    EXPECT_EQ(nextDashboardEnabledFilter(false), std::nullopt);
}

TEST_F(DashboardModListTest, TheUpdateSectionFollowsTheVisibilityAndTheDisplayedMods) {
    using V = DashboardGridModUpdateVisibility;
    // Sorted by name once and reused: the update section is expected in this same order, "alpha"
    // before "beta", although the fixture lists them the other way round.
    const QList<Mod> all = dashboardDisplayedMods(mods, std::nullopt, {}, DashboardModListSort::name);

    // No update at all: the list starts with "ALL MODS".
    EXPECT_EQ(rowsOf(dashboardModListRows(all, std::nullopt, nullptr, V::hideMuted)),
              (QStringList{"ALL MODS", "alpha", "beta", "gamma"}));

    // A mod with an update is listed twice, under its update and again among all mods: two
    // headers, two updates and three mods make seven rows.
    const DashboardModListRows visible = dashboardModListRows(all, checks, &metadata, V::hideMuted);
    EXPECT_EQ(rowsOf(visible), (QStringList{"UPDATES", "alpha", "beta", "ALL MODS", "alpha", "beta", "gamma"}));
    EXPECT_EQ(visible.updateCount, 2);

    // With everything hidden the updates header stays and one placeholder follows it, while the
    // "ALL MODS" header is left out. The updates themselves are still reported, so hiding affects
    // the rows and not the result's update list.
    const DashboardModListRows hidden = dashboardModListRows(all, checks, &metadata, V::hideAll);
    EXPECT_EQ(rowsOf(hidden), (QStringList{"UPDATES", "-", "alpha", "beta", "gamma"}));
    EXPECT_EQ(hidden.updates.size(), 2);

    mute(QStringLiteral("alpha"));
    mute(QStringLiteral("beta"));
    // Muting both updates gives the same rows as hideAll, but by another path: each update counts
    // as muted and none is left visible. allVisible below shows them again despite the muting.
    const DashboardModListRows muted = dashboardModListRows(all, checks, &metadata, V::hideMuted);
    EXPECT_EQ(rowsOf(muted), (QStringList{"UPDATES", "-", "alpha", "beta", "gamma"}));
    EXPECT_EQ(muted.mutedCount, 2);
    EXPECT_EQ(muted.visibleCount, 0);
    EXPECT_EQ(rowsOf(dashboardModListRows(all, checks, &metadata, V::allVisible)),
              (QStringList{"UPDATES", "alpha", "beta", "ALL MODS", "alpha", "beta", "gamma"}));
    // Without loaded metadata nothing is muted.
    EXPECT_EQ(dashboardModListRows(all, checks, nullptr, V::hideMuted).mutedCount, 0);

    // A search narrows the update section too.
    const QList<Mod> searched = dashboardDisplayedMods(mods, std::nullopt, QStringLiteral("beta"), DashboardModListSort::name);
    // The checks still hold a result for "alpha", yet it gets no row because updates are taken
    // from the displayed mods only.
    EXPECT_EQ(rowsOf(dashboardModListRows(searched, checks, nullptr, V::hideMuted)),
              (QStringList{"UPDATES", "beta", "ALL MODS", "beta"}));

    EXPECT_EQ(nextDashboardUpdateVisibility(V::allVisible), V::hideMuted);
    EXPECT_EQ(nextDashboardUpdateVisibility(V::hideMuted), V::hideAll);
    EXPECT_EQ(nextDashboardUpdateVisibility(V::hideAll), V::allVisible);
}

}  // namespace

namespace {

TEST(DashboardModToggleTest, EnablingTakesTheHighestVersionUnlessARequiredModIsMissing) {
    ModVariant low = makeVariant(QStringLiteral("two"), QStringLiteral("1.0"));
    ModVariant high = makeVariant(QStringLiteral("two"), QStringLiteral("2.0"));
    const Mod twoVersions(QStringLiteral("two"), false, {low, high});
    // The lower version comes first in both lists, so simply taking the first variant would fail
    // here.
    EXPECT_EQ(dashboardModToggle(twoVersions, {low, high}, {}, std::nullopt).variant, high);

    // Enabled: the click disables (no variant).
    const Mod enabled(QStringLiteral("two"), true, {high});
    // Both fields are empty when the click disables. A blocked click has no variant either, so
    // blockedBy is what tells the two apart.
    const DashboardModToggle disabling = dashboardModToggle(enabled, {high}, {QStringLiteral("two")}, std::nullopt);
    EXPECT_EQ(disabling.variant, std::nullopt);
    EXPECT_EQ(disabling.blockedBy, std::nullopt);

    ModVariant needy = makeVariant(QStringLiteral("needy"), QStringLiteral("1.0"));
    // The three dependencies cover a missing one with a name, a missing one with just an id, and
    // one whose id has an installed variant.
    Dependency named;
    named.id = QStringLiteral("lib");
    named.name = QStringLiteral("Some Lib");
    Dependency bare;
    bare.id = QStringLiteral("other");
    Dependency present;
    present.id = QStringLiteral("two");
    needy.modInfo.dependencies = {named, bare, present};
    const Mod needyMod(QStringLiteral("needy"), false, {needy});
    // The variant list holds "two" through low, while the enabled ids are empty. "lib" and "other"
    // are not in it, so they block, reported in declared order by name, or by id where no name is
    // set.
    const DashboardModToggle blocked = dashboardModToggle(needyMod, {needy, low}, {}, std::nullopt);
    // A disabled dependency does not block; missing ones do.
    EXPECT_EQ(blocked.blockedBy, QStringLiteral("Some Lib, other"));
    EXPECT_EQ(blocked.variant, std::nullopt);
}

}  // namespace

// Each case gives three inputs and the five values expected from them. Opacity drops to 0.55 for
// an incompatible mod whether or not "Colorful" is on, but the name is struck through only when it
// is on. With it on, the status colour no longer shows the compatibility.
TEST(DashboardModRowLookTest, StatusColoursOpacityStrikeAndPaletteFollowCompatibilityAndColorful) {
    const QColor label(0xEE, 0xEE, 0xEE);
    const QColor onSurface(0x10, 0x20, 0x30);
    const QColor surface(0x40, 0x50, 0x60);
    QColor labelAt200 = label;
    labelAt200.setAlpha(200);
    QColor surfaceAt15 = surface;
    // QColor keeps alpha in 16 bits and compares it exactly. 0.15 is stored as 9830 of 65535,
    // while setAlpha(38) would store 9766 and compare unequal, so the expected colour is built
    // from the fraction.
    surfaceAt15.setAlphaF(0.15F);
    // The top byte is alpha, so FF makes both warning colours opaque.
    const QColor orange = QColor::fromRgba(0xFFFC6300);
    const QColor yellow = QColor::fromRgba(0xFFFDD418);
    const std::optional<QColor> none;

    const struct {
        GameCompatibility compatibility;
        bool colorful;
        bool palette;
        std::optional<QColor> status;
        std::optional<QColor> name;
        double opacity;
        bool struck;
        std::optional<QColor> background;
    } cases[] = {
        {GameCompatibility::perfectMatch, false, false, none, none, 1.0, false, none},
        {GameCompatibility::warning, false, false, yellow, yellow, 1.0, false, none},
        {GameCompatibility::incompatible, false, false, orange, orange, 0.55, false, none},
        // A palette counts only with "Colorful" on.
        {GameCompatibility::incompatible, false, true, orange, orange, 0.55, false, none},
        {GameCompatibility::perfectMatch, true, false, labelAt200, labelAt200, 1.0, false, none},
        {GameCompatibility::warning, true, true, labelAt200, onSurface, 1.0, false, surfaceAt15},
        {GameCompatibility::incompatible, true, true, labelAt200, onSurface, 0.55, true, surfaceAt15},
        {GameCompatibility::incompatible, true, false, labelAt200, labelAt200, 0.55, true, none},
    };
    for (const auto& c : cases) {
        const DashboardModRowLook look = dashboardModRowLook(c.compatibility, c.colorful, label,
                                                    c.palette ? std::optional(onSurface) : none,
                                                    c.palette ? std::optional(surface) : none);
        // Names the failing case, such as "warning colourful palette", since the loop goes on
        // after a failed expectation.
        const std::string where = toString(c.compatibility).toStdString() + (c.colorful ? " colourful" : "") +
                                  (c.palette ? " palette" : "");
        EXPECT_EQ(look.statusColor, c.status) << where;
        EXPECT_EQ(look.nameColor, c.name) << where;
        EXPECT_DOUBLE_EQ(look.nameOpacity, c.opacity) << where;
        EXPECT_EQ(look.struckThrough, c.struck) << where;
        EXPECT_EQ(look.background, c.background) << where;
    }
}
