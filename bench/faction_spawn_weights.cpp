// The spawn weights of every faction, as the factions page asks for them whenever the factions,
// the role tables or the ships change: 80 factions over 11 roles of 600 default variants each,
// 4,000 ships and 10,000 variants. Generated in memory; the goal is a full recompute of the
// summaries under 50 ms on the user-interface thread.
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"

#include "starsector_json/merge/game_data_merge.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kFactions = 80;
constexpr int kVariantsPerRole = 600;
constexpr int kShips = 4000;
constexpr int kVariants = 10000;

QString hullName(int index) { return QStringLiteral("hull_%1").arg(index); }
QString variantName(int index) { return QStringLiteral("variant_%1").arg(index); }

// The role tables of the core and one mod, so weights carry two sources.
SharedShipRoles generatedRoles() {
    Json core = Json::object();
    Json mod = Json::object();
    for (int role = 0; role < warshipRoles().size(); ++role) {
        Json weights = Json::object();
        Json modWeights = Json::object();
        for (int entry = 0; entry < kVariantsPerRole; ++entry) {
            const int variant = (role * 911 + entry * 17) % kVariants;
            weights[toStd(variantName(variant))] = 1 + entry % 10;
            if (entry % 4 == 0) modWeights[toStd(variantName(variant))] = 3;
        }
        weights["fallback"] = Json{{"combatSmall", 1}};
        core[toStd(warshipRoles().at(role))] = std::move(weights);
        mod[toStd(warshipRoles().at(role))] = std::move(modWeights);
    }
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("roles_mod");
    variant.modInfo.name = QStringLiteral("Roles Mod");
    const MergeSource modSource{variant.zuliId(), QStringLiteral("Roles Mod"), variant};
    const DeepMergeResult merged =
        mergeShipRoles({SourceJson{mod, modSource}, SourceJson{core, MergeSource::vanilla()}});
    return std::make_shared<const MergedShipRoles>(buildMergedShipRoles(merged, {}));
}

std::shared_ptr<const ShipsByHullId> generatedShips() {
    auto ships = std::make_shared<ShipsByHullId>();
    for (int index = 0; index < kShips; ++index) {
        Ship ship;
        ship.id = hullName(index);
        ship.name = QStringLiteral("Ship %1").arg(index);
        ship.hullSize = QStringLiteral("CRUISER");
        ship.tags = std::make_shared<const QStringList>(
            QStringList{QStringLiteral("tag_%1").arg(index % 40), QStringLiteral("common")});
        ships->insert(ship.id, ship);
    }
    return ships;
}

QHash<QString, QString> generatedHulls() {
    QHash<QString, QString> hulls;
    for (int index = 0; index < kVariants; ++index) hulls.insert(variantName(index), hullName(index % kShips));
    return hulls;
}

// Each faction knows a slice of the hulls and a few tags, has its own table for one role,
// overrides a few variants and weighs some hulls and tags.
QList<Faction> generatedFactions() {
    QList<Faction> factions;
    for (int index = 0; index < kFactions; ++index) {
        Json json = Json::object();
        json["id"] = toStd(QStringLiteral("faction_%1").arg(index));
        Json hulls = Json::array();
        for (int hull = 0; hull < 400; ++hull) hulls.push_back(toStd(hullName((index * 37 + hull * 7) % kShips)));
        json["knownShips"] =
            Json{{"hulls", hulls}, {"tags", Json::array({toStd(QStringLiteral("tag_%1").arg(index % 40))})}};
        json["priorityShips"] = Json{{"hulls", Json::array({toStd(hullName(index))})}};
        Json ownRole = Json::object();
        ownRole["includeDefault"] = true;
        for (int entry = 0; entry < 20; ++entry) ownRole[toStd(variantName(index * 20 + entry))] = 2;
        json["shipRoles"] = Json{{"combatLarge", ownRole}};
        json["variantOverrides"] = Json{{toStd(variantName(index * 3)), 4}};
        json["hullFrequency"] = Json{{"hulls", Json{{toStd(hullName(index)), 0.5}}}, {"tags", Json{{"common", 1.2}}}};
        factions.append(buildFactionFromJson(QStringLiteral("faction_%1").arg(index), json, {}, {}, {}));
    }
    return factions;
}

void BM_SpawnSummariesOfAllFactions(benchmark::State& state) {
    const SpawnWeightContext context(generatedRoles(), generatedHulls(), generatedShips());
    const QList<Faction> factions = generatedFactions();
    double total = 0;
    for (auto _ : state) {
        const QHash<QString, FactionSpawnSummary> summaries = summarizeAllFactions(factions, context);
        total += summaries.value(QStringLiteral("faction_0")).total;
    }
    benchmark::DoNotOptimize(total);
    state.counters["factions"] = kFactions;
}
BENCHMARK(BM_SpawnSummariesOfAllFactions)->Unit(benchmark::kMillisecond);

// With the context made again, as when the ships or the role tables change.
void BM_SpawnSummariesWithANewContext(benchmark::State& state) {
    const SharedShipRoles roles = generatedRoles();
    const QHash<QString, QString> hulls = generatedHulls();
    const auto ships = generatedShips();
    const QList<Faction> factions = generatedFactions();
    double total = 0;
    for (auto _ : state) {
        const SpawnWeightContext context(roles, hulls, ships);
        total += summarizeAllFactions(factions, context).value(QStringLiteral("faction_1")).total;
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_SpawnSummariesWithANewContext)->Unit(benchmark::kMillisecond);

}  // namespace

#include "core_benchmark_main.h"
