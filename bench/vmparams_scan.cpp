// One build of the vmparams state (the scan of the game folder, the RAM of every found file)
// over a generated Linux game folder of 3,000 files: the game's own vmparams files, a Java
// runtime with binaries up to 100 MB two levels down (most without an extension, so they are
// candidates and must cost only their first bytes), data files, and big "mods" and "saves"
// folders that the scan never enters. Counters: the bytes and files the scan read.
#include "vmparams/vmparams_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int totalFiles = 3000;

void writeFile(const QString& path, const QByteArray& content, qint64 size = -1) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(content);
    if (size > content.size()) file.resize(size);  // the rest as a hole: no time spent writing it
}

// A binary's start: an ELF header and bytes of every value, as real programs have.
QByteArray binaryHead(std::mt19937& random) {
    QByteArray head("\x7F" "ELF\x02\x01\x01", 7);
    head.resize(64 * 1024);
    for (qsizetype i = 7; i < head.size(); ++i) head[i] = char(random() & 0xFF);
    return head;
}

struct GeneratedGame {
    QTemporaryDir root;
    QString game;

    GeneratedGame() {
        game = root.filePath(QStringLiteral("game"));
        std::mt19937 random(23);
        int files = 0;
        const auto add = [&](const QString& relative, const QByteArray& content, qint64 size = -1) {
            writeFile(game + QLatin1Char('/') + relative, content, size);
            ++files;
        };
        add(QStringLiteral("vmparams"), "java.exe -Xms1536m -Xmx1536m -Xss2048k -classpath a.jar Main\n");
        add(QStringLiteral("starsector.sh"),
            "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 1\n./jre_linux/bin/java -server -Xms1536m -Xmx1536m "
            "-classpath a.jar com.fs.starfarer.StarfarerLauncher \"$@\"\n");
        add(QStringLiteral("starsector-core/fr.vmparams"), "-Xms2g -Xmx2g\n");
        add(QStringLiteral("readme.txt"), QByteArray(20 * 1024, 'r'));
        // The Java runtime: big binaries without an extension two levels down, libraries, legal texts.
        add(QStringLiteral("jre_linux/lib/modules"), binaryHead(random), 100LL * 1024 * 1024);
        add(QStringLiteral("jre_linux/bin/java"), binaryHead(random), 8LL * 1024 * 1024);
        for (int i = 0; i < 40; ++i) add(QStringLiteral("jre_linux/bin/tool%1").arg(i), binaryHead(random), 2LL * 1024 * 1024);
        for (int i = 0; i < 60; ++i) add(QStringLiteral("jre_linux/lib/lib%1.so").arg(i), binaryHead(random), 4LL * 1024 * 1024);
        for (int i = 0; i < 40; ++i) add(QStringLiteral("jre_linux/legal/LICENSE%1").arg(i), QByteArray(8 * 1024, 'l'));
        // The game's data: csv and json files, some deeper than the scan goes.
        for (int i = 0; i < 600; ++i) {
            add(QStringLiteral("data/hulls/ship%1.csv").arg(i), QByteArray(2 * 1024, 'c'));
            add(QStringLiteral("data/config/a/b/deep%1.txt").arg(i), "-Xmx1g \n");
        }
        for (int i = 0; i < 100; ++i) add(QStringLiteral("graphics/ship%1.png").arg(i), binaryHead(random));
        // The mods and the saves: never entered.
        const int rest = totalFiles - files;
        for (int i = 0; i < rest; ++i) {
            const QString folder = i % 3 == 0 ? QStringLiteral("saves/save%1").arg(i % 50)
                                              : QStringLiteral("mods/Mod%1").arg(i % 200);
            add(folder + QStringLiteral("/file%1.txt").arg(i), "-Xmx4g \n" + QByteArray(16 * 1024, 'm'));
        }
    }
};

GeneratedGame& generated() {
    static GeneratedGame game;
    return game;
}

void BM_VmparamsStateBuild(benchmark::State& state) {
    const QString game = generated().game;
    VmparamsScanStats stats;
    for (auto _ : state) {
        stats = VmparamsScanStats{};
        VmparamsManagerState built = buildVmparamsState(game, {}, &stats);
        benchmark::DoNotOptimize(built);
        if (built.selectedVmparamsFiles.size() != 3) state.SkipWithError("the scan found the wrong files");
    }
    state.counters["bytesRead"] = double(stats.bytesRead);
    state.counters["filesRead"] = double(stats.filesRead);
}
BENCHMARK(BM_VmparamsStateBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
