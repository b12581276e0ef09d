// What the mods page derives on every build, over 800 mods: the updates section, the load
// order, the unsatisfied dependencies, and every column's sort value (the grid computes each
// once per rebuild). A build has to leave the frame its room: all of it well under 5 ms.
#include "mod_manager/mods_grid_columns.h"
#include "mod_manager/mods_grid_page_controller.h"

#include <benchmark/benchmark.h>

namespace {

// Owns everything the two benchmarks read. They hand out plain pointers into it, so it must
// outlive those input structs and stay unchanged while they are in use.
struct DerivedBenchInputs {
    QList<Mod> mods;
    VersionCheckerState checks;
    ModsMetadata metadata;
    // Keyed by the variant's zuliId, as the version checks are, whereas metadata and category
    // assignments are keyed by mod id.
    QHash<QString, DependencyCheck> compatibility;
    CategoryStore categories;
};

const DerivedBenchInputs& derivedBenchInputs() {
    // The lambda runs once, on the first call, and both benchmarks call this before their timed
    // loop, so building the data is never measured.
    static const DerivedBenchInputs inputs = [] {
        DerivedBenchInputs made;
        const QString url = QStringLiteral("http://127.0.0.1:1/v");
        for (int i = 0; i < 40; ++i) {
            Category category;
            category.id = QStringLiteral("c%1").arg(i);
            category.name = QStringLiteral("Category %1").arg(i);
            made.categories.categories.append(category);
        }
        for (int i = 0; i < 800; ++i) {
            // 7919 and 800 share no factor, so each id from 0 to 799 comes up exactly once but out
            // of order: i = 1 gives mod_719, i = 2 gives mod_638. The sorting steps therefore do
            // not get a list already ordered by id.
            const QString id = QStringLiteral("mod_%1").arg((i * 7919) % 800);
            QList<ModVariant> variants;
            // Every fourth mod has two versions installed.
            for (int v = 0; v < (i % 4 == 0 ? 2 : 1); ++v) {
                ModVariant variant;
                variant.modInfo.id = id;
                variant.modInfo.name = QStringLiteral("Mod %1").arg(i);
                variant.modInfo.author = QStringLiteral("Author %1").arg(i % 60);
                variant.modInfo.version = Version::parse(QStringLiteral("1.%1").arg(v));
                variant.modInfo.gameVersion = QStringLiteral("0.98a-RC8");
                variant.modFolder = QStringLiteral("/mods/") + id + QString::number(v);
                VersionCheckerInfo info;
                info.masterVersionFile = url;
                info.modVersion = VersionObject{Json(1), Json(v), Json(0)};
                variant.versionCheckerInfo = info;
                variants.append(variant);

                VersionCheckerInfo remote = info;
                // Every third mod gets a remote minor version of 5 against a local 0 or 1, so it
                // has an update; for the others the remote equals the local version.
                remote.modVersion = VersionObject{Json(1), Json(i % 3 == 0 ? 5 : v), Json(0)};
                RemoteVersionCheckResult result(info, remote, url);
                // Set to the same id that keys the map, so a result can be matched to its variant
                // either way.
                result.zuliId = variant.zuliId();
                made.checks.versionCheckResultsByZuliId.insert(variant.zuliId(), result);

                DependencyCheck check;
                Dependency dependency;
                dependency.id = QStringLiteral("lw_lazylib");
                // Every tenth mod lacks its dependency. The satisfied state carries the mod's own
                // variant, since no mod in this data has the dependency's id.
                check.dependencyChecks = {{dependency, i % 10 == 0 ? ModDependencySatisfiedState::missing()
                                                                   : ModDependencySatisfiedState::satisfied(variant)}};
                made.compatibility.insert(variant.zuliId(), check);
            }
            made.mods.append(Mod(id, i % 2 == 0, variants));
            ModMetadata entry;
            entry.firstSeen = 1700000000000 + i;
            entry.isFavorited = i % 17 == 0;
            // A multiple of nine is also a multiple of three, so each muted mod has an update: 89
            // of the 267 with updates are muted, which gives the mute check something to filter.
            entry.areUpdatesMuted = i % 9 == 0;
            made.metadata.userMetadata.insert(id, entry);
            // 800 mods over 40 categories puts 20 in each, so many mods tie on category.
            made.categories.modAssignments.insert(id, {{QStringLiteral("c%1").arg(i % 40), true}});
        }
        return made;
    }();
    return inputs;
}

void BM_ModsGridDerivedLists(benchmark::State& state) {
    const DerivedBenchInputs& inputs = derivedBenchInputs();
    const ModsUpdatesInputs updates{&inputs.checks, &inputs.metadata, ModsGridUpdateVisibility::showUnmuted, true};
    for (auto _ : state) {
        // The lists are made and destroyed in each iteration, so both costs are in the time.
        ModsGridDerivedLists lists = deriveModsGridLists(inputs.mods, inputs.mods, updates, inputs.compatibility);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_ModsGridDerivedLists)->Unit(benchmark::kMillisecond);

void BM_ModsGridSortValues(benchmark::State& state) {
    const DerivedBenchInputs& inputs = derivedBenchInputs();
    ModsGridColumnInputs columnInputs;
    columnInputs.metadata = &inputs.metadata;
    columnInputs.versionChecks = &inputs.checks;
    columnInputs.categories = &inputs.categories;
    // Computed before the loop, so the load order is an input here and not part of the measured
    // time.
    columnInputs.loadOrder = loadOrderNumbers(inputs.mods);
    for (auto _ : state) {
        // Inside the loop on purpose: a rebuild makes the columns again, so their construction
        // belongs to the cost.
        const QList<OxleGridColumn<Mod>> columns = modsGridColumns(columnInputs);
        for (const OxleGridColumn<Mod>& column : columns) {
            // A column may have no sort function, and an empty one must not be called.
            if (!column.getSortValue) continue;
            for (const Mod& mod : inputs.mods) benchmark::DoNotOptimize(column.getSortValue(mod));
        }
    }
}
BENCHMARK(BM_ModsGridSortValues)->Unit(benchmark::kMillisecond);

}  // namespace

// This main creates no Qt application object, so the code timed here has to work without an event
// loop.
BENCHMARK_MAIN();
