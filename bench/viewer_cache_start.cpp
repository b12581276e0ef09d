// A viewer-cache start over a generated game folder: the game core and 200 mod variants, each
// with 40 data files and 500 image stubs, read by a data domain (it parses every data file and
// records them) and the graphics index, as the application starts both:
//  - cold: no cache yet, every source parsed and written;
//  - warm: nothing changed since the last start;
//  - touched: one data file of one mod has a new modification time.
// Each reports the time to the first emission of both domains and to the end of both builds,
// the data files the parsers read, and the longest stall of the user-interface thread meanwhile.
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_variants_notifier.h"
#include "page_bench_support.h"
#include "utils/store/msgpack.h"
#include "viewer_cache/cached_stream_list_notifier.h"
#include "viewer_cache/graphics_index.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

// With the game core there are 201 sources, which makes 201 × 40 = 8,040 data files and 201 × 500
// = 100,500 images.
constexpr int variantCount = 200;
constexpr int dataFilesPerSource = 40;
constexpr int imagesPerSource = 500;

// Spreads the files over subfolders by remainder: data file 5 becomes data/1/table_5.csv. That
// gives four data folders of 10 files and ten image folders of 50.
void writeBenchSourceFiles(const QString& root) {
    for (int i = 0; i < dataFilesPerSource; ++i) {
        // Each table has the same 214 bytes: a header of 14 and twenty rows of 10.
        writePageBenchFile(root + QStringLiteral("/data/%1/table_%2.csv").arg(i % 4).arg(i),
                           QByteArray("id,name,value\n") + QByteArray("row,Row,1\n").repeated(20));
    }
    for (int i = 0; i < imagesPerSource; ++i) {
        // The stub is only the three letters, not an image that could be decoded.
        writePageBenchFile(root + QStringLiteral("/graphics/%1/sprite_%2.png").arg(i % 10).arg(i), "png");
    }
}

// The generated folder and the sources made from it, shared by the three benchmarks. The config
// folder lies under root as well, so what one start stores there is still present for the next.
struct BenchGame {
    QTemporaryDir root;
    QString core;
    OrderedSources sources;
    QString touchedFile;

    BenchGame() {
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
        core = root.filePath(QStringLiteral("Starsector/starsector-core"));
        writeBenchSourceFiles(core);
        QStringList folders;
        for (int i = 0; i < variantCount; ++i) {
            const QString folder = root.filePath(QStringLiteral("Starsector/mods/bench_%1").arg(i));
            writePageBenchModInfo(folder, QStringLiteral("bench_%1").arg(i), QStringLiteral("Bench %1").arg(i), i);
            writeBenchSourceFiles(folder);
            folders.append(folder);
        }
        // Names a file that writeBenchSourceFiles made for mod 100. Number 5 lies in folder 1
        // because 5 % 4 = 1, so a change to that layout must be followed here.
        touchedFile = folders[variantCount / 2] + QStringLiteral("/data/1/table_5.csv");
        sources = pageBenchSources(folders, core);
    }
};

BenchGame& benchGame() {
    // Generated once, on first use. A new game for each benchmark would get a new folder, and the
    // warm start would find no cache.
    static BenchGame game;
    return game;
}

struct BenchRow {
    QString id;
    QString sourceKey;
    bool operator==(const BenchRow&) const = default;
};

// What the domain makes of one source and what its payload encodes. The notifier turns each text
// in rows into one BenchRow.
struct BenchTables {
    QString sourceKey;
    QStringList rows;
};

// Atomic because parsing may run on several threads. It is only a count and orders no other data,
// so relaxed additions are enough.
std::atomic<int> benchFilesParsed{0};

// Reads every data file of a source, one row per file, and records what it read.
class BenchTableDomain final : public CachedDomain<BenchTables> {
public:
    QString domain() const override { return QStringLiteral("bench_tables"); }
    int schemaVersion() const override { return 1; }
    std::optional<BenchTables> parseVanilla(const QString& core, ParseRecorder& recorder,
                                            ParseMessages& messages) const override {
        // The core goes through the same parse as a mod and differs only in its root and key.
        return parse(core, MergeSource::vanilla().key, recorder);
    }
    std::optional<BenchTables> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                            ParseMessages& messages) const override {
        return parse(variant.modFolder, variant.zuliId(), recorder);
    }
    // Writes an object with sourceKey and rows, the names decodePayload looks up with at, which
    // throws if one is missing. The two methods must change together, and payloads stored in the
    // old form have to be kept in mind.
    QByteArray encodePayload(const BenchTables& payload) const override {
        Json rows = Json::array();
        for (const QString& row : payload.rows) rows.push_back(toStd(row));
        return encodeMsgpack(Json{{"sourceKey", toStd(payload.sourceKey)}, {"rows", rows}});
    }
    BenchTables decodePayload(const QByteArray& bytes) const override {
        const Json json = CachedStreamListNotifier<BenchRow, BenchTables>::normalizeForMapper(decodeMsgpack(bytes));
        BenchTables tables{fromStd(json.at("sourceKey").get<std::string>()), {}};
        for (const Json& row : json.at("rows")) tables.rows.append(fromStd(row.get<std::string>()));
        return tables;
    }

private:
    // Lists the data folder, reads its CSV files and tells the recorder about the listing and each
    // file read. That record is what a later start has to go by when it decides whether the source
    // has changed.
    static std::optional<BenchTables> parse(const QString& root, const QString& key, ParseRecorder& recorder) {
        const QString data = root + QStringLiteral("/data");
        const QStringList listing = listFolderEntries(data, true);
        // Recorded with the same flag as the listing was made with, so that the record describes
        // this very listing.
        recorder.directory(data, listing, true);
        BenchTables tables{key, {}};
        for (const QString& entry : listing) {
            if (!entry.endsWith(QStringLiteral(".csv"))) continue;
            QFile file(entry);
            // A file that cannot be opened gives no row and is neither recorded nor counted.
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray content = file.readAll();
            recorder.file(entry);
            benchFilesParsed.fetch_add(1, std::memory_order_relaxed);
            // A row is the path relative to the source and the size, such as
            // "data/1/table_5.csv:214". The modification time is not in it, so touching a file
            // leaves its row the same.
            tables.rows.append(QDir(root).relativeFilePath(entry) + QLatin1Char(':') + QString::number(content.size()));
        }
        // Makes the rows independent of the order in which the folder was listed.
        tables.rows.sort();
        return tables;
    }
};

// Shows the tables as a flat list of rows and reports through completed_ when the build is over.
// The flag belongs to the caller and must outlive the notifier.
class BenchTableNotifier final : public CachedStreamListNotifier<BenchRow, BenchTables> {
public:
    BenchTableNotifier(ViewerInputsWatcher inputs, bool& completed)
        : CachedStreamListNotifier(std::make_shared<const BenchTableDomain>(), std::move(inputs)),
          completed_(completed) {}

protected:
    QList<BenchRow> itemsFromPayload(const BenchTables& payload) const override {
        QList<BenchRow> rows;
        for (const QString& row : payload.rows) rows.append(BenchRow{row, payload.sourceKey});
        return rows;
    }
    QString itemId(const BenchRow& row) const override { return row.id; }
    void onBuildComplete(bool complete) override {
        // Set whatever the value of complete, so the flag says that the build has ended, not that
        // it succeeded. The base class still gets the call.
        completed_ = true;
        CachedStreamListNotifier::onBuildComplete(complete);
    }

private:
    bool& completed_;
};

// The graphics index says it is done only in its summary line.
class BenchSummarySink final : public LogSink {
public:
    // Matches the end of the message, so a change to the wording of that summary line would leave
    // the benchmark waiting until its time limit.
    void log(const LogEntry& entry) override {
        if (entry.message.endsWith(QStringLiteral("(graphics_index)."))) graphicsDone = true;
    }
    bool graphicsDone = false;
};

enum class BenchStart { cold, warm, touched };

// Prepares the cache for the kind of start, then runs both domains in a new container and measures
// them with one clock. A warm or touched start removes nothing, so it depends on an earlier start
// having filled the cache.
void runViewerCacheStart(benchmark::State& state, BenchStart start) {
    BenchGame& game = benchGame();
    if (start == BenchStart::cold) QDir(Constants::viewerCacheDirPath()).removeRecursively();
    if (start == BenchStart::touched) {
        QFile touched(game.touchedFile);
        touched.open(QIODevice::ReadWrite);
        // The file was written during this process, so a time one hour back is sure to differ from
        // the recorded one. The content stays as it was, which leaves the time as the only sign of
        // change. setFileTime needs the file to be open.
        touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    const auto sink = std::make_shared<BenchSummarySink>();
    // The sink must be in place before the graphics index starts, or its summary line could be
    // missed.
    Fimber::setConsoleLogger(sink);
    Fimber::setLoggingConfigured(true);

    for (auto _ : state) {
        benchFilesParsed = 0;
        sink->graphicsDone = false;
        bool tablesDone = false;
        StateProvider<ViewerBuildInputs> inputs(QStringLiteral("benchInputs"), ViewerBuildInputs{});
        // Both notifiers watch the same inputs. The lambda holds a reference to them, so inputs is
        // declared before the providers and the container.
        ViewerInputsWatcher watch = [&inputs](Ref& ref) { return ref.watch(inputs); };
        NotifierProvider<BenchTableNotifier> tables(
            QStringLiteral("benchTables"), [&] { return std::make_unique<BenchTableNotifier>(watch, tablesDone); });
        GraphicsIndexProvider graphics(QStringLiteral("benchGraphics"),
                                       [&] { return std::make_unique<GraphicsIndexNotifier>(watch); });
        auto container = std::make_unique<ProviderContainer>();
        // Set before either list is read, so the first build already sees the real sources and not
        // the empty inputs.
        container->notifier(inputs).set(pageBenchViewerInputs(game.sources, game.core));

        bool tablesShown = false;
        bool graphicsShown = false;
        // The listeners only note that a first value came. The end of the builds is told by
        // tablesDone and the sink instead.
        ProviderSubscription tablesListening = container->listen(tables, [&](const AsyncValue<QList<BenchRow>>& value) {
            if (value.hasData()) tablesShown = true;
        });
        ProviderSubscription graphicsListening =
            container->listen(graphics, [&](const AsyncValue<QList<GraphicsIndexPayload>>& value) {
                if (value.hasData()) graphicsShown = true;
            });

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        container->read(tables);
        container->read(graphics);
        // The wait turns the event loop, which delivers the results and lets the probe see its
        // gaps.
        runPageBenchUntil([&] { return tablesShown && graphicsShown; }, std::chrono::minutes(5));
        const double firstEmissionMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        runPageBenchUntil([&] { return tablesDone && sink->graphicsDone; }, std::chrono::minutes(5));
        // Uses the same clock as the first emission, so this time includes it.
        const double completionMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double stallMs = probe.longestMs();

        state.counters["first_emission_ms"] = firstEmissionMs;
        state.counters["completion_ms"] = completionMs;
        state.counters["longest_stall_ms"] = stallMs;
        // Parsing everything counts 8,040 files. Parsing one changed mod again counts 40, because
        // parse reads a whole source even if a single file differs.
        state.counters["files_parsed"] = benchFilesParsed.load();
        // Manual time is given in seconds, so 5,200 ms is passed as 5.2.
        state.SetIterationTime(completionMs / 1000);

        // The callbacks write to locals of this pass, so they are disconnected before the
        // container is taken down.
        tablesListening.close();
        graphicsListening.close();
        // Its stores finish their writes as they go, so the next start finds them.
        container.reset();
    }
    // Logging is switched off before the sink is removed, and the next benchmark installs its own.
    Fimber::setLoggingConfigured(false);
    Fimber::setConsoleLogger(nullptr);
}

void BM_ViewerCacheStartCold(benchmark::State& state) { runViewerCacheStart(state, BenchStart::cold); }
void BM_ViewerCacheStartWarm(benchmark::State& state) { runViewerCacheStart(state, BenchStart::warm); }
void BM_ViewerCacheStartOneFileTouched(benchmark::State& state) { runViewerCacheStart(state, BenchStart::touched); }

}  // namespace

// The order matters: benchmarks run as registered, and the cold start fills the cache that the
// other two read. Each runs once, because a second pass of the cold or touched start would find
// the cache already up to date.
BENCHMARK(BM_ViewerCacheStartCold)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ViewerCacheStartWarm)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ViewerCacheStartOneFileTouched)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

#include "offscreen_benchmark_main.h"
