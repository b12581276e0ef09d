// Throughput of the game JSON reader over every JSON-like file of the fixture mods, read
// into memory first so that only parsing is measured.
#include "starsector_json/starsector_json_reader.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Walks the whole mods tree and keeps each matching file as raw bytes. A file that cannot be
// opened is left out without a message, so the "files" counter shows how many were really parsed.
std::vector<std::string> loadFixtureFiles() {
    static const QStringList suffixes = {
        QStringLiteral("json"),    QStringLiteral("version"), QStringLiteral("ship"),
        QStringLiteral("skin"),    QStringLiteral("variant"), QStringLiteral("wpn"),
        QStringLiteral("proj"),    QStringLiteral("faction"), QStringLiteral("system")};
    std::vector<std::string> files;
    QDirIterator it(QStringLiteral(HALYX_FIXTURES_DIR "/mods"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The suffix is what follows the last dot: mod_info.json counts as json, while
        // mod_info.json.disabled has the suffix disabled and is passed over.
        if (!suffixes.contains(it.fileInfo().suffix(), Qt::CaseInsensitive)) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        files.push_back(file.readAll().toStdString());
    }
    return files;
}

void BM_LenientJsonFixtures(benchmark::State& state) {
    const std::vector<std::string> files = loadFixtureFiles();
    std::int64_t bytes = 0;
    for (const std::string& file : files) bytes += static_cast<std::int64_t>(file.size());
    // With no files the loop below would time an empty pass, so the run is marked as an error
    // instead.
    if (files.empty()) {
        state.SkipWithError("no fixture files found");
        return;
    }
    std::int64_t failures = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            // The try sits inside the file loop so that one rejected file does not end the pass.
            // The cost of throwing and catching is part of the measured time.
            try {
                Json value = parseStarsectorJson(std::string_view(file));
                benchmark::DoNotOptimize(value);
            } catch (const StarsectorJsonException&) {
                ++failures;  // two sample files fail, as they do in the game
            }
        }
    }
    // Rejected files count at their full size too, since bytes was summed before any parsing.
    state.SetBytesProcessed(bytes * static_cast<std::int64_t>(state.iterations()));
    state.counters["files"] = static_cast<double>(files.size());
    // failures adds up over all iterations, so it is divided back to one pass: 2 bad files over
    // 500 iterations give 1000 / 500 = 2.
    state.counters["failures/iter"] =
        static_cast<double>(failures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LenientJsonFixtures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
