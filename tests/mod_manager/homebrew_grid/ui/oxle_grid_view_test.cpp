/*
 * Drives the whole grid widget from outside. Each test fills an OxleGridProps, mostly from the
 * demo ships, creates an OxleGrid, gives it a size and shows it; it then sends mouse events, sets
 * scroll offsets or hands in new props with setProps. The results are read from the model's
 * entries, the built widgets and the controller. Many tests compare a row's widget before and
 * after a change to tell a kept row from one built again. What the grid leaves to the event loop
 * is awaited with QTest::qWaitFor, so widgets should be looked up again after such a wait.
 */
#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_cells.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSemaphore>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// A made-up ship: the demo item of these tests. Every tenth ship serves two factions.
struct GridViewShip {
    QString id;
    QString name;
    QString hullSize;
    QStringList factions;
    double cost = 0;

    // Compares all fields, not just the id: a ship with the same key but another name counts as
    // changed, which the tests of kept rows depend on.
    bool operator==(const GridViewShip&) const = default;
};
// Gives the row key under which the tests look rows up, such as "ship_001"; a pinned row has
// "pinned_" before it. Two ships with one id could not be told apart.
QString gridKey(const GridViewShip& ship) { return ship.id; }

// The order matters: ship i belongs to the faction at i % 5, so ships 0, 5 and 10 are Hegemony
// ships. Tests that remove or rename a ship of the first group count on this.
const QStringList gridViewFactions = {QStringLiteral("Hegemony"), QStringLiteral("Tri-Tachyon"),
                                      QStringLiteral("Persean League"), QStringLiteral("Sindrian Diktat"),
                                      QStringLiteral("Luddic Church")};
const QStringList gridViewHulls = {QStringLiteral("Frigate"), QStringLiteral("Destroyer"), QStringLiteral("Cruiser"),
                                   QStringLiteral("Capital")};

// The list is one longer than `count`, as the Ziggurat is added at the end: 800 gives 801 items
// and 10 gives 11. Every optional in it is set, so callers may dereference them.
QList<std::optional<GridViewShip>> gridViewShips(int count) {
    QList<std::optional<GridViewShip>> ships;
    for (int i = 0; i < count; ++i) {
        GridViewShip ship;
        // Padded to at least three digits, so that up to ship 999 the order as text is the order
        // by number.
        ship.id = QStringLiteral("ship_%1").arg(i, 3, 10, QLatin1Char('0'));
        ship.name = QStringLiteral("Ship %1").arg(i, 3, 10, QLatin1Char('0'));
        ship.hullSize = gridViewHulls.at(i % gridViewHulls.size());
        ship.factions = {gridViewFactions.at(i % gridViewFactions.size())};
        // For a multiple of ten, i % 5 is 0 and (i + 2) % 5 is 2, so these ships serve the
        // Hegemony and the Persean League and are listed in both groups.
        if (i % 10 == 0) ship.factions.append(gridViewFactions.at((i + 2) % gridViewFactions.size()));
        // Spreads the costs so that sorting by cost gives another order than the ids: ship 13
        // costs 1481 and ship 14 costs 1018. Ties occur too, as ships 0 and 500 both cost 1000.
        ship.cost = 1000 + (i * 37) % 500;
        ships.append(ship);
    }
    // One ship's notes cannot be written.
    GridViewShip ziggurat{QStringLiteral("ziggurat"), QStringLiteral("Ziggurat"), QStringLiteral("Cruiser"),
                          {QStringLiteral("Hegemony")}, 1};
    ships.append(ziggurat);
    return ships;
}

// Puts a ship into one group for each of its factions. getAllGroupSortValues names the groups, and
// getGroupName is then told which of them is meant. A ship needs at least one faction, because
// front() is taken without a check.
class GridViewFactionGrouping final : public OxleGridGroup<GridViewShip> {
public:
    GridViewFactionGrouping() : OxleGridGroup(QStringLiteral("faction"), QStringLiteral("Faction")) {}
    QString getGroupName(const GridViewShip& ship, const std::optional<SortValue>& value) const override {
        // The group's own value comes first: ship_000 also stands under the Persean League, and
        // its first faction would wrongly name that group Hegemony.
        return value ? value->toString() : ship.factions.front();
    }
    SortValue getGroupSortValue(const GridViewShip& ship) const override { return ship.factions.front(); }
    QList<SortValue> getAllGroupSortValues(const GridViewShip& ship) const override {
        QList<SortValue> values;
        for (const QString& faction : ship.factions) values.append(faction);
        return values;
    }
};

// Takes dropped rows, as the mods page's category grouping does.
class GridViewDockGrouping final : public OxleGridGroup<GridViewShip> {
public:
    GridViewDockGrouping() : OxleGridGroup(QStringLiteral("dock"), QStringLiteral("Dock")) {}
    // Apart from key and label this is what sets the grouping off from the hull grouping below.
    // The drag test uses it to get draggable rows and headers that take drops.
    bool supportsDragAndDrop() const override { return true; }
    QString getGroupName(const GridViewShip& ship, const std::optional<SortValue>&) const override { return ship.hullSize; }
    SortValue getGroupSortValue(const GridViewShip& ship) const override { return ship.hullSize; }
};

// One group per ship. The hull sizes are sorted as text, so the groups come as Capital, Cruiser,
// Destroyer, Frigate and not by size.
class GridViewHullGrouping final : public OxleGridGroup<GridViewShip> {
public:
    GridViewHullGrouping() : OxleGridGroup(QStringLiteral("hull"), QStringLiteral("Hull size")) {}
    QString getGroupName(const GridViewShip& ship, const std::optional<SortValue>&) const override { return ship.hullSize; }
    SortValue getGroupSortValue(const GridViewShip& ship) const override { return ship.hullSize; }
};

// The label has no parent yet; the grid takes it into the cell's box. Plain text keeps characters
// such as < from being read as markup.
QLabel* gridViewText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Name (frozen), a check mark, hull size, cost and notes, each 150 wide: wider than the grid.
OxleGridProps<GridViewShip> gridViewProps() {
    // With nothing changed the content is 822 wide: five columns of 150 and nine gaps of 8. A grid
    // 600 wide can therefore be scrolled sideways, and one 1500 wide shows more than the content
    // needs. Tests change the returned copy before they build a grid.
    OxleGridProps<GridViewShip> props;
    props.items = gridViewShips(800);
    // Makes a column with neither cell builder nor sort function; what is not set below stays at
    // its default. The cost column gets no builder and so shows the item's text form.
    const auto column = [](QString key, qint64 position, bool frozen = false) {
        OxleGridColumn<GridViewShip> made;
        made.key = key;
        made.name = key;
        made.defaultState = OxleGridColumnState{position, 150, true, frozen};
        return made;
    };
    auto name = column(QStringLiteral("name"), 0, true);
    name.isSortable = true;
    name.getSortValue = [](const GridViewShip& ship) { return SortValue(ship.name); };
    name.itemCellBuilder = [](const GridViewShip& ship, const CellBuilderModifiers&) { return gridViewText(ship.name); };
    // Shows the row's check state as text, so a test can see from the cell that the row was drawn
    // again after a click.
    auto checked = column(QStringLiteral("checked"), 1);
    checked.itemCellBuilder = [](const GridViewShip&, const CellBuilderModifiers& modifiers) {
        return gridViewText(modifiers.isRowChecked ? QStringLiteral("checked") : QStringLiteral("-"));
    };
    auto hull = column(QStringLiteral("hull"), 2);
    hull.itemCellBuilder = [](const GridViewShip& ship, const CellBuilderModifiers&) { return gridViewText(ship.hullSize); };
    auto cost = column(QStringLiteral("cost"), 3);
    cost.isSortable = true;
    cost.getSortValue = [](const GridViewShip& ship) { return SortValue(ship.cost); };
    auto notes = column(QStringLiteral("notes"), 4);
    notes.itemCellBuilder = [](const GridViewShip& ship, const CellBuilderModifiers&) -> QWidget* {
        // Fails one cell of one row, to show that an exception from a builder stays within its
        // entry.
        if (ship.id == QLatin1String("ziggurat")) throw std::runtime_error("the notes scream back");
        return gridViewText(QStringLiteral("notes of ") + ship.name);
    };
    props.columns = {name, checked, hull, cost, notes};
    props.groups = {std::make_shared<GridViewFactionGrouping>(), std::make_shared<GridViewHullGrouping>()};
    // Groups by faction with hull subgroups, so the entry list starts with a group header, a
    // subgroup header and then the first row. Tests that want one plain row per ship reset this
    // setting.
    props.gridState.groupingSetting =
        GroupingSetting{QStringLiteral("faction"), QStringLiteral("hull"), false, GroupHeaderStyle::medium};
    props.scrollbarConfig = {ScrollbarVisibility::always, ScrollbarVisibility::always, ScrollbarVisibility::always};
    return props;
}

// Like the pointer: the click goes to the innermost widget under the point and travels up.
void gridViewClick(QWidget* widget, QPoint local, Qt::KeyboardModifiers keys) {
    // childAt gives null when the point lies on the widget itself, and then the widget is clicked
    // directly. The point has to be mapped while `widget` is still the outer one, so the two
    // assignments cannot be swapped.
    if (QWidget* inner = widget->childAt(local)) {
        local = inner->mapFrom(widget, local);
        widget = inner;
    }
    // Press and release go to the same widget, which must therefore outlive the press. As in a
    // real click, the button counts as held during the press and no longer at the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, keys);
        QApplication::sendEvent(widget, &event);
    }
}

// The pointer pressing, moving or releasing a header divider, `dx` right of where it was pressed;
// empty without a divider.
std::function<void(QEvent::Type, int)> gridViewDividerDrag(QWidget* divider) {
    // An empty function lets the caller stop at ASSERT_TRUE(drag) instead of calling into a
    // missing divider.
    if (divider == nullptr) return {};
    // Kept in global coordinates and taken once. The divider moves along with the column it
    // widens, so a start in its own coordinates would shift during the drag and `dx` would be
    // counted twice.
    const QPoint start = divider->mapToGlobal(divider->rect().center());
    return [divider, start](QEvent::Type type, int dx) {
        const QPoint global = start + QPoint(dx, 0);
        // The local point is worked out anew for each event from where the divider is at that
        // moment. The function holds a bare pointer, so it may be used only while the divider
        // exists.
        QMouseEvent event(type, divider->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        QApplication::sendEvent(divider, &event);
    };
}

// The first item row in display order.
const OxleGridEntry<GridViewShip>& gridViewFirstRow(const OxleGrid<GridViewShip>& grid) {
    // The reference points into the model's own list and is good until the entries change; callers
    // copy the row key out of it at once.
    for (const auto& entry : grid.model().entries()) {
        if (!entry.isGroupHeader()) return entry;
    }
    throw std::logic_error("no item row");
}

// The rows and headers of the entry list, in order.
QStringList gridViewEntryLines(const OxleGrid<GridViewShip>& grid) {
    // Turns the entries into text, so that two grids can be compared as a whole and a failure
    // shows the differing lines.
    QStringList lines;
    for (const auto& entry : grid.model().entries()) {
        if (!entry.isGroupHeader()) {
            lines << QStringLiteral("row ") + entry.rowKey;
            continue;
        }
        const auto& key = entry.collapseKey;
        // Gives for example "header Hegemony|Cruiser|0". The middle part is empty for a top-level
        // group, and the last character is 1 when collapsed. The test of collapses during a
        // background order takes the lines apart by this form, so both have to change together.
        lines << QStringLiteral("header %1|%2|%3")
                     .arg(key.groupKey.toString(), key.subgroupKey ? key.subgroupKey->toString() : QString())
                     .arg(entry.isCollapsed);
    }
    return lines;
}

// The index counts headers as well as rows, which is what the scroll view's entryRect and
// entryWidget expect. A missing row gives -1.
int gridViewEntryIndex(const OxleGrid<GridViewShip>& grid, const QString& rowKey) {
    const auto& entries = grid.model().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].isGroupHeader() && entries[i].rowKey == rowKey) return int(i);
    }
    return -1;
}

QStringList gridViewCellTexts(QWidget* line) {
    // Has one text per cell widget, with an empty one for a cell without a label, so that the
    // places still match. Painted cells have no widget and are missing here, which shifts the
    // later ones. A null line gives an empty list, so a comparison fails instead of crashing.
    QStringList texts;
    if (line == nullptr) return texts;
    for (QWidget* cell : line->findChildren<QWidget*>(QStringLiteral("oxleGridCell"))) {
        const auto* label = cell->findChild<QLabel*>();
        texts << (label != nullptr ? label->text() : QString());
    }
    return texts;
}

// Keeps log entries in memory, so a test can look for a message afterwards.
class GridViewLog final : public LogSink {
public:
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    std::vector<LogEntry> entries;
};

// Localization and logging are shared by the whole process. The fixture sets them for each test
// and takes them back after, so that no test depends on the one before.
class OxleGridViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLocalizationsSync::resetForTests();
        // Fixed to English, so that the texts compared below do not depend on the machine's
        // locale.
        SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
        // The sink is put in place before logging is declared configured, and TearDown goes the
        // other way round. Left installed, the sink would collect entries of later tests.
        Fimber::setConsoleLogger(log);
        Fimber::setLoggingConfigured(true);
    }
    void TearDown() override {
        Fimber::setLoggingConfigured(false);
        Fimber::setConsoleLogger(nullptr);
        AppLocalizationsSync::resetForTests();
    }

    std::shared_ptr<GridViewLog> log = std::make_shared<GridViewLog>();
};

}  // namespace

TEST_F(OxleGridViewTest, ScrolledSidewaysTheFrozenCopySitsAtTheVisibleLeftEdgeAndACtrlClickOnItChecksItsRow) {
    OxleGrid<GridViewShip> grid(gridViewProps());
    grid.resize(600, 400);
    grid.show();
    // The first row in display order, not ship_000 by name: with grouping on, the subgroups decide
    // which ship comes first.
    const QString key = gridViewFirstRow(grid).rowKey;
    auto* row = qobject_cast<OxleGridRowParts*>(grid.rowWidget(key));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->frozenOverlay(), nullptr);
    EXPECT_FALSE(row->frozenOverlay()->isVisible()) << "not scrolled sideways: nothing to show";
    EXPECT_EQ(row->frozenOverlay()->child(), nullptr) << "the copy is made when first seen";

    // The row itself moves 120 to the left with the content. Its overlay has to move 120 to the
    // right inside the row to stay where it is on screen, and that happens within this call,
    // without a wait.
    grid.scrollView()->horizontal()->setOffset(120);
    OxleGridFrozenOverlay* overlay = row->frozenOverlay();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->x(), 120) << "120 right of its place in the row";
    EXPECT_EQ(overlay->mapTo(grid.scrollView()->viewport(), QPoint(0, 0)).x(), 0) << "at the visible left edge";
    EXPECT_EQ(overlay->width(), 174) << "one frozen column of 150: 150 + 16 + 8";
    // The copy holds just the frozen column, so its one text must equal the first of the row's
    // five.
    EXPECT_EQ(gridViewCellTexts(overlay->child()), QStringList{gridViewCellTexts(row->fullLine()).front()});
    ASSERT_NE(grid.frozenHeader(), nullptr);
    EXPECT_EQ(grid.frozenHeader()->mapTo(grid.scrollView()->viewport(), QPoint(0, 0)), QPoint(0, 0));

    QWidget* frozenCell = overlay->child()->findChild<QWidget*>(QStringLiteral("oxleGridCell"));
    ASSERT_NE(frozenCell, nullptr);
    // The click goes to the label inside the overlay and must find its way up to the row, as a
    // click on the row's own cells does.
    gridViewClick(frozenCell->findChild<QLabel*>(), QPoint(2, 2), Qt::ControlModifier);
    EXPECT_EQ(grid.controller().checkedItemIdsReadonly(), QSet<QString>{key});
    // Looked up again because checking builds the row anew; `row` and `overlay` from before the
    // click may no longer be used.
    auto* checkedRow = qobject_cast<OxleGridRowParts*>(grid.rowWidget(key));
    ASSERT_NE(checkedRow, nullptr);
    EXPECT_EQ(gridViewCellTexts(checkedRow->fullLine()).value(1), QStringLiteral("checked"));
    EXPECT_TRUE(checkedRow->frozenOverlay()->isVisible()) << "the new row follows the scroll position at once";
    EXPECT_EQ(checkedRow->frozenOverlay()->x(), 120);

    // The same Ctrl-click again unchecks it.
    gridViewClick(checkedRow->frozenOverlay()->child()->findChild<QLabel*>(), QPoint(2, 2), Qt::ControlModifier);
    EXPECT_TRUE(grid.controller().checkedItemIdsReadonly().isEmpty());
}

TEST_F(OxleGridViewTest, ACellThatThrowsShowsIncoherentScreamingAndTheOtherRowsAreUnaffected) {
    OxleGrid<GridViewShip> grid(gridViewProps());
    grid.resize(600, 400);
    grid.show();
    const int index = gridViewEntryIndex(grid, QStringLiteral("ziggurat"));
    // The entry above is looked at too, so the index has to be at least 1. This also catches the
    // -1 of a missing row.
    ASSERT_GE(index, 1);
    // Puts the top of the entry 30 below the scroll offset, which brings the failing row into view
    // so that it gets built.
    grid.scrollView()->vertical()->setOffset(grid.scrollView()->entryRect(index).top() - 30);

    QWidget* cursed = grid.scrollView()->entryWidget(index);
    ASSERT_NE(cursed, nullptr);
    auto* failed = cursed->findChild<QLabel*>(QStringLiteral("oxleGridFailedEntry"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text(), QStringLiteral("Incoherent screaming"));
    // The exception must not vanish: its own text ends up in the log after a fixed prefix. The
    // whole list is searched, since other entries may have been logged before and after.
    EXPECT_TRUE(std::any_of(log->entries.begin(), log->entries.end(), [](const LogEntry& entry) {
        return entry.level == LogLevel::trace &&
               entry.message == QStringLiteral("Error in OxleGrid: the notes scream back");
    }));

    // Above the view, built after the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.scrollView()->entryWidget(index - 1) != nullptr; }, 30000));
    QWidget* neighbour = grid.scrollView()->entryWidget(index - 1);
    EXPECT_EQ(neighbour->findChild<QLabel*>(QStringLiteral("oxleGridFailedEntry")), nullptr);
    // A complete row with its five cells stands right beside the failed one.
    EXPECT_EQ(gridViewCellTexts(qobject_cast<OxleGridRowParts*>(neighbour)->fullLine()).size(), 5);
}

TEST_F(OxleGridViewTest, RowsAreCreatedOnlyInViewAndKeptAcrossNewInputsWithChecksCollapsesAndScroll) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.items = gridViewShips(5000);
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    EXPECT_GT(grid.model().entries().size(), 5000u);
    // About ten rows of 40 fit into the height of 400. The limit of 30 leaves room for rows built
    // ahead but would be far exceeded if rows were made for all 5001 items.
    EXPECT_LT(grid.scrollView()->builtEntries().size(), 30) << "rows are made for the rows in view only";

    // Collapse the first group by a click on its header; Ctrl-check a row further down.
    QWidget* firstHeader = grid.scrollView()->entryWidget(0);
    ASSERT_NE(firstHeader, nullptr);
    auto* headerView = firstHeader->findChild<OxleGridGroupHeaderView*>();
    ASSERT_NE(headerView, nullptr);
    gridViewClick(headerView, QPoint(20, 10), Qt::NoModifier);
    ASSERT_TRUE(grid.model().entries().at(0).isCollapsed);
    EXPECT_TRUE(grid.model().entries().at(1).isGroupHeader()) << "the next group's header follows at once";
    // After the collapse, entry 0 is the closed group's header, 1 the next group's header, 2 its
    // first subgroup header and 3 its first row. Index 3 thus depends on the collapse having taken
    // effect.
    const QString key = grid.model().entries().at(3).rowKey;
    gridViewClick(grid.rowWidget(key), QPoint(20, 20), Qt::ControlModifier);
    grid.scrollView()->vertical()->setOffset(400);

    // New items (a filter): the same collapse, check and scroll position.
    props.items = gridViewShips(4000);
    // The shorter list still holds the checked ship, so its check has to be kept by key although
    // the list is a new one.
    grid.setProps(props);
    EXPECT_TRUE(grid.model().entries().at(0).isCollapsed);
    EXPECT_EQ(grid.controller().checkedItemIdsReadonly(), QSet<QString>{key});
    // The new list is still much longer than the view, so there is no reason to pull the offset
    // back.
    EXPECT_EQ(grid.scrollView()->vertical()->offset(), 400);
    EXPECT_LT(grid.scrollView()->builtEntries().size(), 30);
}

TEST_F(OxleGridViewTest, ASharedListShowsSortsAndGroupsTheSameRowsAsItemsWithoutCopyingAndKeepsTheRowsWhenHandedAgain) {
    QList<GridViewShip> ships;
    // The shared form is a list of plain ships, so the optionals are unwrapped.
    for (const std::optional<GridViewShip>& ship : gridViewShips(800)) ships.append(*ship);
    OxleGridProps<GridViewShip> byItems = gridViewProps();
    byItems.gridState.sortedColumnKey = QStringLiteral("cost");
    byItems.gridState.isSortDescending = true;
    byItems.rowsRevision = 1;
    OxleGridProps<GridViewShip> byList = byItems;
    // Deliberately wrong content: were `items` still read, the grid would show one ship instead of
    // 801.
    byList.items = {std::nullopt, ships.front()};
    // Has to come after ships.front() above. That call is not const and would give `ships` its own
    // copy once the list is shared, and isSharedWith below would then fail though the grid copied
    // nothing.
    byList.sharedItems = ships;
    OxleGrid<GridViewShip> expected(byItems);
    OxleGrid<GridViewShip> grid(byList);
    for (OxleGrid<GridViewShip>* shown : {&expected, &grid}) {
        shown->resize(600, 400);
        shown->show();
    }

    const QStringList lines = gridViewEntryLines(grid);
    ASSERT_EQ(lines, gridViewEntryLines(expected)) << "the list replaces items: the same groups, subgroups and order";
    // There are 801 ships and the headers on top, so the comparison above cannot pass with two
    // empty lists.
    ASSERT_GT(lines.size(), 800);
    EXPECT_TRUE(grid.model().inputs().items.isSharedWith(ships)) << "the page's list is kept, not copied";
    const QString firstKey = gridViewFirstRow(grid).rowKey;
    EXPECT_EQ(gridViewCellTexts(qobject_cast<OxleGridRowParts*>(grid.rowWidget(firstKey))->fullLine()),
              gridViewCellTexts(qobject_cast<OxleGridRowParts*>(expected.rowWidget(firstKey))->fullLine()));

    // The same list again (the page's state changed elsewhere): the same rows, none built anew.
    const QPointer<QWidget> firstRow = grid.rowWidget(firstKey);
    // The pointer is a QPointer, which turns null when its widget is deleted. Without this check,
    // two missing rows would compare equal below and look like a kept one.
    ASSERT_NE(firstRow, nullptr);
    grid.setProps(byList);
    EXPECT_EQ(gridViewEntryLines(grid), lines);
    EXPECT_EQ(grid.rowWidget(firstKey), firstRow);
    EXPECT_TRUE(grid.model().inputs().items.isSharedWith(ships));
}

TEST_F(OxleGridViewTest, WhileTheRowsRevisionStaysNewInputsKeepTheRowsOfUnchangedItems) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    // Without grouping each ship has exactly one row, in the order of the list.
    props.gridState.groupingSetting.reset();
    props.rowsRevision = 1;
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    const auto rowOf = [&grid](const char* key) { return grid.rowWidget(QString::fromLatin1(key)); };
    // QPointer rather than a bare pointer: if a row is deleted and a new one happens to get the
    // same address, a bare pointer would report the row as kept.
    const QPointer<QWidget> first = rowOf("ship_001");
    const QPointer<QWidget> second = rowOf("ship_002");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // A filter that drops a row (a search letter): the others stay as they are.
    props.items.removeAt(0);
    grid.setProps(props);
    EXPECT_EQ(rowOf("ship_001"), first);
    EXPECT_EQ(rowOf("ship_002"), second);

    // A changed item is shown anew under its key, also when its row is kept for later.
    props.items[0]->name = QStringLiteral("Ship 001, refitted");
    // With ship_000 removed, items[0] is ship_001. Its key is unchanged, so the grid has to notice
    // the new name by comparing the items.
    grid.setProps(props);
    EXPECT_NE(rowOf("ship_001"), first);
    EXPECT_EQ(rowOf("ship_002"), second);
    EXPECT_EQ(gridViewCellTexts(qobject_cast<OxleGridRowParts*>(rowOf("ship_001"))->fullLine()).front(),
              QStringLiteral("Ship 001, refitted"));

    // A new revision, another grid state or no revision at all: every row is built again.
    const auto rebuildsRows = [&](OxleGridProps<GridViewShip> changed) {
        // Each call compares with the row left by the call before, so it answers for the latest
        // change alone.
        const QPointer<QWidget> before = rowOf("ship_002");
        grid.setProps(changed);
        return rowOf("ship_002") != before;
    };
    // The counter-check: the same input must keep the row, or the true results below would prove
    // nothing.
    EXPECT_FALSE(rebuildsRows(props));
    props.rowsRevision = 2;
    EXPECT_TRUE(rebuildsRows(props));
    props.gridState.isSortDescending = false;
    // Sorting by name leaves the ships in their order. The row of ship_002 stays in view, and a
    // new widget for it comes from the changed state and not from scrolling or moving.
    props.gridState.sortedColumnKey = QStringLiteral("name");
    EXPECT_TRUE(rebuildsRows(props));
    props.rowsRevision.reset();
    EXPECT_TRUE(rebuildsRows(props));
}

// Counts the header widgets styled more than once: each is styled as it is made, and again
// when it is moved under another parent after.
class HeaderRestyleCounter final : public QObject {
public:
    // Installed on the application, the filter sees the events of widgets that do not exist yet,
    // which is needed to catch their first styling.
    HeaderRestyleCounter() { qApp->installEventFilter(this); }
    ~HeaderRestyleCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange && isHeaderPart(watched)) {
            // Counts a widget once, at its second styling, however often it is styled after that.
            if (++styled[watched] == 2) ++restyled;
        }
        // Looks on without taking the event, so styling goes on as it would without the counter.
        return false;
    }
    QHash<QObject*, int> styled;
    int restyled = 0;

private:
    static bool isHeaderPart(QObject* object) {
        // Starts at the object itself, so the header rows count as well as what lies inside them.
        // The row's name must be set and the widget be under it by the time the event comes.
        for (QObject* at = object; at != nullptr; at = at->parent()) {
            if (at->objectName() == QLatin1String("oxleGridHeaderRow") ||
                at->objectName() == QLatin1String("oxleGridFrozenHeaderRow"))
                return true;
        }
        return false;
    }
};

TEST_F(OxleGridViewTest, TheHeaderRowsAreMadeInTheirPlaceAndStyledOnce) {
    const QString sheetBefore = qApp->styleSheet();
    // The rule matches no widget. It puts an application style sheet in force, so that making and
    // moving widgets goes through style sheet styling. The sheet from before is restored at the
    // end, as it belongs to the whole process.
    qApp->setStyleSheet(QStringLiteral("QLabel#noSuchLabel { color: red; }"));
    OxleGridProps<GridViewShip> props = gridViewProps();
    {
        // Made alone and moved into a grid: styled again (what the counter sees).
        QWidget host;
        HeaderRestyleCounter moved;
        auto* alone = new OxleGridHeaderRowView(
            OxleGridHeaderInputs{props.gridState, {}, oxleGridColumnHeaders(props.columns), {}, {}, {}});
        alone->setParent(&host);
        // Shows that the counter notices a move at all; without this, the 0 expected below could
        // just mean that it sees nothing. The new parent owns the header row and deletes it.
        EXPECT_GT(moved.restyled, 0);
    }
    {
        // Made before the grid, so that it also counts the styling done during construction.
        HeaderRestyleCounter counter;
        OxleGrid<GridViewShip> grid(props);
        grid.resize(600, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.header()->isVisible(); }, 30000));
        EXPECT_EQ(counter.restyled, 0);
        EXPECT_TRUE(grid.scrollView()->isAncestorOf(grid.header()));
        ASSERT_NE(grid.frozenHeader(), nullptr);
        EXPECT_TRUE(grid.frozenHeader()->isAncestorOf(grid.frozenHeader()->child()));
        // The frozen header still shows its copy once the grid is scrolled sideways.
        grid.scrollView()->horizontal()->setOffset(60);
        EXPECT_TRUE(grid.frozenHeader()->isVisible());
        EXPECT_TRUE(grid.frozenHeader()->child()->isVisible());
    }
    qApp->setStyleSheet(sheetBefore);
}

// With a headers revision, a header is kept while the rows are and its group holds the same
// rows; anything else it shows builds it again.
TEST_F(OxleGridViewTest, WhileBothRevisionsStayAHeaderOfTheSameRowsIsKept) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting =
        GroupingSetting{QStringLiteral("faction"), std::nullopt, false, GroupHeaderStyle::medium};
    // Both revisions are set, as a header is kept only while neither of them changes.
    props.rowsRevision = 1;
    props.headersRevision = 1;
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    ASSERT_TRUE(grid.model().entries().at(0).isGroupHeader());
    // Entry 0 is the Hegemony header, the first faction in text order. It is fetched anew on each
    // call because the widget may have been replaced.
    const auto header = [&grid] { return QPointer<QWidget>(grid.scrollView()->entryWidget(0)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return header() != nullptr; }, 30000));
    const auto rebuildsHeader = [&](const OxleGridProps<GridViewShip>& changed) {
        const QPointer<QWidget> before = header();
        grid.setProps(changed);
        return header() != before;
    };

    EXPECT_FALSE(rebuildsHeader(props)) << "nothing changed";
    // The first group (Hegemony) loses a ship: its count changes.
    OxleGridProps<GridViewShip> fewer = props;
    // Item 0 is ship_000, a Hegemony ship, so the first group is the one that shrinks.
    fewer.items.removeAt(0);
    EXPECT_TRUE(rebuildsHeader(fewer));
    // The same input a second time keeps the header: the change in the group was the cause, not
    // the call to setProps.
    EXPECT_FALSE(rebuildsHeader(fewer));
    // A ship of the group changes, a key named changed, a new headers or rows revision.
    OxleGridProps<GridViewShip> renamed = fewer;
    // After the removal, item 4 is ship_005, and 5 % 5 gives faction 0. The assertion below guards
    // this count, since a ship of another group would leave the first header alone.
    renamed.items[4]->name = QStringLiteral("Renamed");
    ASSERT_TRUE(renamed.items[4]->factions.contains(QStringLiteral("Hegemony")));
    EXPECT_TRUE(rebuildsHeader(renamed));
    OxleGridProps<GridViewShip> named = renamed;
    // The item equals the one given before; naming its key is enough to have its group's header
    // built again.
    named.changedItemKeys = {renamed.items[4]->id};
    EXPECT_TRUE(rebuildsHeader(named));
    named.changedItemKeys.clear();
    // Taking the key back is no change of its own: the keys count for the input they come with.
    EXPECT_FALSE(rebuildsHeader(named));
    named.headersRevision = 2;
    EXPECT_TRUE(rebuildsHeader(named));
    named.rowsRevision = 2;
    EXPECT_TRUE(rebuildsHeader(named));
    // Without a headers revision every new input builds it again.
    named.headersRevision.reset();
    // Tried twice with the same input, because without the revision even an unchanged input must
    // build the header again.
    EXPECT_TRUE(rebuildsHeader(named));
    EXPECT_TRUE(rebuildsHeader(named));
}

TEST_F(OxleGridViewTest, AnItemThatChangesWhileItsRowIsOutOfViewShowsItsNewValuesWhenScrolledBack) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    props.rowsRevision = 1;
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    const auto rowOf = [&grid](const char* key) { return grid.rowWidget(QString::fromLatin1(key)); };
    const auto nameOf = [&rowOf](const char* key) {
        auto* row = qobject_cast<OxleGridRowParts*>(rowOf(key));
        // An empty text for a missing row lets the waits below ask again and again while the row
        // is out of view or being built.
        return row != nullptr ? gridViewCellTexts(row->fullLine()).value(0) : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("ship_001") != nullptr; }, 30000));
    // Held over the whole test to show later that the very same widget comes back, not an equal
    // one.
    const QPointer<QWidget> second = rowOf("ship_002");

    // Scrolled down until the first rows are out of view, kept aside for scrolling back.
    grid.scrollView()->vertical()->setOffset(30 * OxleGridRowParts::cellHeight);
    // The wait makes sure that the change below meets a row that is out of view. Changed while
    // still shown, it would take the other way tested at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("ship_001") == nullptr; }, 30000));
    const auto index = std::find_if(props.items.begin(), props.items.end(),
                                    [](const auto& ship) { return ship && ship->id == QLatin1String("ship_001"); });
    ASSERT_NE(index, props.items.end());
    (*index)->name = QStringLiteral("Ship 001, refitted");
    grid.setProps(props);

    // Back at the top: the changed item's row is built again, the unchanged one's stays.
    grid.scrollView()->vertical()->setOffset(0);
    // The text is awaited and not just the row: a row kept aside with the old name would also be
    // found under this key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameOf("ship_001") == QStringLiteral("Ship 001, refitted"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("ship_002") != nullptr; }, 30000));
    // The row kept aside was put back unchanged, though the list was replaced in the meantime.
    EXPECT_EQ(rowOf("ship_002"), second);

    // Changed again while shown: built again under its key.
    const QPointer<QWidget> refitted = rowOf("ship_001");
    (*index)->name = QStringLiteral("Ship 001, refitted twice");
    grid.setProps(props);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return nameOf("ship_001") == QStringLiteral("Ship 001, refitted twice"); }, 30000));
    EXPECT_NE(rowOf("ship_001"), refitted);
    EXPECT_EQ(rowOf("ship_002"), second);
}

// With a row height the rows take it exactly, and the padding from the row builder adds nothing:
// 40 stays 40. Without one the entry is measured, and the same padding gives 10 + 40 + 10 = 60.
// Subgroup headers are 28 high in each style, while group headers go from 28 to 44.
TEST_F(OxleGridViewTest, EntryHeightsFollowRowHeightHeaderStylesOrTheRowsOwnHeight) {
    struct Case {
        const char* name;
        std::optional<double> rowHeight;
        bool grouped;
        GroupHeaderStyle style;
        int groupHeader;
        int subgroupHeader;
        int row;
    };
    const Case cases[] = {
        {"large headers", 48, true, GroupHeaderStyle::large, 44, 28, 48},
        {"medium headers", 40, true, GroupHeaderStyle::medium, 32, 28, 40},
        {"small headers", 40, true, GroupHeaderStyle::small, 28, 28, 40},
        {"no headers: every entry rowHeight", 48, false, GroupHeaderStyle::medium, 0, 0, 48},
        // Without rowHeight each entry is measured: the row builder's 10 of padding above and
        // below the 40 high cells; the headers as their style draws them.
        {"measured", std::nullopt, true, GroupHeaderStyle::large, 44, 28, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OxleGridProps<GridViewShip> props = gridViewProps();
        props.rowHeight = c.rowHeight;
        if (c.grouped) {
            props.gridState.groupingSetting->headerStyle = c.style;
        } else {
            props.gridState.groupingSetting.reset();
        }
        // Set in each case, so that the fixed heights are shown to win over what the row itself
        // asks for.
        props.rowBuilder = [](QWidget* line, const GridViewShip&, const RowBuilderModifiers<GridViewShip>&) {
            line->setContentsMargins(0, 10, 0, 10);
            return line;
        };
        OxleGrid<GridViewShip> grid(props);
        grid.resize(600, 400);
        grid.show();
        const auto& entries = grid.model().entries();
        // Goes through the built entries alone, since a measured height needs a widget. In the
        // case without grouping no header turns up, so its two zeros are not compared.
        for (int index : grid.scrollView()->builtEntries()) {
            const auto& entry = entries.at(std::size_t(index));
            const int height = grid.scrollView()->entryRect(index).height();
            if (!entry.isGroupHeader()) {
                EXPECT_EQ(height, c.row) << index;
            } else {
                // A subgroup index of 0 or more marks a subgroup header; a top-level header has a
                // negative one.
                EXPECT_EQ(height, entry.subgroupIndex >= 0 ? c.subgroupHeader : c.groupHeader) << index;
            }
        }
    }
}

TEST_F(OxleGridViewTest, ClicksCheckRowsOrReportThemAsThePageAsks) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    // The ship also stays in the normal list. It is shown twice, as "pinned_ship_002" and as
    // "ship_002", and the two rows react differently to clicks.
    props.pinnedItems = {gridViewShips(3).at(2).value()};
    QStringList selected;
    props.onRowSelected = [&selected](const GridViewShip& ship) { selected << ship.id; };
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    // Looks the row up for each click, because checking builds rows anew. The assertion leaves
    // just the lambda, so a missing row fails the test but does not stop it.
    const auto click = [&grid](const QString& rowKey, Qt::KeyboardModifiers keys) {
        QWidget* row = grid.rowWidget(rowKey);
        ASSERT_NE(row, nullptr) << rowKey.toStdString();
        gridViewClick(row, QPoint(20, 20), keys);
    };

    // A pinned row only reports its item.
    click(QStringLiteral("pinned_ship_002"), Qt::ControlModifier);
    EXPECT_EQ(selected, QStringList{QStringLiteral("ship_002")});
    EXPECT_TRUE(grid.controller().checkedItemIdsReadonly().isEmpty());

    // A Shift-click before any other click changes nothing; then Ctrl and Shift ranges.
    click(QStringLiteral("ship_003"), Qt::ShiftModifier);
    EXPECT_TRUE(grid.controller().checkedItemIdsReadonly().isEmpty());
    click(QStringLiteral("ship_001"), Qt::ControlModifier);
    // The range runs from the last Ctrl-clicked row to this one with both ends included, so rows 1
    // to 4 are checked. The Shift-click on ship_003 above left no start behind.
    click(QStringLiteral("ship_004"), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(grid.controller().checkedItemIdsReadonly(),
              (QSet<QString>{QStringLiteral("ship_001"), QStringLiteral("ship_002"), QStringLiteral("ship_003"),
                             QStringLiteral("ship_004")}));

    // Without a selected item a plain click is not reported; with one it is, and the checks go.
    click(QStringLiteral("ship_005"), Qt::NoModifier);
    // The one entry is still that of the pinned row: the plain click added nothing, though it did
    // clear the checks.
    EXPECT_EQ(selected.size(), 1);
    EXPECT_TRUE(grid.controller().checkedItemIdsReadonly().isEmpty());
    props.selectedItem = gridViewShips(1).at(0);
    grid.setProps(props);
    // Checks a row first, so that the plain click after it has something to clear.
    click(QStringLiteral("ship_006"), Qt::ControlModifier);
    click(QStringLiteral("ship_007"), Qt::NoModifier);
    EXPECT_EQ(selected.back(), QStringLiteral("ship_007"));
    EXPECT_TRUE(grid.controller().checkedItemIdsReadonly().isEmpty());
}

TEST_F(OxleGridViewTest, WithoutItemsThePinnedGroupStillShowsUnderTheHeader) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    const auto ships = gridViewShips(2);
    // An empty optional stands for no row: the three entries counted below are the pinned header
    // and the two pinned ships.
    props.items = {std::nullopt};
    props.pinnedItems = {ships.at(0).value(), ships.at(1).value()};
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    ASSERT_EQ(grid.scrollView()->entryCount(), 3);
    EXPECT_NE(grid.scrollView()->entryWidget(0)->findChild<OxleGridGroupHeaderView*>(), nullptr);
    EXPECT_NE(grid.rowWidget(QStringLiteral("pinned_ship_000")), nullptr);
    EXPECT_NE(grid.rowWidget(QStringLiteral("pinned_ship_001")), nullptr);
    EXPECT_NE(grid.headerRow(), nullptr);
    // The entries start below the space of the column header; an offset of 0 here would put the
    // pinned header under it.
    EXPECT_EQ(grid.scrollView()->entryRect(0).top(), OxleGridScrollView::headerHeight);
}

TEST_F(OxleGridViewTest, CellsSeeTheRowsHoverAndChecksAndFallBackToTheItemsText) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    // Declared before the grid because the builders write to these lists by reference: the grid is
    // destroyed first, so no builder can outlive them. Each pair holds the hover state and then
    // the check state.
    QList<std::pair<bool, bool>> seenByCells;
    QList<bool> seenByRows;
    props.columns[1].itemCellBuilder = [&seenByCells](const GridViewShip& ship, const CellBuilderModifiers& modifiers) {
        if (ship.id == QLatin1String("ship_000")) seenByCells << std::pair{modifiers.isHovering, modifiers.isRowChecked};
        return gridViewText(QStringLiteral("x"));
    };
    // With no frozen column there is no second copy of the cell in an overlay, so what is recorded
    // comes from the row's one line.
    props.columns[0].defaultState.isFrozen = false;
    props.columns[2].itemCellBuilder = {};  // the item's text form: its key
    props.columns[3].itemCellBuilder = [](const GridViewShip&, const CellBuilderModifiers&) -> QWidget* { return nullptr; };
    props.rowBuilder = [&seenByRows](QWidget* line, const GridViewShip& ship,
                                     const RowBuilderModifiers<GridViewShip>& modifiers) {
        if (ship.id == QLatin1String("ship_000")) seenByRows << modifiers.isHovering;
        return line;
    };
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    auto* row = qobject_cast<OxleGridRowParts*>(grid.rowWidget(QStringLiteral("ship_000")));
    ASSERT_NE(row, nullptr);
    // Both ways of giving no cell end in the same text: the hull column has no builder, and the
    // cost column's builder returns null.
    EXPECT_EQ(gridViewCellTexts(row->fullLine()).mid(2, 2), (QStringList{QStringLiteral("ship_000"), QStringLiteral("ship_000")}));
    const QList<QWidget*> cells = row->fullLine()->findChildren<QWidget*>(QStringLiteral("oxleGridCell"));
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells.back()->size(), QSize(150, 40));
    EXPECT_EQ(cells.front()->mapTo(row, QPoint(0, 0)).x(), 16) << "the first cell starts 16 from the row's edge";
    EXPECT_EQ(cells.at(1)->mapTo(row, QPoint(0, 0)).x(), 16 + 150 + 8);
    // Nothing frozen: no overlay on the row, none shown over the header, also scrolled sideways.
    EXPECT_EQ(row->frozenOverlay(), nullptr);
    grid.scrollView()->horizontal()->setOffset(60);
    EXPECT_FALSE(grid.frozenHeader()->isVisible());

    // Drops what was recorded while the row was first built, so that the checks below see the
    // hover's effect alone.
    seenByCells.clear();
    seenByRows.clear();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->hoverBox()->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row->hoverBox(), &enter);
    // Cells are built again for the hover state from the event loop, not inside the enter event,
    // so the loop has to run first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seenByCells.contains(std::pair{true, false}));
    EXPECT_TRUE(seenByRows.contains(true));
}

// Rows placed under a pointer that rests over the grid (the list came after the grid showed)
// show their hover state at once, and the cells are built for it; the pointer moving on moves it.
TEST_F(OxleGridViewTest, ARowPlacedUnderTheRestingPointerShowsItsHoverStateAndLosesItWhenThePointerLeaves) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    // The rows are held back, so that the grid is first shown empty and the pointer can come to
    // rest before a row exists.
    QList<std::optional<GridViewShip>> ships = props.items;
    props.items = {};
    QStringList hoveredCells;
    props.columns[1].itemCellBuilder = [&hoveredCells](const GridViewShip& ship,
                                                       const CellBuilderModifiers& modifiers) {
        if (modifiers.isHovering) hoveredCells << ship.id;
        return gridViewText(QStringLiteral("x"));
    };
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    // Pointer positions mean something only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QPoint resting(300, 150);
    QCursor::setPos(grid.mapToGlobal(resting));
    // Both the cursor and the window's own idea of the pointer are set before the rows come. From
    // here until the rows are placed no pointer event is sent, so the grid has to find the hovered
    // row by itself.
    QTest::mouseMove(grid.windowHandle(), resting);
    QCoreApplication::processEvents();

    props.items = ships;
    grid.setProps(props);
    const auto rowAt = [&grid](QPoint at) -> OxleGridRowParts* {
        // childAt gives the innermost widget, a label or a box, so the way leads up through the
        // parents until a row is found. Null means that there is no row at this point.
        for (QWidget* widget = grid.childAt(at); widget != nullptr; widget = widget->parentWidget()) {
            if (auto* row = qobject_cast<OxleGridRowParts*>(widget)) return row;
        }
        return nullptr;
    };
    const QPointer<OxleGridRowParts> under = rowAt(resting);
    ASSERT_NE(under, nullptr);
    // The row is held in a QPointer and tested first, since it could be replaced during the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return under && under->hoverBox()->isHovering(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hoveredCells.contains(under->key()); }));
    // A set, because the same ship's cell may be built for hover more than once. A second id would
    // mean that another row was taken for the hovered one.
    EXPECT_EQ(QSet<QString>(hoveredCells.cbegin(), hoveredCells.cend()).size(), 1)
        << hoveredCells.join(u',').toStdString();
    int hovering = 0;
    for (OxleGridRowParts* row : grid.findChildren<OxleGridRowParts*>()) hovering += row->hoverBox()->isHovering();
    EXPECT_EQ(hovering, 1) << "only the row under the pointer";

    // One row height further down is the same spot in the next row, as rows follow each other
    // without a gap.
    const QPoint below = resting + QPoint(0, under->height());
    QCursor::setPos(grid.mapToGlobal(below));
    QTest::mouseMove(&grid, below);
    const QPointer<OxleGridRowParts> next = rowAt(below);
    ASSERT_NE(next, nullptr);
    // Both conditions must hold at the same moment: the next row has gained the hover state and
    // the first has lost it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return next && under && next->hoverBox()->isHovering() && !under->hoverBox()->isHovering(); }));
}

// The row's line of cells lies straight in the hover box, as large as the row: a new line for
// the hover state takes the old one's place, and a wider row widens it.
TEST_F(OxleGridViewTest, ARowsLineFillsItsHoverBoxWhenBuiltAgainForTheHoverAndWhenTheRowIsResized) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    props.columns[0].defaultState.isFrozen = false;
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    auto* row = qobject_cast<OxleGridRowParts*>(grid.rowWidget(QStringLiteral("ship_000")));
    ASSERT_NE(row, nullptr);
    // Compares two levels, the line against the hover box and the hover box against the row.
    // Checking just one would miss an offset or a margin in the other.
    const auto fills = [row](QWidget* line) {
        return line != nullptr && line->parentWidget() == row->hoverBox() && line->isVisible() &&
               line->geometry() == row->hoverBox()->rect() && row->hoverBox()->geometry() == row->rect();
    };
    const QPointer<QWidget> first = row->fullLine();
    EXPECT_TRUE(fills(first));
    EXPECT_EQ(row->sizeHint().height(), first->sizeHint().height()) << "the row is measured as its line";

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->hoverBox()->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row->hoverBox(), &enter);
    // The line is replaced later from the event loop, while the row itself stays; a changed
    // fullLine() is the sign that this has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->fullLine() != first.data(); }, 30000));
    EXPECT_TRUE(fills(row->fullLine()));
    // Objects given to deleteLater are not reliably deleted by running the event loop from inside
    // a function, so their deletion is forced here before the old line is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr) << "the line before goes";

    grid.resize(900, 400);
    // The content is 822 wide, so a row of at least 860 has really been widened to the view and
    // not just kept at its columns' width. The 40 leave room for what the grid places beside the
    // rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->width() >= 900 - 40; }, 30000));
    EXPECT_TRUE(fills(row->fullLine()));
}

TEST_F(OxleGridViewTest, ACellIsMadeInsideItsBoxAndOneMadeWithoutAParentIsTakenIntoItsBox) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    props.columns[0].defaultState.isFrozen = false;
    QPointer<QWidget> madeInside;
    QPointer<QWidget> offeredBox;
    // The first of two kinds of builder: it uses the offered parent, so its label never exists as
    // a separate top-level widget.
    props.columns[1].itemCellBuilder = [&](const GridViewShip& ship, const CellBuilderModifiers& modifiers) -> QWidget* {
        auto* label = new QLabel(QStringLiteral("inside"), modifiers.parent);
        if (ship.id == QLatin1String("ship_000")) {
            madeInside = label;
            offeredBox = modifiers.parent;
        }
        return label;
    };
    QPointer<QWidget> madeAlone;
    // The second kind ignores the offered parent, and the grid has to place the finished label
    // itself.
    props.columns[2].itemCellBuilder = [&](const GridViewShip& ship, const CellBuilderModifiers&) -> QWidget* {
        auto* label = new QLabel(QStringLiteral("alone"));
        if (ship.id == QLatin1String("ship_000")) madeAlone = label;
        return label;
    };
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    grid.show();
    auto* row = qobject_cast<OxleGridRowParts*>(grid.rowWidget(QStringLiteral("ship_000")));
    ASSERT_NE(row, nullptr);
    const QList<QWidget*> boxes = row->fullLine()->findChildren<QWidget*>(QStringLiteral("oxleGridCell"));
    ASSERT_GE(boxes.size(), 3);
    ASSERT_NE(madeInside, nullptr);
    EXPECT_EQ(offeredBox, boxes.at(1)) << "the builder is offered its own column's box";
    EXPECT_EQ(madeInside->parentWidget(), boxes.at(1));
    ASSERT_NE(madeAlone, nullptr);
    EXPECT_EQ(madeAlone->parentWidget(), boxes.at(2));
    // Visibility is checked for both, because a child added to a parent that is already shown
    // stays hidden until it is shown itself.
    EXPECT_TRUE(madeInside->isVisible());
    EXPECT_TRUE(madeAlone->isVisible());
    EXPECT_EQ(gridViewCellTexts(row->fullLine()).mid(1, 2), (QStringList{QStringLiteral("inside"), QStringLiteral("alone")}));
}

// The row's own holders skip the style's polish; the cells inside them are still styled, also by
// rules that name the holders as their ancestors.
TEST_F(OxleGridViewTest, TheStyleSheetStillStylesCellsInsideTheRowsHolders) {
    const QString sheetBefore = qApp->styleSheet();
    // The first rule names the label alone, the second needs the line holder as an ancestor. The
    // second would fail if skipping the polish also took the holder out of the rule matching.
    qApp->setStyleSheet(
        QStringLiteral("QLabel#shipLabel { color: rgb(200, 10, 20); }\n"
                       "#oxleGridFullLine QLabel#noteLabel { color: rgb(10, 200, 20); }"));
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    props.columns[0].defaultState.isFrozen = false;
    // Makes a builder for labels with the given object name. The pointer to the name is kept, not
    // the text, which is fine for the literals used here.
    const auto namedLabel = [](const char* name) {
        return [name](const GridViewShip&, const CellBuilderModifiers& modifiers) -> QWidget* {
            auto* label = new QLabel(QString::fromLatin1(name), modifiers.parent);
            label->setObjectName(QString::fromLatin1(name));
            return label;
        };
    };
    props.columns[1].itemCellBuilder = namedLabel("shipLabel");
    props.columns[2].itemCellBuilder = namedLabel("noteLabel");
    {
        // The grid lives in its own block, so that it is gone before the application's style sheet
        // is set back.
        OxleGrid<GridViewShip> grid(props);
        grid.resize(600, 400);
        grid.show();
        auto* row = qobject_cast<OxleGridRowParts*>(grid.rowWidget(QStringLiteral("ship_000")));
        ASSERT_NE(row, nullptr);
        auto* styled = row->findChild<QLabel*>(QStringLiteral("shipLabel"));
        auto* note = row->findChild<QLabel*>(QStringLiteral("noteLabel"));
        ASSERT_NE(styled, nullptr);
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return styled->isVisible() && note->isVisible(); }, 30000));
        // A style sheet's text colour is written into the widget's palette, so it can be read
        // there without drawing.
        EXPECT_EQ(styled->palette().color(QPalette::WindowText), QColor(200, 10, 20));
        EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(10, 200, 20));
        // The holders count as polished, so nothing polishes them again later.
        for (QWidget* holder : row->findChildren<QWidget*>()) {
            // Hidden widgets are left out, since Qt polishes a widget when it is first shown.
            if (holder->isVisible()) {
                EXPECT_TRUE(holder->testAttribute(Qt::WA_WState_Polished)) << holder->objectName().toStdString();
            }
        }
    }
    qApp->setStyleSheet(sheetBefore);
}

TEST_F(OxleGridViewTest, OnLoadedComesOnceAfterTheFirstFrameWithAControllerThatFollowsTheGrid) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    // Copies of the controllers are kept, and the last check uses one that was received before the
    // items were replaced.
    QList<OxleGridController<GridViewShip>> controllers;
    props.onLoaded = [&controllers](const OxleGridController<GridViewShip>& controller) { controllers << controller; };
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(controllers.isEmpty()) << "nothing drawn yet";
    grid.show();
    // Draws at once instead of waiting for a paint event, as the call is due after the first
    // frame.
    grid.repaint();
    // Runs the loop until the call has come, but 20 turns at most, so a missing call ends in a
    // failed assertion and not in a hang.
    for (int turn = 0; turn < 20 && controllers.isEmpty(); ++turn) QCoreApplication::processEvents();
    ASSERT_EQ(controllers.size(), 1);

    props.items = gridViewShips(10);
    grid.setProps(props);
    grid.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(controllers.size(), 1) << "new inputs make no new controller";
    // Ten ships and the Ziggurat; ship_000 serves two factions and is displayed twice.
    EXPECT_EQ(controllers.front().lastDisplayedItemsReadonly().size(), 11 + 1);
}

TEST_F(OxleGridViewTest, RowsAndTheFrozenHeaderFollowADividerDragAtOnceAndTheStateComesOnRelease) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    // The callback below needs the grid, but has to be in the props before the grid can be made.
    // The pointer closes this circle; it is null until the grid exists, so no update may come
    // during construction.
    OxleGrid<GridViewShip>* grid = nullptr;
    int updates = 0;
    props.updateGridState = [&](const GridStateUpdate& update) {
        ++updates;
        // Does what a page does: applies the update to its own state and hands the result back
        // through setProps. An update that gives no state leads to the default one.
        props.gridState = update(props.gridState).value_or(OxleGridState{});
        grid->setProps(props);
    };
    OxleGrid<GridViewShip> shown(props);
    grid = &shown;
    shown.resize(600, 400);
    shown.show();
    shown.scrollView()->horizontal()->setOffset(40);
    const QString key = gridViewFirstRow(shown).rowKey;
    const int contentBefore = shown.scrollView()->lineWidth();

    // The divider after column 0 lies between the name and the check column, so these two share
    // the change.
    const auto drag = gridViewDividerDrag(shown.header()->dividerAfter(0));
    ASSERT_TRUE(drag);
    drag(QEvent::MouseButtonPress, 0);
    drag(QEvent::MouseMove, 30);
    auto* row = qobject_cast<OxleGridRowParts*>(shown.rowWidget(key));
    ASSERT_NE(row, nullptr);
    const QList<QWidget*> cells = row->fullLine()->findChildren<QWidget*>(QStringLiteral("oxleGridCell"));
    ASSERT_EQ(cells.size(), 5);
    // 150 + 30 = 180 here, and 150 - 30 = 120 for the neighbour. The sum stays 300, which is why
    // the width of the line does not change below.
    EXPECT_EQ(cells.at(0)->width(), 180);
    EXPECT_EQ(cells.at(1)->width(), 120) << "the neighbour gives the width";
    EXPECT_EQ(cells.at(1)->mapTo(row, QPoint()).x(), 16 + 180 + 8);
    EXPECT_EQ(row->frozenOverlay()->width(), 174 + 30);
    EXPECT_EQ(shown.frozenHeader()->width(), 174 + 30);
    EXPECT_EQ(shown.scrollView()->lineWidth(), contentBefore);
    // Saving on each move would call setProps, which builds rows again under the moving pointer.
    EXPECT_EQ(updates, 0) << "nothing written while the divider moves";

    drag(QEvent::MouseButtonRelease, 30);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(props.gridState.columnsState.value(QStringLiteral("name")).width, 180);
    // Fetched again, since the release replaced the grid state and with it the rows. The new row
    // must show the same width as the drag did.
    auto* rebuilt = qobject_cast<OxleGridRowParts*>(shown.rowWidget(key));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->fullLine()->findChild<QWidget*>(QStringLiteral("oxleGridCell"))->width(), 180);
    EXPECT_EQ(shown.scrollView()->horizontal()->offset(), 40) << "the sideways scroll stays";
}

TEST_F(OxleGridViewTest, GroupHeadersSpanTheVisibleWidthWhenItExceedsTheContent) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    OxleGrid<GridViewShip> grid(props);
    grid.resize(1500, 400);
    grid.show();
    // 750 for the columns and 8 * 9 = 72 for the gaps and edges give 822, well below the 1500 of
    // the grid.
    const int contentWidth = 5 * 150 + 8 * (5 + 4);
    // Guards the setup: if the content were the wider one, the line width would follow it and the
    // checks below would test something else.
    ASSERT_GT(grid.scrollView()->visibleWidth(), contentWidth);
    EXPECT_EQ(grid.scrollView()->lineWidth(), grid.scrollView()->visibleWidth());
    QWidget* header = grid.scrollView()->entryWidget(0);
    ASSERT_NE(header, nullptr);
    auto* drawn = header->findChild<OxleGridGroupHeaderView*>();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->width(), grid.scrollView()->visibleWidth());
    EXPECT_EQ(grid.headerRow()->width(), grid.scrollView()->visibleWidth());
}

TEST_F(OxleGridViewTest, RowsOfADropGroupingDragTheCheckedRowsAndItsHeadersTakeDrops) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.groups.append(std::make_shared<GridViewDockGrouping>());
    // No subgroups here, and small headers, so that more rows fit and the first four are in view
    // to be clicked.
    props.gridState.groupingSetting = GroupingSetting{QStringLiteral("dock"), std::nullopt, false, GroupHeaderStyle::small};
    props.pinnedItems = {gridViewShips(1).at(0).value()};
    OxleGrid<GridViewShip> grid(props);
    grid.resize(600, 500);
    grid.show();
    QStringList keys;
    for (const auto& entry : grid.model().entries()) {
        // The pinned copy of ship_000 is left out, as it can be neither checked nor dragged.
        if (!entry.isGroupHeader() && !entry.isPinned && keys.size() < 4) keys << entry.rowKey;
    }
    ASSERT_EQ(keys.size(), 4);
    for (const QString& key : keys.mid(0, 3)) gridViewClick(grid.rowWidget(key), QPoint(20, 20), Qt::ControlModifier);

    // Finds the drag part of a row, or null when the row is not built. For the pinned row null is
    // the expected answer.
    const auto behaviourOf = [&grid](const QString& rowKey) {
        QWidget* row = grid.rowWidget(rowKey);
        return row != nullptr ? row->findChild<OxleGridRowDragBehaviour*>() : nullptr;
    };
    ASSERT_NE(behaviourOf(keys.at(1)), nullptr);
    // Dragging one checked row takes along the two others, in display order, together with the key
    // of the grouping they come from.
    EXPECT_EQ(behaviourOf(keys.at(1))->payload(), (OxleGridDragData{keys.mid(0, 3), QStringLiteral("dock")}));
    ASSERT_NE(behaviourOf(keys.at(3)), nullptr);
    EXPECT_EQ(behaviourOf(keys.at(3))->payload().itemIds, QStringList{keys.at(3)}) << "an unchecked row drags alone";
    EXPECT_EQ(behaviourOf(QStringLiteral("pinned_ship_000")), nullptr) << "pinned rows are never dragged";

    int dropTargets = 0;
    for (const int index : grid.scrollView()->builtEntries()) {
        const auto& entry = grid.model().entries().at(std::size_t(index));
        if (!entry.isGroupHeader()) continue;
        const bool wrapped = grid.scrollView()->entryWidget(index)->findChild<DragTargetGroupHeader*>() != nullptr;
        // The pinned group is recognised by its fixed key. It is no real dock, so a drop there
        // would have no group to assign; the other headers in view must all be wrapped.
        EXPECT_EQ(wrapped, entry.collapseKey.groupKey != SortValue(QStringLiteral("__pinned__"))) << index;
        dropTargets += wrapped;
    }
    // Makes sure that the loop met a real group header, as it would also pass with none in view.
    EXPECT_GE(dropTargets, 1);
}

namespace {

// The text a row shows in a column: painted, or else in the label of its `box`-th cell widget.
QString gridViewColumnText(QWidget* row, const QString& columnKey, int box = 0) {
    if (row == nullptr) return {};
    // Painted cells come first because they know their column. The label fallback does not: `box`
    // counts the cells that have widgets, so with painted columns before it the number is smaller
    // than the column's.
    for (const OxleGridPaintedCellPlace& cell : oxleGridPaintedCells(row)) {
        if (cell.columnKey == columnKey) return cell.text;
    }
    auto* parts = qobject_cast<OxleGridRowParts*>(row);
    return parts != nullptr ? gridViewCellTexts(parts->fullLine()).value(box) : QString();
}

}  // namespace

TEST_F(OxleGridViewTest, PaintedCellsShowTheirTextInTheirColumnAndFollowChecksClicksAndDividerDrags) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    QList<bool> hoverSeen;
    // The column still has its widget builder from gridViewProps, and the painter takes precedence
    // over it.
    props.columns[1].itemCellPainter = [](const GridViewShip&, const CellBuilderModifiers& modifiers) {
        return OxleGridPaintedCell{modifiers.isRowChecked ? QStringLiteral("checked") : QStringLiteral("-")};
    };
    props.columns[2].itemCellPainter = [&hoverSeen](const GridViewShip& ship, const CellBuilderModifiers& modifiers) {
        if (ship.id == QLatin1String("ship_000")) hoverSeen << modifiers.isHovering;
        return OxleGridPaintedCell{ship.hullSize};
    };
    // Too long for its 150: cut, and whole in a tooltip.
    props.columns[3].itemCellPainter = [](const GridViewShip& ship, const CellBuilderModifiers&) {
        // For ship_000 this repeats "1000 credits, " eight times, 112 characters, which cannot fit
        // into 150.
        return OxleGridPaintedCell{QStringLiteral("%1 credits, ").arg(ship.cost).repeated(8)};
    };
    OxleGrid<GridViewShip> shown(props);
    shown.resize(600, 400);
    shown.show();
    // The row is built again by the check, so each step asks for the current one.
    const auto rowOf = [&shown] {
        return qobject_cast<OxleGridRowParts*>(shown.rowWidget(QStringLiteral("ship_000")));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf() != nullptr; }, 30000));
    OxleGridRowParts* row = rowOf();

    // Only the name and notes have widgets; the painted cells sit where boxes would, 8 apart.
    EXPECT_EQ(row->fullLine()->findChildren<QWidget*>(QStringLiteral("oxleGridCell")).size(), 2);
    QList<OxleGridPaintedCellPlace> painted = oxleGridPaintedCells(row);
    ASSERT_EQ(painted.size(), 3);
    EXPECT_EQ(painted.at(0).columnKey, QStringLiteral("checked"));
    EXPECT_EQ(painted.at(0).text, QStringLiteral("-"));
    EXPECT_EQ(painted.at(1).text, QStringLiteral("Frigate"));
    // Two columns with their gaps lie before it: 16 + 2 * 158 = 332, the same place that a box
    // with a widget would have.
    EXPECT_EQ(painted.at(1).rect, QRect(16 + 2 * (150 + 8), 0, 150, 40));
    const QList<QWidget*> boxes = row->fullLine()->findChildren<QWidget*>(QStringLiteral("oxleGridCell"));
    EXPECT_EQ(boxes.back()->mapTo(row, QPoint()).x(), 16 + 4 * (150 + 8)) << "the notes after three painted cells";

    // The text is drawn inside its box and cut at its edge: the next cell's gap stays clear.
    QImage image(row->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    row->fullLine()->render(&image, row->fullLine()->mapTo(row, QPoint()));
    // The line's own background, as left of its first cell.
    const QRgb background = image.pixel(2, 2);
    const auto inked = [&image, background](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixel(x, y) != background) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(painted.at(1).rect));
    EXPECT_TRUE(inked(painted.at(2).rect));
    // The cost cell covers 490 to 639, and the notes start at 648. QRect::right() is the last
    // column inside, so the strip of 8 starts one further, at 640.
    EXPECT_FALSE(inked(QRect(painted.at(2).rect.right() + 1, 0, 8, 40)));

    // The pointer on the cut text gets its whole text in a tooltip; on a short one none.
    const auto pointAt = [&](const QRect& rect) {
        const QPoint at = rect.center();
        QWidget* target = row->childAt(at);
        // A painted cell has no widget of its own, so the event goes to whichever widget lies
        // there, and the row must work out the cell from the position.
        ASSERT_NE(target, nullptr);
        QMouseEvent move(QEvent::MouseMove, target->mapFrom(row, at), target->mapToGlobal(target->mapFrom(row, at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    };
    pointAt(painted.at(1).rect);
    // "Frigate" fits, so no helper widget is made for it.
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("oxleGridCutText")), nullptr);
    pointAt(painted.at(2).rect);
    QWidget* cut = row->findChild<QWidget*>(QStringLiteral("oxleGridCutText"));
    ASSERT_NE(cut, nullptr);
    // A widget of the cell's size is laid over the cut text when the pointer gets there; it exists
    // to carry the tooltip.
    EXPECT_EQ(cut->geometry().size(), QSize(150, 40));
    EXPECT_NE(MovingTooltip::of(cut), nullptr);

    // A Ctrl-click on a painted cell checks the row, which paints its check.
    gridViewClick(row, painted.at(1).rect.center(), Qt::ControlModifier);
    EXPECT_EQ(shown.controller().checkedItemIdsReadonly(), QSet<QString>{QStringLiteral("ship_000")});
    // Checking replaces the row, so the wait has to allow for a moment without one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rowOf() != nullptr && gridViewColumnText(rowOf(), QStringLiteral("checked")) == u"checked"; },
        30000));

    // The pointer over the row: painted again with the hover state.
    hoverSeen.clear();
    // The row from before the check may be gone by now; the enter event has to reach the one that
    // is shown.
    row = rowOf();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->hoverBox()->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row->hoverBox(), &enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hoverSeen.contains(true); }, 30000));

    // A divider drag moves the painted cells at once.
    row = rowOf();
    const auto drag = gridViewDividerDrag(shown.header()->dividerAfter(0));
    ASSERT_TRUE(drag);
    drag(QEvent::MouseButtonPress, 0);
    drag(QEvent::MouseMove, 30);
    painted = oxleGridPaintedCells(row);
    ASSERT_EQ(painted.size(), 3);
    EXPECT_EQ(painted.at(0).rect, QRect(16 + 180 + 8, 0, 120, 40)) << "the neighbour gives the width";
    // 204 + 120 + 8 = 332, the same as before the drag: what the name gains its neighbour gives,
    // so columns further right do not move.
    EXPECT_EQ(painted.at(1).rect.x(), 16 + 180 + 8 + 120 + 8);
    drag(QEvent::MouseButtonRelease, 30);
}

TEST_F(OxleGridViewTest, APainterGivingNoCellLeavesThatRowsCellToItsBuilderAndDimmedTextIsDrawnFainter) {
    OxleGridProps<GridViewShip> props = gridViewProps();
    props.gridState.groupingSetting.reset();
    // The first ship's hull is more than text; the others' are painted, the second's dimmed.
    props.columns[2].itemCellPainter = [](const GridViewShip& ship,
                                          const CellBuilderModifiers&) -> std::optional<OxleGridPaintedCell> {
        // Empty means that this row's cell is left to the widget builder, so one column can mix
        // painted and built cells from row to row.
        if (ship.id == QLatin1String("ship_000")) return std::nullopt;
        // Solid block characters cover whole pixels. Thin letters would be blended at their edges
        // and never reach the full colour, which would spoil the brightness check.
        OxleGridPaintedCell cell{QStringLiteral("\u2588\u2588\u2588\u2588"), std::nullopt, QColor(Qt::black)};
        if (ship.id == QLatin1String("ship_002")) cell.opacity = 0.5;
        return cell;
    };
    OxleGrid<GridViewShip> shown(props);
    shown.resize(900, 400);
    shown.show();
    const auto rowOf = [&shown](const char* id) {
        return qobject_cast<OxleGridRowParts*>(shown.rowWidget(QString::fromLatin1(id)));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("ship_000") && rowOf("ship_001") && rowOf("ship_002"); }, 30000));

    OxleGridRowParts* built = rowOf("ship_000");
    EXPECT_TRUE(oxleGridPaintedCells(built).isEmpty());
    EXPECT_EQ(built->fullLine()->findChildren<QWidget*>(QStringLiteral("oxleGridCell")).size(), 5);
    // Nothing in this row is painted, so the hull is the third box and has index 2.
    EXPECT_EQ(gridViewColumnText(built, QStringLiteral("hull"), 2), QStringLiteral("Frigate"));

    // The darkest ink of a painted cell: black at full strength, grey at half.
    const auto darkest = [](OxleGridRowParts* row) {
        const QList<OxleGridPaintedCellPlace> painted = oxleGridPaintedCells(row);
        // Returns -1 for a row without exactly one painted cell. The lower limits below turn that
        // into a failure, as a bare "less than 40" would accept it.
        if (painted.size() != 1) return -1;
        QImage image(row->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        row->fullLine()->render(&image, row->fullLine()->mapTo(row, QPoint()));
        int least = 255;
        const QRect area = painted.front().rect;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
        }
        return least;
    };
    const int full = darkest(rowOf("ship_001"));
    const int dimmed = darkest(rowOf("ship_002"));
    EXPECT_GE(full, 0);
    EXPECT_LT(full, 40);
    // Black at half strength on a light background lies near 128. The limits of 90 and 170 leave
    // room for the row's background colour and rounding.
    EXPECT_GT(dimmed, 90);
    EXPECT_LT(dimmed, 170);
}

TEST_F(OxleGridViewTest, ARowBuiltAgainForAChangedItemShowsItsNewValuesInPaintedAndWidgetCells) {
    // The same steps for both kinds of cell, since a row built again has to take up the new item
    // in each.
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted ? "painted" : "widget");
        OxleGridProps<GridViewShip> props = gridViewProps();
        props.gridState.groupingSetting.reset();
        props.columns[0].defaultState.isFrozen = false;
        if (painted) {
            // The widget builder stays set beside the painter; in the other pass it alone supplies
            // the name.
            props.columns[0].itemCellPainter = [](const GridViewShip& ship, const CellBuilderModifiers&) {
                return OxleGridPaintedCell{ship.name};
            };
        }
        props.rowsRevision = 1;
        OxleGrid<GridViewShip> grid(props);
        grid.resize(600, 400);
        grid.show();
        const auto nameOf = [&grid] {
            return gridViewColumnText(grid.rowWidget(QStringLiteral("ship_001")), QStringLiteral("name"));
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameOf() == QStringLiteral("Ship 001"); }, 30000));

        // Changed while out of view, then while shown.
        grid.scrollView()->vertical()->setOffset(30 * OxleGridRowParts::cellHeight);
        // The row must really be out of view before its item changes, or the first half would test
        // the same case as the second.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.rowWidget(QStringLiteral("ship_001")) == nullptr; }, 30000));
        const auto index = std::find_if(props.items.begin(), props.items.end(),
                                        [](const auto& ship) { return ship && ship->id == QLatin1String("ship_001"); });
        ASSERT_NE(index, props.items.end());
        (*index)->name = QStringLiteral("Ship 001, refitted");
        grid.setProps(props);
        grid.scrollView()->vertical()->setOffset(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameOf() == QStringLiteral("Ship 001, refitted"); }, 30000));
        (*index)->name = QStringLiteral("Ship 001, refitted twice");
        grid.setProps(props);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameOf() == QStringLiteral("Ship 001, refitted twice"); }, 30000));
    }
}

namespace {

// An item whose copies can be counted: each holds its own token.
struct CountedGridItem {
    QString id;
    // Copying an item also copies this pointer, so its use_count rises by one for each copy that
    // exists. Copies of a list that share their data add nothing.
    std::shared_ptr<int> token;

    // Compares the token by address, so two items are equal only if one is a copy of the other.
    bool operator==(const CountedGridItem&) const = default;
};
QString gridKey(const CountedGridItem& item) { return item.id; }

}  // namespace

TEST_F(OxleGridViewTest, TheItemOfARowScrolledFarAwayIsLetGoAsTheRowGoesNotAtTheNextRebuild) {
    OxleGridProps<CountedGridItem> props;
    for (int i = 0; i < 2000; ++i) {
        props.items.append(
            CountedGridItem{QStringLiteral("item_%1").arg(i, 4, 10, QLatin1Char('0')), std::make_shared<int>(i)});
    }
    OxleGridColumn<CountedGridItem> name;
    name.key = QStringLiteral("name");
    name.name = name.key;
    name.defaultState = OxleGridColumnState{0, 150, true, false};
    name.isSortable = true;
    name.getSortValue = [](const CountedGridItem& item) { return SortValue(item.id); };
    name.itemCellBuilder = [](const CountedGridItem& item, const CellBuilderModifiers&) {
        return gridViewText(item.id);
    };
    props.columns = {name};
    props.rowsRevision = 1;
    const std::shared_ptr<int> first = props.items.front()->token;
    // Never in view: held only by the lists, as the first item is once the grid lets it go.
    const std::shared_ptr<int> last = props.items.back()->token;
    OxleGrid<CountedGridItem> grid(props);
    grid.resize(600, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.rowWidget(QStringLiteral("item_0000")) != nullptr; }, 30000));
    // The first item has a row, and that row holds copies of its own. The last has none, so its
    // count is the measure for an item held by nothing but the lists.
    EXPECT_GT(first.use_count(), last.use_count());

    // Screen after screen down, past the rows kept aside for scrolling back.
    for (int screen = 1; screen <= 40; ++screen) {
        // Each step goes on by 12 rows, 480 at 40 each, which is more than the grid's height of
        // 400, so new rows have to be built every time. After 40 steps the view is near item 480,
        // still far from the last one.
        grid.scrollView()->vertical()->setOffset(screen * 12 * OxleGridRowParts::cellHeight);
        // The row just after the one at the offset; waiting for it makes sure that each screen was
        // really built before the next step.
        const QString shown = QStringLiteral("item_%1").arg(screen * 12 + 1, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.rowWidget(shown) != nullptr; }, 30000)) << screen;
    }
    // No setProps has come since the start, so the copies can have gone only with the row itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.use_count() == last.use_count(); }, 30000))
        << first.use_count() << " against " << last.use_count();
}

namespace {

// A grid of the demo ships that orders lists of 100 ships and more on our pool, shown and drawn,
// its orders counted by `container`.
struct BackgroundOrderedGrid {
    // Runs after the members below are set, so the props already hold the demo ships. The callback
    // keeps `this`, so the object must stay where it was made.
    BackgroundOrderedGrid() {
        props.ordersInBackgroundFrom = 100;
        props.state = &container;
        props.onLoaded = [this](const OxleGridController<GridViewShip>&) { drawn = true; };
        grid = std::make_unique<OxleGrid<GridViewShip>>(props);
        grid->resize(600, 400);
        grid->show();
    }
    // The lines a grid ordering at once shows for `given`.
    static QStringList orderedAtOnce(const OxleGridProps<GridViewShip>& given) {
        // Takes away what belongs to the waiting grid: the threshold, so that the order is made at
        // once, the container, so that it counts nothing, and the callback, so that `drawn` is
        // left alone.
        OxleGridProps<GridViewShip> direct = given;
        direct.ordersInBackgroundFrom.reset();
        direct.state = nullptr;
        direct.onLoaded = nullptr;
        return gridViewEntryLines(OxleGrid<GridViewShip>(direct));
    }
    // `ships` of the demo ships, whose order waits in its sort until `gate` is released.
    OxleGridProps<GridViewShip> held(int ships) const {
        OxleGridProps<GridViewShip> waiting = props;
        waiting.items = gridViewShips(ships);
        // The sort function holds its own share of the gate, which therefore lives as long as a
        // sort that still runs on the pool.
        waiting.columns.front().getSortValue = [gate = gate](const GridViewShip& ship) {
            // The semaphore starts empty, so the sort stops at ship_000 until release() is called.
            // Props from here must not be ordered on the test's own thread, which would then wait
            // for itself.
            if (ship.id == QLatin1String("ship_000")) gate->acquire();
            return SortValue(ship.name);
        };
        return waiting;
    }
    bool settled() {
        // Waiting runs the event loop, so finished orders can be delivered to the grid meanwhile.
        return QTest::qWaitFor([this] { return container.computationsInFlight() == 0; });
    }

    // Declared first and so destroyed last: the grid, which is declared last, is gone before the
    // container that its props point to.
    ProviderContainer container;
    OxleGridProps<GridViewShip> props = gridViewProps();
    bool drawn = false;
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::unique_ptr<OxleGrid<GridViewShip>> grid;
};

}  // namespace

TEST_F(OxleGridViewTest, ALongListGivenWhileInSightIsOrderedOnThePoolAndShowsAsAnOrderAtOnceWould) {
    BackgroundOrderedGrid shown;
    // Before it has been drawn the grid would order at once, so the test has to wait for the first
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.drawn; }));
    const QStringList before = gridViewEntryLines(*shown.grid);

    // A filter that keeps every other ship, the last ones first.
    QList<std::optional<GridViewShip>> kept;
    // From 801 items it takes indexes 800, 798 and so on down to 0, which gives 401 ships, well
    // above the threshold of 100. qsizetype is signed, so the loop can end below zero.
    for (qsizetype i = shown.props.items.size() - 1; i >= 0; i -= 2) kept.append(shown.props.items.at(i));
    shown.props.items = kept;
    const QStringList expected = BackgroundOrderedGrid::orderedAtOnce(shown.props);
    // Old and new lines must differ, or the next check could not tell waiting from being done.
    ASSERT_NE(expected, before);
    shown.grid->setProps(shown.props);
    EXPECT_EQ(gridViewEntryLines(*shown.grid), before) << "the rows shown stay until the order arrives";
    ASSERT_TRUE(shown.settled());
    EXPECT_EQ(gridViewEntryLines(*shown.grid), expected);
    const QString first = gridViewFirstRow(*shown.grid).rowKey;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.grid->rowWidget(first) != nullptr; }))
        << "the rows in view follow the order";

    // A short list, a new grid state or a grid out of sight: ordered at once.
    const auto orderedAtOnce = [&](int ships, bool sorted, bool hidden) {
        OxleGridProps<GridViewShip> changed = shown.props;
        changed.items = gridViewShips(ships);
        if (sorted) changed.gridState.sortedColumnKey = QStringLiteral("cost");
        if (hidden) shown.grid->hide();
        shown.grid->setProps(changed);
        // Read right after setProps, before the event loop has run. An order from the pool could
        // not have arrived yet, so equal lines mean that it was made inside the call.
        const bool atOnce = gridViewEntryLines(*shown.grid) == BackgroundOrderedGrid::orderedAtOnce(changed);
        // Lets work still under way finish, so that it cannot reach into the next case.
        EXPECT_TRUE(shown.settled());
        shown.grid->show();
        return atOnce;
    };
    // 50 ships and the Ziggurat make 51, below the threshold. The two calls after it are above it
    // and are ordered at once for other reasons.
    EXPECT_TRUE(orderedAtOnce(50, false, false));
    EXPECT_TRUE(orderedAtOnce(700, true, false));
    EXPECT_TRUE(orderedAtOnce(600, false, true));
}

TEST_F(OxleGridViewTest, AnOrderStillOnItsWayWhenANewerListComesNeverShows) {
    BackgroundOrderedGrid shown;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.drawn; }));

    // The first list's order waits in its sort until the newer one has shown.
    const OxleGridProps<GridViewShip> older = shown.held(300);
    OxleGridProps<GridViewShip> newer = shown.props;
    newer.items = gridViewShips(200);
    // Worked out from the newer props, whose sort function does not wait at the gate.
    const QStringList expected = BackgroundOrderedGrid::orderedAtOnce(newer);

    shown.grid->setProps(older);
    // Follows without a turn of the event loop between, so the older order is still under way when
    // the newer list is handed in.
    shown.grid->setProps(newer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridViewEntryLines(*shown.grid) == expected; }));
    // The newer list is shown by now. Letting the older sort go on only here makes it finish last
    // each time, without depending on timing.
    shown.gate->release();
    // Waits for the older order too; checking earlier would pass simply because it had not
    // arrived.
    ASSERT_TRUE(shown.settled());
    EXPECT_EQ(gridViewEntryLines(*shown.grid), expected) << "the older order came last and counted for nothing";
}

TEST_F(OxleGridViewTest, ChecksAndCollapsesMadeWhileAnOrderIsOnItsWayStayWhenItArrives) {
    BackgroundOrderedGrid shown;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.drawn; }));
    OxleGridProps<GridViewShip> filtered = shown.held(500);
    // The gate holds this order back, so the clicks below meet the old rows, which are still
    // shown.
    shown.grid->setProps(filtered);

    // While it sorts: a row checked with Ctrl, the first group collapsed by a click on its header.
    const QString key = gridViewFirstRow(*shown.grid).rowKey;
    gridViewClick(shown.grid->rowWidget(key), QPoint(20, 20), Qt::ControlModifier);
    auto* header = shown.grid->scrollView()->entryWidget(0)->findChild<OxleGridGroupHeaderView*>();
    ASSERT_NE(header, nullptr);
    gridViewClick(header, QPoint(20, 10), Qt::NoModifier);
    // The collapse takes effect on the old rows at once and does not wait for the order.
    ASSERT_TRUE(shown.grid->model().entries().at(0).isCollapsed);
    shown.gate->release();
    ASSERT_TRUE(shown.settled());

    EXPECT_EQ(shown.grid->controller().checkedItemIdsReadonly(), QSet<QString>{key});
    EXPECT_TRUE(shown.grid->model().entries().at(0).isCollapsed);
    // The new order with its first group collapsed: its header, then the next group's.
    filtered.columns = shown.props.columns;
    // The normal columns were put back just before, because ordering with the held sort function
    // on this thread would block at the gate.
    const QStringList open = BackgroundOrderedGrid::orderedAtOnce(filtered);
    // Tells a group header from a subgroup header by the empty part between the bars, as in
    // "header Hegemony||0".
    const auto topHeader = [](const QString& line) {
        return line.startsWith(QLatin1String("header")) && line.section(QLatin1Char('|'), 1, 1).isEmpty();
    };
    // Starts at the second line, as the first is itself a group header.
    const auto next = std::find_if(open.cbegin() + 1, open.cend(), topHeader);
    ASSERT_NE(next, open.cend());
    // Changes the final 0 of the first header to 1, its collapsed form. The rows and subgroup
    // headers up to the next group's header are left out, as a collapsed group hides them.
    QStringList expected{open.front().chopped(1) + QLatin1Char('1')};
    expected += QStringList(next, open.cend());
    EXPECT_EQ(gridViewEntryLines(*shown.grid), expected);
}
