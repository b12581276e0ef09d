// The weapons page offscreen over a generated game of 1,000 mods, 150 of whose mods hold 6,000
// weapons (6,000 .wpn files, 3,000 missile .proj files) with real sprite images. From the list
// known to the first painted frame full of rows (goal: 300 ms), then the longest gap of the
// event loop while the grid scrolls end to end a page at a time with the sprites decoding,
// while a search is typed letter by letter (and cleared), and while the shell switches to
// another page and back (goal: none over 50 ms). Counters: first_screen_ms, scroll_stall_ms,
// typing_stall_ms, switch_stall_ms.
#include "generated_weapons.h"
#include "page_bench_support.h"
#include "weapon_viewer/ui/weapons_page.h"
#include "weapon_viewer/weapons_manager.h"
#include "widgets/game_data/viewer_page_frame.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int weaponsPageBenchSources = 150;

QByteArray weaponsPageBenchSprite() {
    QImage image(32, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(12, 4, 8, 40), QColor(0x9A, 0x8A, 0x70));
    painter.setBrush(QColor(0x6F, 0x7F, 0x90));
    painter.drawEllipse(QRect(4, 36, 24, 24));
    painter.end();
    return pageBenchPng(image);
}

void BM_WeaponsPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("weapons")));
    const QByteArray sprite = weaponsPageBenchSprite();
    int counter = 0;
    // Mods of one version only, so that the folder written is the variant the list reads.
    for (int mod = 0, written = 0; written < weaponsPageBenchSources; ++mod) {
        if (mod % 5 == 0) continue;
        QStringList images;
        writeWeaponBenchSource(bench.game + QStringLiteral("/mods/bench_mod_%1-0").arg(mod),
                               QStringLiteral("m%1").arg(mod), counter, images, &sprite);
        ++written;
    }
    bench.pointAtGame();
    ProviderContainer* container = bench.container;
    ProviderSubscription listening = container->listen(weaponListNotifierProvider(false), [](const auto&) {});
    const auto listKnown = [container] {
        return !container->read(isLoadingWeaponsList) &&
               weaponsOf(container->read(weaponListNotifierProvider(false))).size() ==
                   weaponsPageBenchSources * weaponsPerMod;
    };
    if (!runPageBenchUntil([&] { return container->read(ModState::mods).size() == 1000 && listKnown(); },
                           std::chrono::minutes(5))) {
        state.SkipWithError("the weapons never loaded");
        return;
    }
    settlePageBench();
    ViewerPageBench measured;
    measured.open = [&bench, container] { return std::make_unique<WeaponsPage>(*container, bench.host); };
    measured.topGrid = [](QWidget* page) {
        return dynamic_cast<OxleGridViewBase*>(static_cast<WeaponsPage*>(page)->frame()->topGrid());
    };
    measured.search = [container](const QString& query) {
        container->notifier(weaponsPageControllerProvider).updateSearchQuery(query);
    };
    measured.settled = [container] { return container->computationsInFlight() == 0; };
    measured.typed = QStringLiteral("m12 weapon 1");
    measured.hiddenQuery = QStringLiteral("type:missile");
    for (auto _ : state) {
        if (!measureViewerPage(state, bench, measured)) return;
    }
    bench.app.reset();
}
BENCHMARK(BM_WeaponsPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
