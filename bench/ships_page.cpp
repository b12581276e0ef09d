// The ships page. One filter-and-search pass of its controller over 10,000 ships (goal: 10 ms),
// and one sort of 10,000 rows by the Name column (goal: 20 ms; each row's key computed once).
// Then the page offscreen over a generated game of 1,000 mods, the core and 150 of whose mods
// hold 10,000 ships with sprites, beside copies of the fixture mods: from the list known to the
// first painted frame full of rows (goal: 300 ms), and the longest gap of the event loop while
// the grid scrolls end to end with the pointer resting over the rows (the blueprint under it
// lit, its clocks running), while a search is typed, and while the shell switches to another
// page and back (goal: none over 50 ms).
#include "mod_manager/homebrew_grid/oxle_grid_model.h"
#include "page_bench_support.h"
#include "ship_viewer/ui/ship_image_cell.h"
#include "ship_viewer/ui/ships_page.h"
#include "widgets/game_data/ship_blueprint_view.h"
#include "widgets/game_data/viewer_page_frame.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int shipsBenchCount = 10000;
constexpr int shipsBenchModSources = 150;
constexpr int shipsBenchPerSource = 66;
const char* const shipsBenchSizes[] = {"FRIGATE", "DESTROYER", "CRUISER", "CAPITAL_SHIP"};

// 10,000 merged ships as a list build gives them: names, sizes, figures, slots, tags and a mod
// for every ship but the first 500.
QList<Ship> shipsBenchList() {
    QList<ModVariant> variants;
    for (int mod = 0; mod < 150; ++mod) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("bench_mod_%1").arg(mod);
        variant.modInfo.name = QStringLiteral("Bench Mod %1").arg(mod);
        variants.append(variant);
    }
    QList<Ship> ships;
    ships.reserve(shipsBenchCount);
    for (int n = 0; n < shipsBenchCount; ++n) {
        Json weaponSlots = Json::array();
        for (int s = 0; s < n % 7; ++s) {
            weaponSlots.push_back({{"id", "WS" + std::to_string(s)},
                                   {"type", s % 2 ? "ENERGY" : "BALLISTIC"},
                                   {"size", s % 3 ? "SMALL" : "MEDIUM"},
                                   {"mount", "TURRET"}});
        }
        Json map{{"id", "ship_" + std::to_string(n)},
                 {"name", "Bench Hull (" + std::to_string(n % 997) + ")"},
                 {"designation", n % 3 ? "Frigate" : "Cruiser"},
                 {"tech/manufacturer", n % 2 ? "High Tech" : "Low Tech"},
                 {"hullsize", shipsBenchSizes[n % 4]},
                 {"hitpoints", 500 + n % 9000},
                 {"max speed", 40 + n % 160},
                 {"shield type", n % 4 ? "FRONT" : "OMNI"},
                 {"tags", n % 50 ? "" : "codex_unlockable"},
                 {"weaponslots", weaponSlots}};
        Ship ship = Ship::fromMap(map);
        ship.setModVariant(n < 500 ? std::nullopt : std::optional(variants.at(n % variants.size())));
        ships.append(std::move(ship));
    }
    return ships;
}

// The page's controller over the generated ships, built once; the settings it reads are kept in
// the benchmark's own folder.
struct ShipsBenchController {
    ShipsBenchController() {
        pageBenchRoot();
        ShipsPageInputs inputs;
        inputs.ships = std::make_shared<const QList<Ship>>(shipsBenchList());
        container->notifier(inputsState).set(inputs);
        container->read(page);
        settle();
    }
    // Until the search texts or a search run on our pool have arrived.
    void settle() {
        runPageBenchUntil([this] { return container->computationsInFlight() == 0; });
    }
    ShipsPageController& controller() { return container->notifier(page); }
    const ShipsPageState& shown() { return container->read(page); }

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    StateProvider<ShipsPageInputs> inputsState{QStringLiteral("shipsBenchInputs"), ShipsPageInputs{}};
    NotifierProvider<ShipsPageController> page{
        QStringLiteral("shipsBenchPage"),
        [this] { return std::make_unique<ShipsPageController>([this](Ref& ref) { return ref.watch(inputsState); }); }};
};

void BM_ShipsFilterAndSearchPass(benchmark::State& state) {
    ShipsBenchController bench;
    ShipsPageController& controller = bench.controller();
    // Two queries in turn, so that every pass filters anew: a field term, a range and free text.
    const QString queries[] = {QStringLiteral("size:cruiser hp:>1000 hull"),
                               QStringLiteral("size:frigate speed:<100 5")};
    int turn = 0;
    for (auto _ : state) {
        controller.updateSearchQuery(queries[turn++ % 2]);
        bench.settle();
        benchmark::DoNotOptimize(bench.shown().filteredShips.size());
    }
    state.counters["shown"] = static_cast<double>(bench.shown().filteredShips.size());
}
BENCHMARK(BM_ShipsFilterAndSearchPass)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A change of a filter group runs every stage again: the general group (spoilers), the module
// rule, the mod chips and the query.
void BM_ShipsFilterPassAfterAGroupChange(benchmark::State& state) {
    ShipsBenchController bench;
    ShipsPageController& controller = bench.controller();
    controller.updateSearchQuery(QStringLiteral("size:cruiser hp:>1000 hull"));
    bench.settle();
    const ChipSelections selections[] = {ChipSelections{{QStringLiteral("Bench Mod 3"), true}}, ChipSelections{}};
    int turn = 0;
    for (auto _ : state) {
        controller.setChipSelections(selections[turn++ % 2]);
        benchmark::DoNotOptimize(bench.shown().filteredShips.size());
    }
}
BENCHMARK(BM_ShipsFilterPassAfterAGroupChange)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ShipsSortByName(benchmark::State& state) {
    auto container = std::make_unique<ProviderContainer>();
    OxleGridInputs<Ship> inputs;
    inputs.items = shipsBenchList();
    inputs.columns = shipsGridColumns(*container, ShipsPageState{});
    inputs.defaultSortField = QStringLiteral("hullName");
    inputs.gridState.sortedColumnKey = QStringLiteral("hullName");
    OxleGridModel<Ship> model;
    for (auto _ : state) {
        model.rebuild(inputs);
        benchmark::DoNotOptimize(model.entries().data());
    }
    state.counters["entries"] = static_cast<double>(model.entries().size());
}
BENCHMARK(BM_ShipsSortByName)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

QByteArray shipsBenchSprite(int seed) {
    QImage image(32, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((seed * 37) % 360, 160, 200));
    painter.drawEllipse(QRect(2, 2, 28, 44));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One source's ship_data.csv, a ".ship" file and a sprite per hull.
void writeShipsBenchSource(const QString& folder, const QString& prefix, int rows, int seed) {
    QByteArray csv = "name,id,designation,tech/manufacturer,fleet pts,hitpoints,max speed,base value\n";
    for (int row = 0; row < rows; ++row) {
        const QString id = QStringLiteral("%1_ship_%2").arg(prefix).arg(row);
        csv += QStringLiteral("%1 Hull %2,%3,%4,%5,%6,%7,%8,%9\n")
                   .arg(prefix)
                   .arg(row)
                   .arg(id, row % 2 ? QStringLiteral("Frigate") : QStringLiteral("Cruiser"),
                        row % 3 ? QStringLiteral("High Tech") : QStringLiteral("Low Tech"))
                   .arg(row % 20 + 2)
                   .arg(1000 + row * 10)
                   .arg(40 + row % 150)
                   .arg(10000 + row * 100)
                   .toUtf8();
        writePageBenchFile(folder + QStringLiteral("/data/hulls/") + id + QStringLiteral(".ship"),
                           QStringLiteral(R"({"hullId": "%1", "hullSize": "%2", "spriteName": "graphics/ships/%1.png",
                "width": 32, "height": 48, "center": [16, 24],
                "weaponSlots": [{"id": "WS1", "type": "BALLISTIC", "size": "SMALL", "mount": "TURRET",
                                 "angle": 0, "arc": 90, "locations": [10, 0]}],
                "engineSlots": [{"location": [-22, 0], "length": 14, "width": 6, "angle": 180,
                                 "contrailSize": 6, "style": "HIGH_TECH"}]})")
                               .arg(id, QString::fromLatin1(shipsBenchSizes[row % 4]))
                               .toUtf8());
        writePageBenchFile(folder + QStringLiteral("/graphics/ships/") + id + QStringLiteral(".png"),
                           shipsBenchSprite(seed + row));
    }
    writePageBenchFile(folder + QStringLiteral("/data/hulls/ship_data.csv"), csv);
}

// Counts the frames painted by compact blueprints whose engines glow (their glow clock has
// risen above dark): the live view a row holds under the pointer.
class LitBlueprintFrames final : public QObject {
public:
    LitBlueprintFrames() { qApp->installEventFilter(this); }
    int frames() const { return frames_; }
    int views() const { return int(views_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const auto* view = qobject_cast<const ShipBlueprintView*>(watched);
        if (view == nullptr || view->isInteractive() || view->engineGlow() <= 0) return false;
        ++frames_;
        views_.insert(view);
        return false;
    }

private:
    int frames_ = 0;
    QSet<const void*> views_;
};

void BM_ShipsPageOffscreen(benchmark::State& state) {
    PageBenchApp bench;
    bench.open(pageBenchRoot().filePath(QStringLiteral("ships")));
    const int coreRows = shipsBenchCount - shipsBenchModSources * shipsBenchPerSource;
    writeShipsBenchSource(bench.game, QStringLiteral("core"), coreRows, 0);
    writePageBenchModSources(bench.game, shipsBenchModSources, [](const QString& folder, int mod) {
        writeShipsBenchSource(folder, QStringLiteral("m%1").arg(mod), shipsBenchPerSource, mod * 7);
    });
    const QDir fixtures(QStringLiteral(HALYX_FIXTURES_DIR "/mods"));
    for (const QString& mod : fixtures.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyPageBenchTree(fixtures.filePath(mod), bench.game + QStringLiteral("/mods/") + mod);
    }
    bench.pointAtGame();
    ProviderContainer* container = bench.container;
    ProviderSubscription listening = container->listen(shipListNotifierProvider(false), [](const auto&) {});
    const auto listKnown = [container] {
        const auto& value = container->read(shipListNotifierProvider(false));
        return !container->read(isLoadingShipsList) && value.valueOrNull() != nullptr &&
               (*value.valueOrNull())->size() >= shipsBenchCount;
    };
    if (!runPageBenchUntil([&] { return container->read(ModState::mods).size() >= 1000 && listKnown(); },
                           std::chrono::seconds(300))) {
        state.SkipWithError("the ships never loaded");
        return;
    }
    for (auto _ : state) {
        ViewerPageBench measured;
        measured.open = [&bench, container] { return std::make_unique<ShipsPage>(*container, bench.host); };
        measured.topGrid = [](QWidget* page) {
            return dynamic_cast<OxleGridViewBase*>(static_cast<ShipsPage*>(page)->frame()->topGrid());
        };
        measured.search = [container](const QString& text) {
            container->notifier(shipsPageControllerProvider).updateSearchQuery(text);
        };
        measured.settled = [container] { return container->computationsInFlight() == 0; };
        measured.typed = QStringLiteral("m12 hull 1");
        measured.hiddenQuery = QStringLiteral("core");
        // The pointer rests over the middle row's picture, so the blueprint under it lights.
        std::optional<int> pictureX;
        std::unique_ptr<LitBlueprintFrames> lit;
        measured.pointerOverRows = [&pictureX, &lit](OxleGridViewBase* grid) -> std::pair<QWidget*, QPoint> {
            QWidget* viewport = grid->scrollView()->viewport();
            if (!pictureX) {
                lit = std::make_unique<LitBlueprintFrames>();
                for (const ShipImageCell* cell : viewport->findChildren<ShipImageCell*>()) {
                    if (!cell->isVisible()) continue;
                    pictureX = cell->mapTo(viewport, cell->rect().center()).x();
                    break;
                }
            }
            if (!pictureX) return {nullptr, QPoint()};
            return {viewport, QPoint(*pictureX, viewport->height() / 2)};
        };
        measured.scrolled = [&lit](benchmark::State& report) {
            // None would mean the scroll measured sprites only.
            report.counters["lit_blueprint_frames"] = lit ? lit->frames() : 0;
            report.counters["lit_blueprints"] = lit ? lit->views() : 0;
            lit.reset();
        };
        if (!measureViewerPage(state, bench, measured)) return;
    }
    state.counters["ships"] = static_cast<double>(container->read(shipsPageControllerProvider).allShips.size());
    bench.app.reset();
}
BENCHMARK(BM_ShipsPageOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "offscreen_benchmark_main.h"
