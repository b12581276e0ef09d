/*
 * Tests a grid's header row end to end: clicking titles to sort, hovering, dropping one title on
 * another, dragging dividers, the header and grouping menus, and repainting on a theme change. A
 * small owner object stands in for the page. The header or menu gets a snapshot of its state plus
 * an update function, and a user action calls that function, which stores the new state. Where a
 * test needs the header to follow, the owner's callback hands it fresh inputs, closing the loop.
 * Widget tests therefore look cells up again after a change, since new inputs may replace them.
 * Column order, 16 pixels of lead-in and 8 between columns are shared assumptions in the expected
 * numbers.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_drag.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_group_row.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_cells.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_menu.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_layout_updates.h"
#include "mod_manager/homebrew_grid/ui/grid_rows_test_support.h"
#include "halyx/settings/settings_test_support.h"
#include "support/test_support.h"
#include "widgets/controls/live_theme_test_support.h"
#include "widgets/tooltip/hoverable_widget.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills in only the column's default state; nothing here marks it frozen. Visible and sortable are
// the defaults, so a call names them only when it departs from that, and hiding a column means
// passing the fifth argument.
OxleGridColumnHeader ghColumn(const QString& key, const QString& name, qint64 position, double width,
                              bool visible = true, bool sortable = true) {
    OxleGridColumnHeader column;
    column.key = key;
    column.name = name;
    column.isSortable = sortable;
    column.defaultState.position = position;
    column.defaultState.width = width;
    column.defaultState.isVisible = visible;
    return column;
}

// The mods page's columns with their default states, in the page's order. "loadOrder" and
// "name" share position 4.
QList<OxleGridColumnHeader> ghModsColumns() {
    // Tests lean on this order: index 5 is "name", places 4 to 8 are the ones the drop cases
    // compare, and "loadOrder" and "lastUpdated" are the two hidden columns. Inserting a column
    // here shifts all of those.
    return {
        ghColumn("favorites", "Favorite", 0, 50, true, false),
        ghColumn("changeVariantButton", "Version Select", 1, 130, true, false),
        ghColumn("icons", "Mod Icon", 2, 32),
        ghColumn("modIcon", "Mod Type Icon", 3, 32),
        ghColumn("loadOrder", "Load #", 4, 70, false),
        ghColumn("name", "Name", 4, 200),
        ghColumn("author", "Author", 5, 200),
        ghColumn("updateStatus", "Update", 6, 65),
        ghColumn("version", "Version", 7, 75),
        ghColumn("vramImpact", "VRAM Est.", 8, 128),
        ghColumn("categories", "Category", 9, 150),
        ghColumn("gameVersion", "Game Version", 10, 100),
        ghColumn("firstSeen", "First Seen", 11, 150),
        ghColumn("lastEnabled", "Last Enabled", 12, 150),
        ghColumn("lastUpdated", "Last Updated", 13, 150, false),
    };
}

// Covers hidden columns as well as visible ones, and columns the state has never stored, whose
// defaults come from the column list. An empty state therefore gives the default order.
QStringList ghKeysInPositionOrder(const OxleGridState& state, const QList<OxleGridColumnHeader>& columns) {
    QStringList keys;
    for (const OxleGridColumnEntry& entry : state.sortedColumns(columns)) keys.append(entry.key);
    return keys;
}

// The page side of a header: holds the state, applies each update and feeds the header anew,
// as a page does through its settings.
struct GhOwner {
    OxleGridState state;
    // What the state becomes when a change returns no value, which is how a reset is expressed.
    OxleGridState defaultState;
    // Counts calls to the update function, including those that leave the state equal to what it
    // was, so a test can tell "nothing was asked" from "nothing changed".
    int updates = 0;
    // Runs after the new state is stored, so it may build inputs from it. Left empty, the header
    // keeps showing its old inputs, which some tests rely on.
    std::function<void()> changed;

    // The returned function holds a pointer to this object, so the owner must stay alive and at
    // the same address for as long as a header or menu may call it.
    UpdateGridState update() {
        return [this](const GridStateUpdate& change) {
            ++updates;
            // The change is applied to the state as it is now, not to the snapshot the header or
            // menu was built from. A menu that was left open thus still acts on current data.
            const std::optional<OxleGridState> next = change(state);
            state = next.value_or(defaultState);
            if (changed) changed();
        };
    }
};

// Copies the state at the time of the call. Later updates to the owner do not reach a header until
// it is given inputs built by another call.
OxleGridHeaderInputs ghInputs(GhOwner& owner, QList<OxleGridColumnHeader> columns,
                              std::optional<QString> defaultSortField = std::nullopt,
                              QList<OxleGridGroupChoice> groups = {}) {
    OxleGridHeaderInputs inputs;
    inputs.gridState = owner.state;
    inputs.updateGridState = owner.update();
    inputs.columns = std::move(columns);
    inputs.groups = std::move(groups);
    inputs.defaultSortField = std::move(defaultSortField);
    return inputs;
}

void ghMouse(QWidget* widget, QEvent::Type type, QPoint at) {
    // On a release the button is named as the cause but no longer counted as held, which is how Qt
    // reports a real release.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    // Delivered synchronously: handlers have run by the time this returns, so a test can check the
    // result on its next line unless the widget defers its work.
    QApplication::sendEvent(widget, &event);
}

// There is no move between press and release, so this cannot turn into a column drag.
void ghClick(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    ghMouse(widget, QEvent::MouseButtonPress, centre);
    ghMouse(widget, QEvent::MouseButtonRelease, centre);
}

class OxleGridHeaderRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Wide enough for the whole mods page: its 13 visible columns add up to 1462, and with 16
        // in front and 8 after each that makes 1582 of the 1600.
        window.resize(1600, 60);
        window.show();
    }

    // The window owns the header, so callers must not keep it beyond the fixture. A second call
    // adds another header to the same window and leaves the first in place.
    OxleGridHeaderRowView* makeHeader(OxleGridHeaderInputs inputs) {
        auto* header = new OxleGridHeaderRowView(std::move(inputs), nullptr, &window);
        header->setGeometry(0, 0, 1600, 30);
        header->show();
        return header;
    }

    QWidget window;
};

// ---- sorting ----

TEST_F(OxleGridHeaderRowTest, TheDefaultSortColumnShowsTheArrowAndItsFirstClickKeepsTheDirection) {
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = ghModsColumns();
    OxleGridHeaderRowView* header = makeHeader(ghInputs(owner, columns, QStringLiteral("name")));
    // Feeds the stored state back while the click is still being handled, as a page would, so the
    // arrow can be checked straight after each click.
    owner.changed = [&] { header->setInputs(ghInputs(owner, columns, QStringLiteral("name"))); };

    // An empty result means no arrow, either because the title is not sortable or because the grid
    // is not sorted by it. Otherwise false is an arrow pointing up and true one pointing down.
    auto arrowOf = [&](const QString& key) {
        auto* sortable = qobject_cast<SortableHeader*>(header->cellFor(key)->content());
        return sortable != nullptr ? sortable->arrowPointsDown() : std::nullopt;
    };
    // The owner has stored no sort key yet, so this arrow comes from the default sort field alone.
    EXPECT_EQ(arrowOf("name"), std::optional<bool>(false));
    EXPECT_EQ(arrowOf("author"), std::nullopt);

    // Each step: the column clicked, then the stored key, direction and arrow it leaves.
    struct Step {
        const char* clicked;
        const char* storedKey;
        // Stands for both the stored direction and the arrow, since descending is shown as
        // pointing down.
        bool descending;
    };
    const Step steps[] = {
        {"name", "name", false},      // the first click stores the default column; the arrow stays up
        {"name", "name", true},       // the second flips it
        {"author", "author", true},   // another column keeps the direction
        {"author", "author", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clicked);
        // The cell is looked up for each step because the previous click changed the state, and a
        // changed state builds new cells.
        ghClick(header->cellFor(step.clicked));
        EXPECT_EQ(owner.state.sortedColumnKey, std::optional<QString>(step.storedKey));
        EXPECT_EQ(owner.state.isSortDescending, step.descending);
        EXPECT_EQ(arrowOf(step.storedKey), std::optional<bool>(step.descending));
    }
    // One update for each click, including the first, which stores the key without any visible
    // change.
    EXPECT_EQ(owner.updates, 4);
}

TEST_F(OxleGridHeaderRowTest, WithoutADefaultSortFieldNoTitleShowsAnArrowAndUnsortableTitlesDoNotSort) {
    GhOwner owner;
    OxleGridHeaderRowView* header = makeHeader(ghInputs(owner, ghModsColumns()));
    // Restricted to the visible columns, because hidden ones have no cell to look into.
    for (const OxleGridColumnEntry& entry : headerVisibleColumns(owner.state, ghModsColumns())) {
        auto* sortable = qobject_cast<SortableHeader*>(header->cellFor(entry.key)->content());
        if (sortable != nullptr) {
            EXPECT_EQ(sortable->arrowPointsDown(), std::nullopt) << entry.key.toStdString();
        }
    }
    // "favorites" was declared unsortable, so the click must not even ask the owner for a change.
    ghClick(header->cellFor("favorites"));
    EXPECT_EQ(owner.updates, 0);
}

TEST_F(OxleGridHeaderRowTest, InputsThatLookTheSameKeepTheTitlesAndTheirClicksReachTheLatestOwner) {
    // A grid hands its header new inputs on every rebuild, mostly the same columns and state.
    GhOwner first;
    // Neither owner has a callback set, so the header changes only when this test calls setInputs
    // itself.
    GhOwner latest;
    const QList<OxleGridColumnHeader> columns = ghModsColumns();
    OxleGridHeaderRowView* header = makeHeader(ghInputs(first, columns, QStringLiteral("name")));
    // A guarded pointer turns null when the cell is deleted. With a plain pointer, a new cell
    // allocated at the old address would look like the kept one.
    const QPointer<OxleGridHeaderCell> nameCell = header->cellFor(QStringLiteral("name"));
    ASSERT_NE(nameCell, nullptr);

    header->setInputs(ghInputs(latest, columns, QStringLiteral("name")));
    EXPECT_EQ(header->cellFor(QStringLiteral("name")), nameCell) << "nothing to show anew";
    auto* sortable = qobject_cast<SortableHeader*>(nameCell->content());
    ASSERT_NE(sortable, nullptr);
    // This stores "name" in the latest owner while the header still shows the empty state. The
    // next setInputs therefore brings a state that differs from the one shown.
    sortable->tap();
    EXPECT_EQ(first.updates, 0);
    EXPECT_EQ(latest.updates, 1) << "the kept title sorts through the inputs handed over last";

    // Another state, or another title, shows anew.
    header->setInputs(ghInputs(latest, columns, QStringLiteral("name")));
    EXPECT_NE(header->cellFor(QStringLiteral("name")), nameCell);
    const QPointer<OxleGridHeaderCell> sorted = header->cellFor(QStringLiteral("name"));
    QList<OxleGridColumnHeader> renamed = columns;
    // Index 5 is "name" in the mods list. Only the caption changes, so the cell can still be found
    // by its key.
    renamed[5].name = QStringLiteral("Mod name");
    header->setInputs(ghInputs(latest, renamed, QStringLiteral("name")));
    EXPECT_NE(header->cellFor(QStringLiteral("name")), sorted);
}

TEST_F(OxleGridHeaderRowTest, HoveringTheRowTellsTheCellBuildersAndShowsTheGrips) {
    GhOwner owner;
    QList<OxleGridColumnHeader> columns = {ghColumn("name", "Name", 0, 200), ghColumn("author", "Author", 1, 100)};
    QList<bool> hoverSeen;
    // Each run of the builder appends the hover flag it was given, so the list records how often
    // the cell was built and in which state.
    columns[1].headerCellBuilder = [&](const HeaderBuilderModifiers& modifiers) -> QWidget* {
        hoverSeen.append(modifiers.isHovering);
        return new QLabel(modifiers.isHovering ? "AUTHOR" : "Author");
    };
    OxleGridHeaderRowView* header = makeHeader(ghInputs(owner, columns));
    auto gripOpacity = [&](const QString& key) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(header->cellFor(key)->grip()->graphicsEffect());
        // Minus one means the grip has no opacity effect at all, which keeps that case apart from
        // a grip faded out to 0.
        return effect != nullptr ? effect->opacity() : -1.0;
    };
    // Creating the header built the cell exactly once, unhovered.
    EXPECT_EQ(hoverSeen, (QList<bool>{false}));
    EXPECT_EQ(gripOpacity("name"), 0.0);

    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), header->mapToGlobal(QPointF(20, 10)));
    // Sent to the hover box rather than the header, since that is the widget whose enter counts as
    // hovering the row.
    QApplication::sendEvent(header->hoverBox(), &enter);
    // The cells are built again once the enter has been handled.
    ASSERT_TRUE(runUntil([&] { return hoverSeen.last(); }));
    EXPECT_EQ(gripOpacity("name"), 1.0);
    // A sortable column's own header view is the title next to the arrow.
    auto* sortable = qobject_cast<SortableHeader*>(header->cellFor("author")->content());
    ASSERT_NE(sortable, nullptr);
    EXPECT_EQ(sortable->findChild<QLabel*>()->text(), "AUTHOR");
    // The last column's grip sits further in from its edge.
    OxleGridHeaderCell* last = header->cellFor("author");
    // QRect::right() is one less than left plus width, hence the extra 1. In the 100 wide cell the
    // grip's right() is 87, and 100 - 87 - 1 = 12.
    EXPECT_EQ(last->width() - last->grip()->geometry().right() - 1, 12);
    EXPECT_EQ(header->cellFor("name")->width() - header->cellFor("name")->grip()->geometry().right() - 1, 4);
}

TEST_F(OxleGridHeaderRowTest, TheFrozenRowShowsOnlyTheFrozenTitlesAtTheirWidths) {
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = ghModsColumns();
    // Frozen in the reverse of their position order, "author" before "name", so the geometry below
    // shows that the row goes by position and not by when a column was frozen.
    owner.state = columnFreezingToggled(columnFreezingToggled(owner.state, columns, "author"), columns, "name");
    auto* frozen = new OxleGridFrozenHeaderRowView(ghInputs(owner, columns, QStringLiteral("name")), nullptr, &window);
    frozen->setGeometry(0, 0, 600, 30);
    frozen->show();
    // Lets layout and show events run, so the geometry read below is settled.
    QApplication::processEvents();

    EXPECT_EQ(frozen->cellFor("version"), nullptr);
    QWidget* name = frozen->cellFor("name");
    QWidget* author = frozen->cellFor("author");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(author, nullptr);
    // Position order among the frozen ones; 16 in, 8 apart.
    EXPECT_EQ(name->geometry(), QRect(16, 0, 200, 30));
    // The second cell starts at 16 + 200 + 8 = 224.
    EXPECT_EQ(author->geometry(), QRect(16 + 200 + 8, 0, 200, 30));
    // The last column keeps its gap too: 16 + 2 * 208 = 432.
    EXPECT_EQ(frozen->sizeHint().width(), 16 + 2 * (200 + 8));
    // Without dividers the frozen row offers no resizing, and its title takes no drops.
    EXPECT_TRUE(frozen->findChildren<OxleGridHeaderDivider*>().isEmpty());
    EXPECT_FALSE(name->acceptDrops());

    // Its titles sort like the header's.
    ghClick(name);
    EXPECT_EQ(owner.state.sortedColumnKey, std::optional<QString>("name"));
    EXPECT_EQ(owner.updates, 1);
}

TEST_F(OxleGridHeaderRowTest, ACaptionWiderThanItsColumnIsCutWithinItAndOnlyThen) {
    struct Case {
        bool sortable;
        double width;
        bool cut;
    };
    // "Game Version" does not fit in 40 pixels but does in 200. The narrow case is run for a
    // sortable and a plain title, as the two are built differently.
    for (const Case& c : {Case{true, 40, true}, Case{false, 40, true}, Case{true, 200, false}}) {
        SCOPED_TRACE(testing::Message() << "sortable " << c.sortable << ", width " << c.width);
        GhOwner owner;
        auto* header =
            makeHeader(ghInputs(owner, {ghColumn("gameVersion", "Game Version", 0, c.width, true, c.sortable)},
                                QStringLiteral("gameVersion")));
        // The header may build its cells again in the turns that follow: the title is looked up anew.
        QWidget* cell = nullptr;
        TextHalyx* title = nullptr;
        // Whether the text overflows is worked out some time after the title appears. Reading the
        // result while the check is pending could give a stale answer.
        ASSERT_TRUE(runUntil([&] {
            cell = header->cellFor("gameVersion");
            title = cell ? cell->findChild<TextHalyx*>(QStringLiteral("headerTitle")) : nullptr;
            return title && title->isVisible() && !title->isOverflowCheckPending();
        }));
        EXPECT_EQ(title->isOverflowing(), c.cut);
        // The caption never reaches past its column into the next one.
        const QRect inCell(title->mapTo(cell, QPoint(0, 0)), title->size());
        EXPECT_LE(inCell.right(), cell->rect().right());
        // Removes the header before the next case adds its own, and while the owner its inputs
        // point to still exists.
        delete header;
    }
}

// ---- moving columns ----

TEST(OxleGridColumnDrop, ADroppedColumnTakesTheTargetsPlaceInDisplayOrder) {
    const QList<OxleGridColumnHeader> columns = ghModsColumns();
    const QStringList defaults = ghKeysInPositionOrder(OxleGridState{}, columns);
    // Pins down the starting order the cases build on, including that the tie at position 4 puts
    // "loadOrder" before "name".
    ASSERT_EQ(defaults.mid(4, 5), (QStringList{"loadOrder", "name", "author", "updateStatus", "version"}));

    struct Case {
        const char* dragged;
        const char* target;
        QStringList expectedMiddle;  // places 4 to 8 afterwards
    };
    const Case cases[] = {
        // Moving left it lands just before the target (by the target's position it would go
        // before "name", which shares a position with "loadOrder").
        {"version", "author", {"loadOrder", "name", "version", "author", "updateStatus"}},
        // Moving right it lands just after it.
        {"author", "updateStatus", {"loadOrder", "name", "updateStatus", "author", "version"}},
        // Onto itself: nothing moves.
        {"author", "author", {"loadOrder", "name", "author", "updateStatus", "version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
        // In both directions the dragged column ends at the place the target held: "version" goes
        // from 8 to 6, and "author" from 6 to 7, with the columns in between closing up.
        const OxleGridState moved = columnDroppedOnto(OxleGridState{}, columns, c.dragged, c.target);
        const QStringList order = ghKeysInPositionOrder(moved, columns);
        EXPECT_EQ(order.mid(4, 5), c.expectedMiddle);
        EXPECT_EQ(order.size(), defaults.size());
        // A drop onto itself has no need to store the columns, so only the order is checked for
        // that case.
        if (QString(c.dragged) == c.target) continue;
        // Every column stored, numbered by its place, hidden ones keeping width and visibility.
        ASSERT_EQ(moved.columnsState.size(), columns.size());
        // Renumbering by place also ends the tie: after a drop "loadOrder" is 4 and "name" is 5,
        // so the order no longer depends on how equal positions are resolved.
        for (qsizetype i = 0; i < order.size(); ++i) EXPECT_EQ(moved.columnsState.value(order[i]).position, i);
        EXPECT_FALSE(moved.columnsState.value("loadOrder").isVisible);
        EXPECT_EQ(moved.columnsState.value("loadOrder").width, 70);
        EXPECT_FALSE(moved.columnsState.value("lastUpdated").isVisible);
    }
}

TEST_F(OxleGridHeaderRowTest, DroppingATitleOnAnotherMovesTheColumnAndOtherPayloadsAreRefused) {
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = ghModsColumns();
    OxleGridHeaderRowView* header = makeHeader(ghInputs(owner, columns));
    // Hands the header the new order from within the drop, so cells fetched afterwards belong to
    // the moved columns.
    owner.changed = [&] { header->setInputs(ghInputs(owner, columns)); };

    // The payload is handed to the caller, so it is held in a smart pointer until the test ends.
    std::unique_ptr<QMimeData> version(header->cellFor("version")->dragPayload());
    EXPECT_TRUE(gridDropOnto(header->cellFor("author"), *version));
    EXPECT_EQ(owner.updates, 1);
    // "version" has left place 8 for the one "author" held, so places 5 to 7 now read name,
    // version, author.
    EXPECT_EQ(ghKeysInPositionOrder(owner.state, columns).mid(5, 3), (QStringList{"name", "version", "author"}));
    // Gives anything the drop left queued its turn before cells are looked up again.
    QApplication::processEvents();

    // Its own cell, rows dragged from a grouping, and another grid's column change nothing.
    std::unique_ptr<QMimeData> author(header->cellFor("author")->dragPayload());
    EXPECT_FALSE(gridDropOnto(header->cellFor("author"), *author));
    std::unique_ptr<QMimeData> rows(oxleGridDragMimeData({{"mod-a"}, "category"}));
    EXPECT_FALSE(gridDropOnto(header->cellFor("author"), *rows));
    GhOwner otherOwner;
    // This header has the same columns and keys, so its payload can only be refused if it tells
    // which header it came from. Matching on the column key alone would accept it.
    OxleGridHeaderRowView* other = makeHeader(ghInputs(otherOwner, columns));
    std::unique_ptr<QMimeData> foreign(other->cellFor("version")->dragPayload());
    EXPECT_FALSE(gridDropOnto(header->cellFor("name"), *foreign));
    EXPECT_EQ(owner.updates, 1);

    // A title pressed and moved starts a drag; dropped nowhere, it leaves everything as it was.
    OxleGridHeaderCell* dragged = header->cellFor("name");
    const QPoint at = dragged->rect().center();
    ghMouse(dragged, QEvent::MouseButtonPress, at);
    // Qt counts a press as a drag only once the pointer has travelled the start distance, so the
    // move goes 5 pixels past it.
    ghMouse(dragged, QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 5, 0));
    // By the time the move event returns, the drag has already ended, so its traces must be gone:
    // no active flag, no effect on the cell, and the same cell still in place.
    EXPECT_FALSE(header->isColumnDragActive());
    EXPECT_EQ(dragged->graphicsEffect(), nullptr);
    EXPECT_EQ(header->cellFor("name"), dragged);
    EXPECT_EQ(owner.updates, 1);
    // A preview widget may remain as a child of the window, but it must not be showing.
    for (const QWidget* moving : window.findChildren<QWidget*>("draggedColumn")) EXPECT_FALSE(moving->isVisible());
}

// ---- resizing ----

TEST_F(OxleGridHeaderRowTest, ADividerDragResizesAtOnceAndWritesTheLastWidthWhenReleased) {
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = {ghColumn("name", "Name", 0, 200), ghColumn("author", "Author", 1, 100),
                                                 ghColumn("version", "Version", 2, 80)};
    OxleGridHeaderRowView* header = makeHeader(ghInputs(owner, columns));
    // The release writes through the owner, which feeds the header again, so the second drag
    // starts from the stored widths.
    owner.changed = [&] { header->setInputs(ghInputs(owner, columns)); };
    int resized = 0;
    QObject::connect(header, &OxleGridHeaderRowView::resized, [&] { ++resized; });

    // The pointer's place on the screen: the divider itself moves as the column grows.
    auto drag = [](OxleGridHeaderDivider* divider, QEvent::Type type, int dx) {
        const QPoint start = divider->mapToGlobal(divider->rect().center());
        // Static so that the place of the press outlives the call and serves the moves and the
        // release. Offsets are thus counted from the press, not from the previous move: 30, 500
        // and 45 are three pointer places, not steps to be added up.
        static QPoint pressedAt;
        if (type == QEvent::MouseButtonPress) pressedAt = start;
        const QPoint global = pressedAt + QPoint(dx, 0);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        // The local position is worked back from the global one on every event, because the
        // divider's own origin shifts while the column grows.
        QMouseEvent event(type, divider->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(divider, &event);
    };

    OxleGridHeaderDivider* divider = header->dividerAfter(0);
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->geometry().left(), 16 + 200);
    drag(divider, QEvent::MouseButtonPress, 0);
    drag(divider, QEvent::MouseMove, 30);
    // The neighbours trade width in the view at once; nothing is written yet.
    EXPECT_EQ(header->shownWidths().value("name"), 230);
    EXPECT_EQ(header->shownWidths().value("author"), 70);
    // The state as shown already carries the width being dragged, although the owner's state does
    // not until the release.
    EXPECT_EQ(header->shownGridState().columnsState.value("name").width, 230);
    EXPECT_EQ(header->cellFor("author")->geometry().left(), 16 + 230 + 8);
    EXPECT_GE(resized, 1);
    EXPECT_EQ(owner.updates, 0);

    // Past the neighbour's width it stops at zero rather than going negative.
    drag(divider, QEvent::MouseMove, 500);
    EXPECT_EQ(header->shownWidths().value("author"), 0);
    // Coming back from the far move gives the widths for 45 from the press, 245 and 55, so
    // stopping at zero has lost nothing.
    drag(divider, QEvent::MouseMove, 45);
    drag(divider, QEvent::MouseButtonRelease, 45);
    // Both neighbours are written in one update at the release, and none of the earlier moves
    // caused one.
    ASSERT_EQ(owner.updates, 1);
    EXPECT_EQ(owner.state.columnsState.value("name").width, 245);
    EXPECT_EQ(owner.state.columnsState.value("author").width, 55);
    EXPECT_EQ(owner.state.columnsState.value("version").width, 80);

    // The last column's divider grows that column alone: the filler after it gives way.
    OxleGridHeaderDivider* last = header->dividerAfter(2);
    ASSERT_NE(last, nullptr);
    drag(last, QEvent::MouseButtonPress, 0);
    drag(last, QEvent::MouseMove, 20);
    drag(last, QEvent::MouseButtonRelease, 20);
    // 80 + 20 = 100, while "author" keeps the 55 from the first drag instead of paying for the
    // growth.
    EXPECT_EQ(owner.state.columnsState.value("version").width, 100);
    EXPECT_EQ(owner.state.columnsState.value("author").width, 55);
}

// ---- the menu ----

TEST(OxleGridHeaderMenu, HideAllShowsTheFirstColumnEvenWhenHiddenAndShowAllShowsEvery) {
    GhOwner owner;
    QList<OxleGridColumnHeader> columns = ghModsColumns();
    // Stored as hidden, so Hide All has to turn the first column on as well as turn the others
    // off.
    owner.state.columnsState.insert("favorites", OxleGridColumnState{0, 50, false, false});
    ContextMenu menu = buildOxleGridHeaderContextMenu(std::nullopt, ghInputs(owner, columns));
    gridMenuItem(menu.entries, "Hide All")->onSelected();
    for (const OxleGridColumnEntry& entry : owner.state.sortedColumns(columns))
        EXPECT_EQ(entry.state.isVisible, entry.key == "favorites") << entry.key.toStdString();

    // Built anew because the first menu was made from the state before Hide All.
    menu = buildOxleGridHeaderContextMenu(std::nullopt, ghInputs(owner, columns));
    gridMenuItem(menu.entries, "Show All")->onSelected();
    for (const OxleGridColumnEntry& entry : owner.state.sortedColumns(columns))
        EXPECT_TRUE(entry.state.isVisible) << entry.key.toStdString();
}

TEST(OxleGridHeaderMenu, TheLastVisibleColumnCannotBeUnchecked) {
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = {ghColumn("name", "Name", 0, 200), ghColumn("author", "", 1, 100)};
    // Hides the second column, which leaves "name" as the only visible one. The menu below is
    // built from exactly this state and is not rebuilt in the rest of the test.
    owner.state.columnsState.insert("author", OxleGridColumnState{1, 100, false, false});
    const ContextMenu menu = buildOxleGridHeaderContextMenu(std::nullopt, ghInputs(owner, columns));
    // A column without a name is listed by its key in title case.
    auto* name = dynamic_cast<CheckableMenuItem*>(gridMenuItem(menu.entries, "Name"));
    auto* author = dynamic_cast<CheckableMenuItem*>(gridMenuItem(menu.entries, "Author"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(author, nullptr);
    EXPECT_TRUE(name->isChecked);
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(author->isChecked);
    EXPECT_TRUE(author->isEnabled());

    // Even from a menu left open while another column was hidden, the last one stays shown.
    name->onSelected();
    EXPECT_TRUE(owner.state.sortedColumns(columns).first().state.isVisible);
    author->onSelected();
    EXPECT_TRUE(owner.state.columnsState.value("author").isVisible);
    // The same item, still built as the last visible column, now does hide it: the handler goes by
    // the state at the time of the update, where "author" is visible again.
    name->onSelected();
    EXPECT_FALSE(owner.state.columnsState.value("name").isVisible);
}

TEST(OxleGridHeaderMenu, AColumnMenuFreezesItsColumnAndEndsWithThePagesEntries) {
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = ghModsColumns();
    OxleGridHeaderInputs inputs = ghInputs(owner, columns);
    // The page's own entries are filed under a column key, so they appear in that column's menu.
    inputs.columnMenuEntries.insert("categories", {std::make_shared<MenuItem>("Manage Categories...")});

    ContextMenu menu = buildOxleGridColumnContextMenu("categories", inputs);
    EXPECT_EQ(gridMenuLabels(menu.entries).first(), "Freeze this column");
    // Takes the last two labels: the separator, which the label helper gives as "---", and the
    // page's entry behind it.
    EXPECT_EQ(gridMenuLabels(menu.entries).mid(gridMenuLabels(menu.entries).size() - 2),
              (QStringList{"---", "Manage Categories..."}));
    EXPECT_EQ(menu.padding, QMarginsF(4, 4, 4, 4));
    gridMenuItem(menu.entries, "Freeze this column")->onSelected();
    EXPECT_TRUE(owner.state.columnsState.value("categories").isFrozen);
    // "categories" has position 9, yet it comes first once frozen, as frozen columns go before the
    // rest.
    EXPECT_EQ(owner.state.sortedVisibleColumns(columns).first().key, "categories");

    // The inputs hold a copy of the state, so they are made again for the menu to see that the
    // column is now frozen.
    inputs = ghInputs(owner, columns);
    menu = buildOxleGridColumnContextMenu("categories", inputs);
    EXPECT_EQ(gridMenuLabels(menu.entries).first(), "Unfreeze this column");
    // The row's own menu and a column the page does not have offer no freezing.
    EXPECT_FALSE(gridMenuLabels(buildOxleGridHeaderContextMenu(std::nullopt, inputs).entries).contains("Freeze this column"));
    EXPECT_FALSE(gridMenuLabels(buildOxleGridColumnContextMenu("gone", inputs).entries).contains("Freeze this column"));

    // "Reset grid layout" asks the owner for the default state.
    owner.defaultState.sortedColumnKey = QStringLiteral("default");
    gridMenuItem(buildOxleGridHeaderContextMenu(std::nullopt, inputs).entries, "Reset grid layout")->onSelected();
    EXPECT_EQ(owner.state, owner.defaultState);
}

const QList<OxleGridGroupChoice> ghModGroupings = {
    {"none", "None", false}, {"enabledState", "Enabled", true}, {"author", "Author", true}, {"category", "Category", true}};

// Gives an empty list both when the label is missing and when the item has no submenu, so a label
// comparison fails with a readable difference.
ContextMenuEntries ghSubmenu(const ContextMenuEntries& entries, const QString& label) {
    ContextMenuItem* item = gridMenuItem(entries, label);
    return item != nullptr && item->items ? *item->items : ContextMenuEntries{};
}

TEST(OxleGridHeaderMenu, GroupByAndThenByFollowTheGroupingSetting) {
    GhOwner owner;
    // Direction and header style are set here so that the checks after switching the primary
    // grouping can show they are carried over.
    owner.state.groupingSetting = gridGroupingBy("enabledState").copyWith(
        {.secondaryGroupedByKey = std::optional<QString>("author"), .isSortDescending = true, .headerStyle = GroupHeaderStyle::large});
    // Builds the menu from the current state at every call, so each step below sees the result of
    // the one before.
    auto entries = [&] { return buildOxleGridGroupingMenuEntries(ghModGroupings, owner.state, owner.update()); };

    EXPECT_EQ(gridMenuLabels(entries()), (QStringList{"Group By", "Then By"}));
    // Both submenus follow the order of the groupings list. "Then By" starts with a "None" of its
    // own, which clears the second level.
    EXPECT_EQ(gridMenuLabels(ghSubmenu(entries(), "Group By")), (QStringList{"None", "Enabled", "Author", "Category"}));
    // The primary grouping and the "None" grouping are never secondary candidates.
    EXPECT_EQ(gridMenuLabels(ghSubmenu(entries(), "Then By")), (QStringList{"None", "Author", "Category"}));
    const ContextMenuEntries thenBy = ghSubmenu(entries(), "Then By");
    // The icon marks the current choice: "Author" is the secondary grouping and has one,
    // "Category" does not.
    EXPECT_FALSE(dynamic_cast<MenuItem*>(gridMenuItem(thenBy, "Author"))->icon.isNull());
    EXPECT_TRUE(dynamic_cast<MenuItem*>(gridMenuItem(thenBy, "Category"))->icon.isNull());

    // The current secondary grouping chosen under Group By becomes primary and the secondary goes.
    gridMenuItem(ghSubmenu(entries(), "Group By"), "Author")->onSelected();
    ASSERT_TRUE(owner.state.groupingSetting);
    EXPECT_EQ(owner.state.groupingSetting->currentGroupedByKey, "author");
    // "author" was the second level. Keeping it there would group by the same key twice.
    EXPECT_EQ(owner.state.groupingSetting->secondaryGroupedByKey, std::nullopt);
    EXPECT_TRUE(owner.state.groupingSetting->isSortDescending);
    EXPECT_EQ(owner.state.groupingSetting->headerStyle, GroupHeaderStyle::large);

    gridMenuItem(ghSubmenu(entries(), "Then By"), "Category")->onSelected();
    EXPECT_EQ(owner.state.groupingSetting->secondaryGroupedByKey, std::optional<QString>("category"));
    gridMenuItem(ghSubmenu(entries(), "Then By"), "None")->onSelected();
    EXPECT_EQ(owner.state.groupingSetting->secondaryGroupedByKey, std::nullopt);

    // Grouped by "None", every enabled grouping is still offered as the second level.
    owner.state.groupingSetting = gridGroupingBy("none");
    EXPECT_EQ(gridMenuLabels(ghSubmenu(entries(), "Then By")), (QStringList{"None", "Enabled", "Author", "Category"}));
}

TEST(OxleGridHeaderMenu, WithoutAGroupingSettingGroupByCreatesOneAndThenByChangesNothing) {
    GhOwner owner;
    auto entries = [&] { return buildOxleGridGroupingMenuEntries(ghModGroupings, owner.state, owner.update()); };
    gridMenuItem(ghSubmenu(entries(), "Then By"), "Author")->onSelected();
    gridMenuItem(ghSubmenu(entries(), "Then By"), "None")->onSelected();
    EXPECT_EQ(owner.state, OxleGridState{});
    // Both choices reached the update function, and the state still equals an empty one: with no
    // primary grouping there is nothing to hang a second level on.
    EXPECT_EQ(owner.updates, 2);

    gridMenuItem(ghSubmenu(entries(), "Group By"), "Category")->onSelected();
    EXPECT_EQ(owner.state.groupingSetting, std::optional<GroupingSetting>(gridGroupingBy("category")));

    // One grouping alone: neither menu.
    EXPECT_TRUE(buildOxleGridGroupingMenuEntries({ghModGroupings[1]}, owner.state, owner.update()).isEmpty());
}

// ---- theme ----

class OxleGridThemeTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The container is handed over first, so it is gone from the test before the base fixture
        // takes down what it set up.
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
};

TEST_F(OxleGridThemeTest, TheSortArrowTheGripsAndTheGroupChevronTakeTheNextThemesColourAtOnce) {
    // Borrows the container. As a local it is destroyed at the end of the test body, before
    // TearDown gives the container up.
    LiveThemeRoot theme(*owned);
    auto* column = new QVBoxLayout(theme.root);
    GhOwner owner;
    const QList<OxleGridColumnHeader> columns = {ghColumn("name", "Name", 0, 200),
                                                 ghColumn("author", "Author", 1, 100)};
    auto* header = new OxleGridHeaderRowView(ghInputs(owner, columns, QStringLiteral("name")), nullptr, theme.root);
    header->setFixedHeight(30);
    column->addWidget(header);
    // Not marked collapsed, unlike the second group, so the chevron is checked in both of its
    // forms.
    auto* group = new OxleGridGroupHeaderView(
        {.name = QStringLiteral("Faction"), .itemCount = 3}, [](bool) {}, nullptr, 0, theme.root);
    column->addWidget(group);
    auto* collapsedGroup = new OxleGridGroupHeaderView(
        {.name = QStringLiteral("Utility"), .itemCount = 1, .isCollapsed = true}, [](bool) {}, nullptr, 0, theme.root);
    column->addWidget(collapsedGroup);
    ASSERT_TRUE(controlsShowWindow(*theme.root));
    const auto named = [](QWidget* in, const char* name) { return in->findChild<QLabel*>(QLatin1String(name)); };
    // The colour readers below use these widgets directly, so a missing one has to stop the test
    // here.
    ASSERT_NE(named(header, "sortArrow"), nullptr);
    ASSERT_NE(header->cellFor("author")->grip(), nullptr);
    // Each icon and the theme colour it is drawn in.
    struct Case {
        const char* icon;
        // A function rather than a stored colour or widget: each poll finds the icon again and
        // reads it as it is drawn at that moment.
        std::function<QColor()> ink;
        std::function<QColor(const HalyxThemeData&)> color;
    };
    const auto onSurface = [](const HalyxThemeData& data) { return data.colorScheme.onSurface; };
    const auto iconColor = [](const HalyxThemeData& data) { return data.iconColor; };
    const Case cases[] = {
        {"sort arrow", [&] { return liveIconInk(named(header, "sortArrow")); }, onSurface},
        {"drag grip", [&] { return liveIconInk(header->cellFor("author")->grip()); }, onSurface},
        {"group chevron", [&] { return liveIconInk(named(group, "groupChevron")); }, iconColor},
        {"collapsed group chevron", [&] { return liveIconInk(named(collapsedGroup, "groupChevron")); }, iconColor},
    };
    // Kept as a copy, because it is compared with the light theme after the switch.
    const HalyxThemeData dark = theme.firstTheme();
    for (const Case& each : cases) {
        // Polls, since the icons may be painted only after further turns of the event loop.
        EXPECT_TRUE(runUntil([&] { return liveInkIs(each.ink(), each.color(dark)); }))
            << each.icon << " " << each.ink().name().toStdString();
    }
    const HalyxThemeData light = theme.switchToLight();
    for (const Case& each : cases) {
        // If both themes gave an icon the same colour, the next check would pass without any
        // repaint. This makes sure the comparison can tell them apart.
        ASSERT_FALSE(liveInkIs(each.color(light), each.color(dark))) << each.icon;
        EXPECT_TRUE(runUntil([&] { return liveInkIs(each.ink(), each.color(light)); }))
            << each.icon << " " << each.ink().name().toStdString();
    }
}

}  // namespace
