// The mods page offscreen over a generated game folder of 1,000 mods (1,400 variant folders):
// from "the mod list is known" to the grid's first frame, then the longest gap of the event
// loop (a zero-interval timer measures it) while the grid scrolls through the whole list a page
// at a time and while a search is typed letter by letter, each step an event of the loop. The
// first rows must show within 300 ms and no gap may exceed 50 ms. Reported as counters:
// first_rows_ms, scroll_stall_ms, typing_stall_ms.
#include "halyx/settings/app_settings_notifier.h"
#include "halyx_app.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mods_grid_search_controller.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "ui/page_parts.h"
#include "page_bench_support.h"
#include "widgets/plain_text_guard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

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
        if (!runPageBenchUntil([&] { return page->gridController().has_value(); })) {
            state.SkipWithError("the grid never reported its first frame");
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
