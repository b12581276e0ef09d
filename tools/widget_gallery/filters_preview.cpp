// The filters harness: a list page's filters panel (chips, a range and a composite group) beside
// the smart search bar holding pills and showing its suggestions, over made-up ships.

#include "gallery_sections.h"

#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

struct FilteredShip {
    QString id;
    QString mod;
    QString size;
    double range = 0;
    bool carrier = false;
};

// The ships come from the index alone, so each run shows the same list. Ship 35 takes mod 35 % 14
// = 7 (Shadowyards), size 35 / 3 % 4 = 3 (capital) and range 400 + 1295 % 1200 = 495, and is a
// carrier because 35 divides by 7. Ranges lie between 400 and 1599. With 14 mods, carriers fall
// only on Starsector and Shadowyards; changing the number of mods changes that.
QList<FilteredShip> filteredShips(int count) {
    const QStringList mods{"Starsector",
                           "Nexerelin",
                           "VIC",
                           "MagicLib",
                           "Tahlan Shipworks",
                           "Diable Avionics",
                           "Scy Nation",
                           "Shadowyards",
                           "Blackrock Drive Yards",
                           "Interstellar Imperium",
                           "Ship/Weapon Pack",
                           "Underworld",
                           "Arma Armatura",
                           "Kadur Remnant"};
    const QStringList sizes{"frigate", "destroyer", "cruiser", "capital"};
    QList<FilteredShip> ships;
    for (int i = 0; i < count; ++i) {
        ships.append({QStringLiteral("ship_%1").arg(i), mods[i % mods.size()], sizes[(i / 3) % sizes.size()],
                      double(400 + (i * 37) % 1200), i % 7 == 0});
    }
    return ships;
}

}  // namespace

QWidget* buildFiltersPreview(const GalleryOptions& options) {
    // Keeps the ships, the filter groups and the controller together so that one shared pointer
    // can hold them all. The composite group and the controller start out null, because the fields
    // they depend on are made further down. The controller is declared last and so is destroyed
    // first, before the groups and ships.
    struct State {
        QList<FilteredShip> ships = filteredShips(240);
        std::shared_ptr<ChipFilterGroup<FilteredShip>> mod = std::make_shared<ChipFilterGroup<FilteredShip>>(
            QStringLiteral("mod"), QStringLiteral("Mod"), [](const FilteredShip& ship) { return ship.mod; });
        std::shared_ptr<RangeFilterGroup<FilteredShip>> range = std::make_shared<RangeFilterGroup<FilteredShip>>(
            QStringLiteral("range"), QStringLiteral("Range"), [](const FilteredShip& ship) { return ship.range; });
        std::shared_ptr<CompositeFilterGroup<FilteredShip>> misc;
        std::unique_ptr<FilterScopeController<FilteredShip>> controller;
    };
    auto state = std::make_shared<State>();
    // The badge count is a fixed 3 and isn't counted from the ships.
    auto carrier = std::make_shared<BoolField<FilteredShip>>(
        QStringLiteral("carrier"), QStringLiteral("Carriers only"),
        [](const FilteredShip& ship) { return ship.carrier; },
        BoolField<FilteredShip>::Options{.badgeCount = [] { return 3; }});
    // No choice stands for "All sizes", so the test lets every ship through until a size is
    // picked.
    auto size = std::make_shared<StringChoiceField<FilteredShip>>(
        QStringLiteral("size"), QStringLiteral("Hull size"), QStringList{"frigate", "destroyer", "cruiser", "capital"},
        [](const FilteredShip& ship, const std::optional<QString>& chosen) { return !chosen || ship.size == *chosen; },
        QStringLiteral("All sizes"));
    size->setSelected(QStringLiteral("cruiser"));
    state->misc = std::make_shared<CompositeFilterGroup<FilteredShip>>(
        QStringLiteral("misc"), QStringLiteral("Hull"),
        QList<std::shared_ptr<FilterField<FilteredShip>>>{carrier, size});
    state->controller = std::make_unique<FilterScopeController<FilteredShip>>(
        QList<FilterScopeController<FilteredShip>::GroupPtr>{state->mod, state->range, state->misc},
        FilterScope{QStringLiteral("gallery"), QStringLiteral("main")}, false);
    // The range group sees the ships before it is given a selection below.
    state->controller->updateRanges(state->ships);
    // The keys are spelled like the mod names in filteredShips, capitals included, since those are
    // the values the group reads from each ship.
    state->mod->setSelections({{"VIC", true}, {"Nexerelin", true}, {"Underworld", false}});
    // The upper end is the highest range the ships can have, 400 + 1199, so only the lower end
    // cuts anything off.
    state->range->setRange(800, 1599);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("filtersPreview"));
    auto* row = new QHBoxLayout(page);
    // The active count is read once, here, so the selections above must be made first to be
    // counted.
    auto* panel = new FiltersPanel(FiltersPanel::Options{
        .activeCount = state->controller->activeCount(),
        .showClearAll = true,
        .width = 300,
        .showSearch = true,
        .onAdvancedModeChanged = [](bool) {},
    });
    QList<FilterCard*> cards;
    // Each card gets an empty change callback, so using a filter doesn't make this page rebuild
    // its cards or its ship count.
    for (const auto& group : state->controller->groups()) {
        cards.append(filterGroupCard<FilteredShip>(
            group, state->controller->scope(), state->ships, [] {}, true, options.container));
    }
    panel->setCards(cards);
    row->addWidget(panel);

    auto* right = new QVBoxLayout;
    SmartSearchBar::Options search;
    // Each field brings its own function for suggested values. Range is the one marked as numeric,
    // and it offers no values because any number may be typed.
    search.fields = [] {
        return QList<SearchFieldMeta>{
            {"size", QStringLiteral("Hull size"), false,
             [] {
                 return QStringList{"capital", "cruiser", "destroyer", "frigate"};
             }},
            {"designation", QStringLiteral("Designation"), false,
             [] {
                 return QStringList{"heavy cruiser", "tanker"};
             }},
            {"range", QStringLiteral("Range; supports numeric operators"), true, [] { return QStringList(); }},
            {"mod", QStringLiteral("Mod name"), false,
             [] {
                 return QStringList{"nexerelin", "vic"};
             }},
        };
    };
    search.history = [] { return QStringList{"size:capital vic", "range:>=1200"}; };
    search.query = QStringLiteral("size:cruiser -mod:underworld iron");
    auto* bar = new SmartSearchBar(search, options.container);
    bar->setFixedWidth(520);
    right->addWidget(bar);
    // Shows the number of all ships, 240, not the number left by the filters.
    auto* shown = new QLabel(QStringLiteral("%1 ships").arg(state->ships.size()));
    shown->setTextFormat(Qt::PlainText);
    right->addWidget(shown);
    right->addStretch(1);
    row->addLayout(right, 1);

    // For the screenshot: the bar gets the focus and "des" is typed, so its suggestions show.
    QTimer::singleShot(400, bar, [bar, state] {
        bar->window()->activateWindow();
        bar->field()->setFocus();
        // The cursor goes to the end so that the typed text follows "iron"; the leading space then
        // starts a new word. Among the names offered above, "des" begins both "designation" and
        // "destroyer".
        bar->field()->setCursorPosition(int(bar->field()->text().size()));
        for (const QChar c : QStringLiteral(" des")) {
            // Key events take the same path as real typing, so the line edit reports an edit,
            // which setText() would not do. sendEvent handles the event before it returns, so an
            // event on the stack is fine.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(bar->field(), &press);
        }
    });
    // The state lives as long as the page.
    QObject::connect(page, &QObject::destroyed, [state] {});
    return page;
}
