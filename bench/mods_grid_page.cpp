// The mods page offscreen over a generated game folder of 1,000 mods (1,400 variant folders):
// from "the mod list is known" to the grid's first frame, then the longest gap of the event
// loop (a zero-interval timer measures it) while the grid scrolls through the whole list a page
// at a time and while a search is typed letter by letter, each step an event of the loop. The
// first rows must show within 300 ms and no gap may exceed 50 ms. Reported as counters:
// first_rows_ms, scroll_stall_ms, typing_stall_ms. Two more cases measure painted frames: the
// start-up (the page open and empty, then the list arrives) and version-check results arriving.
#include "halyx/settings/app_settings_notifier.h"
#include "halyx_app.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mods_grid_search_controller.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "mod_manager/version_checker_notifier.h"
#include "ui/page_parts.h"
#include "page_bench_support.h"
#include "widgets/plain_text_guard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// How one variant of the benchmark builds its page and types into its search.
struct PageBenchVariant {
    std::function<ModsGridPage*(ProviderContainer&, QWidget* host)> makePage;
    std::function<void(ProviderContainer&, ModsGridPage&, const QString& text)> search;
};

void measureModsGridPage(benchmark::State& state, const QString& folder, const PageBenchVariant& variant) {
    PageBenchApp bench;
    if (!bench.start(pageBenchRoot().filePath(folder))) {
        state.SkipWithError("the mod list never loaded");
        return;
    }
    QWidget* host = bench.host;
    ProviderContainer* container = bench.container;

    for (auto _ : state) {
        QElapsedTimer firstRows;
        firstRows.start();
        std::unique_ptr<ModsGridPage> page(variant.makePage(*container, host));
        page->setGeometry(host->rect());
        page->show();
        // The grid is made at once; its rows follow once the stores they show are read.
        if (!runPageBenchUntil(
                [&] { return page->gridController().has_value() && !page->grid()->model().entries().empty(); })) {
            state.SkipWithError("the grid never built its first rows");
            return;
        }
        state.counters["first_rows_ms"] = static_cast<double>(firstRows.nsecsElapsed()) / 1e6;

        const double scrollStall = longestScrollStall(page->grid());
        state.counters["scroll_stall_ms"] = scrollStall;

        double typingStall = 0;
        {
            StallProbe probe;
            QString typed;
            for (const QChar letter : QStringLiteral("mod 12")) {
                runPageBenchStep([&typed, &variant, &container, &page, letter] {
                    typed.append(letter);
                    variant.search(*container, *page, typed);
                });
            }
            runPageBenchStep([&variant, &container, &page] { variant.search(*container, *page, QString()); });
            typingStall = probe.longestMs();
        }
        state.counters["typing_stall_ms"] = typingStall;
    }
    bench.app.reset();
}

// The page with only a name filter for its search: the grid and the page's own text cells.
void BM_ModsGridPageOffscreen(benchmark::State& state) {
    auto search = std::make_shared<QString>();
    ModsGridPageHooks hooks;
    hooks.filterMods = [search](const QList<Mod>& mods) {
        if (search->isEmpty()) return mods;
        QList<Mod> kept;
        for (const Mod& mod : mods) {
            const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
            if (variant && variant->modInfo.name && variant->modInfo.name->contains(*search, Qt::CaseInsensitive)) {
                kept.append(mod);
            }
        }
        return kept;
    };
    measureModsGridPage(
        state, QStringLiteral("hooks"),
        {[hooks](ProviderContainer& container, QWidget* host) { return new ModsGridPage(container, hooks, host); },
         [search](ProviderContainer&, ModsGridPage& page, const QString& text) {
             *search = text;
             page.rebuildNow();
         }});
}
BENCHMARK(BM_ModsGridPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

// The page as the shell makes it: every control cell, the toolbar and the menus, and the search
// typed through the search controller.
void BM_ModsGridPageAsShellBuildsIt(benchmark::State& state) {
    measureModsGridPage(
        state, QStringLiteral("shell"),
        {[](ProviderContainer& container, QWidget* host) { return createModsGridPage(container, host); },
         [](ProviderContainer& container, ModsGridPage&, const QString& text) {
             container.notifier(modsGridSearchControllerProvider).updateSearchQuery(text);
         }});
}
BENCHMARK(BM_ModsGridPageAsShellBuildsIt)->Unit(benchmark::kMillisecond)->Iterations(1);

// The grid's list view of a page.
OxleGridScrollView* modsGridList(ModsGridPage& page) { return page.grid()->scrollView(); }

// The user-interface thread's own time so far, in milliseconds: the machine's load does not count.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Start-up as the user meets it: the page is open and empty, then the game folder is set and the
// mod list arrives. Stops at the first painted frame whose view is full of rows. Counters:
// full_view_ms (from the game folder to that frame), ui_cpu_ms (the user-interface thread's own
// time meanwhile), short_frames (frames with the list known but fewer rows than fit in view),
// longest stall.
void BM_ModsGridPageStartUp(benchmark::State& state) {
    for (auto _ : state) {
        PageBenchApp bench;
        bench.open(pageBenchRoot().filePath(QStringLiteral("start-up")));
        // Run alone, the application builds its host once the first theme is in.
        runPageBenchUntil([&] { return bench.host != nullptr; });
        std::unique_ptr<ModsGridPage> page(createModsGridPage(*bench.container, bench.host));
        page->setGeometry(bench.host->rect());
        page->show();
        runPageBenchUntil([&] { return page->gridController().has_value(); });
        PaintedRowsWatch frames(modsGridList(*page));
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        bench.pointAtGame();
        int shortWithList = 0;
        int framesSeen = 0;
        const bool full = runPageBenchUntil([&] {
            if (frames.frames() != framesSeen) {
                framesSeen = frames.frames();
                if (modsGridList(*page)->entryCount() > 0 && frames.fullFrames() == 0) ++shortWithList;
            }
            return frames.fullFrames() > 0 && bench.container->read(ModState::mods).size() == 1000;
        });
        const double fullMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double cpuMs = threadMs() - cpuStart;
        if (!full) {
            state.SkipWithError("the view never showed a frame full of rows");
            return;
        }
        state.counters["full_view_ms"] = fullMs;
        state.counters["ui_cpu_ms"] = cpuMs;
        state.counters["short_frames"] = shortWithList;
        state.counters["stall_ms"] = probe.longestMs();
        page.reset();
        bench.app.reset();
    }
}
BENCHMARK(BM_ModsGridPageStartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

// One rebuild of the page as the shell makes it, with 1,000 mods shown and nothing changed: the
// derived lists, the grid's inputs and the group headers, which every rebuild makes again. The
// median of 30 rebuilds.
void BM_ModsGridPageRebuild(benchmark::State& state) {
    for (auto _ : state) {
        PageBenchApp bench;
        bench.open(pageBenchRoot().filePath(QStringLiteral("rebuild")));
        // Run alone, the application builds its host once the first theme is in.
        runPageBenchUntil([&] { return bench.host != nullptr; });
        std::unique_ptr<ModsGridPage> page(createModsGridPage(*bench.container, bench.host));
        page->setGeometry(bench.host->rect());
        page->show();
        runPageBenchUntil([&] { return page->gridController().has_value(); });
        PaintedRowsWatch frames(modsGridList(*page));
        bench.pointAtGame();
        if (!runPageBenchUntil(
                [&] { return frames.fullFrames() > 0 && bench.container->read(ModState::mods).size() == 1000; })) {
            state.SkipWithError("the view never showed a frame full of rows");
            return;
        }
        std::vector<double> times;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer clock;
            clock.start();
            page->rebuildNow();
            times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
        }
        std::sort(times.begin(), times.end());
        state.counters["rebuild_ms"] = times.at(times.size() / 2);
        page.reset();
        bench.app.reset();
    }
}
BENCHMARK(BM_ModsGridPageRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// The cost of one row: the page as the shell makes it, its view full, then every row built
// (those in view and around it) built again, as a new look does, until a painted frame shows the
// view full and every one of them is new. The user-interface thread's own time over the rows
// built (the machine's load does not count), the median of 20 rounds: row_ms, with rows (built a
// round).
void BM_ModsGridPageRowCost(benchmark::State& state) {
    for (auto _ : state) {
        PageBenchApp bench;
        bench.open(pageBenchRoot().filePath(QStringLiteral("row-cost")));
        runPageBenchUntil([&] { return bench.host != nullptr; });
        std::unique_ptr<ModsGridPage> page(createModsGridPage(*bench.container, bench.host));
        page->setGeometry(bench.host->rect());
        page->show();
        runPageBenchUntil([&] { return page->gridController().has_value(); });
        OxleGridScrollView* list = modsGridList(*page);
        PaintedRowsWatch frames(list);
        bench.pointAtGame();
        if (!runPageBenchUntil(
                [&] { return frames.fullFrames() > 0 && bench.container->read(ModState::mods).size() == 1000; })) {
            state.SkipWithError("the view never showed a frame full of rows");
            return;
        }
        // Whatever the start left to settle (metadata, categories) is in before the rounds.
        runPageBenchUntil([] { return false; }, std::chrono::milliseconds(1500));
        std::vector<double> perRow;
        int rowsBuilt = 0;
        for (int round = 0; round < 20; ++round) {
            QHash<int, QPointer<QWidget>> before;
            for (const int index : list->builtEntries()) before.insert(index, list->entryWidget(index));
            const auto allNew = [&] {
                for (auto it = before.cbegin(); it != before.cend(); ++it) {
                    if (list->entryWidget(it.key()) == it.value().data()) return false;
                }
                return true;
            };
            const int fullBefore = frames.fullFrames();
            const double start = threadMs();
            OxleGridProps<Mod> props = page->grid()->props();
            props.rowsRevision = props.rowsRevision.value_or(0) + 1'000'000 + round;
            page->grid()->setProps(std::move(props));
            const bool shown = runPageBenchUntil(
                [&] { return !list->isHoldingFrame() && frames.fullFrames() > fullBefore && allNew(); });
            const double ms = threadMs() - start;
            if (!shown) {
                state.SkipWithError("the rows built again never showed");
                return;
            }
            rowsBuilt = int(before.size());
            if (rowsBuilt > 0) perRow.push_back(ms / rowsBuilt);
        }
        if (perRow.empty()) {
            state.SkipWithError("no row was built again");
            return;
        }
        std::sort(perRow.begin(), perRow.end());
        state.counters["row_ms"] = perRow.at(perRow.size() / 2);
        state.counters["rows"] = rowsBuilt;
        // What a row is made of: widgets each built, polished, shown and deleted.
        int widgets = 0;
        const QVector<int> built = list->builtEntries();
        for (const int index : built) {
            if (QWidget* row = list->entryWidget(index)) widgets += int(row->findChildren<QWidget*>().size()) + 1;
        }
        if (!built.isEmpty()) state.counters["widgets_per_row"] = double(widgets) / double(built.size());
        page.reset();
        bench.app.reset();
    }
}
BENCHMARK(BM_ModsGridPageRowCost)->Unit(benchmark::kMillisecond)->Iterations(1);

// Version-check results arriving: 1,000 mods (1,400 variants) whose version files lie on a
// server on 127.0.0.1 that holds every request until the page shows its rows, then answers them
// as fast as the client asks (20 at once). From the release to the last result in the grid:
// the longest stall, the frames painted, and those with fewer rows than the view holds.
void BM_ModsGridPageResultsArrive(benchmark::State& state) {
    VersionFileServer server;
    if (!server.listen()) {
        state.SkipWithError("the version-file server could not listen");
        return;
    }
    for (auto _ : state) {
        server.hold();
        VersionCheckerAsyncProvider::clearCacheOnNextCheck = true;
        PageBenchApp bench;
        if (!bench.start(pageBenchRoot().filePath(QStringLiteral("results")), server.url())) {
            state.SkipWithError("the mod list never loaded");
            return;
        }
        std::unique_ptr<ModsGridPage> page(createModsGridPage(*bench.container, bench.host));
        page->setGeometry(bench.host->rect());
        page->show();
        PaintedRowsWatch frames(modsGridList(*page));
        if (!runPageBenchUntil([&] { return frames.fullFrames() > 0; })) {
            state.SkipWithError("the view never showed a frame full of rows");
            return;
        }
        const int framesBefore = frames.frames();
        const int shortBefore = frames.shortFrames();
        const auto resultsShown = [&] {
            const auto& checks = bench.container->read(versionCheckResultsProvider);
            const VersionCheckerState* known = checks.valueOrNull();
            return known != nullptr && known->versionCheckResultsByZuliId.size() >= 1000;
        };
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        server.release();
        const bool arrived = runPageBenchUntil([&] { return server.answered() >= 1000 && resultsShown(); });
        // The frames of the last batch: the page shows results a frame after they come.
        const int framesAtEnd = frames.frames();
        runPageBenchUntil([&] { return frames.frames() > framesAtEnd + 1; }, std::chrono::seconds(2));
        if (!arrived) {
            state.SkipWithError("the results never all arrived");
            return;
        }
        state.counters["results_ms"] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.counters["stall_ms"] = probe.longestMs();
        state.counters["frames"] = frames.frames() - framesBefore;
        state.counters["short_frames"] = frames.shortFrames() - shortBefore;
        page.reset();
        bench.app.reset();
    }
}
BENCHMARK(BM_ModsGridPageResultsArrive)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installPlainTextGuard(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
