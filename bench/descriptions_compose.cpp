// Composing the merged descriptions from parsed sources, as every publication of the
// descriptions does: 150 mod sources of 1,000 rows each plus the core, a tenth of each mod's
// pairs shared with the next mod and with the core, so the first-source-wins rule has work.
// The parsing is outside the timing. Target: under 50 ms for a whole map.
#include "descriptions/descriptions_manager.h"

#include "core_benchmark_main.h"

#include <benchmark/benchmark.h>

namespace {

struct ComposeInput {
    std::map<QString, QList<DescriptionRow>> rowsBySource;
    QList<MergeSource> sources;
};

ComposeInput composeInput(int modCount, int rowsPerSource) {
    static const char* types[] = {"SHIP", "WEAPON", "SHIP_SYSTEM", "HULL_MOD"};
    ComposeInput input;
    const auto rowsOf = [&](int source) {
        QList<DescriptionRow> rows;
        rows.reserve(rowsPerSource);
        for (int row = 0; row < rowsPerSource; ++row) {
            // Every tenth row names a pair of the next source's, or of the core for the last.
            const int owner = row % 10 == 0 ? source + 1 : source;
            rows.append(DescriptionRow{QStringLiteral("item_%1_%2").arg(owner).arg(row),
                                       QString::fromLatin1(types[row % 4]),
                                       QStringLiteral("The first text of a description, long enough to look real."),
                                       QStringLiteral("A second text."), std::nullopt, std::nullopt});
        }
        return rows;
    };
    for (int mod = 0; mod < modCount; ++mod) {
        MergeSource source;
        source.key = QStringLiteral("mod_%1").arg(mod);
        source.name = source.key;
        input.sources.append(source);
        input.rowsBySource.emplace(source.key, rowsOf(mod));
    }
    input.sources.append(MergeSource::vanilla());
    input.rowsBySource.emplace(MergeSource::vanilla().key, rowsOf(modCount));
    return input;
}

void BM_ComposeDescriptions(benchmark::State& state) {
    const ComposeInput input = composeInput(int(state.range(0)), 1000);
    qsizetype entries = 0;
    for (auto _ : state) {
        const DescriptionMap map = composeDescriptions(input.rowsBySource, input.sources);
        entries = map.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ComposeDescriptions)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace
