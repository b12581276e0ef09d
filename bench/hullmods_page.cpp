// The hull mods page offscreen over a generated game of 1,000 mods, the core and 150 of whose
// mods hold 3,000 hull mods with icons. From the list known to the first painted frame full of
// rows (goal: 300 ms), then the longest gap of the event loop while the grid scrolls end to end
// a page at a time, while a search is typed letter by letter (and cleared), and while the shell
// switches to another page and back (goal: none over 50 ms). Counters: first_screen_ms,
// scroll_stall_ms, typing_stall_ms, switch_stall_ms.
#include "hullmod_viewer/hullmods_manager.h"
#include "hullmod_viewer/ui/hullmods_page.h"
#include "page_bench_support.h"
#include "widgets/game_data/viewer_page_frame.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int hullmodsBenchCoreRows = 150;
constexpr int hullmodsBenchModSources = 150;
constexpr int hullmodsBenchRowsPerMod = 19;

QByteArray hullmodsBenchIcon(int seed) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 160, 200));
    return pageBenchPng(image);
}

// One source's hull_mods.csv and an icon per row.
void writeHullmodsBenchSource(const QString& folder, const QString& prefix, int rows, int seed) {
    QByteArray csv =
        "name,id,tier,tech/manufacturer,uiTags,cost_frigate,cost_dest,cost_cruiser,cost_capital,short,sprite\n";
    for (int row = 0; row < rows; ++row) {
        const QString id = QStringLiteral("%1_hm_%2").arg(prefix).arg(row);
        const QString sprite = QStringLiteral("graphics/hullmods/%1.png").arg(id);
        csv += QStringLiteral("%1 Refit %2,%3,%4,%5,%6,%7,%8,%9,%10,A short text for row %2.,%11\n")
                   .arg(prefix)
                   .arg(row)
                   .arg(id)
                   .arg(row % 3 + 1)
                   .arg(row % 2 ? QStringLiteral("Common") : QStringLiteral("Midline"))
                   .arg(row % 4 ? QStringLiteral("Armor") : QStringLiteral("Shields"))
                   .arg(row % 10)
                   .arg(row % 20)
                   .arg(row % 30)
                   .arg(row % 40)
                   .arg(sprite)
                   .toUtf8();
        writePageBenchFile(folder + QLatin1Char('/') + sprite, hullmodsBenchIcon(seed + row));
    }
    writePageBenchFile(folder + QStringLiteral("/data/hullmods/hull_mods.csv"), csv);
}

void BM_HullmodsPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("hullmods")));
    writeHullmodsBenchSource(bench.game, QStringLiteral("core"), hullmodsBenchCoreRows, 0);
    // Mods of one version only, so that the folder written is the variant the list reads.
    for (int mod = 0, written = 0; written < hullmodsBenchModSources; ++mod) {
        if (mod % 5 == 0) continue;
        writeHullmodsBenchSource(bench.game + QStringLiteral("/mods/bench_mod_%1-0").arg(mod),
                                 QStringLiteral("m%1").arg(mod), hullmodsBenchRowsPerMod, mod * 7);
        ++written;
    }
    bench.pointAtGame();
    ProviderContainer* container = bench.container;
    ProviderSubscription listening = container->listen(hullmodListNotifierProvider, [](const auto&) {});
    const auto listKnown = [container] {
        const auto& value = container->read(hullmodListNotifierProvider);
        return !container->read(isLoadingHullmodsList) && value.valueOrNull() != nullptr &&
               value.valueOrNull()->size() == hullmodsBenchCoreRows + hullmodsBenchModSources * hullmodsBenchRowsPerMod;
    };
    if (!runPageBenchUntil([&] { return container->read(ModState::mods).size() == 1000 && listKnown(); },
                           std::chrono::seconds(180))) {
        state.SkipWithError("the hull mods never loaded");
        return;
    }
    ViewerPageBench measured;
    measured.open = [&bench, container] { return std::make_unique<HullmodsPage>(*container, bench.host); };
    measured.topGrid = [](QWidget* page) {
        return dynamic_cast<OxleGridViewBase*>(static_cast<HullmodsPage*>(page)->frame()->topGrid());
    };
    measured.search = [container](const QString& query) {
        container->notifier(hullmodsPageControllerProvider).updateSearchQuery(query);
    };
    measured.typed = QStringLiteral("m12 refit 1");
    measured.hiddenQuery = QStringLiteral("core");
    for (auto _ : state) {
        if (!measureViewerPage(state, bench, measured)) return;
    }
    bench.app.reset();
}
BENCHMARK(BM_HullmodsPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
