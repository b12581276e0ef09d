// The mods folder scan over 1,000 generated mods (300 of them with 2 or 3 installed versions,
// 60% with version-checker files, descriptors with comments):
//  - a full scan, against simply reading the same files one after another;
//  - publishing the saved list of the last run;
//  - the first load of a run with a saved list present (until the scan's list is shown), against
//    reading the saved list first and scanning after it;
//  - reloading one folder;
//  - recomputing the mods and their compatibility after one mod was enabled;
//  - decoding the mod metadata and mod records stores of those mods, as a second start reads
//    them: through the store reader (argument 1) against nlohmann's own handler (0).
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_list_cache.h"
#include "halyx/state/mod_metadata_store.h"
#include "halyx/state/mod_variants_notifier.h"
#include "halyx/state/state_inputs.h"
#include "mod_records/mod_records_store.h"
#include "models/mod_folder_reader.h"
#include "utils/constants.h"
#include "utils/game/game_folder_paths.h"
#include "utils/state/provider_container.h"
#include "utils/store/store_json.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace {

constexpr int modCount = 1000;
constexpr int modsWithVersions = 300;

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

QByteArray descriptor(int mod, int minor, int dependencyOn) {
    const QByteArray id = "mod" + QByteArray::number(mod);
    QByteArray text = "{\n  # Generated for the scan benchmark.\n  \"id\": \"" + id + "\", # the mod's id\n"
                      "  \"name\": \"Generated Mod " + QByteArray::number(mod) + "\",\n"
                      "  \"author\": \"Someone\",\n  \"utility\": \"false\",\n"
                      "  \"version\": { \"major\": 1, \"minor\": " + QByteArray::number(minor) + ", \"patch\": 0 },\n"
                      "  \"description\": \"A mod that exists to be read, with a description long enough to "
                      "look like a real one and a few words more.\",\n"
                      "  \"gameVersion\": \"0.98a-RC8\",\n  \"jars\": [\"jars/mod.jar\"],\n";
    if (dependencyOn >= 0) {
        text += "  \"dependencies\": [ { \"id\": \"mod" + QByteArray::number(dependencyOn) +
                "\", \"name\": \"Dependency\", \"version\": \"1.0\" }, ],\n";
    }
    text += "  \"modPlugin\": \"data.scripts.Plugin\",\n}\n";
    return text;
}

QByteArray versionFile(int mod, int minor) {
    return "{\n  \"masterVersionFile\": \"https://example.invalid/mod" + QByteArray::number(mod) +
           ".version\",\n  \"modName\": \"Generated Mod\",\n  \"modThreadId\": " + QByteArray::number(10000 + mod) +
           ",\n  \"modVersion\": { \"major\": 1, \"minor\": " + QByteArray::number(minor) + ", \"patch\": 0 }\n}\n";
}

// The generated game folder, made once for the whole run.
struct GeneratedGame {
    QTemporaryDir root;
    QString gameFolder;
    QString modsFolder;
    QStringList variantFolders;
    QStringList allFiles;

    GeneratedGame() {
        gameFolder = root.filePath(QStringLiteral("game"));
        modsFolder = generateModsFolderPath(gameFolder);
        for (int mod = 0; mod < modCount; ++mod) {
            const int versions = mod < modsWithVersions ? 2 + mod % 2 : 1;
            const bool hasVersionFile = mod % 10 < 6;
            for (int minor = 0; minor < versions; ++minor) {
                const QString folder = modsFolder + QStringLiteral("/mod%1-1.%2.0").arg(mod).arg(minor);
                variantFolders.append(folder);
                // Only the newest version is active.
                const QString descriptorName =
                    minor == versions - 1 ? QStringLiteral("mod_info.json") : QStringLiteral("mod_info.json.disabled");
                writeFile(folder + QLatin1Char('/') + descriptorName, descriptor(mod, minor, mod % 7 == 0 ? mod / 2 : -1));
                allFiles.append(folder + QLatin1Char('/') + descriptorName);
                if (hasVersionFile) {
                    writeFile(folder + QStringLiteral("/data/config/version/version_files.csv"),
                              "version file\nmod.version\n");
                    writeFile(folder + QStringLiteral("/mod.version"), versionFile(mod, minor));
                    allFiles.append(folder + QStringLiteral("/data/config/version/version_files.csv"));
                    allFiles.append(folder + QStringLiteral("/mod.version"));
                }
                writeFile(folder + QStringLiteral("/jars/mod.jar"), "not really a jar");
            }
        }
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
    }
};

GeneratedGame& game() {
    static GeneratedGame* made = new GeneratedGame();
    return *made;
}

QCoro::Task<std::optional<QString>> ready(std::optional<QString> value) { co_return value; }

// The providers the registry binds the notifier to.
struct Chain {
    StateProvider<std::optional<QString>> gameDir{QStringLiteral("gameDir"), game().gameFolder};
    OptionalPathProvider gameFolder{QStringLiteral("gameFolder"), [this](Ref& ref) { return ready(ref.watch(gameDir)); }};
    OptionalPathProvider modsFolder{QStringLiteral("modsFolder"), [this](Ref& ref) {
                                        return ready(generateModsFolderPath(*ref.watch(gameDir)));
                                    }};
    OptionalPathProvider gameCoreFolder{QStringLiteral("gameCoreFolder"), [this](Ref& ref) {
                                            return ready(generateGameCorePath(*ref.watch(gameDir)));
                                        }};
    AsyncNotifierProvider<ModVariantsNotifier> modVariants{QStringLiteral("modVariants"), [this] {
                                                               return std::make_unique<ModVariantsNotifier>(
                                                                   ModVariantsNotifier::Inputs{gameFolder, modsFolder,
                                                                                               gameCoreFolder});
                                                           }};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();

    ModVariantsNotifier& notifier() { return container->notifier(modVariants); }
    // Builds the notifier and waits for its first scan and the cache write after it.
    void loadOnce() {
        auto& variants = notifier();
        while (!variants.hasLoaded() || variants.isReloading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoro::waitFor(variants.cache().flush());
    }
};

void BM_ReadTheSameFilesOnly(benchmark::State& state) {
    const QStringList files = game().allFiles;
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString& path : files) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ReadTheSameFilesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScan(benchmark::State& state) {
    Chain chain;
    chain.loadOnce();
    qsizetype found = 0;
    for (auto _ : state) {
        found = QCoro::waitFor(chain.notifier().getModsVariantsInFolder(game().modsFolder, false)).size();
    }
    state.counters["variants"] = static_cast<double>(found);
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reload as a page or the mod manager starts it: scan, publish, and the cache write that
// runs beside it (waited for outside the timing).
void BM_FullReload(benchmark::State& state) {
    Chain chain;
    chain.loadOnce();
    for (auto _ : state) {
        QCoro::waitFor(chain.notifier().reloadModVariantsFromFolders(std::nullopt));
        state.PauseTiming();
        QCoro::waitFor(chain.notifier().cache().flush());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullReload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PublishFromCache(benchmark::State& state) {
    Chain chain;
    chain.loadOnce();
    ModListCache cache;
    StateProvider<QList<ModVariant>> shown{QStringLiteral("shown"), {}};
    ProviderContainer container;
    qsizetype count = 0;
    for (auto _ : state) {
        std::optional<QList<ModVariant>> saved = QCoro::waitFor(cache.read(game().modsFolder));
        count = saved ? saved->size() : 0;
        container.notifier(shown).set(std::move(*saved));
    }
    state.counters["variants"] = static_cast<double>(count);
}
BENCHMARK(BM_PublishFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first load of a run, as the application starts: a new notifier, with the saved list of
// the last run on disk (argument 1) or without one (0), timed until the scan's full list is
// published. The saved list is read beside the scan; its read and the cache write after the
// scan are waited for outside the timing.
void BM_FirstLoad(benchmark::State& state) {
    const bool withSavedList = state.range(0) != 0;
    state.SetLabel(withSavedList ? "with the saved list" : "without a saved list");
    {
        Chain warmUp;
        warmUp.loadOnce();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<Chain>();
        // Reading the notifier creates it; its build starts with the event loop.
        auto& variants = chain->notifier();
        if (!withSavedList) variants.cache().deleteFile();
        state.ResumeTiming();
        while (!variants.hasLoaded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        while (variants.isReloading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoro::waitFor(variants.cache().flush());
        chain.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The order the first load had before: the saved list read to the end, then the scan.
void BM_SavedListReadThenScan(benchmark::State& state) {
    Chain chain;
    chain.loadOnce();
    ModListCache cache;
    qsizetype found = 0;
    for (auto _ : state) {
        std::optional<QList<ModVariant>> saved = QCoro::waitFor(cache.read(game().modsFolder));
        benchmark::DoNotOptimize(saved);
        found = QCoro::waitFor(chain.notifier().getModsVariantsInFolder(game().modsFolder, false)).size();
    }
    state.counters["variants"] = static_cast<double>(found);
}
BENCHMARK(BM_SavedListReadThenScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartialReloadOfOneFolder(benchmark::State& state) {
    Chain chain;
    chain.loadOnce();
    const QString folder = game().variantFolders[game().variantFolders.size() / 2];
    for (auto _ : state) {
        QCoro::waitFor(chain.notifier().reloadModVariantsFromFolders(QStringList{folder}));
        state.PauseTiming();
        QCoro::waitFor(chain.notifier().cache().flush());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PartialReloadOfOneFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecomputeModsAndCompatibilityAfterOneEnable(benchmark::State& state) {
    Chain chain;
    chain.loadOnce();
    const QList<ModVariant> installed = *chain.container->read(chain.modVariants).valueOrNull();

    StateProvider<QList<ModVariant>> variants{QStringLiteral("variants"), installed};
    StateProvider<EnabledMods> enabledMods{QStringLiteral("enabledMods"), EnabledMods{}};
    StateProvider<std::optional<QString>> gameVersion{QStringLiteral("gameVersion"), QStringLiteral("0.98a-RC8")};
    Provider<QStringList> enabledModIds{QStringLiteral("enabledModIds"),
                                        [&](Ref& ref) { return enabledModIdsOf(ref.watch(enabledMods)); }};
    Provider<QList<Mod>> mods{QStringLiteral("mods"), [&](Ref& ref) {
                                  return getModsFromVariants(ref.watch(variants), ref.watch(enabledModIds));
                              }};
    Provider<QHash<QString, DependencyCheck>> compatibility{QStringLiteral("modCompatibility"), [&](Ref& ref) {
                                                                return computeModCompatibility(
                                                                    ref.watch(variants), ref.watch(enabledMods),
                                                                    ref.watch(gameVersion));
                                                            }};
    ProviderContainer container;
    QStringList ids;
    for (int mod = 0; mod < modCount; mod += 2) ids.append(QStringLiteral("mod%1").arg(mod));
    container.notifier(enabledMods).set(EnabledMods{ids});
    container.read(mods);
    container.read(compatibility);

    bool extra = false;
    for (auto _ : state) {
        extra = !extra;
        QStringList next = ids;
        if (extra) next.append(QStringLiteral("mod1"));
        container.notifier(enabledMods).set(EnabledMods{next});
        benchmark::DoNotOptimize(container.read(mods).size());
        benchmark::DoNotOptimize(container.read(compatibility).size());
    }
    state.counters["variants"] = static_cast<double>(installed.size());
}
BENCHMARK(BM_RecomputeModsAndCompatibilityAfterOneEnable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two stores' files as a second start finds them: every installed mod with its metadata
// and its record.
// nlohmann's parser with its own handler, bounded by a callback as the stores once read: the
// figure the store reader is measured against.
Json parsedByNlohmannsOwnHandler(const QByteArray& bytes) {
    const Json::parser_callback_t bound = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        return !opens || depth < storeJsonMaxDepth;
    };
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), bound);
}

template <class Manager>
void decodeStore(benchmark::State& state, const QByteArray& bytes) {
    const bool quick = state.range(0) != 0;
    state.SetLabel(quick ? "store reader" : "nlohmann's own handler");
    const Manager manager;
    for (auto _ : state) {
        // The value goes on to its store; only the decode is timed, the value's end is not.
        if (quick) {
            auto value = manager.deserialize(bytes);
            benchmark::DoNotOptimize(value);
            state.PauseTiming();
        } else {
            auto value = manager.fromMap(parsedByNlohmannsOwnHandler(bytes));
            benchmark::DoNotOptimize(value);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes.size() * static_cast<std::int64_t>(state.iterations()));
}

struct StoreFiles {
    QByteArray metadata;
    QByteArray records;
};

const StoreFiles& storeFiles() {
    static const StoreFiles files = [] {
        Chain chain;
        chain.loadOnce();
        const QList<ModVariant> variants =
            QCoro::waitFor(chain.notifier().getModsVariantsInFolder(game().modsFolder, false));
        const QList<Mod> mods = getModsFromVariants(variants, {});
        bool changed = false;
        const ModsMetadata metadata = ModMetadataStore::initializeMissingMetadata(mods, ModsMetadata(), changed);
        ModRecordsStore::PopulationInputs inputs;
        inputs.modVariants = variants;
        inputs.mods = mods;
        inputs.now = QDateTime::fromMSecsSinceEpoch(1766275200000, Qt::UTC);
        const ModRecords records = ModRecordsStore::autoPopulated(ModRecords(), inputs).value_or(ModRecords());
        return StoreFiles{ModsMetadataManager().serialize(metadata), ModRecordsManager().serialize(records)};
    }();
    return files;
}

void BM_DecodeModMetadataStore(benchmark::State& state) {
    decodeStore<ModsMetadataManager>(state, storeFiles().metadata);
}
BENCHMARK(BM_DecodeModMetadataStore)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DecodeModRecordsStore(benchmark::State& state) { decodeStore<ModRecordsManager>(state, storeFiles().records); }
BENCHMARK(BM_DecodeModRecordsStore)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    game();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
