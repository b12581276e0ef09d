// The tips of 500 generated variants (one mod each) holding 3,000 tips, 200 of them stored as
// hidden: the load with its re-hide pass, as it runs on a worker (the 200 entries rewritten in
// their files each time; the files are put back between runs), and one search keystroke over
// the loaded tips, as the page's state works it out on the UI thread.
#include "generated_tips.h"
#include "tips/tips_notifier.h"
#include "tips/tips_page_controller.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The generated mods with all that the two benchmarks need to know of them. files pairs each path
// with its original bytes, so restoreFiles can undo what a load's re-hide pass wrote.
struct TipsBenchGame {
    QTemporaryDir root;
    QList<Mod> mods;
    QSet<QString> hiddenKeys;
    QList<std::pair<QString, QByteArray>> files;

    TipsBenchGame() {
        for (int i = 0; i < 500; ++i) {
            ModVariant variant;
            variant.modInfo.id = QStringLiteral("tips_bench_%1").arg(i);
            variant.modInfo.name = QStringLiteral("Tips Bench %1").arg(i);
            variant.modInfo.version = Version::parse(QStringLiteral("1.%1").arg(i % 7));
            variant.modFolder = root.filePath(QStringLiteral("mods/tips_bench_%1").arg(i));
            QStringList entries;
            for (int t = 0; t < generatedTipsPerMod; ++t) {
                const QString text = generatedTipText(i, t);
                // Even tips are plain strings and odd ones objects, so both entry forms get
                // parsed: t = 1 gives {"freq": 1, "tip": "..."}. The text goes in unescaped, so a
                // quote or backslash in it would break the entry.
                entries << (t % 2 == 0 ? QLatin1Char('"') + text + QLatin1Char('"')
                                       : QStringLiteral("{\"freq\": %1, \"tip\": \"%2\"}").arg(t).arg(text));
                if (generatedTipHidden(i, t)) hiddenKeys.insert(tipKey(variant.modInfo.id, Tip{{}, text, {}}));
            }
            // The # line is not strict JSON, so the load depends on a parser that accepts such
            // comments.
            const QByteArray content =
                ("{\n  # generated\n  tips: [\n    " + entries.join(QStringLiteral(",\n    ")) + "\n  ]\n}\n").toUtf8();
            const QString file = tipsFileOf(variant);
            QDir().mkpath(QFileInfo(file).path());
            files.append({file, content});
            mods.append(Mod(variant.modInfo.id, i % 2 == 0, {variant}));
        }
        // The first write takes the same path as later restores, so the first run starts from the
        // same bytes as the others.
        restoreFiles();
    }
    void restoreFiles() const {
        for (const auto& [file, content] : files) {
            writeFileAtomically(file, content);
            QFile::remove(file + QStringLiteral(".bak"));
        }
    }
};

TipsBenchGame& tipsBenchGame() {
    // Built on first use and kept until the process ends, so both benchmarks share one folder.
    static TipsBenchGame game;
    return game;
}

void BM_TipsLoadWithRehidePass(benchmark::State& state) {
    TipsBenchGame& game = tipsBenchGame();
    const TipsFileWriter writer = [](const QString& file, const QByteArray& bytes) {
        writeFileAtomically(file, bytes);
    };
    for (auto _ : state) {
        // Restoring is kept out of the measured time. Without it, a second run would load files
        // that the first had already rewritten.
        state.PauseTiming();
        game.restoreFiles();
        state.ResumeTiming();
        const TipsLoadOutcome outcome = loadModTips(game.mods, game.hiddenKeys, writer);
        benchmark::DoNotOptimize(outcome.tips.size());
        // 3,000 tips over 500 mods means 6 per mod, so a change to generatedTipsPerMod needs this
        // number changed too.
        if (outcome.tips.size() != 3000) state.SkipWithError("not 3,000 tips");
    }
    state.counters["hidden_keys"] = double(game.hiddenKeys.size());
}
BENCHMARK(BM_TipsLoadWithRehidePass)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TipsSearchKeystroke(benchmark::State& state) {
    TipsBenchGame& game = tipsBenchGame();
    // The load benchmark may have run before and left its rewritten files behind.
    game.restoreFiles();
    TipsPageState page;
    // No hidden keys are passed, so there is nothing to re-hide and no writer is given. Loading
    // stays outside the measured loop.
    page.allTips = loadModTips(game.mods, {}, {}).tips;
    page.searchQuery = QStringLiteral("tip number 3 of");
    for (auto _ : state) {
        const QList<ModTip> visible = TipsPageController::visibleTipsOf(page, game.mods);
        benchmark::DoNotOptimize(visible.size());
    }
}
BENCHMARK(BM_TipsSearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

#include "core_benchmark_main.h"
