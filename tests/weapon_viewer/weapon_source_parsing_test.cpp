/*
 * Runs the weapon folder scan over small source trees written to a temporary folder and checks the
 * rows, file maps, errors and infos that come back. Most scans go through the fixture: scan()
 * parses the tree, then rawOf() unsqueezes and decodes the payload, so checks on raw data also
 * pass through its encoded form. The later tests call the number list helper and the payload codec
 * directly, with no files on disk.
 */
#include "weapon_viewer/weapon_source_parsing.h"

#include "compression/squeeze.h"
#include "support/test_support.h"
#include "utils/store/msgpack.h"
#include "weapon_viewer/weapons_manager.h"

#include <gtest/gtest.h>

namespace {

class WeaponSourceParsingTest : public TempFolderTest {
protected:
    WeaponScanResult scan(const QString& folder = QStringLiteral("src")) {
        ParseRecorder recorder(path(folder));
        return scanWeaponsFolder(path(folder), QStringLiteral("key"), QStringLiteral("Src"), recorder);
    }
    // ASSERT macros need a void function, so a missing payload is only recorded here as a failure
    // and an empty WeaponsRawData is returned. The caller's own size checks then stop the test.
    static WeaponsRawData rawOf(const WeaponScanResult& result) {
        EXPECT_TRUE(result.payload.has_value());
        return result.payload ? decodeWeaponsRawData(unsqueeze(result.payload->rawData)) : WeaponsRawData{};
    }
};

TEST_F(WeaponSourceParsingTest, ReadsTheRowsTheWpnFilesAndTheMissiles) {
    // Header names are looked up in lower case later. The comment line gives no row, and "Short"
    // fills three of the seven columns, so its other cells must read as null.
    writeFile("src/data/weapons/weapon_data.csv",
              "name,id,Damage/Shot,flag,lower,blank,spaced\n"
              "# a comment line\n"
              "Gun,gun,12,TRUE,true,  ,\" TRUE \"\n"
              "Short,short,1.5\n");
    // RENDER_BARREL_BELOW has no quotes, so a strict JSON parser would refuse this file. The other
    // odd values (padded text, blank text, mixed lists) each have a check below.
    writeFile("src/data/weapons/gun.wpn", R"({"id": "gun", "type": "BALLISTIC", "specClass": "projectile",
        "turretSprite": "  graphics/gun.png  ", "hardpointSprite": "   ", "glowColor": [255, "200", "x"],
        "turretOffsets": ["x"], "renderHints": [RENDER_BARREL_BELOW, 5], "animationType": "MUZZLE_FLASH",
        "projectileSpecId": "gun_shot"})");
    // Only files directly in the weapon folder with a lower-case suffix count, so this one and
    // upper.WPN stay out without an error.
    writeFile("src/data/weapons/nested/deep.wpn", R"({"id": "deep"})");
    writeFile("src/data/weapons/upper.WPN", R"({"id": "upper"})");
    writeFile("src/data/shipsystems/wpn/sys.wpn", R"({"id": "sys", "type": "SYSTEM"})");
    writeFile("src/data/weapons/noid.wpn", R"({"type": "BALLISTIC"})");
    writeFile("src/data/weapons/broken.wpn", R"({"id": )");
    // Unlike .wpn files, projectiles are also found in subfolders.
    writeFile("src/data/weapons/proj/sub/m.proj", R"({"id": "m", "specClass": "MISSILE", "sprite": " graphics/m.png ",
        "size": [8, 16], "center": [4, "8"], "missileType": "MIRV",
        "behaviorSpec": {"damage": "250", "numShots": 4.7, "emp": "lots"}, "engineSpec": {"acc": 300}})");
    // An id that is no text leaves the projectile out without an error: both errors expected below
    // come from .wpn files.
    writeFile("src/data/weapons/proj/numeric.proj", R"({"id": 5, "specClass": "missile"})");
    writeFile("src/data/weapons/proj/shot.proj", R"({"id": "shot", "specClass": "projectile"})");
    writeFile("src/data/shipsystems/proj/flare.proj", R"({"id": "flare", "specClass": "missile"})");

    const WeaponScanResult result = scan();
    const WeaponsRawData raw = rawOf(result);
    ASSERT_EQ(raw.rows.size(), 2);
    const Json& gun = raw.rows[0];
    EXPECT_EQ(gun.at("damage/shot"), 12);
    EXPECT_EQ(gun.at("flag"), true);
    EXPECT_EQ(gun.at("lower"), true);
    EXPECT_TRUE(gun.at("blank").is_null());
    // Quotes keep the cell as text, blanks included, while the bare TRUE and true above became
    // booleans.
    EXPECT_EQ(gun.at("spaced"), " TRUE ");
    EXPECT_EQ(raw.rows[1].at("damage/shot"), 1.5);
    EXPECT_TRUE(raw.rows[1].at("flag").is_null());

    ASSERT_TRUE(raw.wpnFiles.contains("weapons/gun.wpn"));
    // The key is the parent folder's name plus the file name, so shipsystems/wpn/sys.wpn becomes
    // "wpn/sys.wpn".
    EXPECT_TRUE(raw.wpnFiles.contains("wpn/sys.wpn"));
    EXPECT_FALSE(raw.wpnFiles.contains("nested/deep.wpn"));
    EXPECT_FALSE(raw.wpnFiles.contains("weapons/upper.WPN"));
    EXPECT_EQ(raw.wpnFiles.size(), 2u);
    const Json& wpn = raw.wpnFiles.at("weapons/gun.wpn");
    EXPECT_EQ(wpn.at("mountType"), "BALLISTIC");
    EXPECT_EQ(wpn.at("turretSprite"), "graphics/gun.png");
    // A .wpn field with nothing usable in it is absent, not null: blank text here, a list without
    // numbers for turretOffsets.
    EXPECT_FALSE(wpn.contains("hardpointSprite"));
    EXPECT_EQ(wpn.at("glowColor"), Json::parse("[255.0, 200.0]"));
    EXPECT_FALSE(wpn.contains("turretOffsets"));
    EXPECT_EQ(wpn.at("renderHints"), Json::parse(R"(["RENDER_BARREL_BELOW", "5"])"));
    EXPECT_FALSE(wpn.contains("animationType"));
    EXPECT_EQ(wpn.at("wpnFile"), toStd(path("src/data/weapons/gun.wpn")));

    ASSERT_TRUE(raw.missileProjectiles.contains("m"));
    EXPECT_TRUE(raw.missileProjectiles.contains("flare"));
    EXPECT_FALSE(raw.missileProjectiles.contains("shot"));
    EXPECT_EQ(raw.missileProjectiles.size(), 2u);
    const Json& missile = raw.missileProjectiles.at("m");
    EXPECT_EQ(missile.at("sprite"), "graphics/m.png");
    EXPECT_EQ(missile.at("center"), Json::parse("[4.0, 8.0]"));
    EXPECT_EQ(missile.at("behaviorDamage"), 250.0);
    // 4.7 is cut to 4, not rounded to 5. A number that can't be read ("lots") or isn't given (the
    // turn rate) keeps its key with null, unlike the .wpn fields above.
    EXPECT_EQ(missile.at("behaviorNumShots"), 4);
    EXPECT_TRUE(missile.at("behaviorEmp").is_null());
    EXPECT_EQ(missile.at("engineAcc"), 300.0);
    EXPECT_TRUE(missile.at("engineTurnRate").is_null());

    ASSERT_EQ(result.errors.size(), 2) << result.errors.join('\n').toStdString();
    EXPECT_TRUE(result.errors.contains(
        QStringLiteral("[Src] .wpn file %1 missing \"id\" field").arg(path("src/data/weapons/noid.wpn"))));
    // The parser's own words after the colon are not compared, only the start of the message and
    // that it occurs once.
    EXPECT_TRUE(result.errors
                    .filter(QStringLiteral("[Src] Failed to parse .wpn file ") + path("src/data/weapons/broken.wpn") +
                            QStringLiteral(": "))
                    .size() == 1);
    EXPECT_EQ(result.payload->csvFilePath, path("src/data/weapons/weapon_data.csv"));
}

TEST_F(WeaponSourceParsingTest, AModWithOnlySystemWeaponsHasNoCsvPath) {
    // A .wpn file under shipsystems is enough for a payload. The missing CSV is then an info, not
    // an error, and leaves the path unset.
    writeFile("src/data/shipsystems/wpn/sys.wpn", R"({"id": "sys"})");
    const WeaponScanResult result = scan();
    ASSERT_TRUE(result.payload);
    EXPECT_FALSE(result.payload->csvFilePath);
    EXPECT_EQ(rawOf(result).wpnFiles.size(), 1u);
    EXPECT_EQ(result.infos, QStringList{QStringLiteral("[Src] Weapons CSV file not found at File: '%1'")
                                            .arg(path("src/data/weapons/weapon_data.csv"))});
}

TEST_F(WeaponSourceParsingTest, ASourceWithoutWeaponFoldersGivesNothingAndReadsNoProjectile) {
    writeFile("src/data/hulls/ship_data.csv", "id\n");
    // A projectile alone doesn't make the source a weapon source; the scan ends with this one
    // info.
    writeFile("src/data/shipsystems/proj/flare.proj", R"({"id": "flare", "specClass": "missile"})");
    ParseRecorder recorder(path("src"));
    const WeaponScanResult result = scanWeaponsFolder(path("src"), "key", "Src", recorder);
    EXPECT_FALSE(result.payload);
    EXPECT_EQ(result.infos, QStringList{QStringLiteral("[Src] No weapon folders under ") + path("src")});
}

TEST_F(WeaponSourceParsingTest, AnEmptyCsvIsAnErrorAndNoPayload) {
    // The file exists but has no header, which is an error, whereas a missing CSV is only an info.
    writeFile("src/data/weapons/weapon_data.csv", "");
    const WeaponScanResult result = scan();
    EXPECT_FALSE(result.payload);
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("[Src] Empty weapons CSV file at File: '%1'")
                                             .arg(path("src/data/weapons/weapon_data.csv"))});
}

TEST(WeaponNumberListTest, KeepsNumbersAndNumericTexts) {
    EXPECT_EQ(weaponNumberList(Json::parse(R"([255, "200", "x"])")), Json::parse("[255.0, 200.0]"));
    // With no number left the result is no list at all, not an empty one. The same goes for an
    // empty array and for a value that is no array.
    EXPECT_FALSE(weaponNumberList(Json::parse(R"(["x"])")));
    EXPECT_FALSE(weaponNumberList(Json::parse("[]")));
    EXPECT_FALSE(weaponNumberList(Json::parse("5")));
}

TEST(WeaponsPayloadTest, RoundTripsAndRefusesRawDataThatIsNoMap) {
    WeaponsRawData raw;
    raw.rows.append(Json::parse(R"({"id": "gun"})"));
    const WeaponsCachePayload payload{"key", QStringLiteral("/a/weapon_data.csv"), squeeze(encodeWeaponsRawData(raw))};
    const WeaponsDomain domain;
    EXPECT_EQ(domain.decodePayload(domain.encodePayload(payload)), payload);

    // The key and path are valid, so decoding gets as far as rawData and the message must come
    // from there.
    Json broken = Json::object();
    broken["sourceKey"] = "key";
    broken["csvFilePath"] = nullptr;
    broken["rawData"] = Json::binary({0x91, 0x01});
    try {
        domain.decodePayload(encodeMsgpack(broken));
        // Without this a decode that throws nothing would pass unnoticed.
        FAIL() << "decoded";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "rawData is not a msgpack map");
    }
}

TEST(WeaponsPayloadTest, RawDataWithoutFileMapsDecodes) {
    Json map = Json::object();
    map["rows"] = Json::array();
    const WeaponsRawData raw = decodeWeaponsRawData(encodeMsgpack(map));
    EXPECT_TRUE(raw.rows.isEmpty());
    EXPECT_TRUE(raw.wpnFiles.empty());
    EXPECT_TRUE(raw.missileProjectiles.empty());
    // A file map may be absent, as above, but an entry that is present must have the right shape:
    // 5 in place of a weapon's map throws.
    map["wpnFiles"] = Json::parse(R"({"weapons/a.wpn": 5})");
    EXPECT_THROW(decodeWeaponsRawData(encodeMsgpack(map)), std::exception);
}

}  // namespace
