// The ship list over a generated game folder: the game core and 150 mod sources with 8,000
// hulls (each a ship_data.csv row and a .ship file of 30 weapon slots and 4 engines), 2,000
// skins in chains up to 3 deep and 20,000 .variant files, 5 % of them with station modules.
//  - cold: no cache yet; every source parsed and written, then the list built;
//  - warm: the next start from the cache, nothing changed;
//  - build: the list build alone over the payloads (on the calling thread).
// The first two report the longest stall of the user-interface thread meanwhile.
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_variants_notifier.h"
#include "page_bench_support.h"
#include "ship_viewer/ship_list_building.h"
#include "ship_viewer/ship_manager.h"

#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int modSourceCount = 150;
constexpr int coreHulls = 500;
constexpr int hullsPerMod = 50;
constexpr int coreSkins = 200;
constexpr int skinsPerMod = 12;
constexpr int coreVariants = 2000;
constexpr int variantsPerMod = 120;
// 500 + 150 × 50 hulls and 200 + 150 × 12 skins make 10,000. A start counts as finished only at
// exactly this size, so a change to what the generator writes must be reflected here.
constexpr int shipsExpected = coreHulls + modSourceCount * hullsPerMod + coreSkins + modSourceCount * skinsPerMod;

// The 46 column names must stay in the order of the values in shipBenchRow, where empty columns
// are kept as bare commas.
QByteArray shipBenchCsvHeader() {
    return "name,id,designation,tech/manufacturer,system id,fleet pts,hitpoints,armor rating,max flux,"
           "flux dissipation,ordnance points,fighter bays,max speed,acceleration,deceleration,max turn rate,"
           "turn acceleration,mass,shield type,defense id,shield arc,shield upkeep,shield efficiency,phase cost,"
           "phase upkeep,min crew,max crew,cargo,fuel,fuel/ly,range,max burn,base value,cr %/day,CR to deploy,"
           "peak CR sec,CR loss/sec,supplies/rec,supplies/mo,hints,tags,rarity,breakProb,minPieces,maxPieces,"
           "travel drive\n";
}

// All figures follow from n, so rows differ while each run writes the same ones. For n = 1000 the
// name is Hull 3, fleet points 15, hitpoints 4000, fighter bays 1 and base value 63,000. Names
// repeat after 997 rows, ids do not. Hints and tags are quoted because they contain commas.
QByteArray shipBenchRow(const QString& id, int n) {
    return QStringLiteral(
               "Hull %1,%2,Cruiser,Low Tech,maneuveringjets,%3,%4,%5,%6,%7,%8,%9,70,40,30,20,15,"
               "900,FRONT,,120,0.4,0.8,,,40,120,200,300,3,0,8,%10,0.03,0.3,240,0.25,40,12,"
               "\"CARRIER, CIVILIAN\",\"bench, rare_bp\",0.5,0.5,2,4,\n")
        .arg(QString::number(n % 997), id)
        .arg(5 + n % 30)
        .arg(3000 + n % 4000)
        .arg(400 + n % 900)
        .arg(5000 + n % 9000)
        .arg(200 + n % 500)
        .arg(100 + n % 200)
        .arg(n % 3)
        .arg(50000 + n * 13)
        .toUtf8();
}

QByteArray shipBenchShipFile(const QString& id) {
    QStringList slotTexts;
    static const char* types[] = {"BALLISTIC", "ENERGY", "MISSILE", "HYBRID", "DECORATIVE", "STATION_MODULE"};
    static const char* sizes[] = {"SMALL", "MEDIUM", "LARGE"};
    // Slots s = 5 and s = 11 become WS0006 and WS0012, both of type STATION_MODULE (s % 6 is 5).
    // The variants attach their modules to these two ids, so the order of the types matters.
    // Marker %3 stands twice, and one arg call fills both places.
    for (int s = 0; s < 30; ++s) {
        slotTexts.append(QStringLiteral(R"({"angle": %1, "arc": 150, "id": "WS%2", "locations": [%3, -5],
            "mount": "TURRET", "position": [%3, -5], "size": "%4", "type": "%5"})")
                             .arg(s * 12)
                             .arg(s + 1, 4, 10, QLatin1Char('0'))
                             .arg(s * 3)
                             .arg(QLatin1String(sizes[s % 3]), QLatin1String(types[s % 6])));
    }
    QStringList engines;
    for (int e = 0; e < 4; ++e) {
        // The four engines sit at -12, -4, 4 and 12, evenly about the centre line.
        engines.append(QStringLiteral(R"({"angle": 180, "contrailSize": 64, "length": 40,
            "location": [-60, %1], "style": "LOW_TECH", "width": 12})")
                           .arg(e * 8 - 12));
    }
    // The id must equal the one in the csv row, and the sprite name must equal the entry
    // ShipBenchGame puts in the image index: core_hull_0 gives graphics/ships/core_hull_0.png.
    return QStringLiteral(R"({"hullId": "%1", "hullName": "Hull %1", "hullSize": "CRUISER",
        "spriteName": "graphics/ships/%1.png", "style": "LOW_TECH", "width": 120, "height": 240,
        "center": [60, 120], "collisionRadius": 130, "shieldCenter": [0, 0], "shieldRadius": 110,
        "viewOffset": 0, "bounds": [60, 0, 40, 80, 0, 120, -40, 80, -60, 0, -40, -80, 0, -120, 40, -80],
        "builtInMods": ["bench_mod"], "builtInWeapons": {"WS0001": "lightmg"},
        "weaponSlots": [%2], "engineSlots": [%3]})")
        .arg(id, slotTexts.join(QLatin1Char(',')), engines.join(QLatin1Char(',')))
        .toUtf8();
}

// One source: hulls, a skin chain per three skins (the deepest sorts first, so it resolves
// last), variants, and two .ship files that a mod merges over the core's.
void writeShipBenchSource(const QString& root, const QString& prefix, int hulls, int skins, int variants,
                          int& counter) {
    QByteArray csv = shipBenchCsvHeader();
    QStringList ids;
    for (int h = 0; h < hulls; ++h) {
        const QString id = prefix + QStringLiteral("_hull_%1").arg(h);
        ids.append(id);
        // The counter runs on from source to source: the core takes 0 to 499 and the first mod
        // starts at 500.
        csv += shipBenchRow(id, counter++);
        writePageBenchFile(root + QStringLiteral("/data/hulls/%1.ship").arg(id), shipBenchShipFile(id));
    }
    writePageBenchFile(root + QStringLiteral("/data/hulls/ship_data.csv"), csv);
    // These files reuse core ids and add no csv row, so shipsExpected does not count them. Each
    // holds only the id and a changed style.
    if (prefix != QLatin1String("core")) {
        for (int h = 0; h < 2; ++h) {
            writePageBenchFile(root + QStringLiteral("/data/hulls/core_hull_%1.ship").arg(h),
                               QStringLiteral(R"({"hullId": "core_hull_%1", "style": "MIDLINE"})").arg(h).toUtf8());
        }
    }
    // For example, k = 4 is chain 1, depth 1: skin_1_1 builds on skin_1_0 and is stored as
    // chain_1/skin_1.skin. Depth 0 builds on a hull, so a source with skins needs at least one
    // hull. The core's 200 skins give 66 full chains and one of two.
    for (int k = 0; k < skins; ++k) {
        const int chain = k / 3;
        const int depth = k % 3;
        const QString id = prefix + QStringLiteral("_skin_%1_%2").arg(chain).arg(depth);
        const QString base =
            depth == 0 ? ids[chain % ids.size()] : prefix + QStringLiteral("_skin_%1_%2").arg(chain).arg(depth - 1);
        writePageBenchFile(
            root + QStringLiteral("/data/hulls/skins/%1/chain_%2/skin_%3.skin").arg(prefix).arg(chain).arg(2 - depth),
            QStringLiteral(R"({"baseHullId": "%1", "skinHullId": "%2", "hullName": "Skin %2",
                               "fleetPoints": 8, "addHints": ["UNBOARDABLE"], "builtInMods": ["bench_skin_mod"],
                               "weaponSlotChanges": {"WS0002": {"type": "MISSILE"}},
                               "engineSlotChanges": {"0": {"style": "MIDLINE"}}})")
                .arg(base, id)
                .toUtf8());
    }
    // Variants 0, 20, 40 and so on get modules, 6 of a mod's 120. They point to variants 1 and 2,
    // which have none themselves, so modules never nest; a source with variants therefore needs at
    // least three.
    for (int v = 0; v < variants; ++v) {
        const QString id = prefix + QStringLiteral("_variant_%1").arg(v);
        const QString hull = ids[v % ids.size()];
        const QString modules =
            v % 20 == 0 ? QStringLiteral(R"(, "modules": [{"WS0006": "%1"}, {"WS0012": "%2"}])")
                              .arg(prefix + QStringLiteral("_variant_1"), prefix + QStringLiteral("_variant_2"))
                        : QString();
        writePageBenchFile(root + QStringLiteral("/data/variants/%1/%2.variant").arg(v % 10).arg(id),
                           QStringLiteral(R"({"variantId": "%1", "hullId": "%2", "displayName": "Attack",
                               "fluxVents": 10, "fluxCapacitors": 5, "hullMods": ["heavyarmor"],
                               "weaponGroups": [{"autofire": false, "mode": "LINKED",
                                                 "weapons": {"WS0001": "lightmg"}}]%3})")
                               .arg(id, hull, modules)
                               .toUtf8());
    }
}

struct ShipBenchGame {
    QTemporaryDir root;
    QString core;
    OrderedSources sources;
    std::shared_ptr<GameFileResolver> resolver;

    // The configuration folder is redirected before anything else, so that what the benchmark
    // stores there goes with the temporary folder.
    ShipBenchGame() {
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
        core = root.filePath(QStringLiteral("Starsector/starsector-core"));
        int counter = 0;
        writeShipBenchSource(core, QStringLiteral("core"), coreHulls, coreSkins, coreVariants, counter);
        QStringList folders;
        for (int i = 0; i < modSourceCount; ++i) {
            const QString folder = root.filePath(QStringLiteral("Starsector/mods/ships_%1").arg(i));
            writePageBenchModInfo(folder, QStringLiteral("ships_%1").arg(i), QStringLiteral("Ships %1").arg(i), i);
            writeShipBenchSource(folder, QStringLiteral("mod%1").arg(i), hullsPerMod, skinsPerMod, variantsPerMod,
                                 counter);
            folders.append(folder);
        }
        sources = pageBenchSources(folders, core);
        // Every sprite is in the graphics index, as the real index would find it.
        QList<GameFileSource> roots;
        for (const MergeSource& source : *sources) {
            const QString folder = source.modVariant ? source.modVariant->modFolder : core;
            // Dropping the six characters of "ships_" turns ships_12 into 12, and so into mod12,
            // the prefix its hull files were written with.
            const QString prefix = source.modVariant ? QStringLiteral("mod%1").arg(source.modVariant->modInfo.id.mid(6))
                                                     : QStringLiteral("core");
            QStringList images;
            for (int h = 0; h < (source.modVariant ? hullsPerMod : coreHulls); ++h) {
                // Only names are listed; the generator writes no image files.
                images.append(QStringLiteral("graphics/ships/%1_hull_%2.png").arg(prefix).arg(h));
            }
            roots.append(GameFileSource::withImageFiles(folder, images));
        }
        resolver = std::make_shared<GameFileResolver>(roots);
    }
};

// The first call writes more than 30,000 files, so the benchmarks make it before their loops
// start.
ShipBenchGame& shipBenchGame() {
    static ShipBenchGame game;
    return game;
}

// The payloads of the last start, for the build alone.
QList<ShipsCachePayload>& lastShipBenchPayloads() {
    // Empty until a start benchmark has run; each start replaces the contents.
    static QList<ShipsCachePayload> payloads;
    return payloads;
}

// Runs one start with providers and a container of its own, so nothing held in memory carries over
// between rounds; only the files on disk do. The lambdas capture the providers by reference, which
// is why the container is destroyed while they still exist.
void runShipListStart(benchmark::State& state, bool cold) {
    ShipBenchGame& game = shipBenchGame();
    // The cache is removed once, ahead of the loop, so only the first round is cold. This relies
    // on the benchmark being registered with a single iteration.
    if (cold) QDir(Constants::viewerCacheDirPath()).removeRecursively();
    for (auto _ : state) {
        StateProvider<ViewerBuildInputs> inputs(QStringLiteral("shipBenchInputs"), ViewerBuildInputs{});
        ViewerInputsWatcher watch = [&inputs](Ref& ref) { return ref.watch(inputs); };
        ShipSourcesProvider sources(QStringLiteral("shipBenchSources"),
                                    [&] { return std::make_unique<ShipListNotifier>(watch); });
        StateProvider<std::shared_ptr<GameFileResolver>> resolver(QStringLiteral("shipBenchResolver"), game.resolver);
        ShipListProviderFamily lists(
            QStringLiteral("shipBenchList"), [&sources](Ref& ref) { return payloadsOf(ref.watch(sources)); },
            [&inputs](Ref& ref, bool) { return ref.watch(inputs).sources; },
            [&resolver](Ref& ref, bool) { return ref.watch(resolver); }, buildShips,
            QStringLiteral("Building the ships list failed."));

        auto container = std::make_unique<ProviderContainer>();
        // The real inputs replace the empty ones before anything listens, so the list is not first
        // built from nothing.
        container->notifier(inputs).set(pageBenchViewerInputs(game.sources, game.core));
        ProviderSubscription listening = container->listen(lists(false), [](const auto&) {});

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        const bool done = runPageBenchUntil(
            [&] {
                // All conditions must hold together: loading over, data present, list pointer not
                // null, full size. The order matters, as each check guards the dereference after
                // it, and a partly filled list does not end the wait.
                const AsyncValue<ShipList>& value = container->read(lists(false));
                return !container->read(isLoadingShipsList) && value.hasData() && *value.valueOrNull() &&
                       (*value.valueOrNull())->size() == shipsExpected;
            },
            std::chrono::minutes(10));
        const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!done) state.SkipWithError("The ship list never reached its full size.");
        state.counters[cold ? "parse_and_build_ms" : "warm_start_ms"] = elapsedMs;
        state.counters["longest_stall_ms"] = probe.longestMs();
        state.counters["ships"] = static_cast<double>(shipsOf(container->read(lists(false))).size());
        // Manual time is given in seconds, hence the division. It covers only the wait for the
        // list, not the making of the providers or their teardown.
        state.SetIterationTime(elapsedMs / 1000);
        // Taken while the container still holds the value; BM_BuildShips works from it.
        lastShipBenchPayloads() = *container->read(sources).valueOrNull();
        listening.close();
        // Nothing runs any more: the scan, its cache writes and the list build have ended.
        container.reset();
    }
}

void BM_ShipListColdStart(benchmark::State& state) { runShipListStart(state, true); }
// Needs the cache that the cold start left in the same process, since the generated folder is new
// for each run of the program.
void BM_ShipListWarmStart(benchmark::State& state) { runShipListStart(state, false); }

// Times buildShips without providers, cache or parsing.
void BM_BuildShips(benchmark::State& state) {
    ShipBenchGame& game = shipBenchGame();
    if (lastShipBenchPayloads().isEmpty()) {
        state.SkipWithError("Run after a start benchmark: it builds from that start's payloads.");
        return;
    }
    qsizetype built = 0;
    // Until the list is returned; freeing it, which the application leaves to its worker
    // afterwards, counts in the iteration's time only.
    double buildMs = 0;
    for (auto _ : state) {
        // Each round gets a fresh resolver over the same sources, so nothing an earlier round
        // looked up can speed up this one. It is made before the clock starts and stays out of
        // build_ms.
        GameFileResolver resolver(game.resolver->sources());
        QElapsedTimer clock;
        clock.start();
        QList<Ship> ships = buildShips(lastShipBenchPayloads(), *game.sources, resolver);
        buildMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        built = ships.size();
    }
    state.counters["ships"] = static_cast<double>(built);
    // The sum over all rounds becomes a mean: 500 ms over 5 rounds is reported as 100.
    state.counters["build_ms"] = buildMs / static_cast<double>(state.iterations());
}

}  // namespace

// The library runs benchmarks in the order registered, and this order matters: the cold start
// leaves the cache for the warm one, and either leaves the payloads for the build.
BENCHMARK(BM_ShipListColdStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ShipListWarmStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BuildShips)->Unit(benchmark::kMillisecond)->Iterations(5);

#include "offscreen_benchmark_main.h"
