/*
 * Drives context menus with synthetic key, mouse and enter events, then checks focus, submenus,
 * placement, closing and the value handed back. The fixture shows an 800 by 600 window, opens
 * menus in it and records what the close callback reports. A menu may not be placed yet when the
 * opening call returns, so tests wait for a verified position before they measure it or send
 * input. Closing is awaited too, because the callback and the deletion of the route can come later
 * than the pop. The icon test at the end needs no window and compares icons made on demand with
 * icons made directly.
 */
#include "widgets/context_menu/context_menu_widget.h"

#include "support/test_support.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/menu_icons.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Falls back to the window's own remembered focus widget, because the application has none while
// the window is not active. The ASSERT leaves only this helper, so the calling test carries on
// after a failure.
void menusSendKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = window->focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    // The release goes to the widget that took the press, even if the press moved the focus
    // elsewhere.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

void menusMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports the buttons as they are after the event: a press includes its own button, a
    // release no longer does.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The events are delivered straight to the widget, so Qt does no hit testing and a widget lying on
// top does not get in the way.
void menusClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint centre = widget->rect().center();
    menusMouse(widget, QEvent::MouseButtonPress, centre, button);
    menusMouse(widget, QEvent::MouseButtonRelease, centre, button);
}

void menusEnter(QWidget* widget) {
    const QPoint local = widget->rect().center();
    // The event wants the same point in widget, window and screen coordinates. The real cursor
    // does not move.
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

// The open (placed) top-level menu of a route.
ContextMenuState* menusPlaced(ContextMenuRoute* route) {
    // Null stands for no route, no menu widget or a menu not placed yet, so a wait can poll this
    // from the moment of opening.
    if (route == nullptr || route->menuWidget() == nullptr) return nullptr;
    ContextMenuState& state = route->menuWidget()->state();
    return state.isPositionVerified() ? &state : nullptr;
}

bool menusWaitPlaced(const ContextMenuState& state) {
    return runUntil([&] { return state.isPositionVerified(); }, 5s);
}

class ContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // hidden window.
        ASSERT_TRUE(runUntil([&] { return window.isVisible(); }, 5s));
    }

    // Opens `menu` at `at` and waits until it has been placed.
    ContextMenuState& open(ContextMenu menu, QPointF at = {100, 100}) {
        // The menu is a copy, but its entries are shared pointers. The open menu therefore works
        // on the caller's own entry objects, and tests can look up rows and compare focus by those
        // pointers.
        route = openContextMenu(&window, menu.copyWith(at), [this](const std::optional<QVariant>& value) {
            closedWith = value;
            // The count tells a menu closed with nothing from one that has not closed yet; the
            // stored value is empty in both cases.
            ++closedCount;
        });
        EXPECT_TRUE(runUntil([&] { return menusPlaced(route) != nullptr; }, 5s));
        return route->menuWidget()->state();
    }

    // Hovers `item` of the placed menu `state` and waits until its submenu has been placed.
    ContextMenuState& hoverOpenSubmenu(ContextMenuState& state, const MenuItem& item) {
        menusEnter(state.entryView(&item));
        EXPECT_TRUE(state.isSubmenuOpen());
        // ASSERT macros need a function that returns void. The exception ends the test instead,
        // before the missing submenu is dereferenced.
        if (!state.isSubmenuOpen()) throw std::runtime_error("no submenu opened");
        ContextMenuState& submenu = state.openSubmenu()->state();
        EXPECT_TRUE(menusWaitPlaced(submenu));
        return submenu;
    }

    QWidget window;
    // Turns null when the route is deleted, which is how a test waits for that deletion. Opening a
    // second menu makes it point to the new route.
    QPointer<ContextMenuRoute> route;
    std::optional<QVariant> closedWith;
    int closedCount = 0;
};

// A header, a plain item, a divider, two check items and an item with a submenu of two.
struct MenusSample {
    std::shared_ptr<MenuHeader> header = std::make_shared<MenuHeader>(QStringLiteral("Mod"));
    std::shared_ptr<MenuItem> open = std::make_shared<MenuItem>(QStringLiteral("Open folder"));
    std::shared_ptr<MenuDivider> divider = std::make_shared<MenuDivider>();
    std::shared_ptr<CheckableMenuItem> icons = std::make_shared<CheckableMenuItem>(false, QStringLiteral("Show icons"));
    std::shared_ptr<CheckableMenuItem> versions =
        std::make_shared<CheckableMenuItem>(true, QStringLiteral("Show versions"));
    std::shared_ptr<MenuItem> colour = std::make_shared<MenuItem>(QStringLiteral("Colour"));
    std::shared_ptr<MenuItem> red = std::make_shared<MenuItem>(QStringLiteral("Red"));
    std::shared_ptr<MenuItem> blue = std::make_shared<MenuItem>(QStringLiteral("Blue"));

    MenusSample() {
        // The value is what the opener receives when the item is chosen: "open" from this item,
        // "red" from the one in the submenu.
        open->value = QStringLiteral("open");
        red->value = QStringLiteral("red");
        // Red and blue hang below colour only and are not among the top-level entries, so a test
        // has to open the submenu to reach them.
        colour->items = ContextMenuEntries{red, blue};
    }
    ContextMenu menu() const {
        ContextMenu menu;
        // Each call wraps the same entry objects in a new menu, so a toggle made in the open menu
        // can be read from the sample's own fields.
        menu.entries = {header, open, divider, icons, versions, colour};
        return menu;
    }
};

}  // namespace

TEST_F(ContextMenuTest, ArrowsMoveTheFocusOverTheItemsOnlyAndRoundTheEnds) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    EXPECT_TRUE(route->menuWidget()->isVisible());
    EXPECT_EQ(state.menu().position, QPointF(100, 100));
    // Opening focuses no entry, which is why the first Down lands on the first item and not on the
    // second.
    EXPECT_EQ(state.focusedEntry(), nullptr);

    // The header and the divider take no focus.
    const QList<ContextMenuEntry*> downwards = {sample.open.get(), sample.icons.get(), sample.versions.get(),
                                                sample.colour.get(), sample.open.get()};
    // Four presses visit the four items, and the fifth wraps from colour, the last, to open, the
    // first.
    for (ContextMenuEntry* expected : downwards) {
        menusSendKey(&window, Qt::Key_Down);
        EXPECT_EQ(state.focusedEntry(), expected);
        // The entry the state calls focused must also be the row that holds Qt's keyboard focus,
        // or the next key would go elsewhere.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : window.focusWidget(),
                  state.entryView(expected));
    }
    // Focus is on the first item after the loop, so Up wraps backwards to the last.
    menusSendKey(&window, Qt::Key_Up);
    EXPECT_EQ(state.focusedEntry(), sample.colour.get());
    menusSendKey(&window, Qt::Key_Up);
    EXPECT_EQ(state.focusedEntry(), sample.versions.get());
    // With a modifier held the arrows do nothing.
    menusSendKey(&window, Qt::Key_Up, Qt::ShiftModifier);
    // Had the modifier been ignored, the focus would now be on icons, the item above.
    EXPECT_EQ(state.focusedEntry(), sample.versions.get());
    // Left in a top-level menu does nothing.
    menusSendKey(&window, Qt::Key_Left);
    EXPECT_FALSE(route->isPopped());
    EXPECT_EQ(closedCount, 0);
}

TEST_F(ContextMenuTest, SpaceAndEnterToggleACheckItemAndTheMenuStaysOpen) {
    MenusSample sample;
    int toggled = 0;
    sample.icons->onSelected = [&] { ++toggled; };
    ContextMenuState& state = open(sample.menu());
    menusSendKey(&window, Qt::Key_Down);
    // The second press skips the divider and goes from open to icons.
    menusSendKey(&window, Qt::Key_Down);
    ASSERT_EQ(state.focusedEntry(), sample.icons.get());

    // The item starts unchecked, so three keys take it to checked, unchecked and checked again.
    // The click further down is the fourth toggle and leaves it unchecked.
    for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const bool before = sample.icons->isChecked;
        menusSendKey(&window, key);
        EXPECT_EQ(sample.icons->isChecked, !before) << key;
    }
    EXPECT_EQ(toggled, 3);
    // A click toggles the same way.
    menusClick(state.entryView(sample.icons.get()));
    EXPECT_FALSE(sample.icons->isChecked);
    EXPECT_EQ(toggled, 4);
    // A close might arrive through the event loop, so the loop gets time to run before the menu is
    // judged still open.
    runFor(50ms);
    EXPECT_FALSE(route->isPopped());
    EXPECT_TRUE(route->isVisible());
    EXPECT_EQ(closedCount, 0);
}

TEST_F(ContextMenuTest, RightOpensTheSubmenuAndLeftClosesOnlyTheSubmenu) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    // The presses go over open, icons, versions and colour.
    for (int i = 0; i < 4; ++i) menusSendKey(&window, Qt::Key_Down);
    ASSERT_EQ(state.focusedEntry(), sample.colour.get());

    menusSendKey(&window, Qt::Key_Right);
    ASSERT_TRUE(state.isSubmenuOpen());
    EXPECT_EQ(state.selectedItem(), sample.colour.get());
    ContextMenuState& submenu = state.openSubmenu()->state();
    // Keys are sent only after the submenu has been placed.
    ASSERT_TRUE(menusWaitPlaced(submenu));
    EXPECT_TRUE(submenu.isSubmenu());
    EXPECT_TRUE(state.openSubmenu()->isVisible());

    // The submenu has the keyboard now: its own items take the focus.
    menusSendKey(&window, Qt::Key_Down);
    EXPECT_EQ(submenu.focusedEntry(), sample.red.get());
    // Each level keeps its own focused entry: the parent still remembers colour while red is
    // focused in the submenu.
    EXPECT_EQ(state.focusedEntry(), sample.colour.get());

    // The submenu reference may no longer be valid after this key, so the checks below read only
    // the parent's state.
    menusSendKey(&window, Qt::Key_Left);
    EXPECT_FALSE(state.isSubmenuOpen());
    EXPECT_EQ(state.selectedItem(), nullptr);
    EXPECT_FALSE(route->isPopped());
    EXPECT_TRUE(route->menuWidget()->isVisible());
    // The keyboard is back on the item whose submenu closed.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : window.focusWidget(),
              state.entryView(sample.colour.get()));

    // Right opens it again; Right once more on the open one changes nothing.
    menusSendKey(&window, Qt::Key_Right);
    ASSERT_TRUE(state.isSubmenuOpen());
    QPointer<ContextMenuWidget> first = state.openSubmenu();
    // The focus is put on the parent's row by hand, so that the next Right goes to the item whose
    // submenu is already open. A submenu that was closed and rebuilt would be another widget, and
    // the comparison would fail.
    state.entryView(sample.colour.get())->setFocus();
    menusSendKey(&window, Qt::Key_Right);
    EXPECT_EQ(state.openSubmenu(), first.data());
}

TEST_F(ContextMenuTest, APlainItemClosesTheMenuBeforeItsOwnActionRunsAndGivesItsValue) {
    MenusSample sample;
    bool closedBeforeAction = false;
    // Starts at -1 so that an action that never ran is not mistaken for one that ran while the
    // count was 0.
    int closedCountInAction = -1;
    sample.open->onSelected = [&] {
        // At this moment the route must still exist, yet be popped and hidden: an action may open
        // something of its own and should not find the old menu on screen.
        closedBeforeAction = route && route->isPopped() && !route->isVisible();
        closedCountInAction = closedCount;
    };
    ContextMenuState& state = open(sample.menu());
    menusSendKey(&window, Qt::Key_Down);
    ASSERT_EQ(state.focusedEntry(), sample.open.get());
    menusSendKey(&window, Qt::Key_Return);

    EXPECT_TRUE(closedBeforeAction);
    // The opener hears of it after the action.
    EXPECT_EQ(closedCountInAction, 0);
    // The callback is awaited rather than checked at once, as it had not been called when the
    // action ran.
    ASSERT_TRUE(runUntil([&] { return closedCount == 1; }, 5s));
    EXPECT_EQ(closedWith, QVariant(QStringLiteral("open")));
    // The route is deleted after closing, and the QPointer shows it by turning null.
    EXPECT_TRUE(runUntil([&] { return route.isNull(); }, 5s));
}

TEST_F(ContextMenuTest, AnItemOfASubmenuClosesTheWholeMenuWithItsValue) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    ContextMenuState& submenu = hoverOpenSubmenu(state, *sample.colour);
    // The click lands in the submenu, but the callback belongs to the top-level route, so the
    // value has to travel up and close every level.
    menusClick(submenu.entryView(sample.red.get()));
    ASSERT_TRUE(runUntil([&] { return closedCount == 1; }, 5s));
    EXPECT_EQ(closedWith, QVariant(QStringLiteral("red")));
}

TEST_F(ContextMenuTest, AClickOutsideReturnsNothingAndAClickInsideTheBoxKeepsTheMenu) {
    MenusSample sample;
    auto task = showContextMenu(&window, sample.menu().copyWith({100, 100}));
    // This form of opening returns a task and no route, so the route is looked up among the
    // window's children.
    ContextMenuRoute* layer = window.findChild<ContextMenuRoute*>();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runUntil([&] { return menusPlaced(layer) != nullptr; }, 5s));
    ContextMenuState& state = layer->menuWidget()->state();

    // On the header and on the box's padding: still open.
    menusClick(state.entryView(sample.header.get()));
    menusMouse(layer->menuWidget(), QEvent::MouseButtonPress, QPoint(2, 2));
    // A wrong close would need the event loop to show itself, so it is run before the check.
    runFor(30ms);
    EXPECT_FALSE(layer->isPopped());

    // A press delivered to the route itself, beside the menu box, counts as outside. No release is
    // sent, so the press alone has to close the menu.
    menusMouse(layer, QEvent::MouseButtonPress, QPoint(700, 500));
    const std::optional<QVariant> chosen = waitForTask(std::move(task), 10s);
    EXPECT_FALSE(chosen.has_value());
}

TEST_F(ContextMenuTest, EscapeClosesTheMenuWithNothing) {
    MenusSample sample;
    open(sample.menu());
    menusSendKey(&window, Qt::Key_Down);
    menusSendKey(&window, Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return closedCount == 1; }, 5s));
    // Down had focused an item with the value "open", so an empty result shows that Escape does
    // not choose the focused item.
    EXPECT_FALSE(closedWith.has_value());
}

TEST_F(ContextMenuTest, ThePointerOpensAndClosesSubmenusAndAClickTogglesTheOpenOne) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    QWidget* colourRow = state.entryView(sample.colour.get());
    QWidget* openRow = state.entryView(sample.open.get());

    // The checks follow each enter event without a wait, so hovering has to open and close the
    // submenu at once.
    menusEnter(colourRow);
    EXPECT_TRUE(state.isSubmenuOpen());
    EXPECT_EQ(state.focusedEntry(), sample.colour.get());
    // Onto a plain item: the submenu closes; back: it opens again.
    menusEnter(openRow);
    EXPECT_FALSE(state.isSubmenuOpen());
    EXPECT_EQ(state.focusedEntry(), sample.open.get());
    menusEnter(colourRow);
    ASSERT_TRUE(state.isSubmenuOpen());

    // A click on the focused item with the open submenu closes it; another opens it again.
    menusClick(colourRow);
    EXPECT_FALSE(state.isSubmenuOpen());
    menusClick(colourRow);
    EXPECT_TRUE(state.isSubmenuOpen());
    // An item with a submenu only toggles it when clicked; unlike a plain item, it does not close
    // the menu.
    EXPECT_FALSE(route->isPopped());
}

TEST_F(ContextMenuTest, ASubmenuFirstAppearsBesideItsItemAndIsPlacedInsideTheWindow) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    QWidget* colourRow = state.entryView(sample.colour.get());
    ContextMenuState& submenu = hoverOpenSubmenu(state, *sample.colour);
    // The row is mapped into the route's coordinates, in which menu positions are given. QRectF
    // matters here: its right edge is x plus width, so a row at 100 with width 200 ends at 300,
    // where QRect would say 299.
    const QRectF itemRect(QPointF(colourRow->mapTo(route.data(), QPoint(0, 0))), QSizeF(colourRow->size()));
    ASSERT_TRUE(submenu.parentItemRect().has_value());
    EXPECT_EQ(*submenu.parentItemRect(), itemRect);
    // There is room on the right: it stays where it first appeared.
    EXPECT_EQ(submenu.menu().position, QPointF(itemRect.right() + 8, itemRect.top() - 8));
    // The widget sits on whole pixels, so the exact position is rounded before it is compared.
    EXPECT_EQ(state.openSubmenu()->pos(), (QPointF(itemRect.right() + 8, itemRect.top() - 8)).toPoint());
    EXPECT_EQ(submenu.alignment(), ContextMenuAlignment::end);
}

TEST_F(ContextMenuTest, AMenuNearTheRightEdgeOpensLeftwardAndATallOneScrollsWithinTheWindow) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu(), {790, 100});
    const int width = route->menuWidget()->width();
    // Only 10 of the window's 800 pixels lie right of the opening point, so the box puts its right
    // edge there instead. A width of 200, for example, would give a left edge of 590.
    EXPECT_EQ(route->menuWidget()->pos(), QPoint(790 - width, 100));
    route->pop(std::nullopt);
    // The first menu is seen off before the next one opens, because open() overwrites the route
    // and both menus share the counter.
    ASSERT_TRUE(runUntil([&] { return closedCount == 1; }, 5s));
    (void)state;

    ContextMenu tall;
    for (int i = 0; i < 60; ++i) tall.entries << std::make_shared<MenuItem>(QStringLiteral("Entry %1").arg(i));
    ContextMenuState& tallState = open(tall, {100, 300});
    ContextMenuWidget* box = route->menuWidget();
    // Taller than the window less 16: placed at the top margin, down to 8 above the bottom.
    EXPECT_EQ(box->pos(), QPoint(100, 8));
    // The window's 600 less 8 above and 8 below leaves 584. The requested y of 300 gives way to 8,
    // while x stays at 100.
    EXPECT_EQ(box->height(), 600 - 16);
    EXPECT_EQ(box->heightLimit(), 600 - 16);
    auto* scroll = qobject_cast<QScrollArea*>(box->scrollArea());
    ASSERT_NE(scroll, nullptr);
    // A maximum above 0 means that the content is taller than the visible part and can be
    // scrolled.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The keyboard scrolls the focused entry into view.
    menusSendKey(&window, Qt::Key_Up);
    // With nothing focused yet, Up starts from the end, so one press reaches the last of the 60
    // entries.
    EXPECT_EQ(tallState.focusedEntry(), tall.entries.last().get());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
}

TEST_F(ContextMenuTest, AMenuOfItsOwnHeightDoesNotGrowPastIt) {
    ContextMenu menu;
    for (int i = 0; i < 20; ++i) menu.entries << std::make_shared<MenuItem>(QStringLiteral("Entry %1").arg(i));
    menu.maxHeight = 150;
    open(menu, {100, 100});
    // The menu's own limit of 150 wins over the 584 that a window of this height would allow.
    EXPECT_EQ(route->menuWidget()->height(), 150);
}

TEST_F(ContextMenuTest, ADisabledCheckItemIsShownButCannotBeChosenOrFocused) {
    auto locked = std::make_shared<CheckableMenuItem>(false, QStringLiteral("Locked"));
    locked->enabled = false;
    int ran = 0;
    locked->onSelected = [&] { ++ran; };
    auto other = std::make_shared<MenuItem>(QStringLiteral("Other"));
    ContextMenu menu;
    menu.entries = {locked, other};
    ContextMenuState& state = open(menu);
    EXPECT_TRUE(state.entryView(locked.get())->isVisible());
    menusSendKey(&window, Qt::Key_Down);
    EXPECT_EQ(state.focusedEntry(), other.get());
    menusSendKey(&window, Qt::Key_Down);
    // The other item is the only one that can take focus, so the second Down passes the locked one
    // and comes back to it.
    EXPECT_EQ(state.focusedEntry(), other.get());
    // Qt's hit testing passes over a row with this attribute. Sending a click would prove nothing,
    // since sendEvent does no hit testing, so the attribute itself is checked.
    EXPECT_TRUE(state.entryView(locked.get())->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(locked->isChecked);
}

TEST_F(ContextMenuTest, TheStateIsFoundOnlyInsideAnOpenMenu) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    // Addresses are compared because the lookup from a row must find the very state of this menu,
    // not an equal one.
    EXPECT_EQ(&ContextMenuState::of(state.entryView(sample.open.get())), &state);
    // The label shares the window with the open menu but does not lie inside it. Being on the
    // stack, it is destroyed before the window, which then has no child left to delete.
    QLabel outside(&window);
    try {
        ContextMenuState::of(&outside);
        // Reached only if the lookup returned without throwing.
        ADD_FAILURE() << "no state outside a menu";
    } catch (const HalyxException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No ContextMenuProvider found in context"));
    }
}

TEST_F(ContextMenuTest, ARegionOpensAtThePointerOrAtItsMenusOwnPosition) {
    auto* target = new QLabel(QStringLiteral("row"), &window);
    target->setGeometry(200, 150, 300, 40);
    target->show();
    int built = 0;
    std::optional<QPointF> ownPosition;
    // The builder runs at each opening, so a position changed between the cases takes effect. It
    // refers to locals of the test and must not be called after the test ends.
    auto* region = new ContextMenuRegion(target, [&] {
        ++built;
        ContextMenu menu;
        menu.entries = {std::make_shared<MenuItem>(QStringLiteral("Only"))};
        menu.position = ownPosition;
        return menu;
    });

    struct Case {
        const char* name;
        std::optional<QPointF> own;
        QPointF expected;
    };
    // A press at (10, 10) in a row placed at (200, 150) is (210, 160) in the window. The menu's
    // own position is already in window coordinates and is not shifted by the row.
    const Case cases[] = {
        {"at the pointer", std::nullopt, {210, 160}},
        {"at its own position", QPointF(400, 50), {400, 50}},
    };
    for (const Case& c : cases) {
        ownPosition = c.own;
        menusMouse(target, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
        menusMouse(target, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
        ContextMenuRoute* opened = region->openMenu();
        ASSERT_NE(opened, nullptr) << c.name;
        ASSERT_TRUE(runUntil([&] { return menusPlaced(opened) != nullptr; }, 5s)) << c.name;
        EXPECT_EQ(opened->menuWidget()->pos(), c.expected.toPoint()) << c.name;
        opened->pop(std::nullopt);
        // The region has to let go of this menu first, or the next case could pick up the old
        // route.
        ASSERT_TRUE(runUntil([&] { return region->openMenu() == nullptr; }, 5s)) << c.name;
    }
    // Two openings give two builds, so creating the region built none.
    EXPECT_EQ(built, 2);
}

TEST_F(ContextMenuTest, ALongPressOnARegionOpensItsMenuAndItsReleaseIsNoClick) {
    auto* target = new QPushButton(QStringLiteral("row"), &window);
    target->setGeometry(200, 150, 300, 40);
    target->show();
    int clicks = 0;
    QObject::connect(target, &QPushButton::clicked, target, [&] { ++clicks; });
    auto* region = new ContextMenuRegion(target, [] {
        ContextMenu menu;
        menu.entries = {std::make_shared<MenuItem>(QStringLiteral("Only"))};
        return menu;
    });
    // Shortened so that the waits of 100ms below last well beyond the delay.
    region->longPressDelay = 30ms;

    // A short press is the button's own click.
    menusClick(target);
    // If the release had left the long-press timer running, the menu would open during this wait.
    runFor(100ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(region->openMenu(), nullptr);

    // A press that becomes a drag opens nothing.
    menusMouse(target, QEvent::MouseButtonPress, QPoint(10, 10));
    // A move has no button of its own, but the left one is still listed as held. The pointer
    // travels 50 pixels from the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 10), target->mapToGlobal(QPointF(60, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    runFor(100ms);
    EXPECT_EQ(region->openMenu(), nullptr);
    menusMouse(target, QEvent::MouseButtonRelease, QPoint(60, 10));
    // The drag ended inside the button, which may have counted it as a click, so the count starts
    // afresh.
    clicks = 0;

    menusMouse(target, QEvent::MouseButtonPress, QPoint(10, 10));
    // The button is still held down here: the menu has to open from the delay alone, before any
    // release.
    ASSERT_TRUE(runUntil([&] { return region->openMenu() != nullptr; }, 5s));
    ASSERT_TRUE(runUntil([&] { return menusPlaced(region->openMenu()) != nullptr; }, 5s));
    EXPECT_EQ(region->openMenu()->menuWidget()->pos(), QPoint(210, 160));
    menusMouse(target, QEvent::MouseButtonRelease, QPoint(10, 10));
    runFor(50ms);
    EXPECT_EQ(clicks, 0);
    // The release may not count as a click, but the button must still come out of its pressed
    // look.
    EXPECT_FALSE(target->isDown());
    EXPECT_FALSE(region->openMenu()->isPopped());
}

TEST_F(ContextMenuTest, AMenuIsAsWideAsItsWidestEntryUpToItsLargestWidth) {
    MenusSample sample;
    ContextMenuState& state = open(sample.menu());
    ContextMenuState& submenu = hoverOpenSubmenu(state, *sample.colour);
    for (ContextMenuState* shown : {&state, &submenu}) {
        for (const std::shared_ptr<ContextMenuEntry>& entry : shown->menu().entries) {
            QWidget* row = shown->entryView(entry.get());
            // The size hint is the width a row needs for its whole label, so no row may be
            // narrower.
            EXPECT_GE(row->width(), row->sizeHint().width()) << "a label is cut although the menu has room";
        }
    }

    ContextMenu wide;
    wide.entries = {std::make_shared<MenuItem>(QString(200, QLatin1Char('W')))};
    // The first menu is still open, but from here on the route pointer refers to this one.
    open(wide, {20, 20});
    // Two hundred wide letters need far more room than this, so the result is the limit and not
    // the label's width.
    EXPECT_EQ(route->menuWidget()->width(), 350);
}

namespace {

TEST(MenuIconsTest, AnIconWhenShownIsMadeAtItsFirstUseAndDrawsAsTheIconItself) {
    const QColor color(0x12, 0x80, 0xE0);
    // The last maker returns a null icon, to show that an icon made on demand can also turn out to
    // be empty.
    const std::function<QIcon()> makers[] = {
        [color] { return menuCheckMarkIcon(color, 20); },
        [color] { return menuCheckBoxIcon(true, color, 16, true); },
        [] { return QIcon(); },
    };
    for (const std::function<QIcon()>& make : makers) {
        const QIcon direct = make();
        int made = 0;
        const QIcon deferred = iconWhenShown([&made, make] {
            ++made;
            return make();
        });
        // Wrapping the maker must not call it yet.
        EXPECT_EQ(made, 0);
        const QIcon copy = deferred;
        // Asking whether the icon is null counts as its first use. Copies of a QIcon share their
        // engine, so asking the copy makes the icon for the original as well.
        EXPECT_EQ(copy.isNull(), direct.isNull());
        EXPECT_EQ(made, 1);
        // A null icon has nothing to draw, so the picture comparisons are left out for it.
        if (direct.isNull()) continue;
        for (const int size : {16, 20, 32}) {
            EXPECT_EQ(deferred.actualSize(QSize(size, size)), direct.actualSize(QSize(size, size)));
            EXPECT_EQ(deferred.pixmap(QSize(size, size), 1.0).toImage(),
                      direct.pixmap(QSize(size, size), 1.0).toImage());
            const auto painted = [size](const QIcon& icon) {
                // The 3 pixels of margin on each side reveal painting outside the target: size 16
                // gives a 22 by 22 image with the icon at 3 to 18.
                QImage image(size + 6, size + 6, QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels, and the comparison would be meaningless
                // without the fill.
                image.fill(Qt::transparent);
                QPainter painter(&image);
                icon.paint(&painter, QRect(3, 3, size, size));
                return image;
            };
            EXPECT_EQ(painted(deferred), painted(direct));
        }
        // Every size, pixmap and painting has to come from the one icon made at the start.
        EXPECT_EQ(made, 1);
    }
}

}  // namespace
