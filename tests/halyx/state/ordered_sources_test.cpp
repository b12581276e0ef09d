/*
 * Checks that a provider family turns a list of mods into an ordered list of merge sources, and
 * that it hands out a new list only when the content differs. Each test sets the mods in a fresh
 * container, reads the family with a flag, and compares either the folders or the list handles
 * themselves. The containers share the provider constants but not their state.
 */
#include "halyx/state/ordered_sources.h"

#include <gtest/gtest.h>

namespace {

ModVariant orderedVariant(const QString& id, const QString& folder) {
    ModInfo info;
    info.id = id;
    info.name = id.toUpper();
    info.version = Version::parse(QStringLiteral("1.0"));
    return ModVariant{info, std::nullopt, folder, true, QStringLiteral("/core")};
}

// A source without a variant becomes "-", so its place in the order is checked too.
QStringList folders(const OrderedSources& sources) {
    QStringList result;
    for (const MergeSource& source : *sources) result.append(source.modVariant ? source.modVariant->modFolder : "-");
    return result;
}

// Stands in for the application's list of mods.
const StateProvider<QList<Mod>> modsForTest(QStringLiteral("modsForTest"), {});
const OrderedSourcesProviderFamily orderedSourcesForTest(modsForTest);

TEST(OrderedSourcesProviderTest, FollowsTheModsAndTheFlag) {
    ProviderContainer container;
    container.notifier(modsForTest).set({Mod("a", true, {orderedVariant("a", "/a")}), Mod("b", false, {orderedVariant("b", "/b")})});
    EXPECT_EQ(folders(container.read(orderedSourcesForTest(false))), (QStringList{"/a", "/b", "-"}));
    // With the flag true, "b", the mod built with false, drops out, while the entry without a
    // variant stays last.
    EXPECT_EQ(folders(container.read(orderedSourcesForTest(true))), (QStringList{"/a", "-"}));
    // Equal arguments must give the same provider object, not just an equal one.
    EXPECT_EQ(&orderedSourcesForTest(true), &orderedSourcesForTest(true));
}

TEST(OrderedSourcesProviderTest, DependentsRebuildOnlyWhenTheSourcesChange) {
    ProviderContainer container;
    container.notifier(modsForTest).set({Mod("a", true, {orderedVariant("a", "/a")})});
    int builds = 0;
    const Provider<qsizetype> viewer(QStringLiteral("viewer"), [&builds](Ref& ref) {
        ++builds;
        return ref.watch(orderedSourcesForTest(false))->size();
    });
    std::vector<OrderedSources> seen;
    auto subscription = container.listen(
        orderedSourcesForTest(false), [&seen](const OrderedSources& sources) { seen.push_back(sources); }, {}, true);
    // One mod plus the entry without a variant makes 2; this first read also runs the builder
    // once.
    EXPECT_EQ(container.read(viewer), 2);
    ASSERT_EQ(seen.size(), 1u);

    // A reload of the mods with equal content: the same list object, nothing rebuilds.
    container.notifier(modsForTest).set({Mod("a", true, {orderedVariant("a", "/a")})});
    // Compares handles, not content: an equal list in a new object would fail here.
    EXPECT_EQ(container.read(orderedSourcesForTest(false)), seen.front());
    EXPECT_EQ(container.read(viewer), 2);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(seen.size(), 1u);

    // A new mod: a new list.
    container.notifier(modsForTest).set({Mod("a", true, {orderedVariant("a", "/a")}), Mod("c", true, {orderedVariant("c", "/c")})});
    EXPECT_EQ(container.read(viewer), 3);
    EXPECT_EQ(builds, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(folders(seen.back()), (QStringList{"/a", "/c", "-"}));
}

TEST(OrderedSourcesProviderTest, EachContainerKeepsItsOwnLastLists) {
    ProviderContainer first;
    ProviderContainer second;
    first.notifier(modsForTest).set({Mod("a", true, {orderedVariant("a", "/a")})});
    second.notifier(modsForTest).set({Mod("a", true, {orderedVariant("a", "/a")})});
    const OrderedSources fromFirst = first.read(orderedSourcesForTest(true));
    const OrderedSources fromSecond = second.read(orderedSourcesForTest(true));
    // The handles differ although the folders match, so a list kept for reuse in one container
    // never turns up in the other.
    EXPECT_NE(fromFirst, fromSecond);
    EXPECT_EQ(folders(fromFirst), folders(fromSecond));
}

}  // namespace
