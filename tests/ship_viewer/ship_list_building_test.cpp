/*
 * Tests how parsed ship sources become one list of hulls and skins, how that list is exported as
 * CSV, and how a hull is read straight from MessagePack. The fixture writes small source folders,
 * parses each into a payload and hands the payloads to buildShips with the sources in order of
 * precedence, the winner first. Failures do not stop a build, so the tests look for them in the
 * recorded log. The last test needs no folders: it gives the same row to the straight reading and
 * to buildHull and expects the same ship, the same failure, or an untouched item left for the JSON
 * reading.
 */
#include "ship_viewer/ship_list_building.h"

#include "compression/squeeze.h"
#include "models/models_test_support.h"
#include "ship_viewer/ship_source_parsing.h"
#include "support/test_support.h"

#include <QDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Sources written as folders and read by the real parser, as the viewer cache would.
class ShipListBuildingTest : public TempFolderTest {
protected:
    // A mod source named `name` (its key too) over the folder of that name.
    MergeSource modSource(const QString& name) {
        // One string serves as key, name, mod id and folder, so a payload parsed under that key
        // belongs to this source.
        ModVariant variant;
        variant.modInfo.id = name;
        variant.modInfo.name = name;
        variant.modFolder = path(name);
        return MergeSource{name, name, variant, false};
    }
    // The key ties the payload to its MergeSource, as the payloads may be given in another order
    // than the sources. A folder that does not parse fails the test and yields an empty payload,
    // so the caller can go on.
    ShipsCachePayload parsed(const QString& folder, const QString& key) {
        ParseRecorder recorder(path(folder));
        ParseMessages messages;
        QStringList variantErrors;
        auto payload = parseShipsSource(path(folder), key, key, recorder, messages, variantErrors);
        EXPECT_TRUE(payload.has_value()) << folder.toStdString();
        return payload.value_or(ShipsCachePayload{});
    }
    // Builds the resolver's roots in the order of the sources, so the first source that has an
    // image provides it. A source without a mod variant is read from the "core" folder.
    QList<Ship> build(const QList<MergeSource>& sources, const QList<ShipsCachePayload>& payloads) {
        QList<GameFileSource> roots;
        for (const MergeSource& source : sources) {
            const QString root = source.modVariant ? source.modVariant->modFolder : path(QStringLiteral("core"));
            roots.append(GameFileSource::withImageFiles(root, imagesOf(root)));
        }
        GameFileResolver resolver(roots);
        return buildShips(payloads, sources, resolver);
    }
    // Looks for these two paths only. A test that uses another image has to add it here, or the
    // resolver will not be told of it.
    QStringList imagesOf(const QString& root) const {
        QStringList images;
        const QDir base(root);
        for (const QString& image :
             {QStringLiteral("graphics/ships/buffalo.png"), QStringLiteral("graphics/mine.png")}) {
            if (QFileInfo(base.filePath(image)).isFile()) images.append(image);
        }
        return images;
    }
    // The pointer leads into the list passed in, so that list must be a named one that outlives
    // it; nullptr means that the ship was not built.
    static const Ship* shipById(const QList<Ship>& ships, const QString& id) {
        for (const Ship& ship : ships) {
            if (ship.id == id) return &ship;
        }
        return nullptr;
    }
    static QStringList idsOf(const QList<Ship>& ships) {
        QStringList ids;
        for (const Ship& ship : ships) ids.append(ship.id);
        return ids;
    }

    void writeCore() {
        // Each row has its part: buffalo is complete and is the base of the skins, lonely has no
        // .ship file, broken has a slot that is no object, wordy has a word for its flux, and
        // plain has a text where a slot list belongs.
        writeFile("core/data/hulls/ship_data.csv",
                  "name,id,hull size,max flux,fleet pts,base value\n"
                  "Buffalo,buffalo,FRIGATE,500,5,100\n"
                  "Lonely,lonely,FRIGATE,100,1,\n"
                  "Broken,broken,FRIGATE,100,1,\n"
                  "Wordy,wordy,FRIGATE,lots,1,\n"
                  "Plain,plain,FRIGATE,100,1,\n");
        writeFile("core/data/hulls/buffalo.ship", R"({"hullId": "buffalo", "hullSize": "FRIGATE",
            "spriteName": "graphics/ships/buffalo.png", "style": "LOW_TECH",
            "engineSlots": [{"location": [-20, 0]}, {"location": [-20, 5]}]})");
        writeFile("core/data/hulls/broken.ship", R"({"hullId": "broken", "weaponSlots": [{"id": "WS0001"}, 5]})");
        writeFile("core/data/hulls/wordy.ship", R"({"hullId": "wordy"})");
        writeFile("core/data/hulls/plain.ship", R"({"hullId": "plain", "weaponSlots": "none"})");
        writeFile("core/graphics/ships/buffalo.png", "png");
        // The file names put the dependent skin first: a_second.skin needs buffalo_a, which
        // b_first.skin defines. Resolving in plain file order would not find that base.
        writeFile("core/data/hulls/skins/a_second.skin", R"({"baseHullId": "buffalo_a", "skinHullId": "buffalo_b",
            "hullName": "Buffalo B", "baseValueMult": 1.5})");
        // The removal and the change both name slot 0, so the result tells which of the two is
        // applied first.
        writeFile("core/data/hulls/skins/b_first.skin", R"({"baseHullId": "buffalo", "skinHullId": "buffalo_a",
            "removeEngineSlots": [0], "engineSlotChanges": {"0": {"style": "MIDLINE"}}})");
        writeFile("core/data/hulls/skins/lost.skin", R"({"baseHullId": "nowhere", "skinHullId": "lost"})");
    }
    void writeMod() {
        // This row leaves out fleet points and base value, and the .ship file below leaves out
        // sprite and engines. What the hull has of these afterwards shows how rows and files are
        // merged.
        writeFile("mod/data/hulls/ship_data.csv", "name,id,hull size,max flux\nBig Buffalo,buffalo,FRIGATE,900\n");
        writeFile("mod/data/hulls/buffalo.ship", R"({"hullId": "buffalo", "style": "MIDLINE",
            "weaponSlots": [{"id": "WS0001", "type": "BALLISTIC", "size": "SMALL", "mount": "TURRET",
                             "angle": 0, "arc": 150, "locations": [10, -5]}]})");
    }

    LogRecorder log;
};

}  // namespace

TEST_F(ShipListBuildingTest, HullsJoinTheWinningRowWithTheMergedShipFile) {
    writeCore();
    writeMod();
    const MergeSource mod = modSource(QStringLiteral("mod"));
    const QList<MergeSource> sources{mod, MergeSource::vanilla()};
    // The payloads are given core first while the sources have the mod first, so precedence has to
    // come from the sources.
    const QList<Ship> ships =
        build(sources, {parsed("core", QStringLiteral("__vanilla__")), parsed("mod", QStringLiteral("mod"))});

    // The mod's row wins and comes first; the core's rows follow; then the skins as resolved.
    EXPECT_EQ(idsOf(ships), (QStringList{"buffalo", "lonely", "plain", "buffalo_a", "buffalo_b"}));
    const Ship* buffalo = shipById(ships, "buffalo");
    ASSERT_TRUE(buffalo);
    EXPECT_EQ(buffalo->name, "Big Buffalo");
    EXPECT_EQ(buffalo->maxFlux, 900.0);
    // The winning row replaces the core's row as a whole: the core's 5 fleet points do not fill
    // the gap.
    EXPECT_EQ(buffalo->fleetPts, std::nullopt);
    // The .ship file is merged core first, the mod over it.
    EXPECT_EQ(buffalo->style, "MIDLINE");
    ASSERT_TRUE(buffalo->weaponSlots);
    EXPECT_EQ(buffalo->weaponSlots->size(), 1);
    // The mod's file has no engine slots, so the core's two stay in the merged file.
    EXPECT_EQ(buffalo->engineSlotsParsed().size(), 2u);
    // The sprite name comes from the core's .ship file and the image lies only in the core's
    // folder, so the resolver passes over the mod's root.
    EXPECT_EQ(buffalo->spriteFile, path("core/graphics/ships/buffalo.png"));
    EXPECT_EQ(buffalo->modVariant(), mod.modVariant);
    EXPECT_EQ(buffalo->spriteModVariant, mod.modVariant);
    EXPECT_EQ(buffalo->csvFile, path("mod/data/hulls/ship_data.csv"));
    // Both files with a row for the hull are listed, the winner first; the data files below follow
    // the same order.
    ASSERT_EQ(buffalo->csvFiles.size(), 2);
    EXPECT_EQ(buffalo->csvFiles[0].file, path("mod/data/hulls/ship_data.csv"));
    EXPECT_TRUE(buffalo->csvFiles[0].isWinner);
    EXPECT_EQ(buffalo->csvFiles[1].file, path("core/data/hulls/ship_data.csv"));
    EXPECT_EQ(buffalo->dataFile, path("mod/data/hulls/buffalo.ship"));
    ASSERT_EQ(buffalo->dataFiles.size(), 2);
    EXPECT_EQ(buffalo->dataFiles[0].file, path("mod/data/hulls/buffalo.ship"));
    EXPECT_EQ(buffalo->dataFiles[1].file, path("core/data/hulls/buffalo.ship"));
    ASSERT_TRUE(buffalo->modSources);
    EXPECT_EQ(buffalo->modSources->statsSource, "mod");
    // The source whose row lost is still named, so the ship can tell where other stats were given.
    EXPECT_EQ(buffalo->modSources->ignoredStatsSources, QStringList{"Vanilla"});
    ASSERT_FALSE(buffalo->modSources->changes.isEmpty());
    // The mod's file turns the style from LOW_TECH to MIDLINE and brings in weapon slots, and
    // these are the two areas reported.
    EXPECT_EQ(buffalo->modSources->changes[0].areas, (QStringList{"style", "weapon slots"}));

    // A row without a .ship file is a hull without sprite and slots, from the core.
    const Ship* lonely = shipById(ships, "lonely");
    ASSERT_TRUE(lonely);
    EXPECT_EQ(lonely->spriteFile, std::nullopt);
    EXPECT_EQ(lonely->weaponSlots, std::nullopt);
    // Having no mod variant is what marks a ship as the core's.
    EXPECT_EQ(lonely->modVariant(), std::nullopt);
    EXPECT_EQ(lonely->dataFile, std::nullopt);
    // Slots that are no list are no slots.
    const Ship* plain = shipById(ships, "plain");
    ASSERT_TRUE(plain);
    // Unlike the faulty list of "broken", a value that is no list at all does not fail the hull.
    EXPECT_EQ(plain->weaponSlots, std::nullopt);
    EXPECT_EQ(plain->dataFile, path("core/data/hulls/plain.ship"));

    // A slot list with an element that is no object, and a word for a number, fail their
    // hulls; so does a skin whose base is nowhere. One warning says it all.
    EXPECT_EQ(shipById(ships, "broken"), nullptr);
    EXPECT_EQ(shipById(ships, "wordy"), nullptr);
    EXPECT_EQ(shipById(ships, "lost"), nullptr);
    // The three are broken, wordy and lost: failed hulls and failed skins are counted together.
    ASSERT_EQ(log.count(LogLevel::warning, QStringLiteral("Building ships: 3 failures.")), 1);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("[Vanilla] \"broken\": ")), 1);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("[Vanilla] \"wordy\": ")), 1);
    EXPECT_EQ(
        log.count(LogLevel::warning, QStringLiteral("skin \"lost.skin\": base hull \"nowhere\" not found in any mod.")),
        1);
}

TEST_F(ShipListBuildingTest, SkinsResolveOverHullsAndSkinsWithTheirOwnFiles) {
    writeCore();
    const QList<Ship> ships = build({MergeSource::vanilla()}, {parsed("core", QStringLiteral("__vanilla__"))});
    const Ship* skinA = shipById(ships, "buffalo_a");
    const Ship* skinB = shipById(ships, "buffalo_b");
    ASSERT_TRUE(skinA && skinB);
    // buffalo_b's file comes first, yet its base is a skin resolved in the same build.
    EXPECT_EQ(skinB->baseHullId, "buffalo_a");
    EXPECT_EQ(skinB->name, "Buffalo B");
    // buffalo_a keeps the hull's base value of 100, and the multiplier of 1.5 is applied to that,
    // which gives 150.
    EXPECT_EQ(skinB->baseValue, 150.0);
    // b_first.skin gives no hull name, so the skin keeps that of its base.
    EXPECT_EQ(skinA->name, "Buffalo");
    // Removing engine 0 and changing "0" changes the former engine 1.
    ASSERT_EQ(skinA->engineSlotsParsed().size(), 1u);
    EXPECT_EQ((*skinA->engineSlots)[0]["style"], "MIDLINE");
    EXPECT_EQ((*skinA->engineSlots)[0]["location"], Json::parse("[-20, 5]"));
    EXPECT_TRUE(skinA->isSkin);
    // A skin has no row of its own: it names the CSV file of its base hull, while hasStatsRow
    // below stays false.
    EXPECT_EQ(skinA->csvFile, path("core/data/hulls/ship_data.csv"));
    EXPECT_EQ(skinA->dataFile, path("core/data/hulls/skins/b_first.skin"));
    // Only the skin's own file is listed, not the .ship file of the hull under it.
    ASSERT_EQ(skinA->dataFiles.size(), 1);
    EXPECT_EQ(skinA->dataFiles[0].file, path("core/data/hulls/skins/b_first.skin"));
    ASSERT_TRUE(skinA->modSources);
    EXPECT_FALSE(skinA->modSources->hasStatsRow);
}

TEST_F(ShipListBuildingTest, ASourceWhoseRawDataWillNotDecodeIsSkipped) {
    writeCore();
    writeMod();
    ShipsCachePayload broken = parsed("mod", QStringLiteral("mod"));
    // Only the raw data is exchanged. The key stays, so the payload still belongs to the mod's
    // source and the failure is reported under its name.
    broken.rawData = squeeze(QByteArray("\x93\x01\x02\x03", 4));
    const QList<Ship> ships = build({modSource(QStringLiteral("mod")), MergeSource::vanilla()},
                                    {broken, parsed("core", QStringLiteral("__vanilla__"))});
    const Ship* buffalo = shipById(ships, "buffalo");
    ASSERT_TRUE(buffalo);
    // With the mod skipped, the core's row wins as if the mod were not there; otherwise the name
    // would be "Big Buffalo".
    EXPECT_EQ(buffalo->name, "Buffalo");
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Skipping ships from mod: raw data would not decode.")), 1);
    // A source without a payload adds nothing and is no error.
    EXPECT_TRUE(build({MergeSource::vanilla()}, {}).isEmpty());
}

TEST_F(ShipListBuildingTest, TheCsvExportKeepsTheFirstShipsKeysAndNeutralisesFormulas) {
    // No ships means no text at all, not even a header.
    EXPECT_EQ(shipsAsCsv({}), QString());
    // The raw string needs its own delimiter J, because the formula's closing bracket and quote
    // would end a plain one.
    Ship first = Ship::fromMap(Json::parse(R"J({"id": "a", "name": "=HYPERLINK(1)", "fleet pts": -5,
        "designation": "Line, \"heavy\""})J"));
    first.setModVariant(std::nullopt);
    Ship second = Ship::fromMap(Json::parse(R"({"id": "b", "hints": "CARRIER, STATION"})"));
    second.setModVariant(std::nullopt);
    first.dataFile = QStringLiteral("/a.ship");
    const QString csv = shipsAsCsv({first, second});
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // A header and two rows, each ended by a line break, split into four parts of which the last
    // is empty.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("id,name,designation,tech/manufacturer,system id,fleet pts,")));
    // The lists of files get no column; the single winning files stay, as the end of the header
    // shows.
    EXPECT_FALSE(lines[0].contains(QStringLiteral("datafiles")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("csvfiles")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",modvariant,spritemodvariant,modsources,csvfile,datafile")));
    // The apostrophe keeps a spreadsheet from taking the name for a formula. The number -5 also
    // starts with a sign but gets none, since as a number it must stay one. Quotes inside a quoted
    // cell are doubled.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("a,'=HYPERLINK(1),\"Line, \"\"heavy\"\"\",,,-5.0,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",false,,,,,,,/a.ship"))) << lines[1].toStdString();
    // The hints were split into a list on reading and are joined again without the space; the
    // comma between them is why the cell is quoted.
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"CARRIER,STATION\",")));
}

TEST_F(ShipListBuildingTest, ThousandsOfHullsKeepTheMergeOrderAndReportTheirFailuresInIt) {
    // Enough hulls that they are built in several runs side by side: the list, each hull's own
    // files and sprite, and the report come out as one pass over them would give them.
    constexpr int hullCount = 1000;
    QByteArray coreCsv = "name,id,hull size,max flux\n";
    QByteArray modCsv = "name,id,hull size,max flux\n";
    QStringList expectedIds;
    QStringList modIds;
    // The remainder by 3 picks the source and the remainder by 100 the failures. So 7, 107 and so
    // on up to 907 fail, ten in all, and 207, 507 and 807 of them are divisible by 3 and fall to
    // the mod.
    for (int i = 0; i < hullCount; ++i) {
        const QByteArray id = "hull_" + QByteArray::number(i);
        // Every hundredth row has a word for its flux and fails; every third is the mod's.
        const QByteArray flux = i % 100 == 7 ? "lots" : QByteArray::number(100 + i);
        (i % 3 == 0 ? modCsv : coreCsv) += "Hull " + QByteArray::number(i) + "," + id + ",FRIGATE," + flux + "\n";
        writeFile(QStringLiteral("%1/data/hulls/%2.ship")
                      .arg(QString::fromLatin1(i % 3 == 0 ? "mod" : "core"), QString::fromUtf8(id)),
                  R"({"hullId": ")" + id + R"(", "spriteName": "graphics/ships/buffalo.png"})");
        // A failing hull still has its row and file written; it is only left out of the expected
        // ids.
        if (i % 100 == 7) continue;
        (i % 3 == 0 ? modIds : expectedIds).append(QString::fromUtf8(id));
    }
    // The mod is the first source, so its hulls lead. It has 334 rows less 3 failures, which is
    // 331, and the core 666 less 7, which is 659: 990 hulls are expected.
    expectedIds = modIds + expectedIds;
    writeFile("core/data/hulls/ship_data.csv", coreCsv);
    writeFile("mod/data/hulls/ship_data.csv", modCsv);
    // The image is written for the mod alone, while the core's hulls name the same relative path.
    writeFile("mod/graphics/ships/buffalo.png", "png");

    const MergeSource mod = modSource(QStringLiteral("mod"));
    const QList<Ship> ships = build({mod, MergeSource::vanilla()}, {parsed("core", QStringLiteral("__vanilla__")),
                                                                    parsed("mod", QStringLiteral("mod"))});
    // Stops here if the ids differ, as the loop below would then only repeat the failure for many
    // ships.
    ASSERT_EQ(idsOf(ships), expectedIds);
    for (const Ship& ship : ships) {
        SCOPED_TRACE(ship.id.toStdString());
        const bool fromMod = modIds.contains(ship.id);
        // Cutting off the five characters of "hull_" leaves the row number: hull_42 must have a
        // flux of 142. This would show a hull that was given another's row.
        EXPECT_EQ(ship.maxFlux, 100.0 + ship.id.mid(5).toInt());
        EXPECT_EQ(ship.csvFile, path(fromMod ? "mod/data/hulls/ship_data.csv" : "core/data/hulls/ship_data.csv"));
        EXPECT_EQ(ship.dataFile, path((fromMod ? "mod/data/hulls/" : "core/data/hulls/") + ship.id + ".ship"));
        // The mod's sprite wins for every hull, whichever source defined it.
        EXPECT_EQ(ship.spriteFile, path("mod/graphics/ships/buffalo.png"));
    }

    const std::vector<LogEntry> warnings = log.at(LogLevel::warning);
    const auto report = std::find_if(warnings.begin(), warnings.end(), [](const LogEntry& entry) {
        return entry.message.startsWith(QStringLiteral("Building ships: 10 failures."));
    });
    ASSERT_NE(report, warnings.end());
    // The failing mod hulls (207, 507, 807) come before the core's, each in row order.
    QStringList failed;
    // The first line is the headline with the count. On the others the id stands between the first
    // pair of quotes, so [Vanilla] "hull_7": gives hull_7.
    for (const QString& line : report->message.split(QLatin1Char('\n')).mid(1)) {
        failed.append(line.section(QLatin1Char('"'), 1, 1));
    }
    EXPECT_EQ(failed, (QStringList{"hull_207", "hull_507", "hull_807", "hull_7", "hull_107", "hull_307", "hull_407",
                                   "hull_607", "hull_707", "hull_907"}));
}

// Slot lists are read straight from the cached bytes where they can be; the hulls come out as
// the JSON reading makes them, slots, failures and merged lists alike.
TEST_F(ShipListBuildingTest, SlotListsReadFromTheCacheAsFromTheirJson) {
    // Gathers forms that a straight reading could take differently: numbers written as texts, one
    // with spaces around it, lower-case names, a null, an unknown key with nested values, an id
    // outside ASCII, and a slot with no keys.
    const char* const plainSlots = R"([{"id": "WS0001", "angle": " 12.5 ", "arc": 150, "locations": ["10", -5.5],
        "mount": "TURRET", "size": "small", "type": "ballistic", "renderOrderMod": null, "note": {"x": [1]}},
        {"id": "槽 2", "position": [1, 2]}, {}])";
    const char* const wordySlots = R"([{"id": "WS0001", "angle": "abc"}])";
    // Here numbers stand where texts belong; they are to be read as their text, not refused.
    const char* const numberedSlots = R"([{"id": 7, "mount": 1.5}])";
    writeFile("core/data/hulls/ship_data.csv", "name,id\nPlain,plain\nWordy,wordy\nNumbered,numbered\nJoined,joined\n");
    writeFile("core/data/hulls/plain.ship",
              QStringLiteral(R"({"hullId": "plain", "weaponSlots": %1})").arg(QString::fromUtf8(plainSlots)).toUtf8());
    writeFile("core/data/hulls/wordy.ship",
              QStringLiteral(R"({"hullId": "wordy", "weaponSlots": %1})").arg(QString::fromUtf8(wordySlots)).toUtf8());
    writeFile(
        "core/data/hulls/numbered.ship",
        QStringLiteral(R"({"hullId": "numbered", "weaponSlots": %1})").arg(QString::fromUtf8(numberedSlots)).toUtf8());
    writeFile("core/data/hulls/joined.ship", R"({"hullId": "joined", "weaponSlots": [{"id": "WS0001"}]})");
    writeFile("mod/data/hulls/joined.ship", R"({"hullId": "joined", "weaponSlots": [{"id": "WS0002"}]})");
    const QList<MergeSource> sources{modSource(QStringLiteral("mod")), MergeSource::vanilla()};
    const QList<Ship> ships =
        build(sources, {parsed("core", QStringLiteral("__vanilla__")), parsed("mod", QStringLiteral("mod"))});

    // The reference to compare with: each slot is parsed from the JSON text and read by
    // ShipWeaponSlot::fromJson, without the cache in between.
    const auto slotsByJson = [](const char* list) {
        QList<ShipWeaponSlot> read;
        for (const Json& slot : Json::parse(list)) read.append(ShipWeaponSlot::fromJson(slot));
        return read;
    };
    const Ship* plain = shipById(ships, "plain");
    ASSERT_TRUE(plain);
    // Comparing whole lists checks each slot's fields and their order at once, including the empty
    // third slot.
    EXPECT_EQ(plain->weaponSlots, slotsByJson(plainSlots));
    const Ship* numbered = shipById(ships, "numbered");
    ASSERT_TRUE(numbered);
    ASSERT_TRUE(numbered->weaponSlots);
    ASSERT_EQ(numbered->weaponSlots->size(), 1);
    EXPECT_EQ(numbered->weaponSlots->first().id, "7");
    EXPECT_EQ(numbered->weaponSlots->first().mount, "1.5");
    // Both sources' copies of one file: the lists are joined, the core's slot first.
    const Ship* joined = shipById(ships, "joined");
    ASSERT_TRUE(joined);
    ASSERT_TRUE(joined->weaponSlots);
    // Lists from two files are appended to each other, while a single value such as the style is
    // replaced by the winner's.
    ASSERT_EQ(joined->weaponSlots->size(), 2);
    EXPECT_EQ(joined->weaponSlots->at(0).id, "WS0001");
    EXPECT_EQ(joined->weaponSlots->at(1).id, "WS0002");

    // A word for a number fails the hull with the JSON reading's own message.
    EXPECT_EQ(shipById(ships, "wordy"), nullptr);
    // The failure is provoked directly through Ship::fromMap to get its wording, so the test does
    // not hold a copy of the message. The slot key is in lower case, as in the rows.
    Json wordy = Json::object();
    wordy["id"] = "wordy";
    wordy["weaponslots"] = Json::parse(wordySlots);
    QString expected;
    try {
        Ship::fromMap(wordy);
    } catch (const std::exception& error) {
        expected = QString::fromUtf8(error.what());
    }
    // If nothing was thrown, the text below would be only the prefix, which any failure of wordy
    // could match.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("[Vanilla] \"wordy\": ") + expected), 1);
}

// A hull whose row is kept as MessagePack is read straight into the very hull, or failure,
// that the JSON reading of the decoded row gives; forms it does not read alike are left to it.
TEST(ShipListStraightHulls, ReadAsTheJsonReadingReadsTheDecodedRow) {
    // Stands for a hull that has a row but no .ship file.
    const std::optional<Json> noFile;
    const Json slotList = Json::parse(R"([{"id": "WS0001", "type": "BALLISTIC", "size": "SMALL", "arc": 150,
        "angle": 0, "locations": [10, -5], "mount": "TURRET"}])");
    // The same slot list as MessagePack bytes. One case puts them into the file as a binary value
    // and another uses the list itself, so both forms are held against the JSON reading.
    const std::vector<std::uint8_t> slotBytes = [&] {
        const QByteArray bytes = encodeMsgpack(slotList);
        return std::vector<std::uint8_t>(bytes.cbegin(), bytes.cend());
    }();
    // `what` names the case in a failure, and `file` is empty for a hull without a .ship file.
    // `expected` is the outcome of the straight reading alone; how the JSON reading fares is found
    // out in the loop.
    struct Case {
        const char* what;
        Json row;
        std::optional<Json> file;
        StraightHull expected;
    };
    const auto file = [](const char* json) { return std::optional<Json>(Json::parse(json)); };
    // The cases fall into three outcomes. built means that a ship comes out, failed that the
    // failure is already the one the JSON reading reports, and leftToJson that the form is handed
    // on undecided. A word for a number shows the difference: in the file it fails at once, in the
    // row it is left to the JSON reading. The number 18446744073709551615 is past the largest
    // signed 64-bit value, 9223372036854775807, so it is left as well.
    const Case cases[] = {
        {"row and file",
         Json::parse(R"({"id": "h", "name": "Hull", "fleet pts": 8, "max flux": " 120 ", "hints": "CARRIER, STATION",
             "tags": "a, b", "minpieces": "word", "maxpieces": 3, "base value": 1500000, "shield arc": 1.5,
             "unknown column": "x", "number": 4})"),
         file(R"({"hullId": "h", "hullName": "Hull", "hullSize": "FRIGATE", "spriteName": "graphics/h.png",
             "width": 50, "center": [1, 2], "builtInMods": ["civgrade"], "builtInWeapons": {"WS0001": "lightmg"},
             "engineSlots": [{"location": [1, 2], "style": "LOW_TECH"}], "_dataFile": "/core/h.ship"})"),
         StraightHull::built},
        {"no file", Json::parse(R"({"id": " h ", "designation": "Frigate", "hints": 5, "tags": null})"), noFile,
         StraightHull::built},
        {"the file's values win over the row's",
         Json::parse(R"({"id": "h", "hullsize": "CRUISER", "spritefile": "row.png", "style": "x"})"),
         file(R"({"hullSize": "FRIGATE", "STYLE": "MIDLINE", "id": "other", "spriteFile": "file.png"})"),
         StraightHull::built},
        {"fields at the end of the table", Json::parse(R"({"id": "h", "modid": "m", "basehullid": "b"})"),
         file(R"({"modName": "M"})"), StraightHull::built},
        {"slot lists as their bytes and as maps", Json::parse(R"({"id": "h"})"),
         std::optional<Json>(Json{{"weaponSlots", Json::binary(slotBytes)}}), StraightHull::built},
        {"slot maps", Json::parse(R"({"id": "h"})"), std::optional<Json>(Json{{"weaponSlots", slotList}}),
         StraightHull::built},
        {"a word for a number in the file", Json::parse(R"({"id": "h", "max flux": 100})"),
         file(R"({"collisionRadius": "big"})"), StraightHull::failed},
        {"a word for a number in the row", Json::parse(R"({"id": "h", "max flux": "lots"})"), noFile,
         StraightHull::leftToJson},
        {"a row's word the file overrides", Json::parse(R"({"id": "h", "width": "wide"})"), file(R"({"width": 5})"),
         StraightHull::leftToJson},
        {"numbers for texts",
         Json::parse(R"({"id": "h", "name": 123, "rarity": 0.5, "breakprob": -2, "style": 1e300})"), noFile,
         StraightHull::built},
        {"a number for the id", Json::parse(R"({"id": 7})"), noFile, StraightHull::built},
        {"a flag for a text", Json::parse(R"({"id": "h", "name": true})"), noFile, StraightHull::leftToJson},
        {"a whole number past 64 signed bits", Json::parse(R"({"id": "h", "name": 18446744073709551615})"), noFile,
         StraightHull::leftToJson},
        {"a flag", Json::parse(R"({"id": "h", "isskin": true})"), noFile, StraightHull::built},
        {"a number for a flag", Json::parse(R"({"id": "h", "isskin": 1})"), noFile, StraightHull::leftToJson},
        {"keys alike but for their case", Json::parse(R"({"id": "h"})"),
         file(R"({"hullSize": "FRIGATE", "HULLSIZE": "CRUISER"})"), StraightHull::leftToJson},
        {"a null in the file", Json::parse(R"({"id": "h", "name": "Hull"})"), file(R"({"name": null})"),
         StraightHull::leftToJson},
        {"a sprite name that is no text", Json::parse(R"({"id": "h"})"), file(R"({"spriteName": 5})"),
         StraightHull::leftToJson},
        {"a slot that is no map", Json::parse(R"({"id": "h"})"), file(R"({"weaponSlots": [{"id": "a"}, 3]})"),
         StraightHull::leftToJson},
        {"a file that is no object", Json::parse(R"({"id": "h", "name": "Hull"})"), std::optional<Json>(Json(3)),
         StraightHull::built},
    };
    // Finds each sprite that is named and puts a folder before it, so a sprite that was not
    // resolved, or was taken from the wrong side, shows in the comparison.
    const SpriteResolver resolveSprite = [](const std::optional<QString>& sprite) -> std::optional<QString> {
        if (!sprite) return std::nullopt;
        return QStringLiteral("/game/") + *sprite;
    };
    const QList<ModDataFile> csvFiles{
        ModDataFile{QStringLiteral("Vanilla"), std::nullopt, QStringLiteral("/core/ship_data.csv"), true}};
    const std::optional<QString> csvFile = QStringLiteral("/core/ship_data.csv");
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Everything but the row is filled in first, so both readings start from the same item.
        MergedSpec item;
        item.id = QStringLiteral("h");
        item.rowSource = MergeSource::vanilla();
        item.rowSources = {MergeSource::vanilla()};
        if (testCase.file) {
            item.fileJson = testCase.file;
            item.fileSource = MergeSource::vanilla();
            item.filePath = QStringLiteral("h.ship");
            item.fileSources = {MergeSource::vanilla()};
        }
        // The copy is taken before the straight reading gets `item`, so nothing done to that one
        // can reach the JSON side.
        MergedSpec byJson = item;
        byJson.row = testCase.row;
        // The straight item knows only the id of its row. Any other value from the row can reach
        // the ship only through the encoded bytes.
        if (testCase.row.contains("id")) item.row = Json{{"id", testCase.row["id"]}};
        const QByteArray rowBytes = encodeMsgpack(testCase.row);

        // Each reading gets its own collapser, so the two sets of failures can be compared
        // afterwards.
        LogCollapser straightFailures;
        std::optional<Ship> straight;
        // The string_view does not own its bytes, so rowBytes has to live until the call is done.
        const StraightHull result =
            buildHullFromMsgpackRow(item, std::string_view(rowBytes.constData(), std::size_t(rowBytes.size())), csvFile,
                                    straightFailures, resolveSprite, csvFiles, {}, straight);
        EXPECT_EQ(result, testCase.expected);
        LogCollapser jsonFailures;
        const std::optional<Ship> json = buildHull(byJson, csvFile, jsonFailures, resolveSprite, csvFiles, {});
        if (result == StraightHull::leftToJson) {
            // The item is as it was, for buildHull to read.
            EXPECT_EQ(item.fileJson, byJson.fileJson);
            // A reading that gives up must leave neither a ship nor a failure behind, or the hull
            // would be counted twice once buildHull reads it.
            EXPECT_FALSE(straight);
            EXPECT_TRUE(straightFailures.counts().empty());
            continue;
        }
        // Compared before the ships, so a case where both fail must agree in its messages as well.
        EXPECT_EQ(straightFailures.counts(), jsonFailures.counts());
        ASSERT_EQ(straight.has_value(), json.has_value());
        // Both readings failed alike, so there is no ship to compare.
        if (!json) continue;
        // The maps compare the ships as they are written out and the next line compares the
        // objects themselves, with both texts printed if they differ.
        EXPECT_EQ(straight->toMap(), json->toMap());
        EXPECT_TRUE(*straight == *json) << straight->toString().toStdString() << "\n" << json->toString().toStdString();
    }
}
