// The weapon list over a generated game folder: 150 mod sources with 6,000 weapon_data.csv
// rows, 6,000 .wpn files, 3,000 missile .proj files and their sprites in the graphics index.
//  - cold: no cache yet; every source parsed and written, then the list built;
//  - warm: the next start from the cache, nothing changed;
//  - build: the list build alone over the payloads (on the calling thread);
//  - filter: one pass of the weapons page's rules, filters and a search over the whole list.
// The first two report the longest stall of the user-interface thread meanwhile.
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
constexpr int weaponsPerMod = 40;
constexpr int missilesPerMod = 20;
constexpr int weaponsExpected = modSourceCount * weaponsPerMod;

QByteArray weaponBenchCsvHeader() {
    return "name,id,tier,rarity,base value,range,damage/second,damage/shot,emp,impact,turn rate,OPs,ammo,ammo/sec,"
           "reload size,type,energy/shot,energy/second,chargeup,chargedown,burst size,burst delay,min spread,"
           "max spread,spread/shot,spread decay/sec,beam speed,proj speed,launch speed,flight time,proj hitpoints,"
           "autofireAccBonus,extraArcForAI,hints,tags,groupTag,tech/manufacturer,for weapon tooltip>>,"
           "primaryRoleStr,speedStr,trackingStr,turnRateStr,accuracyStr,customPrimary,customPrimaryHL,"
           "customAncillary,customAncillaryHL,noDPSInTooltip\n";
}

QByteArray weaponBenchRow(const QString& id, int n) {
    return QStringLiteral(
               "Weapon %1,%2,%3,0.5,%4,%5,,%6,%7,10,%8,%9,%10,0.5,1,KINETIC,%11,,0.1,%12,%13,0.1,0,5,"
               "1,10,,800,,,,,,\"PD, ANTI_FTR\",\"bench, rare_bp\",,Common,,Support,,,,,,,,,\n")
        .arg(QString::number(n), id)
        .arg(n % 4)
        .arg(1000 + n % 5000)
        .arg(300 + n % 900)
        .arg(20 + n % 300)
        .arg(n % 50)
        .arg(5 + n % 40)
        .arg(1 + n % 20)
        .arg(n % 3 == 0 ? QString() : QString::number(10 + n % 90))
        .arg(10 + n % 60)
        .arg(0.2 + (n % 10) / 10.0)
        .arg(1 + n % 5)
        .toUtf8();
}

void writeWeaponBenchSource(const QString& root, const QString& prefix, int& counter, QStringList& images) {
    QByteArray csv = weaponBenchCsvHeader();
    for (int w = 0; w < weaponsPerMod; ++w) {
        const QString id = prefix + QStringLiteral("_weapon_%1").arg(w);
        csv += weaponBenchRow(id, counter++);
        const bool missile = w < missilesPerMod;
        const QString sprite = QStringLiteral("graphics/weapons/%1").arg(id);
        images << sprite + QStringLiteral("_turret.png") << sprite + QStringLiteral("_hardpoint.png")
               << sprite + QStringLiteral("_glow.png");
        writePageBenchFile(root + QStringLiteral("/data/weapons/%1.wpn").arg(id),
                           QStringLiteral(R"({"id": "%1", "specClass": "%2", "type": "%3", "size": "MEDIUM",
                "turretSprite": "%4_turret.png", "hardpointSprite": "%4_hardpoint.png",
                "turretGlowSprite": "%4_glow.png", "glowColor": [255, 200, 100, 255],
                "renderHints": [RENDER_LOADED_MISSILES], "projectileSpecId": "%1_shot",
                "barrelMode": "LINKED", "turretOffsets": [10, -2, 10, 2], "turretAngleOffsets": [0, 0],
                "hardpointOffsets": [14, -2, 14, 2], "hardpointAngleOffsets": [0, 0],
                "muzzleFlashSpec": {"length": 20, "spread": 5, "particleColor": [255, 200, 100, 255]}})")
                               .arg(id, missile ? QStringLiteral("projectile") : QStringLiteral("projectile"),
                                    missile ? QStringLiteral("MISSILE") : QStringLiteral("BALLISTIC"), sprite)
                               .toUtf8());
        if (missile) {
            const QString missileSprite = QStringLiteral("graphics/missiles/%1.png").arg(id);
            images << missileSprite;
            writePageBenchFile(root + QStringLiteral("/data/weapons/proj/%1_shot.proj").arg(id),
                               QStringLiteral(R"({"id": "%1_shot", "specClass": "missile", "missileType": "MIRV",
                                   "sprite": "%2", "size": [8, 16], "center": [4, 8],
                                   "behaviorSpec": {"behavior": "MIRV", "numShots": 4, "damage": 50, "emp": 0,
                                                    "hitpoints": 100},
                                   "engineSpec": {"turnAcc": 600, "turnRate": 200, "acc": 300, "dec": 300}})")
                                   .arg(id, missileSprite)
                                   .toUtf8());
        }
    }
    writePageBenchFile(root + QStringLiteral("/data/weapons/weapon_data.csv"), csv);
}

struct WeaponBenchGame {
    QTemporaryDir root;
    QString core;
    OrderedSources sources;
    std::shared_ptr<GameFileResolver> resolver;

    WeaponBenchGame() {
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
        core = root.filePath(QStringLiteral("Starsector/starsector-core"));
        writePageBenchFile(core + QStringLiteral("/data/weapons/weapon_data.csv"), weaponBenchCsvHeader());
        int counter = 0;
        QStringList folders;
        QHash<QString, QStringList> imagesByFolder;
        for (int i = 0; i < modSourceCount; ++i) {
            const QString folder = root.filePath(QStringLiteral("Starsector/mods/weapons_%1").arg(i));
            writePageBenchModInfo(folder, QStringLiteral("weapons_%1").arg(i), QStringLiteral("Weapons %1").arg(i), i);
            writeWeaponBenchSource(folder, QStringLiteral("mod%1").arg(i), counter, imagesByFolder[folder]);
            folders.append(folder);
        }
        sources = pageBenchSources(folders, core);
        QList<GameFileSource> roots;
        for (const MergeSource& source : *sources) {
            const QString folder = source.modVariant ? source.modVariant->modFolder : core;
            roots.append(GameFileSource::withImageFiles(folder, imagesByFolder.value(folder)));
        }
        resolver = std::make_shared<GameFileResolver>(roots);
    }
};

WeaponBenchGame& weaponBenchGame() {
    static WeaponBenchGame game;
    return game;
}

QList<WeaponsCachePayload>& lastWeaponBenchPayloads() {
    static QList<WeaponsCachePayload> payloads;
    return payloads;
}

void runWeaponListStart(benchmark::State& state, bool cold) {
    WeaponBenchGame& game = weaponBenchGame();
    if (cold) QDir(Constants::viewerCacheDirPath()).removeRecursively();
    for (auto _ : state) {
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
        container->notifier(inputs).set(pageBenchViewerInputs(game.sources, game.core));
        ProviderSubscription listening = container->listen(lists(false), [](const auto&) {});

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        const bool done = runPageBenchUntil(
            [&] {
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
        state.SetIterationTime(elapsedMs / 1000);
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
        GameFileResolver resolver(game.resolver->sources());
        QElapsedTimer clock;
        clock.start();
        QList<Weapon> weapons = buildWeapons(lastWeaponBenchPayloads(), *game.sources, resolver);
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
    WeaponsPageController& controller = container->notifier(page);
    const QString queries[] = {QStringLiteral("type:missile weapon"), QStringLiteral("barrels:2 mod")};
    int turn = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        controller.updateSearchQuery(queries[turn++ % 2]);
        shown = container->read(page).filteredWeapons.size();
    }
    state.counters["weapons"] = static_cast<double>(list->size());
    state.counters["shown"] = static_cast<double>(shown);
    container.reset();
}

}  // namespace

BENCHMARK(BM_WeaponListColdStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WeaponListWarmStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BuildWeapons)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WeaponsFilterAndSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

#include "offscreen_benchmark_main.h"
