// Extracting one archive of 10,000 small files: through the archive tool (listing, 7-Zip into a
// temporary folder with the names passed in a list file, moving every file into place) against
// a plain "7zz x" of the same archive straight into a folder. The difference is what the
// tool's safety and bookkeeping cost.
#include "big_archive.h"
#include "compression/seven_zip.h"
#include "utils/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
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
        space->archive = space->root.filePath(QStringLiteral("BigMod.zip"));
        makeBigModArchive(space->program, space->root.filePath(QStringLiteral("source")), space->archive, fileCount,
                          false);
        return space;
    }();
    return *made;
}

QString destinationFor(const QString& name) { return freshDestination(workspace().root.path(), name); }

void BM_ExtractThroughSevenZip(benchmark::State& state) {
    Workspace& space = workspace();
    SevenZip sevenZip(space.program);
    qsizetype extracted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = destinationFor(QStringLiteral("through-tool"));
        state.ResumeTiming();
        extracted = QCoro::waitFor(sevenZip.extractEntriesInArchive(space.archive, destination)).size();
    }
    state.counters["entries"] = static_cast<double>(extracted);
    state.SetItemsProcessed(state.iterations() * extracted);
}
BENCHMARK(BM_ExtractThroughSevenZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainSevenZipExtract(benchmark::State& state) {
    Workspace& space = workspace();
    runPlainSevenZipExtract(state, space.program, space.archive, space.root.path(), fileCount);
}
BENCHMARK(BM_PlainSevenZipExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

#include "core_benchmark_main.h"
