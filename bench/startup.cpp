// The start-up as a user sees it, against a bare Qt window (bench/bare_window) with the same
// data, in turns, on a game folder of 1,000 generated mods, under its own Xvfb. Each iteration
// starts the bare window, Halyx without its saved mod list (a first start) and Halyx again with
// it (a second start), and reads their trace lines (startup_trace.h): exec → window mapped,
// exec → first frame with rows, exec → view full of rows and in how many frames it filled, and
// the resident sets of the bare window and of the second start once settled on the mods page.
// The counters are means over the iterations; every start is also printed to standard error.
//
//   bench_startup [--benchmark_min_time=…]   needs Xvfb; three iterations by default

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
// second is enabled.
QString makeStartupBenchGame(const QString& root) {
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
            writeStartupBenchFile(QStringLiteral("%1/Synthetic Mod %2 %3/%4")
                                      .arg(mods)
                                      .arg(i)
                                      .arg(versions.at(j), active ? "mod_info.json" : "mod_info.json.disabled"),
                                  QJsonDocument(info).toJson());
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
    // The resident set two seconds after the view was full, when asked for.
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

void BM_StartupAgainstBareWindow(benchmark::State& state) {
    static StartupBenchDisplay display;
    if (display.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    QTemporaryDir root;
    const QString game = makeStartupBenchGame(root.path());
    const QString dataHome = root.path() + QStringLiteral("/share");
    const QString config = dataHome + QStringLiteral("/Halyx");
    const QString cacheFile = config + QStringLiteral("/cache/halyx_mod_list_cache.json");
    const QByteArray settings =
        QJsonDocument(QJsonObject{{QStringLiteral("gameDir"), game},
                                  {QStringLiteral("allowCrashReporting"), false},
                                  {QStringLiteral("deepLinkProtocolRegistered"), false},
                                  {QStringLiteral("defaultTool"), QStringLiteral("modManager")}})
            .toJson();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("HALYX_NO_UPDATE_CHECK"), QStringLiteral("1"));
    environment.insert(QLatin1String(startupTraceVariable), QStringLiteral("1"));

    const QString halyx = QStringLiteral(HALYX_EXECUTABLE);
    const QString bare = QStringLiteral(HALYX_BARE_WINDOW_EXECUTABLE);
    const QString metadataFile = config + QStringLiteral("/halyx_mod_metadata-v1.json");
    // What a first start leaves for the next: the saved list and the mods' metadata. Both are
    // written whole under their names (a rename), so their appearance is the end of a write; the
    // metadata counts once it holds the mods (a real second start finds them). The watch follows
    // the cache folder from the moment it is made.
    const auto waitForSavedFiles = [&config, &cacheFile, &metadataFile] {
        QFileSystemWatcher watcher({config});
        QEventLoop loop;
        const auto saved = [&] {
            if (!QFileInfo::exists(cacheFile)) return false;
            QFile metadata(metadataFile);
            return metadata.open(QIODevice::ReadOnly) && metadata.readAll().contains("synthetic_mod_999");
        };
        const auto check = [&] {
            const QString cacheFolder = QFileInfo(cacheFile).absolutePath();
            if (QFileInfo::exists(cacheFolder) && !watcher.directories().contains(cacheFolder)) {
                watcher.addPath(cacheFolder);
            }
            if (saved()) loop.quit();
        };
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        check();
        if (!saved()) loop.exec();
        if (!saved()) std::fprintf(stderr, "the first start left no saved list or metadata within 10 s\n");
    };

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
        // A first start: the settings as the user left them, no saved list.
        QDir(config).removeRecursively();
        writeStartupBenchFile(config + QStringLiteral("/halyx_settings-v1.json"), settings);
        const StartFigures firstStart = timeStart(halyx, {}, environment, waitForSavedFiles);
        QFile::remove(config + QStringLiteral("/running.lock"));
        const StartFigures secondStart = timeStart(halyx, {}, environment, {}, true);
        QFile::remove(config + QStringLiteral("/running.lock"));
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

}  // namespace

#include "core_benchmark_main.h"
