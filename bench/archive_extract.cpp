// Extracting one archive of 10,000 small files: through the archive tool (listing, 7-Zip into a
// temporary folder with the names passed in a list file, moving every file into place) against
// a plain "7zz x" of the same archive straight into a folder. The difference is what the
// tool's safety and bookkeeping cost.
#include "compression/seven_zip.h"
#include "utils/platform.h"

#include <QCoreApplication>
#include <QDir>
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
};

// Made once: 10,000 files of a few bytes in 100 folders of one mod, zipped by 7-Zip itself.
Workspace& workspace() {
    static const std::unique_ptr<Workspace> made = [] {
        auto space = std::make_unique<Workspace>();
        space->program = Platform::instance().sevenZipExecutable();
        const QString source = space->root.filePath(QStringLiteral("source"));
        for (int i = 0; i < fileCount; ++i) {
            const QString folder = source + QStringLiteral("/BigMod/data/part%1").arg(i / 100, 3, 10, QLatin1Char('0'));
            if (i % 100 == 0) QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/file_%1.csv").arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::number(i).repeated(1 + i % 20));
        }
        space->archive = space->root.filePath(QStringLiteral("BigMod.zip"));
        QProcess zip;
        zip.setWorkingDirectory(source);
        zip.start(space->program, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx1"),
                                   QStringLiteral("--"), space->archive, QStringLiteral("BigMod")});
        zip.waitForFinished(-1);
        return space;
    }();
    return *made;
}

QString freshDestination(const QString& name) {
    const QString destination = workspace().root.filePath(name);
    QDir(destination).removeRecursively();
    return destination;
}

void BM_ExtractThroughSevenZip(benchmark::State& state) {
    Workspace& space = workspace();
    SevenZip sevenZip(space.program);
    qsizetype extracted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = freshDestination(QStringLiteral("through-tool"));
        state.ResumeTiming();
        extracted = QCoro::waitFor(sevenZip.extractEntriesInArchive(space.archive, destination)).size();
    }
    state.counters["entries"] = static_cast<double>(extracted);
    state.SetItemsProcessed(state.iterations() * extracted);
}
BENCHMARK(BM_ExtractThroughSevenZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainSevenZipExtract(benchmark::State& state) {
    Workspace& space = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = freshDestination(QStringLiteral("plain"));
        state.ResumeTiming();
        QProcess process;
        process.start(space.program, {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + destination,
                                      QStringLiteral("--"), space.archive});
        process.waitForFinished(-1);
        if (process.exitCode() != 0) state.SkipWithError("7-Zip failed");
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_PlainSevenZipExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
