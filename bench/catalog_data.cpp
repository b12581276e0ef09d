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

#include "generated_mods.h"
#include "offscreen_benchmark_main.h"
#include "page_bench_support.h"

#include <QDir>
#include <QLocale>

#include <benchmark/benchmark.h>

namespace {

constexpr int benchEntryCount = 3000;

QString generatedCatalogText() {
    Json items = Json::array();
    for (int i = 0; i < benchEntryCount; ++i) {
        // Every tenth entry is named like an installed mod, the others like nothing installed.
        const std::string name =
            i % 10 == 0 ? "Generated Mod " + std::to_string(i / 10) + " Release" : "Catalog Mod " + std::to_string(i);
        Json entry = {{"name", name},
                      {"summary", "A **catalog** summary of ordinary length for entry " + std::to_string(i)},
                      {"gameVersionReq", ".97a"},
                      {"authorsList", {"Author " + std::to_string(i % 40), "Other"}},
                      {"urls",
                       {{"Forum", "https://fractalsoftworks.com/forum/index.php?topic=" + std::to_string(10000 + i)},
                        {"DirectDownload", "https://example.org/" + std::to_string(i) + ".zip"}}},
                      {"sources", {"Index", "ModdingSubforum"}},
                      {"categories", {"Ships", "Factions"}},
                      {"dateTimeCreated", "2024-05-01T10:00:00Z"},
                      {"downloadReleases",
                       {{{"url", "https://example.org/r" + std::to_string(i) + ".zip"},
                         {"gameVersion", "0.97a"},
                         {"fileSizeBytes", 123456}}}}};
        items.push_back(entry);
    }
    return fromStd(Json({{"lastUpdated", "2026-12-01T00:00:00Z"}, {"items", items}}).dump());
}

QString generatedBundleText() {
    const std::string post(8000, 'p');
    Json index = Json::array();
    Json details = Json::object();
    for (int i = 0; i < benchEntryCount; ++i) {
        const int topic = 10000 + i;
        const std::string name = "Catalog Mod " + std::to_string(i);
        Json llm = {
            {"mods",
             {{{"name", name},
               {"role", "main"},
               {"requires", "LazyLib, MagicLib"},
               {"downloads",
                {{{"url", "https://example.org/ai" + std::to_string(i) + ".zip"},
                  {"kind", "direct"},
                  {"confidence", "high"}},
                 {{"url", "https://mirror.example.org/" + std::to_string(i)}, {"kind", "mirror"}}}},
               {"extras", {{"summary", {{"sentence", "An AI sentence."}, {"paragraph", "An AI paragraph."}}}}}}}}};
        index.push_back({{"topicId", topic},
                         {"title", name},
                         {"inModIndex", true},
                         {"isArchivedModIndex", false},
                         {"author", "Author"},
                         {"replies", i},
                         {"views", i * 10},
                         {"createdDate", "January 15, 2023, 03:04:05 PM"},
                         {"topicUrl", "https://fractalsoftworks.com/forum/index.php?topic=" + std::to_string(topic)},
                         {"isWip", false},
                         {"llm", llm}});
        details[std::to_string(topic)] = {{"topicId", topic},
                                          {"title", name},
                                          {"author", "Author"},
                                          {"contentHtml", "<p>" + post + "</p>"},
                                          {"isPlaceholderDetail", false}};
    }
    return fromStd(Json({{"updatedAt", "2026-12-01T00:00:00Z"}, {"index", index}, {"details", details}}).dump());
}

const QString& benchCatalogText() {
    static const QString text = generatedCatalogText();
    return text;
}
const QString& benchBundleText() {
    static const QString text = generatedBundleText();
    return text;
}

void writeFreshCache(const CachedJsonFetcher& fetcher, const QString& text) {
    QDir().mkpath(QFileInfo(fetcher.cacheFilePath()).absolutePath());
    writePageBenchFile(fetcher.cacheFilePath(), text.toUtf8());
    writePageBenchFile(
        fetcher.metaFilePath(),
        QByteArray(R"({"cachedAt": ")") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + "\"}");
}

// A container whose catalog and bundle lie fresh in their caches.
ProviderContainer& loadedCatalogContainer() {
    static ProviderContainer* container = [] {
        pageBenchRoot();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto* made = new ProviderContainer;
        writeFreshCache(made->read(modRepoFetcherProvider), benchCatalogText());
        writeFreshCache(made->read(forumDataFetcherProvider), benchBundleText());
        return made;
    }();
    return *container;
}

bool catalogAndBundleLoaded(ProviderContainer& container) {
    const auto& catalog = container.read(browseModsNotifierProvider);
    const auto& bundle = container.read(forumDataProvider);
    return catalog.hasValue() && !catalog.isLoading() && bundle.hasValue() && !bundle.isLoading();
}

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
    ForumLlmDataHook::flushDroppedBlocks();
}
BENCHMARK(BM_DecodeForumBundleIndex)->Unit(benchmark::kMillisecond);

void BM_ParseForumPosts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseForumDetails(benchBundleText()));
}
BENCHMARK(BM_ParseForumPosts)->Unit(benchmark::kMillisecond);

// The longest gap between two turns of the UI thread's event loop while both load.
void BM_LongestStallWhileLoading(benchmark::State& state) {
    ProviderContainer& container = loadedCatalogContainer();
    double longest = 0;
    for (auto _ : state) {
        container.invalidate(oxleCatalogDataProvider);
        container.invalidate(forumDataProvider);
        StallProbe probe;
        container.read(browseModsNotifierProvider);
        container.read(forumDataProvider);
        if (!waitForCatalogAndBundle(container)) {
            state.SkipWithError("the catalog did not load");
            return;
        }
        longest = std::max(longest, probe.longestMs());
        state.SetIterationTime(probe.longestMs() / 1000.0);
    }
    state.counters["longestStallMs"] = longest;
}
BENCHMARK(BM_LongestStallWhileLoading)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchCatalogTo300InstalledMods(benchmark::State& state) {
    const QList<ModRepoEntry> entries = ModRepoFile::fromJson(benchCatalogText()).items;
    const QList<Mod> mods = generatedMods(300);
    qsizetype linked = 0;
    for (auto _ : state) {
        const QList<CatalogLink> links = matchCatalogToInstalled(entries, mods, std::nullopt);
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
    const QList<CatalogMod> mods = container.read(catalogModsProvider);
    for (auto _ : state) {
        qsizetype total = 0;
        for (const CatalogMod& mod : mods) total += resolveDownloadCandidates(mod.entry, mod.llmMod).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ResolveDownloadCandidatesForEveryEntry)->Unit(benchmark::kMillisecond);

}  // namespace
