#include "widgets/layout/faded_scrollable.h"

#include "layout_test_support.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Content that paints itself red, as the rows of a list paint themselves.
class LayoutRedContent final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// A scroll view 200 × 200 over solid red content of the given size, on a white window.
struct LayoutFadedView {
    explicit LayoutFadedView(QSize contentSize) {
        window.setFixedSize(200, 200);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        view = new FadedScrollable(&window);
        view->setGeometry(window.rect());
        view->setFrameShape(QFrame::NoFrame);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new LayoutRedContent;
        content->setFixedSize(contentSize);
        view->setWidget(content);
        window.show();
        runUntil([&] { return window.isVisible(); });
        QApplication::processEvents();
    }
    // The colour the user sees at a point of the viewport.
    QColor seen(QPoint point) {
        const QImage image = window.grab().toImage();
        return image.pixelColor(view->viewport()->mapTo(&window, point));
    }

    QWidget window;
    FadedScrollable* view = nullptr;
};

TEST(FadedScrollable, ContentThatFitsIsNeverMasked) {
    LayoutFadedView view(QSize(200, 150));
    EXPECT_FALSE(view.view->fadeState().scrollable);
    EXPECT_TRUE(view.view->fadeStops().isEmpty());
    EXPECT_EQ(view.seen(QPoint(100, 1)), QColor(Qt::red));
    EXPECT_EQ(view.seen(QPoint(100, 148)), QColor(Qt::red));
}

TEST(FadedScrollable, FadesTowardsTheEdgesBeyondWhichContentLies) {
    LayoutFadedView view(QSize(200, 1000));
    // At the top only the end fades, over the last 17.5 %.
    EXPECT_EQ(view.view->fadeStops(),
              (QList<ScrollFadeStop>{{0.825, false}, {1.0, true}}));
    EXPECT_EQ(view.seen(QPoint(100, 2)), QColor(Qt::red));
    EXPECT_EQ(view.seen(QPoint(100, 150)), QColor(Qt::red));
    const QColor bottom = view.seen(QPoint(100, 199));
    EXPECT_GT(bottom.green(), 200);  // nearly the white behind
    const QColor ramp = view.seen(QPoint(100, 182));
    EXPECT_GT(ramp.green(), 0);
    EXPECT_LT(ramp.green(), bottom.green());

    // Scrolled 1 % of the way: the start fade at its minimum of 5 %, the end fade from 0.82675.
    QScrollBar* bar = view.view->verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 800);
    bar->setValue(8);
    const QList<ScrollFadeStop> stops = view.view->fadeStops();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_DOUBLE_EQ(stops[1].position, 0.05);
    EXPECT_NEAR(stops[2].position, 0.82675, 1e-9);
    EXPECT_GT(view.seen(QPoint(100, 0)).green(), 200);

    // At the end only the start fades.
    bar->setValue(800);
    EXPECT_EQ(view.view->fadeStops(), (QList<ScrollFadeStop>{{0.0, true}, {0.175, false}}));
    EXPECT_EQ(view.seen(QPoint(100, 199)), QColor(Qt::red));
    EXPECT_GT(view.seen(QPoint(100, 0)).green(), 200);

    // Content that shrinks to fit is drawn unmasked again.
    view.view->widget()->setFixedSize(200, 100);
    ASSERT_TRUE(runUntil([&] { return !view.view->fadeState().scrollable; }));
    EXPECT_EQ(view.seen(QPoint(100, 1)), QColor(Qt::red));
}

TEST(FadedScrollable, AHorizontalViewFadesAtItsLeftAndRight) {
    LayoutFadedView view(QSize(1000, 200));
    EXPECT_EQ(view.view->fadeAxis(), Qt::Horizontal);
    EXPECT_EQ(view.seen(QPoint(100, 100)), QColor(Qt::red));
    EXPECT_GT(view.seen(QPoint(199, 100)).green(), 200);
    EXPECT_EQ(view.seen(QPoint(100, 199)), QColor(Qt::red));
}

}  // namespace
