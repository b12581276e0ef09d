/*
 * Tests the overflow button and the popup-style anchor, both of which show their entries in a
 * context menu. Each test builds its entries, opens the menu in an 800 by 600 window and waits
 * until it is placed before measuring or clicking rows. Callbacks raise local counters, which show
 * which entries have run. The app language is set to English because the button's hint is compared
 * as text.
 */
#include "widgets/context_menu/overflow_menu.h"

#include "support/test_support.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The press lists the left button as held and the release lists none, as in a real click. Both go
// directly to the widget.
void overflowClick(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

ContextMenuState* overflowPlaced(ContextMenuRoute* route) {
    // Gives null for a route already deleted as well as for a menu still waiting to be placed, so
    // it can be polled.
    if (route == nullptr || route->menuWidget() == nullptr) return nullptr;
    ContextMenuState& state = route->menuWidget()->state();
    return state.isPositionVerified() ? &state : nullptr;
}

class OverflowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(runUntil([&] { return window.isVisible(); }, 5s));
    }
    // Declared before the window, so the language is set when the window is built and stays set
    // until it is gone.
    ScopedAppLanguage language{QLocale::English};
    QWidget window;
};

}  // namespace

TEST_F(OverflowMenuTest, TheButtonOpensItsListAtItselfAndRunsTheChosenEntry) {
    int refreshed = 0;
    int sorted = 0;
    OverflowMenuItem refresh{QStringLiteral("Refresh"), {}, [&] { ++refreshed; }};
    OverflowMenuCheckItem sort;
    sort.title = QStringLiteral("Sort by name");
    sort.checked = true;
    sort.onTap = [&] { ++sorted; };
    // The numbers passed to toEntry do not count the divider: refresh is given 1 here but stands
    // at position 2 in the menu's entries.
    auto* button = new OverflowMenuButton({sort.toEntry(0), std::make_shared<MenuDivider>(), refresh.toEntry(1)},
                                          nullptr, &window);
    button->move(300, 200);
    button->show();

    // Its hint is ours alone.
    ASSERT_NE(MovingTooltip::of(button), nullptr);
    EXPECT_EQ(MovingTooltip::of(button)->text(), QStringLiteral("More options"));
    // A Qt tooltip set as well would show a second hint beside the moving one.
    EXPECT_TRUE(button->toolTip().isEmpty());

    button->click();
    // Held weakly, since the route is deleted after closing and the last check waits for that.
    QPointer<ContextMenuRoute> route = button->openedMenu();
    ASSERT_TRUE(runUntil([&] { return overflowPlaced(route) != nullptr; }, 5s));
    ContextMenuState& state = route->menuWidget()->state();
    // The menu covers the button from its top left corner, whereas the anchor's menu opens below.
    EXPECT_EQ(route->menuWidget()->pos(), QPoint(300, 200));
    const ContextMenuEntry* refreshEntry = state.menu().entries.at(2).get();
    EXPECT_EQ(state.entryView(refreshEntry)->height(), 48);

    overflowClick(state.entryView(refreshEntry));
    // No wait comes before this check, so the entry must run during the click itself.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(sorted, 0);
    EXPECT_TRUE(runUntil([&] { return route.isNull(); }, 5s));
}

TEST_F(OverflowMenuTest, ADisabledCheckEntryIsShownButRunsNothingAndTitlesLineUp) {
    int ran = 0;
    OverflowMenuCheckItem checked;
    checked.title = QStringLiteral("Same");
    checked.checked = true;
    checked.onTap = [&] { ++ran; };
    // Copying takes the callback along, so all three entries would raise the same counter and one
    // check covers them.
    OverflowMenuCheckItem unchecked = checked;
    unchecked.checked = false;
    OverflowMenuCheckItem disabled = unchecked;
    disabled.enabled = false;
    disabled.tooltip = QStringLiteral("Needs the game folder");
    ContextMenu menu =
        PopupStyleMenuAnchor::popupMenuStyle({checked.toEntry(0), unchecked.toEntry(1), disabled.toEntry(2)});
    QPointer<ContextMenuRoute> route = openContextMenu(&window, menu.copyWith({50, 50}));
    ASSERT_TRUE(runUntil([&] { return overflowPlaced(route) != nullptr; }, 5s));
    ContextMenuState& state = route->menuWidget()->state();
    QWidget* checkedRow = state.entryView(state.menu().entries.at(0).get());
    QWidget* uncheckedRow = state.entryView(state.menu().entries.at(1).get());
    QWidget* disabledRow = state.entryView(state.menu().entries.at(2).get());

    // The unchecked entry keeps the check mark's slot.
    EXPECT_EQ(checkedRow->sizeHint(), uncheckedRow->sizeHint());
    EXPECT_TRUE(disabledRow->isVisible());
    // Real clicks pass the row by, because Qt's hit testing leaves out widgets with this
    // attribute.
    EXPECT_TRUE(disabledRow->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* disabledItem = state.menu().entries.at(2)->asItem();
    EXPECT_FALSE(disabledItem->isEnabled());
    // The entry was built from an item with a callback, so finding none here shows that it was
    // dropped because the entry is disabled.
    EXPECT_FALSE(static_cast<bool>(disabledItem->onSelected));
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(route->isPopped());
}

TEST_F(OverflowMenuTest, TheAnchorOpensBelowItselfAndACheckboxItemClosesTheMenu) {
    int pressed = 0;
    PopupStyleMenuAnchor::Controller* controller = nullptr;
    auto* anchor = new PopupStyleMenuAnchor(
        [&](PopupStyleMenuAnchor::Controller& given) {
            // The reference is kept beyond this call, so the controller has to live on after the
            // builder returns.
            controller = &given;
            return new QPushButton(QStringLiteral("View"));
        },
        {PopupStyleMenuAnchor::checkboxItem(
             QStringLiteral("Show icons"), [&] { ++pressed; }, true),
         PopupStyleMenuAnchor::paddedLabel(QStringLiteral("Refresh"), nullptr)},
        nullptr, &window);
    anchor->move(100, 40);
    anchor->show();
    // The builder must have run by now, or there would be no controller to open the menu with.
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->isOpen());

    controller->open();
    ASSERT_TRUE(controller->isOpen());
    QPointer<ContextMenuRoute> route = anchor->openedMenu();
    ASSERT_TRUE(runUntil([&] { return overflowPlaced(route) != nullptr; }, 5s));
    // The menu's top meets the anchor's lower edge: an anchor 30 high at y 40 would put it at 70.
    EXPECT_EQ(route->menuWidget()->pos(), QPoint(100, 40 + anchor->height()));
    ContextMenuState& state = route->menuWidget()->state();
    EXPECT_EQ(state.menu().look, ContextMenuLook::popupMenu);
    EXPECT_EQ(state.entryView(state.menu().entries.first().get())->height(), 48);

    overflowClick(state.entryView(state.menu().entries.first().get()));
    EXPECT_EQ(pressed, 1);
    // Unlike the check items of a plain context menu, this one closes the menu, and the controller
    // reports it at once.
    EXPECT_FALSE(controller->isOpen());

    // Opened again to show that the controller still works after a choice, and that close() ends a
    // menu without one.
    controller->open();
    ASSERT_TRUE(controller->isOpen());
    controller->close();
    EXPECT_FALSE(controller->isOpen());
}
