// Parsing a player's game log of tens of megabytes: the line pass, the mod list and the error
// block with its stack traces, as the log state runs it on the background worker (decoding
// the file's bytes included).
#include "brannix/brannix_state.h"
#include "brannix/log_parser.h"
#include "generated_game_log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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

// The generated log of `megabytes` MB on disk, written once per size.
QString generatedLogFile(int megabytes) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("starsector-%1.log").arg(megabytes));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedGameLog(megabytes)) < 0) return {};
    }
    return path;
}

// What a plain search for the parser's markers costs over the same file: grep counting the lines
// that hold any of them. Through a pipe, since grep stops at the first match when it writes to
// /dev/null.
double grepMilliseconds(const QString& path) {
    QProcess grep;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    grep.start(
        QStringLiteral("grep"),
        {QStringLiteral("-c"), QStringLiteral("-F"), QStringLiteral("-e"), QStringLiteral("ERROR"),
         QStringLiteral("-e"), QStringLiteral("Running with the following mods"), QStringLiteral("-e"),
         QStringLiteral("Mod list finished"), QStringLiteral("-e"), QStringLiteral("Loading CSV data from "), path});
    if (!grep.waitForFinished(60000)) return -1;
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    grep.readAllStandardOutput();
    return elapsed;
}

// The log state's own task: the file read, decoded and parsed, against grep over the same file
// ("grepRatio": the parse's time over grep's). Two sizes: the time per MB must not grow.
void BM_ReadAndParseLogFromDisk(benchmark::State& state) {
    const QString path = generatedLogFile(static_cast<int>(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the log could not be written");
        return;
    }
    grepMilliseconds(path);  // the file into the page cache for both
    double grep = 1e9;
    for (int run = 0; run < 3; ++run) grep = std::min(grep, grepMilliseconds(path));
    std::size_t errors = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<LogChips> chips = BrannixLogParserNotifier::parseLogFromDisk(path);
        total += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        errors = chips ? chips->errorBlock.size() : 0;
        benchmark::DoNotOptimize(chips);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.SetComplexityN(state.range(0));
    state.counters["errorLines"] = static_cast<double>(errors);
    state.counters["grepMs"] = grep;
    state.counters["grepRatio"] = total / static_cast<double>(state.iterations()) / grep;
}
BENCHMARK(BM_ReadAndParseLogFromDisk)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
