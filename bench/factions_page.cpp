// The factions page offscreen over a generated game of 1,000 mods, 150 of which hold 1,000
// factions between them, with 4,050 hulls, their variants and role tables, so that every faction
// has spawn weights. For each view (the gallery of cards, the grid, the spawn-weights table):
// from the faction list known to the first painted frame of the view (goal: 300 ms), the
// longest gap of the event loop while it scrolls end to end a page at a time; then while a
// search is typed letter by letter in the gallery, and while the views are switched and the
// shell leaves the page and comes back (goal: none over 50 ms). Counters: <view>_first_ms,
// <view>_scroll_stall_ms, typing_stall_ms, switch_stall_ms (the longest of switch_<view>_ms, each
// view shown twice, and switch_back_ms, the page shown again); and what the stalls are made of:
// card_build_ms and card_paint_ms (one card), search_alone_ms (the longest search step without
// a page).
#include "faction_viewer/faction_viewer_controller.h"
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "faction_viewer/ui/faction_card.h"
#include "faction_viewer/ui/faction_viewer_page.h"
#include "faction_viewer/ui/spawn_weights_view.h"
#include "page_bench_support.h"
#include "widgets/layout/adaptive_grid_view.h"

#include <QPointer>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int factionBenchSources = 150;
constexpr int factionBenchFactions = 1000;
constexpr int factionBenchHullsPerSource = 27;

// One source: its hulls with a variant each, a role table naming them, and its factions, each
// knowing a few of the hulls.
void writeFactionBenchSource(const QString& folder, int source, int factions) {
    const QString prefix = QStringLiteral("s%1").arg(source);
    QByteArray csv = "name,id,designation,tech/manufacturer,fleet pts,hitpoints\n";
    QStringList roleEntries;
    QStringList hulls;
    for (int h = 0; h < factionBenchHullsPerSource; ++h) {
        const QString id = QStringLiteral("%1_hull_%2").arg(prefix).arg(h);
        hulls.append(id);
        csv += QStringLiteral("Hull %1,%2,Frigate,Bench,%3,1000\n").arg(h).arg(id).arg(5 + h % 10).toUtf8();
        writePageBenchFile(folder + QStringLiteral("/data/hulls/%1.ship").arg(id),
                           QStringLiteral(R"({"hullId": "%1", "hullName": "Hull %2", "hullSize": "%3",
                               "spriteName": "graphics/ships/%1.png", "width": 40, "height": 40,
                               "center": [20, 20]})")
                               .arg(id)
                               .arg(h)
                               .arg(h % 3 == 0 ? QStringLiteral("FRIGATE") : QStringLiteral("DESTROYER"))
                               .toUtf8());
        const QString variant = id + QStringLiteral("_standard");
        writePageBenchFile(folder + QStringLiteral("/data/variants/%1.variant").arg(variant),
                           QStringLiteral(R"({"variantId": "%1", "hullId": "%2", "displayName": "Standard"})")
                               .arg(variant, id)
                               .toUtf8());
        roleEntries.append(QStringLiteral("\"%1\": %2").arg(variant).arg(1 + h % 7));
    }
    writePageBenchFile(folder + QStringLiteral("/data/hulls/ship_data.csv"), csv);
    const QString entries = roleEntries.join(QStringLiteral(", "));
    QStringList roles;
    for (const QString& role : warshipRoles()) roles.append(QStringLiteral("\"%1\": {%2}").arg(role, entries));
    writePageBenchFile(folder + QStringLiteral("/data/world/factions/default_ship_roles.json"),
                       (QLatin1Char('{') + roles.join(QStringLiteral(", ")) + QLatin1Char('}')).toUtf8());

    QByteArray list = "faction\n";
    for (int f = 0; f < factions; ++f) {
        const QString id = QStringLiteral("%1_faction_%2").arg(prefix).arg(f);
        list += QStringLiteral("data/world/factions/%1.faction\n").arg(id).toUtf8();
        QStringList known;
        for (int h = f; h < f + 12; ++h) known.append(QLatin1Char('"') + hulls.at(h % hulls.size()) + QLatin1Char('"'));
        writePageBenchFile(
            folder + QStringLiteral("/data/world/factions/%1.faction").arg(id),
            QStringLiteral(R"({"id": "%1", "displayName": "Faction %2 of %3", "color": [%4, 120, 200, 255],
                "shipNamePrefix": "F%2", "showInIntelTab": %5,
                "factionDoctrine": {"warships": %6, "carriers": 2, "phaseShips": 1, "officerQuality": 3,
                    "shipQuality": 2, "numShips": 3, "shipSize": 2, "aggression": %7},
                "knownShips": {"hulls": [%8]}, "priorityShips": {"hulls": [%9]}})")
                .arg(id)
                .arg(f)
                .arg(prefix)
                .arg((source * 37 + f * 11) % 255)
                .arg(f % 9 == 0 ? QStringLiteral("false") : QStringLiteral("true"))
                .arg(1 + f % 5)
                .arg(1 + (f + source) % 5)
                .arg(known.join(QStringLiteral(", ")), known.first())
                .toUtf8());
    }
    writePageBenchFile(folder + QStringLiteral("/data/world/factions/factions.csv"), list);
}

// Counts the frames a widget's viewport paints once `ready` holds.
class ViewFramesWatch final : public QObject {
public:
    ViewFramesWatch(QWidget* viewport, std::function<bool()> ready) : ready_(std::move(ready)) {
        viewport->installEventFilter(this);
    }
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    int frames() const { return frames_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ready_()) ++frames_;
        return false;
    }

private:
    std::function<bool()> ready_;
    int frames_ = 0;
};

void BM_FactionsPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("factions")));
    QStringList everyHull;
    for (int mod = 0, written = 0; written < factionBenchSources; ++mod) {
        if (mod % 5 == 0) continue;
        const int factions =
            factionBenchFactions / factionBenchSources + (written < factionBenchFactions % factionBenchSources ? 1 : 0);
        writeFactionBenchSource(bench.game + QStringLiteral("/mods/bench_mod_%1-0").arg(mod), mod, factions);
        for (int h = 0; h < factionBenchHullsPerSource; ++h)
            everyHull.append(QStringLiteral("\"s%1_hull_%2\"").arg(mod).arg(h));
        ++written;
    }
    // The core's one faction knows every hull, as a large faction in a big collection does: its
    // spawn-weights table is the long one scrolled.
    writePageBenchFile(bench.game + QStringLiteral("/data/world/factions/factions.csv"),
                       "faction\ndata/world/factions/bench_everyone.faction\n");
    writePageBenchFile(bench.game + QStringLiteral("/data/world/factions/bench_everyone.faction"),
                       QStringLiteral(R"({"id": "bench_everyone", "displayName": "Everyone", "color": [200, 120, 40, 255],
                           "knownShips": {"hulls": [%1]}})")
                           .arg(everyHull.join(QStringLiteral(", ")))
                           .toUtf8());
    bench.pointAtGame();
    ProviderContainer* container = bench.container;
    ProviderSubscription listening = container->listen(factionViewerControllerProvider, [](const auto&) {});
    ProviderSubscription ready = container->listen(spawnWeightsReadyProvider(false), [](const auto&) {});
    const auto listKnown = [container] {
        const FactionViewerState& value = container->read(factionViewerControllerProvider);
        return !value.isLoading && value.allFactions && value.allFactions->size() >= factionBenchFactions &&
               container->read(spawnWeightsReadyProvider(false));
    };
    if (!runPageBenchUntil([&] { return container->read(ModState::mods).size() == 1000 && listKnown(); },
                           std::chrono::seconds(300))) {
        state.SkipWithError("the factions never loaded");
        return;
    }
    FactionViewerController& controller = container->notifier(factionViewerControllerProvider);
    settlePageBench();
    {
        // What one card costs to build and to lay out and paint.
        const FactionList all = container->read(factionViewerControllerProvider).allFactions;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<FactionCard>> cards;
        for (int index = 0; index < 50; ++index) {
            cards.push_back(std::make_unique<FactionCard>(
                *container, all->at(index), std::nullopt, [] {}, false));
        }
        state.counters["card_build_ms"] = double(clock.nsecsElapsed()) / 1e6 / 50;
        clock.restart();
        for (auto& card : cards) {
            card->resize(300, 168);
            QImage image(300, 168, QImage::Format_ARGB32);
            card->render(&image);
        }
        state.counters["card_paint_ms"] = double(clock.nsecsElapsed()) / 1e6 / 50;
    }
    {
        // The search alone, without a page.
        QElapsedTimer clock;
        clock.start();
        QString typed;
        double longest = 0;
        for (const QChar letter : QStringLiteral("faction 1 of s1")) {
            typed.append(letter);
            clock.restart();
            controller.updateSearchQuery(typed);
            container->read(factionViewerControllerProvider);
            longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
        }
        controller.updateSearchQuery(QString());
        state.counters["search_alone_ms"] = longest;
    }
    for (auto _ : state) {
        std::unique_ptr<FactionViewerPage> page;
        const auto firstScreen = [&](FactionViewMode mode, const char* name) -> QWidget* {
            controller.setViewMode(mode);
            runPageBenchUntil(
                [&] { return container->read(factionViewerControllerProvider).persisted.viewMode == mode; });
            settlePageBench();
            QElapsedTimer clock;
            clock.start();
            page = std::make_unique<FactionViewerPage>(*container, bench.host);
            page->setGeometry(bench.host->rect());
            page->show();
            QWidget* scrolled = nullptr;
            std::unique_ptr<ViewFramesWatch> frames;
            if (mode == FactionViewMode::gallery) {
                AdaptiveGridView* gallery = page->gallery();
                scrolled = gallery;
                // The first card's first frame once every card in view has its content: the
                // cards fill in their content a few a turn.
                runPageBenchUntil([&] { return gallery->item(0) != nullptr; });
                QPointer<AdaptiveGridView> view(gallery);
                frames = std::make_unique<ViewFramesWatch>(gallery->item(0), [view] {
                    if (!view) return true;
                    const QRect shown(QPoint(0, 0), view->viewport()->size());
                    for (const int index : view->grid()->filledPlaces()) {
                        auto* card = qobject_cast<FactionCard*>(view->item(index));
                        if (!card || card->hasContent()) continue;
                        if (shown.intersects(QRect(card->mapTo(view->viewport(), QPoint(0, 0)), card->size())))
                            return false;
                    }
                    return true;
                });
                // The last card to fill in paints the frame that completes the screen.
                for (const int index : gallery->grid()->filledPlaces()) {
                    if (QWidget* card = gallery->item(index); card && index != 0) frames->watch(card);
                }
            } else if (mode == FactionViewMode::grid) {
                auto* grid = dynamic_cast<OxleGridViewBase*>(page->grid());
                scrolled = grid;
                auto watch = std::make_unique<PaintedRowsWatch>(grid->scrollView());
                runPageBenchUntil([&] { return watch->fullFrames() > 0; });
                state.counters[std::string(name) + "_first_ms"] = double(clock.nsecsElapsed()) / 1e6;
                return scrolled;
            } else {
                runPageBenchUntil(
                    [&] { return page->spawnWeightsView() && !page->spawnWeightsView()->groupViews().isEmpty(); });
                scrolled = page->spawnWeightsView()->groupsArea();
                frames = std::make_unique<ViewFramesWatch>(page->spawnWeightsView()->groupViews().first(),
                                                           [] { return true; });
            }
            runPageBenchUntil([&] { return frames->frames() > 0; });
            state.counters[std::string(name) + "_first_ms"] = double(clock.nsecsElapsed()) / 1e6;
            return scrolled;
        };

        QWidget* gallery = firstScreen(FactionViewMode::gallery, "gallery");

        state.counters["gallery_scroll_stall_ms"] = longestScrollStall(gallery);
        {
            StallProbe probe;
            QString typed;
            for (const QChar letter : QStringLiteral("faction 1 of s1")) {
                runPageBenchStep([&typed, &controller, letter] {
                    typed.append(letter);
                    controller.updateSearchQuery(typed);
                });
            }
            runPageBenchStep([&controller] { controller.updateSearchQuery(QString()); });
            state.counters["typing_stall_ms"] = probe.longestMs();
        }
        page.reset();

        QWidget* grid = firstScreen(FactionViewMode::grid, "grid");
        state.counters["grid_scroll_stall_ms"] = longestScrollStall(grid);
        page.reset();

        controller.setSpawnFaction(QStringLiteral("bench_everyone"));
        QWidget* spawn = firstScreen(FactionViewMode::spawnWeights, "spawn");
        state.counters["spawn_scroll_stall_ms"] = longestScrollStall(spawn);
        {
            // Each switch on its own: the longest stall of each view shown (the view's first
            // show, then a second), and of the page shown again after a query changed meanwhile.
            double longest = 0;
            const auto measured = [&](const std::string& name, const std::function<void()>& steps) {
                StallProbe probe;
                steps();
                const double ms = probe.longestMs();
                double& counter = state.counters[name].value;
                counter = std::max(counter, ms);
                longest = std::max(longest, ms);
            };
            for (int round = 0; round < 2; ++round) {
                for (const auto& [mode, name] : {std::pair{FactionViewMode::gallery, "switch_gallery_ms"},
                                                 std::pair{FactionViewMode::grid, "switch_grid_ms"},
                                                 std::pair{FactionViewMode::spawnWeights, "switch_spawn_ms"},
                                                 std::pair{FactionViewMode::gallery, "switch_gallery_ms"}}) {
                    measured(name, [&controller, mode] {
                        runPageBenchStep([&controller, mode] { controller.setViewMode(mode); });
                        settlePageBench(std::chrono::milliseconds(100));
                    });
                }
            }
            // Another page is shown meanwhile: the query changes, and shows when the page is back.
            measured("switch_back_ms", [&] {
                runPageBenchStep([&page] { page->hide(); });
                runPageBenchStep([&controller] { controller.updateSearchQuery(QStringLiteral("s12")); });
                runPageBenchStep([&page] { page->show(); });
                runPageBenchStep([&page] { page->hide(); });
                runPageBenchStep([&controller] { controller.updateSearchQuery(QString()); });
                runPageBenchStep([&page] { page->show(); });
                settlePageBench(std::chrono::milliseconds(100));
            });
            state.counters["switch_stall_ms"] = longest;
        }
        page.reset();
    }
    bench.app.reset();
}
BENCHMARK(BM_FactionsPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
