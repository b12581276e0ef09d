// A forum post of 8 KB read and turned into its views, as the post reader does (under 20 ms),
// and the reading alone, which runs off the UI thread.
#include "catalog/forum_post_blocks.h"
#include "catalog/ui/forum_post_view.h"
#include "utils/state/provider_container.h"

#include "offscreen_benchmark_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Mixed forum markup: styled spans, links, a list, a quote, a table, a spoiler and code.
QString eightKilobytePost() {
    const QString chunk = QStringLiteral(
        "<p>Version <b>1.%1</b> adds <span style=\"color: #e0a030; font-size: 12pt\">new ships</span> and "
        "<a href=\"https://example.com/mod%1.zip\">a download</a>, with <i>fixes</i> and <u>balance</u>.</p>"
        "<ul><li>Frigates <s>and cruisers</s></li><li>Weapons: <code>ballistic_%1</code></li></ul>"
        "<blockquote>Works with the latest release.</blockquote>"
        "<table><tr><td>Hull</td><td>DP</td></tr><tr><td>Kestrel %1</td><td>6</td></tr></table>"
        "<div class=\"sp-wrap\"><div class=\"sp-head\">Changes %1</div><div class=\"sp-body\">Fixed %1 "
        "bugs.</div></div>");
    QString post;
    for (int i = 0; post.toUtf8().size() < 8 * 1024; ++i) post += chunk.arg(i);
    return post;
}

void BM_ForumPostHtmlToWidgets(benchmark::State& state) {
    ProviderContainer container;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    host.resize(900, 800);
    host.show();
    const QString post = eightKilobytePost();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<QWidget*> views = htmlToWidgets(container, post, &host, std::nullopt, {});
        for (QWidget* view : views) layout->addWidget(view);
        // Laid out once, as the reader's column lays the views out before the first paint.
        layout->activate();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["views"] = double(views.size());
        qDeleteAll(views);
        // The views' posted events are handled before the next round, as the event loop would.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    state.counters["postBytes"] = double(post.toUtf8().size());
}
BENCHMARK(BM_ForumPostHtmlToWidgets)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ForumPostReadOnly(benchmark::State& state) {
    const QString post = eightKilobytePost();
    const PostTheme theme{QColor(0x12, 0x12, 0x12), QColor(Qt::white), std::nullopt, QColor(Qt::cyan)};
    for (auto _ : state) benchmark::DoNotOptimize(parseForumPost(post, theme).size());
}
BENCHMARK(BM_ForumPostReadOnly)->Unit(benchmark::kMillisecond);

}  // namespace
