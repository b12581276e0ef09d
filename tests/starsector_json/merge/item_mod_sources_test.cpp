/*
 * The tests pass row sources, the top-level keys each source sets and the file sources to
 * buildItemModSources, then check the shared result. Rows are read first to last and the first one
 * supplies the stats, while files are reported in reverse, so that the last file wins and stands
 * first. mapAreaNames turns raw keys into the labels listed in those changes. Several tests
 * compare the returned pointers, because equal attributions must come back as the same object. The
 * last test covers collectModDataFiles, which asks a callback for the path of each source's file.
 */
#include "starsector_json/merge/item_mod_sources.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The id is the lowercased name, but the key tables below are looked up by the name itself, so "B"
// there must match the case given here.
MergeSource namedSource(const QString& name) { return MergeSource{name.toLower(), name, std::nullopt, false}; }
const MergeSource& vanillaSource() { return MergeSource::vanilla(); }

// An empty label marks a key that is known but names no area, which differs from a key missing
// here: that one is reported as "other details". Two sprite keys share one label on purpose, as
// the sharing test relies on it.
const AreaMap weaponAreas{
    {"id", ""},
    {"turretSprite", "sprites"},
    {"hardpointSprite", "sprites"},
    {"turretGlowSprite", "glow"},
    {"turretOffsets", "mount positions"},
    {"specClass", ""},
};

TEST(BuildItemModSourcesTest, RowFromOneModSideFileChangedByAnother) {
    // A comes first among the rows and supplies the stats, so B is listed as ignored. Vanilla's
    // turretSprite maps to "sprites", yet the expected Vanilla change has no areas.
    const auto sources = buildItemModSources(weaponAreas, {namedSource("A"), namedSource("B")},
                                             {{"Vanilla", {"id", "specClass", "turretSprite"}},
                                              {"B", {"turretSprite", "hardpointSprite"}}},
                                             {vanillaSource(), namedSource("B")});
    EXPECT_TRUE(sources->hasStatsRow);
    EXPECT_EQ(sources->statsSource, "A");
    EXPECT_EQ(sources->ignoredStatsSources, QStringList{"B"});
    const QList<ModSourceChange> expected{{"B", false, true, {"sprites"}}, {"Vanilla", true, false, {}}};
    EXPECT_EQ(sources->changes, expected);
    EXPECT_EQ(sources->fileWinner(), "B");
}

TEST(BuildItemModSourcesTest, WithoutSourcesOfEitherKind) {
    // With false as the fifth argument there is no stats row, but statsSource still falls back to
    // "Vanilla". A missing file winner is nullopt, not an empty name.
    const auto sources = buildItemModSources(weaponAreas, {}, {}, {}, false);
    EXPECT_FALSE(sources->hasStatsRow);
    EXPECT_EQ(sources->statsSource, "Vanilla");
    EXPECT_TRUE(sources->ignoredStatsSources.isEmpty());
    EXPECT_TRUE(sources->changes.isEmpty());
    EXPECT_EQ(sources->fileWinner(), std::nullopt);
}

TEST(BuildItemModSourcesTest, ModsThatTouchedNothingKnownListNoAreas) {
    const auto sources = buildItemModSources(weaponAreas, {vanillaSource()}, {{"A", {"mystery"}}}, {vanillaSource(), namedSource("A"), namedSource("C")});
    // C wins as the last file although no keys are recorded for it, so its areas are empty. A has
    // only an unknown key and gets the catch-all label.
    const QList<ModSourceChange> expected{
        {"C", false, true, {}}, {"A", false, false, {"other details"}}, {"Vanilla", true, false, {}}};
    EXPECT_EQ(sources->changes, expected);
}

TEST(MapAreaNamesTest, Table) {
    const struct {
        // A QSet has no order, so the labels must follow the area map: sprites before glow,
        // whatever order the keys come in. Several unknown keys collapse into a single "other
        // details" at the end.
        QSet<QString> keys;
        QStringList labels;
    } cases[] = {
        {{}, {}},
        {{"turretGlowSprite", "hardpointSprite", "turretSprite"}, {"sprites", "glow"}},
        {{"id", "specClass"}, {}},
        {{"turretOffsets", "unknownKey"}, {"mount positions", "other details"}},
        {{"a", "b"}, {"other details"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mapAreaNames(c.keys, weaponAreas), c.labels) << c.labels.join(',').toStdString();
}

TEST(BuildItemModSourcesTest, EqualAttributionsShareOneInstance) {
    const auto first = buildItemModSources(weaponAreas, {namedSource("A")}, {{"B", {"turretSprite"}}}, {vanillaSource(), namedSource("B")});
    const auto second = buildItemModSources(weaponAreas, {namedSource("A")}, {{"B", {"hardpointSprite"}}}, {vanillaSource(), namedSource("B")});
    // Comparing shared pointers compares addresses. turretSprite and hardpointSprite both become
    // "sprites", so the two results have equal contents despite different keys.
    EXPECT_EQ(first, second);  // the same areas: the same object
    const auto other = buildItemModSources(weaponAreas, {namedSource("A")}, {{"B", {"turretOffsets"}}}, {vanillaSource(), namedSource("B")});
    EXPECT_NE(first, other);
    EXPECT_NE(*first, *other);
}

TEST(BuildItemModSourcesTest, NamesHoldingTheKeySeparatorsNeverShareByAccident) {
    // Both give the sharing key "true|A|x,y": only the contents tell them apart.
    const auto joined = buildItemModSources(weaponAreas, {namedSource("A"), namedSource("x,y")}, {}, {});
    const auto split = buildItemModSources(weaponAreas, {namedSource("A"), namedSource("x"), namedSource("y")}, {}, {});
    EXPECT_NE(joined, split);
    EXPECT_EQ(joined->ignoredStatsSources, QStringList{"x,y"});
    EXPECT_EQ(split->ignoredStatsSources, (QStringList{"x", "y"}));
    // And each is still shared with its equal.
    EXPECT_EQ(buildItemModSources(weaponAreas, {namedSource("A"), namedSource("x"), namedSource("y")}, {}, {}), split);
    // The instance built first must still be found after a second one was stored under the same
    // key.
    EXPECT_EQ(buildItemModSources(weaponAreas, {namedSource("A"), namedSource("x,y")}, {}, {}), joined);
}

TEST(BuildItemModSourcesTest, ThreadsBuildingSideBySideShareOneInstance) {
    // Each thread asks twice, as a run of items does; an attribution no other test uses.
    const QList<MergeSource> rows{namedSource("Threads A")};
    const TopLevelKeysBySource keys{{"Threads B", {"turretGlowSprite"}}};
    const QList<MergeSource> files{vanillaSource(), namedSource("Threads B")};
    // The vector has its full size before the threads start. Thread i writes slots 2i and 2i + 1,
    // so thread 3 fills 6 and 7, and no two threads touch the same slot.
    std::vector<std::shared_ptr<const ItemModSources>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it while threads run; the rest
        // is captured by reference and outlives the joins.
        threads.emplace_back([&, i] {
            seen[2 * i] = buildItemModSources(weaponAreas, rows, keys, files);
            seen[2 * i + 1] = buildItemModSources(weaponAreas, rows, keys, files);
        });
    }
    for (std::thread& thread : threads) thread.join();
    const auto here = buildItemModSources(weaponAreas, rows, keys, files);
    for (const auto& instance : seen) EXPECT_EQ(instance, here);
    EXPECT_EQ(here->changes.first().areas, QStringList{"glow"});
}

TEST(CollectModDataFilesTest, SkipsSourcesWithoutAFileAndMarksTheFirst) {
    ModInfo info;
    info.id = QStringLiteral("y-mod");
    const ModVariant yVariant{info, std::nullopt, QStringLiteral("/mods/y"), true, QStringLiteral("/core")};
    const MergeSource none = namedSource("None");
    const MergeSource empty = namedSource("Empty");
    const MergeSource x = namedSource("X");
    const MergeSource y{"y", "Y", yVariant, false};
    const QHash<QString, QString> paths{{"Empty", ""}, {"X", "/mods/x/data/weapons/a.wpn"}, {"Y", "/mods/y/a.wpn"}};
    // None gives nullopt and Empty gives an empty path, and both are skipped. X is third in the
    // input but the first with a file, so it carries the true flag.
    const QList<ModDataFile> found = collectModDataFiles({none, empty, x, y}, [&paths](const MergeSource& source) {
        return paths.contains(source.name) ? std::optional<QString>(paths.value(source.name)) : std::nullopt;
    });
    const QList<ModDataFile> expected{{"X", std::nullopt, "/mods/x/data/weapons/a.wpn", true},
                                      {"Y", yVariant, "/mods/y/a.wpn", false}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found[1].modVariant->modFolder, "/mods/y");
    // The callback would offer a path for any source, so an empty result shows that nothing is
    // invented without sources.
    EXPECT_TRUE(collectModDataFiles({}, [](const MergeSource&) { return std::optional<QString>("x"); }).isEmpty());
}

}  // namespace
