// A referenced VRAM run over a generated game of 1,000 mods (1,400 variant folders, each with
// ship, weapon, faction and portrait data naming its sprites, animation frames and glows, a
// Java source, and images no file names) while the mods page is open offscreen, as the shell
// builds it. Reported: the run's time (run_ms), the longest gap between two turns of the event
// loop while it runs (stall_ms; none may exceed 50 ms), the process's peak resident set since
// it started (peak_rss_MB; the project's goal at 1,000 mods is under 150 MB), the resident set
// before and after the run, and the mods scanned.
#include "halyx/app_state.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "page_bench_support.h"
#include "ui/page_parts.h"
#include "vram_estimator/vram_estimator_state.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The resident set ("VmRSS:") or its peak ("VmHWM:"), in MiB, from /proc.
double procStatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    }
    return -1;
}

// The first 33 bytes of a PNG of that size: all a header reader looks at.
QByteArray benchPng(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const quint32 side : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png.append(char((side >> shift) & 0xFF));
    }
    png.append("\x08\x06\0\0\0", 5);
    png.append("\0\0\0\0", 4);
    return png;
}

// What one generated mod's folder holds besides its mod_info.json.
void writeVramContent(const QString& folder, const QString& id, int seed) {
    const auto write = [&folder](const QString& relative, const QByteArray& content) {
        writePageBenchFile(folder + QLatin1Char('/') + relative, content);
    };
    const quint32 sides[] = {64, 128, 256, 512, 1024};
    for (int s = 0; s < 6; ++s) {
        const QString sprite = QStringLiteral("graphics/ships/%1/%1_ship%2.png").arg(id).arg(s);
        write(sprite, benchPng(sides[(s + seed) % 5], sides[(s + seed + 1) % 5]));
        write(QStringLiteral("data/hulls/%1_ship%2.ship").arg(id).arg(s),
              QStringLiteral(R"({"hullId": "%1_ship%2", "spriteName": "%3", "width": 100})")
                  .arg(id)
                  .arg(s)
                  .arg(sprite)
                  .toUtf8());
    }
    for (int w = 0; w < 4; ++w) {
        const QString base = QStringLiteral("graphics/weapons/%1/%1_gun%2").arg(id).arg(w);
        for (const QString& image : {base + QStringLiteral("_turret.png"), base + QStringLiteral("_hardpoint.png"),
                                     base + QStringLiteral("_turret_glow.png")})
            write(image, benchPng(sides[(w + seed) % 3], sides[(w + seed) % 3]));
        write(QStringLiteral("data/weapons/%1_gun%2.wpn").arg(id).arg(w),
              QStringLiteral(
                  R"({"id": "%1_gun%2", "turretSprite": "%3_turret.png", "hardpointSprite": "%3_hardpoint.png"})")
                  .arg(id)
                  .arg(w)
                  .arg(base)
                  .toUtf8());
    }
    for (int f = 0; f < 3; ++f) write(QStringLiteral("graphics/fx/%1_flash0%2.png").arg(id).arg(f), benchPng(128, 128));
    write(QStringLiteral("graphics/portraits/%1_captain.png").arg(id), benchPng(128, 128));
    write(QStringLiteral("graphics/factions/%1_logo.png").arg(id), benchPng(410, 256));
    write(QStringLiteral("data/world/factions/%1.faction").arg(id),
          QStringLiteral(R"({"id": "%1", "logo": "graphics/factions/%1_logo.png",
              "portraits": {"standard_male": ["graphics/portraits/%1_captain.png"]}})")
              .arg(id)
              .toUtf8());
    write(QStringLiteral("src/%1/Plugin.java").arg(id),
          QStringLiteral(
              "package %1;\n// Loads its flash.\nclass Plugin { String flash = \"graphics/fx/%1_flash00.png\"; }\n")
              .arg(id)
              .toUtf8());
    for (int u = 0; u < 2; ++u)
        write(QStringLiteral("graphics/unused/%1_old%2.png").arg(id).arg(u), benchPng(256, 256));
}

void BM_VramReferencedRunWithModsPageOpen(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("vram_run")));
    const QDir mods(bench.game + QStringLiteral("/mods"));
    int seed = 0;
    for (const QString& folder : mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        writeVramContent(mods.filePath(folder), folder.section(QLatin1Char('-'), 0, 0), seed++);
    bench.pointAtGame();
    ProviderContainer* container = bench.container;
    if (!runPageBenchUntil([container] { return container->read(ModState::mods).size() == 1000; })) {
        state.SkipWithError("the mods never loaded");
        return;
    }
    std::unique_ptr<ModsGridPage> page(createModsGridPage(*container, bench.host));
    page->setGeometry(bench.host->rect());
    page->show();
    if (!runPageBenchUntil([&] { return page->gridController().has_value(); })) {
        state.SkipWithError("the grid never reported its first frame");
        return;
    }
    runPageBenchUntil([container] { return container->read(AppState::vramEstimatorProvider).hasValue(); });
    settlePageBench();
    VramEstimatorNotifier& estimator = container->notifier(AppState::vramEstimatorProvider);

    for (auto _ : state) {
        state.counters["rss_before_MB"] = procStatusMiB("VmRSS:");
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await estimator.startEstimating();
            done = true;
        };
        QElapsedTimer clock;
        clock.start();
        double stall = 0;
        {
            StallProbe probe;
            auto task = run();
            if (!runPageBenchUntil([&] { return done; }, std::chrono::minutes(5))) {
                state.SkipWithError("the run never ended");
                return;
            }
            stall = probe.longestMs();
        }
        state.counters["run_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["stall_ms"] = stall;
        state.counters["peak_rss_MB"] = procStatusMiB("VmHWM:");
        state.counters["rss_after_MB"] = procStatusMiB("VmRSS:");
        const std::optional<VramEstimatorManagerState> result =
            container->read(AppState::vramEstimatorProvider).optionalValue();
        state.counters["mods_scanned"] = result ? double(result->modVramInfo.size()) : 0;
    }
    page.reset();
    bench.app.reset();
}
BENCHMARK(BM_VramReferencedRunWithModsPageOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

#include "offscreen_benchmark_main.h"
