// Installing one archive of 10,000 small files through the batch installer (scan, listing,
// extraction into a staging folder, the move into the mods folder, reload) against a plain
// "7zz x" of the same archive straight into a folder. The difference is what installing costs
// beyond 7-Zip's own work.
#include "big_archive.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/install/batch_installation.h"
#include "utils/constants.h"
#include "utils/platform/platform.h"
#include "utils/state/provider_container.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int fileCount = 10000;

struct Workspace {
    QTemporaryDir root;
    QString program;
    QString archive;
    QString modsFolder;
};

// Runs the task to its end on the event loop.
template <class T>
void runTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    [](QCoro::Task<T> inner, bool& finished, QEventLoop& events) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
        }
        finished = true;
        events.quit();
    }(std::move(task), done, loop);
    if (!done) loop.exec();
}

// Made once: one mod of 10,000 files of a few bytes in 100 folders, zipped by 7-Zip itself.
Workspace& workspace() {
    static const std::unique_ptr<Workspace> made = [] {
        auto space = std::make_unique<Workspace>();
        space->program = Platform::instance().sevenZipExecutable();
        space->archive = space->root.filePath(QStringLiteral("BigMod.zip"));
        makeBigModArchive(space->program, space->root.filePath(QStringLiteral("source")), space->archive, fileCount,
                          true);

        const QString game = space->root.filePath(QStringLiteral("Starsector"));
        space->modsFolder = game + QStringLiteral("/mods");
        QDir().mkpath(space->modsFolder);
        QFile enabled(space->modsFolder + QStringLiteral("/enabled_mods.json"));
        if (enabled.open(QIODevice::WriteOnly)) enabled.write(R"({"enabledMods": []})");
        Constants::setConfigDataFolderPath(space->root.filePath(QStringLiteral("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(space->root.filePath(QStringLiteral("share"))));
        return space;
    }();
    return *made;
}

// The application state over the workspace's game folder, made once for every run.
ProviderContainer& stateOverWorkspace() {
    static ProviderContainer* container = [] {
        Workspace& space = workspace();
        auto* made = new ProviderContainer();
        runTask(made->notifier(appSettings).update([&space](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = QFileInfo(space.modsFolder).absolutePath();
            return changed;
        }));
        runTask(made->future(ModState::modVariants));
        return made;
    }();
    return *container;
}

// Readies the next install (not timed): the previous copy gone, the mod list reloaded, and a
// new archive, as a fresh download is, so that no listing of an earlier run is reused.
void prepareInstall(Workspace& space, ProviderContainer& container) {
    static int touches = 0;
    QDir(space.modsFolder + QStringLiteral("/BigMod-1.0")).removeRecursively();
    QFile archive(space.archive);
    if (archive.open(QIODevice::ReadWrite)) {
        archive.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++touches), QFileDevice::FileModificationTime);
    }
    archive.close();
    runTask(container.notifier(ModState::modVariants).reloadModVariantsFromFolders(std::nullopt));
    settleDisk();
}

// Whether the install of the workspace's archive ended well.
bool install(Workspace& space, ProviderContainer& container) {
    runTask(container.notifier(batchInstallationProvider).create({space.archive}, nullptr, true));
    return container.read(batchInstallationProvider)->entries.first()->status == BatchEntryStatus::done;
}

void BM_InstallThroughBatchInstaller(benchmark::State& state) {
    Workspace& space = workspace();
    ProviderContainer& container = stateOverWorkspace();
    for (auto _ : state) {
        state.PauseTiming();
        prepareInstall(space, container);
        state.ResumeTiming();
        if (!install(space, container)) state.SkipWithError("the install failed");
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_InstallThroughBatchInstaller)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void BM_PlainSevenZipExtract(benchmark::State& state) {
    Workspace& space = workspace();
    runPlainSevenZipExtract(state, space.program, space.archive, space.root.path(), fileCount);
}
BENCHMARK(BM_PlainSevenZipExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

// The install and the plain extraction one right after the other in each iteration, so that
// both meet the same load of the machine; "installToPlain" is the install's time over the
// plain extraction's (the iteration time is the install's).
void BM_InstallAgainstPlainSevenZip(benchmark::State& state) {
    Workspace& space = workspace();
    ProviderContainer& container = stateOverWorkspace();
    double installSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        prepareInstall(space, container);
        QElapsedTimer timer;
        timer.start();
        if (!install(space, container)) state.SkipWithError("the install failed");
        const double installed = static_cast<double>(timer.nsecsElapsed()) / 1e9;

        const QString destination = freshDestination(space.root.path(), QStringLiteral("plain"));
        settleDisk();
        timer.restart();
        QProcess process;
        process.start(space.program, {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + destination,
                                      QStringLiteral("--"), space.archive});
        process.waitForFinished(-1);
        const double plain = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (process.exitCode() != 0) state.SkipWithError("7-Zip failed");

        installSeconds += installed;
        plainSeconds += plain;
        state.SetIterationTime(installed);
    }
    if (plainSeconds > 0) state.counters["installToPlain"] = installSeconds / plainSeconds;
}
BENCHMARK(BM_InstallAgainstPlainSevenZip)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);

}  // namespace

#include "core_benchmark_main.h"
