/*
 * Fills a grouped data grid with 800 generated ships and acts as the grid's owner. A fixed table
 * of 40 hulls is expanded into ships by arithmetic on a serial number, so each run shows the same
 * data. Column and grouping objects turn a ship's numeric indexes into translated text for display
 * and keep the numbers for sorting. The grid state lives in a page object beside the grid: a
 * change comes out of the grid as an update function, is applied to the stored state, and goes
 * back in through setProps. A queued step then scrolls the grid and clicks two rows.
 */
#include "gallery_sections.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "widgets/controls/control_theme.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// A made-up ship of the demo page. The names are the game's, which no language translates.
struct GalleryShip {
    // Built from the hull name and the copy number, so it differs for each of the 800 ships; the
    // grid uses it as the row key.
    QString id;
    QString name;
    // Indexes into the tables below, so the texts follow the language.
    int hullSize = 0;
    // Holds at least one index from 0 to 5. The grouping and the description call front() without
    // a check, so an empty list would break them.
    QList<int> factions;
    QString designType;
    int fleetPoints = 0;
    int cost = 0;
    int maxSpeed = 0;
};
QString gridKey(const GalleryShip& ship) { return ship.id; }

// Index 3 and anything outside 0 to 2 reads as a capital ship.
QString galleryHullSize(int index) {
    switch (index) {
    case 0: return appText("gallery.grid.frigate"_msg);
    case 1: return appText("gallery.grid.destroyer"_msg);
    case 2: return appText("gallery.grid.cruiser"_msg);
    default: return appText("gallery.grid.capital"_msg);
    }
}

// Index 5 and anything outside 0 to 4 reads as independent.
QString galleryFaction(int index) {
    switch (index) {
    case 0: return appText("gallery.grid.hegemony"_msg);
    case 1: return appText("gallery.grid.triTachyon"_msg);
    case 2: return appText("gallery.grid.perseanLeague"_msg);
    case 3: return appText("gallery.grid.sindrianDiktat"_msg);
    case 4: return appText("gallery.grid.luddicChurch"_msg);
    default: return appText("gallery.grid.independent"_msg);
    }
}
// Has to match the cases of galleryFaction, five plus the default, since the ships' faction
// indexes are taken modulo this number.
constexpr int galleryFactionCount = 6;

// 800 ships: 40 hulls of the game, 20 of each. Every seventh ship serves two factions; one
// hull, the Ziggurat, has a description that cannot be written.
QList<GalleryShip> galleryShips() {
    struct Hull {
        const char* name;
        int size;
        const char* designType;
        int fleetPoints;
        int speed;
    };
    // The position in this table feeds the serial number, so reordering rows changes factions and
    // costs, and also which ships buildGridSection pins by index. The loop below counts to a
    // literal 40, which must equal the number of rows.
    static const Hull hulls[] = {
        {"Afflictor", 0, "Low Tech", 12, 120}, {"Brawler", 0, "Midline", 8, 110},   {"Centurion", 0, "Low Tech", 6, 100},
        {"Hound", 0, "Low Tech", 3, 160},      {"Hyperion", 0, "High Tech", 15, 120}, {"Lasher", 0, "Low Tech", 5, 130},
        {"Monitor", 0, "Midline", 6, 100},     {"Omen", 0, "High Tech", 6, 140},    {"Scarab", 0, "High Tech", 9, 130},
        {"Tempest", 0, "High Tech", 14, 160},  {"Wolf", 0, "Midline", 5, 150},      {"Buffalo Mk.II", 1, "Low Tech", 5, 90},
        {"Enforcer", 1, "Low Tech", 9, 70},    {"Hammerhead", 1, "Midline", 10, 90}, {"Medusa", 1, "High Tech", 12, 100},
        {"Shrike", 1, "Midline", 11, 110},     {"Sunder", 1, "Midline", 11, 85},     {"Drover", 1, "Midline", 12, 90},
        {"Harbinger", 1, "High Tech", 18, 100}, {"Manticore", 1, "Midline", 13, 70}, {"Aurora", 2, "High Tech", 30, 80},
        {"Champion", 2, "Midline", 25, 50},    {"Dominator", 2, "Low Tech", 25, 45}, {"Eagle", 2, "Midline", 22, 50},
        {"Falcon", 2, "Midline", 17, 70},      {"Fury", 2, "High Tech", 20, 90},    {"Heron", 2, "Midline", 20, 60},
        {"Apogee", 2, "High Tech", 18, 60},    {"Mora", 2, "Low Tech", 18, 50},     {"Gryphon", 2, "Midline", 18, 50},
        {"Conquest", 3, "Midline", 40, 50},    {"Legion", 3, "Low Tech", 35, 30},    {"Odyssey", 3, "High Tech", 32, 60},
        {"Onslaught", 3, "Low Tech", 40, 30},  {"Paragon", 3, "High Tech", 60, 30}, {"Astral", 3, "High Tech", 40, 40},
        {"Atlas Mk.II", 3, "Low Tech", 25, 30}, {"Retribution", 3, "Low Tech", 40, 30}, {"Pegasus", 3, "Midline", 40, 45},
        {"Ziggurat", 2, "Unknown", 50, 90},
    };
    QList<GalleryShip> ships;
    ships.reserve(800);
    // The outer loop is the copy number, so the list runs through all 40 hulls once before any
    // hull repeats.
    for (int variant = 0; variant < 20; ++variant) {
        for (int h = 0; h < 40; ++h) {
            const Hull& hull = hulls[h];
            const int serial = variant * 40 + h;
            GalleryShip ship;
            const QString name = QString::fromLatin1(hull.name);
            // The id takes the plain copy number: the first Buffalo Mk.II becomes
            // "buffalo_mk.ii_1".
            ship.id = QStringLiteral("%1_%2").arg(name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'))).arg(variant + 1);
            // The shown name pads the copy number to two digits, as in "Buffalo Mk.II 01", so that
            // copy 02 comes before copy 10 when names are compared as text.
            ship.name = QStringLiteral("%1 %2").arg(name).arg(variant + 1, 2, 10, QLatin1Char('0'));
            ship.hullSize = hull.size;
            ship.factions = {serial % galleryFactionCount};
            // Adding 3 modulo 6 can't give the first faction again, so the two differ. Serial 7,
            // Omen 01, gets factions 1 and 4.
            if (serial % 7 == 0) ship.factions.append((serial + 3) % galleryFactionCount);
            ship.designType = QString::fromLatin1(hull.designType);
            ship.fleetPoints = hull.fleetPoints;
            // The second term adds 0 to 999 so that copies of a hull differ in price. Paragon 01
            // has serial 34, and 34 * 137 = 4658 leaves 658, giving 60658; Paragon 02 has serial
            // 74 and costs 60138.
            ship.cost = hull.fleetPoints * 1000 + (serial * 137) % 1000;
            // Copies cycle through a bonus of 0, 5 and 10, so Afflictor 03 reaches 130 from a base
            // of 120.
            ship.maxSpeed = hull.speed + variant % 3 * 5;
            ships.append(ship);
        }
    }
    return ships;
}

// Groups by faction, where one ship can belong to two groups. The group's own sort value therefore
// has to decide the heading, not the ship alone.
class GalleryFactionGrouping final : public OxleGridGroup<GalleryShip> {
public:
    GalleryFactionGrouping() : OxleGridGroup(QStringLiteral("faction"), QString()) {}
    QString displayName() const override { return appText("gallery.grid.faction"_msg); }
    QString getGroupName(const GalleryShip& ship, const std::optional<SortValue>& value) const override {
        // The value names the group being headed. For a ship with factions 1 and 4, value 4 must
        // give the name of faction 4; without a value the ship's first faction is used.
        return galleryFaction(value && !value->isNone() ? int(value->number()) : ship.factions.front());
    }
    SortValue getGroupSortValue(const GalleryShip& ship) const override { return ship.factions.front(); }
    // Returns one value per faction served, in the ship's own order, so the first equals
    // getGroupSortValue.
    QList<SortValue> getAllGroupSortValues(const GalleryShip& ship) const override {
        QList<SortValue> values;
        for (const int faction : ship.factions) values.append(faction);
        return values;
    }
};

// A ship has a single hull size, so the heading can be read from any ship of the group and the
// passed value is ignored. Sorting uses the index, which puts frigates before capitals in any
// language.
class GalleryHullGrouping final : public OxleGridGroup<GalleryShip> {
public:
    GalleryHullGrouping() : OxleGridGroup(QStringLiteral("hullSize"), QString()) {}
    QString displayName() const override { return appText("gallery.grid.hullSize"_msg); }
    QString getGroupName(const GalleryShip& ship, const std::optional<SortValue>&) const override {
        return galleryHullSize(ship.hullSize);
    }
    SortValue getGroupSortValue(const GalleryShip& ship) const override { return ship.hullSize; }
};

QLabel* galleryCellText(const QString& text) {
    auto* label = new QLabel(text);
    // Keeps Qt from guessing that a text is rich text and interpreting it as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Builds a column from two functions: `text` serves both the cell and the CSV export, so the two
// agree, and `sortValue` supplies the sort key. Passing an empty `sortValue` makes the column
// unsortable.
OxleGridColumn<GalleryShip> galleryColumn(const QString& key, const QString& name, qint64 position, double width,
                                          std::function<QString(const GalleryShip&)> text,
                                          std::function<SortValue(const GalleryShip&)> sortValue) {
    OxleGridColumn<GalleryShip> column;
    column.key = key;
    column.name = name;
    // Must be read before sortValue is moved from on the next line.
    column.isSortable = bool(sortValue);
    column.getSortValue = std::move(sortValue);
    // The lambda holds its own copy of `text`, because the column outlives this call.
    column.itemCellBuilder = [text](const GalleryShip& ship, const CellBuilderModifiers&) {
        return galleryCellText(text(ship));
    };
    column.csvValue = [text](const GalleryShip& ship) { return std::optional<QString>(text(ship)); };
    column.defaultState = OxleGridColumnState{position, width, true, false};
    return column;
}

// Column titles are looked up once, when this runs, while the translated cell texts are looked up
// each time a cell is built. The positions 0 to 6 follow the order of the returned list.
QList<OxleGridColumn<GalleryShip>> galleryColumns() {
    auto name = galleryColumn(QStringLiteral("name"), appText("gallery.grid.name"_msg), 0, 170,
                              [](const GalleryShip& ship) { return ship.name; },
                              [](const GalleryShip& ship) { return SortValue(ship.name); });
    // galleryColumn gives every column the same flags, so freezing is set on the finished column.
    name.defaultState.isFrozen = true;
    // Shows the translated name but sorts by the index, so the order goes by size and not by
    // alphabet.
    auto hullSize = galleryColumn(QStringLiteral("hullSize"), appText("gallery.grid.hullSize"_msg), 1, 110,
                                  [](const GalleryShip& ship) { return galleryHullSize(ship.hullSize); },
                                  [](const GalleryShip& ship) { return SortValue(ship.hullSize); });
    auto designType = galleryColumn(QStringLiteral("designType"), appText("gallery.grid.designType"_msg), 2, 110,
                                    [](const GalleryShip& ship) { return ship.designType; },
                                    [](const GalleryShip& ship) { return SortValue(ship.designType); });
    auto fleetPoints = galleryColumn(QStringLiteral("fleetPoints"), appText("gallery.grid.fleetPoints"_msg), 3, 100,
                                     [](const GalleryShip& ship) { return QString::number(ship.fleetPoints); },
                                     [](const GalleryShip& ship) { return SortValue(ship.fleetPoints); });
    auto cost = galleryColumn(QStringLiteral("cost"), appText("gallery.grid.cost"_msg), 4, 100,
                              [](const GalleryShip& ship) { return QString::number(ship.cost); },
                              [](const GalleryShip& ship) { return SortValue(ship.cost); });
    auto speed = galleryColumn(QStringLiteral("maxSpeed"), appText("gallery.grid.maxSpeed"_msg), 5, 100,
                               [](const GalleryShip& ship) { return QString::number(ship.maxSpeed); },
                               [](const GalleryShip& ship) { return SortValue(ship.maxSpeed); });
    // Throws when a Ziggurat's text is asked for, not when the column is built. The cell builder
    // and the CSV value both call it, so either can raise the exception.
    const auto describe = [](const GalleryShip& ship) {
        // The Ziggurat's records are, by all accounts, not fit to be read.
        if (ship.name.startsWith(QLatin1String("Ziggurat"))) throw std::runtime_error("the Ziggurat's records");
        return appText("gallery.grid.descriptionText"_msg)
            .arg(galleryHullSize(ship.hullSize).toLower(), galleryFaction(ship.factions.front()));
    };
    // The empty braces stand for the missing sort function, so this column can't be sorted.
    auto description = galleryColumn(QStringLiteral("description"), appText("gallery.grid.description"_msg), 6, 260,
                                      describe, {});
    return {name, hullSize, designType, fleetPoints, cost, speed, description};
}

// Checked rows are tinted, as the pages do.
QWidget* galleryRow(QWidget* line, const GalleryShip&, const RowBuilderModifiers<GalleryShip>& modifiers) {
    // An unchecked row goes back as it came, with no extra widget around it.
    if (!modifiers.isRowChecked) return line;
    auto* tinted = new QWidget;
    // A plain QWidget doesn't paint its palette's window colour unless this is on.
    tinted->setAutoFillBackground(true);
    QPalette palette = tinted->palette();
    palette.setColor(QPalette::Window, colorWithOpacity(controlThemeData(tinted).colorScheme.primary, 0.25));
    tinted->setPalette(palette);
    auto* layout = new QVBoxLayout(tinted);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the row a child of the tinted widget, so whoever takes the returned widget
    // owns both.
    layout->addWidget(line);
    return tinted;
}

// The page's side of the demo: it owns the grid state and hands the grid every change.
class GalleryGridPage final : public QObject {
public:
    // The current truth about the grid: the update callback changes gridState here and then passes
    // the whole set to the grid.
    OxleGridProps<GalleryShip> props;
    // The state as first set up, to fall back on when an update returns no state.
    OxleGridState defaultState;
};

}  // namespace

QWidget* buildGridSection(const GalleryOptions& options) {
    const QList<GalleryShip> ships = galleryShips();
    auto* section = new QWidget;
    section->setMinimumSize(760, 460);
    auto* page = new GalleryGridPage;
    // The section owns the page, so the pointer captured by the update callback lives as long as
    // the section does.
    page->setParent(section);
    OxleGridProps<GalleryShip>& props = page->props;
    for (const GalleryShip& ship : ships) props.items.append(ship);
    props.columns = galleryColumns();
    props.groups = {std::make_shared<GalleryFactionGrouping>(), std::make_shared<GalleryHullGrouping>()};
    // The two names have to equal the keys passed to the grouping constructors above.
    props.gridState.groupingSetting =
        GroupingSetting{QStringLiteral("faction"), QStringLiteral("hullSize"), false, GroupHeaderStyle::medium};
    // Copied after the grouping is set and before any change, so that a reset brings the grouping
    // back too.
    page->defaultState = props.gridState;
    props.rowBuilder = galleryRow;
    props.rowHeight = 40;
    // Onslaught 01 and Paragon 01. They stay in the item list as well, so each can appear both
    // pinned and in its groups.
    props.pinnedItems = {ships.at(33), ships.at(34)};
    props.state = options.container;

    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new OxleGrid<GalleryShip>(props);
    // The callback needs the grid's pointer, so the grid is created first without it and gets the
    // completed props from the second setProps below.
    props.updateGridState = [grid, page](const GridStateUpdate& update) {
        // An update that returns an empty optional means a reset to defaultState.
        page->props.gridState = update(page->props.gridState).value_or(page->defaultState);
        grid->setProps(page->props);
    };
    grid->setProps(props);
    layout->addWidget(grid);

    // The frozen names at the left edge, two rows Ctrl-clicked.
    QTimer::singleShot(0, grid, [grid] {
        grid->scrollView()->horizontal()->setOffset(120);
        QStringList keys;
        for (const auto& entry : grid->model().entries()) {
            // Pinned copies and group headers are passed over, leaving the first four ordinary
            // rows; the second and fourth of them get clicked.
            if (!entry.isGroupHeader() && !entry.isPinned && keys.size() < 4) keys << entry.rowKey;
        }
        for (const QString& key : {keys.value(1), keys.value(3)}) {
            auto* row = qobject_cast<OxleGridRowParts*>(grid->rowWidget(key));
            // A key without a row widget at this moment is skipped.
            if (row == nullptr) continue;
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                const QPointF at(20, 20);
                // On release the set of held buttons is empty, as in a real click, while the
                // button that caused the event is still the left one.
                QMouseEvent click(type, at, row->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::ControlModifier);
                QApplication::sendEvent(row->hoverBox(), &click);
            }
        }
    });
    return section;
}
