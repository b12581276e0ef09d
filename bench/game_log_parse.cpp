// Parsing a player's game log of tens of megabytes: the line pass, the mod list and the error
// block with its stack traces, as the log state runs it on the background worker (decoding
// the file's bytes included).
#include "brannix/log_parser.h"

#include <benchmark/benchmark.h>

namespace {

// A log of about `megabytes` MB: start-up lines, a mod list, CSV loading lines, and every few
// hundred lines an error of one thread followed by its stack trace.
QByteArray generatedLog(int megabytes) {
    QByteArray log;
    log.reserve(megabytes * 1024 * 1024 + 4096);
    log += "0    [main] INFO  com.fs.starfarer.StarfarerLauncher  - Starting Starsector 0.97a-RC11 launcher\n";
    log += "4    [main] INFO  com.fs.starfarer.StarfarerLauncher  -   - OS: Windows 10 10.0\n";
    log += "5    [main] INFO  com.fs.starfarer.StarfarerLauncher  - Java version: 1.7.0_79\n";
    log += "310  [Thread-3] INFO  com.fs.starfarer.launcher.ModManager  - Running with the following mods: \n";
    for (int mod = 0; mod < 200; ++mod) {
        log += QStringLiteral("311  [Thread-3] INFO  com.fs.starfarer.launcher.ModManager  -     Mod %1 [id: mod_%1] "
                              "[version 1.%1.0] (from C:\\Games\\Starsector\\mods\\Mod %1)\n")
                   .arg(mod)
                   .toUtf8();
    }
    log += "312  [Thread-3] INFO  com.fs.starfarer.launcher.ModManager  - Mod list finished\n";
    qint64 millis = 1000;
    int line = 0;
    while (log.size() < qsizetype(megabytes) * 1024 * 1024) {
        ++line;
        millis += 3;
        const QByteArray time = QByteArray::number(millis);
        if (line % 400 == 0) {
            log += time + " [Thread-7] ERROR com.fs.starfarer.combat.CombatEngine  - java.lang.NullPointerException\n";
            for (int frame = 0; frame < 15; ++frame) {
                log += "\tat data.scripts.weapons.MyMod_BeamEffect.advance(MyMod_BeamEffect.java:" +
                       QByteArray::number(frame + 40) + ")\n";
            }
        } else if (line % 7 == 0) {
            log += time + " [Thread-4] INFO  com.fs.starfarer.loading.LoadingUtils  - Loading CSV data from "
                          "C:\\Games\\Starsector\\mods\\Mod " + QByteArray::number(line % 200) + "]\n";
        } else {
            log += time + " [Thread-7] INFO  com.fs.starfarer.loading.SpecStore  - Loading ship hull "
                          "[data/hulls/some_ship_" + QByteArray::number(line) + ".ship]\n";
        }
    }
    return log;
}

void BM_ParseGameLog(benchmark::State& state) {
    const QByteArray bytes = generatedLog(static_cast<int>(state.range(0)));
    std::size_t errors = 0;
    for (auto _ : state) {
        const QString text = QString::fromUtf8(bytes);
        const std::optional<LogChips> chips = LogParser::parse(text);
        errors = chips ? chips->errorBlock.size() : 0;
        benchmark::DoNotOptimize(chips);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["errorLines"] = static_cast<double>(errors);
}
BENCHMARK(BM_ParseGameLog)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
