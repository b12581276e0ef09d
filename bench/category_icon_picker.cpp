// The icon picker's search on the user-interface thread, offscreen: one keystroke filters the
// 101 SVG icons and the whole Material catalogue and paints the tiles in sight. Each must stay
// well under the 50 ms a frame of the UI thread may take.

#include "mod_tag_manager/ui/category_icon_picker.h"
#include "models/mod.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_IconPickerKeystroke(benchmark::State& state) {
    auto picker = std::make_unique<CategoryIconPickerDialog>(std::nullopt, Mod(QStringLiteral("bench"), false, {}),
                                                             CategoryIconPickerDialog::Chosen());
    picker->show();
    QApplication::processEvents();
    // Typing a word and deleting it again: short queries match most of the catalogue.
    const QStringList typed = {"a", "ar", "arr", "arro", "arrow", "arro", "arr", "ar", "a", ""};
    qsizetype next = 0;
    for (auto _ : state) {
        picker->searchField()->setText(typed[next]);
        next = (next + 1) % typed.size();
        picker->grab();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_IconPickerKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

#include "offscreen_benchmark_main.h"
