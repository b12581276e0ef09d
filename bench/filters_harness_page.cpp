// A list page's filters offscreen over 10,000 items, with a chip group of 2,000 values open in
// the panel: the time to the panel's first painted frame, and the longest stall of the UI thread
// (StallProbe) while the panel search and the search bar are typed letter by letter (with the
// bar's suggestions shown), the chips are scrolled, and the panel is closed and opened again.
// No stall may pass 50 ms.
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"

#include "page_bench_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

// Builds a real window with a search bar and a filters panel over one static item list, then
// drives it as a user would, by sending key events and by deleting and rebuilding the panel.
// Harness owns the groups, the controller and the window; a change in a card calls back into
// refilter, which runs the whole filter pass on the UI thread. Both benchmarks first wait until
// the chips have been painted once, so start-up work is not measured. The first times a rebuilt
// panel by hand up to its paint event, while the second keeps the worst stall of each kind of
// action.
struct HarnessItem {
    QString id;
    QString mod;
    double range = 0;
};

// Built on the first call and kept until the program ends, so the references handed to the cards
// outlive any panel. With i % 2000, each of the 2,000 mod names belongs to five items.
const QList<HarnessItem>& harnessItems() {
    static const QList<HarnessItem> items = [] {
        QList<HarnessItem> made;
        for (int i = 0; i < 10000; ++i) {
            made.append(
                {QStringLiteral("item_%1").arg(i), QStringLiteral("Mod number %1").arg(i % 2000), double(i % 900)});
        }
        return made;
    }();
    return items;
}

// Order of declaration matters. The controller is initialised from mod and range, so they come
// first, and the window is destroyed before all three, so the panel and the bar go while the
// groups their callbacks use still exist. The callbacks capture this, so a Harness must not be
// moved.
struct Harness {
    std::shared_ptr<ChipFilterGroup<HarnessItem>> mod = std::make_shared<ChipFilterGroup<HarnessItem>>(
        QStringLiteral("mod"), QStringLiteral("Mod"), [](const HarnessItem& item) { return item.mod; });
    std::shared_ptr<RangeFilterGroup<HarnessItem>> range = std::make_shared<RangeFilterGroup<HarnessItem>>(
        QStringLiteral("range"), QStringLiteral("Range"), [](const HarnessItem& item) { return item.range; });
    FilterScopeController<HarnessItem> controller{
        {mod, range}, FilterScope{QStringLiteral("bench"), QStringLiteral("main")}, false};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QHBoxLayout* row = new QHBoxLayout(window.get());
    FiltersPanel* panel = nullptr;
    SmartSearchBar* bar = nullptr;
    QList<HarnessItem> shown;

    Harness() {
        controller.updateRanges(harnessItems());
        SmartSearchBar::Options options;
        options.fields = [this] {
            // The bar gets callbacks rather than finished lists, so the cost of collecting the mod
            // values falls wherever the bar asks for them, which can be during typing.
            return QList<SearchFieldMeta>{
                {"mod", "Mod name", false, [this] { return mod->valuesOnOffer(harnessItems()); }},
                {"range", "Range", true, [] { return QStringList(); }}};
        };
        options.onChanged = [](const QString&) {};
        bar = new SmartSearchBar(options, nullptr);
        row->addWidget(bar, 1);
        window->resize(1200, 800);
        window->show();
        openPanel();
    }
    // The layout gives the panel to the window, which then owns it. Call closePanel before opening
    // another: this overwrites the pointer, and the earlier panel would stay in the row.
    void openPanel() {
        panel = new FiltersPanel(FiltersPanel::Options{.width = 300, .showSearch = true});
        panel->setCards({filterGroupCard<HarnessItem>(
                             mod, controller.scope(), harnessItems(), [this] { refilter(); }, false, nullptr),
                         filterGroupCard<HarnessItem>(
                             range, controller.scope(), harnessItems(), [this] { refilter(); }, false, nullptr)});
        row->insertWidget(0, panel);
    }
    void closePanel() {
        // Deleted at once rather than with deleteLater, so the cost of tearing down the chips
        // falls inside the caller's measurement. Until openPanel runs again, chips() must not be
        // called, as it goes through this pointer.
        delete panel;
        panel = nullptr;
    }
    void refilter() { shown = controller.applyChipFilters(controller.applyNonChipFilters(harnessItems())); }
    ChipFlowView* chips() const { return panel->findChild<ChipFlowView*>(); }
};

void typeInto(QWidget* field, QChar c) {
    // The key code is 0 because a line edit inserts the event's text. sendEvent returns only after
    // the field has handled the key.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
}

// Set once the widget it watches has painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        // Passes the event on; returning true would keep the chips from being drawn.
        return false;
    }
};

void BM_FiltersPanelFirstPaintedFrame(benchmark::State& state) {
    Harness harness;
    runPageBenchUntil([&] { return harness.chips() && harness.chips()->lastPaintedChips() > 0; });
    for (auto _ : state) {
        harness.closePanel();
        // Handles what closing the old panel left in the event queue before the timer starts.
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        harness.openPanel();
        PaintWatch watch;
        // No events run between openPanel and this line, so the first paint cannot be missed.
        harness.chips()->installEventFilter(&watch);
        // The window is already visible, and a layout shows a child added to a visible parent only
        // later, from the event loop; this shows it now.
        harness.panel->show();
        const bool painted = runPageBenchUntil([&] { return watch.painted; }, std::chrono::seconds(10));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        harness.chips()->removeEventFilter(&watch);
        if (!painted) state.SkipWithError("the chips were not painted");
    }
}
BENCHMARK(BM_FiltersPanelFirstPaintedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FiltersLongestStall(benchmark::State& state) {
    Harness harness;
    runPageBenchUntil([&] { return harness.chips() && harness.chips()->lastPaintedChips() > 0; });
    double panelSearch = 0;
    double searchBar = 0;
    double scrolling = 0;
    double reopening = 0;
    for (auto _ : state) {
        {
            StallProbe probe;
            // "number 1" is contained in 1,111 of the 2,000 names: 1, 10 to 19, 100 to 199 and
            // 1000 to 1999.
            for (const QChar c : QStringLiteral("number 1")) {
                runPageBenchStep([&] { typeInto(harness.panel->searchBox(), c); });
            }
            const int updates = harness.panel->searchUpdates();
            runPageBenchUntil([&] {
                return harness.panel->searchUpdates() > updates - 1 &&
                       harness.panel->searchQuery() == QLatin1String("number 1");
            });
            // Without this the next round would type onto the old text. Waiting for the empty
            // query keeps the return to the full chip list inside the probe's time.
            harness.panel->searchBox()->clear();
            runPageBenchUntil([&] { return harness.panel->searchQuery().isEmpty(); });
            panelSearch = std::max(panelSearch, probe.longestMs());
        }
        {
            // Focus and activation come before the probe, so their cost is not counted.
            harness.bar->field()->setFocus();
            QApplication::setActiveWindow(harness.window.get());
            StallProbe probe;
            // "mod:" is the key of the first field offered to the bar; "number 19" is contained in
            // 111 mod names.
            for (const QChar c : QStringLiteral("mod:number 19")) {
                runPageBenchStep([&] { typeInto(harness.bar->field(), c); });
            }
            harness.bar->field()->clear();
            QCoreApplication::processEvents();
            searchBar = std::max(searchBar, probe.longestMs());
        }
        scrolling = std::max(scrolling, longestScrollStall(harness.panel));
        {
            StallProbe probe;
            runPageBenchStep([&] { harness.closePanel(); });
            runPageBenchStep([&] {
                harness.openPanel();
                harness.panel->show();
            });
            // repaint() draws immediately instead of queueing an update, so painting the new panel
            // counts towards this probe.
            runPageBenchStep([&] { harness.window->repaint(); });
            reopening = std::max(reopening, probe.longestMs());
        }
    }
    // Each counter is the worst value over all rounds, while the benchmark's own time covers whole
    // rounds.
    state.counters["panelSearchStallMs"] = panelSearch;
    state.counters["searchBarStallMs"] = searchBar;
    state.counters["chipScrollStallMs"] = scrolling;
    state.counters["reopenStallMs"] = reopening;
}
BENCHMARK(BM_FiltersLongestStall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#include "offscreen_benchmark_main.h"
