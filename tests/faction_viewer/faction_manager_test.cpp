/*
 * Checks how faction files of the core and of the fixture mods are read, kept over a restart and
 * merged into factions. A build publishes one record per file; mergeFactionFiles then joins those
 * records along a given list of sources, so one build can be merged for several sets of mods.
 * built() ends its wait on a log line counted against summariesSeen, so a test that clears the log
 * must set that count back to 0 before it builds again.
 */
#include "faction_viewer/faction_manager.h"

#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "fighter_viewer/wings_manager.h"
#include "halyx/state/ordered_sources.h"
#include "viewer_cache/viewer_cache_test_support.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The core is small: player, listed by path, and pirates, listed by a bare upper-case name.
// Expected totals and sources below rest on these two files together with the fixture mods.
class FactionListTest : public ViewerCacheFixture {
protected:
    void SetUp() override {
        ViewerCacheFixture::SetUp();
        // A small core of our own.
        writeFile(QStringLiteral("game/starsector-core/data/world/factions/factions.csv"),
                  "faction\ndata/world/factions/player.faction\nPIRATES\n");
        writeFile(QStringLiteral("game/starsector-core/data/world/factions/player.faction"),
                  R"({"id": "player", "displayName": "Player", "color": [170, 222, 255],
                      "portraits": {"standard_male": ["graphics/portraits/core_male.png"]}})");
        writeFile(QStringLiteral("game/starsector-core/data/world/factions/pirates.faction"),
                  R"({"id": "pirates", "displayName": "Pirates", "knownShips": {"hulls": ["kite"]}})");
    }

    QList<FactionFileData> built(const QStringList& mods) {
        setInputs(readyInputs(mods));
        container->read(files);
        EXPECT_TRUE(runUntil([&] { return summaries() > summariesSeen; }));
        summariesSeen = summaries();
        const QList<FactionFileData>* list = container->read(files).valueOrNull();
        return list ? *list : QList<FactionFileData>{};
    }
    int summaries() const { return log.count(LogLevel::info, QStringLiteral("(factions).")); }
    // Returns a pointer into the list passed in, so that list must outlive it; null when no
    // faction has exactly this key.
    static const Faction* named(const QList<Faction>& factions, const QString& key) {
        for (const Faction& faction : factions) {
            if (faction.mergeKey == key) return &faction;
        }
        return nullptr;
    }
    // The sources of the fixture mods with only these enabled.
    OrderedSources enabledSources(const QStringList& enabledIds) const {
        QStringList folders;
        for (const QString& name : fixtureMods) folders.append(modFolder(name));
        // The fixture mods are read whether enabled or not; enabledIds then decides which of them
        // become sources.
        const QList<ModVariant> variants = waitForTask(readModVariantsInFolders(folders, coreFolder));
        return computeOrderedSources(getModsFromVariants(variants, enabledIds), true, nullptr);
    }

    int summariesSeen = 0;
    FactionListProvider files{QStringLiteral("factions"),
                              [this] { return std::make_unique<FactionListNotifier>(watchInputs); }};
};

}  // namespace

TEST_F(FactionListTest, TheCoreAndTheFixtureModsMergeIntoFactionsWithTheirSources) {
    const QList<FactionFileData> list = built(fixtureMods);
    const OrderedSources sources = sourcesOf(fixtureMods);
    const QList<Faction> factions = mergeFactionFiles(list, *sources);

    const Faction* vic = named(factions, QStringLiteral("vic"));
    ASSERT_NE(vic, nullptr);
    EXPECT_EQ(vic->displayNameBest(), QStringLiteral("Volkov Industrial Conglomerate"));
    EXPECT_EQ(vic->color, (QList<qint64>{238, 158, 0, 255}));
    EXPECT_EQ(vic->shipNamePrefix, QStringLiteral("ASCV"));
    ASSERT_TRUE(vic->doctrine);
    const FactionDoctrine& d = *vic->doctrine;
    EXPECT_EQ((QList<qint64>{d.warships, d.carriers, d.phaseShips, d.officerQuality, d.shipQuality, d.numShips,
                             d.shipSize, d.aggression}),
              (QList<qint64>{4, 2, 1, 2, 3, 2, 4, 4}));
    // These totals come from the fixture mods' files and change with them.
    EXPECT_EQ(vic->knownShipIds.size(), 22);
    EXPECT_EQ(vic->knownWeaponIds.size(), 32);
    EXPECT_EQ(vic->knownHullModIds.size(), 35);
    EXPECT_EQ(vic->malePortraits.size(), 9);
    EXPECT_EQ(vic->femalePortraits.size(), 12);
    EXPECT_EQ(vic->addedBy()->name, QStringLiteral("VIC"));
    EXPECT_EQ(vic->resolveImageFile(vic->logo, coreFolder),
              modFolder(QStringLiteral("VIC")) + QStringLiteral("/graphics/factions/vic_flag.png"));

    const Faction* player = named(factions, QStringLiteral("player"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->sourceNames(), QStringLiteral("Vanilla, Nexerelin, VIC"));
    EXPECT_EQ(player->addedBy()->name, QStringLiteral("Vanilla"));
    // Attribution is kept per item under the path of its list: here from portrait file to source
    // name.
    const QHash<QString, QString> males = player->itemAttributions.value(QStringLiteral("portraits.standard_male"));
    EXPECT_EQ(males.value(QStringLiteral("graphics/portraits/vic_dude1.jpg")), QStringLiteral("VIC"));
    EXPECT_EQ(males.value(QStringLiteral("graphics/portraits/core_male.png")), QStringLiteral("Vanilla"));
    int byVic = 0;
    for (const QString& source : males) byVic += source == QLatin1String("VIC") ? 1 : 0;
    EXPECT_EQ(byVic, 9);

    // Nexerelin's factions.csv names two files by their game paths (commented rows do not count).
    QStringList nexAdds;
    for (const FactionFileData& file : list) {
        // The flag sets files that add a faction apart from patches: Nexerelin also has a file for
        // player, which must stay out of this list.
        if (file.sourceName == QLatin1String("Nexerelin") && file.registersFaction) nexAdds.append(file.mergeKey);
    }
    // Sorted so that the order in which the files were read does not matter.
    nexAdds.sort();
    EXPECT_EQ(nexAdds, (QStringList{QStringLiteral("nex_derelict"), QStringLiteral("nex_temp")}));
    EXPECT_FALSE(named(factions, QStringLiteral("nex_derelict"))->showInIntelTab);
    EXPECT_FALSE(named(factions, QStringLiteral("nex_temp"))->showInIntelTab);
    // A patch of a faction the small core lacks: added by nobody.
    const Faction* remnants = named(factions, QStringLiteral("remnants"));
    ASSERT_NE(remnants, nullptr);
    // No source registers remnants, so addedBy is empty; with no core file among its sources it
    // still counts as mod only.
    EXPECT_FALSE(remnants->addedBy());
    EXPECT_TRUE(remnants->isModOnly());

    // Only enabled mods, VIC disabled: "vic" is gone and "player" keeps the core and Nexerelin.
    const OrderedSources withoutVic = enabledSources({QStringLiteral("nexerelin"), QStringLiteral("lw_lazylib")});
    // The same records are merged again with fewer sources: VIC's files are still in the list and
    // drop out because their source is missing.
    const QList<Faction> enabledOnly = mergeFactionFiles(list, *withoutVic);
    EXPECT_EQ(named(enabledOnly, QStringLiteral("vic")), nullptr);
    ASSERT_NE(named(enabledOnly, QStringLiteral("player")), nullptr);
    EXPECT_EQ(named(enabledOnly, QStringLiteral("player"))->sourceNames(), QStringLiteral("Vanilla, Nexerelin"));

    // VIC's own role table: one small phase ship, its weight times VIC's hull frequency.
    const MergedShipRoles roles = readMergedShipRoles(*sources, coreFolder);
    ParseRecorder recorder(modFolder(QStringLiteral("VIC")));
    // One ship is enough here: the role names a variant, the variant map leads to its hull id, and
    // the hull id to the ship.
    auto ships = std::make_shared<ShipsByHullId>();
    Ship nybbas;
    nybbas.id = QStringLiteral("vic_nybbas");
    ships->insert(nybbas.id, nybbas);
    const SpawnWeightContext spawn(std::make_shared<const MergedShipRoles>(roles),
                                   buildVariantHullIdMap(modFolder(QStringLiteral("VIC")), recorder), ships);
    const RoleWeightResult phase = computeRoleWeights(spawn, *vic, QStringLiteral("phaseSmall"));
    ASSERT_EQ(phase.entries.size(), 1);
    EXPECT_EQ(phase.entries[0].variantId, QStringLiteral("vic_nybbas_tachlance"));
    // The weight is a product of doubles, so the comparison allows for rounding in the last
    // places.
    EXPECT_DOUBLE_EQ(phase.entries[0].weight, 0.25);
    EXPECT_EQ(phase.entries[0].attribution, QStringLiteral("VIC"));
    EXPECT_TRUE(phase.entries[0].isPriority);
}

TEST_F(FactionListTest, ASecondBuildReadsNoFileAndAChangedFileIsReadAlone) {
    const QList<FactionFileData> first = built(fixtureMods);
    ASSERT_FALSE(first.isEmpty());
    restart();
    // Clearing the log and resetting the count go together: with 1 kept from the first build, the
    // one new summary would give 1 > 1 and the wait would not be met.
    log.clear();
    summariesSeen = 0;
    const QList<FactionFileData> again = built(fixtureMods);
    // Equality covers the records and their order, so kept records must come back just as they
    // were parsed.
    EXPECT_EQ(again, first);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("refreshed 0 variants")), 1)
        << log.entries().back().message.toStdString();

    // A changed faction file: its source alone is parsed again.
    restart();
    log.clear();
    summariesSeen = 0;
    const QString vicFile = modFolder(QStringLiteral("VIC")) + QStringLiteral("/data/world/factions/vic.faction");
    QByteArray text = readAllBytes(vicFile);
    QFile::remove(vicFile);
    // The new prefix has as many letters as the old, so the file keeps its length and the change
    // cannot be seen from the size. The quotes limit the replacement to the whole value.
    writeFile(QStringLiteral("game/mods/VIC/data/world/factions/vic.faction"), text.replace("\"ASCV\"", "\"NEWP\""));
    const QList<FactionFileData> changed = built(fixtureMods);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("refreshed 1 variants")), 1)
        << log.entries().back().message.toStdString();
    const QList<Faction> factions = mergeFactionFiles(changed, *sourcesOf(fixtureMods));
    EXPECT_EQ(named(factions, QStringLiteral("vic"))->shipNamePrefix, QStringLiteral("NEWP"));
}

TEST_F(FactionListTest, ATouchedFactionFileHasItsSourceParsedAgainAlone) {
    const QList<FactionFileData> first = built(fixtureMods);
    ASSERT_FALSE(first.isEmpty());
    // The same bytes, a newer time: the source is read again, and nothing else is.
    restart();
    log.clear();
    summariesSeen = 0;
    const QString vicFile = modFolder(QStringLiteral("VIC")) + QStringLiteral("/data/world/factions/vic.faction");
    QFile touched(vicFile);
    // ReadWrite opens without emptying the file, which WriteOnly by itself would do, and
    // setFileTime needs the file open.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // A minute ahead, so the time differs even where the file system stores times coarsely.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    const QList<FactionFileData> again = built(fixtureMods);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("refreshed 1 variants")), 1)
        << log.entries().back().message.toStdString();
    EXPECT_EQ(again, first);
}

TEST_F(FactionListTest, UnchangedInputsGiveTheVerySameMergedList) {
    built(fixtureMods);
    // Holds the mod list that the sources depend on; merged then joins those sources with the
    // files provider.
    StateProvider<QList<Mod>> mods{QStringLiteral("mods"), QList<Mod>{}};
    const OrderedSourcesProviderFamily sources(mods);
    const MergedFactionListProviderFamily merged(files, sources);
    // No mods: the core's own factions.
    const FactionList first = container->read(merged(false));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 2);
    // Compares addresses, not contents: a second merge with equal factions would fail here.
    EXPECT_EQ(container->read(merged(false)).get(), first.get());
    // Sets an equal, empty list. The sources come out unchanged, so the merged list must not be
    // built anew.
    container->notifier(mods).set(QList<Mod>{});
    EXPECT_EQ(container->read(merged(false)).get(), first.get());
}
