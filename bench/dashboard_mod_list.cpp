// The dashboard's compact mod list on every keystroke over 1,000 mods: the displayed mods
// (enabled filter, a two-term search with an exclusion, the sort) and the rows with the update
// section. Goal: under 5 ms for each sort.
#include "dashboard/dashboard_mod_list.h"

#include <benchmark/benchmark.h>

namespace {

QList<Mod> dashboardBenchMods(int count) {
    static const char* authors[] = {"Foo", "Bar Baz", "Histidine", "Alex", "DarkRevenant", "Tartiflette", "foolish"};
    QList<Mod> mods;
    for (int i = 0; i < count; ++i) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("mod_%1").arg(i);
        variant.modInfo.name = QStringLiteral("Generated Mod %1 %2").arg(i).arg(i % 5 == 0 ? "Beta" : "Release");
        variant.modInfo.version = Version::parse(QStringLiteral("1.%1.%2").arg(i % 7).arg(i % 13));
        variant.modInfo.author = QString::fromLatin1(authors[i % std::size(authors)]);
        variant.modInfo.gameVersion = QStringLiteral("0.97a-RC11");
        variant.modFolder = QStringLiteral("/mods/") + variant.modInfo.id;
        mods << Mod(variant.modInfo.id, i % 3 == 0, {variant});
    }
    return mods;
}

void BM_DashboardRowsPerKeystroke(benchmark::State& state) {
    const QList<Mod> mods = dashboardBenchMods(1000);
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
