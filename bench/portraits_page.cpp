// The portraits page over 10,000 portraits of 20 mods (each its own file, 100 distinct pictures
// behind them): from "portraits known" to the first screen of cards painted (at most 300 ms),
// and the longest stall of the UI thread while the grid scrolls through every card (thumbnails
// decoding), a search is typed letter by letter and the mode is switched back and forth (none
// over 50 ms).
#include "portraits/portrait_metadata_notifier.h"
#include "portraits/portraits_notifier.h"
#include "portraits/portraits_page_controller.h"
#include "portraits/ui/portraits_grid_view.h"
#include "portraits/ui/portraits_page.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/layout/adaptive_grid_view.h"
#include "widgets/layout/viewer_toolbar.h"

#include "offscreen_benchmark_main.h"
#include "page_bench_support.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

// Must stay a multiple of benchModCount and of 100 for the packs and pictures to share out evenly:
// 10,000 over 20 packs gives each 500 portraits, and each of the 100 pictures stands behind 100 of
// them.
constexpr int benchPortraitCount = 10000;
constexpr int benchModCount = 20;
// Matches the generated file names portrait_<i>.png. The typing step sends it letter by letter and
// then one backspace for each letter.
const QString typedSearch = QStringLiteral("portrait_12");

// 100 real pictures and one file per portrait linked to one of them, so every card decodes a
// file of its own.
PortraitsBySource benchPortraits() {
    // Built on the first call only, since it writes the pictures and 10,000 links to disk; later
    // calls return the same portraits.
    static const PortraitsBySource made = [] {
        const QString root = pageBenchRoot().filePath(QStringLiteral("portraits"));
        QDir().mkpath(root + QStringLiteral("/pictures"));
        for (int i = 0; i < 100; ++i) {
            QImage image(200, 200, QImage::Format_RGB32);
            // 37 and 360 share no factor, so the 100 background hues all differ: i = 10 gives 370
            // % 360 = 10.
            image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            QPainter painter(&image);
            painter.setBrush(QColor::fromHsv((i * 91) % 360, 200, 120));
            painter.drawEllipse(40 + i % 30, 30, 120, 140);
            painter.end();
            image.save(root + QStringLiteral("/pictures/%1.png").arg(i));
        }
        PortraitsBySource bySource;
        for (int m = 0; m < benchModCount; ++m) {
            ModVariant variant;
            variant.modInfo.id = QStringLiteral("bench_portraits_%1").arg(m);
            variant.modInfo.name = QStringLiteral("Portrait Pack %1").arg(m);
            variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
            variant.modFolder = root + QStringLiteral("/mods/pack_%1").arg(m);
            variant.hasNonBrickedModInfo = true;
            QDir().mkpath(variant.modFolder + QStringLiteral("/graphics/portraits"));
            QList<Portrait> list;
            // Deals the portraits out in turn: pack 3 gets 3, 23, 43 and so on up to 9983.
            // benchPortraitMetadata finds the pack of a portrait with the matching i %
            // benchModCount.
            for (int i = m; i < benchPortraitCount; i += benchModCount) {
                const QString relative = QStringLiteral("graphics/portraits/portrait_%1.png").arg(i);
                const QString file = variant.modFolder + QLatin1Char('/') + relative;
                // The link needs the pack's folder made above. As 20 divides 100, a pack draws on
                // five pictures only: pack 3 links to 3, 23, 43, 63 and 83.
                QFile::link(root + QStringLiteral("/pictures/%1.png").arg(i % 100), file);
                list.append(Portrait{variant, file, relative, 200, 200,
                                     QStringLiteral("%1").arg(quint64(i) * 2654435761u, 16, 16, QLatin1Char('0')),
                                     20000});
            }
            bySource.append({variant, list});
        }
        return bySource;
    }();
    return made;
}

// Each pack's faction lists its portraits, as real portrait packs do: the page shows the
// confirmed portraits at first.
const PortraitMetadataMap& benchPortraitMetadata() {
    static const PortraitMetadataMap made = [] {
        PortraitMetadataMap map;
        for (int i = 0; i < benchPortraitCount; ++i) {
            const int pack = i % benchModCount;
            // The path must be spelled as the relative path in benchPortraits, or the entry
            // belongs to no portrait. With an even number of packs each pack has one gender
            // throughout: pack 3 holds odd numbers only, so all are female.
            mergePortraitMetadata(map, {QStringLiteral("graphics/portraits/portrait_%1.png").arg(i),
                                        i % 2 == 0 ? PortraitGender::male : PortraitGender::female,
                                        {FactionInfo{QStringLiteral("pack_%1").arg(pack),
                                                     QStringLiteral("Portrait Pack %1").arg(pack)}},
                                        std::nullopt});
        }
        return map;
    }();
    return made;
}

// A container whose portraits list has settled on nothing (no game folder), ready to be told the
// portraits.
std::unique_ptr<ProviderContainer> emptyPortraitsContainer() {
    // Called for its side effect: it sets the configuration folder to the temporary one before any
    // container exists.
    pageBenchRoot();
    auto container = std::make_unique<ProviderContainer>();
    container->read(AppState::portraits);
    container->read(AppState::portraitMetadata);
    // Waits for loading and scanning of both to end, so that no late result of the start replaces
    // the data set by hand afterwards.
    runPageBenchUntil([&] {
        return !container->read(AppState::portraits).isLoading() &&
               !container->notifier(AppState::portraits).isScanning() &&
               !container->read(AppState::portraitMetadata).isLoading() &&
               !container->notifier(AppState::portraitMetadata).isScanning();
    });
    container->notifier(AppState::portraitMetadata).setData(benchPortraitMetadata());
    return container;
}

// Containers stay until the program ends: none is torn down with its work still running.
void keepUntilExit(std::unique_ptr<ProviderContainer> container) {
    // The first container is made after pageBenchRoot's folder, so this list, constructed later,
    // is destroyed earlier at exit and the folder outlasts the containers.
    static std::vector<std::unique_ptr<ProviderContainer>> kept;
    kept.push_back(std::move(container));
}

// The window owns the page as its child, so `page` is never deleted by hand and dangles once the
// window is gone. The container given to showPage must outlive this struct.
struct ShownPage {
    QWidget window;
    PortraitsPage* page = nullptr;
};

// The page is made before the window is shown because Qt shows existing children along with their
// parent; one added later would stay hidden. No layout is set, so the page gets the window's size
// by hand.
void showPage(ShownPage& shown, ProviderContainer& container) {
    shown.window.resize(1600, 900);
    shown.page = new PortraitsPage(container, &shown.window);
    shown.page->resize(shown.window.size());
    shown.window.show();
    runPageBenchUntil([&] { return shown.page->isVisible(); });
}

void BM_PortraitsPageFirstScreenOfCards(benchmark::State& state) {
    // Fetched before the loop, so the writing of the files falls outside every iteration.
    const PortraitsBySource portraits = benchPortraits();
    double thumbnails = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProviderContainer> container = emptyPortraitsContainer();
        auto shown = std::make_unique<ShownPage>();
        showPage(*shown, *container);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // The clock starts just before this call, so the time covers all that follows from the
        // portraits becoming known.
        container->notifier(AppState::portraits).setData(portraits);
        bool painted = false;
        PortraitImageWidget* first = nullptr;
        // Notes the first paint event of the card it is installed on. Returning false lets the
        // event go on, so the card still paints itself.
        struct Painted final : QObject {
            bool* flag;
            explicit Painted(bool* f) : flag(f) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) *flag = true;
                return false;
            }
        } watch(&painted);
        // Card 0 may not exist yet, and the grid may put another widget in its place while
        // waiting, so the filter goes onto each new one; comparing with `first` avoids installing
        // it again at every check.
        if (!runPageBenchUntil([&] {
                PortraitImageWidget* card = shown->page->grid(FilterPane::main)->card(0);
                if (card && card != first) {
                    first = card;
                    card->installEventFilter(&watch);
                }
                return painted;
            })) {
            state.SkipWithError("no card was painted");
            return;
        }
        // Taken before the wait for the pictures, so the reported time ends at the first painted
        // card. The thumbnail time below runs from the same start and therefore includes it.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Until the cards in view show their pictures.
        runPageBenchUntil([&] {
            for (int i = 0; i < 40; ++i) {
                PortraitImageWidget* card = shown->page->grid(FilterPane::main)->card(i);
                if (!card || !card->paintedImages()) return false;
            }
            return true;
        });
        thumbnails = std::max(thumbnails, double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        // The page goes first, as it was built on a reference to the container, which is then kept
        // alive.
        shown.reset();
        keepUntilExit(std::move(container));
        state.ResumeTiming();
    }
    state.counters["thumbnailsInViewMs"] = thumbnails;
}
// The count is fixed because each iteration leaves a container with all the portraits in memory
// until exit.
BENCHMARK(BM_PortraitsPageFirstScreenOfCards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PortraitsPageLongestStall(benchmark::State& state) {
    std::unique_ptr<ProviderContainer> container = emptyPortraitsContainer();
    container->notifier(AppState::portraits).setData(benchPortraits());
    ShownPage shown;
    showPage(shown, *container);
    PortraitsPage* page = shown.page;
    // Scrolling starts only when the grid counts every portrait, so the scroll range is the full
    // one.
    runPageBenchUntil([&] { return page->grid(FilterPane::main)->cardCount() == benchPortraitCount; });
    double scroll = 0;
    double typing = 0;
    double switching = 0;
    for (auto _ : state) {
        scroll = std::max(scroll, longestScrollStall(page->grid(FilterPane::main)->grid()));
        {
            // A probe of its own for each part, so a gap in one is not counted in another.
            StallProbe probe;
            QLineEdit* field = page->searchBox(FilterPane::main)->field();
            for (const QChar letter : typedSearch) {
                runPageBenchStep([field, letter] {
                    // The line edit inserts the event's text, so no key code is needed. Sent
                    // straight to the field, the key does not depend on focus, and whatever the
                    // field does at once counts towards the stall.
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
                    QCoreApplication::sendEvent(field, &press);
                });
            }
            // Takes the letters away one at a time, so the search widens step by step and the
            // field is empty again for the next iteration.
            for (qsizetype i = 0; i < typedSearch.size(); ++i) {
                runPageBenchStep([field] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                    QCoreApplication::sendEvent(field, &press);
                });
            }
            typing = std::max(typing, probe.longestMs());
        }
        {
            StallProbe probe;
            // Each click is a step of its own, so the loop turns between the two modes; the last
            // one leaves segment 0 chosen for the next iteration.
            runPageBenchStep([page] { page->modeSwitch()->segmentButton(1)->click(); });
            runPageBenchStep([page] { page->modeSwitch()->segmentButton(0)->click(); });
            switching = std::max(switching, probe.longestMs());
        }
        // The worst of the three, from milliseconds to the seconds the library expects: 12, 30 and
        // 18 give 0.030. The three are running maxima, so the second iteration never reports less
        // than the first.
        state.SetIterationTime(std::max({scroll, typing, switching}) / 1000.0);
    }
    state.counters["scrollMs"] = scroll;
    state.counters["typingMs"] = typing;
    state.counters["switchMs"] = switching;
    // `shown` is still alive here and goes when the function returns; the container, moved into
    // the kept list, outlives it.
    keepUntilExit(std::move(container));
}
BENCHMARK(BM_PortraitsPageLongestStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
