/*
 * Checks when the animated background paints, ticks, moves and seeds its effect. The tests drive a
 * view through its appearance, its visibility, its size and the app's lifecycle state, then read
 * its animation or count the pixels and paint events it produces. Ticking and moving are separate
 * states: a view can still tick while its motion eases out.
 */
#include "widgets/tooltip/glitter_background.h"

#include "halyx/shell/navigation.h"
#include "support/test_support.h"
#include "utils/state/provider_container.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Gives a complete, visible appearance in two fixed colours, so that a test varies just the style
// or turns `shown` off.
GlitterAppearance shownAs(BackgroundStyle style) {
    GlitterAppearance appearance;
    appearance.shown = true;
    appearance.style = style;
    appearance.colors = BackgroundPaintContext{{QColor(0x10, 0x80, 0xD6), QColor(0xD6, 0x10, 0x80)}, 1.0, false, 0};
    return appearance;
}

// Pixels with any coverage when only the view and its content are drawn (no window fill).
int paintedPixels(QWidget& widget) {
    // The image starts fully transparent, so a pixel with alpha above 0 must have been drawn by
    // the widget.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return painted;
}

// Keeps the event loop turning for the whole time instead of sleeping, so a timer left running by
// mistake would fire and be noticed.
void processEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class CountPaints final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False lets the paint go on to the view; true would swallow it, and the counter would
        // change what it measures.
        return false;
    }
};

class GlitterBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        content = new QWidget;
        view = std::make_unique<GlitterBackground>(content, 0.25, GlitterLocation::toolbar, container);
        view->resize(1280, 50);
    }

    // Declared before `view` so that it is destroyed after it, because the view is constructed
    // with this container.
    ProviderContainer container;
    QWidget* content = nullptr;
    std::unique_ptr<GlitterBackground> view;
};

TEST_F(GlitterBackgroundTest, PaintsTheEffectBehindItsContentOnlyWhenShown) {
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), view->rect()) << "the content fills the view";
    EXPECT_EQ(paintedPixels(*view), 0) << "glitter off: the content alone";
    EXPECT_FALSE(view->animation().isTicking());

    // The view stays on screen through the loop, so each style replaces the previous one in place
    // and must be seeded without a new show.
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        view->setAppearance(shownAs(style));
        ASSERT_EQ(view->animation().effect()->style(), style);
        EXPECT_TRUE(view->animation().isSeeded()) << enumName(style).toStdString();
        EXPECT_GT(paintedPixels(*view), 0) << enumName(style).toStdString();
    }

    // A valid style is kept while `shown` is false, which proves that the flag alone stops
    // painting and ticking.
    GlitterAppearance off = shownAs(BackgroundStyle::aurora);
    off.shown = false;
    view->setAppearance(off);
    EXPECT_EQ(paintedPixels(*view), 0);
    EXPECT_FALSE(view->animation().isTicking());
}

TEST_F(GlitterBackgroundTest, AnimatesAndRepaintsOnlyWhileVisible) {
    CountPaints counter;
    // Qt drops the filter when `counter` goes out of scope, which happens before the fixture's
    // view is destroyed.
    view->installEventFilter(&counter);
    view->setAppearance(shownAs(BackgroundStyle::starfield));
    EXPECT_FALSE(view->animation().isTicking()) << "not on screen yet";

    view->show();
    EXPECT_TRUE(view->animation().isTicking());
    // Two paints are awaited because showing the view causes one by itself; the second shows that
    // the animation asks for repaints.
    runUntil([&] { return view->animation().time() > 0 && counter.paints >= 2; });
    EXPECT_GT(view->animation().time(), 0);
    EXPECT_GE(counter.paints, 2);

    view->hide();
    EXPECT_FALSE(view->animation().isTicking());
    // Read after hiding, so that time or paints gained in the next 100 ms can only come from an
    // animation that kept running.
    const double time = view->animation().time();
    counter.paints = 0;
    processEventsFor(100);
    EXPECT_EQ(view->animation().time(), time);
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(GlitterBackgroundTest, FollowsTheAppLifecycle) {
    view->setAppearance(shownAs(BackgroundStyle::motes));
    view->show();
    EXPECT_TRUE(view->animation().isMoving()) << "the app starts resumed";

    container.notifier(appLifecycleProvider).didChangeAppLifecycleState(AppLifecycleState::inactive);
    EXPECT_FALSE(view->animation().isMoving());
    // Still easing out; at rest after about four seconds (the clock's own test covers that).
    EXPECT_TRUE(view->animation().isTicking());

    container.notifier(appLifecycleProvider).didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_TRUE(view->animation().isMoving());
    EXPECT_TRUE(view->animation().isTicking());
}

TEST_F(GlitterBackgroundTest, ReseedsWhenResizedFromNothing) {
    // At height 0 there is no area to place particles in, so showing the view must leave it
    // unseeded until a resize gives it one.
    view->resize(1280, 0);
    view->setAppearance(shownAs(BackgroundStyle::starfield));
    view->show();
    QApplication::processEvents();
    EXPECT_FALSE(view->animation().isSeeded());
    view->resize(640, 50);
    QApplication::processEvents();
    EXPECT_TRUE(view->animation().isSeeded());
    // The count depends on the size: 640 by 50 gives 12 for the starfield style.
    EXPECT_EQ(view->animation().effect()->activeCount(QSizeF(view->size())), 12);
}

}  // namespace
