// One rebuild of the data grid's engine, as the mods page and the viewers run it on every
// change: sort by a text column (ties by name), group at two levels (every fifth item in two
// groups), a pinned group of 20 items, and the entry list. 800 items in 40 groups, as a large
// mod list, and 5,000 items, as a viewer. A rebuild has to fit in a frame with room to spare.
#include "mod_manager/homebrew_grid/oxle_grid_model.h"
#include "oxle_grid_bench_items.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

OxleGridInputs<BenchItem> benchInputs(int count, int groups) {
    OxleGridInputs<BenchItem> inputs;
    inputs.items = benchItems(count, groups);
    using Column = OxleGridColumn<BenchItem>;
    inputs.columns = {
        Column{.key = QStringLiteral("name"),
               .name = QStringLiteral("Name"),
               .isSortable = true,
               .getSortValue = [](const BenchItem& item) { return SortValue(item.name); },
               .defaultState = {.position = 0, .width = 200}},
        Column{.key = QStringLiteral("author"),
               .name = QStringLiteral("Author"),
               .isSortable = true,
               .getSortValue = [](const BenchItem& item) { return SortValue(item.author); },
               .defaultState = {.position = 1, .width = 120}},
        Column{.key = QStringLiteral("size"),
               .name = QStringLiteral("Size"),
               .isSortable = true,
               .getSortValue = [](const BenchItem& item) { return SortValue(item.size); },
               .defaultState = {.position = 2, .width = 60}},
    };
    inputs.groups = {std::make_shared<BenchGrouping>("group", true), std::make_shared<BenchGrouping>("author", false)};
    inputs.defaultSortField = QStringLiteral("name");
    inputs.gridState.sortedColumnKey = QStringLiteral("author");
    inputs.gridState.groupingSetting = GroupingSetting{.currentGroupedByKey = QStringLiteral("group"),
                                                       .secondaryGroupedByKey = QStringLiteral("author")};
    for (int i = 0; i < 20; ++i) inputs.pinnedItems.append(inputs.items.at(i * (count / 20)));
    return inputs;
}

void BM_OxleGridRebuild(benchmark::State& state) {
    const OxleGridInputs<BenchItem> inputs =
        benchInputs(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    OxleGridModel<BenchItem> model;
    for (auto _ : state) {
        model.rebuild(inputs);
        benchmark::DoNotOptimize(model.entries().data());
    }
    state.counters["entries"] = static_cast<double>(model.entries().size());
}

}  // namespace

// Five helpers share the build machine: the fastest repetition shows the rebuild's own cost,
// the median what a busy machine makes of it.
BENCHMARK(BM_OxleGridRebuild)
    ->Args({800, 40})
    ->Args({5000, 40})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); })
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
