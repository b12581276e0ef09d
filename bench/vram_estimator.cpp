// The VRAM estimator's core on the four real fixture mods, copied to a temporary folder: a
// folder-scan run and a referenced run against a header-only read of the same images (open,
// read the bytes the readers need, close; one thread) and the estimator's own readers over
// them, the folder scan's parts on the main thread and on a worker, both expanders over 3,000
// sprites and glows, and a cache of 300 mods of 500 images each encoded and decoded.
#include "core_benchmark_main.h"

#include "utils/store/msgpack.h"
#include "vram_estimator/image_reader/image_header.h"
#include "vram_estimator/selectors/references/reference_parsers.h"
#include "vram_estimator/vram_checker.h"
#include "vram_estimator/vram_estimator_state.h"
#include "vram_estimator/vram_scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThreadPool>

#include <coroutine>

namespace {

struct FixtureMods {
    QTemporaryDir root;
    QList<ModVariant> variants;
    QStringList images;

    FixtureMods() {
        QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), QStringLiteral(HALYX_FIXTURES_DIR "/mods"), root.path()});
        const QDir mods(root.filePath(QStringLiteral("mods")));
        for (const QString& folder : mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            ModInfo info;
            QFile descriptor(mods.filePath(folder + QStringLiteral("/mod_info.json")));
            descriptor.open(QIODevice::ReadOnly);
            const QRegularExpression id(QStringLiteral(R"re("id"\s*:\s*"([^"]+)")re"));
            info.id = id.match(QString::fromUtf8(descriptor.readAll())).captured(1);
            info.name = folder;
            variants.append(ModVariant{info, std::nullopt, mods.filePath(folder), true, {}});
        }
        QDirIterator it(mods.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (isVramImageFile(file)) images.append(file);
        }
    }
};

FixtureMods& fixtureMods() {
    static FixtureMods mods;
    return mods;
}

// What any estimator must do at least: open each image, read the bytes a header reader needs
// (a JPEG's first 4 KiB), close it.
void BM_HeaderOnlyRead(benchmark::State& state) {
    const QStringList& images = fixtureMods().images;
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString& image : images) {
            QFile file(image);
            if (!file.open(QIODevice::ReadOnly)) continue;
            bytes += file.read(image.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? 4096 : 33).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["images"] = double(images.size());
}
BENCHMARK(BM_HeaderOnlyRead)->Unit(benchmark::kMillisecond);

// The estimator's own readers over the same images, one after another as a scan reads them.
void BM_HeaderReaders(benchmark::State& state) {
    const QStringList& images = fixtureMods().images;
    for (auto _ : state) {
        ImageFolderCache folders;
        qint64 pixels = 0;
        for (const QString& image : images) {
            try {
                const ImageHeader header = readImageDeterminingBest(image, &folders);
                pixels += header.width * header.height;
            } catch (const std::exception&) {}
        }
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_HeaderReaders)->Unit(benchmark::kMillisecond);

void runVramCheck(benchmark::State& state, VramSelectorId selector) {
    for (auto _ : state) {
        VramRunInputs inputs{.variantsToCheck = fixtureMods().variants, .selectorId = selector, .multithreaded = false};
        VramRunCallbacks quiet{.debugLog = [](const QString&) {}, .summaryLog = [](const QString&) {}};
        VramChecker checker(std::move(inputs), quiet);
        QList<std::shared_ptr<const VramMod>> results;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            auto checking = checker.check();
            results = co_await checking;
            done = true;
        };
        auto task = run();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(results);
    }
}

// One background thread, mods one after another: the folder scan over the same images.
void BM_FolderScanRun(benchmark::State& state) { runVramCheck(state, VramSelectorId::folderScan); }
BENCHMARK(BM_FolderScanRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the folder scan on the scanning thread alone: listing the folders, and the
// whole scan of each mod without the run's delivery of its progress.
void BM_FolderScanListing(benchmark::State& state) {
    for (auto _ : state) {
        qsizetype files = 0;
        for (const ModVariant& variant : fixtureMods().variants)
            files += listVramModFiles(variant.modFolder, variant.modInfo.id, [] { return false; }).size();
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_FolderScanListing)->Unit(benchmark::kMillisecond);

void BM_FolderScanOfEachMod(benchmark::State& state) {
    for (auto _ : state) {
        for (const ModVariant& variant : fixtureMods().variants) {
            const VramCheckScanParams params{.modInfo = {variant.modInfo, variant.modFolder},
                                             .selectorId = VramSelectorId::folderScan};
            benchmark::DoNotOptimize(scanOneMod(params).mod);
        }
    }
}
BENCHMARK(BM_FolderScanOfEachMod)->Unit(benchmark::kMillisecond);

// The same scans on one thread of a pool made for each run, as a run makes its own: what the
// worker costs beyond the main thread, without the run's hand-overs between mods.
void BM_FolderScanOfEachModOnWorker(benchmark::State& state) {
    for (auto _ : state) {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        // Waited for by a semaphore: a future's wait would run a task not yet started here.
        QSemaphore done;
        pool.start([&done] {
            for (const ModVariant& variant : fixtureMods().variants) {
                const VramCheckScanParams params{.modInfo = {variant.modInfo, variant.modFolder},
                                                 .selectorId = VramSelectorId::folderScan};
                benchmark::DoNotOptimize(scanOneMod(params).mod);
            }
            done.release();
        });
        done.acquire();
    }
}
BENCHMARK(BM_FolderScanOfEachModOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run's summary over five copies of the four mods' folder-scan results (about 5,000
// images, as many as a run summarises on the UI thread).
void BM_RunSummary(benchmark::State& state) {
    QList<std::shared_ptr<const VramMod>> mods;
    for (const ModVariant& variant : fixtureMods().variants) {
        const VramCheckScanParams params{.modInfo = {variant.modInfo, variant.modFolder},
                                         .selectorId = VramSelectorId::folderScan};
        const std::shared_ptr<const VramMod> scanned = scanOneMod(params).mod;
        for (int copy = 0; copy < 5; ++copy) {
            VramMod renamed = *scanned;
            renamed.info.modFolder += QString::number(copy);
            QList<ModImageRow> rows;
            for (qsizetype i = 0; i < scanned->images.size(); ++i) {
                ModImageRow row = scanned->images.rowAt(i);
                row.filePath = renamed.info.modFolder + row.filePath;
                rows.append(row);
            }
            renamed.images = ModImageTable::fromRows(rows);
            mods.append(std::make_shared<const VramMod>(std::move(renamed)));
        }
    }
    qsizetype images = 0;
    for (const auto& mod : mods) images += mod->images.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            vramRunSummary(mods, {}, VramSelectorId::folderScan, std::nullopt, std::nullopt, 0).size());
    }
    state.counters["images"] = double(images);
}
BENCHMARK(BM_RunSummary)->Unit(benchmark::kMillisecond);

// Every parser over the mods' data, jars and sources, then the headers.
void BM_ReferencedRun(benchmark::State& state) { runVramCheck(state, VramSelectorId::referenced); }
BENCHMARK(BM_ReferencedRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// 3,000 sprites, frames and glows in 100 folders, a third of them referenced.
void BM_Expanders(benchmark::State& state) {
    QList<VramModFile> files;
    OrderedPathSet referenced;
    for (int i = 0; i < 1000; ++i) {
        const QString folder = QStringLiteral("graphics/ships/s%1/").arg(i % 100);
        const QString base = QStringLiteral("ship%1").arg(i);
        for (const QString& name : {base + QStringLiteral("_00.png"), base + QStringLiteral("_01.png"),
                                    base + QStringLiteral("_00_glow.png")}) {
            files.append({QStringLiteral("/mods/m/") + folder + name, folder + name});
        }
        referenced.insert(folder + base + QStringLiteral("_00.png"));
    }
    const VramSelectorContext context;
    for (auto _ : state) {
        const ReferenceMap frames = FrameAnimationReferences::expand(files, context, referenced);
        OrderedPathSet withFrames = referenced;
        for (const QString& path : frames.paths()) withFrames.insert(path);
        const ReferenceMap glows = PhaseGlowReferences::expand(files, context, withFrames);
        benchmark::DoNotOptimize(glows.size());
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_Expanders)->Unit(benchmark::kMillisecond);

VramEstimatorManagerState bigCacheState() {
    VramEstimatorManagerState state;
    for (int m = 0; m < 300; ++m) {
        ModInfo info;
        info.id = QStringLiteral("mod%1").arg(m);
        info.version = Version::parse(QStringLiteral("1.0"));
        QList<ModImageRow> rows;
        for (int i = 0; i < 500; ++i) {
            rows.append(
                {.filePath = QStringLiteral("/home/player/Starsector/mods/mod%1/graphics/ships/s%2.png").arg(m).arg(i),
                 .textureHeight = 256,
                 .textureWidth = 512,
                 .bitsInAllChannelsSum = 32,
                 .referencedBy = QStringList{QStringLiteral("ships: data/hulls/s%1.ship").arg(i % 50)}});
        }
        auto mod = std::make_shared<const VramMod>(VramCheckerMod{info, QStringLiteral("/mods/") + info.id}, true,
                                                   ModImageTable::fromRows(rows), std::nullopt, std::nullopt,
                                                   QDateTime::currentDateTimeUtc());
        state.modVramInfo.insert(info.zuliId(), mod);
    }
    return state;
}

// The store's own write and read of its file's bytes.
void BM_CacheWrite(benchmark::State& state) {
    const VramEstimatorManagerState cache = bigCacheState();
    const VramEstimatorManager store;
    qsizetype bytes = 0;
    for (auto _ : state) bytes = store.serialize(cache).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CacheWrite)->Unit(benchmark::kMillisecond);

void BM_CacheRead(benchmark::State& state) {
    const VramEstimatorManager store;
    const QByteArray encoded = store.serialize(bigCacheState());
    for (auto _ : state) benchmark::DoNotOptimize(store.deserialize(encoded).modVramInfo.size());
}
BENCHMARK(BM_CacheRead)->Unit(benchmark::kMillisecond);

}  // namespace
