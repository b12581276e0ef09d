/*
 * Checks the step from faction JSON to a finished Faction, using records made in memory instead of
 * a build. Single values come first, with their fallbacks and the kinds that fail; the merge tests
 * then combine file records along an ordered list of sources and look at who added a faction, who
 * changed it and which image is found. The helpers for records and for sources both take the id
 * from the variant's zuliId, which ties a file to its source.
 */
#include "faction_viewer/faction_manager.h"

#include "starsector_json/starsector_json_reader.h"
#include "models/models_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

Json recordJson(const char* text) { return parseStarsectorJson(QString::fromUtf8(text)); }

// The merge key is fixed to "key", which is the value seen below wherever a faction falls back to
// its key.
Faction builtFaction(const char* text) {
    return buildFactionFromJson(QStringLiteral("key"), recordJson(text), {}, {}, {});
}

ModVariant recordVariantIn(const QString& folder, const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modFolder = folder;
    return variant;
}

MergeSource recordModSource(const ModVariant& variant) {
    return MergeSource{variant.zuliId(), *variant.modInfo.name, variant, false};
}

// No variant means a core file: it is named Vanilla and has no sourceZuliId. The registers flag
// tells a file that adds a faction from one that patches it.
FactionFileData recordFileOf(const QString& key, const std::optional<ModVariant>& variant, bool registers,
                             const char* text) {
    FactionFileData file;
    file.mergeKey = key;
    file.sourceName = variant ? *variant->modInfo.name : QStringLiteral("Vanilla");
    if (variant) file.sourceZuliId = variant->zuliId();
    file.registersFaction = registers;
    file.json = recordJson(text);
    return file;
}

const Faction* recordNamed(const QList<Faction>& factions, const QString& key) {
    for (const Faction& faction : factions) {
        if (faction.mergeKey == key) return &faction;
    }
    return nullptr;
}

}  // namespace

TEST(FactionValues, NumbersTextsAndColoursReadAsTheGameReadsThem) {
    // The value is JSON text pasted in as it stands, so a string case brings its own quotes.
    struct Doctrine {
        const char* value;
        qint64 aggression;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Text is read as a number first,
    // so "3.5" gives 4 and "2f" gives 2; text without a number and true both give 0.
    for (const Doctrine& test : QList<Doctrine>{
             {"\"3.5\"", 4}, {"\"2f\"", 2}, {"\"x\"", 0}, {"2.5", 3}, {"-2.5", -3}, {"7", 7}, {"true", 0}}) {
        const QString text =
            QStringLiteral("{\"factionDoctrine\": {\"aggression\": %1}}").arg(QLatin1String(test.value));
        const Faction faction = buildFactionFromJson(QStringLiteral("k"), parseStarsectorJson(text), {}, {}, {});
        ASSERT_TRUE(faction.doctrine);
        EXPECT_EQ(faction.doctrine->aggression, test.aggression) << test.value;
        // A key missing from a doctrine that is there counts as 0.
        EXPECT_EQ(faction.doctrine->warships, 0);
    }
    struct Colour {
        const char* json;
        QColor colour;
    };
    // An absent colour and one that is no list give opaque white, three numbers get alpha 255, and
    // a list of two gives an opaque grey. Channels wrap at 256: 257 becomes 257 - 256 = 1.
    for (const Colour& test : QList<Colour>{{"{}", QColor(255, 255, 255, 255)},
                                            {"{\"color\": [1, 2, 3]}", QColor(1, 2, 3, 255)},
                                            {"{\"color\": [1, 2]}", QColor::fromRgba(0xFF9E9E9E)},
                                            {"{\"color\": [257, 2, 3, 128]}", QColor(1, 2, 3, 128)},
                                            {"{\"color\": \"red\"}", QColor(255, 255, 255, 255)}}) {
        EXPECT_EQ(builtFaction(test.json).factionColor(), test.colour) << test.json;
    }
    // Outer blanks and letter case are ignored in text, but a number is no boolean: 1 gives no
    // value, not false.
    EXPECT_EQ(faction_values::gameBoolean(recordJson("{\"v\": \" TRUE \"}")["v"]), true);
    EXPECT_EQ(faction_values::gameBoolean(recordJson("{\"v\": 1}")["v"]), std::nullopt);
}

TEST(FactionRecord, NamesListsAndKindsOfValues) {
    // An empty id counts as missing and takes the merge key, and so does the absent displayName.
    const Faction noId = builtFaction("{\"id\": \"\"}");
    EXPECT_EQ(noId.id, QStringLiteral("key"));
    EXPECT_EQ(noId.displayName, QStringLiteral("key"));
    EXPECT_TRUE(noId.showInIntelTab);
    // Unlike an absent name, an empty one stays empty.
    EXPECT_EQ(builtFaction("{\"id\": \"x\", \"displayName\": \"\"}").displayName, QString());
    EXPECT_EQ(builtFaction("{\"displayNameWithArticle\": \"the tri_tachyon corp\"}").displayNameBest(),
              QStringLiteral("The Tri Tachyon Corp"));
    EXPECT_EQ(builtFaction("{\"displayName\": \"Short\", \"displayNameLong\": \"Long\"}").displayNameBest(),
              QStringLiteral("Long"));
    const Faction full = builtFaction(R"({"showInIntelTab": "false", "shipNamePrefix": 12,
        "knownShips": {"hulls": ["a", 3, "b"], "tags": ["t"]}, "priorityShips": {"tags": "notalist"},
        "portraits": {"standard_male": ["m"], "standard_female": ["f1", "f2"]},
        "music": {"theme": 4}, "custom": {"offersCommissions": true}})");
    EXPECT_FALSE(full.showInIntelTab);
    EXPECT_EQ(full.shipNamePrefix, QStringLiteral("12"));
    // The number 3 is dropped from the list without failing the faction.
    EXPECT_EQ(full.knownShipIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(full.knownShipTags, QStringList{QStringLiteral("t")});
    // Text where a list belongs counts as an empty list here, while a list in place of the
    // knownShips object throws below.
    EXPECT_TRUE(full.priorityShipTags.isEmpty());
    EXPECT_EQ(full.femalePortraits.size(), 2);
    EXPECT_EQ(full.music->value(QStringLiteral("theme")), QStringLiteral("4"));
    EXPECT_EQ(full.customFlags["offersCommissions"], true);
    EXPECT_FALSE(full.doctrine);
    // A text key holding a number, an object key holding a list: the faction fails.
    EXPECT_THROW(builtFaction("{\"logo\": 5}"), HalyxException);
    EXPECT_THROW(builtFaction("{\"knownShips\": []}"), HalyxException);

    // The record's own mapping keeps the values and leaves the sources out.
    Faction withSources = full;
    // Sources go into the copy alone, so the equal maps below show that toMap leaves them out.
    withSources.sources = {FactionSource{QStringLiteral("Vanilla"), std::nullopt, true}};
    const Faction back = Faction::fromMap(withSources.toMap());
    EXPECT_EQ(back.toMap(), full.toMap());
    EXPECT_TRUE(back.sources.isEmpty());
}

class FactionMergeTest : public TempFolderTest {};

TEST_F(FactionMergeTest, PatchesAddsAndFactionsOfSourcesOutsideTheSet) {
    const ModVariant adder =
        recordVariantIn(path(QStringLiteral("adder")), QStringLiteral("adder"), QStringLiteral("Adder"));
    const ModVariant patcher =
        recordVariantIn(path(QStringLiteral("patcher")), QStringLiteral("patcher"), QStringLiteral("Patcher"));
    // The patch of newbies stands before the file that adds it, and the core's pirates come last.
    // Who adds a faction must follow from the registers flag and not from this order.
    const QList<FactionFileData> files{
        recordFileOf(QStringLiteral("pirates"), patcher, false,
                     R"({"knownShips": {"hulls": ["p1"]}, "color": [1,2,3]})"),
        recordFileOf(QStringLiteral("newbies"), patcher, false, R"({"displayName": "Patched"})"),
        recordFileOf(QStringLiteral("newbies"), adder, true, R"({"id": "newbies", "displayName": "New"})"),
        recordFileOf(QStringLiteral("orphan"), patcher, false, R"({"id": "orphan"})"),
        recordFileOf(QStringLiteral("broken"), patcher, false, R"({"logo": 3})"),
        recordFileOf(QStringLiteral("pirates"), std::nullopt, true,
                     R"({"id": "pirates", "displayName": "Pirates", "knownShips": {"hulls": ["c1", "c2"]}})"),
    };
    // All sources: the patcher before the adder in load order, the core last.
    const QList<MergeSource> all{recordModSource(patcher), recordModSource(adder), MergeSource::vanilla()};
    // Must exist before the merge to catch its warning.
    LogRecorder log;
    const QList<Faction> merged = mergeFactionFiles(files, all);
    QStringList keys;
    for (const Faction& faction : merged) keys.append(faction.mergeKey);
    // In order of first appearance along the sources, each source in its files' order.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("pirates"), QStringLiteral("newbies"), QStringLiteral("orphan")}));
    // A number as logo makes this one faction fail; it is logged and left out while the others are
    // still built.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Building faction \"broken\" failed: ")), 1);

    const Faction* pirates = recordNamed(merged, QStringLiteral("pirates"));
    ASSERT_NE(pirates, nullptr);
    EXPECT_EQ(pirates->sourceNames(), QStringLiteral("Vanilla, Patcher"));
    EXPECT_EQ(pirates->addedBy()->name, QStringLiteral("Vanilla"));
    EXPECT_EQ(pirates->modifiedBy().size(), 1);
    EXPECT_FALSE(pirates->isModOnly());
    // The core's hulls come first and the patch is added after them, even though the core stands
    // last among the sources.
    EXPECT_EQ(pirates->knownShipIds, (QStringList{"c1", "c2", "p1"}));
    EXPECT_EQ(pirates->itemAttributions.value(QStringLiteral("knownShips.hulls")).value(QStringLiteral("p1")),
              QStringLiteral("Patcher"));
    EXPECT_EQ(pirates->sectionAttributions.value(QStringLiteral("knownShips.hulls")).last(),
              (SourceContribution{QStringLiteral("Patcher"), 1}));
    EXPECT_EQ(pirates->attributionTooltip(), QStringLiteral("Added by: Vanilla\nModified by: Patcher"));

    const Faction* newbies = recordNamed(merged, QStringLiteral("newbies"));
    ASSERT_NE(newbies, nullptr);
    // The patcher comes first in load order, yet the adder is named, because its record is the one
    // that registers the faction.
    EXPECT_EQ(newbies->addedBy()->name, QStringLiteral("Adder"));
    EXPECT_TRUE(newbies->isModOnly());
    EXPECT_EQ(recordNamed(merged, QStringLiteral("orphan"))->attributionTooltip(),
              QStringLiteral("Not added by any enabled mod. It may belong to a disabled mod.\nModified by: Patcher"));

    // Without the adder, the faction it adds is gone although the patcher still patches it.
    const QList<Faction> withoutAdder = mergeFactionFiles(files, {recordModSource(patcher), MergeSource::vanilla()});
    // The files still hold the adder's registering record for newbies, but its source is gone. No
    // record registers orphan, and that one is kept.
    EXPECT_EQ(recordNamed(withoutAdder, QStringLiteral("newbies")), nullptr);
    EXPECT_NE(recordNamed(withoutAdder, QStringLiteral("orphan")), nullptr);
    EXPECT_TRUE(mergeFactionFiles({}, all).isEmpty());
    // The mods' menus list the factions one of whose sources has the mod's exact name.
    QStringList adderFactions;
    for (const Faction& faction : factionsWithSourceNamed(merged, QStringLiteral("Adder"))) {
        adderFactions.append(faction.mergeKey);
    }
    EXPECT_EQ(adderFactions, QStringList{QStringLiteral("newbies")});
    // The comparison heeds letter case: adder is the mod's id here, not its name.
    EXPECT_TRUE(factionsWithSourceNamed(merged, QStringLiteral("adder")).isEmpty());
}

TEST_F(FactionMergeTest, ImagesAreFoundOnlyInsideTheirSourceFolderTheNewestFirst) {
    const QString core = path(QStringLiteral("core"));
    const ModVariant mod = recordVariantIn(path(QStringLiteral("mod")), QStringLiteral("m"), QStringLiteral("M"));
    writeFile(QStringLiteral("core/graphics/factions/flag.png"), "core");
    writeFile(QStringLiteral("core/graphics/factions/only_core.png"), "core");
    writeFile(QStringLiteral("mod/Graphics/Factions/FLAG.png"), "mod");
    writeFile(QStringLiteral("outside.png"), "outside");
    // ASSERT matters here: had the link not been made, the linked.png case below would pass merely
    // because no file was there.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.png")), path(QStringLiteral("mod/linked.png"))));
    Faction faction;
    // The search runs from the end of this list to its start, so the mod's copy is tried before
    // the core's.
    faction.sources = {FactionSource{QStringLiteral("Vanilla"), std::nullopt, true},
                       FactionSource{QStringLiteral("M"), mod, false}};
    // The mod's copy wins, found in another letter case.
    EXPECT_EQ(faction.resolveImageFile(QStringLiteral("graphics/factions/flag.png"), core),
              path(QStringLiteral("mod/Graphics/Factions/FLAG.png")));
    // Backslashes count as separators. The mod has no such file, so the search goes on to the
    // core.
    EXPECT_EQ(faction.resolveImageFile(QStringLiteral("graphics\\factions\\only_core.png"), core),
              path(QStringLiteral("core/graphics/factions/only_core.png")));
    // Nothing outside a source's folder: "..", an absolute path, a link leading out.
    for (const QString& outside : {QStringLiteral("../outside.png"), QStringLiteral("graphics/../../outside.png"),
                                   path(QStringLiteral("outside.png")), QStringLiteral("linked.png")}) {
        // outside.png exists, so these cases cannot pass through a missing file. For example,
        // graphics/../../outside.png under mod climbs two levels from mod/graphics and lands on
        // it.
        EXPECT_EQ(faction.resolveImageFile(outside, core), std::nullopt) << outside.toStdString();
    }
    EXPECT_EQ(faction.resolveImageFile(std::nullopt, core), std::nullopt);
    // Without a core folder the result is empty, although the mod's own copy is there.
    EXPECT_EQ(faction.resolveImageFile(QStringLiteral("graphics/factions/flag.png"), std::nullopt), std::nullopt);
}
