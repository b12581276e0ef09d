/*
 * Checks that a hoverable box tracks the pointer, tints itself, tells the widgets inside it and
 * passes clicks on. Hover state is looked up from an inner widget through `HoverData`, which finds
 * the enclosing box or nothing. Pointer events are sent straight to the box, so the real cursor
 * plays no part.
 */
#include "widgets/tooltip/hoverable_widget.h"

#include "widgets/tooltip/tooltip_test_support.h"

#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Sends a press and then a release. The held buttons are empty on release, since Qt lists there
// only those still down.
void hoverableClick(QWidget* widget, QPoint local) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

}  // namespace

TEST(HoverableWidgetTest, TheFlagFollowsThePointerAndReachesTheWidgetsInside) {
    QWidget window;
    window.resize(300, 200);
    QLabel* inside = nullptr;
    QList<bool> seen;
    auto* box = new HoverableWidget(
        [&](HoverableWidget*) {
            inside = new QLabel(QStringLiteral("row"));
            return inside;
        },
        std::nullopt, {}, &window);
    box->setGeometry(0, 0, 200, 40);
    window.show();
    // Watching works only for a widget inside a box, and the result says whether one was found.
    ASSERT_TRUE(HoverData::watch(inside, [&](bool hovering) { seen << hovering; }));
    EXPECT_EQ(HoverData::of(inside), HoverData{false});
    EXPECT_EQ(HoverData::of(&window), std::nullopt) << "outside any hoverable box";
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor) << "nothing to click";
    EXPECT_EQ(box->hoverColor(), QColor(0, 0, 0, 51));

    tooltip_test::enter(box, {10, 10});
    EXPECT_EQ(HoverData::of(inside), HoverData{true});
    QImage hovered(box->size(), QImage::Format_ARGB32_Premultiplied);
    hovered.fill(Qt::transparent);
    box->render(&hovered, QPoint(), QRegion(), QWidget::DrawChildren);
    // Pixel (199, 39) is the last corner of the 200 by 40 box, clear of the label's text, so its
    // alpha is the tint's own 51.
    EXPECT_EQ(qAlpha(hovered.pixel(199, 39)), 51) << "tinted while hovered";
    tooltip_test::leave(box);
    EXPECT_EQ(HoverData::of(inside), HoverData{false});
    // Just the two changes are reported; the state at the time of watching is not.
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

TEST(HoverableWidgetTest, ATapCallsBackAndStillReachesTheWidgetBehind) {
    class Behind final : public QWidget {
    public:
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    Behind behind;
    behind.resize(300, 200);
    int taps = 0;
    auto* box = new HoverableWidget([](HoverableWidget*) { return nullptr; }, QColor(Qt::transparent), [&] { ++taps; },
                                    &behind);
    box->setGeometry(0, 0, 100, 40);
    behind.show();
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    hoverableClick(box, {10, 10});
    EXPECT_EQ(taps, 1);
    // The box handles the tap yet lets the press travel on to its parent, so both counters reach
    // 1.
    EXPECT_EQ(behind.presses, 1);
}
