/*
 * Writes the weapon files of one game or mod folder: a CSV with a row per weapon, a .wpn beside it
 * for each row, and a .proj for the missiles. The weapon's id joins them, as it is the row's key,
 * the .wpn file name and the stem of the projectile and sprite names. The caller holds the running
 * counter and the list of sprite paths, and both carry on from one source to the next.
 */
#pragma once

// Generated weapon data for the benchmarks: one source's rows, .wpn files, missile .proj files
// and the sprites they name, 40 weapons a source.
#include "page_bench_support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace {

// One source yields 140 sprite paths: three for each of 40 weapons and one more for each of 20
// missiles.
constexpr int weaponsPerMod = 40;
constexpr int missilesPerMod = 20;

// Rows are matched to these 48 columns by position, so a column added or moved here needs the same
// change in weaponBenchRow.
QByteArray weaponBenchCsvHeader() {
    return "name,id,tier,rarity,base value,range,damage/second,damage/shot,emp,impact,turn rate,OPs,ammo,ammo/sec,"
           "reload size,type,energy/shot,energy/second,chargeup,chargedown,burst size,burst delay,min spread,"
           "max spread,spread/shot,spread decay/sec,beam speed,proj speed,launch speed,flight time,proj hitpoints,"
           "autofireAccBonus,extraArcForAI,hints,tags,groupTag,tech/manufacturer,for weapon tooltip>>,"
           "primaryRoleStr,speedStr,trackingStr,turnRateStr,accuracyStr,customPrimary,customPrimaryHL,"
           "customAncillary,customAncillaryHL,noDPSInTooltip\n";
}

// Derives the numbers from n, so rows differ but stay the same between runs. Each single arg call
// fills the lowest marker still left, so the calls must stay in the order of the columns. Hints
// and tags are quoted because they contain commas.
QByteArray weaponBenchRow(const QString& id, int n) {
    // For n = 7: tier 3, base value 1007, range 307, damage/shot 27, emp 7, turn rate 12, OPs 8,
    // ammo 17, energy/shot 17, chargedown 0.9 and burst size 3. For n = 6 the ammo cell is empty,
    // as for every multiple of 3.
    return QStringLiteral(
               "Weapon %1,%2,%3,0.5,%4,%5,,%6,%7,10,%8,%9,%10,0.5,1,KINETIC,%11,,0.1,%12,%13,0.1,0,5,"
               "1,10,,800,,,,,,\"PD, ANTI_FTR\",\"bench, rare_bp\",,Common,,Support,,,,,,,,,\n")
        .arg(QString::number(n), id)
        .arg(n % 4)
        .arg(1000 + n % 5000)
        .arg(300 + n % 900)
        .arg(20 + n % 300)
        .arg(n % 50)
        .arg(5 + n % 40)
        .arg(1 + n % 20)
        .arg(n % 3 == 0 ? QString() : QString::number(10 + n % 90))
        .arg(10 + n % 60)
        .arg(0.2 + (n % 10) / 10.0)
        .arg(1 + n % 5)
        .toUtf8();
}

// One source's weapon_data.csv with `weaponsPerMod` rows, a .wpn per row and a missile .proj for
// the first `missilesPerMod`; `images` gets the sprite paths the files name, which are written
// as `spritePng` when it is given (else only the graphics index is told of them).
void writeWeaponBenchSource(const QString& root, const QString& prefix, int& counter, QStringList& images,
                            const QByteArray* spritePng = nullptr) {
    QByteArray csv = weaponBenchCsvHeader();
    for (int w = 0; w < weaponsPerMod; ++w) {
        // The id restarts at 0 for each source, so only the prefix keeps ids of different sources
        // apart. The counter runs on instead: a second source begins at Weapon 40 if the first
        // began at 0.
        const QString id = prefix + QStringLiteral("_weapon_%1").arg(w);
        csv += weaponBenchRow(id, counter++);
        const bool missile = w < missilesPerMod;
        const QString sprite = QStringLiteral("graphics/weapons/%1").arg(id);
        images << sprite + QStringLiteral("_turret.png") << sprite + QStringLiteral("_hardpoint.png")
               << sprite + QStringLiteral("_glow.png");
        // All four values go in with one arg call, which replaces every occurrence of a marker, so
        // %4 serves all three sprite paths.
        writePageBenchFile(root + QStringLiteral("/data/weapons/%1.wpn").arg(id),
                           QStringLiteral(R"({"id": "%1", "specClass": "%2", "type": "%3", "size": "MEDIUM",
                "turretSprite": "%4_turret.png", "hardpointSprite": "%4_hardpoint.png",
                "turretGlowSprite": "%4_glow.png", "glowColor": [255, 200, 100, 255],
                "renderHints": [RENDER_LOADED_MISSILES], "projectileSpecId": "%1_shot",
                "barrelMode": "LINKED", "turretOffsets": [10, -2, 10, 2], "turretAngleOffsets": [0, 0],
                "hardpointOffsets": [14, -2, 14, 2], "hardpointAngleOffsets": [0, 0],
                "muzzleFlashSpec": {"length": 20, "spread": 5, "particleColor": [255, 200, 100, 255]}})")
                               .arg(id, missile ? QStringLiteral("projectile") : QStringLiteral("projectile"),
                                    missile ? QStringLiteral("MISSILE") : QStringLiteral("BALLISTIC"), sprite)
                               .toUtf8());
        if (missile) {
            const QString missileSprite = QStringLiteral("graphics/missiles/%1.png").arg(id);
            images << missileSprite;
            // The file name and the inner id both repeat the projectileSpecId of the .wpn above,
            // which is how the weapon finds its missile.
            writePageBenchFile(root + QStringLiteral("/data/weapons/proj/%1_shot.proj").arg(id),
                               QStringLiteral(R"({"id": "%1_shot", "specClass": "missile", "missileType": "MIRV",
                                   "sprite": "%2", "size": [8, 16], "center": [4, 8],
                                   "behaviorSpec": {"behavior": "MIRV", "numShots": 4, "damage": 50, "emp": 0,
                                                    "hitpoints": 100},
                                   "engineSpec": {"turnAcc": 600, "turnRate": 200, "acc": 300, "dec": 300}})")
                                   .arg(id, missileSprite)
                                   .toUtf8());
        }
    }
    // Written after the loop, once all rows are gathered.
    writePageBenchFile(root + QStringLiteral("/data/weapons/weapon_data.csv"), csv);
    if (spritePng) {
        // Goes through the whole list, including paths it held before this call, and writes them
        // under this root. The paths are relative, hence the added slash.
        for (const QString& image : std::as_const(images))
            writePageBenchFile(root + QLatin1Char('/') + image, *spritePng);
    }
}

}  // namespace
