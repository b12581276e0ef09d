// The portraits' hash and scan. The hash of a large buffer (it must reach 1 GB/s); the cold
// scan of a generated folder of 20 mods of 200 images each, 40 of them portrait-sized and the
// rest textures of 0.2 to 2 MB, counting the bytes the process read against the folder's
// total (textures fail the header test and must never be read whole); and the warm start, the
// decoding of every source's cached list, which is what a restart shows first; and one pane's
// images over 10,000 portraits and 5,000 metadata paths for the query "male" (under 20 ms).
#include "core_benchmark_main.h"

#include "portraits/portrait_scanner.h"
#include "portraits/portraits_notifier.h"
#include "portraits/portraits_page_controller.h"
#include "utils/constants.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

// The 67,108,864 bytes (64 << 20) are filled before the loop, so only the hashing is timed, and
// the fixed seed gives every run the same data.
void BM_PortraitHash(benchmark::State& state) {
    QByteArray bytes(64 << 20, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
    for (auto _ : state) benchmark::DoNotOptimize(hashImagesBytes(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_PortraitHash)->Unit(benchmark::kMillisecond);

// Encodes a square of one colour in memory. The portraits pass qRgb(mod, image, 7), so no two of
// them have the same pixels.
QByteArray benchPng(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return encoded;
}

// Each file holds a real PNG header and is padded to its size without taking the disk space
// (a sparse file): the scan reads only what it must either way.
struct GeneratedGame {
    QTemporaryDir dir;
    QList<PortraitSource> sources;
    qint64 totalBytes = 0;

    // Writes 20 × 200 = 4,000 files, 800 of them portraits. The fixed seed keeps the texture
    // sizes, and so the total, equal between runs.
    GeneratedGame() {
        QRandomGenerator generator(51);
        const QByteArray texture = benchPng(512, qRgb(1, 2, 3));
        for (int mod = 0; mod < 20; ++mod) {
            const QString folder = dir.filePath(QStringLiteral("mods/mod%1").arg(mod));
            for (int image = 0; image < 200; ++image) {
                const bool portrait = image < 40;
                const QString file = folder + QStringLiteral("/graphics/%1/%2.png")
                                                  .arg(portrait ? QStringLiteral("portraits") : QStringLiteral("ships"))
                                                  .arg(image);
                QDir().mkpath(QFileInfo(file).absolutePath());
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(portrait ? benchPng(200, qRgb(mod, image, 7)) : texture);
                // Portraits run from 20,000 bytes (image 0) to 39,500 (image 39), textures from
                // 200,000 to 1,999,999. The size must stay above that of the encoded PNG, or
                // resize would cut the image short instead of padding it.
                const qint64 size = portrait ? 20000 + image * 500 : 200000 + generator.bounded(1800000);
                out.resize(size);
                totalBytes += size;
            }
            ModVariant variant;
            variant.modInfo.id = QStringLiteral("mod%1").arg(mod);
            variant.modFolder = folder;
            sources.append(variant);
        }
    }
};

// The first caller waits while the folder is written; later ones share it until the program ends.
// Callers therefore fetch it before their timed loop.
GeneratedGame& generatedGame() {
    static GeneratedGame game;
    return game;
}

// Linux counts in rchar the bytes that read calls returned to the whole process, page cache hits
// included, so files already in memory still count. Where the file can't be opened or lacks that
// line, the result is 0.
qint64 processBytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // The label is six characters long: "rchar: 4096" leaves " 4096", which is trimmed and
        // parsed.
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

void BM_PortraitColdScan(benchmark::State& state) {
    GeneratedGame& game = generatedGame();
    qint64 found = 0;
    qint64 read = 0;
    for (auto _ : state) {
        const qint64 before = processBytesRead();
        found = 0;
        // Blocks until the scan has finished, so that all of it falls within the round and the
        // second reading of the byte count comes after it.
        QCoro::waitFor(
            PortraitScanner::scanVariantsStream(game.sources, QString(), [&found](const PortraitsBySource& map) {
                // The count restarts with each map delivered, so the last one decides the number
                // and no portrait is added twice.
                found = 0;
                for (const auto& entry : map) found += entry.second.size();
                return true;
            }));
        read = processBytesRead() - before;
    }
    state.counters["portraits"] = static_cast<double>(found);
    state.counters["MB_read"] = static_cast<double>(read) / 1e6;
    state.counters["MB_total"] = static_cast<double>(game.totalBytes) / 1e6;
}
BENCHMARK(BM_PortraitColdScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PortraitWarmStartDecode(benchmark::State& state) {
    GeneratedGame& game = generatedGame();
    QList<QByteArray> payloads;
    for (const PortraitSource& source : game.sources) {
        QList<Portrait> list;
        // The coroutine uses the lambda's captures after it resumes, so the closure must outlive
        // it. The closure is a temporary of this statement, and waitFor holds the statement open
        // until the task is done.
        QCoro::waitFor(
            [&]() -> QCoro::Task<> { list = co_await PortraitScanner::scanSingleVariant(source, QString()); }());
        payloads.append(PortraitsNotifier::encodePayload(list));
    }
    for (auto _ : state) {
        qint64 decoded = 0;
        // Payload i was encoded from source i, so both lists must keep the same order.
        for (qsizetype i = 0; i < payloads.size(); ++i)
            decoded += PortraitsNotifier::decodePayload(payloads[i], game.sources[i]).size();
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_PortraitWarmStartDecode)->Unit(benchmark::kMillisecond);

void BM_PortraitsFilteredImages(benchmark::State& state) {
    PortraitsPageInputs inputs;
    QList<Mod> mods;
    for (int mod = 0; mod < 50; ++mod) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("mod%1").arg(mod);
        variant.modInfo.name = QStringLiteral("Mod %1").arg(mod);
        variant.modFolder = QStringLiteral("/mods/mod%1").arg(mod);
        QList<Portrait> portraits;
        for (int image = 0; image < 200; ++image) {
            const QString relative = QStringLiteral("graphics/portraits/p%1_%2.png").arg(mod).arg(image);
            // The sixth value is mod * 1000 + image as 16 hexadecimal digits: mod 3, image 20 is
            // 3020, or 0000000000000bcc. Images stay below 1000, so no two portraits share one.
            portraits.append(Portrait{std::nullopt, variant.modFolder + QLatin1Char('/') + relative, relative, 200, 200,
                                      QStringLiteral("%1").arg(mod * 1000 + image, 16, 16, QLatin1Char('0')), 20000});
            // Half the images get metadata, 50 × 100 = 5,000 paths: the even ones male, the odd
            // ones female, 2,500 of each.
            if (image < 100) {
                mergePortraitMetadata(inputs.metadata,
                                      {relative,
                                       image % 2 ? PortraitGender::female : PortraitGender::male,
                                       {FactionInfo{QStringLiteral("faction%1").arg(mod), std::nullopt}},
                                       std::nullopt});
            }
        }
        inputs.portraits.append({variant, portraits});
        mods.append(Mod(variant.modInfo.id, true, {variant}));
    }
    inputs.mods = mods;
    // The page's factory captures this provider by reference, so it is declared before the
    // container and must stay alive as long as the page can be built.
    const StateProvider<PortraitsPageInputs> inputsState{QStringLiteral("benchPortraitsInputs"), inputs};
    const NotifierProvider<PortraitsPageController> page{
        QStringLiteral("benchPortraitsPage"), [&inputsState] {
            return std::make_unique<PortraitsPageController>(
                [&inputsState](Ref& ref) { return ref.watch(inputsState); });
        }};
    // Once per run: the benchmark's body is called again for each measured run.
    static QTemporaryDir config;
    // Set before the container exists, so that a controller asking for the configuration folder
    // gets the temporary one. Both statics last until the program ends.
    static const bool configured = [] {
        Constants::setConfigDataFolderPath(config.filePath(QStringLiteral("config")));
        return true;
    }();
    benchmark::DoNotOptimize(configured);
    auto container = std::make_unique<ProviderContainer>();
    container->read(page);
    PortraitsPageController& controller = container->notifier(page);
    controller.updateSearchQuery(FilterPane::main, QStringLiteral("male"));
    qsizetype shown = 0;
    for (auto _ : state) shown = controller.getFilteredImages(FilterPane::main).size();
    state.counters["shown"] = static_cast<double>(shown);
    // Ownership passes on here, so neither container nor controller may be used after this line.
    ProviderContainer::retire(std::move(container));
}
BENCHMARK(BM_PortraitsFilteredImages)->Unit(benchmark::kMillisecond);

}  // namespace
