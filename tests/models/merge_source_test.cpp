/*
 * Checks how installed mods become the ordered list of sources for a merge, with the game core as
 * the closing entry. One variant is picked for each mod, the picks are sorted by load order, and
 * the core is appended. A new result is compared with the previous one, and the old list object is
 * handed back when nothing relevant changed. The last test covers the separate order in which
 * sources are shown for a single file. The helpers at the top reduce source lists to keys, names
 * or folders, so that expectations stay short.
 */
#include "models/merge_source.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

namespace {

// With inPlace false the variant stands for one whose descriptor is renamed, and
// computeOrderedSources does not take it as enabled. Name and sortString default to absent so that
// a test can exercise the fallback to the id.
ModVariant sourceVariant(const QString& id, const char* version, const QString& folder, bool inPlace = true,
                   std::optional<QString> name = std::nullopt, std::optional<QString> sortString = std::nullopt) {
    ModInfo info;
    info.id = id;
    info.name = std::move(name);
    info.sortString = std::move(sortString);
    if (version) info.version = Version::parse(QString::fromUtf8(version));
    return ModVariant{info, std::nullopt, folder, inPlace, QStringLiteral("/core")};
}

// The key is free text and not derived from the variant, so a comparison case can change key, name
// or folder one at a time.
MergeSource modSource(const QString& key, const QString& name, std::optional<ModVariant> v = std::nullopt) {
    return MergeSource{key, name, std::move(v), false};
}

QStringList keys(const QList<MergeSource>& sources) {
    QStringList result;
    for (const MergeSource& source : sources) result.append(source.key);
    return result;
}

QStringList names(const QList<MergeSource>& sources) {
    QStringList result;
    for (const MergeSource& source : sources) result.append(source.name);
    return result;
}

QStringList folders(const QList<MergeSource>& sources) {
    QStringList result;
    // The dash marks a source without a variant, which makes the position of the core visible in
    // the expected lists.
    for (const MergeSource& source : sources) result.append(source.modVariant ? source.modVariant->modFolder : "-");
    return result;
}

TEST(MergeSourceTest, VanillaIsOneConstant) {
    const MergeSource& core = MergeSource::vanilla();
    EXPECT_EQ(core.key, "__vanilla__");
    EXPECT_EQ(core.name, "Vanilla");
    EXPECT_EQ(core.modVariant, std::nullopt);
    EXPECT_TRUE(core.isVanilla);
    // The addresses are compared, not the contents: repeated calls must return the same object.
    EXPECT_EQ(&core, &MergeSource::vanilla());
}

TEST(MergeSourceTest, OrderedSourcesFollowTheGameLoadOrderWithTheCoreLast) {
    // The load-order key is the sortString, else the name, else the id, compared as plain
    // text (upper case before lower case); equal keys fall back to the mod id.
    const QList<ModVariant> variants{
        sourceVariant("zeta", "1.0", "/mods/zeta", true, QStringLiteral("Aaa")),
        sourceVariant("early", "1.0", "/mods/early", true, QStringLiteral("Zed"), QStringLiteral("000")),
        sourceVariant("b-same", "1.0", "/mods/b", true, QStringLiteral("Same")),
        sourceVariant("a-same", "1.0", "/mods/a", true, QStringLiteral("Same")),
        sourceVariant("noname", "2.0", "/mods/noname"),
        sourceVariant("lower", "1.0", "/mods/lower", true, QStringLiteral("aaa")),
    };
    // The keys in input order are "Aaa", "000", "Same", "Same", "noname" and "aaa". Sorted as
    // plain text they run 000, Aaa, Same, Same, aaa, noname, and the tie puts a-same before b-same
    // although it came later in the input.
    const QList<MergeSource> sources = orderedSources(variants);
    EXPECT_EQ(folders(sources), (QStringList{"/mods/early", "/mods/zeta", "/mods/a", "/mods/b", "/mods/lower",
                                             "/mods/noname", "-"}));
    // A source shows the mod's name and not its sortString, so the first is "Zed" and not "000".
    // Without a name the id is shown.
    EXPECT_EQ(names(sources), (QStringList{"Zed", "Aaa", "Same", "Same", "aaa", "noname", "Vanilla"}));
    EXPECT_EQ(sources[0].key, variants[1].zuliId());
    EXPECT_FALSE(sources[0].isVanilla);
    EXPECT_EQ(sources.last(), MergeSource::vanilla());
    // The core is appended even when there are no mods, so the result is not empty.
    EXPECT_EQ(orderedSources({}), QList<MergeSource>{MergeSource::vanilla()});
}

TEST(MergeSourceTest, SameSourcesComparesKeysNamesAndFolders) {
    const ModVariant a = sourceVariant("a", "1.0", "/mods/a");
    const ModVariant aMoved = sourceVariant("a", "1.0", "/elsewhere/a");
    const struct {
        const char* what;
        QList<MergeSource> left;
        QList<MergeSource> right;
        bool same;
    } cases[] = {
        {"equal", {modSource("k", "A", a), MergeSource::vanilla()}, {modSource("k", "A", a), MergeSource::vanilla()},
         true},
        {"both empty", {}, {}, true},
        {"length", {modSource("k", "A", a)}, {modSource("k", "A", a), MergeSource::vanilla()}, false},
        {"key", {modSource("k", "A", a)}, {modSource("j", "A", a)}, false},
        {"name", {modSource("k", "A", a)}, {modSource("k", "B", a)}, false},
        // Equal variants (same id and version) in another folder are another source.
        {"folder", {modSource("k", "A", a)}, {modSource("k", "A", aMoved)}, false},
        {"variant on one side", {modSource("k", "A", a)}, {modSource("k", "A")}, false},
        {"no variants", {modSource("k", "A")}, {modSource("k", "A")}, true},
        {"order", {modSource("k", "A"), modSource("j", "B")}, {modSource("j", "B"), modSource("k", "A")}, false},
    };
    for (const auto& c : cases) {
        // Each pair is compared in both directions, because a comparison that walks only one side
        // could overlook an extra source or a variant that just the other side has.
        EXPECT_EQ(sameSources(c.left, c.right), c.same) << c.what;
        EXPECT_EQ(sameSources(c.right, c.left), c.same) << c.what;
    }
}

TEST(MergeSourceTest, ComputeOrderedSourcesTakesOneVariantPerMod) {
    const QList<Mod> mods{
        // Enabled: its first enabled variant, although a higher version is installed.
        Mod("on", true, {sourceVariant("on", "1.0", "/on-1", true, "On"), sourceVariant("on", "3.0", "/on-3", false, "On"),
                         sourceVariant("on", "2.0", "/on-2", true, "On")}),
        // Not enabled: its highest version.
        Mod("off", false, {sourceVariant("off", "1.0", "/off-1", true, "Off"), sourceVariant("off", "2.0", "/off-2", true, "Off")}),
        // Enabled in the game, but its only descriptor is renamed: highest version, not enabled.
        Mod("bricked", true, {sourceVariant("bricked", "1.0", "/bricked", false, "Bricked")}),
        Mod("empty", true, {}),
    };
    // The names sort as Bricked, Off, On, followed by the core. The mod without variants has
    // nothing to offer and adds no source.
    const OrderedSources all = computeOrderedSources(mods, false, nullptr);
    EXPECT_EQ(folders(*all), (QStringList{"/bricked", "/off-2", "/on-1", "-"}));

    // With only enabled mods wanted, "bricked" drops out too: the mod is marked enabled, but none
    // of its variants is in place.
    const OrderedSources enabled = computeOrderedSources(mods, true, nullptr);
    EXPECT_EQ(folders(*enabled), (QStringList{"/on-1", "-"}));

    const OrderedSources none = computeOrderedSources({}, true, nullptr);
    EXPECT_EQ(keys(*none), QStringList{"__vanilla__"});
}

TEST(MergeSourceTest, ComputeOrderedSourcesKeepsThePreviousListWhileTheSourcesStayTheSame) {
    const QList<Mod> mods{Mod("a", true, {sourceVariant("a", "1.0", "/a", true, "A")}),
                          Mod("b", false, {sourceVariant("b", "1.0", "/b", true, "B")})};
    // OrderedSources is a handle to a list, so comparing two of them below tells whether they are
    // the same object, not whether their contents match. Passing nullptr means there is no earlier
    // list to keep.
    const OrderedSources first = computeOrderedSources(mods, false, nullptr);

    // A rescan yields equal but new records: still the same list object.
    const QList<Mod> rescanned{Mod("a", true, {sourceVariant("a", "1.0", "/a", true, "A")}),
                               Mod("b", false, {sourceVariant("b", "1.0", "/b", true, "B")})};
    EXPECT_EQ(computeOrderedSources(rescanned, false, first), first);

    // The same variant moved to another folder is a change.
    const QList<Mod> moved{Mod("a", true, {sourceVariant("a", "1.0", "/a2", true, "A")}),
                           Mod("b", false, {sourceVariant("b", "1.0", "/b", true, "B")})};
    const OrderedSources afterMove = computeOrderedSources(moved, false, first);
    EXPECT_NE(afterMove, first);
    EXPECT_EQ(folders(*afterMove), (QStringList{"/a2", "/b", "-"}));

    // Enabling b changes the enabled-only list but not the list of all mods.
    const OrderedSources enabledBefore = computeOrderedSources(moved, true, nullptr);
    EXPECT_EQ(folders(*enabledBefore), (QStringList{"/a2", "-"}));
    const QList<Mod> bEnabled{Mod("a", true, {sourceVariant("a", "1.0", "/a2", true, "A")}),
                              Mod("b", true, {sourceVariant("b", "1.0", "/b", true, "B")})};
    // The full list already held b from the same folder, and being enabled is not part of what is
    // compared, so the old object comes back.
    EXPECT_EQ(computeOrderedSources(bEnabled, false, afterMove), afterMove);
    // The previous list passed in belongs to the same filter setting. It held only a, so the
    // arrival of b produces a new object.
    const OrderedSources enabledAfter = computeOrderedSources(bEnabled, true, enabledBefore);
    EXPECT_NE(enabledAfter, enabledBefore);
    EXPECT_EQ(folders(*enabledAfter), (QStringList{"/a2", "/b", "-"}));
}

TEST(MergeSourceTest, SideFileSourcesInDisplayOrder) {
    const MergeSource core = MergeSource::vanilla();
    const MergeSource a = modSource("a", "A");
    const MergeSource b = modSource("b", "B");
    const MergeSource c = modSource("c", "C");
    // The last applied source is the winner and is shown first. The other mods follow in applied
    // order and the core goes to the end: core, a, b is shown as B, A, Vanilla, while a, b, c is
    // shown as C, A, B.
    const struct {
        QList<MergeSource> applied;
        QStringList shown;
    } cases[] = {
        {{}, {}},
        {{core, a, b}, {"B", "A", "Vanilla"}},
        {{core, b}, {"B", "Vanilla"}},
        {{a, b, c}, {"C", "A", "B"}},
        // The core alone won: listed once.
        {{core}, {"Vanilla"}},
        {{a}, {"A"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(sideFileSourcesInDisplayOrder(c.applied)), c.shown) << names(c.applied).join(',').toStdString();
    }
    // The optional overload keeps "no information" apart from "no sources": absent stays absent,
    // whereas an empty list gives an empty list.
    EXPECT_EQ(sideFileSourcesInDisplayOrder(std::optional<QList<MergeSource>>()), std::nullopt);
    EXPECT_EQ(names(*sideFileSourcesInDisplayOrder(std::optional<QList<MergeSource>>({core, a}))),
              (QStringList{"A", "Vanilla"}));
}

}  // namespace
