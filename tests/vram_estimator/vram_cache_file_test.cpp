/*
 * Holds the direct MessagePack reader and writer of the VRAM cache to the slower route through a
 * Json map. One varied state is built in memory, encoded both ways and compared byte for byte,
 * then read back both ways and compared as a state. Altered and damaged documents follow, where
 * the two readers must give equal states or fail with the same message. The Json route is the
 * reference throughout, so a change to the format has to reach both.
 */
#include "vram_estimator/vram_estimator_state.h"

#include "utils/json/record_mapping.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/msgpack.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes width before height, while the record lists height first; named fields keep the two from
// being swapped.
ModImageRow cacheImageRow(const QString& path, qint64 width, qint64 height) {
    return {.filePath = path, .textureHeight = height, .textureWidth = width, .bitsInAllChannelsSum = 32};
}

// The scan time is fixed, in UTC and with milliseconds, so that states compare equal between calls
// and a reader that drops the milliseconds is noticed.
std::shared_ptr<const VramMod> cachedVramMod(const QString& id, QList<ModImageRow> rows,
                                             std::optional<ModImageTable> unreferenced = std::nullopt) {
    ModInfo info;
    info.id = id;
    info.name = id;
    info.version = Version::parse(QStringLiteral("2.0"));
    return std::make_shared<const VramMod>(VramCheckerMod{info, QStringLiteral("/mods/") + id}, true,
                                           ModImageTable::fromRows(rows), std::nullopt, std::move(unreferenced),
                                           QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8), Qt::UTC));
}

// Every kind of value the file holds: attributions shared and not, costs, map kinds, types,
// a path that is not ASCII, numbers of every width, a table without rows, a run's progress.
VramEstimatorManagerState variedCacheState() {
    VramEstimatorManagerState state;
    QList<ModImageRow> rows;
    for (int i = 0; i < 40; ++i) {
        // Widths run from 1 to 65536 (i = 16 and 33) and heights from 70000 to 3970000, so the
        // integers cross several of MessagePack's size limits.
        ModImageRow row = cacheImageRow(QStringLiteral("/home/p/Starsector/mods/big/graphics/s%1.png").arg(i),
                                        1 << (i % 17), 70000 + i * 100000);
        // Negative values cross size limits as well: -1 at i = 0 fits one byte, -3001 at i = 3
        // needs 16 bits and -39001 at i = 39 needs 32.
        row.bitsInAllChannelsSum = i % 3 == 0 ? -1 - i * 1000 : 24;
        // The order of the tests decides ties: i = 35 divides by both 5 and 7 and becomes
        // background.
        row.imageType = i % 5 == 0 ? ImageType::background : i % 7 == 0 ? ImageType::unused : ImageType::texture;
        // Set for i = 1, 5, 9 and so on, with kinds 1, 2, 0 in turn; the other rows leave the
        // optional empty.
        if (i % 4 == 1) row.graphicsLibType = MapType(i % 3);
        // Even i leave only 0, 2 or 4 after % 6, so twenty rows use three attributions. Rows 0 and
        // 12 both name a0, which the sharing check below relies on.
        if (i % 2 == 0) row.referencedBy = QStringList{QStringLiteral("ships: data/hulls/a%1.ship").arg(i % 6)};
        // Row 9 is odd and has no attribution yet, so this gives it a list of two without
        // disturbing the shared ones. The remaining odd rows have none.
        if (i == 9) row.referencedBy = QStringList{QStringLiteral("weapons: ü.wpn"), QStringLiteral("code")};
        row.vanillaReplacementCost = i == 3 ? 12582912 : 0;
        rows.append(row);
    }
    // Comes after the forty rows of the loop, hence index 40 in the test that looks for this path.
    rows.append(cacheImageRow(QStringLiteral("/home/p/Starsector/mods/big/graphics/ünïcödé 船.png"), 64, 32));
    // Copied out of the pointer because the helper returns a const mod and graphicsLibEntries is
    // still to be set.
    VramMod big =
        *cachedVramMod(QStringLiteral("big"), rows,
                       ModImageTable::fromRows({cacheImageRow(QStringLiteral("/home/p/x/unused.png"), 8, 8)}));
    big.graphicsLibEntries = QList<GraphicsLibInfo>{{QStringLiteral("s1"), MapType::Normal, QStringLiteral("n.png")}};
    state.modVramInfo.insert(big.info.zuliId(), std::make_shared<const VramMod>(big));
    const auto small = cachedVramMod(QStringLiteral("small"), {cacheImageRow(QStringLiteral("only.png"), 2, 2)});
    state.modVramInfo.insert(small->info.zuliId(), small);
    // Together the three mods cover the optional table: big has one with a row, small has none,
    // and empty has one without rows.
    const auto empty = cachedVramMod(QStringLiteral("empty"), {}, ModImageTable());
    state.modVramInfo.insert(empty->info.zuliId(), empty);
    state.lastUpdated = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    state.lastScanDurationMs = 4321;
    // These progress values must survive the plain encode and decode; the store's reader is
    // compared with withProgressReset() instead.
    state.isScanning = true;
    state.currentlyScanningModName = QStringLiteral("big");
    state.totalModsToScan = 3;
    state.activeScans.insert(QStringLiteral("big"), {QStringLiteral("big"), 1, 41, QStringLiteral("s1.png")});
    state.vanillaVramBytes = 600000000;
    return state;
}

TEST(VramCacheFileTest, WritesTheBytesOfTheMapAndReadsThemBackAsTheSameState) {
    const VramEstimatorManagerState state = variedCacheState();
    const QByteArray bytes = encodeVramCache(state);
    // Equal bytes demand the same key order and the same integer sizes, not just the same meaning.
    EXPECT_EQ(bytes, encodeMsgpack(toJson(state)));
    const VramEstimatorManagerState read = decodeVramCache(bytes);
    EXPECT_EQ(read, state);
    EXPECT_EQ(read, VramEstimatorManagerState::fromJson(decodeMsgpack(bytes)));
    // The map key comes from the mod's info alone, so a mod with the same id and no rows is enough
    // to find it.
    const VramMod& big = *read.modVramInfo.value(cachedVramMod(QStringLiteral("big"), {})->info.zuliId());
    EXPECT_EQ(big.images.pathAt(40), QStringLiteral("/home/p/Starsector/mods/big/graphics/ünïcödé 船.png"));
    // Rows naming one file share one list, as a scan's do.
    EXPECT_TRUE(big.images.referencedBys().at(0)->isSharedWith(*big.images.referencedBys().at(12)));

    // The store writes and reads this way, with a run's progress left out as before.
    const VramEstimatorManager store;
    // The written bytes are the same as those of the plain encoder, so the progress is reset on
    // reading, not on writing.
    EXPECT_EQ(store.serialize(state), bytes);
    EXPECT_EQ(store.deserialize(bytes), state.withProgressReset());
    EXPECT_EQ(store.deserialize(bytes), store.fromMap(decodeMsgpack(bytes)));
}

// Files this program does not write itself, or damaged ones, read as the decoded map reads.
TEST(VramCacheFileTest, ReadsOtherFormsAndDamageAsTheDecodedMapDoes) {
    const Json written = toJson(variedCacheState());
    // Takes whichever mod comes first in the map. It must be one with rows, since several cases
    // edit or erase element 0 of a column.
    const std::string big = written["modVramInfo"].begin().key();
    // Every case starts from a fresh copy, so one alteration never carries over into the next.
    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json json = written;
        change(json);
        return encodeMsgpack(json);
    };
    // The explicit return type matters: without it the lambda would return a copy and the edits
    // would be lost.
    const auto images = [&](Json& json) -> Json& { return json["modVramInfo"][big]["images"]; };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"rows as a list of maps", changed([&](Json& j) {
             Json rows = Json::array();
             // Pairs that begin with a string turn into a Json object, so each element here is a
             // map of one row's fields.
             for (int i = 0; i < 2; ++i)
                 rows.push_back({{"filePath", "/a/" + std::to_string(i)},
                                 {"textureHeight", 4},
                                 {"textureWidth", 8},
                                 {"bitsInAllChannelsSum", 32}});
             images(j) = rows;
         })},
        {"columns in another order", changed([&](Json& j) {
             // Inserts the columns from last to first and leaves their values alone. The loop
             // reads the old table by reference, so the table is replaced only after it.
             Json reordered = Json::object();
             const Json& table = images(j);
             for (auto it = table.rbegin(); it != table.rend(); ++it) reordered[it.key()] = it.value();
             images(j) = reordered;
         })},
        {"a column this program does not know", changed([&](Json& j) { images(j)["future"] = Json::array(); })},
        {"a column longer than the paths", changed([&](Json& j) { images(j)["textureWidths"].push_back(7); })},
        {"a type that is no text", changed([&](Json& j) { images(j)["imageTypes"][0] = 5; })},
        {"an attribution that is no text", changed([&](Json& j) {
             // The first element is a number, so this braced list becomes an array and not a key
             // with its value.
             images(j)["referencedBys"][0] = {1, "a"};
         })},
        {"an empty attribution", changed([&](Json& j) { images(j)["referencedBys"][0] = Json::array(); })},
        {"a whole number past 63 bits", changed([&](Json& j) { images(j)["textureHeights"][0] = UINT64_MAX; })},
        {"a size that is no whole number", changed([&](Json& j) { images(j)["textureHeights"][0] = 1.5; })},
        {"a column missing", changed([&](Json& j) { images(j).erase("graphicsLibTypes"); })},
        {"a short column", changed([&](Json& j) { images(j)["imageTypes"].erase(0); })},
        {"no images", changed([&](Json& j) { j["modVramInfo"][big].erase("images"); })},
        {"images of another kind", changed([&](Json& j) { images(j) = "none"; })},
        {"no mods map", changed([&](Json& j) { j["modVramInfo"] = nullptr; })},
        {"an unknown key at the top", changed([&](Json& j) {
             j["extra"] = {1, 2};
         })},
        {"not a map", encodeMsgpack(Json::array({1, 2}))},
        {"bytes left over", encodeMsgpack(written) + QByteArray("\x01", 1)},
        {"cut short", encodeMsgpack(written).chopped(9)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty if the reference route refuses the bytes, and expectedError then holds its
        // message.
        std::optional<VramEstimatorManagerState> expected;
        QString expectedError;
        try {
            expected = VramEstimatorManagerState::fromJson(decodeStoreDocument(c.bytes, FileFormat::msgpack));
        } catch (const HalyxException& error) {
            expectedError = error.message();
        }
        try {
            // Four outcomes are possible: both read and the states must match, both refuse and the
            // messages must match, or just one refuses, which fails here or in the catch below.
            const VramEstimatorManagerState read = decodeVramCache(c.bytes);
            ASSERT_TRUE(expected) << "read a file the decoded map refuses: " << expectedError.toStdString();
            EXPECT_EQ(read, *expected);
        } catch (const HalyxException& error) {
            EXPECT_FALSE(expected) << error.message().toStdString();
            EXPECT_EQ(error.message(), expectedError);
        }
    }
}

// Keys written twice take the later value as everywhere in MessagePack.
TEST(VramCacheFileTest, AKeyWrittenTwiceTakesTheLaterValue) {
    const VramEstimatorManagerState state = variedCacheState();
    const QByteArray bytes = encodeVramCache(state);
    // The same top map with one more entry: a second "lastScanDurationMs".
    QByteArray twice = bytes;
    // A small MessagePack map keeps its entry count in the low four bits of its first byte, so 13
    // entries give 0x8D and 14 give 0x8E. A new top-level field changes both numbers, and past 15
    // entries the header takes another form. The cast matters because a signed char would compare
    // as negative.
    ASSERT_EQ(quint8(twice[0]), 0x80 | 13);
    twice[0] = char(0x80 | 14);
    MsgpackWriter extra;
    extra.string(std::string_view("lastScanDurationMs"));
    extra.integer(99);
    // The top map is the whole document, so bytes added at the end become its last entry.
    twice += extra.take();
    const VramEstimatorManagerState read = decodeVramCache(twice);
    // The first entry says 4321, so 99 shows that the later one won; the size check shows that the
    // other entries were still read.
    EXPECT_EQ(read.lastScanDurationMs, 99);
    EXPECT_EQ(read.modVramInfo.size(), state.modVramInfo.size());
    EXPECT_EQ(read, VramEstimatorManagerState::fromJson(decodeMsgpack(twice)));
}

}  // namespace
