/*
 * Checks how toasts stack, fade in, leave and find their window's toast area. Each test shows
 * toasts in a real window, lets the event loop run until an animation's end is visible, and only
 * then checks positions and lists. Toasts are held in QPointers because the displayer deletes them
 * once they have faded out, and a pointer turned null is how the tests see that. Opacity is the
 * sign that an animation has begun or finished.
 */
#include "widgets/toast_displayer.h"

#include "startup_notices.h"
#include "support/test_support.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The minimum height of 40 gives the stacking test a size to check: a toast squeezed by the layout
// would come out lower.
QWidget* toastWithText(const QString& text) {
    auto* toast = new QLabel(text);
    toast->setObjectName(text);
    toast->setMinimumHeight(40);
    return toast;
}

// The effect sits on the toast's parent, not on the toast, so the toast must already have been
// handed to a displayer or the parent is null. A parent without an effect counts as fully opaque,
// so waiting for 1.0 works whether or not the effect remains after the animation.
double opacityOf(QWidget* toast) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toast->parentWidget()->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

class ToastDisplayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 700);
        window.show();
    }
    // Runs the event loop until an animation's end shows (`condition`), however long a busy
    // machine takes; the checks after it say what was expected.
    template <class Condition>
    static void settleUntil(Condition condition) {
        // The result is dropped on purpose: after a timeout the caller's own checks fail and name
        // the value that was wrong.
        runUntil(condition, 10s);
    }

    QWidget window;
    // Owned by `window` through Qt's parent link, so nothing deletes it here. `window` must stay
    // declared before it, as the initializer passes its address.
    ToastDisplayer* toasts = new ToastDisplayer(&window);
};

TEST_F(ToastDisplayerTest, ToastsStackAtTheBottomRightAndAnimateIn) {
    EXPECT_FALSE(toasts->isVisible());
    QPointer<QWidget> first = toastWithText(QStringLiteral("first"));
    toasts->showToast(first);
    // The show animation starts from nothing.
    EXPECT_LT(opacityOf(first), 0.5);
    settleUntil([&] { return opacityOf(first) == 1.0; });
    EXPECT_DOUBLE_EQ(opacityOf(first), 1.0);
    QPointer<QWidget> second = toastWithText(QStringLiteral("second"));
    toasts->showToast(second);
    settleUntil([&] { return opacityOf(second) == 1.0; });

    EXPECT_TRUE(toasts->isVisible());
    EXPECT_EQ(toasts->toasts(), (QList<QWidget*>{first, second}));
    const QRect area = toasts->geometry();
    EXPECT_EQ(area.width(), ToastDisplayer::areaWidth);
    EXPECT_EQ(area.right(), window.rect().right());
    EXPECT_EQ(area.bottom(), window.rect().bottom());
    EXPECT_GE(first->height(), 40);
    EXPECT_GE(second->height(), 40);
    // Both edges are mapped to window coordinates because each toast's own position is relative to
    // its parent.
    const int firstBottom = first->mapTo(&window, QPoint(0, first->height())).y();
    const int secondTop = second->mapTo(&window, QPoint(0, 0)).y();
    EXPECT_LE(firstBottom, secondTop);  // the newer below the older

    // The area follows the window's corner.
    window.resize(800, 500);
    settleUntil([&] { return toasts->geometry().bottomRight() == window.rect().bottomRight(); });
    EXPECT_EQ(toasts->geometry().bottomRight(), window.rect().bottomRight());
}

TEST_F(ToastDisplayerTest, AToastLeavesAnimatedWhenClosedDismissedOrTimedOut) {
    QPointer<QWidget> closing = toastWithText(QStringLiteral("closing"));
    QPointer<QWidget> dismissed = toastWithText(QStringLiteral("dismissed"));
    QPointer<QWidget> timed = toastWithText(QStringLiteral("timed"));
    toasts->showToast(closing);
    toasts->showToast(dismissed);
    // Only this toast gets an explicit time limit; the other two must leave by being closed and
    // dismissed.
    toasts->showToast(timed, 2s);
    settleUntil([&] { return opacityOf(closing) == 1.0 && opacityOf(dismissed) == 1.0 && opacityOf(timed) == 1.0; });
    ASSERT_EQ(toasts->toasts().size(), 3);

    // Closing itself (as a toast's buttons do) starts the fade; the toast is visible through it.
    EXPECT_FALSE(closing->close());
    EXPECT_TRUE(closing->isVisible());
    // The list drops a leaving toast at once, though the widget itself lives on until its fade
    // ends.
    EXPECT_EQ(toasts->toasts(), (QList<QWidget*>{dismissed, timed}));
    toasts->dismiss(dismissed);
    settleUntil([&] { return closing.isNull() && dismissed.isNull(); });
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(dismissed.isNull());
    EXPECT_EQ(toasts->toasts(), QList<QWidget*>{timed});

    EXPECT_TRUE(runUntil([&] { return timed.isNull(); }));
    EXPECT_TRUE(toasts->toasts().isEmpty());
    EXPECT_FALSE(toasts->isVisible());

    // A toast deleted by its owner simply leaves.
    auto* deleted = toastWithText(QStringLiteral("deleted"));
    // A raw pointer is enough, since the test deletes this toast itself and never touches it
    // afterwards.
    toasts->showToast(deleted);
    settleUntil([&] { return opacityOf(deleted) == 1.0; });
    delete deleted;
    settleUntil([&] { return toasts->toasts().isEmpty(); });
    EXPECT_TRUE(toasts->toasts().isEmpty());
}

TEST_F(ToastDisplayerTest, StartupNoticesAreToastsOfTheWindowsToastArea) {
    auto* page = new QWidget(&window);
    // `page` is only a child of the window, so the lookup has to reach the window's existing area
    // instead of making a second one.
    EXPECT_EQ(ToastDisplayer::of(page), toasts);
    EXPECT_EQ(ToastDisplayer::of(nullptr), nullptr);

    bool pressed = false;
    QPointer<StartupToast> toast = new StartupToast(
        page, QStringLiteral("Title"), QStringLiteral("Text"),
        {{QStringLiteral("answer"), QStringLiteral("OK"), [&] { pressed = true; }}}, std::nullopt);
    // Nothing here calls showToast: the notice gets into the area by itself. The null check comes
    // first because opacityOf would follow the pointer.
    settleUntil([&] { return !toast.isNull() && toasts->toasts() == QList<QWidget*>{toast.data()} && opacityOf(toast) == 1.0; });
    ASSERT_EQ(toasts->toasts(), QList<QWidget*>{toast.data()});
    toast->findChild<QPushButton*>(QStringLiteral("answer"))->click();
    EXPECT_TRUE(pressed);
    settleUntil([&] { return toast.isNull(); });
    EXPECT_TRUE(toast.isNull());

    // A window without a toast area gets one.
    QWidget other;
    other.resize(600, 400);
    ToastDisplayer* made = ToastDisplayer::of(&other);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parentWidget(), &other);
    // Asking again must return the same object, or one window would collect several areas.
    EXPECT_EQ(ToastDisplayer::of(&other), made);
}

}  // namespace
