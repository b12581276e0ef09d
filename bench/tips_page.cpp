// The tips page offscreen over a generated game of 1,000 mods, 500 of whose variants hold 3,000
// tips, 200 of them stored as hidden: the longest gap of the event loop while the search is
// typed letter by letter (and cleared), while the cards scroll end to end a page at a time,
// while the grouping switches to the mods and back, and while 200 selected tips are hidden and
// restored from the toolbar. No gap may exceed 50 ms. Reported as counters: typing_stall_ms,
// scroll_stall_ms, grouping_stall_ms, hide_restore_stall_ms.
#include "generated_tips.h"
#include "halyx/app_state.h"
#include "page_bench_support.h"
#include "tips/tips_notifier.h"
#include "tips/ui/tips_page.h"
#include "widgets/layout/viewer_toolbar.h"

#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Writes a tips.json for each of the first 500 mods and one list of hidden keys. The folder must
// match the one the generated game gives that mod: number 7 goes to mods/bench_mod_7-0. A key in
// the list has to be built by tipKey from the same id and text as the tip, or the tip would not be
// found as hidden.
void writeTipsPageBenchTips(const QString& game) {
    Json hidden = Json::object();
    for (int i = 0; i < 500; ++i) {
        const QString id = QStringLiteral("bench_mod_%1").arg(i);
        QStringList entries;
        for (int t = 0; t < generatedTipsPerMod; ++t) {
            const QString text = generatedTipText(i, t);
            entries << QStringLiteral("{\"freq\": %1, \"tip\": \"%2\"}").arg(t + 1).arg(text);
            if (generatedTipHidden(i, t)) hidden[toStd(tipKey(id, Tip{{}, text, {}}))] = true;
        }
        writePageBenchFile(game + QStringLiteral("/mods/%1-0/data/strings/tips.json").arg(id),
                           ("{\"tips\": [" + entries.join(QStringLiteral(",\n")) + "]}").toUtf8());
    }
    // Goes to the config folder set at the time of the call, so that folder must be chosen before
    // this runs.
    writePageBenchFile(Constants::configDataFolderPath() + QStringLiteral("/halyx_removed_tip_hashcodes-v1.json"),
                       QByteArray::fromStdString(hidden.dump(2)));
}

void BM_TipsPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("tips")));
    // bench.game is used only after open, and the tips are on disk before the application is
    // pointed at the game.
    writeTipsPageBenchTips(bench.game);
    bench.pointAtGame();
    ProviderContainer* container = bench.container;
    const auto tipsLoaded = [container] {
        // A reload in progress does not count as loaded, and the exact size keeps an empty or
        // partial list from passing.
        const auto& value = container->read(AppState::tipsProvider);
        return !value.isLoading() && value.hasValue() && value.valueOrNull()->size() == 3000;
    };
    // The mod count is tested first, so tipsLoaded is not called until all 1,000 mods are there.
    if (!runPageBenchUntil([&] { return container->read(ModState::mods).size() == 1000 && tipsLoaded(); })) {
        state.SkipWithError("the tips never loaded");
        return;
    }
    for (auto _ : state) {
        auto page = std::make_unique<TipsPage>(*container, bench.host);
        page->setGeometry(0, 0, 1400, 880);
        page->show();
        // Waits for the first cards, so that building the page is not counted as a typing stall.
        if (!runPageBenchUntil([&] { return !page->grid()->builtCards().isEmpty(); })) {
            state.SkipWithError("no card was shown");
            return;
        }
        TipsPageController& controller = container->notifier(tipsPageControllerProvider);

        {
            StallProbe probe;
            QString typed;
            // Twelve characters make twelve steps, each with a longer query: "t", "ti", "tip" and
            // so on.
            for (const QChar letter : QStringLiteral("tip number 3")) {
                runPageBenchStep([&typed, &page, letter] {
                    typed.append(letter);
                    // QLineEdit does not emit textEdited for a setText from code, so the search
                    // box's own signal is emitted by hand, as if the user had typed.
                    page->searchBox()->field()->setText(typed);
                    emit page->searchBox()->edited(typed);
                });
            }
            // Clearing is measured by the same probe, since it brings the whole list of cards
            // back.
            runPageBenchStep([&page] {
                page->searchBox()->field()->clear();
                emit page->searchBox()->edited(QString());
            });
            state.counters["typing_stall_ms"] = probe.longestMs();
        }

        state.counters["scroll_stall_ms"] = longestScrollStall(page->grid());

        {
            StallProbe probe;
            runPageBenchStep([&controller] { controller.setGrouping(TipsGrouping::mod); });
            runPageBenchStep([&controller] { controller.setGrouping(TipsGrouping::none); });
            state.counters["grouping_stall_ms"] = probe.longestMs();
        }

        {
            // Each step's own stall, the longest of them reported.
            double longest = 0;
            // Runs one action under a probe of its own. The wait for until lies inside the probe's
            // life, so work that ends later than the action still counts towards its stall.
            const auto step = [&longest](const char* name, benchmark::State& st, const std::function<void()>& work,
                                         const std::function<bool()>& until = {}) {
                StallProbe probe;
                runPageBenchStep(work);
                if (until) runPageBenchUntil(until);
                st.counters[name] = probe.longestMs();
                longest = std::max(longest, probe.longestMs());
            };
            // A copy, because hiding changes visibleTips while the later steps must act on the
            // same tips.
            const QList<ModTip> chosen = controller.state().visibleTips.mid(0, 200);
            // The reference for both waits: hiding has shown its effect once the count is above
            // this, restoring once it is back at or below it.
            const qsizetype hiddenBefore = controller.state().hiddenTips.size();
            step("select_ms", state, [&controller, chosen] { controller.toggleSelectAll(chosen); });
            step(
                "hide_ms", state, [&page] { page->hideButton()->click(); },
                [&] { return controller.state().hiddenTips.size() > hiddenBefore; });
            // The chosen tips are hidden by now, so hidden ones must be shown before they can be
            // selected and restored with the same button.
            step("show_hidden_ms", state, [&controller] { controller.toggleShowHidden(); });
            step("reselect_ms", state, [&controller, chosen] { controller.toggleSelectAll(chosen); });
            step(
                "restore_ms", state, [&page] { page->hideButton()->click(); },
                [&] { return controller.state().hiddenTips.size() <= hiddenBefore; });
            // Puts the view setting back as it was before the steps.
            step("hide_hidden_ms", state, [&controller] { controller.toggleShowHidden(); });
            state.counters["hide_restore_stall_ms"] = longest;
        }
        // The page holds a reference to the container and sits in the bench's host, so it goes
        // before the application is taken down.
        page.reset();
    }
    bench.app.reset();
}
BENCHMARK(BM_TipsPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
