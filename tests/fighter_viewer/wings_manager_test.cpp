/*
 * Checks that wing rows are decoded from CSV, joined to hulls through the variant files of their
 * own source folder, and unchanged when they come back from the cache. parseText runs the parser
 * alone on a file it writes, while builtWings takes the provider's whole path. A finished build is
 * recognised by a new summary line in the log, so summariesSeen has to stay in step with that log.
 */
#include "fighter_viewer/wings_manager.h"

#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

namespace {

class WingsTest : public ViewerCacheFixture {
protected:
    // The inputs are set before the first read, which starts the build. The list is read again
    // once the log holds more summaries than at the last call, and a provider without a value
    // gives an empty list.
    QList<Wing> builtWings(const QStringList& mods) {
        setInputs(readyInputs(mods));
        container->read(wings);
        EXPECT_TRUE(runUntil([&] { return summaries() > summariesSeen; }));
        summariesSeen = summaries();
        const QList<Wing>* list = container->read(wings).valueOrNull();
        return list ? *list : QList<Wing>{};
    }
    int summaries() const { return log.count(LogLevel::info, QStringLiteral("(wings).")); }
    // Writes over the same CSV at each call, but leaves the variant files a test has put under src
    // in place.
    WingParseResult parseText(const QByteArray& text) {
        writeFile(QStringLiteral("src/data/hulls/wing_data.csv"), text);
        ParseRecorder recorder(path(QStringLiteral("src")));
        return parseWingsCsv(path(QStringLiteral("src")), std::nullopt, QStringLiteral("Src"), recorder);
    }
    // The pointer leads into the given list, so it holds only while that list lives unchanged.
    // Null means no wing has the id.
    static const Wing* findWing(const QList<Wing>& list, const QString& id) {
        for (const Wing& wing : list) {
            if (wing.id == id) return &wing;
        }
        return nullptr;
    }

    int summariesSeen = 0;
    WingListProvider wings{QStringLiteral("wings"), [this] { return std::make_unique<WingListNotifier>(watchInputs); }};
};

}  // namespace

TEST_F(WingsTest, DecodesRowsAndFailsOnlyTheBadOnes) {
    // The nested folder and the trailing comma are both accepted, as the first wing gets a_hull.
    writeFile(QStringLiteral("src/data/variants/deep/a.variant"), R"({"variantId": "a_variant", "hullId": "a_hull",})");
    // The upper-case extension is passed over, so the second wing finds no hull.
    writeFile(QStringLiteral("src/data/variants/B.VARIANT"), R"({"variantId": "b_variant", "hullId": "b_hull"})");
    // The unreadable file neither stops a.variant from being used nor adds to the two row errors.
    writeFile(QStringLiteral("src/data/variants/broken.variant"), "{ not json");
    // The header is row 1, first is 2, second is 3, the row without an id is 4, bad is 5 and 1234
    // is 6. The row without an id is dropped without an error, yet still counts.
    const WingParseResult result = parseText(
        "id,variant,tags,fleet pts,num,rarity\n"
        "first,a_variant,TRUE,4.5,2\n"
        "# a comment\n"
        "second,b_variant, TRUE ,,,\n"
        ",skipped,,,,\n"
        "bad,,,,abc,\n"
        "1234,,,,,\n"
        "third,core_variant,,,,0.5\n");
    ASSERT_EQ(result.wings.size(), 3);
    const Wing& first = result.wings[0];
    // A bare TRUE comes out in lower case, while the one with spaces around it below stays text as
    // written.
    EXPECT_EQ(first.tags, QStringLiteral("true"));
    // 4.5 is rounded up to 5.
    EXPECT_EQ(first.fleetPts, 5);
    EXPECT_EQ(first.numCraft, 2);
    EXPECT_EQ(first.rarity, std::nullopt);
    EXPECT_EQ(first.hullId, QStringLiteral("a_hull"));
    EXPECT_EQ(result.wings[1].tags, QStringLiteral(" TRUE "));
    EXPECT_EQ(result.wings[1].hullId, std::nullopt);
    EXPECT_EQ(result.wings[2].id, QStringLiteral("third"));
    EXPECT_EQ(result.wings[2].hullId, std::nullopt);
    ASSERT_EQ(result.errors.size(), 2);
    // Rows count from the header as 1, comment lines left out.
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("[Src] Row 5: "))) << result.errors[0].toStdString();
    EXPECT_TRUE(result.errors[1].startsWith(QStringLiteral("[Src] Row 6: "))) << result.errors[1].toStdString();

    // A leading space makes the header a different column from id, so the row yields no wing.
    EXPECT_TRUE(parseText(" id,variant\nx,y\n").wings.isEmpty());
    const WingParseResult empty = parseText("");
    EXPECT_TRUE(empty.wings.isEmpty());
    EXPECT_TRUE(empty.errors.isEmpty());
}

TEST_F(WingsTest, ReadsTheRealWingsAndKeepsTheirHullsThroughTheCache) {
    // A variant only the core defines gives a mod's wing no hull: the map is the source's own.
    writeFile(QStringLiteral("game/starsector-core/data/variants/core_only.variant"),
              R"({"variantId": "core_only_variant", "hullId": "core_hull"})");
    writeFile(QStringLiteral("game/mods/Wingy/mod_info.json"), descriptor("wingy", "1.0", "0.97a"));
    writeFile(QStringLiteral("game/mods/Wingy/data/hulls/wing_data.csv"), "id,variant\nwingy_wing,core_only_variant\n");
    const QList<Wing> list = builtWings(fixtureMods + QStringList{QStringLiteral("Wingy")});
    int vic = 0;
    for (const Wing& wing : list) {
        if (wing.modVariant && wing.modVariant->modInfo.id == QStringLiteral("vic")) ++vic;
    }
    EXPECT_EQ(vic, 4);
    const Wing* asmoday = findWing(list, QStringLiteral("vic_asmoday_wing"));
    ASSERT_NE(asmoday, nullptr);
    EXPECT_EQ(asmoday->hullId, QStringLiteral("vic_asmoday"));
    EXPECT_EQ(asmoday->fleetPts, 13);
    EXPECT_EQ(asmoday->opCost, 25);
    EXPECT_EQ(asmoday->role, QStringLiteral("FIGHTER"));
    const Wing* shabriri = findWing(list, QStringLiteral("vic_shabriri_wing"));
    ASSERT_NE(shabriri, nullptr);
    EXPECT_EQ(shabriri->tier, 0);
    EXPECT_EQ(shabriri->rarity, std::nullopt);

    // The restarted provider must build its list anew. The log is cleared and the counter set to 0
    // together, or builtWings would wait for more summaries than the emptied log is due to get.
    restart();
    summariesSeen = 0;
    log.clear();
    ASSERT_NE(findWing(list, QStringLiteral("wingy_wing")), nullptr);
    EXPECT_EQ(findWing(list, QStringLiteral("wingy_wing"))->hullId, std::nullopt);
    const QList<Wing> cached = builtWings(fixtureMods + QStringList{QStringLiteral("Wingy")});
    EXPECT_EQ(cached, list);
    // Equal lists alone could come from parsing again. The count of 0 refreshed variants shows the
    // cache supplied them.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("refreshed 0 variants")), 1);
}
