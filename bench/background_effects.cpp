// One animation frame (update + paint) of each animated background, at the top bar's size
// (1280 × 50) and at a large area (1000 × 800) where the pool is fully active. A frame at 60
// frames per second has 16.7 ms for everything; a background should take a small part of it.
#include "themes/backgrounds/background_effects.h"
#include "themes/backgrounds/glitter_appearance.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_BackgroundFrame(benchmark::State& state) {
    const auto style = static_cast<BackgroundStyle>(state.range(0));
    const QSizeF size(static_cast<double>(state.range(1)), static_cast<double>(state.range(2)));
    const bool rainbow = state.range(3) != 0;
    state.SetLabel((enumName(style) + (rainbow ? QStringLiteral(" rainbow") : QString())).toStdString());

    auto effect = createBackgroundEffect(style, 0.25);
    EffectRandom random(42);
    effect->seed(size, random);
    BackgroundPaintContext context;
    if (rainbow) {
        context = BackgroundPaintContext{glitterRainbowColors(), 2.0, true, 0};
    } else {
        context = BackgroundPaintContext{{QColor(0x10, 0x80, 0xD6), QColor(0x60, 0x90, 0xB0), QColor(0x90, 0x70, 0xC0)},
                                         1.0, false, 0};
    }
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    constexpr double dt = 1.0 / 60;
    for (auto _ : state) {
        context.time += dt;
        effect->update(size, std::nullopt, dt, context.time);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        effect->paint(painter, size, context);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void frameArguments(benchmark::internal::Benchmark* bench) {
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        const auto s = static_cast<int64_t>(style);
        bench->Args({s, 1280, 50, 0});
        if (style == BackgroundStyle::motes) bench->Args({s, 1280, 50, 1});
    }
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        bench->Args({static_cast<int64_t>(style), 1000, 800, 0});
    }
}

BENCHMARK(BM_BackgroundFrame)->Apply(frameArguments)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
