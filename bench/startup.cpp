// The start-up as a user sees it, against a bare Qt window (bench/bare_window) with the same
// data, in turns, on a game folder of 1,000 generated mods, under its own Xvfb. Each iteration
// starts the bare window, Halyx without its saved mod list (a first start) and Halyx again with
// it (a second start), and reads their trace lines (startup_trace.h): exec → window mapped,
// exec → first frame with rows, exec → view full of rows and in how many frames it filled, and
// the resident sets of the bare window and of the second start once settled on the mods page.
// A second case reads the resident set once a start's version check against a refusing loopback
// server has ended.
// The counters are means over the iterations; every start is also printed to standard error.
//
//   bench_startup [--benchmark_min_time=…]   needs Xvfb; three iterations by default
//
// HALYX_BENCH_PROGRAM names another Halyx to start (an earlier build, to compare in turns).

#include "startup_trace.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeStartupBenchFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// 1,000 mods; every third has two versions in folders of its own, one of them disabled; every
// second is enabled. With `versionServer` ("127.0.0.1:port"), each folder also has a version file
// whose master file lies on that server.
QString makeStartupBenchGame(const QString& root, const QString& versionServer = {}) {
    const QString game = root + QStringLiteral("/Starsector");
    const QString mods = game + QStringLiteral("/mods");
    writeStartupBenchFile(game + QStringLiteral("/starsector.sh"), "#!/bin/sh\n");
    QFile::setPermissions(game + QStringLiteral("/starsector.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(game + QStringLiteral("/saves"));
    QDir().mkpath(game + QStringLiteral("/data/config"));
    QJsonArray enabled;
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("synthetic_mod_%1").arg(i);
        const QStringList versions =
            i % 3 != 0 ? QStringList{QStringLiteral("1.0.%1").arg(i)}
                       : QStringList{QStringLiteral("1.%1.0").arg(i % 7), QStringLiteral("2.%1.1").arg(i % 5)};
        for (int j = 0; j < versions.size(); ++j) {
            const bool active = versions.size() == 1 || j == 1;
            const QJsonObject info{{QStringLiteral("id"), id},
                                   {QStringLiteral("name"), QStringLiteral("Synthetic Mod %1").arg(i)},
                                   {QStringLiteral("version"), versions.at(j)},
                                   {QStringLiteral("author"), QStringLiteral("Author %1").arg(i % 40)},
                                   {QStringLiteral("gameVersion"), i % 9 ? "0.97a-RC11" : "0.95a"},
                                   {QStringLiteral("description"), QStringLiteral("A generated mod.")}};
            const QString folder = QStringLiteral("%1/Synthetic Mod %2 %3").arg(mods).arg(i).arg(versions.at(j));
            writeStartupBenchFile(folder + (active ? "/mod_info.json" : "/mod_info.json.disabled"),
                                  QJsonDocument(info).toJson());
            if (versionServer.isEmpty()) continue;
            const QStringList parts = versions.at(j).split(QLatin1Char('.'));
            const QJsonObject checker{
                {QStringLiteral("masterVersionFile"),
                 QStringLiteral("http://%1/synthetic_mod_%2.version").arg(versionServer).arg(i)},
                {QStringLiteral("modName"), QStringLiteral("Synthetic Mod %1").arg(i)},
                {QStringLiteral("modVersion"), QJsonObject{{QStringLiteral("major"), parts.value(0).toInt()},
                                                           {QStringLiteral("minor"), parts.value(1).toInt()},
                                                           {QStringLiteral("patch"), parts.value(2)}}}};
            writeStartupBenchFile(folder + QStringLiteral("/data/config/version/version_files.csv"),
                                  "version file\nsynthetic.version\n");
            writeStartupBenchFile(folder + QStringLiteral("/synthetic.version"), QJsonDocument(checker).toJson());
        }
        if (i % 2 == 0) enabled.append(id);
    }
    writeStartupBenchFile(mods + QStringLiteral("/enabled_mods.json"),
                          QJsonDocument(QJsonObject{{QStringLiteral("enabledMods"), enabled}}).toJson());
    return game;
}

// An X server of our own for the whole run.
class StartupBenchDisplay {
public:
    StartupBenchDisplay() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        server_.start();
        if (!server_.waitForStarted(5000)) return;
        QByteArray line;
        while (!line.contains('\n') && server_.waitForReadyRead(10000)) line += server_.readAllStandardOutput();
        if (!line.trimmed().isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(line.trimmed());
    }
    ~StartupBenchDisplay() {
        server_.terminate();
        server_.waitForFinished(3000);
    }
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

struct StartFigures {
    double mappedMs = -1;
    double firstRowsMs = -1;
    double fullMs = -1;
    // Frames with rows until the view was full, that one included.
    int steps = 0;
    // The resident set two seconds after the view was full (and `afterFull` returned), when asked
    // for.
    double rssMB = -1;
};

// A running program's resident set, in MiB, from /proc; -1 when it cannot be read.
double residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts `program`, reads its trace until the view is full (or 30 s passed), then ends it.
// `afterFull` runs while the program still runs.
StartFigures timeStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                       const std::function<void()>& afterFull = {}, bool measureMemory = false) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    StartFigures figures;
    const qint64 start = monotonicNs();
    process.start();
    QByteArray pending;
    QElapsedTimer waited;
    waited.start();
    while (figures.fullMs < 0 && waited.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.size() < 3 || words.at(0) != "halyx-trace") continue;
            const double ms = double(words.at(2).toLongLong() - start) / 1e6;
            if (words.at(1) == "mapped") figures.mappedMs = ms;
            if (words.at(1) != "frame" || words.size() < 5) continue;
            if (words.at(3).mid(5).toInt() <= 0) continue;
            if (figures.firstRowsMs < 0) figures.firstRowsMs = ms;
            ++figures.steps;
            if (words.at(4) == "full=1") {
                figures.fullMs = ms;
                break;
            }
        }
    }
    if (afterFull) afterFull();
    if (measureMemory && figures.fullMs >= 0) {
        // What the page holds once the start's own work has settled.
        QEventLoop settle;
        QTimer::singleShot(2000, &settle, &QEventLoop::quit);
        settle.exec();
        figures.rssMB = residentMiB(process.processId());
    }
    process.kill();
    process.waitForFinished(5000);
    return figures;
}

void printStart(const char* what, int round, const StartFigures& f) {
    std::fprintf(stderr, "%-14s start %d: mapped %7.1f ms, first rows %7.1f ms, full %7.1f ms in %d step(s)", what,
                 round, f.mappedMs, f.firstRowsMs, f.fullMs, f.steps);
    if (f.rssMB >= 0) std::fprintf(stderr, ", resident %.1f MB", f.rssMB);
    std::fprintf(stderr, "\n");
}

// The Halyx to start: this build's, unless HALYX_BENCH_PROGRAM names another.
QString halyxProgram() {
    const QString other = qEnvironmentVariable("HALYX_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(HALYX_EXECUTABLE) : other;
}

StartupBenchDisplay& startupBenchDisplay() {
    static StartupBenchDisplay display;
    return display;
}

// A game folder, Halyx's folders and the environment a start runs in, all in a temporary folder.
struct StartupBenchHome {
    explicit StartupBenchHome(const QString& versionServer = {})
        : game(makeStartupBenchGame(root.path(), versionServer)),
          config(root.path() + QStringLiteral("/share/Halyx")),
          cacheFile(config + QStringLiteral("/cache/halyx_mod_list_cache.json")),
          metadataFile(config + QStringLiteral("/halyx_mod_metadata-v1.json")),
          logFile(config + QStringLiteral("/Halyx-log.log")),
          versionCacheFile(config + QStringLiteral("/cache/halyx_version_checker_cache.json")),
          environment(QProcessEnvironment::systemEnvironment()) {
        environment.insert(QStringLiteral("DISPLAY"), startupBenchDisplay().display());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("HALYX_NO_UPDATE_CHECK"), QStringLiteral("1"));
        environment.insert(QLatin1String(startupTraceVariable), QStringLiteral("1"));
    }

    // A first start follows: the settings as the user left them, nothing saved yet.
    void resetToFirstStart() const {
        QDir(config).removeRecursively();
        const QByteArray settings =
            QJsonDocument(QJsonObject{{QStringLiteral("gameDir"), game},
                                      {QStringLiteral("allowCrashReporting"), false},
                                      {QStringLiteral("deepLinkProtocolRegistered"), false},
                                      {QStringLiteral("defaultTool"), QStringLiteral("modManager")}})
                .toJson();
        writeStartupBenchFile(config + QStringLiteral("/halyx_settings-v1.json"), settings);
    }

    // After a start ended by a kill.
    void clearLock() const { QFile::remove(config + QStringLiteral("/running.lock")); }

    // Waits (10 s at most) until `ready` holds, checking whenever a file appears in the
    // configuration folder or its cache folder, or the log grows, each followed from the moment
    // it is made.
    void waitInConfig(const std::function<bool()>& ready, const char* what) const {
        QFileSystemWatcher watcher;
        QEventLoop loop;
        const QString cacheFolder = QFileInfo(cacheFile).absolutePath();
        const auto check = [&] {
            for (const QString& path : {config, cacheFolder, logFile}) {
                if (QFileInfo::exists(path) && !watcher.directories().contains(path) &&
                    !watcher.files().contains(path)) {
                    watcher.addPath(path);
                }
            }
            if (ready()) loop.quit();
        };
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, check);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        check();
        if (!ready()) loop.exec();
        if (!ready()) std::fprintf(stderr, "%s within 10 s\n", what);
    }

    // What a first start leaves for the next: the saved list and the mods' metadata. Both are
    // written whole under their names (a rename), so their appearance is the end of a write; the
    // metadata counts once it holds the mods (a real second start finds them).
    void waitForSavedFiles() const {
        waitInConfig(
            [this] {
                if (!QFileInfo::exists(cacheFile)) return false;
                QFile metadata(metadataFile);
                return metadata.open(QIODevice::ReadOnly) && metadata.readAll().contains("synthetic_mod_999");
            },
            "the first start left no saved list or metadata");
    }

    // The end of a version check: the log (written every two seconds) holds its summary, from
    // the line after `logOffset`, and its results are stored.
    void waitForVersionCheck(qint64 logOffset) const {
        waitInConfig(
            [this, logOffset] {
                QFile log(logFile);
                if (!log.open(QIODevice::ReadOnly) || !log.seek(std::min(logOffset, log.size()))) return false;
                return log.readAll().contains("Version check: ") && QFileInfo::exists(versionCacheFile);
            },
            "no version check ended");
    }

    qint64 logSize() const { return QFileInfo(logFile).size(); }

    QTemporaryDir root;
    const QString game;
    const QString config;
    const QString cacheFile;
    const QString metadataFile;
    const QString logFile;
    const QString versionCacheFile;
    QProcessEnvironment environment;
};

void BM_StartupAgainstBareWindow(benchmark::State& state) {
    if (startupBenchDisplay().display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const StartupBenchHome home;
    const QString& game = home.game;
    const QProcessEnvironment& environment = home.environment;
    const QString halyx = halyxProgram();
    const QString bare = QStringLiteral(HALYX_BARE_WINDOW_EXECUTABLE);
    const auto waitForSavedFiles = [&home] { home.waitForSavedFiles(); };

    StartFigures sumBare, sumFirst, sumSecond;
    int round = 0;
    const auto add = [](StartFigures& sum, const StartFigures& f) {
        sum.mappedMs += f.mappedMs;
        sum.firstRowsMs += f.firstRowsMs;
        sum.fullMs += f.fullMs;
        sum.steps += f.steps;
        sum.rssMB += f.rssMB;
    };
    sumBare = sumFirst = sumSecond = StartFigures{0, 0, 0, 0, 0};
    for (auto _ : state) {
        ++round;
        const StartFigures bareStart = timeStart(bare, {game + QStringLiteral("/mods")}, environment, {}, true);
        home.resetToFirstStart();
        const StartFigures firstStart = timeStart(halyx, {}, environment, waitForSavedFiles);
        home.clearLock();
        const StartFigures secondStart = timeStart(halyx, {}, environment, {}, true);
        home.clearLock();
        printStart("bare window", round, bareStart);
        printStart("Halyx first", round, firstStart);
        printStart("Halyx second", round, secondStart);
        add(sumBare, bareStart);
        add(sumFirst, firstStart);
        add(sumSecond, secondStart);
        state.SetIterationTime(firstStart.fullMs / 1000.0);
    }
    const double n = round;
    state.counters["bare_mapped_ms"] = sumBare.mappedMs / n;
    state.counters["bare_rows_ms"] = sumBare.fullMs / n;
    state.counters["mapped_ms"] = sumFirst.mappedMs / n;
    state.counters["first_rows_ms"] = sumFirst.firstRowsMs / n;
    state.counters["full_ms"] = sumFirst.fullMs / n;
    state.counters["full_steps"] = sumFirst.steps / n;
    state.counters["second_full_ms"] = sumSecond.fullMs / n;
    state.counters["second_rss_MB"] = sumSecond.rssMB / n;
    state.counters["bare_rss_MB"] = sumBare.rssMB / n;
    state.counters["mapped_x"] = sumFirst.mappedMs / sumBare.mappedMs;
    state.counters["first_rows_x"] = sumFirst.firstRowsMs / sumBare.fullMs;
    state.counters["full_x"] = sumFirst.fullMs / sumBare.fullMs;
    state.counters["second_full_x"] = sumSecond.fullMs / sumBare.fullMs;
}
BENCHMARK(BM_StartupAgainstBareWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A port on 127.0.0.1 that nothing listens on: bound, then released.
int closedLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = -1;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(socket);
    return port;
}

// The resident set on the mods page once the start's version check has ended, every mod's
// version file naming a server on 127.0.0.1 that refuses: a first start, and a start with the
// saved list whose stored results are too old (removed), so that it checks again. Two seconds
// after the check's summary is logged and its results stored, as the other resident sets: the
// check's freed memory is handed back a second after its results are in.
void BM_MemoryAfterVersionCheck(benchmark::State& state) {
    if (startupBenchDisplay().display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const int port = closedLoopbackPort();
    if (port <= 0) {
        state.SkipWithError("no free loopback port");
        return;
    }
    const StartupBenchHome home(QStringLiteral("127.0.0.1:%1").arg(port));
    const QString halyx = halyxProgram();
    double firstSum = 0;
    double secondSum = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        home.resetToFirstStart();
        const StartFigures firstStart = timeStart(
            halyx, {}, home.environment,
            [&home] {
                home.waitForVersionCheck(0);
                home.waitForSavedFiles();
            },
            true);
        home.clearLock();
        QFile::remove(home.versionCacheFile);
        const qint64 logOffset = home.logSize();
        const StartFigures secondStart =
            timeStart(halyx, {}, home.environment, [&home, logOffset] { home.waitForVersionCheck(logOffset); }, true);
        home.clearLock();
        printStart("checked first", round, firstStart);
        printStart("checked second", round, secondStart);
        firstSum += firstStart.rssMB;
        secondSum += secondStart.rssMB;
        state.SetIterationTime(secondStart.fullMs / 1000.0);
    }
    state.counters["first_checked_rss_MB"] = firstSum / round;
    state.counters["second_checked_rss_MB"] = secondSum / round;
}
BENCHMARK(BM_MemoryAfterVersionCheck)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

#include "core_benchmark_main.h"
