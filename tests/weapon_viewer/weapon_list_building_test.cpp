/*
 * Builds weapon lists out of small folders, and out of two copied mods, and checks how rows,
 * ".wpn" files, missile files and images are joined. Each source folder is scanned into a payload
 * with packed raw data. buildWeapons then takes the payloads, the sources and a resolver that
 * finds images. The sources stand in order of precedence, mods before the core, and the payloads
 * and roots are gathered in that same order. Problems surface as field errors on a weapon or as
 * log messages, so a LogRecorder has to exist before the build it listens to.
 */
#include "weapon_viewer/weapon_list_building.h"

#include "compression/squeeze.h"
#include "models/models_test_support.h"
#include "support/test_support.h"
#include "utils/store/msgpack.h"
#include "viewer_cache/graphics_index.h"
#include "weapon_viewer/weapon_source_parsing.h"

#include <QDir>

#include <thread>

#include <gtest/gtest.h>

namespace {

// Sources written as folders and read by the real scan, as the viewer cache would.
class WeaponListBuildingTest : public TempFolderTest {
protected:
    // The given name serves as both mod id and mod name, so tests can look a mod up by it. The
    // source's key comes from zuliId instead, and some log messages show that key and not the
    // name.
    MergeSource modSource(const QString& name, const QString& folder) {
        ModVariant variant;
        variant.modInfo.id = name;
        variant.modInfo.name = name;
        variant.modFolder = folder;
        return MergeSource{variant.zuliId(), name, variant, false};
    }
    MergeSource modSource(const QString& name) { return modSource(name, path(name)); }
    static QString rootOf(const MergeSource& source, const QString& core) {
        // A source without a mod variant stands for the core, whose folder is passed in
        // separately.
        return source.modVariant ? source.modVariant->modFolder : core;
    }
    QList<Weapon> build(const QList<MergeSource>& sources, const QString& core) {
        QList<WeaponsCachePayload> payloads;
        QList<GameFileSource> roots;
        // One pass over the sources keeps payloads and roots in the same order. A source whose
        // scan yields no payload adds no weapons but still adds its root, so its images can serve
        // other sources. Without a graphics index the root goes in with an empty list of images.
        for (const MergeSource& source : sources) {
            const QString root = rootOf(source, core);
            ParseRecorder recorder(root);
            WeaponScanResult scanned = scanWeaponsFolder(root, source.key, source.name, recorder);
            scanErrors.append(scanned.errors);
            if (scanned.payload) payloads.append(*scanned.payload);
            const auto images = indexGraphicsFolder(root, source.key);
            roots.append(GameFileSource::withImageFiles(root, images ? images->imageFiles() : QStringList()));
        }
        GameFileResolver resolver(roots);
        return buildWeapons(payloads, sources, resolver);
    }
    QList<Weapon> build(const QList<MergeSource>& sources) { return build(sources, path("core")); }
    // The result points into the given list, so the list has to outlive it and stay unchanged. It
    // is null when no weapon has the id, which the tests use to show that a weapon was dropped.
    static const Weapon* byId(const QList<Weapon>& weapons, const QString& id) {
        for (const Weapon& weapon : weapons) {
            if (weapon.id == id) return &weapon;
        }
        return nullptr;
    }

    void writeCore() {
        // Each row covers one case: core_gun has full data, bare has no ".wpn", and wordy has a
        // word for its range. rack has the hint and the image for loaded missiles, while launcher
        // has neither. broken has a number as its projectile id. Six rows therefore give five
        // weapons.
        writeFile("core/data/weapons/weapon_data.csv",
                  "name,id,type,range,damage/shot,turretSprite\n"
                  "Core Gun,core_gun,KINETIC,700,50,graphics/row.png\n"
                  "Bare,bare,HIGH_EXPLOSIVE,400,10,\n"
                  "Wordy,wordy,ENERGY,far,10,\n"
                  "Rack,rack,HIGH_EXPLOSIVE,1000,,\n"
                  "Launcher,launcher,HIGH_EXPLOSIVE,1000,,\n"
                  "Broken,broken,ENERGY,100,1,\n");
        writeFile("core/data/weapons/core_gun.wpn", R"({"id": "core_gun", "type": "BALLISTIC", "size": "SMALL",
            "damageType": "FRAGMENTATION", "turretSprite": "graphics/weapons/gun.png",
            "hardpointSprite": "graphics/weapons/missing.png"})");
        writeFile("core/data/weapons/wordy.wpn", R"({"id": "wordy", "type": "ENERGY"})");
        writeFile("core/data/weapons/rack.wpn", R"({"id": "rack", "type": "MISSILE", "projectileSpecId": "shared",
            "renderHints": ["render_loaded_missiles"]})");
        writeFile("core/data/weapons/launcher.wpn", R"({"id": "launcher", "type": "MISSILE",
            "projectileSpecId": "core_only"})");
        writeFile("core/data/weapons/broken.wpn", R"({"id": "broken", "projectileSpecId": 5})");
        writeFile("core/data/weapons/proj/shared.proj", R"({"id": "shared", "specClass": "missile",
            "missileType": "ROCKET", "sprite": "graphics/missiles/shared.png", "size": [4, 8], "center": [2, 4]})");
        writeFile("core/data/weapons/proj/core_only.proj", R"({"id": "core_only", "specClass": "missile",
            "missileType": "MIRV", "sprite": "graphics/missiles/missing.png", "behaviorSpec": {"damage": 5}})");
        // These files hold the word "png" and no picture. The tests compare paths, so it is enough
        // that the files exist. The two images called "missing.png" are left out on purpose of the
        // checks for absent sprites.
        writeFile("core/graphics/weapons/gun.png", "png");
        writeFile("core/graphics/missiles/shared.png", "png");
        writeFile("core/graphics/row.png", "png");
    }

    QStringList scanErrors;
};

TEST_F(WeaponListBuildingTest, MergesRowsWpnFilesAndMissiles) {
    writeCore();
    // The same missile id as in the core, but with other values in each field, so the checks on
    // rack can tell which of the two files was used.
    writeFile("modA/data/weapons/proj/shared.proj", R"({"id": "shared", "specClass": "missile",
        "missileType": "MIRV", "sprite": "graphics/missiles/mod.png", "size": [16, 32], "center": [8, 16],
        "behaviorSpec": {"damage": 25, "numShots": 3}, "engineSpec": {"acc": 100, "turnRate": 50}})");
    writeFile("modA/data/weapons/weapon_data.csv", "name,id\nMod Gun,mod_gun\n");
    writeFile("modA/graphics/missiles/mod.png", "png");
    const MergeSource mod = modSource("modA");
    LogRecorder log;
    const QList<Weapon> weapons = build({mod, MergeSource::vanilla()});

    QStringList ids;
    for (const Weapon& weapon : weapons) ids.append(weapon.id);
    // Weapons follow the order of the sources and then of the rows, so the mod's gun comes first.
    // broken, the last row, is absent.
    EXPECT_EQ(ids, (QStringList{"mod_gun", "core_gun", "bare", "wordy", "rack", "launcher"}));

    const Weapon* gun = byId(weapons, "core_gun");
    ASSERT_TRUE(gun);
    // The ".wpn" names its own damage type, which wins over KINETIC in the row. Its "type" is the
    // weapon type, whereas "type" in the CSV is a damage type.
    EXPECT_EQ(gun->damageType, "FRAGMENTATION");
    EXPECT_EQ(gun->weaponType, "BALLISTIC");
    // The row's own sprite column is dropped: images come from the resolver alone.
    EXPECT_EQ(gun->turretSprite, path("core/graphics/weapons/gun.png"));
    // The ".wpn" names an image that does not exist, so the field stays empty and does not keep a
    // path that leads nowhere.
    EXPECT_FALSE(gun->hardpointSprite);
    EXPECT_EQ(gun->wpnFile, path("core/data/weapons/core_gun.wpn"));
    EXPECT_EQ(gun->csvFile, path("core/data/weapons/weapon_data.csv"));
    ASSERT_EQ(gun->wpnFiles.size(), 1);
    EXPECT_EQ(gun->wpnFiles[0].file, path("core/data/weapons/core_gun.wpn"));
    EXPECT_EQ(gun->modVariant(), std::nullopt);

    // No ".wpn": listed without sprites, and the row's type is not taken as damage type.
    const Weapon* bare = byId(weapons, "bare");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->damageType);
    EXPECT_TRUE(bare->allSpriteFiles().isEmpty());
    EXPECT_FALSE(bare->wpnFile);
    EXPECT_TRUE(bare->wpnFiles.isEmpty());

    // A ".wpn" without its own damage type takes the row's type.
    const Weapon* wordy = byId(weapons, "wordy");
    ASSERT_TRUE(wordy);
    EXPECT_EQ(wordy->damageType, "ENERGY");
    // A cell that is not a number leaves its field empty and is noted under the column's name. The
    // weapon itself is kept.
    EXPECT_FALSE(wordy->range);
    EXPECT_EQ(wordy->fieldErrors.value("range"), "\"range\" is \"far\", which is not a number.");
    // The log has one summary with the number of bad cells, and the message names the cell by
    // source and weapon. Both counts are 1, so neither is repeated.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Reading weapon stats: 1 unusable cell")), 1);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("[Vanilla] \"wordy\": \"range\" is \"far\"")), 1);

    // The mod's missile data wins over the core's, loaded with its sprite.
    const Weapon* rack = byId(weapons, "rack");
    ASSERT_TRUE(rack);
    EXPECT_TRUE(rack->isMirv());
    // 25 damage times 3 shots from the mod's file. The core's file for this missile has neither
    // figure.
    EXPECT_EQ(rack->mirvTotalDamage(), 75.0);
    EXPECT_EQ(rack->missileAcceleration, 100.0);
    EXPECT_EQ(rack->loadedMissileSprite, path("modA/graphics/missiles/mod.png"));
    ASSERT_TRUE(rack->loadedMissileCenter);
    // The centre tells the files apart as well: the mod has 8 and 16, the core 2 and 4.
    EXPECT_EQ(*rack->loadedMissileCenter, (std::vector<double>{8, 16}));

    // Without the hint, or without the missile's image, nothing is loaded.
    const Weapon* launcher = byId(weapons, "launcher");
    ASSERT_TRUE(launcher);
    EXPECT_TRUE(launcher->isMirv());
    EXPECT_EQ(launcher->mirvDamage, 5.0);
    EXPECT_FALSE(launcher->loadedMissileSprite);

    // A projectile id that is no text fails its weapon, reported once.
    EXPECT_FALSE(byId(weapons, "broken"));
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Building weapons: 1 failure")), 1);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("[Vanilla] \"broken\": ")), 1);
}

TEST_F(WeaponListBuildingTest, LoadedMissilesNeedTheHintAndAnExistingImage) {
    writeCore();
    // The same rack without the mod. It now takes the core's missile, a ROCKET and not a MIRV,
    // with the core's image, which shows that the values in the test above came from the mod.
    const QList<Weapon> weapons = build({MergeSource::vanilla()});
    const Weapon* rack = byId(weapons, "rack");
    ASSERT_TRUE(rack);
    EXPECT_FALSE(rack->isMirv());
    EXPECT_EQ(rack->loadedMissileSprite, path("core/graphics/missiles/shared.png"));
    EXPECT_EQ(rack->missileType, "ROCKET");
}

TEST_F(WeaponListBuildingTest, ASourceWhoseRawDataWillNotDecodeIsSkipped) {
    writeCore();
    ParseRecorder recorder(path("core"));
    WeaponsCachePayload good = *scanWeaponsFolder(path("core"), "__vanilla__", "Vanilla", recorder).payload;
    const MergeSource mod = modSource("modA");
    // These bytes are not what a scan writes, so decoding fails for this source alone. It stands
    // first, which shows that the build goes on to the sources after it.
    WeaponsCachePayload bad{mod.key, std::nullopt, QByteArray("not msgpack")};
    // A resolver without roots finds no images. That is enough here, where only the number of
    // weapons and the messages count.
    GameFileResolver resolver({});
    LogRecorder log;
    const QList<Weapon> weapons = buildWeapons({bad, good}, {mod, MergeSource::vanilla()}, resolver);
    // The core's six rows less broken, the same five as in the other tests.
    EXPECT_EQ(weapons.size(), 5);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Skipping weapons from ") + mod.key +
                                               QStringLiteral(": raw data would not decode.")),
              1);
    EXPECT_TRUE(buildWeapons({}, {MergeSource::vanilla()}, resolver).isEmpty());
}

TEST_F(WeaponListBuildingTest, CsvHasTheFirstWeaponsKeysAndNeutralisedCells) {
    // One row with a name that starts like a formula, a negative number and a cell with a comma in
    // it: three cells that each need their own treatment on the way out.
    writeFile("core/data/weapons/weapon_data.csv", "name,id,range,tags\n=cmd(),gun,-5,\"a, b\"\n");
    const QList<Weapon> weapons = build({MergeSource::vanilla()});
    ASSERT_EQ(weapons.size(), 1);
    const QString csv = weaponsAsCsv(weapons);
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // The header, the single weapon, and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("name,id,tier,rarity,base value,range,")));
    // A weapon's lists of files have no column in the export.
    EXPECT_FALSE(lines[0].contains(QStringLiteral("wpnfiles")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("csvfiles")));
    // The name gets a leading apostrophe, so a spreadsheet takes it as text and not as a formula.
    // The range starts with a minus but is a number, so it is written as -5.0 without one. The
    // three empty cells between are tier, rarity and base value.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("'=cmd(),gun,,,,-5.0,"))) << lines[1].toStdString();
    // The comma inside the cell would split it in two, so the cell is quoted.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"a, b\"")));
    // No weapons give an empty text and not a header alone, since the keys are taken from the
    // first weapon.
    EXPECT_TRUE(weaponsAsCsv({}).isEmpty());
}

// The mods as players have them, over a small core of the game's own.
class WeaponRealDataTest : public WeaponListBuildingTest {
protected:
    void SetUp() override {
        copyTree(fixturePath("mods/VIC"), path("mods/VIC"));
        copyTree(fixturePath("mods/Nexerelin"), path("mods/Nexerelin"));
        writeFile("core/data/weapons/weapon_data.csv",
                  "name,id,type,damage/shot,ops\nLight Needler,lightneedler,KINETIC,50,10\n");
        writeFile("core/data/weapons/lightneedler.wpn",
                  R"({"id": "lightneedler", "type": "BALLISTIC", "size": "SMALL"})");
        // The sources have to be made after the copying and before the build, which scans the
        // folders at once. Each test then only reads the finished list. Nexerelin stands before
        // VIC, and the core comes last.
        vic = modSource("VIC", path("mods/VIC"));
        nex = modSource("Nexerelin", path("mods/Nexerelin"));
        weapons = build({nex, vic, MergeSource::vanilla()});
    }
    MergeSource vic;
    MergeSource nex;
    QList<Weapon> weapons;
};

TEST_F(WeaponRealDataTest, EveryVicRowGivesAWeapon) {
    int fromVic = 0;
    for (const Weapon& weapon : weapons) {
        // The id compared here is the name given to modSource, not an id read from the mod's own
        // files.
        if (weapon.modVariant() && weapon.modVariant()->modInfo.id == QLatin1String("VIC")) ++fromVic;
    }
    EXPECT_EQ(fromVic, 216);
    EXPECT_TRUE(byId(weapons, "lightneedler"));
    // VIC's rows without a name still give weapons.
    int unnamed = 0;
    // Counted over all the sources, hence a lower bound and not an exact number.
    for (const Weapon& weapon : weapons) {
        if (!weapon.name) ++unnamed;
    }
    EXPECT_GE(unnamed, 12);
}

TEST_F(WeaponRealDataTest, TheHatifRackIsAMirvWithLoadedMissiles) {
    const Weapon* hatif = byId(weapons, "vic_hatif_small");
    ASSERT_TRUE(hatif);
    EXPECT_TRUE(hatif->isMirv());
    EXPECT_TRUE(hatif->renderLoadedMissiles());
    EXPECT_EQ(hatif->loadedMissileSprite, path("mods/VIC/graphics/missiles/vic_hatif_missile.png"));
    // Both are optional, so they are tested together before being dereferenced below.
    ASSERT_TRUE(hatif->loadedMissileSize && hatif->loadedMissileCenter);
    EXPECT_EQ(*hatif->loadedMissileSize, (std::vector<double>{16, 32}));
    EXPECT_EQ(*hatif->loadedMissileCenter, (std::vector<double>{8, 16}));
    // The figures fit together: 6 shots of 10 damage make 60, and 60 over a refire delay of 3
    // gives 20. A missing figure is read as 0, so it fails the comparison instead of ending the
    // run.
    EXPECT_DOUBLE_EQ(hatif->effectiveDps().value_or(0), 20.0);
    EXPECT_DOUBLE_EQ(hatif->sustainedDps().value_or(0), 7.5);
    EXPECT_DOUBLE_EQ(hatif->refireDelay().value_or(0), 3.0);
    EXPECT_EQ(hatif->mirvDamage, 10.0);
    EXPECT_EQ(hatif->mirvNumShots, 6);
}

TEST_F(WeaponRealDataTest, ADecorativeWeaponWithAMissingImageKeepsNone) {
    const Weapon* deco = byId(weapons, "vic_kobal_deco_left");
    ASSERT_TRUE(deco);
    // The image is named but absent, so no path is kept. The weapon is still listed, only marked
    // as hidden.
    EXPECT_FALSE(deco->hardpointSprite);
    EXPECT_TRUE(deco->isHidden());
}

TEST_F(WeaponRealDataTest, TheAlicornFiguresAndItsHiddenTag) {
    const Weapon* alicorn = byId(weapons, "nex_alicorn");
    ASSERT_TRUE(alicorn);
    // The override does not replace the weapon type: both values are kept side by side.
    EXPECT_EQ(alicorn->weaponType, "BALLISTIC");
    EXPECT_EQ(alicorn->mountTypeOverride, "HYBRID");
    EXPECT_EQ(alicorn->size, "LARGE");
    EXPECT_FALSE(alicorn->ops);
    EXPECT_EQ(alicorn->damagePerShot, 10000.0);
    // 10000 damage over a refire delay of 10 gives 1000, and a flux of 800 against that gives 0.8
    // for each point of damage.
    EXPECT_DOUBLE_EQ(alicorn->effectiveDps().value_or(0), 1000.0);
    EXPECT_DOUBLE_EQ(alicorn->fluxPerSecond().value_or(0), 800.0);
    EXPECT_DOUBLE_EQ(alicorn->fluxPerDamage().value_or(0), 0.8);
    EXPECT_DOUBLE_EQ(alicorn->refireDelay().value_or(0), 10.0);
    // The tag by itself does not make the weapon hidden. Leaving such weapons out of view is a
    // matter for whoever shows the list.
    EXPECT_TRUE(alicorn->tagsAsSet().contains("codex_unlockable"));
    EXPECT_FALSE(alicorn->isHidden());
    EXPECT_EQ(alicorn->modVariant()->modInfo.id, "Nexerelin");
    EXPECT_EQ(alicorn->spriteLayers().size(), 2);
}

}  // namespace

namespace {

// The payload with a top-level key that is no text added: such raw data is decoded whole, so
// every row of it is read from its decoded form.
WeaponsCachePayload decodedWhole(const WeaponsCachePayload& payload) {
    // Unpacks the raw data, writes all its entries again and adds one with the integer 1 as key
    // and nil as value. What the rows hold stays the same, so differences in the built weapons can
    // only come from the way of reading.
    const Json raw = decodeMsgpack(unsqueeze(payload.rawData));
    MsgpackWriter writer;
    // MessagePack states the number of entries up front, so the extra one has to be counted here.
    // With 3 entries the header says 4, and a wrong number would make the data unreadable.
    writer.mapHeader(raw.size() + 1);
    for (const auto& [key, value] : raw.items()) {
        writer.string(std::string_view(key));
        writer.value(value);
    }
    writer.integer(1);
    writer.nil();
    // A copy, so that the other fields of the payload stay equal and the caller's payload is not
    // changed.
    WeaponsCachePayload whole = payload;
    whole.rawData = squeeze(writer.take());
    return whole;
}

// The payload with one more row, of a form no scan writes.
WeaponsCachePayload withRow(const WeaponsCachePayload& payload, const Json& row) {
    // The row goes in after those already there, so repeated calls add up. The data is unpacked
    // and packed again, because a payload holds its rows only in packed form.
    WeaponsRawData raw = decodeWeaponsRawData(unsqueeze(payload.rawData));
    raw.rows.append(row);
    WeaponsCachePayload changed = payload;
    changed.rawData = squeeze(encodeWeaponsRawData(raw));
    return changed;
}

}  // namespace

// Rows read straight from the cached MessagePack give exactly the weapons, problems and
// messages their decoded forms give.
TEST_F(WeaponListBuildingTest, RowsReadStraightGiveTheWeaponsOfTheDecodedRows) {
    writeCore();
    // "range" is there twice, and the last column counts: the row of plain has 500 and 600 and
    // must give 600. The id plain also comes twice, and its first row is the one that counts. A
    // row of commas alone and a word for a number test the odd cases.
    writeFile("modA/data/weapons/weapon_data.csv",
              "name,id,tier,OPs,range,noDPSInTooltip,type,hints,turretSprite,range\n"
              "123,numbered,1.5,7,far,TRUE,KINETIC,SYSTEM,graphics/row.png,800\n"
              "Flagged,flagged,2,x,300,FALSE,ENERGY,,,\n"
              "Plain,plain,1,10,500,,FRAGMENTATION,\"PD, ANTI_FTR\",graphics/row.png,600\n"
              ",,,,,,,,,\n"
              "Again,plain,3,3,3,,,,,\n");
    writeFile("modA/data/weapons/numbered.wpn", R"({"id": "numbered", "type": "BALLISTIC", "size": "MEDIUM",
        "turretSprite": "graphics/weapons/gun.png", "interruptibleBurst": true, "barrelMode": "LINKED",
        "turretOffsets": [10, -2, 10, 2], "renderHints": ["RENDER_BARREL_BELOW"]})");
    // A null damage type counts as none, so the row's FRAGMENTATION is taken. The missile "shared"
    // exists only in the core, so this weapon also reaches across sources.
    writeFile("modA/data/weapons/plain.wpn", R"({"id": "plain", "type": "ENERGY", "damageType": null,
        "glowColor": [255, "200", "x"], "projectileSpecId": "shared", "renderHints": ["RENDER_LOADED_MISSILES"]})");
    writeFile("modA/graphics/weapons/gun.png", "png");
    const MergeSource mod = modSource("modA");
    QList<WeaponsCachePayload> payloads;
    QList<GameFileSource> roots;
    // The same steps as in build, done here because the payloads must be changed before the
    // weapons are built. The mod comes first, so payloads[0] is the mod's.
    for (const MergeSource& source : {mod, MergeSource::vanilla()}) {
        const QString root = rootOf(source, path("core"));
        ParseRecorder recorder(root);
        payloads.append(*scanWeaponsFolder(root, source.key, source.name, recorder).payload);
        const auto images = indexGraphicsFolder(root, source.key);
        roots.append(GameFileSource::withImageFiles(root, images ? images->imageFiles() : QStringList()));
    }
    // Rows only a hand-made cache holds: a key in upper case, a text for a flag.
    Json upper = Json::parse(R"({"id": "upper", "Range": 900, "name": "Upper"})");
    payloads[0] = withRow(payloads[0], upper);
    payloads[0] = withRow(payloads[0], Json::parse(R"({"id": "late", "interruptibleburst": "true"})"));
    const QList<MergeSource> sources{mod, MergeSource::vanilla()};

    // Each build on a thread of its own: a thread logs a report it has just logged only once.
    const auto buildLogged = [&](const QList<WeaponsCachePayload>& given, QStringList& messages) {
        QList<Weapon> weapons;
        // The thread is joined before the lambda returns, so the locals it takes by reference
        // outlive it. Recorder and resolver are made anew for each build, so nothing found or
        // logged in one run carries over into the other.
        std::thread([&] {
            LogRecorder log;
            GameFileResolver resolver(roots);
            weapons = buildWeapons(given, sources, resolver);
            for (const LogEntry& entry : log.entries()) messages.append(entry.message);
        }).join();
        return weapons;
    };
    QStringList straightMessages;
    QStringList wholeMessages;
    const QList<Weapon> straight = buildLogged(payloads, straightMessages);
    const QList<Weapon> whole = buildLogged({decodedWhole(payloads[0]), decodedWhole(payloads[1])}, wholeMessages);

    // Has to stop the test when the lists differ in length, because the loop uses one index for
    // both.
    ASSERT_EQ(straight.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(whole[i].id.toStdString());
        // Weapons, their text and their field errors are each compared, so a difference in the
        // reported problems alone fails as well.
        EXPECT_EQ(straight[i], whole[i]);
        EXPECT_EQ(straight[i].toString(), whole[i].toString());
        EXPECT_EQ(straight[i].fieldErrors, whole[i].fieldErrors);
    }
    // The lists are compared whole, so the messages have to agree in wording, number and order.
    EXPECT_EQ(straightMessages, wholeMessages);
    // What the rows hold shows through either way.
    const Weapon* upperWeapon = byId(straight, "upper");
    ASSERT_TRUE(upperWeapon);
    // The key "Range" was matched to the field without regard to case.
    EXPECT_EQ(upperWeapon->range, 900.0);
    const Weapon* late = byId(straight, "late");
    ASSERT_TRUE(late);
    // The text "true" is read as the flag.
    EXPECT_EQ(late->interruptibleBurst, true);
    const Weapon* plain = byId(straight, "plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->range, 600.0);
    EXPECT_EQ(plain->damageType, "FRAGMENTATION");
    // The row names a sprite but the ".wpn" does not, and the row's own sprite is not used.
    EXPECT_FALSE(plain->turretSprite);
    EXPECT_EQ(plain->missileType, "ROCKET");
    const Weapon* numbered = byId(straight, "numbered");
    ASSERT_TRUE(numbered);
    // A name made of digits stays text, while the tier of 1.5 is rounded to 2.
    EXPECT_EQ(numbered->name, "123");
    EXPECT_EQ(numbered->tier, 2);
    EXPECT_EQ(numbered->turretSprite, path("modA/graphics/weapons/gun.png"));
}
