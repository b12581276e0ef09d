// The dashboard's compact mod list on every keystroke over 1,000 mods: the displayed mods
// (enabled filter, a two-term search with an exclusion, the sort) and the rows with the update
// section. Goal: under 5 ms for each sort.
#include "dashboard/dashboard_mod_list.h"

#include "generated_mods.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DashboardRowsPerKeystroke(benchmark::State& state) {
    const QList<Mod> mods = generatedMods(1000);
    const auto sort = static_cast<DashboardModListSort>(state.range(0));
    const QString query = QStringLiteral("generated, mod, -beta");
    ModsMetadata metadata;
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<Mod> displayed = dashboardDisplayedMods(mods, true, query, sort);
        const DashboardModListRows built =
            dashboardModListRows(displayed, VersionCheckerState{}, &metadata, DashboardGridModUpdateVisibility::hideMuted);
        rows = built.rows.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DashboardRowsPerKeystroke)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
