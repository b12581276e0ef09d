// The weapon list over a generated game folder: 150 mod sources with 6,000 weapon_data.csv
// rows, 6,000 .wpn files, 3,000 missile .proj files and their sprites in the graphics index.
//  - cold: no cache yet; every source parsed and written, then the list built;
//  - warm: the next start from the cache, nothing changed;
//  - build: the list build alone over the payloads (on the calling thread);
//  - filter: one pass of the weapons page's rules, filters and a search over the whole list.
// The first two report the longest stall of the user-interface thread meanwhile.
#include "generated_weapons.h"
#include "page_bench_support.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapons_manager.h"
#include "weapon_viewer/weapons_page_controller.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int modSourceCount = 150;
// The two start benchmarks wait for a list of exactly this size, so it has to match what the
// generator writes: 150 sources of 40 weapons give the 6,000. Any other count keeps them waiting
// until their time limit.
constexpr int weaponsExpected = modSourceCount * weaponsPerMod;

// The game folder on disk, written by the constructor and removed with the QTemporaryDir. The
// resolver's roots follow the order of the sources, one root for each.
struct WeaponBenchGame {
    QTemporaryDir root;
    QString core;
    OrderedSources sources;
    std::shared_ptr<GameFileResolver> resolver;

    WeaponBenchGame() {
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
        core = root.filePath(QStringLiteral("Starsector/starsector-core"));
        // The core gets the CSV header without rows, so the expected total is made up of mod
        // weapons alone.
        writePageBenchFile(core + QStringLiteral("/data/weapons/weapon_data.csv"), weaponBenchCsvHeader());
        int counter = 0;
        QStringList folders;
        QHash<QString, QStringList> imagesByFolder;
        for (int i = 0; i < modSourceCount; ++i) {
            const QString folder = root.filePath(QStringLiteral("Starsector/mods/weapons_%1").arg(i));
            writePageBenchModInfo(folder, QStringLiteral("weapons_%1").arg(i), QStringLiteral("Weapons %1").arg(i), i);
            // The hash creates the folder's empty image list here; the writer fills it for the
            // resolver roots below.
            writeWeaponBenchSource(folder, QStringLiteral("mod%1").arg(i), counter, imagesByFolder[folder]);
            folders.append(folder);
        }
        sources = pageBenchSources(folders, core);
        QList<GameFileSource> roots;
        for (const MergeSource& source : *sources) {
            // A source without a mod variant is the core, which has no entry in the hash and so
            // gets an empty image list.
            const QString folder = source.modVariant ? source.modVariant->modFolder : core;
            roots.append(GameFileSource::withImageFiles(folder, imagesByFolder.value(folder)));
        }
        resolver = std::make_shared<GameFileResolver>(roots);
    }
};

// Built on the first call and shared from then on, so the folder is written once per process. The
// benchmarks call this ahead of their timed loops, which keeps the writing out of the figures.
WeaponBenchGame& weaponBenchGame() {
    static WeaponBenchGame game;
    return game;
}

// Carries the parsed payloads from a start benchmark to the build and filter benchmarks. Empty
// until a start has run; a later start replaces them.
QList<WeaponsCachePayload>& lastWeaponBenchPayloads() {
    static QList<WeaponsCachePayload> payloads;
    return payloads;
}

void runWeaponListStart(benchmark::State& state, bool cold) {
    WeaponBenchGame& game = weaponBenchGame();
    // Removed once, ahead of the loop, so just the first iteration is cold. The registration below
    // therefore fixes the count at one.
    if (cold) QDir(Constants::viewerCacheDirPath()).removeRecursively();
    for (auto _ : state) {
        // The providers are declared before the container because their lambdas capture these
        // locals by reference: they have to outlive it.
        StateProvider<ViewerBuildInputs> inputs(QStringLiteral("weaponBenchInputs"), ViewerBuildInputs{});
        ViewerInputsWatcher watch = [&inputs](Ref& ref) { return ref.watch(inputs); };
        WeaponSourcesProvider sources(QStringLiteral("weaponBenchSources"),
                                      [&] { return std::make_unique<WeaponListNotifier>(watch); });
        StateProvider<std::shared_ptr<GameFileResolver>> resolver(QStringLiteral("weaponBenchResolver"), game.resolver);
        WeaponListProviderFamily lists(
            QStringLiteral("weaponBenchList"), [&sources](Ref& ref) { return payloadsOf(ref.watch(sources)); },
            [&inputs](Ref& ref, bool) { return ref.watch(inputs).sources; },
            [&resolver](Ref& ref, bool) { return ref.watch(resolver); }, buildWeapons,
            QStringLiteral("Building the weapons list failed."));

        auto container = std::make_unique<ProviderContainer>();
        // The real inputs go in before anything listens, so the list does not start from the empty
        // default.
        container->notifier(inputs).set(pageBenchViewerInputs(game.sources, game.core));
        ProviderSubscription listening = container->listen(lists(false), [](const auto&) {});

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        const bool done = runPageBenchUntil(
            [&] {
                // A list that is still loading or only partly filled does not end the wait. The
                // order of the tests matters: hasData() guards the value, and the shared pointer
                // inside it is tested before its size is read.
                const AsyncValue<WeaponList>& value = container->read(lists(false));
                return !container->read(isLoadingWeaponsList) && value.hasData() && *value.valueOrNull() &&
                       (*value.valueOrNull())->size() == weaponsExpected;
            },
            std::chrono::minutes(10));
        const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!done) state.SkipWithError("The weapon list never reached its full size.");
        state.counters[cold ? "parse_and_build_ms" : "warm_start_ms"] = elapsedMs;
        state.counters["longest_stall_ms"] = probe.longestMs();
        state.counters["weapons"] = static_cast<double>(weaponsOf(container->read(lists(false))).size());
        // Manual time is given in seconds: 1,500 ms becomes 1.5. Setting up the providers and
        // tearing them down stay outside it.
        state.SetIterationTime(elapsedMs / 1000);
        // Copied out while the container that holds the payloads still exists.
        lastWeaponBenchPayloads() = *container->read(sources).valueOrNull();
        listening.close();
        container.reset();
    }
}

void BM_WeaponListColdStart(benchmark::State& state) { runWeaponListStart(state, true); }
void BM_WeaponListWarmStart(benchmark::State& state) { runWeaponListStart(state, false); }

void BM_BuildWeapons(benchmark::State& state) {
    WeaponBenchGame& game = weaponBenchGame();
    if (lastWeaponBenchPayloads().isEmpty()) {
        state.SkipWithError("Run after a start benchmark: it builds from that start's payloads.");
        return;
    }
    qsizetype built = 0;
    double buildMs = 0;
    for (auto _ : state) {
        // A new resolver for each pass, so nothing an earlier pass looked up can speed up this
        // one. It is made before the clock starts and does not count in build_ms.
        GameFileResolver resolver(game.resolver->sources());
        QElapsedTimer clock;
        clock.start();
        QList<Weapon> weapons = buildWeapons(lastWeaponBenchPayloads(), *game.sources, resolver);
        // Read while the list is still alive, so freeing it is not counted. The sum is divided by
        // the passes at the end: 1,000 ms over 5 passes reports 200.
        buildMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        built = weapons.size();
    }
    state.counters["weapons"] = static_cast<double>(built);
    state.counters["build_ms"] = buildMs / static_cast<double>(state.iterations());
}

// One pass of the page's pipeline: the rules, the range and chip groups and a search of a
// field term and a free word, over every weapon.
void BM_WeaponsFilterAndSearch(benchmark::State& state) {
    WeaponBenchGame& game = weaponBenchGame();
    if (lastWeaponBenchPayloads().isEmpty()) {
        state.SkipWithError("Run after a start benchmark: it filters that start's list.");
        return;
    }
    GameFileResolver resolver(game.resolver->sources());
    const WeaponList list =
        std::make_shared<const QList<Weapon>>(buildWeapons(lastWeaponBenchPayloads(), *game.sources, resolver));
    StateProvider<WeaponsPageInputs> inputs(QStringLiteral("weaponBenchPageInputs"), WeaponsPageInputs{});
    NotifierProvider<WeaponsPageController> page(QStringLiteral("weaponBenchPage"), [&inputs] {
        return std::make_unique<WeaponsPageController>([&inputs](Ref& ref) { return ref.watch(inputs); });
    });
    auto container = std::make_unique<ProviderContainer>();
    container->notifier(inputs).set(WeaponsPageInputs{false, list, {}, false});
    container->read(page);
    // Until the search texts or a search run on our pool have arrived.
    const auto settle = [&container] {
        while (container->computationsInFlight() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // The work set off by the first read ends here, outside the timed passes.
    settle();
    WeaponsPageController& controller = container->notifier(page);
    const QString queries[] = {QStringLiteral("type:missile weapon"), QStringLiteral("barrels:2 mod")};
    int turn = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        // The queries alternate so that each pass changes the search. After 20 passes the last
        // turn is 19, so the "shown" counter belongs to the second query.
        controller.updateSearchQuery(queries[turn++ % 2]);
        settle();
        shown = container->read(page).filteredWeapons.size();
    }
    state.counters["weapons"] = static_cast<double>(list->size());
    state.counters["shown"] = static_cast<double>(shown);
    container.reset();
}

}  // namespace

// The order of registration matters: the cold start fills the cache that the warm start reads, and
// the starts leave the payloads that the last two benchmarks need.
BENCHMARK(BM_WeaponListColdStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WeaponListWarmStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BuildWeapons)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WeaponsFilterAndSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

#include "offscreen_benchmark_main.h"
