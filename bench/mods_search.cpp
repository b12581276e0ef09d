// The mods page's search over 800 mods, as it runs on every keystroke: applyQuery of
// `author:foo -enabled:true beta` with the page's seven fields and the cached search texts. It
// must stay under 1 ms so typing never stalls the page.
#include "mod_manager/mods_grid_search_controller.h"
#include "utils/search/mod_search.h"

#include "generated_mods.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ApplyQueryOver800Mods(benchmark::State& state) {
    const QList<Mod> mods = generatedMods(800);
    QHash<QString, QString> texts;
    for (const Mod& mod : mods) texts.insert(mod.id(), buildModSearchText(mod));
    QHash<QString, SearchField<Mod>> fields;
    for (const SearchField<Mod>& field : modsGridSearchFields()) fields.insert(field.key, field);
    const std::function<QString(const Mod&)> keyOf = [](const Mod& mod) { return mod.id(); };
    const QString query = QStringLiteral("author:foo -enabled:true beta");

    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<Mod> found = applyQuery(mods, query, fields, texts, keyOf);
        kept = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_ApplyQueryOver800Mods)->Unit(benchmark::kMicrosecond);

// What one keystroke costs the page: the controller's new state for the query, the change
// check of the state included.
void BM_UpdateSearchQueryOver800Mods(benchmark::State& state) {
    const StateProvider<QList<Mod>> mods(QStringLiteral("benchMods"), generatedMods(800));
    const NotifierProvider<ModsGridSearchController> search(QStringLiteral("benchModsSearch"), [&mods] {
        return std::make_unique<ModsGridSearchController>([&mods](Ref& ref) { return ref.watch(mods); });
    });
    ProviderContainer container;
    container.read(search);
    const QString queries[] = {QStringLiteral("author:foo -enabled:true beta"), QStringLiteral("author:foo -enabled:true bet")};
    int next = 0;
    for (auto _ : state) {
        container.notifier(search).updateSearchQuery(queries[next]);
        next = 1 - next;
        benchmark::DoNotOptimize(container.read(search).filteredMods.size());
    }
}
BENCHMARK(BM_UpdateSearchQueryOver800Mods)->Unit(benchmark::kMicrosecond);

// The shared fuzzy search of installed mods (the dashboard's list and every page that finds a mod
// by free text) over 1,000 mods, as one keystroke runs it: a two-term query with an exclusion.
// Its share of the dashboard's 5 ms per keystroke.
void BM_SearchModsOver1000Mods(benchmark::State& state) {
    const QList<Mod> mods = generatedMods(1000);
    const QString query = QStringLiteral("generated, mod, -beta");
    searchMods(mods, query);  // the tags are made once per variant for the whole run
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<Mod> result = searchMods(mods, query);
        found = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchModsOver1000Mods)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
