/*
 * Checks how a Highlightable reacts when AppState::activeHighlightKey takes its own key: it
 * scrolls into view, pulses a frame twice and then clears the key. The fixture places one far down
 * in a scroll area; its tests set the key through the container and watch the pulse signal, the
 * frame's opacity and the scroll bar. The last test builds a window of its own to measure where
 * the frame lies.
 */
#include "widgets/controls/highlightable.h"

#include "controls_test_support.h"
#include "halyx/app_state.h"
#include "utils/state/provider_container.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

class HighlightableTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // Far below the visible part.
        auto* filler = new QWidget;
        // 1500 pixels in a window 300 high keep the target out of sight while the scroll bar
        // stands at 0.
        filler->setFixedHeight(1500);
        column->addWidget(filler);
        target = new Highlightable(*container, QStringLiteral("settings.theme"), new QLabel(QStringLiteral("Theme")), 4);
        // Short pulses keep the waits short: a run of two takes about 80 ms.
        target->setPulseDuration(40ms);
        column->addWidget(target);
        scroll->setWidget(content);
        // Connected before any key is set, so the first pulse is recorded too; one full run leaves
        // 0, 1.
        QObject::connect(target, &Highlightable::pulseStarted, [this](int index) { pulses << index; });
        ASSERT_TRUE(controlsShowWindow(window));
    }

    void highlight(const QString& key) { container->notifier(AppState::activeHighlightKey).set(key); }
    std::optional<QString> activeKey() { return container->read(AppState::activeHighlightKey); }

    // Declared before the window, and so destroyed after it: the Highlightable in the window was
    // handed this container.
    ScopedContainer container;
    QWidget window;
    QScrollArea* scroll = nullptr;
    Highlightable* target = nullptr;
    QList<int> pulses;
};

}  // namespace

TEST_F(HighlightableTest, PulsesTwiceThenClearsTheKeySoItCanPulseAgain) {
    highlight(QStringLiteral("settings.theme"));
    // No events have run since the key was set, so the highlight has to start within that call.
    EXPECT_TRUE(target->isHighlighting());
    ASSERT_TRUE(runUntil([&] { return !target->isHighlighting(); }));
    EXPECT_EQ(pulses, (QList<int>{0, 1}));
    // The run clears the key itself, which makes setting the same key below a change again.
    EXPECT_EQ(activeKey(), std::nullopt);
    EXPECT_DOUBLE_EQ(target->frameOpacity(), 0);

    highlight(QStringLiteral("settings.theme"));
    ASSERT_TRUE(runUntil([&] { return !target->isHighlighting(); }));
    EXPECT_EQ(pulses, (QList<int>{0, 1, 0, 1}));
}

TEST_F(HighlightableTest, ScrollsItselfIntoViewAndShowsTheFrameAtMostAtSixTenths) {
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    double brightest = 0;
    QObject::connect(target, &Highlightable::pulseStarted, [&] { brightest = std::max(brightest, target->frameOpacity()); });
    highlight(QStringLiteral("settings.theme"));
    // The condition given to runUntil holds at once, so the loop ends with the highlight. Sampling
    // every 2 ms gives up to about 20 readings in a 40 ms pulse, enough to come near its peak.
    while (target->isHighlighting() && runUntil([&] { return true; })) {
        brightest = std::max(brightest, target->frameOpacity());
        runFor(2ms);
    }
    EXPECT_GT(brightest, 0.3);
    EXPECT_LE(brightest, Highlightable::maxOpacity + 1e-9);
    // visibleRegion() is clipped by the scroll area, so it reaches the target's full height only
    // once the whole target is in view.
    ASSERT_TRUE(runUntil([&] {
        const QRect visible = target->visibleRegion().boundingRect();
        return visible.height() == target->height();
    }));
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(HighlightableTest, AnotherKeyDoesNothingAndARunningHighlightIsNotRestarted) {
    highlight(QStringLiteral("settings.language"));
    // Longer than the two 40 ms pulses together, so a run started by mistake would have shown up
    // by now.
    runFor(150ms);
    EXPECT_TRUE(pulses.isEmpty());
    EXPECT_EQ(activeKey(), QStringLiteral("settings.language"));

    highlight(QStringLiteral("settings.theme"));
    ASSERT_TRUE(runUntil([&] { return !pulses.isEmpty(); }));
    // The same key again while it runs: still one run of two pulses.
    highlight(QStringLiteral("other"));
    // Coming back from another key makes this a real change of the state, which the running
    // highlight still has to ignore.
    highlight(QStringLiteral("settings.theme"));
    ASSERT_TRUE(runUntil([&] { return !target->isHighlighting(); }));
    EXPECT_EQ(pulses, (QList<int>{0, 1}));
}

TEST(HighlightableFrameTest, TheFrameReachesBeyondATightSlot) {
    ScopedContainer container;
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(30, 30, 30, 30);
    // The view's own parent leaves no room around it.
    auto* tight = new QWidget;
    auto* tightLayout = new QHBoxLayout(tight);
    // With no margins here, a frame confined to this parent would be cut off at the view's edges;
    // the 30 pixels of the outer layout give it room in the window.
    tightLayout->setContentsMargins(0, 0, 0, 0);
    auto* view = new Highlightable(*container, QStringLiteral("row"), new QLabel(QStringLiteral("Row")), 4);
    // Slower pulses than in the other tests leave time to measure the frame while it exists.
    view->setPulseDuration(200ms);
    tightLayout->addWidget(view);
    outer->addWidget(tight);
    ASSERT_TRUE(controlsShowWindow(window));
    container->notifier(AppState::activeHighlightKey).set(QStringLiteral("row"));
    QWidget* frame = nullptr;
    ASSERT_TRUE(runUntil([&] { return (frame = window.findChild<QWidget*>(QStringLiteral("highlightFrame"))) != nullptr; }));
    // The frame lies 4 pixels outside the view on each side: a view of 100 by 20 at (30, 30) would
    // have a frame of 108 by 28 at (26, 26).
    const QRect expected = QRect(view->mapTo(&window, QPoint(0, 0)), view->size()).adjusted(-4, -4, 4, 4);
    EXPECT_EQ(QRect(frame->mapTo(&window, QPoint(0, 0)), frame->size()), expected);
    EXPECT_EQ(frame->visibleRegion().boundingRect(), frame->rect());
    // The frame overlaps the view, so it must let the mouse through to what lies under it.
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
}
