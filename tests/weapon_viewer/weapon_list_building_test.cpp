#include "weapon_viewer/weapon_list_building.h"

#include "models/models_test_support.h"
#include "support/test_support.h"
#include "viewer_cache/graphics_index.h"
#include "weapon_viewer/weapon_source_parsing.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Sources written as folders and read by the real scan, as the viewer cache would.
class WeaponListBuildingTest : public TempFolderTest {
protected:
    MergeSource modSource(const QString& name, const QString& folder) {
        ModVariant variant;
        variant.modInfo.id = name;
        variant.modInfo.name = name;
        variant.modFolder = folder;
        return MergeSource{variant.zuliId(), name, variant, false};
    }
    MergeSource modSource(const QString& name) { return modSource(name, path(name)); }
    static QString rootOf(const MergeSource& source, const QString& core) {
        return source.modVariant ? source.modVariant->modFolder : core;
    }
    QList<Weapon> build(const QList<MergeSource>& sources, const QString& core) {
        QList<WeaponsCachePayload> payloads;
        QList<GameFileSource> roots;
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
    static const Weapon* byId(const QList<Weapon>& weapons, const QString& id) {
        for (const Weapon& weapon : weapons) {
            if (weapon.id == id) return &weapon;
        }
        return nullptr;
    }

    void writeCore() {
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
        writeFile("core/graphics/weapons/gun.png", "png");
        writeFile("core/graphics/missiles/shared.png", "png");
        writeFile("core/graphics/row.png", "png");
    }

    QStringList scanErrors;
};

TEST_F(WeaponListBuildingTest, MergesRowsWpnFilesAndMissiles) {
    writeCore();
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
    EXPECT_EQ(ids, (QStringList{"mod_gun", "core_gun", "bare", "wordy", "rack", "launcher"}));

    const Weapon* gun = byId(weapons, "core_gun");
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->damageType, "FRAGMENTATION");
    EXPECT_EQ(gun->weaponType, "BALLISTIC");
    // The row's own sprite column is dropped: images come from the resolver alone.
    EXPECT_EQ(gun->turretSprite, path("core/graphics/weapons/gun.png"));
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
    EXPECT_FALSE(wordy->range);
    EXPECT_EQ(wordy->fieldErrors.value("range"), "\"range\" is \"far\", which is not a number.");
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Reading weapon stats: 1 unusable cell")), 1);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("[Vanilla] \"wordy\": \"range\" is \"far\"")), 1);

    // The mod's missile data wins over the core's, loaded with its sprite.
    const Weapon* rack = byId(weapons, "rack");
    ASSERT_TRUE(rack);
    EXPECT_TRUE(rack->isMirv());
    EXPECT_EQ(rack->mirvTotalDamage(), 75.0);
    EXPECT_EQ(rack->missileAcceleration, 100.0);
    EXPECT_EQ(rack->loadedMissileSprite, path("modA/graphics/missiles/mod.png"));
    ASSERT_TRUE(rack->loadedMissileCenter);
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
    WeaponsCachePayload bad{mod.key, std::nullopt, QByteArray("not msgpack")};
    GameFileResolver resolver({});
    LogRecorder log;
    const QList<Weapon> weapons = buildWeapons({bad, good}, {mod, MergeSource::vanilla()}, resolver);
    EXPECT_EQ(weapons.size(), 5);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Skipping weapons from ") + mod.key +
                                               QStringLiteral(": raw data would not decode.")),
              1);
    EXPECT_TRUE(buildWeapons({}, {MergeSource::vanilla()}, resolver).isEmpty());
}

TEST_F(WeaponListBuildingTest, CsvHasTheFirstWeaponsKeysAndNeutralisedCells) {
    writeFile("core/data/weapons/weapon_data.csv", "name,id,range,tags\n=cmd(),gun,-5,\"a, b\"\n");
    const QList<Weapon> weapons = build({MergeSource::vanilla()});
    ASSERT_EQ(weapons.size(), 1);
    const QString csv = weaponsAsCsv(weapons);
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("name,id,tier,rarity,base value,range,")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("wpnfiles")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("csvfiles")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("'=cmd(),gun,,,,-5.0,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"a, b\"")));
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
        if (weapon.modVariant() && weapon.modVariant()->modInfo.id == QLatin1String("VIC")) ++fromVic;
    }
    EXPECT_EQ(fromVic, 216);
    EXPECT_TRUE(byId(weapons, "lightneedler"));
    // VIC's rows without a name still give weapons.
    int unnamed = 0;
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
    ASSERT_TRUE(hatif->loadedMissileSize && hatif->loadedMissileCenter);
    EXPECT_EQ(*hatif->loadedMissileSize, (std::vector<double>{16, 32}));
    EXPECT_EQ(*hatif->loadedMissileCenter, (std::vector<double>{8, 16}));
    EXPECT_DOUBLE_EQ(hatif->effectiveDps().value_or(0), 20.0);
    EXPECT_DOUBLE_EQ(hatif->sustainedDps().value_or(0), 7.5);
    EXPECT_DOUBLE_EQ(hatif->refireDelay().value_or(0), 3.0);
    EXPECT_EQ(hatif->mirvDamage, 10.0);
    EXPECT_EQ(hatif->mirvNumShots, 6);
}

TEST_F(WeaponRealDataTest, ADecorativeWeaponWithAMissingImageKeepsNone) {
    const Weapon* deco = byId(weapons, "vic_kobal_deco_left");
    ASSERT_TRUE(deco);
    EXPECT_FALSE(deco->hardpointSprite);
    EXPECT_TRUE(deco->isHidden());
}

TEST_F(WeaponRealDataTest, TheAlicornFiguresAndItsHiddenTag) {
    const Weapon* alicorn = byId(weapons, "nex_alicorn");
    ASSERT_TRUE(alicorn);
    EXPECT_EQ(alicorn->weaponType, "BALLISTIC");
    EXPECT_EQ(alicorn->mountTypeOverride, "HYBRID");
    EXPECT_EQ(alicorn->size, "LARGE");
    EXPECT_FALSE(alicorn->ops);
    EXPECT_EQ(alicorn->damagePerShot, 10000.0);
    EXPECT_DOUBLE_EQ(alicorn->effectiveDps().value_or(0), 1000.0);
    EXPECT_DOUBLE_EQ(alicorn->fluxPerSecond().value_or(0), 800.0);
    EXPECT_DOUBLE_EQ(alicorn->fluxPerDamage().value_or(0), 0.8);
    EXPECT_DOUBLE_EQ(alicorn->refireDelay().value_or(0), 10.0);
    EXPECT_TRUE(alicorn->tagsAsSet().contains("codex_unlockable"));
    EXPECT_FALSE(alicorn->isHidden());
    EXPECT_EQ(alicorn->modVariant()->modInfo.id, "Nexerelin");
    EXPECT_EQ(alicorn->spriteLayers().size(), 2);
}

}  // namespace
