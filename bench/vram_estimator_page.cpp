// The VRAM estimator page offscreen over a published state of 1,000 scanned mods of 500 images
// each. One page update (shown mods, the bar chart's model, the three cohorts) is timed on its
// own (update_ms, the mean of ten after the first, first_update_ms); the longest gap of the
// event loop is reported while the filter is typed letter by letter, while the bar chart scrolls
// end to end, while the chart switches to the pie and back, while the largest mod's breakdown
// opens and its search is typed, and while a run publishes its progress every 250 ms for three
// seconds. No gap may exceed 50 ms.
#include "halyx/app_state.h"
#include "page_bench_support.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_estimator_page.h"
#include "vram_estimator/ui/vram_mod_breakdown_dialog.h"
#include "vram_estimator/vram_estimator_state.h"
#include "widgets/layout/viewer_toolbar.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds one mod's made-up scan result: 500 rows with distinct paths and 40 hull names shared
// among them. Everything that varies comes from the seed, so neighbouring mods differ in their
// sizes and in the flag passed as the third argument, which is true for even seeds.
std::shared_ptr<const VramMod> benchScan(const ModVariant& variant, int seed) {
    QList<ModImageRow> rows;
    rows.reserve(500);
    for (int i = 0; i < 500; ++i) {
        // The shift runs from 0 to 4, so sides are 64 to 1024. With i = 3 and seed = 4 it is 7 % 5
        // = 2, a side of 256; the width below is doubled only for odd seeds, so this image is 256
        // by 256.
        const qint64 side = 64 << ((i + seed) % 5);
        rows.append({.filePath = variant.modFolder + QStringLiteral("/graphics/ships/sprite_%1.png").arg(i),
                     .textureHeight = side,
                     .textureWidth = side * (1 + (seed % 2)),
                     .bitsInAllChannelsSum = 32,
                     .referencedBy = QStringList{QStringLiteral("data/hulls/hull_%1.ship").arg(i % 40)}});
    }
    return std::make_shared<const VramMod>(VramCheckerMod{variant.modInfo, variant.modFolder}, seed % 2 == 0,
                                           ModImageTable::fromRows(rows), std::nullopt, ModImageTable::fromRows({}),
                                           QDateTime::currentDateTimeUtc());
}

void BM_VramEstimatorPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    if (!bench.start(pageBenchRoot().filePath(QStringLiteral("vram")))) {
        state.SkipWithError("the mods never loaded");
        return;
    }
    ProviderContainer* container = bench.container;
    VramEstimatorNotifier& estimator = container->notifier(AppState::vramEstimatorProvider);
    runPageBenchUntil([container] { return container->read(AppState::vramEstimatorProvider).hasValue(); });
    VramModsByZuliId scans;
    int seed = 0;
    for (const Mod& mod : container->read(ModState::mods)) {
        const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        // The seed advances only when a scan is inserted, so mods without a variant leave no gap
        // in the sequence.
        if (variant) scans.insert(variant->zuliId(), benchScan(*variant, seed++));
    }
    auto feeding = estimator.updateState([scans](const VramEstimatorManagerState& current) {
        VramEstimatorManagerState next = current;
        next.modVramInfo = scans;
        next.lastUpdated = QDateTime::currentDateTime();
        next.lastScanDurationMs = 42000;
        return next;
    });
    // The fabricated scans must be in the state before the page is built, or its first update
    // would be timed on other data.
    QCoro::waitFor(feeding);

    for (auto _ : state) {
        auto page = std::make_unique<VramEstimatorPage>(*container, bench.host, std::optional<GPUInfo>(GPUInfo{8e9}));
        page->setGeometry(0, 0, 1400, 880);
        page->show();
        // The first card shows that the chart has been filled, so the timings below leave out the
        // page's construction and first layout.
        if (!runPageBenchUntil([&] { return page->barChart()->card(0) != nullptr; })) {
            state.SkipWithError("no card was shown");
            return;
        }

        {
            QElapsedTimer clock;
            clock.start();
            page->rebuildNow();
            state.counters["first_update_ms"] = double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
            for (int i = 0; i < 10; ++i) page->rebuildNow();
            // Ten updates at 1e6 ns per millisecond give the divisor 1e7: 30,000,000 ns in all is
            // a mean of 3 ms.
            state.counters["update_ms"] = double(clock.nsecsElapsed()) / 1e7;
        }

        {
            // Each scenario has a probe of its own in its own scope, so a long gap in one can't
            // show up in another's counter.
            StallProbe probe;
            QString typed;
            for (const QChar letter : QStringLiteral("bench mod 9")) {
                runPageBenchStep([&typed, &page, letter] {
                    typed.append(letter);
                    page->filterBox()->field()->setText(typed);
                    // QLineEdit::setText() is not a user edit and emits no textEdited(), so the
                    // filter box's signal is sent by hand, with the whole text typed so far.
                    emit page->filterBox()->edited(typed);
                });
            }
            // Clearing counts as part of the typing stall. It also has to come before the scroll
            // and the breakdown, which work on the unfiltered list.
            runPageBenchStep([&page] {
                page->filterBox()->field()->clear();
                emit page->filterBox()->cleared();
            });
            state.counters["typing_stall_ms"] = probe.longestMs();
        }

        state.counters["scroll_stall_ms"] = longestScrollStall(page->barChart());

        {
            StallProbe probe;
            const QList<QAbstractButton*> segments = page->chartSelector()->findChildren<QAbstractButton*>();
            // Goes to the second segment and then back to the first, so the steps after this one
            // find the bar chart again. The selector must hold at least two buttons, as value()
            // gives null past the end.
            runPageBenchStep([&segments] { segments.value(1)->click(); });
            runPageBenchStep([&segments] { segments.value(0)->click(); });
            state.counters["chart_switch_stall_ms"] = probe.longestMs();
        }

        {
            StallProbe probe;
            VramModBreakdownDialog* dialog = nullptr;
            // Opening runs inside the probe. The pointer is set by reference here, and the later
            // steps copy it once it is set. first() needs at least one shown mod.
            runPageBenchStep(
                [&] { dialog = VramModBreakdownDialog::show(*container, page.get(), page->modsToShow().first()); });
            QString typed;
            for (const QChar letter : QStringLiteral("sprite_4")) {
                runPageBenchStep([&typed, dialog, letter] {
                    typed.append(letter);
                    dialog->setFilterText(typed);
                });
            }
            runPageBenchStep([dialog] { dialog->close(); });
            state.counters["breakdown_stall_ms"] = probe.longestMs();
        }

        {
            // A run's publications: progress, active scans and a finished mod every 250 ms.
            StallProbe probe;
            QElapsedTimer clock;
            clock.start();
            int tick = 0;
            const QList<QString> keys = scans.keys();
            while (clock.elapsed() < 3000) {
                ++tick;
                // The lambda holds copies of tick, keys and scans, so it stays valid even if it is
                // run after this pass of the loop has ended.
                auto publishing = estimator.updateState([tick, keys, scans](const VramEstimatorManagerState& current) {
                    VramEstimatorManagerState next = current;
                    next.isScanning = true;
                    next.totalModsToScan = 1000;
                    next.modsScannedThisRun = tick;
                    next.currentlyScanningModName = QStringLiteral("Bench Mod %1").arg(tick);
                    next.activeScans.clear();
                    for (int w = 0; w < 4; ++w) {
                        // Four scans appear active at once under the fixed keys w0 to w3. At tick
                        // 3 they are Bench Mod 12 to 15, each with 30 of 500.
                        next.activeScans.insert(QStringLiteral("w%1").arg(w),
                                                {QStringLiteral("Bench Mod %1").arg(tick * 4 + w), tick * 10, 500});
                    }
                    const QString key = keys.value(tick % keys.size());
                    // Puts back the same shared result the state already holds, so the map neither
                    // grows nor changes its values; the load comes from publishing itself.
                    next.modVramInfo.insert(key, scans.value(key));
                    return next;
                });
                Q_UNUSED(publishing);
                // Waits for a deadline counted from the start, not for 250 ms after the last
                // publication, so a slow one doesn't push back the rest. On schedule, tick 12 is
                // published at 2750 ms and its wait ends the loop at 3000 ms.
                runPageBenchUntil([&clock, tick] { return clock.elapsed() >= tick * 250; });
            }
            auto ending = estimator.updateState([](const VramEstimatorManagerState& current) {
                VramEstimatorManagerState next = current;
                next.isScanning = false;
                next.activeScans.clear();
                return next;
            });
            // Waited for before the probe is read, so the gap caused by ending the run is counted
            // too.
            QCoro::waitFor(ending);
            state.counters["run_stall_ms"] = probe.longestMs();
        }
        // The page goes before the app below, since a widget must not outlive its QApplication.
        page.reset();
    }
    bench.app.reset();
}
// One iteration, because each pass would overwrite the counters. The benchmark's own time covers
// the whole body, including the three seconds of publications, so the counters are the figures to
// compare.
BENCHMARK(BM_VramEstimatorPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
