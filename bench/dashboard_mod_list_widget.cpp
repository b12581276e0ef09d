// The dashboard's mod list offscreen over a generated game folder of 1,000 mods: from "the mod
// list is known" to the list's first painted frame full of rows, then the longest gap of the
// event loop while a two-term search with an exclusion is typed letter by letter (and cleared),
// and while the list scrolls through all its rows a page at a time, each step an event of the
// loop. Typing starts right after that first frame. No gap may exceed 50 ms. Reported as
// counters: first_rows_ms, typing_stall_ms, scroll_stall_ms.
#include "dashboard/ui/mod_list_mini.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "halyx_app.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "page_bench_support.h"

#include <QLineEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_DashboardModListOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    if (!bench.start(pageBenchRoot().filePath(QStringLiteral("dashboard")))) {
        state.SkipWithError("the mod list never loaded");
        return;
    }
    QWidget* host = bench.host;
    ProviderContainer* container = bench.container;

    for (auto _ : state) {
        QElapsedTimer firstRows;
        firstRows.start();
        auto list = std::make_unique<ModListMini>(*container, host);
        PaintedRowsWatch frames(list->list());
        list->setGeometry(0, 0, 400, 880);
        list->show();
        if (!runPageBenchUntil([&] { return frames.fullFrames() > 0; })) {
            state.SkipWithError("the list never painted a view full of rows");
            return;
        }
        state.counters["first_rows_ms"] = static_cast<double>(firstRows.nsecsElapsed()) / 1e6;
        // Typing starts at once: what the list started in the background (the mods' search
        // tags) still runs and counts in the stall.

        double typingStall = 0;
        {
            StallProbe probe;
            QString typed;
            for (const QChar letter : QStringLiteral("bench, mod 1, -author 3")) {
                runPageBenchStep([&typed, &list, letter] {
                    typed.append(letter);
                    list->filterField()->setText(typed);
                });
            }
            runPageBenchStep([&list] { list->filterField()->clear(); });
            typingStall = probe.longestMs();
        }
        state.counters["typing_stall_ms"] = typingStall;

        const double scrollStall = longestScrollStall(list->list());
        state.counters["scroll_stall_ms"] = scrollStall;
    }
    bench.app.reset();
}
BENCHMARK(BM_DashboardModListOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
