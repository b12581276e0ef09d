// The catalog's data on generated documents of the size the real services send: 3,000 catalog
// entries, and a forum bundle of 3,000 threads with posts of about 8 KB. Decoding, the longest
// stall of the UI thread while the catalog and the bundle load from their caches (under
// 50 ms), matching against 300 installed mods (under 10 ms), the merged catalog mods (under
// 20 ms) and every entry's download choices (under 20 ms).
#include "catalog/data/catalog_manager.h"
#include "catalog/data/catalog_matching.h"
#include "catalog/data/catalog_mods.h"
#include "catalog/data/download_candidates.h"
#include "catalog/data/forum_data_manager.h"

#include "generated_catalog.h"
#include "generated_mods.h"
#include "offscreen_benchmark_main.h"
#include "page_bench_support.h"

#include <QDir>
#include <QLocale>

#include <benchmark/benchmark.h>

namespace {

// Times each step of the catalog data layer by itself. Three benchmarks decode generated text
// directly, one times a reload through the providers, and the others take decoded or loaded values
// as input and time what is computed from them. Those that use providers take their container from
// loadedCatalogContainer() and wait for the catalog and the forum bundle together. Having a value
// is not enough for that wait: neither provider may still be loading.
bool catalogAndBundleLoaded(ProviderContainer& container) {
    const auto& catalog = container.read(browseModsNotifierProvider);
    const auto& bundle = container.read(forumDataProvider);
    return catalog.hasValue() && !catalog.isLoading() && bundle.hasValue() && !bundle.isLoading();
}

// False means the load did not complete; callers then skip the benchmark with an error instead of
// measuring half-loaded data.
bool waitForCatalogAndBundle(ProviderContainer& container) {
    return runPageBenchUntil([&] {
        container.read(browseModsNotifierProvider);
        container.read(forumDataProvider);
        return catalogAndBundleLoaded(container);
    });
}

void BM_DecodeCatalogFile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ModRepoFile::fromJson(benchCatalogText()));
}
BENCHMARK(BM_DecodeCatalogFile)->Unit(benchmark::kMillisecond);

void BM_DecodeForumBundleIndex(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(forumDataBundleFromText(benchBundleText()));
    // Runs after the loop, so its cost stays out of the measured time.
    ForumLlmDataHook::flushDroppedBlocks();
}
BENCHMARK(BM_DecodeForumBundleIndex)->Unit(benchmark::kMillisecond);

void BM_ParseForumPosts(benchmark::State& state) {
    // Takes the same bundle text as the index decoding, so the two times can be compared.
    for (auto _ : state) benchmark::DoNotOptimize(parseForumDetails(benchBundleText()));
}
BENCHMARK(BM_ParseForumPosts)->Unit(benchmark::kMillisecond);

// The longest gap between two turns of the UI thread's event loop while both load.
void BM_LongestStallWhileLoading(benchmark::State& state) {
    ProviderContainer& container = loadedCatalogContainer();
    double longest = 0;
    for (auto _ : state) {
        // Without the invalidation, later iterations could find both values already loaded and
        // measure nothing.
        container.invalidate(oxleCatalogDataProvider);
        container.invalidate(forumDataProvider);
        StallProbe probe;
        // The probe exists before these reads start the loads, so work they do on the spot falls
        // within its span.
        container.read(browseModsNotifierProvider);
        container.read(forumDataProvider);
        if (!waitForCatalogAndBundle(container)) {
            state.SkipWithError("the catalog did not load");
            return;
        }
        longest = std::max(longest, probe.longestMs());
        // The reported time is the stall, not the length of the load, converted to seconds: 42 ms
        // becomes 0.042. The time column averages the iterations, while the counter keeps the
        // worst one.
        state.SetIterationTime(probe.longestMs() / 1000.0);
    }
    state.counters["longestStallMs"] = longest;
}
// The fixed count matters with manual time: the library would otherwise repeat the load until the
// short stalls added up to its minimum time.
BENCHMARK(BM_LongestStallWhileLoading)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchCatalogTo300InstalledMods(benchmark::State& state) {
    const QList<ModRepoEntry> entries = ModRepoFile::fromJson(benchCatalogText()).items;
    const QList<Mod> mods = generatedMods(300);
    qsizetype linked = 0;
    for (auto _ : state) {
        const QList<CatalogLink> links = matchCatalogToInstalled(entries, mods, std::nullopt);
        // A count of 0 would show that the matching had nothing to link, which makes its time
        // meaningless.
        linked = links.size();
        benchmark::DoNotOptimize(links);
    }
    state.counters["linked"] = static_cast<double>(linked);
}
BENCHMARK(BM_MatchCatalogTo300InstalledMods)->Unit(benchmark::kMillisecond);

void BM_CatalogModsProvider(benchmark::State& state) {
    ProviderContainer& container = loadedCatalogContainer();
    if (!waitForCatalogAndBundle(container)) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    qsizetype count = 0;
    for (auto _ : state) {
        container.invalidate(catalogModsProvider);
        count = container.read(catalogModsProvider).size();
    }
    state.counters["mods"] = static_cast<double>(count);
}
BENCHMARK(BM_CatalogModsProvider)->Unit(benchmark::kMillisecond);

void BM_ResolveDownloadCandidatesForEveryEntry(benchmark::State& state) {
    ProviderContainer& container = loadedCatalogContainer();
    if (!waitForCatalogAndBundle(container)) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    // Fetched once before the loop, so an iteration pays only for resolving. The reported time
    // covers the whole catalog, not one entry.
    const QList<CatalogMod> mods = container.read(catalogModsProvider);
    for (auto _ : state) {
        qsizetype total = 0;
        for (const CatalogMod& mod : mods) total += resolveDownloadCandidates(mod.entry, mod.llmMod).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ResolveDownloadCandidatesForEveryEntry)->Unit(benchmark::kMillisecond);

}  // namespace
