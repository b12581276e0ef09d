// What the shell's icons cost the UI thread while the start builds and first paints the bars:
// the game icon repainted (each frame of the start, each step of a hover) and the sidebar's page
// icons drawn for the first time in a theme's colour (the start draws each one once), on the UI
// thread or ahead on a worker; and the shell's bars built and painted once, as the start does.
//
//   bench_shell_icons   offscreen

#include "halyx/app_state.h"
#include "halyx/halyx_tools.h"
#include "launcher/ui/launcher_button.h"
#include "themes/theme_manager.h"
#include "ui/app_shell.h"
#include "utils/background_pool.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/icons/halyx_icons.h"

#include "offscreen_benchmark_main.h"
#include "page_bench_support.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

namespace {

// The sidebar's game icon painted again and again, as a repaint does.
void BM_GameIconRepaint(benchmark::State& state) {
    HalyxThemeData theme;
    theme.colorScheme.primary = QColor(90, 160, 250);
    theme.colorScheme.surfaceContainer = QColor(20, 20, 30);
    StarsectorIconStyle style;
    style.letterSize = 20;
    QImage image(48, 44, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        paintStarsectorIcon(painter, QRectF(image.rect()), style, theme);
    }
}
BENCHMARK(BM_GameIconRepaint)->Unit(benchmark::kMicrosecond);

// Every page icon of the sidebar, at the sidebar's size, in a colour not drawn before.
void BM_SidebarIconsFirstDrawn(benchmark::State& state) {
    int shade = 0;
    for (auto _ : state) {
        const QColor colour = QColor::fromRgb(QRgb(0xFF000000u | static_cast<unsigned>(++shade)));
        for (const HalyxTools tool : allHalyxTools) benchmark::DoNotOptimize(toolIcon(tool, colour, 20));
    }
    state.counters["icons"] = static_cast<double>(std::size(allHalyxTools));
}
BENCHMARK(BM_SidebarIconsFirstDrawn)->Unit(benchmark::kMicrosecond);

// The same icons drawn ahead on a worker: what is left to the UI thread is taking them.
void BM_SidebarIconsTakenDrawnAhead(benchmark::State& state) {
    int shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QColor colour = QColor::fromRgb(QRgb(0xFF800000u | static_cast<unsigned>(++shade)));
        QList<HalyxIconRequest> requests;
        for (const HalyxTools tool : allHalyxTools) requests += toolIconRequests(tool, colour, 20);
        drawHalyxIconsAhead(requests);
        halyxIconsAheadPool().waitForDone();
        state.ResumeTiming();
        for (const HalyxTools tool : allHalyxTools) benchmark::DoNotOptimize(toolIcon(tool, colour, 20));
    }
    state.counters["icons"] = static_cast<double>(std::size(allHalyxTools));
}
BENCHMARK(BM_SidebarIconsTakenDrawnAhead)->Unit(benchmark::kMicrosecond);

// The shell with blank pages, so that only its own parts count (the sidebar, the compact top
// bar, the frame): built after its icons were drawn ahead, as the start builds it, and painted
// once. The CPU time is the UI thread's. Fonts are loaded in the first round only.
void BM_ShellBarsBuiltAndPainted(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("shell-bars")));
    ProviderContainer& container = *bench.container;
    (void)container.read(AppState::themeData);
    if (!runPageBenchUntil([&container] { return !container.read(AppState::themeData).isLoading(); })) {
        state.SkipWithError("the theme never loaded");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        AppShell::drawIconsAhead(container);
        halyxIconsAheadPool().waitForDone();
        // What the shell before left on the shared pool ends before this one is timed.
        backgroundPool().waitForDone();
        state.ResumeTiming();
        auto* shell = new AppShell(
            container, [](HalyxTools) { return new QWidget; }, bench.host);
        shell->resize(1600, 900);
        shell->show();
        QImage frame(shell->size(), QImage::Format_ARGB32_Premultiplied);
        shell->render(&frame);
        state.PauseTiming();
        delete shell;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    bench.app.reset();
}
BENCHMARK(BM_ShellBarsBuiltAndPainted)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
