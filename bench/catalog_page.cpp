// The catalog page over 3,000 generated catalog entries with forum data: search, filters and
// sort per keystroke (under 10 ms), the page from "catalog known" to its first screen of cards
// painted (at most 300 ms), and the longest stall of the UI thread while the grid scrolls
// through every card, a search is typed letter by letter and the page is left and shown again
// (none over 50 ms).
#include "catalog/data/catalog_mods.h"
#include "catalog/data/catalog_page_controller.h"
#include "catalog/data/forum_data_manager.h"
#include "catalog/ui/catalog_card_grid.h"
#include "catalog/ui/catalog_page.h"

#include "generated_catalog.h"
#include "offscreen_benchmark_main.h"
#include "page_bench_support.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

const QString typedSearch = QStringLiteral("catalog mod 12");

// The generated catalog and bundle, loaded from their caches.
ProviderContainer* catalogPageContainer() {
    ProviderContainer* container = &loadedCatalogContainer();
    const bool loaded = runPageBenchUntil([&] {
        const auto& bundle = container->read(forumDataProvider);
        return !container->read(isLoadingCatalog) && container->read(catalogModsProvider).size() == benchEntryCount &&
               bundle.hasValue() && !bundle.isLoading() && container->read(catalogModsProvider).first().views;
    });
    return loaded ? container : nullptr;
}

void BM_CatalogSearchFiltersAndSortPerKeystroke(benchmark::State& state) {
    ProviderContainer* container = catalogPageContainer();
    if (!container) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    CatalogPageController& controller = container->notifier(catalogPageControllerProvider);
    container->read(catalogPageControllerProvider);
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (qsizetype length = 1; length <= typedSearch.size(); ++length) {
            const qint64 before = timer.nsecsElapsed();
            controller.updateSearchQuery(typedSearch.left(length));
            benchmark::DoNotOptimize(container->read(catalogPageControllerProvider).displayedMods.size());
            slowest = std::max(slowest, double(timer.nsecsElapsed() - before) / 1e6);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 / double(typedSearch.size()));
        controller.updateSearchQuery(QString());
    }
    state.counters["slowestKeystrokeMs"] = slowest;
}
BENCHMARK(BM_CatalogSearchFiltersAndSortPerKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// Counts the cards painted while every card in view of the grid shows its entry.
class CardFramesWatch final : public QObject {
public:
    explicit CardFramesWatch(CatalogCardGrid* grid) : grid_(grid) { qApp->installEventFilter(this); }
    int framesWithCards() const { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->property("catalogCard").toBool() && grid_->isComplete() &&
            grid_->isAncestorOf(static_cast<QWidget*>(watched)))
            ++frames_;
        return false;
    }

private:
    CatalogCardGrid* grid_;
    int frames_ = 0;
};

void BM_CatalogPageFirstScreenOfCards(benchmark::State& state) {
    ProviderContainer* container = catalogPageContainer();
    if (!container) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    for (auto _ : state) {
        QWidget window;
        window.resize(1600, 900);
        QElapsedTimer timer;
        timer.start();
        auto* page = new CatalogPage(*container, &window);
        page->resize(window.size());
        CardFramesWatch watch(page->grid());
        window.show();
        if (!runPageBenchUntil([&] { return watch.framesWithCards() > 0; })) {
            state.SkipWithError("no card was painted");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CatalogPageFirstScreenOfCards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CatalogPageLongestStall(benchmark::State& state) {
    ProviderContainer* container = catalogPageContainer();
    if (!container) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    QWidget window;
    window.resize(1600, 900);
    auto* page = new CatalogPage(*container, &window);
    page->resize(window.size());
    window.show();
    runPageBenchUntil([&] { return page->grid()->isComplete(); });
    // What loading the catalog left for later (the mod records written once it is in) runs
    // before the measures, so they see the page's own work.
    settlePageBench();
    double scroll = 0;
    double typing = 0;
    double switching = 0;
    for (auto _ : state) {
        scroll = std::max(scroll, longestScrollStall(page->grid()));
        page->grid()->verticalScrollBar()->setValue(0);
        {
            StallProbe probe;
            for (qsizetype length = 1; length <= typedSearch.size(); ++length) {
                runPageBenchStep([page, length] { page->searchField()->setText(typedSearch.left(length)); });
            }
            runPageBenchStep([page] { page->searchField()->clear(); });
            typing = std::max(typing, probe.longestMs());
        }
        {
            StallProbe probe;
            runPageBenchStep([page] { page->hide(); });
            runPageBenchStep([page] { page->show(); });
            switching = std::max(switching, probe.longestMs());
        }
        state.SetIterationTime(std::max({scroll, typing, switching}) / 1000.0);
    }
    state.counters["scrollMs"] = scroll;
    state.counters["typingMs"] = typing;
    state.counters["switchMs"] = switching;
}
BENCHMARK(BM_CatalogPageLongestStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
