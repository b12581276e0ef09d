/*
 * Checks how a mod is turned into sort keys for a list and how lists of mods and variants are put
 * in order. The tests build variants in memory, wrap them in a Mod and compare the keys for name,
 * author, version, load order, type, icon, times, memory use and update status with literal
 * values. Much of it turns on which variant stands for the mod, so the fixtures pair an older
 * variant in place with a newer one that is not. Metadata, lookups and check results are passed in
 * as arguments, while the icon test also relies on a cache shared by variants and clears it
 * itself. The last test covers sorting by name and mapping variants back to their mods.
 */
#include "mod_manager/mod_sort_values.h"

#include "models/models_test_support.h"
#include "support/test_support.h"
#include "version_checker_test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Overwrites name, author and game version even when the argument is empty, so a nullopt here
// really yields a variant lacking that field, whatever makeVariant had filled in.
ModVariant described(const QString& id, const QString& version, const std::optional<QString>& name,
                     const std::optional<QString>& author, const std::optional<QString>& gameVersion,
                     bool inPlace = true) {
    ModVariant variant = makeVariant(id, version, std::nullopt, inPlace);
    variant.modInfo.name = name;
    variant.modInfo.author = author;
    variant.modInfo.gameVersion = gameVersion;
    return variant;
}

// Leaving out lastEnabled gives an entry for a mod that has been seen but has no recorded enable
// time, which the time keys must turn into 0.
ModMetadata metadataEntry(qint64 firstSeen, std::optional<qint64> lastEnabled = std::nullopt) {
    ModMetadata entry;
    entry.firstSeen = firstSeen;
    entry.lastEnabled = lastEnabled;
    return entry;
}

}  // namespace

// Two things decide which variant is shown: the mod's enabled flag and whether a variant is in
// place. With the flag set, the 1.0 in place beats the higher 2.0; with the flag cleared, the same
// pair yields 2.0, although 1.0 is still in place.
TEST(ModSortValuesTest, TheShownVariantIsTheEnabledOneElseTheHighest) {
    const ModVariant enabled10 = described(QStringLiteral("m"), QStringLiteral("1.0"), QStringLiteral("Old Name"),
                                           QStringLiteral("Old Author"), QStringLiteral("0.97a"));
    const ModVariant disabled20 = described(QStringLiteral("m"), QStringLiteral("2.0"), QStringLiteral("New Name"),
                                            QStringLiteral("New Author"), QStringLiteral("0.98a"), false);
    struct Case {
        const char* name;
        Mod mod;
        // Name and version are optional because a mod without variants has neither, while author
        // and game version fall back to an empty text instead.
        std::optional<QString> sortName;
        QString author;
        std::optional<QString> version;
        QString gameVersion;
        int enabled;
    };
    // The third row shows that the enabled flag alone is not enough: without a variant the enabled
    // key is 0. In the last row the mod's id is "m" but the variant's is "Bare_Id", so the
    // expected "bare_id" proves that the name fallback uses the variant's id and lowercases it
    // like a name.
    const Case cases[] = {
        {"enabled 1.0 beside 2.0", Mod(QStringLiteral("m"), true, {enabled10, disabled20}), QStringLiteral("old name"),
         QStringLiteral("old author"), QStringLiteral("1.0"), QStringLiteral("0.97a"), 1},
        {"nothing enabled", Mod(QStringLiteral("m"), false, {enabled10, disabled20}), QStringLiteral("new name"),
         QStringLiteral("new author"), QStringLiteral("2.0"), QStringLiteral("0.98a"), 0},
        {"no variant", Mod(QStringLiteral("m"), true, {}), std::nullopt, QString(), std::nullopt, QString(), 0},
        {"no name, author or game version",
         Mod(QStringLiteral("m"), false,
             {described(QStringLiteral("Bare_Id"), QStringLiteral("3"), std::nullopt, std::nullopt, std::nullopt)}),
         QStringLiteral("bare_id"), QString(), QStringLiteral("3"), QString(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getSortValueForName(c.mod), c.sortName) << c.name;
        EXPECT_EQ(getSortValueForAuthor(c.mod), c.author) << c.name;
        EXPECT_EQ(getSortValueForVersion(c.mod), c.version) << c.name;
        EXPECT_EQ(getSortValueForGameVersion(c.mod), c.gameVersion) << c.name;
        EXPECT_EQ(getSortValueForEnabled(c.mod), c.enabled) << c.name;
    }
}

// The leading blank makes the two keys disagree. Trimmed and lowercased, "zeta" sorts after
// "alpha"; as raw text " Zeta" sorts before it, since a space precedes every letter. Anyone
// unifying the two keys would change the load order.
TEST(ModSortValuesTest, NameIgnoresCaseAndBlanksButLoadOrderKeepsTheRawText) {
    const Mod zeta(QStringLiteral("z"), false,
                   {described(QStringLiteral("z"), QStringLiteral("1"), QStringLiteral(" Zeta"), {}, {})});
    const Mod alpha(QStringLiteral("a"), false,
                    {described(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("alpha"), {}, {})});
    EXPECT_EQ(getSortValueForName(zeta), QStringLiteral("zeta"));
    EXPECT_EQ(getSortValueForName(alpha), QStringLiteral("alpha"));
    EXPECT_GT(*getSortValueForName(zeta), *getSortValueForName(alpha));
    EXPECT_EQ(getSortValueForLoadOrder(zeta), QStringLiteral(" Zeta"));
    EXPECT_LT(*getSortValueForLoadOrder(zeta), *getSortValueForLoadOrder(alpha));
    EXPECT_EQ(getSortValueForLoadOrder(Mod(QStringLiteral("x"), false, {})), std::nullopt);
}

// A mod carrying both flags is rated as utility, so the utility check has to come first. A mod
// without variants has no flags to read and lands in "other".
TEST(ModSortValuesTest, TypeIsUtilityBeforeTotalConversion) {
    struct Case {
        bool utility;
        bool totalConversion;
        const char* expected;
    };
    for (const Case& c : {Case{true, true, "utility"}, Case{false, true, "total conversion"}, Case{false, false, "other"}}) {
        ModVariant variant = makeVariant(QStringLiteral("m"), QStringLiteral("1"));
        variant.modInfo.isUtility = c.utility;
        variant.modInfo.isTotalConversion = c.totalConversion;
        EXPECT_EQ(getSortValueForType(Mod(QStringLiteral("m"), false, {variant})), QLatin1String(c.expected));
    }
    EXPECT_EQ(getSortValueForType(Mod(QStringLiteral("m"), false, {})), QStringLiteral("other"));
}

// The icon key depends on files on disk, so these tests need the temporary folder of the base
// fixture, unlike the in-memory tests around them.
class ModIconSortValueTest : public TempFolderTest {};

TEST_F(ModIconSortValueTest, IconPathOfTheShownVariant) {
    // The cache is static and outlives a single test. Clearing it first keeps earlier lookups from
    // answering for these variants, and clearing it at the end keeps paths into the temporary
    // folder from reaching later tests.
    ModVariant::iconCache().clear();
    ModVariant withIcon = makeVariant(QStringLiteral("iconmod"), QStringLiteral("1"));
    withIcon.modFolder = path(QStringLiteral("iconmod"));
    writeFile(QStringLiteral("iconmod/icon.png"), "png");
    ModVariant without = makeVariant(QStringLiteral("plainmod"), QStringLiteral("1"));
    without.modFolder = path(QStringLiteral("plainmod"));
    // The folder must exist, so that the empty result below comes from the absent icon and not
    // from an absent folder.
    QDir().mkpath(without.modFolder);

    const std::optional<QString> icon = getSortValueForModIcon(Mod(QStringLiteral("iconmod"), false, {withIcon}));
    // Asserted, not just expected, because the next line dereferences the optional.
    ASSERT_TRUE(icon);
    // Only the tail is compared, since the front of the path is the temporary folder and differs
    // between runs.
    EXPECT_TRUE(icon->endsWith(QStringLiteral("iconmod/icon.png")));
    EXPECT_EQ(getSortValueForModIcon(Mod(QStringLiteral("plainmod"), false, {without})), std::nullopt);
    EXPECT_EQ(getSortValueForModIcon(Mod(QStringLiteral("none"), false, {})), std::nullopt);
    ModVariant::iconCache().clear();
}

// Times are read after the base and user entries for a mod id are merged. First seen is 900 and
// last enabled 7000, both from the user entry, yet last updated is 3000, from a variant entry that
// exists only in the base. The merge must therefore keep base variants the user entry does not
// mention.
TEST(ModSortValuesTest, MetadataTimesComeFromTheMergedEntries) {
    const ModVariant v1 = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"));
    const ModVariant v2 = makeVariant(QStringLiteral("m"), QStringLiteral("2.0"));
    const Mod mod(QStringLiteral("m"), true, {v1, v2});

    ModsMetadata metadata;
    ModMetadata base = metadataEntry(1000, 5000);
    ModVariantMetadata newest;
    newest.firstSeen = 3000;
    // Variant entries are keyed by zuliId, not by mod id, and this one belongs to 2.0, the highest
    // version, whose first-seen time serves as the time of the last update.
    base.variantsMetadata.insert(v2.zuliId(), newest);
    metadata.baseMetadata.insert(QStringLiteral("m"), base);
    // The user's entry wins over the recorded one for its own fields.
    metadata.userMetadata.insert(QStringLiteral("m"), metadataEntry(900, 7000));

    EXPECT_EQ(getSortValueForFirstSeen(mod, &metadata), 900);
    EXPECT_EQ(getSortValueForLastEnabled(mod, &metadata), 7000);
    EXPECT_EQ(getSortValueForLastUpdated(mod, &metadata), 3000);

    // Without an entry for the highest version the mod's own first-seen time stands in.
    const Mod onlyOld(QStringLiteral("m"), true, {v1});
    EXPECT_EQ(getSortValueForLastUpdated(onlyOld, &metadata), 900);

    const Mod unknown(QStringLiteral("other"), true, {makeVariant(QStringLiteral("other"), QStringLiteral("1"))});
    // The first pass has no metadata at all, the second has some but none for "other"; both must
    // give 0. The casts give the braced list a single element type, as a bare nullptr beside a
    // pointer would not deduce.
    for (const ModsMetadata* source : {static_cast<const ModsMetadata*>(nullptr), static_cast<const ModsMetadata*>(&metadata)}) {
        EXPECT_EQ(getSortValueForFirstSeen(unknown, source), 0);
        EXPECT_EQ(getSortValueForLastEnabled(unknown, source), 0);
        EXPECT_EQ(getSortValueForLastUpdated(unknown, source), 0);
    }
    // An entry is found here, but its lastEnabled is unset, so the 0 comes from the missing time
    // and not from a missing entry.
    ModsMetadata neverEnabled;
    neverEnabled.baseMetadata.insert(QStringLiteral("m"), metadataEntry(1000));
    EXPECT_EQ(getSortValueForLastEnabled(mod, &neverEnabled), 0);
}

// The mod is disabled, so being in place is what counts, not being enabled. The higher 2.0 is not
// in place and is passed over, which gives 4096 from 1.0.
TEST(ModSortValuesTest, VramLooksUpTheHighestVariantInPlace) {
    const ModVariant inPlace = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"));
    const ModVariant renamed = makeVariant(QStringLiteral("m"), QStringLiteral("2.0"), std::nullopt, false);
    const Mod mod(QStringLiteral("m"), false, {inPlace, renamed});
    const VramBytesLookup lookup = [&](const QString& zuliId) -> std::optional<qint64> {
        if (zuliId == inPlace.zuliId()) return 4096;
        // A distinct value for the variant that must not be chosen: 99 in a result would show that
        // the version won over being in place.
        if (zuliId == renamed.zuliId()) return 99;
        return std::nullopt;
    };
    EXPECT_EQ(getSortValueForVram(mod, lookup), 4096);
    // A default-constructed lookup must be noticed before it is called; it counts as nothing
    // known. The next two checks reach the same 0 through no variant in place and through a lookup
    // without an answer.
    EXPECT_EQ(getSortValueForVram(mod, VramBytesLookup()), 0);
    EXPECT_EQ(getSortValueForVram(Mod(QStringLiteral("m"), false, {renamed}), lookup), 0);
    EXPECT_EQ(getSortValueForVram(Mod(QStringLiteral("x"), false, {makeVariant(QStringLiteral("x"), QStringLiteral("1"))}),
                                  lookup),
              0);
}

// The expected ranks behave like a sum: 20 for an update that is visible, plus 1 for a changelog.
// An update with one gives 21, a muted one with a changelog 1, an up-to-date mod without one 0.
// Missing data about the check gives -20, below all of these.
TEST(ModSortValuesTest, UpdateStatusRanksVisibleUpdatesFirst) {
    const QString url = QStringLiteral("https://example.com/m.version");
    const QString changelog = QStringLiteral("https://example.com/changelog.txt");
    struct Case {
        const char* name;
        std::optional<VersionCheckerInfo> local;
        // Empty together with hasResult means that a check ran but brought back no remote
        // information, which ranks differently from having no result at all.
        std::optional<VersionCheckerInfo> remote;
        bool hasResult;
        bool mutedAll;
        // Muting by version hides only that version: "1.1.0" hides remote 1.1.0 and the rank drops
        // to 1, while remote 1.2 shows again and ranks 20.
        std::optional<QString> mutedVersion;
        int expected;
    };
    const Case cases[] = {
        {"no result", checkerInfo(url, 1, 0), std::nullopt, false, false, std::nullopt, -20},
        {"no local file", std::nullopt, checkerInfo(url, 1, 1), true, false, std::nullopt, -20},
        {"update with remote changelog", checkerInfo(url, 1, 0), checkerInfo(url, 1, 1, 0, changelog), true, false,
         std::nullopt, 21},
        {"update with local changelog", checkerInfo(url, 1, 0, 0, changelog), checkerInfo(url, 1, 1), true, false,
         std::nullopt, 21},
        {"update without changelog", checkerInfo(url, 1, 0), checkerInfo(url, 1, 1), true, false, std::nullopt, 20},
        {"blank changelog counts as none", checkerInfo(url, 1, 0), checkerInfo(url, 1, 1, 0, QStringLiteral(" ")),
         true, false, std::nullopt, 20},
        {"update muted for exactly this version", checkerInfo(url, 1, 0), checkerInfo(url, 1, 1, 0, changelog), true,
         false, QStringLiteral("1.1.0"), 1},
        {"muted for an older remote version", checkerInfo(url, 1, 0), checkerInfo(url, 1, 2), true, false,
         QStringLiteral("1.1.0"), 20},
        {"all updates muted", checkerInfo(url, 1, 0), checkerInfo(url, 1, 1), true, true, std::nullopt, 0},
        {"up to date", checkerInfo(url, 1, 1), checkerInfo(url, 1, 1), true, false, std::nullopt, 0},
        {"fetch failed", checkerInfo(url, 1, 0, 0, changelog), std::nullopt, true, false, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        const ModVariant variant = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"), c.local);
        const Mod mod(QStringLiteral("m"), true, {variant});
        VersionCheckerState state;
        // Results are found by the variant's zuliId. When the case has no result, the state stays
        // empty instead of holding an empty entry.
        if (c.hasResult) state.versionCheckResultsByZuliId.insert(variant.zuliId(), resultFor(variant, c.remote));
        ModsMetadata metadata;
        ModMetadata entry = metadataEntry(1);
        entry.areUpdatesMuted = c.mutedAll;
        entry.mutedUpdateVersion = c.mutedVersion;
        metadata.userMetadata.insert(QStringLiteral("m"), entry);
        EXPECT_EQ(getSortValueForUpdateStatus(mod, &state, &metadata), c.expected) << c.name;
    }
    const ModVariant variant = makeVariant(QStringLiteral("m"), QStringLiteral("1.0"), checkerInfo(url, 1, 0));
    // Both pointers may be null. The variant does have local version information, so the -20 here
    // stems from the missing state.
    EXPECT_EQ(getSortValueForUpdateStatus(Mod(QStringLiteral("m"), true, {variant}), nullptr, nullptr), -20);
}

TEST(ModListOperationsTest, SortingByNameAndFindingTheModsOfVariants) {
    const ModVariant b = described(QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("Beta"), {}, {});
    // Without a name the id "Aid" is the text sorted by, which puts this variant ahead of "Beta".
    const ModVariant noName = described(QStringLiteral("Aid"), QStringLiteral("1"), std::nullopt, {}, {});
    const ModVariant lower = described(QStringLiteral("c"), QStringLiteral("1"), QStringLiteral("alpha"), {}, {});
    const ModVariant b2 = described(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("Beta"), {}, {});

    QStringList order;
    for (const ModVariant& v : sortedByName(QList<ModVariant>{lower, b, noName, b2})) order.append(v.zuliId());
    // Plain text order: capitals before lower case; equal names keep their order.
    EXPECT_EQ(order, (QStringList{noName.zuliId(), b.zuliId(), b2.zuliId(), lower.zuliId()}));

    const Mod modA(QStringLiteral("Aid"), false, {noName});
    const Mod modB(QStringLiteral("b"), false, {b, b2});
    const Mod modC(QStringLiteral("c"), false, {lower});
    // Three variants come from two mods, so "b" must appear once. The result follows the order of
    // the mod list, not that of the variants, which begin with "c".
    const QList<Mod> asMods = getAsMods({lower, b2, b}, {modA, modB, modC});
    ASSERT_EQ(asMods.size(), 2);
    EXPECT_EQ(asMods[0].id(), QStringLiteral("b"));
    EXPECT_EQ(asMods[1].id(), QStringLiteral("c"));

    const Mod empty(QStringLiteral("e"), false, {});
    const Mod late(QStringLiteral("z"), false, {described(QStringLiteral("z"), QStringLiteral("1"), QStringLiteral("(zz)"), {}, {})});
    // The empty optional and the mod without variants both come ahead of "(zz)", in the order they
    // have in the input.
    const QList<std::optional<Mod>> sorted = sortedByName(QList<std::optional<Mod>>{modC, std::nullopt, late, modB, empty, modA});
    QStringList ids;
    // An empty optional has no id to report, so a placeholder marks its position in the result.
    for (const auto& mod : sorted) ids.append(mod ? mod->id() : QStringLiteral("<none>"));
    // "(no variant)" sorts between "(zz)"'s rivals by plain text: "(n" < "(z" < "A" < "B" < "a".
    EXPECT_EQ(ids, (QStringList{QStringLiteral("<none>"), QStringLiteral("e"), QStringLiteral("z"), QStringLiteral("Aid"),
                                QStringLiteral("b"), QStringLiteral("c")}));
}
