// The log analyser page offscreen in the shell over a generated 30 MB log: the longest gap of
// the event loop while the log is read and parsed (from the request to the readout), while a
// filter is typed letter by letter (and cleared), while the error list scrolls end to end a page
// at a time, and while the shell switches to the page and back; then what filtering the error
// lines by one text costs, each time from the field's change to the list holding the kept lines.
// No gap may exceed 50 ms and the filter must stay under 16 ms. Reported as counters: parse_ms,
// parse_stall_ms, typing_stall_ms, scroll_stall_ms, switch_stall_ms, filter_ms (the slowest of
// the runs).
#include "brannix/brannix_state.h"
#include "brannix/ui/brannix_app.h"
#include "brannix/ui/desktop_drop.h"
#include "brannix/ui/readout.h"
#include "generated_game_log.h"
#include "page_bench_support.h"
#include "ui/app_shell.h"
#include "widgets/game_log/brannix_log.h"

#include <QFile>
#include <QScrollBar>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

void BM_BrannixPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    if (!bench.start(pageBenchRoot().filePath(QStringLiteral("brannix")))) {
        state.SkipWithError("the mod list never loaded");
        return;
    }
    const QString logPath = pageBenchRoot().filePath(QStringLiteral("starsector.log"));
    {
        QFile file(logPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedGameLog(30)) < 0) {
            state.SkipWithError("the log could not be written");
            return;
        }
    }
    ProviderContainer& container = *bench.container;
    auto* layout = new QVBoxLayout(bench.host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* shell = new AppShell(container);
    layout->addWidget(shell);
    shell->changeTab(HalyxTools::brannix);
    auto* page = qobject_cast<BrannixApp*>(shell->currentPageWidget());
    // The page reads the game's own log when it opens; there is none in the generated game.
    if (!page || !runPageBenchUntil([&] { return !container.read(BrannixState::isLoadingLog); })) {
        state.SkipWithError("the page did not open");
        return;
    }
    Readout* readout = page->desktopDrop()->readout();
    // The records and lists the start left for later settle first: the measures are the log's.
    if (!settlePageBench()) {
        state.SkipWithError("the application never settled");
        return;
    }

    for (auto _ : state) {
        {
            StallProbe probe;
            QElapsedTimer parse;
            parse.start();
            runPageBenchStep([&] {
                container.notifier(BrannixState::logRawContents).parseLogAndSetState(LogFile{logPath, std::nullopt});
            });
            if (!runPageBenchUntil([&] { return page->desktopDrop()->face() == DesktopDrop::Face::readout; })) {
                state.SkipWithError("the log never showed");
                return;
            }
            QCoreApplication::processEvents();
            state.counters["parse_ms"] = static_cast<double>(parse.nsecsElapsed()) / 1e6;
            state.counters["parse_stall_ms"] = probe.longestMs();
        }
        state.counters["error_lines"] = static_cast<double>(readout->log().errorBlock.size());

        {
            StallProbe probe;
            QString typed;
            for (const QChar letter : QStringLiteral("nullpointer")) {
                runPageBenchStep([&typed, readout, letter] {
                    typed.append(letter);
                    readout->filterField()->setText(typed);
                });
            }
            runPageBenchStep([readout] { readout->filterField()->clear(); });
            state.counters["typing_stall_ms"] = probe.longestMs();
        }

        // The list opens on its last line: from the top to the end.
        readout->errorList()->listView()->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        state.counters["scroll_stall_ms"] = longestScrollStall(readout->errorList()->listView());

        {
            // Both pages built once before, as a user returns to them.
            shell->changeTab(HalyxTools::dashboard);
            runPageBenchUntil([] { return true; });
            shell->changeTab(HalyxTools::brannix);
            QCoreApplication::processEvents();
            StallProbe probe;
            for (int round = 0; round < 3; ++round) {
                runPageBenchStep([shell] { shell->changeTab(HalyxTools::dashboard); });
                runPageBenchStep([shell] { shell->changeTab(HalyxTools::brannix); });
            }
            state.counters["switch_stall_ms"] = probe.longestMs();
        }

        double slowest = 0;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer filter;
            filter.start();
            readout->filterField()->setText(QStringLiteral("MyMod_BeamEffect.java:4"));
            slowest = std::max(slowest, static_cast<double>(filter.nsecsElapsed()) / 1e6);
            readout->filterField()->clear();
            QCoreApplication::processEvents();
        }
        state.counters["filter_ms"] = slowest;
    }
    bench.app.reset();
}
BENCHMARK(BM_BrannixPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
