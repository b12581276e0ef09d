/*
 * Checks how hull mod CSV files become a list of hull mods, how that list is cached, and how it is
 * written out as CSV again. Some tests write one CSV text under src and parse it directly, looking
 * at typed cells, errors and infos. Others lay out a game folder with a core and mods, pass it to
 * the list provider through the inputs, and wait for the log line that ends a build. That wait
 * counts lines in the log, so the number already seen must be reset whenever a test clears the
 * log.
 */
#include "hullmod_viewer/hullmods_manager.h"

#include "utils/store/msgpack.h"
#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

namespace {

class HullmodsTest : public ViewerCacheFixture {
protected:
    // Builds the list over the named mods and waits for the build's summary line.
    QList<Hullmod> builtHullmods(const QStringList& mods) {
        setInputs(readyInputs(mods));
        container->read(hullmods);
        // A build counts as finished once the log holds more summary lines than at the previous
        // call, so a second call waits for its own build and not for the earlier one.
        EXPECT_TRUE(runUntil([&] { return summaries() > summariesSeen; }));
        summariesSeen = summaries();
        const QList<Hullmod>* list = container->read(hullmods).valueOrNull();
        return list ? *list : QList<Hullmod>{};
    }
    int summaries() const { return log.count(LogLevel::info, QStringLiteral("(hullmods).")); }
    // Each call overwrites the same file. The parser gets no mod variant, as for the core, and the
    // name Src becomes the prefix of its messages.
    HullmodParseResult parseText(const QByteArray& text) {
        writeFile(QStringLiteral("src/data/hullmods/hull_mods.csv"), text);
        ParseRecorder recorder(path(QStringLiteral("src")));
        return parseHullmodsCsv(path(QStringLiteral("src")), std::nullopt, QStringLiteral("Src"), recorder);
    }
    // The result points into the given list, so the list must outlive it. An unknown id gives
    // null.
    static const Hullmod* findHullmod(const QList<Hullmod>& list, const QString& id) {
        for (const Hullmod& hullmod : list) {
            if (hullmod.id == id) return &hullmod;
        }
        return nullptr;
    }
    QString srcCsv() const {
        return QStringLiteral("File: '%1'").arg(path(QStringLiteral("src/data/hullmods/hull_mods.csv")));
    }

    int summariesSeen = 0;
    HullmodListProvider hullmods{QStringLiteral("hullmods"),
                                 [this] { return std::make_unique<HullmodListNotifier>(watchInputs); }};
};

}  // namespace

TEST_F(HullmodsTest, TypesCellsAndReportsBadRowsByTheirFileLine) {
    // The header " ID " has to match as id despite its spaces and capitals, and the quoted tags
    // cell holds a comma that must not split it.
    const HullmodParseResult result = parseText(
        "# a comment line\n"
        " ID ,Name,Tier,rarity,hidden,cost_frigate,tags\n"
        "plain, TRUE ,2.6,0.5,true,5,\"Shields, Codex_Unlockable\"\n"
        "# another comment\n"
        "bad_rarity,x,1,abc,,,\n"
        ",skipped,,,,,\n"
        "123,number id,,,,,\n"
        "TRUE,flag id,,,,,\n"
        "short\n");
    ASSERT_EQ(result.hullmods.size(), 2);
    const Hullmod& plain = result.hullmods[0];
    // A text cell keeps its spaces and stays text even when it reads like a flag.
    EXPECT_EQ(plain.name, QStringLiteral(" TRUE "));
    // A whole-number column rounds: 2.6 becomes 3, where cutting off the fraction would give 2.
    EXPECT_EQ(plain.tier, 3);
    EXPECT_EQ(plain.rarity, 0.5);
    EXPECT_EQ(plain.hidden, true);
    EXPECT_EQ(plain.costFrigate, 5);
    EXPECT_EQ(plain.costDest, std::nullopt);
    EXPECT_EQ(plain.tagsAsSet(), (QSet<QString>{QStringLiteral("shields"), QStringLiteral("codex_unlockable")}));
    EXPECT_TRUE(plain.uiTagsAsSet().isEmpty());
    EXPECT_EQ(plain.csvFile, path(QStringLiteral("src/data/hullmods/hull_mods.csv")));
    EXPECT_EQ(plain.modVariant(), std::nullopt);
    // A row with fewer cells than the header is still accepted.
    EXPECT_EQ(result.hullmods[1].id, QStringLiteral("short"));

    ASSERT_EQ(result.errors.size(), 3) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("[Src] Row 5: "))) << result.errors[0].toStdString();
    EXPECT_TRUE(result.errors[0].contains(QStringLiteral("rarity")));
    EXPECT_TRUE(result.errors[1].startsWith(QStringLiteral("[Src] Row 7: ")));
    EXPECT_TRUE(result.errors[2].startsWith(QStringLiteral("[Src] Row 8: ")));
    EXPECT_TRUE(result.infos.isEmpty());
}

TEST_F(HullmodsTest, EmptyFilesAndMissingFiles) {
    // A file with nothing but comments has no header and is an error. A header without rows,
    // below, is a valid empty list.
    HullmodParseResult result = parseText("# only\n# comments\n");
    EXPECT_TRUE(result.hullmods.isEmpty());
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("[Src] Empty hullmods CSV file at ") + srcCsv()});

    result = parseText("id,name\n");
    EXPECT_TRUE(result.hullmods.isEmpty());
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_TRUE(result.infos.isEmpty());

    // A missing file is reported as an info, not an error, since a mod need not bring hull mods.
    ParseRecorder recorder(path(QStringLiteral("none")));
    result = parseHullmodsCsv(path(QStringLiteral("none")), std::nullopt, QStringLiteral("None"), recorder);
    EXPECT_TRUE(result.hullmods.isEmpty());
    EXPECT_EQ(result.infos, QStringList{QStringLiteral("[None] Hullmods CSV file not found at File: '%1'")
                                            .arg(path(QStringLiteral("none/data/hullmods/hull_mods.csv")))});
}

TEST_F(HullmodsTest, ThePayloadRoundTripsThroughTheCacheEncoding) {
    // Row b has empty cells apart from its id, so the round trip also covers unset values.
    const HullmodParseResult result = parseText("id,name,tags,uitags,cost_capital\na,A,\"x, Y\",Shields,8.0\nb,,,,\n");
    const HullmodsDomain domain;
    const QByteArray bytes = domain.encodePayload(HullmodsCachePayload{result.hullmods});
    const Json stored = decodeMsgpack(bytes);
    ASSERT_EQ(stored["hullmods"].size(), 2u);
    // The tag sets are stored as lower-case arrays beside the original cells: "x, Y" becomes x and
    // y.
    EXPECT_EQ(stored["hullmods"][0]["tagsasset"], Json::parse(R"(["x", "y"])"));
    EXPECT_EQ(stored["hullmods"][0]["uitagsasset"], Json::parse(R"(["shields"])"));
    EXPECT_TRUE(stored["hullmods"][0]["modvariant"].is_null());
    EXPECT_EQ(stored["hullmods"][0]["cost_capital"], 8);
    HullmodsCachePayload decoded = domain.decodePayload(bytes);
    // Both sides get the same absent mod variant before the lists are compared, so the comparison
    // covers the remaining fields.
    for (Hullmod& hullmod : decoded.hullmods) hullmod.setModVariant(std::nullopt);
    EXPECT_EQ(decoded.hullmods, result.hullmods);
}

TEST_F(HullmodsTest, CsvOfTheListQuotesAndNeutralizesCells) {
    // An empty list gives an empty string, not a lone header line.
    EXPECT_EQ(hullmodsAsCsv({}), QString());
    const HullmodParseResult result = parseText("id,name,tags\ncore_mod,\"=SUM(A1), now\",\"b, a\"\n");
    const QString csv = hullmodsAsCsv(result.hullmods);
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // Two parts for one hull mod mean that no line break follows the last row.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("id,name,tier,rarity,tech/manufacturer,tags,uitags,base value,unlocked,hidden,"
                                       "hiddeneverywhere,cost_frigate,cost_dest,cost_cruiser,cost_capital,script,desc,"
                                       "short,smoddesc,sprite,modvariant,csvfile,tagsasset,uitagsasset"));
    // The leading apostrophe keeps a spreadsheet from running a cell that starts with = as a
    // formula. The quotes are needed because of the comma in the cell.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("core_mod,\"'=SUM(A1), now\",,,,\"b, a\",,,,,,,,,,,,,,,,")))
        << lines[1].toStdString();
    // The core's hull mod has no mod: an empty "modvariant" cell before the file.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",,") + path(QStringLiteral("src/data/hullmods/hull_mods.csv")) +
                                  QStringLiteral(",\"[a, b]\",[]")))
        << lines[1].toStdString();
}

TEST_F(HullmodsTest, TheFirstSourceInLoadOrderKeepsAnId) {
    // The id shared occurs in the core and in both mods, so the three sources compete for it,
    // while core_only shows that the core's other rows survive.
    writeFile(QStringLiteral("game/starsector-core/data/hullmods/hull_mods.csv"),
              "id,name\nshared,Core\ncore_only,C\n");
    for (const char* mod : {"Alpha", "Beta"}) {
        const QByteArray id = QByteArray(mod).toLower();
        writeFile(QStringLiteral("game/mods/%1/mod_info.json").arg(QLatin1String(mod)), descriptor(id, "1.0", "0.97a"));
        writeFile(QStringLiteral("game/mods/%1/data/hullmods/hull_mods.csv").arg(QLatin1String(mod)),
                  "id,name\nshared," + QByteArray(mod) + "\n");
    }
    // Beta is named first on purpose: Alpha must still win, so the order of this list does not
    // decide. Alpha also beats the core, and the three shared rows collapse into one.
    const QList<Hullmod> list = builtHullmods({QStringLiteral("Beta"), QStringLiteral("Alpha")});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(findHullmod(list, QStringLiteral("shared"))->name, QStringLiteral("Alpha"));
    EXPECT_EQ(findHullmod(list, QStringLiteral("shared"))->modVariant()->modInfo.id, QStringLiteral("alpha"));
    EXPECT_EQ(findHullmod(list, QStringLiteral("core_only"))->modVariant(), std::nullopt);
}

TEST_F(HullmodsTest, ReadsTheRealModsAndParsesACacheEntryOfAnotherSchemaAgain) {
    const QList<Hullmod> list = builtHullmods(fixtureMods);
    QMap<QString, int> perMod;
    for (const Hullmod& hullmod : list) {
        if (hullmod.modVariant()) ++perMod[hullmod.modVariant()->modInfo.id];
    }
    EXPECT_EQ(perMod.value(QStringLiteral("vic")), 43);
    EXPECT_EQ(perMod.value(QStringLiteral("MagicLib")), 3);
    const Hullmod* laidlaw = findHullmod(list, QStringLiteral("vic_dynamicshields"));
    ASSERT_NE(laidlaw, nullptr);
    EXPECT_EQ(laidlaw->name, QStringLiteral("Laidlaw Tech"));
    EXPECT_EQ(laidlaw->hidden, true);
    EXPECT_EQ(laidlaw->uiTags, QStringLiteral("Shields"));
    // A cost of 0 is a real value and must not turn into an unset one.
    EXPECT_EQ(laidlaw->costFrigate, 0);
    EXPECT_EQ(laidlaw->costCapital, 0);
    EXPECT_NE(findHullmod(list, QStringLiteral("nex_fast_repair")), nullptr);
    // The file's "uiTags" and "hiddenEverywhere" headers match in any case.
    EXPECT_EQ(findHullmod(list, QStringLiteral("ML_skinSwap"))->hiddenEverywhere, true);
    EXPECT_EQ(findHullmod(list, QStringLiteral("vic_dynamicshields"))->uiTagsAsSet(),
              QSet<QString>{QStringLiteral("shields")});

    // The next start reads the cache; an entry of schema 1 counts as missing.
    CachedVariantStore store(QStringLiteral("hullmods"), Constants::viewerCacheDirPath());
    // The stale entry is written with the current encoding, so it is the schema number 1 that has
    // to rule it out. Waiting for the write makes sure the entry is there before the restart.
    Hullmod stale = Hullmod::fromMap(Json::parse(R"({"id": "stale_from_old_cache"})"));
    store.writeVanilla(QStringLiteral("0.97a"), HullmodsDomain().encodePayload(HullmodsCachePayload{{stale}}), 1)
        .waitForFinished();
    // The core now has a row to find. If the stale entry were accepted, fresh_core would be
    // missing from the second list.
    writeFile(QStringLiteral("game/starsector-core/data/hullmods/hull_mods.csv"), "id,name\nfresh_core,F\n");
    restart();
    // The count has to go back to 0 along with the log. Otherwise the first new summary line would
    // not exceed the old count and the wait would not end on it.
    summariesSeen = 0;
    log.clear();
    const QList<Hullmod> again = builtHullmods(fixtureMods);
    EXPECT_EQ(findHullmod(again, QStringLiteral("stale_from_old_cache")), nullptr);
    EXPECT_NE(findHullmod(again, QStringLiteral("fresh_core")), nullptr);
    // The extra entry is fresh_core, so the hull mods that came from the cached mods are all still
    // there.
    EXPECT_EQ(again.size(), list.size() + 1);
    // Only the core was parsed again.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("skipped 4 unchanged, refreshed 1 variants")), 1);
}
