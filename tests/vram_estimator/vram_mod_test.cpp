/*
 * Pins the arithmetic and the storage form behind a scanned mod. Image rows are packed into a
 * table of columns with a shared path prefix, the table belongs to a mod, and the mod adds up
 * bytes and ranks its images. The byte formula is checked first because the later sums build on
 * it. JSON is tested in both directions, including which damage is read leniently and which makes
 * the whole table fail.
 */
#include "vram_estimator/vram_mod.h"

#include "utils/json/record_mapping.h"
#include "vram_estimator/graphics_lib_config.h"

#include <gtest/gtest.h>

namespace {

// Takes width before height, while the row declares height first; the designated initialisers keep
// the two from being swapped. Only the type and map decide whether a row counts as texture,
// background or GraphicsLib map.
ModImageRow imageRow(const QString& path, qint64 width, qint64 height, ImageType type = ImageType::texture,
                     std::optional<MapType> map = std::nullopt) {
    return {.filePath = path,
            .textureHeight = height,
            .textureWidth = width,
            .bitsInAllChannelsSum = 32,
            .imageType = type,
            .graphicsLibType = map};
}

// Leaves graphicsLibEntries and scannedAt unset, so a test that needs them assigns them
// afterwards. No unreferenced table is a different state from an empty one.
VramMod scannedVramMod(const QList<ModImageRow>& rows, std::optional<ModImageTable> unreferenced = std::nullopt) {
    ModInfo info;
    info.id = QStringLiteral("ships");
    info.name = QStringLiteral("Ships");
    info.version = Version::parse(QStringLiteral("1.2"));
    return VramMod({info, QStringLiteral("/mods/ships")}, true, ModImageTable::fromRows(rows), std::nullopt,
                   std::move(unreferenced), std::nullopt);
}

// An exact power stays as it is while one more doubles it: 1024 gives 1024 and 1025 gives 2048.
// Sides of 0 and 1 are raised to 2.
TEST(VramFormulaTest, RoundsSidesUpToPowersOfTwoNeverBelowTwo) {
    const std::pair<qint64, qint64> cases[] = {{0, 2},       {1, 2},       {2, 2},        {3, 4},
                                               {4, 4},       {5, 8},       {600, 1024},   {1000, 1024},
                                               {1024, 1024}, {1025, 2048}, {65536, 65536}};
    for (const auto& [n, rounded] : cases) EXPECT_EQ(nextPowerOfTwo(n), rounded) << n;
}

// A texture costs four bytes per texel for each level, halving the sides down to 1 x 1: 2 x 2
// gives 4 * (4 + 1) = 20. A side above 1024 leaves only the first level, so 2048 x 1024 is 2048 *
// 1024 * 4 = 8388608. A background has 12582912 bytes taken off, with 0 as the floor: 2048 x 2048
// is 16777216 - 12582912 = 4194304.
TEST(VramFormulaTest, CountsFourBytesPerTexelWithMipmapsUpTo1024) {
    const struct {
        qint64 width;
        qint64 height;
        ImageType type;
        qint64 bytes;
    } cases[] = {
        {1024, 1024, ImageType::texture, 5592404},  // 11 levels
        {2048, 1024, ImageType::texture, 8388608},  // no mipmaps past 1024
        {2, 2, ImageType::texture, 20},
        // A side that reached 1 stays 1 while the other halves: nine levels.
        {256, 64, ImageType::texture, 4 * (256 * 64 + 128 * 32 + 64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 + 2 + 1)},
        {256, 64, ImageType::unused, 87388},
        {2048, 2048, ImageType::background, 4194304},
        {2048, 1024, ImageType::background, 0},  // below the game's own background, never negative
        {1024, 1024, ImageType::background, 0},
        // Only a damaged cache holds such sides; they count nothing rather than overflow.
        {0, 1024, ImageType::texture, 0},
        {-4, 4, ImageType::texture, 0},
        {1 << 30, 1 << 30, ImageType::texture, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << enumName(c.type).toStdString());
        EXPECT_EQ(textureBytesUsed(c.width, c.height, c.type), c.bytes);
    }
    // One side past 1024 is enough to lose the mipmaps: 2048 x 512 has none although its height is
    // small.
    const VramMod mod = scannedVramMod(
        {imageRow(QStringLiteral("/m/a.png"), 1024, 1024), imageRow(QStringLiteral("/m/b.png"), 2048, 512)});
    EXPECT_TRUE(mod.getModViewForIndex(0).hasMipmaps());
    EXPECT_FALSE(mod.getModViewForIndex(1).hasMipmaps());
    EXPECT_EQ(mod.getModViewForIndex(0).bytesUsed(), 5592404);
}

// The common characters are cut back to the last separator, slash or backslash. "D:/mods/a/x.png"
// and "D:/mods/ab/y.png" share "D:/mods/a", which becomes "D:/mods/", so no folder name is split.
// One path alone, or none, has an empty prefix.
TEST(ModImageTableTest, SharesThePathPrefixUpToTheLastSeparator) {
    const struct {
        QStringList paths;
        QString prefix;
    } cases[] = {
        {{QStringLiteral("D:/mods/a/x.png"), QStringLiteral("D:/mods/ab/y.png")}, QStringLiteral("D:/mods/")},
        {{QStringLiteral("C:/mods/a/x.png"), QStringLiteral("D:/mods/a/x.png")}, QString()},
        {{QStringLiteral("D:\\mods\\a\\x.png"), QStringLiteral("D:\\mods\\a\\y.png")}, QStringLiteral("D:\\mods\\a\\")},
        {{QStringLiteral("/m/graphics/a.png"), QStringLiteral("/m/graphics/a.png2")}, QStringLiteral("/m/graphics/")},
        {{QStringLiteral("ab.png"), QStringLiteral("ac.png")}, QString()},
        {{QStringLiteral("/m/one/x.png")}, QString()},
        {{}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(sharedPathPrefix(c.paths), c.prefix);
        // Whatever the prefix turns out to be, the table must give back the full paths unchanged
        // and in their order.
        QList<ModImageRow> rows;
        for (const QString& path : c.paths) rows.append(imageRow(path, 2, 2));
        const ModImageTable table = ModImageTable::fromRows(rows);
        EXPECT_EQ(table.pathPrefix(), c.prefix);
        EXPECT_EQ(table.filePaths(), c.paths);
    }
    const ModImageTable table = ModImageTable::fromRows(
        {imageRow(QStringLiteral("D:/mods/a/x.png"), 2, 2), imageRow(QStringLiteral("D:/mods/ab/y.png"), 2, 2)});
    // Only the part after the prefix is kept per row, and pathAt joins the two again.
    EXPECT_EQ(table.pathSuffixes(), (QStringList{QStringLiteral("a/x.png"), QStringLiteral("ab/y.png")}));
    EXPECT_EQ(table.pathAt(1), QStringLiteral("D:/mods/ab/y.png"));
}

// The columns for attributions and replacement costs are written only when a row has something to
// put there. Without them six keys remain, and reading fills in no attribution and a cost of 0 for
// each row.
TEST(ModImageTableTest, RoundTripsTheColumnarFormWithSixKeysWhenNothingIsAttributed) {
    const ModImageTable table = ModImageTable::fromRows(
        {imageRow(QStringLiteral("/mods/a/graphics/x.png"), 64, 32),
         imageRow(QStringLiteral("/mods/a/graphics/bg.jpg"), 2048, 2048, ImageType::background),
         imageRow(QStringLiteral("/mods/a/graphics/x_n.png"), 64, 32, ImageType::texture, MapType::Normal)});
    const Json columnar = table.toColumnar();
    const Json expected =
        Json::parse(R"({"filePaths":["/mods/a/graphics/x.png","/mods/a/graphics/bg.jpg","/mods/a/graphics/x_n.png"],
        "textureHeights":[32,2048,32],"textureWidths":[64,2048,64],"bitsInAllChannelsSums":[32,32,32],
        "imageTypes":["texture","background","texture"],"graphicsLibTypes":[null,null,"Normal"]})");
    // Compared as text because JSON values compare numbers by value, so 32 and 32.0 would count as
    // equal there.
    EXPECT_EQ(fromStd(columnar.dump()), fromStd(nlohmann::ordered_json(expected).dump()));
    EXPECT_EQ(columnar.size(), 6u);
    const ModImageTable read = ModImageTable::fromColumnar(columnar);
    EXPECT_EQ(read, table);
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_FALSE(read.referencedBys().at(i));
        EXPECT_EQ(read.vanillaReplacementCosts().at(i), 0);
    }
    EXPECT_EQ(read.toColumnar(), columnar);

    // The older list of rows reads into the same table.
    Json rows = Json::array();
    // The hook chooses by JSON kind: an array is read as rows and an object as columns. Caches in
    // either form therefore give equal tables.
    for (qsizetype i = 0; i < table.size(); ++i) rows.push_back(toJson(table.rowAt(i)));
    EXPECT_EQ(ModImageTableHook::read(rows), table);
    EXPECT_EQ(ModImageTableHook::read(columnar), table);
}

// Rows naming the same references share one implicitly shared list instead of holding a copy each,
// both when built from rows and when read back from JSON.
TEST(ModImageTableTest, KeepsAttributionsAndCostsAndSharesEqualAttributions) {
    ModImageRow first = imageRow(QStringLiteral("/m/a.png"), 4, 4);
    first.referencedBy = QStringList{QStringLiteral("ships: data/hulls/a.ship")};
    first.vanillaReplacementCost = 1234;
    ModImageRow second = imageRow(QStringLiteral("/m/b.png"), 4, 4);
    second.referencedBy = QStringList{QStringLiteral("ships: data/hulls/a.ship")};
    ModImageRow third = imageRow(QStringLiteral("/m/c.png"), 4, 4);
    // An empty list is normalised to no attribution, so it is written as null and there is a
    // single way to say "none".
    third.referencedBy = QStringList{};  // empty is none
    const ModImageTable table = ModImageTable::fromRows({first, second, third});
    EXPECT_FALSE(table.referencedBys().at(2));
    // One list object for equal content.
    EXPECT_TRUE(table.referencedBys().at(0)->isSharedWith(*table.referencedBys().at(1)));

    const Json columnar = table.toColumnar();
    // As soon as one row has an attribution or a cost, the column is written for all rows, with
    // null or 0 where a row has none.
    EXPECT_EQ(columnar["referencedBys"],
              Json::parse(R"([["ships: data/hulls/a.ship"],["ships: data/hulls/a.ship"],null])"));
    EXPECT_EQ(columnar["vanillaReplacementCosts"], Json::parse("[1234,0,0]"));
    const ModImageTable read = ModImageTable::fromColumnar(columnar);
    EXPECT_EQ(read, table);
    // Equal lists are separate arrays in the JSON, so the sharing has to be set up again while
    // reading.
    EXPECT_TRUE(read.referencedBys().at(0)->isSharedWith(*table.referencedBys().at(0)));
    EXPECT_EQ(read.rowAt(0), table.rowAt(0));
}

// Unknown values in these columns fall back instead of failing: null and "mystery" become texture,
// and a null cost becomes 0. Map names are case-sensitive, so "normal" does not match "Normal" and
// is read as no map. An attribution that is empty or not a list becomes none.
TEST(ModImageTableTest, ReadsUnknownNamesLeniently) {
    const Json columnar =
        Json::parse(R"({"filePaths":["/a/x.png","/a/y.png"],"textureHeights":[2,4],"textureWidths":[2,4],
        "bitsInAllChannelsSums":[32,24],"imageTypes":[null,"mystery"],"graphicsLibTypes":["normal",null],
        "referencedBys":[[],"text"],"vanillaReplacementCosts":[null,7]})");
    const ModImageTable table = ModImageTable::fromColumnar(columnar);
    EXPECT_EQ(table.imageTypes(), (QList<ImageType>{ImageType::texture, ImageType::texture}));
    EXPECT_EQ(table.graphicsLibTypes(), (QList<std::optional<MapType>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(table.referencedBys(), (QList<std::optional<QStringList>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(table.vanillaReplacementCosts(), (QList<qint64>{0, 7}));

    // A single row from the older form goes through its own reader, and the cost, which this row
    // lacks, is optional there.
    const ModImageRow row =
        ModImageRow::fromJson(Json::parse(R"({"filePath":"/a/x.png","textureHeight":2,"textureWidth":2,
        "bitsInAllChannelsSum":32,"imageType":"unused","graphicsLibType":"Surface","referencedBy":["x"]})"));
    EXPECT_EQ(row.imageType, ImageType::unused);
    EXPECT_EQ(row.graphicsLibType, MapType::Surface);
    EXPECT_EQ(row.referencedBy, QStringList{QStringLiteral("x")});
}

// Columns belong together by index, so one that is missing, too short or holds a wrong type cannot
// be matched to its paths and the table is refused. The two optional columns may be absent, but
// when present they must be as long as filePaths.
TEST(ModImageTableTest, RefusesMissingIllTypedOrShortColumns) {
    const Json good = Json::parse(R"({"filePaths":["/a/x.png","/a/y.png"],"textureHeights":[2,4],"textureWidths":[2,4],
        "bitsInAllChannelsSums":[32,24],"imageTypes":["texture","texture"],"graphicsLibTypes":[null,null]})");
    // The undamaged form has to pass first; otherwise the exceptions below could come from
    // something other than the damage.
    ASSERT_NO_THROW(ModImageTable::fromColumnar(good));
    const struct {
        const char* key;
        Json value;
    } damaged[] = {
        {"filePaths", Json::parse(R"(["/a/x.png", 3])")}, {"filePaths", Json("x")},
        {"textureHeights", Json::parse("[2]")},           {"textureWidths", Json::parse(R"([2,"4"])")},
        {"bitsInAllChannelsSums", Json(nullptr)},         {"imageTypes", Json::parse(R"(["texture"])")},
        {"graphicsLibTypes", Json::parse("[null]")},      {"referencedBys", Json::parse("[null]")},
        {"vanillaReplacementCosts", Json::parse("[0]")},  {"vanillaReplacementCosts", Json::parse(R"([0,"x"])")},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.key);
        // A fresh copy for each case, so exactly one column is wrong at a time.
        Json broken = good;
        broken[d.key] = d.value;
        EXPECT_THROW(ModImageTable::fromColumnar(broken), RecordMappingException);
    }
    Json missing = good;
    missing.erase("textureWidths");
    EXPECT_THROW(ModImageTable::fromColumnar(missing), RecordMappingException);
    // The first row lacks bitsInAllChannelsSum and the second has a number for its path; the row
    // form is as strict about these as the column form.
    EXPECT_THROW(ModImageTable::fromRowMaps(Json::parse(R"([{"filePath":"/a","textureHeight":2,"textureWidth":2}])")),
                 RecordMappingException);
    EXPECT_THROW(ModImageTable::fromRowMaps(
                     Json::parse(R"([{"filePath":1,"textureHeight":2,"textureWidth":2,"bitsInAllChannelsSum":8}])")),
                 RecordMappingException);
    // Written as try and catch because the message is checked as well, and EXPECT_THROW tests only
    // the type. ADD_FAILURE is reached when nothing is thrown.
    try {
        ModImageTableHook::read(Json(5));
        ADD_FAILURE() << "a number is no table";
    } catch (const RecordMappingException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("ModImageTableHook: Invalid JSON structure: 5"));
    }
}

TEST(VramModTest, SumsImagesWithoutMapsAndPicksTheHeaviestThatCount) {
    QList<ModImageRow> rows;
    // Widths run from 2 to 4096 at a height of 2, and the bytes rise with each step, so the
    // expected order is simply the index. The two maps are far heavier than any of these textures,
    // which makes a wrongly counted one stand out.
    for (int i = 0; i < 12; ++i) rows.append(imageRow(QStringLiteral("/m/t%1.png").arg(i), 2 << i, 2));
    rows.append(imageRow(QStringLiteral("/m/huge_n.png"), 4096, 4096, ImageType::texture, MapType::Normal));
    rows.append(imageRow(QStringLiteral("/m/huge_m.png"), 4096, 4096, ImageType::texture, MapType::Material));
    const VramMod mod = scannedVramMod(rows);
    EXPECT_EQ(mod.imagesNotIncludingGraphicsLib().size(), 12);
    qint64 total = 0;
    for (int i = 0; i < 12; ++i) total += textureBytesUsed(2 << i, 2, ImageType::texture);
    EXPECT_EQ(mod.bytesNotIncludingGraphicsLib(), total);
    EXPECT_EQ(mod.unreferencedBytesNotIncludingGraphicsLib(), 0);

    // The two configurations differ only in preloadAllMaps. Normal maps that are enabled but
    // loaded on demand do not count, so the 4096 x 4096 one heads the list only under the first.
    // Material maps are enabled in neither.
    const GraphicsLibConfig normalsLoaded{
        .areAnyEffectsEnabled = true, .areGfxLibNormalMapsEnabled = true, .preloadAllMaps = true};
    const GraphicsLibConfig onDemand{.areAnyEffectsEnabled = true, .areGfxLibNormalMapsEnabled = true};
    const struct {
        std::optional<GraphicsLibConfig> config;
        QString heaviest;
    } cases[] = {
        {std::nullopt, QStringLiteral("/m/t11.png")},
        {onDemand, QStringLiteral("/m/t11.png")},
        {normalsLoaded, QStringLiteral("/m/huge_n.png")},
    };
    for (const auto& c : cases) {
        // The list is cut to ten after rows that do not count are dropped, so the maps take no
        // places from textures.
        const QList<ModImageView> top = mod.topImagesByBytesUsed(c.config);
        ASSERT_EQ(top.size(), 10);
        EXPECT_EQ(top.first().filePath(), c.heaviest);
        for (qsizetype i = 1; i < top.size(); ++i) EXPECT_GE(top.at(i - 1).bytesUsed(), top.at(i).bytesUsed());
        for (const ModImageView& view : top) EXPECT_NE(view.graphicsLibType(), MapType::Material);
    }
    // Twelve textures for ten places: t11 down to t2 remain, and the lightest two, t0 and t1, fall
    // out.
    EXPECT_EQ(mod.topImagesByBytesUsed(std::nullopt).last().filePath(), QStringLiteral("/m/t2.png"));

    // Unreferenced images are summed by the same rule as the others: the 2 x 2 texture gives 20
    // bytes and the normal map is left out.
    const VramMod withUnreferenced = scannedVramMod(
        rows,
        ModImageTable::fromRows({imageRow(QStringLiteral("/m/u.png"), 2, 2),
                                 imageRow(QStringLiteral("/m/u_n.png"), 2, 2, ImageType::texture, MapType::Normal)}));
    EXPECT_EQ(withUnreferenced.unreferencedBytesNotIncludingGraphicsLib(), 20);
}

// A plain texture counts under every configuration tried here. A map needs both the flag of its
// own kind and preloadAllMaps, the last flag in these lists.
TEST(VramModTest, CountsAMapRowOnlyWhenItsKindIsPreloaded) {
    const VramMod mod =
        scannedVramMod({imageRow(QStringLiteral("/m/a.png"), 2, 2),
                        imageRow(QStringLiteral("/m/n.png"), 2, 2, ImageType::texture, MapType::Normal),
                        imageRow(QStringLiteral("/m/m.png"), 2, 2, ImageType::texture, MapType::Material),
                        imageRow(QStringLiteral("/m/s.png"), 2, 2, ImageType::texture, MapType::Surface)});
    const GraphicsLibConfig all{true, true, true, true, false, true};
    // The second case has the kinds enabled without preloading and counts no map. The fourth
    // counts normal and surface maps even though areAnyEffectsEnabled, its first flag, is false:
    // that flag does not enter into this decision.
    const struct {
        std::optional<GraphicsLibConfig> config;
        std::array<bool, 4> counted;
    } cases[] = {
        {std::nullopt, {true, false, false, false}},
        {GraphicsLibConfig{true, true, true, true, false, false}, {true, false, false, false}},
        {all, {true, true, true, true}},
        {GraphicsLibConfig{false, true, false, true, false, true}, {true, true, false, true}},
        {GraphicsLibConfig{true, false, true, false, false, true}, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mod.getModViewForIndex(i).isUsedBasedOnGraphicsLibConfig(c.config), c.counted[i]) << i;
    }
}

// The fields are the mod's info, the enabled flag, images, GraphicsLib entries, unreferenced
// images and the scan time. The time keeps its milliseconds and is written in UTC.
TEST(VramModTest, RoundTripsItsSixFieldsThroughJson) {
    ModImageRow attributed = imageRow(QStringLiteral("/mods/ships/graphics/a.png"), 128, 64);
    attributed.referencedBy = QStringList{QStringLiteral("ships: data/hulls/a.ship")};
    VramMod mod =
        scannedVramMod({attributed, imageRow(QStringLiteral("/mods/ships/graphics/b.png"), 4, 4)},
                       ModImageTable::fromRows({imageRow(QStringLiteral("/mods/ships/graphics/old.png"), 8, 8)}));
    mod.graphicsLibEntries =
        QList<GraphicsLibInfo>{{QStringLiteral("a"), MapType::Material, QStringLiteral("graphics/a_m.png")}};
    mod.scannedAt = QDateTime(QDate(2026, 5, 1), QTime(10, 30, 0, 250), Qt::UTC);
    const Json json = toJson(mod);
    EXPECT_EQ(json["scannedAt"], Json("2026-05-01T10:30:00.250Z"));
    EXPECT_EQ(json["graphicsLibEntries"],
              Json::parse(R"([{"id":"a","mapType":"Material","relativeFilePath":"graphics/a_m.png"}])"));
    // Equality covers the stored fields; the formatted name and zuliId are checked separately
    // because they are derived from the info after reading.
    const VramMod read = VramMod::fromJson(json);
    EXPECT_EQ(read, mod);
    EXPECT_EQ(read.info.formattedName(), QStringLiteral("Ships 1.2 (ships)"));
    EXPECT_EQ(read.info.zuliId(), mod.info.zuliId());

    // Milliseconds since the epoch read too; a copy works its figures out for its own fields.
    Json epoch = json;
    // A number is taken as milliseconds, so 1000 is one second after the epoch.
    epoch["scannedAt"] = 1000;
    EXPECT_EQ(VramMod::fromJson(epoch).scannedAt, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
    // Asked for before the copy is made, so the copy comes from a mod whose sum is already known.
    // Carrying that sum over to the new images would give the old figure instead of 20.
    const qint64 before = mod.bytesNotIncludingGraphicsLib();
    VramMod smaller = mod;
    smaller.images = ModImageTable::fromRows({imageRow(QStringLiteral("/x.png"), 2, 2)});
    EXPECT_EQ(smaller.bytesNotIncludingGraphicsLib(), 20);
    EXPECT_EQ(mod.bytesNotIncludingGraphicsLib(), before);

    // A GraphicsLib entry is strict where the image table is lenient: "normal" in lower case
    // throws here, while the table's column reads it as no map.
    Json badMap = json;
    badMap["graphicsLibEntries"][0]["mapType"] = "normal";
    EXPECT_THROW(VramMod::fromJson(badMap), RecordMappingException);
    Json noImages = json;
    noImages.erase("images");
    EXPECT_THROW(VramMod::fromJson(noImages), RecordMappingException);
    const GraphicsLibInfo surface{QStringLiteral("a"), MapType::Surface, QStringLiteral("p.png")};
    // Compared character by character, including the missing space after the first comma.
    EXPECT_EQ(surface.toString(), QStringLiteral("GraphicsLibInfo(id: a,mapType: Surface, relativeFilePath: p.png)"));
}

}  // namespace
