// What each of the shell's bars costs the UI thread as the start builds it: the sidebar, the
// compact top bar and the mods page's toolbar, each made inside its place in a shown window,
// shown and painted once. Their icons are drawn before the first round, so that only the bars'
// own widgets count; the CPU time is the UI thread's.
//
//   bench_shell_bars   offscreen

#include "halyx/app_state.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "mod_manager/ui/mods_grid_page_hooks.h"
#include "themes/theme_manager.h"
#include "toolbar/top_bars.h"
#include "ui/app_sidebar.h"
#include "ui/page_parts.h"

#include "offscreen_benchmark_main.h"
#include "page_bench_support.h"

#include <QHBoxLayout>
#include <QImage>

#include <functional>

namespace {

// Builds a bar inside a frame of the shown window again and again; each round shows it, paints
// it once and deletes it.
void measureBar(benchmark::State& state, const QString& folder,
                const std::function<QWidget*(ProviderContainer&, QWidget* frame)>& build) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(folder));
    ProviderContainer& container = *bench.container;
    (void)container.read(AppState::themeData);
    if (!runPageBenchUntil([&] { return bench.host != nullptr && !container.read(AppState::themeData).isLoading(); })) {
        state.SkipWithError("the theme never loaded");
        return;
    }
    auto* frame = new QWidget(bench.host);
    frame->setGeometry(bench.host->rect());
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    frame->show();
    // The first round draws the icons and loads the fonts, which the start does elsewhere too.
    delete build(container, frame);
    for (auto _ : state) {
        QWidget* bar = build(container, frame);
        row->addWidget(bar);
        bar->show();
        QImage painted(bar->size(), QImage::Format_ARGB32_Premultiplied);
        bar->render(&painted);
        state.PauseTiming();
        delete bar;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    bench.app.reset();
}

void BM_SidebarBuilt(benchmark::State& state) {
    measureBar(state, QStringLiteral("sidebar"), [](ProviderContainer& container, QWidget* frame) -> QWidget* {
        return new AppSidebar(
            container, [](HalyxTools) {}, [] {}, HalyxTools::modManager, frame);
    });
}
BENCHMARK(BM_SidebarBuilt)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_CompactTopBarBuilt(benchmark::State& state) {
    measureBar(state, QStringLiteral("compact-bar"), [](ProviderContainer& container, QWidget* frame) -> QWidget* {
        return new CompactTopBar(container, frame);
    });
}
BENCHMARK(BM_CompactTopBarBuilt)->Unit(benchmark::kMillisecond)->Iterations(60);

// The toolbar of a page made once, hidden in the window, with the parts the shell gives it.
void BM_ModsToolbarBuilt(benchmark::State& state) {
    ModsGridPage* page = nullptr;
    measureBar(state, QStringLiteral("mods-toolbar"), [&page](ProviderContainer& container, QWidget* frame) {
        if (!page) {
            page = createModsGridPage(container, frame);
            page->hide();
        }
        return buildModsGridToolbar(container, *page, modsPageOutsideParts(container), frame);
    });
}
BENCHMARK(BM_ModsToolbarBuilt)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
