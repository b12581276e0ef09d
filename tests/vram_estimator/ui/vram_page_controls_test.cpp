/*
 * Drives the estimator page's buttons, menu and dialog with mouse events and checks the settings,
 * widgets and callback calls that result. The fixture adds a page to the shared window fixture:
 * open() starts the app, waits for the estimator's state and only then builds the page. Menu
 * choices go through chooseOverflowEntry(), which returns once the menu is gone, so choices can
 * follow one another. Results that arrive later are polled with qWaitFor. The rescan button is
 * tested alone, without the fixture or a page.
 */
#include "vram_estimator/ui/vram_estimator_page.h"

#include "vram_estimator/ui/vram_explanation_dialog.h"
#include "vram_estimator/ui/vram_page_test_support.h"
#include "vram_estimator/ui/vram_rescan_button.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/expansion_tile.h"

#include <QDialog>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Sends press and release straight to the widget, whatever lies above it on screen. A null widget
// fails the test but returns only from this helper, so the caller carries on.
void clickEntry(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class VramPageControlsTest : public VramPageFixture {
protected:
    // The page was built on the container and the window, so it has to go before the base teardown
    // runs.
    void TearDown() override {
        page.reset();
        VramPageFixture::TearDown();
    }
    void open() {
        start();
        loadedState();
        page.reset(new VramEstimatorPage(*container, window.get(), std::optional<GPUInfo>()));
        page->resize(900, 600);
        page->show();
    }
    // Opens the overflow list and clicks its entry at `index`.
    void chooseOverflowEntry(int index) {
        page->overflowButton()->click();
        QPointer<ContextMenuRoute> route = page->overflowButton()->openedMenu();
        // An entry is clicked only once the menu's position is verified. The QPointer turns null
        // if the route is deleted meanwhile, which the condition checks first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return route && route->menuWidget() && route->menuWidget()->state().isPositionVerified(); }));
        ContextMenuState& state = route->menuWidget()->state();
        // Dividers count too: in the list below 0 is the filter, 2 and 3 the selectors and 5 the
        // export.
        clickEntry(state.entryView(state.menu().entries.at(index).get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return route.isNull(); }));
    }
    std::unique_ptr<VramEstimatorPage> page;
};

TEST_F(VramPageControlsTest, OverflowEntriesWriteTheirSettings) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    open();
    // Read beforehand, so the test asks for a flip and does not depend on the default.
    const bool enabledOnly = container->read(appSettings).vramEstimatorEnabledModsOnly;
    chooseOverflowEntry(0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return container->read(appSettings).vramEstimatorEnabledModsOnly != enabledOnly; }));
    // Entries: the filter, a divider, the two selectors ("Selective Scan" first), a divider, the export.
    chooseOverflowEntry(3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return container->read(appSettings).vramEstimatorSelectorId == allSelectorOptions().value(1).id; }));
    // Choosing 3 before 2 means this wait cannot pass on the value the previous choice left
    // behind.
    chooseOverflowEntry(2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return container->read(appSettings).vramEstimatorSelectorId == allSelectorOptions().value(0).id; }));
}

TEST_F(VramPageControlsTest, TheAboutButtonOpensTheExplanationCollapsed) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    open();
    auto* about = page->findChild<QToolButton*>(QStringLiteral("vramAboutButton"));
    ASSERT_NE(about, nullptr);
    QTest::mouseClick(about, Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("vramExplanationDialog") && widget->isVisible())
                dialog = static_cast<QDialog*>(widget);
        return dialog != nullptr;
    }));
    auto* more = dialog->findChild<HalyxExpansionTile*>(QStringLiteral("vramExplanationMore"));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isExpanded());
    EXPECT_TRUE(labelShown(QStringLiteral("Your VRAM is based on your GPU and can't be adjusted.")));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("vramExplanationClose"));
    ASSERT_NE(close, nullptr);
    // Closing may delete the dialog, which would leave the raw pointer dangling, so both outcomes
    // count as closed.
    QPointer<QDialog> guard(dialog);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull() || !guard->isVisible(); }));
}

TEST(VramRescanButtonTest, SpinsWhileItsModIsScannedAndSaysWhy) {
    int pressed = 0;
    VramRescanButton button(false, true, [&] { ++pressed; });
    EXPECT_FALSE(button.isSpinning());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Rescan this mod"));
    button.click();
    EXPECT_EQ(pressed, 1);
    button.setRescanState(true, false);
    EXPECT_TRUE(button.isSpinning());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Rescanning this mod…"));
    // Neither flag set means that a scan is running elsewhere: the icon stops, its angle returns
    // to 0 and a click must leave the count at 1.
    button.setRescanState(false, false);
    EXPECT_FALSE(button.isSpinning());
    EXPECT_EQ(button.angle(), 0);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Scan in progress, rescan unavailable"));
    button.click();
    EXPECT_EQ(pressed, 1);
}

}  // namespace
