#pragma once

// A player's game log of about `megabytes` MB as a long session leaves it: start-up lines, a
// 300-mod list, CSV loading lines, several threads interleaved, about 2,000 errors each with 5 to
// 25 stack-trace lines (mods' classes and the game's), and a few wrapped message lines of 10 to
// 100 KB. The same log for the same size, so runs compare.

#include <QByteArray>
#include <QRandomGenerator>

inline QByteArray generatedGameLog(int megabytes) {
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    QByteArray log;
    log.reserve(target + 200 * 1024);
    QRandomGenerator random(52);
    log += "0    [main] INFO  com.fs.starfarer.StarfarerLauncher  - Starting Starsector 0.97a-RC11 launcher\n";
    log += "4    [main] INFO  com.fs.starfarer.StarfarerLauncher  -   - OS: Windows 10 10.0\n";
    log += "5    [main] INFO  com.fs.starfarer.StarfarerLauncher  - Java version: 1.7.0_79\n";
    log += "3100 [Thread-3] INFO  com.fs.starfarer.launcher.ModManager  - Running with the following mods: \n";
    for (int mod = 0; mod < 300; ++mod) {
        const QByteArray number = QByteArray::number(mod);
        log += "3101 [Thread-3] INFO  com.fs.starfarer.launcher.ModManager  -     Mod " + number + " [id: mod_" +
               number + "] [version 1." + number + ".0] (from C:\\Games\\Starsector\\mods\\Mod " + number + ")\n";
    }
    log += "3102 [Thread-3] INFO  com.fs.starfarer.launcher.ModManager  - Mod list finished\n";
    // About 2,000 errors over the whole log, whatever its size.
    const int linesPerError = std::max(1, int(target / 2000 / 110));
    qint64 millis = 4000;
    int line = 0;
    int wrapped = 0;
    while (log.size() < target) {
        ++line;
        millis += 3;
        const QByteArray time = QByteArray::number(millis);
        if (line % linesPerError == 0) {
            log += time + " [Thread-7] ERROR com.fs.starfarer.combat.CombatEngine  - java.lang.NullPointerException\n";
            const int frames = 5 + int(random.bounded(21));
            for (int frame = 0; frame < frames; ++frame) {
                if (frame % 3 == 2) {
                    log += "\tat com.fs.starfarer.combat.CombatEngine.advance(Unknown Source)\n";
                } else {
                    log += "\tat data.scripts.weapons.MyMod_BeamEffect.advance(MyMod_BeamEffect.java:" +
                           QByteArray::number(frame + 40) + ")\n";
                }
            }
        } else if (line % 5000 == 0 && wrapped < 5) {
            // A message the game wrote without line ends, wrapped into one huge line.
            log += time + " [Thread-5] INFO  com.fs.starfarer.campaign.Dump  - state: ";
            const int kilobytes = 10 + wrapped * 22;
            for (int k = 0; k < kilobytes * 16; ++k) log += "fleet=hegemony_";
            log += '\n';
            ++wrapped;
        } else if (line % 7 == 0) {
            log += time +
                   " [Thread-4] INFO  com.fs.starfarer.loading.LoadingUtils  - Loading CSV data from "
                   "C:\\Games\\Starsector\\mods\\Mod " +
                   QByteArray::number(line % 300) + "]\n";
        } else if (line % 3 == 0) {
            log += time + " [Thread-8] INFO  com.fs.graphics.TextureLoader  - Loaded texture graphics/ships/s_" +
                   QByteArray::number(line) + ".png\n";
        } else {
            log += time +
                   " [Thread-7] INFO  com.fs.starfarer.loading.SpecStore  - Loading ship hull "
                   "[data/hulls/some_ship_" +
                   QByteArray::number(line) + ".ship]\n";
        }
    }
    return log;
}
