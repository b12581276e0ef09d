// A version check of 1,000 mods whose version files all lie on a server that refuses every
// connection (a closed port on 127.0.0.1), with logging to the log file as the program sets it
// up. The server is asked once, not once per mod; the whole check must cost at most 3 s of CPU.
// Reported as counters: cpu_ms (user and system time of the process from the mod list to the
// last result), wall_ms, and log_lines_per_mod (lines the log file grew by, per mod).
//
//     ./build/bin/bench_version_check_refusing

#include "halyx/state/mod_list.h"
#include "halyx/state/mod_metadata_store.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/constants.h"
#include "utils/logging/logging_setup.h"
#include "utils/net/http_client.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <memory>

namespace {

// RUSAGE_SELF covers all threads of the process, so network and log threads count as well. Seconds
// and microseconds are joined into milliseconds: 1 s and 250,000 µs give 1,250.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Counts newline bytes, so a last line without its end is left out. A file that cannot be opened
// counts as 0 lines.
qint64 countLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().count('\n');
}

// Runs the event loop until the condition holds, and returns false once the limit has passed. The
// condition is tested before any event is handled, so one that already holds returns at once. The
// timer also keeps the limit working: with no events at all, the loop would otherwise sleep past
// it.
template <class Condition>
bool turnUntil(Condition condition, qint64 limitMs = 120'000) {
    QElapsedTimer timer;
    timer.start();
    // Wakes the loop to look again; between events the loop sleeps, so the CPU measured is the
    // check's own.
    QTimer wake;
    wake.start(20);
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Turns the end of the pending writes into a flag that turnUntil can test. Both references are
// used after the coroutine has been suspended, so manager and done must outlive it.
QCoro::Task<> waitForWrites(GenericAsyncSettingsManager<VersionCheckerState>& manager, bool& done) {
    auto writing = manager.waitForPendingWrites();
    co_await writing;
    done = true;
}

void BM_VersionCheckAgainstARefusingServer(benchmark::State& state) {
    QTemporaryDir folder;
    // Set before logging and the stores start, so that what they keep in the config folder lands
    // in the temporary one.
    Constants::setConfigDataFolderPath(folder.filePath(QStringLiteral("config")));
    // The task is held in a variable while the loop turns. Waiting here keeps the start of logging
    // out of the measured time and comes before the log file's path is asked for.
    auto configuring = configureLogging(LoggingSettings{});
    turnUntil([] { return Fimber::isLoggingConfigured(); });
    const QString logFile = logFilePath().value_or(QString());

    quint16 port = 0;
    {
        // listen without a port takes a free one. The number must be read while the server
        // listens. The end of the block closes it, and connections to that port are then refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        port = closed.serverPort();
    }
    QList<ModVariant> variants;
    for (int i = 0; i < 1000; ++i) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("refused_mod_%1").arg(i);
        variant.modInfo.name = QStringLiteral("Refused Mod %1").arg(i);
        variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
        variant.modFolder = folder.filePath(QStringLiteral("mods/%1").arg(i));
        VersionCheckerInfo info;
        info.modName = variant.modInfo.name;
        // The addresses differ only in their path, such as /mods/7.version, so all 1,000 mods
        // share one host and port.
        info.masterVersionFile = QStringLiteral("http://127.0.0.1:%1/mods/%2.version").arg(port).arg(i);
        info.modVersion = VersionObject{Json(1), Json(0), Json(0)};
        variant.versionCheckerInfo = info;
        variants.append(variant);
    }

    for (auto _ : state) {
        const auto client = HalyxHttpClient::create(HttpClientSettings{});
        // The providers form a chain: installed feeds mods and zuliIds, these feed metadata, and
        // checks uses mods, metadata and the client. The list starts empty, so setting it later
        // sets the whole chain going.
        StateProvider<QList<ModVariant>> installed{QStringLiteral("installed"), {}};
        Provider<QList<Mod>> mods{QStringLiteral("mods"),
                                  [&](Ref& ref) { return getModsFromVariants(ref.watch(installed), {}); }};
        ZuliIdList zuliIdList;
        Provider<QStringList> zuliIds{QStringLiteral("zuliIds"),
                                      [&](Ref& ref) { return zuliIdList.update(ref.watch(installed)); }};
        AsyncNotifierProvider<ModMetadataStore> metadata{
            QStringLiteral("modsMetadata"), [&] {
                return std::make_unique<ModMetadataStore>(ModMetadataStore::Inputs{mods, zuliIds});
            }};
        Provider<std::shared_ptr<HalyxHttpClient>> httpClient{QStringLiteral("client"),
                                                              [client](Ref&) { return client; }};
        AsyncNotifierProvider<VersionCheckerAsyncProvider> checks{
            QStringLiteral("versionCheckResults"), [&] {
                return std::make_unique<VersionCheckerAsyncProvider>(
                    VersionCheckerAsyncProvider::Inputs{mods, metadata, httpClient});
            }};
        // Declared after the providers and what their lambdas capture, so on an early return it is
        // destroyed before them.
        auto container = std::make_unique<ProviderContainer>();

        // Lines still buffered from the setup must reach the file before the count, or they would
        // be charged to the check.
        flushLogFile();
        const qint64 linesBefore = countLines(logFile);
        const double cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        container->notifier(installed).set(variants);
        const bool done = turnUntil([&] {
            // Results can come in while the check still runs, so a full map is not enough: the
            // provider must also have stopped loading.
            const auto& value = container->read(checks);
            return value.hasData() && value.valueOrNull()->versionCheckResultsByZuliId.size() == variants.size() &&
                   !value.isLoading();
        });
        // Both clocks are read before the flush below, so that last flush is not part of the cost.
        const double cpuMs = processCpuMs() - cpuBefore;
        const double wallMs = static_cast<double>(wall.elapsed());
        flushLogFile();
        if (!done) {
            state.SkipWithError("the check never answered for every mod");
            return;
        }
        state.counters["cpu_ms"] = cpuMs;
        state.counters["wall_ms"] = wallMs;
        // The growth of the file over the mods: 2,500 new lines would give 2.5.
        state.counters["log_lines_per_mod"] =
            static_cast<double>(countLines(logFile) - linesBefore) / static_cast<double>(variants.size());
        if (cpuMs > 3000) state.SkipWithError("the check cost more than 3 s of CPU");
        // Gives the store up to 10 s to finish writing before its container goes and, at the end
        // of the function, the temporary folder with it.
        bool written = false;
        auto writing = waitForWrites(container->notifier(checks).settingsManager(), written);
        turnUntil([&written] { return written; }, 10'000);
        ProviderContainer::retire(std::move(container));
    }
}
// Much of the check is spent waiting or on other threads, so wall time is reported instead of the
// main thread's CPU time.
BENCHMARK(BM_VersionCheckAgainstARefusingServer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "core_benchmark_main.h"
