/*
 * Checks tooltips that follow the pointer: when they show, where they lie, how nested ones block
 * each other, how scrolling hides them and how their frames are coloured. A test attaches a
 * tooltip to a widget, sends it enter, move, press and leave events by hand, and reads the
 * tooltip's state and its entry in the window's overlay. Text shows on entering, while built
 * content waits for a timer that a test can fire directly. The scroll coordinator is shared by all
 * tests, so the fixtures reset it and tests leave their widgets before ending.
 */
#include "widgets/tooltip/moving_tooltip.h"

#include "halyx_app.h"
#include "onboarding/onboarding_carousel.h"
#include "toolbar/toolbar_buttons.h"
#include "toolbar/toolbar_test_support.h"
#include "utils/files/decoded_image_cache.h"
#include "widgets/tooltip/glitter_background.h"
#include "widgets/tooltip/in_game_tooltip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Reaches only the given widget. Enclosing controls are not told, so a test with nested tooltips
// has to enter the outer control itself first.
void enter(QWidget* widget, QPoint local) {
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

// Carries the same point as old and new position; what counts is where the pointer is now.
void hoverMove(QWidget* widget, QPoint local) {
    QHoverEvent event(QEvent::HoverMove, local, widget->mapToGlobal(local), local);
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Sends no release, as hiding a tooltip depends on the press alone.
void press(QWidget* widget, QPoint local) {
    QMouseEvent event(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Runs events in slices of up to 10 ms until the condition holds. It is tested first, so one that
// is already true returns without handling an event, and false means that the limit passed.
template <class Condition>
bool pumpUntil(Condition condition, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets the deferred blocking of nested tooltips take effect.
void settle() {
    // Several passes, because handling one deferred event can post another that has to run as
    // well.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class MovingTooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        target = new QWidget(&window);
        target->setGeometry(50, 40, 100, 30);
        window.show();
    }

    void TearDown() override {
        // Ending a scroll brings a hovered tooltip back, so a test that forgot to leave its widget
        // fails on the next line. This runs while `window` still exists.
        TooltipScrollCoordinator::instance().onScrollingStopped();
        EXPECT_TRUE(TooltipScrollCoordinator::instance().showing().isEmpty());
    }

    // A list taller than its 100-high area, at the right of the window.
    QScrollArea* addScrollingList(int height) {
        auto* scroll = new QScrollArea(&window);
        scroll->setGeometry(200, 0, 200, 100);
        auto* list = new QWidget;
        list->setFixedSize(180, height);
        scroll->setWidget(list);
        scroll->show();
        // The scroll range is worked out while events run. Without this the maximum could still be
        // 0, and a later setValue would be clamped and scroll nothing.
        QApplication::processEvents();
        return scroll;
    }

    QWidget window;
    QWidget* target = nullptr;
};

// Null for a missing entry, and also for an entry whose content was built by the test and has no
// such label.
QLabel* labelIn(QWidget* entry) { return entry ? entry->findChild<QLabel*>(QStringLiteral("tooltipText")) : nullptr; }

}  // namespace

TEST_F(MovingTooltipTest, TextTooltipShowsAtOnceNextToThePointerFollowsItAndHidesOnLeave) {
    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("Open Starsector folder"));
    ASSERT_EQ(MovingTooltip::of(target), tooltip);
    // Plain text costs nothing to build, so it needs no wait and is shown within the enter event
    // itself.
    EXPECT_EQ(tooltip->effectiveShowDelay(), 0ms);

    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    QWidget* entry = tooltip->overlayEntry();
    EXPECT_EQ(entry->parentWidget(), TooltipOverlay::find(&window)) << "drawn in the window's overlay";
    EXPECT_TRUE(entry->testAttribute(Qt::WA_TransparentForMouseEvents)) << "never takes the hover away";
    EXPECT_EQ(labelIn(entry)->text(), QStringLiteral("Open Starsector folder"));
    // Pointer at (60, 50) in the window: the tooltip lies 5 right and 5 below it.
    EXPECT_EQ(entry->pos(), QPoint(65, 55));
    EXPECT_TRUE(TooltipScrollCoordinator::instance().showing().contains(tooltip));

    hoverMove(target, {30, 20});
    EXPECT_EQ(tooltip->overlayEntry(), entry) << "moving re-places the same entry";
    // The target starts at (50, 40), so local (30, 20) is (80, 60) in the window, and the offset
    // of 5 gives (85, 65).
    EXPECT_EQ(entry->pos(), QPoint(85, 65));
    EXPECT_EQ(tooltip->lastPointerPosition(), QPoint(80, 60));

    leave(target);
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_FALSE(tooltip->isHovered());
    EXPECT_TRUE(window.findChildren<TooltipFrame*>().isEmpty()) << "the entry is removed";
}

TEST_F(MovingTooltipTest, BlankTextShowsNothingAndQtsOwnTooltipNeverAppears) {
    // Null, empty and whitespace-only text all count as blank.
    for (const QString& text : {QString(), QStringLiteral(""), QStringLiteral("  \n\t")}) {
        MovingTooltip* tooltip = MovingTooltip::text(target, text);
        enter(target, {10, 10});
        // A move can show a tooltip as well as an enter can, so both are tried.
        hoverMove(target, {12, 10});
        EXPECT_FALSE(tooltip->isShown()) << text.toStdString();
        leave(target);
    }
    // Three attachments leave a single child, so a pointer kept from an earlier call must not be
    // used after a later one.
    EXPECT_EQ(target->findChildren<MovingTooltip*>().size(), 1) << "attaching again replaces the tooltip";

    target->setToolTip(QStringLiteral("plain"));
    QHelpEvent help(QEvent::ToolTip, {5, 5}, target->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QApplication::sendEvent(target, &help)) << "the moving tooltip swallows Qt's tooltip event";
}

TEST_F(MovingTooltipTest, BuiltContentWaitsAHundredMillisecondsAndIsBuiltOnlyWhenShown) {
    int builds = 0;
    // The counter shows when the content is really made, which the delay is meant to put off.
    MovingTooltip* tooltip = MovingTooltip::framed(target, [&]() -> QWidget* {
        ++builds;
        return new QLabel(QStringLiteral("built"));
    });
    EXPECT_EQ(tooltip->effectiveShowDelay(), 100ms);

    // In and out before the wait ends: nothing is built or shown.
    enter(target, {10, 10});
    EXPECT_TRUE(tooltip->isShowPending());
    EXPECT_FALSE(tooltip->isShown());
    leave(target);
    EXPECT_FALSE(tooltip->isShowPending());
    EXPECT_EQ(builds, 0);

    enter(target, {10, 10});
    hoverMove(target, {20, 10});
    EXPECT_TRUE(tooltip->isShowPending()) << "moving keeps the running wait";
    EXPECT_EQ(builds, 0);
    // Called directly in place of the timer, so that this step does not depend on how fast the
    // machine runs.
    tooltip->showTimerFired();
    ASSERT_TRUE(tooltip->isShown());
    EXPECT_EQ(builds, 1);
    // The pointer moved to local (20, 10) during the wait, which is (70, 50) in the window, and 5
    // more each way gives (75, 55).
    EXPECT_EQ(tooltip->overlayEntry()->pos(), QPoint(75, 55)) << "at the last pointer position";
    hoverMove(target, {25, 10});
    EXPECT_EQ(builds, 1) << "following the pointer does not rebuild";

    // With the real timer.
    leave(target);
    enter(target, {10, 10});
    EXPECT_TRUE(pumpUntil([&] { return tooltip->isShown(); }, 2s));
    // A second showing builds again, because content is not kept after the tooltip hides.
    EXPECT_EQ(builds, 2);
    leave(target);

    MovingTooltip::FramedOptions ready;
    // Content declared as ready needs no wait, so the default delay drops from 100 ms to 0. A
    // delay set explicitly, as below, replaces either default.
    ready.builtOnShowing = false;
    EXPECT_EQ(MovingTooltip::framed(
                  target, [] { return new QLabel(QStringLiteral("x")); }, ready)
                  ->effectiveShowDelay(),
              0ms);
    ready.showDelay = 300ms;
    EXPECT_EQ(MovingTooltip::framed(
                  target, [] { return new QLabel(QStringLiteral("x")); }, ready)
                  ->effectiveShowDelay(),
              300ms);
}

TEST_F(MovingTooltipTest, StaysInsideTheWindowNearItsEdges) {
    // The target fills the window so that the pointer can come close to each edge while staying on
    // it.
    target->setGeometry(0, 0, 400, 300);
    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("A long enough tooltip text to have width"));

    enter(target, {397, 150});
    ASSERT_TRUE(tooltip->isShown());
    const QRect frame = tooltip->overlayEntry()->geometry();
    // Beside the pointer the frame would start at 402, outside the 400 wide window, so it is
    // pushed left. QRect's right() is the last pixel inside, hence the 1 added to compare with the
    // edge.
    EXPECT_EQ(frame.right() + 1, 390) << "10 from the right edge, over the pointer";
    EXPECT_EQ(frame.top(), 155);

    hoverMove(target, {397, 298});
    // The same below: starting at 303 it would lie outside the 300 high window, so its lower edge
    // stops 10 short of it.
    EXPECT_EQ(tooltip->overlayEntry()->geometry().bottom() + 1, 290);
    hoverMove(target, {0, 0});
    // The offset alone would give (5, 5); the margin of 10 applies at the top left too.
    EXPECT_EQ(tooltip->overlayEntry()->pos(), QPoint(10, 10));
    leave(target);

    MovingTooltip::TextOptions narrow;
    narrow.maxWidth = 120;
    tooltip = MovingTooltip::text(target, QStringLiteral("wrapped words wrapped words wrapped words wrapped"), narrow);
    enter(target, {100, 100});
    ASSERT_TRUE(tooltip->isShown());
    EXPECT_LE(labelIn(tooltip->overlayEntry())->width(), 120);
    // More than one line's height proves that the limit wraps the text instead of cutting it.
    EXPECT_GT(labelIn(tooltip->overlayEntry())->height(), labelIn(tooltip->overlayEntry())->fontMetrics().height())
        << "wrapped onto several lines";
    leave(target);
}

TEST_F(MovingTooltipTest, APressHidesTheTooltipUntilThePointerLeaves) {
    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("Settings"));
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    press(target, {10, 10});
    EXPECT_FALSE(tooltip->isShown());
    // Still inside the widget after the press, so a move alone must not undo the hiding.
    hoverMove(target, {12, 12});
    EXPECT_FALSE(tooltip->isShown());
    // Leaving clears the effect of the press, so the next enter shows the tooltip as usual.
    leave(target);
    enter(target, {10, 10});
    EXPECT_TRUE(tooltip->isShown());
    leave(target);
}

TEST_F(MovingTooltipTest, MovesOutsideTheWidgetNeverShowItsTooltip) {
    // A press that drags on (a column edge) keeps the moves coming to the widget after the
    // pointer left it; none of them brings the tooltip back.
    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("Click to sort"));
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    press(target, {10, 10});
    // The leave ends the hiding caused by the press. From here only the check of the pointer's
    // position keeps the moves below from showing the tooltip.
    leave(target);
    // One point to the left of the widget, one below it and one to its right.
    for (const QPoint outside : {QPoint(-20, 10), QPoint(10, target->height() + 30), QPoint(target->width() + 5, 5)}) {
        // The left button is listed as held, as in a drag. Qt gives no changed button for a move.
        QMouseEvent move(QEvent::MouseMove, outside, target->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_FALSE(tooltip->isShown()) << outside.x() << "," << outside.y();
        EXPECT_FALSE(tooltip->isHovered());
    }
    // Back inside, it is hovered again.
    QMouseEvent inside(QEvent::MouseMove, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(target, &inside);
    EXPECT_TRUE(tooltip->isShown());
    leave(target);
}

TEST_F(MovingTooltipTest, FollowsTheWidgetsOwnToolTipText) {
    target->setToolTip(QStringLiteral("Switch to top toolbar layout"));
    // No text is passed: the tooltip reads the widget's own property, and later changes to it are
    // followed.
    MovingTooltip* tooltip = MovingTooltip::followToolTip(target);
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    EXPECT_EQ(labelIn(tooltip->overlayEntry())->text(), QStringLiteral("Switch to top toolbar layout"));
    // Changed while the tooltip is on screen and checked without running events, so the new text
    // must be in place as soon as the setter returns.
    target->setToolTip(QStringLiteral("Switch to sidebar layout"));
    ASSERT_TRUE(tooltip->isShown());
    EXPECT_EQ(labelIn(tooltip->overlayEntry())->text(), QStringLiteral("Switch to sidebar layout"));
    // Clearing the property hides a shown tooltip, in line with the rule that blank text shows
    // nothing.
    target->setToolTip(QString());
    EXPECT_FALSE(tooltip->isShown());
    leave(target);
}

TEST_F(MovingTooltipTest, OnlyTheInnermostTooltipUnderThePointerShows) {
    target->setGeometry(0, 0, 400, 300);
    auto* inner = new QWidget(target);
    inner->setGeometry(100, 100, 50, 50);
    inner->show();
    MovingTooltip* outerTip = MovingTooltip::text(target, QStringLiteral("outer"));
    MovingTooltip* innerTip = MovingTooltip::text(inner, QStringLiteral("inner"));

    enter(target, {20, 20});
    ASSERT_TRUE(outerTip->isShown());
    EXPECT_EQ(outerTip->depth(), 1);

    // The outer control gets no leave first: in Qt the pointer is still inside a parent when it
    // enters its child, so both are hovered.
    enter(inner, {5, 5});
    EXPECT_EQ(innerTip->parentTooltip(), outerTip);
    EXPECT_EQ(innerTip->depth(), 2);
    EXPECT_TRUE(innerTip->isShown());
    EXPECT_TRUE(outerTip->isShown()) << "the block takes effect after the current events";
    // Blocking is deferred, so without these passes the outer tooltip would not be blocked yet.
    settle();
    EXPECT_TRUE(outerTip->isBlocked());
    // The hover move rises to the outer control too: the blocked outer tooltip goes.
    hoverMove(inner, {6, 5});
    // The same point seen from the outer control: the inner one starts at (100, 100), so its (6,
    // 5) is (106, 105) here.
    hoverMove(target, {106, 105});
    EXPECT_FALSE(outerTip->isShown());
    EXPECT_TRUE(innerTip->isShown());

    leave(inner);
    EXPECT_FALSE(innerTip->isShown());
    // Unblocking is deferred in the same way as blocking.
    settle();
    EXPECT_FALSE(outerTip->isBlocked());
    // A move over the outer control, now free again, is what the test uses to bring its tooltip
    // back.
    hoverMove(target, {20, 20});
    EXPECT_TRUE(outerTip->isShown()) << "back on the outer control only";
    leave(target);
}

TEST_F(MovingTooltipTest, ScrollingHidesTooltipsAndTheDeepestHoveredOneComesBack) {
    auto& coordinator = TooltipScrollCoordinator::instance();
    QScrollArea* scroll = addScrollingList(1000);
    // The test scrolls up to 300, so the list must reach beyond that for each step to change the
    // value.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 300);
    HideTooltipsWhileScrolling::wrap(&window);

    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("row"));
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());

    // Setting the value in code counts as a scroll, since the scroll bar reports the change
    // whatever caused it.
    scroll->verticalScrollBar()->setValue(100);
    EXPECT_TRUE(coordinator.isScrolling());
    EXPECT_TRUE(coordinator.isStopPending());
    EXPECT_FALSE(tooltip->isShown()) << "a scroll hides every tooltip";
    // Shows nothing, but the position is remembered for the tooltip's return.
    hoverMove(target, {15, 10});
    EXPECT_FALSE(tooltip->isShown()) << "nothing shows while the list scrolls";

    // Stands in for the stop timer, which would otherwise end the scroll later.
    coordinator.onScrollingStopped();
    EXPECT_FALSE(coordinator.isScrolling());
    ASSERT_TRUE(tooltip->isShown()) << "the hovered tooltip comes back";
    // The move made during the scroll counts: 50 + 15 + 5 is 70, and 40 + 10 + 5 is 55.
    EXPECT_EQ(tooltip->overlayEntry()->pos(), QPoint(70, 55)) << "at the last pointer position";

    // A pending show is not cancelled by a scroll, but shows nothing while scrolling goes on.
    leave(target);
    int builds = 0;
    tooltip = MovingTooltip::framed(target, [&] {
        ++builds;
        return new QLabel(QStringLiteral("built"));
    });
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShowPending());
    scroll->verticalScrollBar()->setValue(200);
    EXPECT_TRUE(tooltip->isShowPending());
    // The wait ends in the middle of a scroll, so the content must not even be built.
    tooltip->showTimerFired();
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_EQ(builds, 0);

    // The real 200 ms stop timer, restarted by each scroll.
    scroll->verticalScrollBar()->setValue(300);
    EXPECT_TRUE(pumpUntil([&] { return !coordinator.isScrolling(); }, 2s));
    // The pointer is still on the target, so the end of the scroll starts the tooltip's own 100 ms
    // wait again. That is why this needs a second wait after the one for the coordinator.
    EXPECT_TRUE(pumpUntil([&] { return tooltip->isShown(); }, 2s)) << "scheduled again after its delay";
    leave(target);
}

TEST_F(MovingTooltipTest, ScrollBarsOfLaterPagesAndDialogsAreWatchedToo) {
    auto& coordinator = TooltipScrollCoordinator::instance();
    HideTooltipsWhileScrolling::wrap(&window);
    // Made after the wrapper, in a window opened over the wrapped one.
    QWidget dialog(&window, Qt::Dialog);
    auto* scroll = new QScrollArea(&dialog);
    auto* list = new QWidget;
    list->setFixedSize(100, 1000);
    scroll->setWidget(list);
    scroll->resize(120, 100);
    dialog.show();
    // Lets the dialog lay out its list, so that its scroll bar has a range before the value is
    // set.
    QApplication::processEvents();
    scroll->verticalScrollBar()->setValue(50);
    EXPECT_TRUE(coordinator.isScrolling());
    // Clears the flag, so that the check at the end can only be about the unrelated area.
    coordinator.onScrollingStopped();

    // Outside the wrapped tree nothing is watched.
    QScrollArea stranger;
    auto* strangerList = new QWidget;
    strangerList->setFixedSize(100, 1000);
    stranger.setWidget(strangerList);
    stranger.resize(120, 100);
    stranger.show();
    QApplication::processEvents();
    // This area has no parent in the wrapped window, so its scroll must leave the coordinator
    // untouched.
    stranger.verticalScrollBar()->setValue(50);
    EXPECT_FALSE(coordinator.isScrolling());
}

// Fixture for frames that need the app's themes and settings, which it takes from the toolbar
// fixture along with `container`. Windows are local to each test, so they are gone before the
// teardown runs.
class TooltipFrameTest : public ToolbarTest {
protected:
    void TearDown() override {
        // The coordinator outlives the test, so a scroll still pending would keep tooltips hidden
        // in the next one.
        TooltipScrollCoordinator::instance().onScrollingStopped();
        ToolbarTest::TearDown();
    }

    // Shows `window` with a 100-square control in its corner and returns the control.
    static QWidget* showFrameTarget(QWidget& window) {
        window.resize(400, 300);
        auto* target = new QWidget(&window);
        target->setGeometry(0, 0, 100, 100);
        window.show();
        return target;
    }
};

TEST_F(TooltipFrameTest, TheFrameHostsTheTooltipBackgroundWhenTheModifiersWantIt) {
    // The expected colours come from the container's theme, so the themes must be loaded before
    // anything is compared.
    waitForThemes(container);
    // Starts from default modifiers and changes just these two. The locations stay at their
    // default, which includes the tooltip.
    changeSettingsNow([](Settings& s) {
        s.themeModifiers = toJson(ThemeModifiers{}.copyWith([](ThemeModifiers& m) {
            m.enableGlitter = true;
            m.backgroundStyle = BackgroundStyle::starfield;
        }));
    });
    QWidget window;
    QWidget* target = showFrameTarget(window);
    // The tooltip below gets no container of its own; the wrapper around its window is the one
    // place that is given it.
    HideTooltipsWhileScrolling::wrap(&window, &container);

    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("with a background"));
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    auto* frame = qobject_cast<TooltipFrame*>(tooltip->overlayEntry());
    ASSERT_NE(frame, nullptr);
    const HalyxThemeData theme = tooltipThemeData(&container);
    EXPECT_EQ(frame->backgroundColor(), theme.cardColor);
    EXPECT_EQ(frame->borderColor(), theme.colorScheme.secondary);
    GlitterBackground* glitter = frame->glitterBackground();
    ASSERT_NE(glitter, nullptr);
    EXPECT_EQ(glitter->location(), GlitterLocation::tooltip);
    // Tooltips run the effect at a quarter of the normal speed.
    EXPECT_DOUBLE_EQ(glitter->animation().speed(), 0.25);
    EXPECT_TRUE(glitter->appearance().shown);
    EXPECT_EQ(glitter->appearance().style, BackgroundStyle::starfield);
    EXPECT_TRUE(glitter->animation().isVisible()) << "ticks while the tooltip shows";
    // Transparent at the start, so a pixel with alpha above 0 was painted by the effect.
    QImage painted(glitter->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // The background alone, without the content over it.
    glitter->render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    int coloured = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) coloured += qAlpha(painted.pixel(x, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(coloured, 0) << "the effect paints behind the text";
    leave(target);
    EXPECT_TRUE(window.findChildren<GlitterBackground*>().isEmpty()) << "nothing left ticking once hidden";

    // Without the tooltip place among the locations, the frame shows its content alone.
    changeSettingsNow([](Settings& s) {
        s.themeModifiers = toJson(ThemeModifiers{}.copyWith([](ThemeModifiers& m) {
            m.enableGlitter = true;
            m.glitterLocations = {GlitterLocation::sidebar, GlitterLocation::toolbar};
        }));
    });
    enter(target, {10, 10});
    // Fetched again because the earlier frame went away with the last showing. The new one reads
    // the changed settings.
    frame = qobject_cast<TooltipFrame*>(tooltip->overlayEntry());
    ASSERT_NE(frame, nullptr);
    // The background widget exists even when it is switched off; only its appearance says not to
    // draw, so the frame needs no second structure.
    EXPECT_FALSE(frame->glitterBackground()->appearance().shown);
    EXPECT_FALSE(frame->glitterBackground()->animation().isVisible());
    leave(target);
}

TEST_F(TooltipFrameTest, WarningAndGameStyleFramesTakeTheirColours) {
    waitForThemes(container);
    QWidget window;
    QWidget* target = showFrameTarget(window);
    const HalyxThemeData theme = tooltipThemeData(&container);

    MovingTooltip::TextOptions error;
    error.warningLevel = TooltipWarningLevel::error;
    // This window is not wrapped, so the container is passed with the options.
    error.container = &container;
    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("broken"), error);
    enter(target, {10, 10});
    auto* frame = qobject_cast<TooltipFrame*>(tooltip->overlayEntry());
    ASSERT_NE(frame, nullptr);
    // The border colour is optional, as not every level needs one, and is dereferenced on the
    // understanding that the error level has it.
    EXPECT_EQ(frame->borderColor(), *tooltipWarningBorderColor(theme.colorScheme, TooltipWarningLevel::error));
    EXPECT_TRUE(labelIn(frame)->styleSheet().contains(QStringLiteral("#fffc6300")));
    leave(target);

    int builds = 0;
    tooltip = MovingTooltip::starsector(
        target,
        [&] {
            ++builds;
            return new QLabel(QStringLiteral("Onslaught"));
        },
        &container);
    EXPECT_EQ(tooltip->effectiveShowDelay(), 100ms);
    enter(target, {10, 10});
    // Game-style content is built on showing as well, so nothing exists until the timer fires.
    EXPECT_EQ(builds, 0);
    tooltip->showTimerFired();
    frame = qobject_cast<TooltipFrame*>(tooltip->overlayEntry());
    ASSERT_NE(frame, nullptr);
    const TooltipFrameColors game = starsectorTooltipColors(theme);
    EXPECT_EQ(frame->backgroundColor(), game.background);
    EXPECT_EQ(frame->borderColor(), game.border);
    // The text colour reaches the content through its palette, which is where the labels inside
    // pick it up.
    EXPECT_EQ(frame->content()->palette().color(QPalette::WindowText), *game.text);
    leave(target);
}

TEST_F(TooltipFrameTest, ShellControlsShowMovingTooltips) {
    waitForThemes(container);
    QWidget host;
    host.resize(600, 400);
    auto* button = new GameFolderButton(container, &host);
    button->move(20, 20);
    host.show();
    // The test attaches nothing: the button must have made its own tooltip when it was
    // constructed.
    MovingTooltip* tooltip = MovingTooltip::of(button);
    ASSERT_NE(tooltip, nullptr);
    enter(button, {5, 5});
    ASSERT_TRUE(tooltip->isShown());
    EXPECT_EQ(labelIn(tooltip->overlayEntry())->text(), QStringLiteral("Open Starsector folder"));
    leave(button);

    // Has no parent, so it is a window of its own and needs its own overlay; a tooltip drawn in
    // `host` would lie outside it.
    OnboardingCarousel dialog(container, nullptr);
    dialog.show();
    auto* close = dialog.findChild<QToolButton*>(QStringLiteral("onboardingClose"));
    ASSERT_NE(close, nullptr);
    tooltip = MovingTooltip::of(close);
    ASSERT_NE(tooltip, nullptr);
    enter(close, {3, 3});
    ASSERT_TRUE(tooltip->isShown());
    EXPECT_EQ(labelIn(tooltip->overlayEntry())->text(), QStringLiteral("\u0CA0_\u0CA0"));
    EXPECT_EQ(tooltip->overlayEntry()->window(), &dialog) << "in the dialog's own window";
    leave(close);
}

TEST_F(MovingTooltipTest, AWindowClosedWhileATooltipShowsIsTornDownCleanly) {
    // Closing hides every child, the target among them; the entry is another child of the
    // same window, so removing it then must not pull it out from under that walk.
    auto closing = std::make_unique<QWidget>();
    closing->resize(400, 300);
    // The hovered widget sits one level deeper, so hiding reaches it through its parent and not
    // directly from the window.
    auto* nested = new QWidget(closing.get());
    nested->setGeometry(10, 10, 200, 100);
    auto* hovered = new QWidget(nested);
    hovered->setGeometry(20, 20, 100, 30);
    closing->show();
    MovingTooltip* tooltip = MovingTooltip::text(hovered, QStringLiteral("Open mod folder"));
    enter(hovered, {10, 10});
    ASSERT_TRUE(tooltip->isShown());

    // No leave is sent, so hiding the target has to be enough to take its tooltip down.
    closing->hide();
    EXPECT_FALSE(tooltip->isShown());
    // Destroys the tooltip together with its target, so `tooltip` must not be used from here on.
    // The events run afterwards give any deferred removal its chance to act once the window is
    // gone.
    closing.reset();
    settle();
}

TEST_F(MovingTooltipTest, OneOverlayPerWindowHoldsTheShownTooltipsAndTakesNoPointerInput) {
    EXPECT_EQ(TooltipOverlay::find(&window), nullptr) << "made with the first tooltip";
    target->setGeometry(0, 0, 200, 200);
    auto* other = new QWidget(&window);
    other->setGeometry(220, 0, 100, 100);
    other->show();
    MovingTooltip* first = MovingTooltip::text(target, QStringLiteral("first"));
    MovingTooltip* second = MovingTooltip::text(other, QStringLiteral("second"));

    enter(target, {20, 20});
    // Sibling controls do not block each other. The first gets no leave, so both tooltips are up
    // together and can be checked for sharing one overlay.
    enter(other, {10, 10});
    ASSERT_TRUE(first->isShown());
    ASSERT_TRUE(second->isShown());
    TooltipOverlay* overlay = TooltipOverlay::find(&window);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(window.findChildren<TooltipOverlay*>().size(), 1);
    EXPECT_EQ(first->overlayEntry()->parentWidget(), overlay);
    EXPECT_EQ(second->overlayEntry()->parentWidget(), overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay->geometry(), window.rect());
    // The pointer over a shown tooltip still finds the control below it.
    const QPoint overTooltip = first->overlayEntry()->geometry().center();
    // childAt passes over widgets that are transparent for the mouse. If either the overlay or the
    // entry lost that attribute, it would be found here instead of the target.
    EXPECT_EQ(window.childAt(overTooltip), target);

    window.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), window.rect()) << "covers the window after a resize";

    leave(other);
    leave(target);
    // Leaving both controls empties the list, but the overlay object itself stays for the next
    // tooltip.
    EXPECT_TRUE(overlay->entries().isEmpty());
    EXPECT_FALSE(overlay->isVisible()) << "out of the way while empty";
}

TEST_F(MovingTooltipTest, TooltipTextsArePlainText) {
    MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("<b>Nexerelin</b> &amp; <i>friends</i>"));
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    QLabel* label = labelIn(tooltip->overlayEntry());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The entity stays as written too: "&amp;" is not turned into "&".
    EXPECT_EQ(label->text(), QStringLiteral("<b>Nexerelin</b> &amp; <i>friends</i>"));
    leave(target);
}

TEST_F(MovingTooltipTest, ABuilderTooltipShowsAfterAHundredMillisecondsAndNotAtAllWhenThePointerLeavesSooner) {
    int builds = 0;
    MovingTooltip* tooltip = MovingTooltip::framed(target, [&]() -> QWidget* {
        ++builds;
        return new QLabel(QStringLiteral("built"));
    });

    QElapsedTimer clock;
    // Started before the enter, so the measured time can only be longer than the real wait and
    // never falsely shorter than 100 ms.
    clock.start();
    enter(target, {10, 10});
    ASSERT_TRUE(pumpUntil([&] { return tooltip->isShown(); }, 5s));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(builds, 1);
    leave(target);

    enter(target, {10, 10});
    leave(target);
    EXPECT_FALSE(tooltip->isShowPending());
    // Long past the wait: nothing came.
    clock.restart();
    // Used as a plain pause that keeps handling events. At 250 ms a timer of 100 ms that had not
    // been cancelled would have fired.
    pumpUntil([&] { return clock.elapsed() > 250; }, 5s);
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_EQ(builds, 1);
}

TEST_F(MovingTooltipTest, TwoScrollsApartKeepTooltipsHiddenUntilTwoHundredMillisecondsAfterTheLastOne) {
    auto& coordinator = TooltipScrollCoordinator::instance();
    QScrollArea* scroll = addScrollingList(1000);
    HideTooltipsWhileScrolling::wrap(&window);

    // A nested pair: the inner one is the one that comes back.
    target->setGeometry(0, 0, 190, 190);
    // The outer control ends at 190 and the list starts at 200, so the scrolled area and the
    // nested pair do not overlap.
    auto* inner = new QWidget(target);
    inner->setGeometry(50, 50, 60, 60);
    inner->show();
    MovingTooltip* outerTip = MovingTooltip::text(target, QStringLiteral("outer"));
    MovingTooltip* innerTip = MovingTooltip::text(inner, QStringLiteral("inner"));
    enter(target, {10, 10});
    enter(inner, {10, 10});
    // Applies the deferred block, so the outer tooltip is already blocked when the scroll starts.
    settle();
    ASSERT_TRUE(innerTip->isShown());

    QElapsedTimer sinceFirst;
    // Started before the scroll, so the time read is never less than what the stop timer has run.
    sinceFirst.start();
    scroll->verticalScrollBar()->setValue(100);
    EXPECT_FALSE(innerTip->isShown());
    EXPECT_FALSE(outerTip->isShown());
    // 150 ms lies within the first scroll's wait of 200 ms, so the second scroll arrives while the
    // first is still holding the tooltips back.
    pumpUntil([&] { return sinceFirst.elapsed() >= 150; }, 5s);
    // (A machine so loaded that 200 ms went by already cannot tell.)
    if (sinceFirst.elapsed() < 195) {
        EXPECT_FALSE(innerTip->isShown());
    }

    QElapsedTimer sinceSecond;
    sinceSecond.start();
    scroll->verticalScrollBar()->setValue(200);
    EXPECT_FALSE(innerTip->isShown());
    ASSERT_TRUE(pumpUntil([&] { return innerTip->isShown(); }, 5s));
    // Had the first wait simply run out, the tooltip could be back about 50 ms after the second
    // scroll, well short of 200.
    EXPECT_GE(sinceSecond.elapsed(), 200) << "the second scroll restarted the wait";
    EXPECT_FALSE(coordinator.isScrolling());
    EXPECT_FALSE(outerTip->isShown()) << "only the innermost hovered tooltip returns";
    // The inner control starts at (50, 50) and the pointer is at its (10, 10), so 5 more each way
    // gives (65, 65).
    EXPECT_EQ(innerTip->overlayEntry()->pos(), QPoint(65, 65)) << "at the last pointer position";
    leave(inner);
    leave(target);
}

TEST_F(MovingTooltipTest, WheelKeysAndScrollBarsOfAnyScrollAreaReachTheCoordinator) {
    auto& coordinator = TooltipScrollCoordinator::instance();
    HideTooltipsWhileScrolling::wrap(&window);
    // Added after the wrapping, so the new scroll bars have to be picked up as they appear. The
    // height of 5000 leaves room for all four ways of scrolling in turn.
    QScrollArea* scroll = addScrollingList(5000);

    struct Case {
        const char* name;
        std::function<void()> scrollIt;
    };
    const std::vector<Case> cases{
        {"wheel",
         [&] {
             QWheelEvent wheel(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                               QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             // Sent to the viewport, where Qt delivers wheel events of a scroll area. An angle of
             // -120 is one notch downwards.
             QApplication::sendEvent(scroll->viewport(), &wheel);
         }},
        {"page down key",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
             // Keys go to the scroll area itself, whose own key handling moves the bar.
             QApplication::sendEvent(scroll, &key);
         }},
        {"arrow key",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             QApplication::sendEvent(scroll, &key);
         }},
        {"scroll bar step", [&] { scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
    };
    for (const Case& c : cases) {
        // Ends the scroll left over from the previous case; otherwise the fresh tooltip would stay
        // hidden and the assertion below would fail.
        coordinator.onScrollingStopped();
        MovingTooltip* tooltip = MovingTooltip::text(target, QStringLiteral("row"));
        enter(target, {10, 10});
        ASSERT_TRUE(tooltip->isShown()) << c.name;
        const int before = scroll->verticalScrollBar()->value();
        c.scrollIt();
        // Makes sure that the input really moved the list. Without it a failure below could mean
        // either a missed scroll or no scroll at all.
        ASSERT_NE(scroll->verticalScrollBar()->value(), before) << c.name << ": the list scrolled";
        EXPECT_TRUE(coordinator.isScrolling()) << c.name;
        EXPECT_FALSE(tooltip->isShown()) << c.name;
        leave(target);
    }
}

TEST_F(MovingTooltipTest, ImageTooltipShowsTheFileFittedWithItsNameOrNothingForAMissingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file is noticed when attaching, not when showing: the call returns null, so a
    // caller has to check the result before using it.
    EXPECT_EQ(MovingTooltip::image(target, dir.filePath(QStringLiteral("missing.png"))), nullptr);
    EXPECT_EQ(MovingTooltip::of(target), nullptr) << "no tooltip at all";

    const QString path = dir.filePath(QStringLiteral("big_portrait.png"));
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(path));
    MovingTooltip* tooltip = MovingTooltip::image(target, path);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->effectiveShowDelay(), 0ms);
    enter(target, {10, 10});
    ASSERT_TRUE(tooltip->isShown());
    QWidget* picture = tooltip->overlayEntry()->findChild<QWidget*>(QStringLiteral("tooltipImage"));
    ASSERT_NE(picture, nullptr);
    // The longer side sets the scale: 4000 to 512 is a factor of 0.128, and 3000 times 0.128 is
    // 384. The size is right as soon as the tooltip shows, without waiting for the decoded
    // picture.
    EXPECT_EQ(picture->size(), QSize(512, 384)) << "fitted inside 512 by 512";
    auto* name = tooltip->overlayEntry()->findChild<QLabel*>(QStringLiteral("tooltipImageName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("big_portrait.png"));
    EXPECT_EQ(name->font().pixelSize(), 12);
    // Decoding may end after the tooltip is shown, so this waits. The cache is asked with the
    // limit of 512 by 512, not with the fitted size of 512 by 384.
    EXPECT_TRUE(pumpUntil([&] { return sharedDecodedImageCache().contains(path, QSize(512, 512)); }, 5s))
        << "decoded once, under the card's limit";
    leave(target);
}

TEST_F(TooltipFrameTest, TheGameStyleRecolouringLeavesPartsWithTheirOwnColour) {
    waitForThemes(container);
    QWidget window;
    QWidget* target = showFrameTarget(window);
    const HalyxThemeData theme = tooltipThemeData(&container);
    // Both pointers are filled in by the builder, so they stay null until the tooltip is shown.
    // The labels belong to the card and go with it.
    QLabel* body = nullptr;
    QLabel* title = nullptr;
    MovingTooltip* tooltip = MovingTooltip::starsector(
        target,
        [&] {
            auto* card = new QWidget;
            auto* column = new QVBoxLayout(card);
            // tooltipTitle returns a plain QWidget, hence the cast. The label it makes sets its
            // own blue, which the recolouring has to respect.
            title = qobject_cast<QLabel*>(tooltipTitle(theme, QStringLiteral("Onslaught")));
            body = new QLabel(QStringLiteral("A heavily armoured battleship."));
            column->addWidget(title);
            column->addWidget(body);
            return card;
        },
        &container);
    enter(target, {10, 10});
    // Runs the builder at once; the assertion that follows protects the uses of `body` and
    // `title`.
    tooltip->showTimerFired();
    ASSERT_TRUE(tooltip->isShown());
    QApplication::processEvents();
    const TooltipFrameColors game = starsectorTooltipColors(theme);
    // This label was given no colour of its own, so it must take the frame's text colour.
    EXPECT_EQ(body->palette().color(QPalette::WindowText), *game.text) << "body text recoloured for contrast";
    EXPECT_EQ(title->palette().color(QPalette::WindowText), tooltipTitleBlue) << "the title stays blue";
    leave(target);
}
