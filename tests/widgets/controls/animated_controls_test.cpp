/*
 * Checks that the animated controls move only when there is reason to: the gradient border while
 * it is shown, a progress indicator while it is shown and has no value. Both tests put the
 * controls in a window and read their running state before the window shows, after that, and again
 * after a change of value or visibility. The state must follow at once, since no events are run
 * between such a change and the check.
 */
#include "widgets/controls/animated_gradient_border.h"

#include "controls_test_support.h"
#include "widgets/controls/progress_indicators.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace std::chrono_literals;

TEST(AnimatedGradientBorderTest, TurnsOnlyWhileShown) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* border = new AnimatedGradientBorder(new QLabel(QStringLiteral("card")), 6, nullptr, 400ms);
    layout->addWidget(border);
    EXPECT_FALSE(border->isTurning());
    ASSERT_TRUE(controlsShowWindow(window));
    EXPECT_TRUE(border->isTurning());
    const double first = border->angle();
    // Any difference counts, since an angle kept from 0 up to a full turn can also drop back
    // between the two readings.
    ASSERT_TRUE(runUntil([&] { return border->angle() != first; }));
    EXPECT_GE(border->angle(), 0);
    EXPECT_LT(border->angle(), 2 * M_PI);
    border->hide();
    EXPECT_FALSE(border->isTurning());
    border->show();
    EXPECT_TRUE(border->isTurning());
}

TEST(ProgressIndicatorTest, OnlyAnEndlessIndicatorThatIsShownMoves) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* endless = new ThemedCircularProgressIndicator;
    auto* bar = new ThemedLinearProgressIndicator(0.4);
    layout->addWidget(endless);
    layout->addWidget(bar);
    EXPECT_FALSE(endless->isSpinning());
    ASSERT_TRUE(controlsShowWindow(window));
    EXPECT_TRUE(endless->isSpinning());
    EXPECT_FALSE(bar->isSpinning());
    endless->setValue(0.5);
    EXPECT_FALSE(endless->isSpinning());
    // Without a value the bar becomes an endless one, and as its window is already visible it
    // starts at once.
    bar->setValue(std::nullopt);
    EXPECT_TRUE(bar->isSpinning());
    // A value above the range is held at its upper end, so 3.0 reads back as 1.0.
    bar->setValue(3.0);
    EXPECT_EQ(bar->value(), 1.0);
    window.hide();
    EXPECT_FALSE(bar->isSpinning());
}
