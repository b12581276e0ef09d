/*
 * Drives the animation state of the glitter background with a hand-moved clock, so that each frame
 * has an exact length. Visibility and wanted motion decide whether it ticks; a tick eases the
 * motion level towards its target, then advances the animation time by the step multiplied by that
 * level, and the particles move along. An effect is seeded once both a style and a size with an
 * area are known, in either order. The last test swaps the fake clock for the real timer and an
 * event loop.
 */
#include "themes/backgrounds/glitter_background_state.h"
#include "themes/backgrounds/motes_effect.h"
#include "themes/backgrounds/starfield_effect.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A clock the test moves by hand.
struct FakeClock {
    qint64 ms = 0;
    // The function returned reads this object through its pointer, so the clock must stay in place
    // and outlive every state that was given it.
    GlitterBackgroundState::Stopwatch stopwatch() {
        return [this] { return ms; };
    }
};

class GlitterBackgroundStateTest : public ::testing::Test {
protected:
    // Advances the clock and runs one frame.
    void frameAfter(qint64 ms) {
        // The clock moves first, because a tick measures its step from the reading it finds.
        clock.ms += ms;
        state.tick();
    }
    // Up to full speed: a foreground app, shown, after a few seconds of frames.
    void runToFullSpeed() {
        state.setVisible(true);
        state.setMoving(true);
        // A hundred frames of 0.1 s make 10 s, which leaves exp(-10 / 0.6), about 6e-8, of the way
        // to full speed.
        for (int i = 0; i < 100; ++i) frameAfter(100);
    }

    // Declared before the state, so it is built first and destroyed last; the state's stopwatch
    // points into it.
    FakeClock clock;
    // The fixed seed makes the random numbers repeat from run to run.
    GlitterBackgroundState state{0.25, EffectRandom(1), clock.stopwatch()};
};

// Both flags are needed to start, but they stop differently: hiding ends the ticking at once,
// while unwanted motion eases out first.
TEST_F(GlitterBackgroundStateTest, TicksOnlyWhileVisibleAndWanted) {
    EXPECT_FALSE(state.isTicking());
    state.setMoving(true);
    EXPECT_FALSE(state.isTicking()) << "not shown yet";
    state.setVisible(true);
    EXPECT_TRUE(state.isTicking());
    state.setVisible(false);
    EXPECT_FALSE(state.isTicking()) << "a hidden view stops at once";

    // A view shown while the app is in the background, with the animation at rest, stays still.
    GlitterBackgroundState idle(0.25, EffectRandom(1), clock.stopwatch());
    idle.setVisible(true);
    idle.setMoving(false);
    EXPECT_FALSE(idle.isTicking());
}

TEST_F(GlitterBackgroundStateTest, EasesInWithTheTimeConstant) {
    state.setVisible(true);
    state.setMoving(true);
    frameAfter(100);
    // Each step closes the share 1 - exp(-step / 0.6) of the remaining distance. For 0.1 s that is
    // about 0.1535, so the level goes from 0 to 0.1535 and then to 0.2835.
    const double first = 1 - std::exp(-0.1 / 0.6);
    EXPECT_NEAR(state.motion(), first, 1e-12);
    // The time advances by the level after easing, not before: 0.1 s at 0.1535 adds about 0.01535
    // s.
    EXPECT_NEAR(state.time(), 0.1 * first, 1e-12);
    frameAfter(100);
    const double second = first + (1 - first) * (1 - std::exp(-0.1 / 0.6));
    EXPECT_NEAR(state.motion(), second, 1e-12);
    EXPECT_NEAR(state.time(), 0.1 * first + 0.1 * second, 1e-12);

    // A stalled frame counts as 0.1 s at most.
    const double before = state.time();
    // The level expected if the five-second frame below is cut to 0.1 s. The cap holds for the
    // easing as well as for the time, otherwise the motion would jump to almost full.
    const double level = state.motion() + (1 - state.motion()) * (1 - std::exp(-0.1 / 0.6));
    frameAfter(5000);
    EXPECT_NEAR(state.time(), before + 0.1 * level, 1e-12);
    // A clock that goes backwards is a step of zero.
    clock.ms -= 1000;
    const double held = state.time();
    state.tick();
    // Compared exactly, since a step of zero must add nothing at all.
    EXPECT_EQ(state.time(), held);
}

TEST_F(GlitterBackgroundStateTest, EasesOutOverSixTenthsOfASecondThenStops) {
    runToFullSpeed();
    // The frame count expected further down only holds when easing out begins close to 1.
    ASSERT_GT(state.motion(), 0.999);
    state.setMoving(false);
    EXPECT_TRUE(state.isTicking()) << "keeps ticking to ease out";

    int frames = 0;
    double level = state.motion();
    // The limit of 1000 frames ends the loop even if the state never stops ticking.
    while (state.isTicking() && frames < 1000) {
        frameAfter(100);
        ++frames;
        level *= std::exp(-0.1 / 0.6);
        // The frame that stops the ticking is left out, because there the level is set to exactly
        // 0 instead of following the curve. Decaying by 0.8465 a frame, it first falls below 0.001
        // at frame 42, so 4.2 s are counted against the computed 4.15 s.
        if (state.isTicking()) {
            EXPECT_NEAR(state.motion(), level, 1e-9);
        }
    }
    EXPECT_FALSE(state.isTicking());
    EXPECT_EQ(state.motion(), 0);
    // From full speed below 0.001 takes 0.6 × ln(1000) ≈ 4.1 s.
    EXPECT_NEAR(frames * 0.1, 0.6 * std::log(1000.0), 0.15);

    // Stopped: nothing moves, and a late frame changes nothing.
    const double stoppedAt = state.time();
    frameAfter(100);
    EXPECT_EQ(state.time(), stoppedAt);
}

TEST_F(GlitterBackgroundStateTest, ParticlesFreezeWhileStoppedAndResumeFromTheMomentOfReturn) {
    state.ensureEffect(BackgroundStyle::starfield);
    state.updateSize(QSizeF(1280, 50));
    runToFullSpeed();
    // A reference into the living effect, so it shows the stars as they move. It would dangle if
    // the effect were replaced.
    const auto& stars = static_cast<const StarfieldEffect&>(*state.effect()).stars();

    state.setVisible(false);
    // A copy, unlike the reference above, to compare with after the return.
    const auto frozen = stars;
    const double time = state.time();
    clock.ms += 60'000;  // a minute away
    EXPECT_EQ(state.time(), time);

    state.setVisible(true);
    ASSERT_TRUE(state.isTicking());
    frameAfter(20);
    // The step is the 20 ms since the return, not the minute.
    EXPECT_NEAR(state.time() - time, 0.02 * state.motion(), 1e-9);
    // Nearer stars move faster. At full motion a star of depth 1 moves 0.25 × 22 × 1 × 0.02 = 0.11
    // in this frame, and one of depth 0 only 0.033.
    const double step = 0.25 * 22 * (frozen[0].depth * 0.7 + 0.3) * 0.02 * state.motion();
    EXPECT_NEAR(stars[0].position.x(), frozen[0].position.x() + step, 1e-9);

    // The same after the app went to the background and came back.
    state.setMoving(false);
    // Ten seconds are more than the roughly four that easing out takes, so the motion is back at 0
    // before the clock jumps.
    for (int i = 0; i < 100; ++i) frameAfter(100);
    ASSERT_FALSE(state.isTicking());
    clock.ms += 60'000;
    const double resting = state.time();
    state.setMoving(true);
    ASSERT_TRUE(state.isTicking());
    frameAfter(100);
    // The motion starts again from 0, so this first frame adds the same 0.01535 s as the very
    // first frame of a fresh state.
    EXPECT_NEAR(state.time() - resting, 0.1 * (1 - std::exp(-0.1 / 0.6)), 1e-12);
}

TEST_F(GlitterBackgroundStateTest, SeedsAtTheFirstSizeWithAnAreaAndResizesAfterwards) {
    state.ensureEffect(BackgroundStyle::starfield);
    // A size without height has no room for particles; seeding waits, and the pool stays empty.
    state.updateSize(QSizeF(1280, 0));
    EXPECT_FALSE(state.isSeeded());
    EXPECT_EQ(state.effect()->poolSize(), 0);

    state.updateSize(QSizeF(1280, 50));
    EXPECT_TRUE(state.isSeeded());
    // Copied, because the resize below changes the stars in place.
    const auto seededStars = static_cast<const StarfieldEffect&>(*state.effect()).stars();
    // Seeded at 1280 × 50 directly: the fractions give the positions, nothing was resized.
    EXPECT_NEAR(seededStars[0].position.x(), seededStars[0].xFraction * 1280, 1e-9);
    EXPECT_NEAR(seededStars[0].position.y(), seededStars[0].yFraction * 50, 1e-9);

    state.updateSize(QSizeF(640, 50));
    const auto& stars = static_cast<const StarfieldEffect&>(*state.effect()).stars();
    // Resizing scales the positions with the width: a star at x = 800 of 1280 ends up at 400 of
    // 640.
    EXPECT_NEAR(stars[0].position.x(), seededStars[0].position.x() / 2, 1e-9);

    // A collapse to nothing and back resizes from the last size that had an area.
    state.updateSize(QSizeF(640, 0));
    // Scaling from the empty size would lose the positions or divide by zero. Against the
    // remembered 640 × 50 the factor is 1, so nothing moves.
    state.updateSize(QSizeF(640, 50));
    EXPECT_NEAR(stars[0].position.x(), seededStars[0].position.x() / 2, 1e-9);
}

TEST_F(GlitterBackgroundStateTest, AStyleChangeReplacesAndReseedsTheEffect) {
    state.updateSize(QSizeF(1280, 50));
    state.ensureEffect(BackgroundStyle::motes);
    BackgroundEffect* first = state.effect();
    ASSERT_TRUE(state.isSeeded()) << "the size is known: seeded at once";
    // Copied, because the next change of style replaces the effect that owns these particles. The
    // pointer above must not be used after that either.
    const auto firstMotes = static_cast<const MotesEffect&>(*first).motes();

    state.ensureEffect(BackgroundStyle::motes);
    EXPECT_EQ(state.effect(), first) << "same style: kept";

    state.ensureEffect(BackgroundStyle::rain);
    EXPECT_EQ(state.effect()->style(), BackgroundStyle::rain);
    EXPECT_TRUE(state.isSeeded());
    EXPECT_EQ(state.effect()->poolSize(), 300);

    state.ensureEffect(BackgroundStyle::motes);
    const auto& again = static_cast<const MotesEffect&>(*state.effect()).motes();
    ASSERT_EQ(again.size(), firstMotes.size());
    EXPECT_NE(again[0].position, firstMotes[0].position) << "earlier particles are not restored";
}

TEST_F(GlitterBackgroundStateTest, OnlyThePointerReactingEffectAsksForThePointer) {
    int asked = 0;
    // Counts how often the position is requested; the position itself does not matter here.
    state.setPointerSource([&asked]() -> std::optional<QPointF> {
        ++asked;
        return QPointF(10, 10);
    });
    state.updateSize(QSizeF(1280, 50));
    state.ensureEffect(BackgroundStyle::starfield);
    state.setVisible(true);
    state.setMoving(true);
    frameAfter(16);
    EXPECT_EQ(asked, 0);
    state.ensureEffect(BackgroundStyle::motes);
    frameAfter(16);
    // One frame asks once, and the starfield's frame before it did not ask at all.
    EXPECT_EQ(asked, 1);
}

TEST_F(GlitterBackgroundStateTest, PaintsAtTheAnimatedTime) {
    state.updateSize(QSizeF(1280, 50));
    QImage image(1280, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        state.paint(painter, QSizeF(1280, 50), {{Qt::white}, 1.0, false, 0});  // no effect yet: nothing
    }
    EXPECT_EQ(image, [] {
        QImage empty(1280, 50, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());

    state.ensureEffect(BackgroundStyle::aurora);
    runToFullSpeed();
    // Copies of a QImage share their pixels until one of them is painted on, so the blank image
    // stays blank for the comparisons below.
    QImage first = image;
    {
        QPainter painter(&first);
        state.paint(painter, QSizeF(1280, 50), {{Qt::white}, 1.0, false, 0});
    }
    frameAfter(100);
    QImage second = image;
    {
        QPainter painter(&second);
        // The context's own time is ignored: the clock's counts.
        state.paint(painter, QSizeF(1280, 50), {{Qt::white}, 1.0, false, 0});
    }
    EXPECT_NE(first, image);
    // Both contexts carry the time 0, so only the state's own time, one frame further on, can make
    // the pictures differ.
    EXPECT_NE(first, second);
}

TEST(GlitterBackgroundStateTimerTest, RealTimerTicksAndSignalsFrames) {
    GlitterBackgroundState state(0.25);
    state.ensureEffect(BackgroundStyle::constellation);
    state.updateSize(QSizeF(1280, 50));
    int frames = 0;
    QObject::connect(&state, &GlitterBackgroundState::frameAdvanced, [&frames] { ++frames; });
    state.setVisible(true);
    state.setMoving(true);
    // Waits for both conditions, since a step measured as zero leaves the time where it was.
    runUntil([&] { return frames >= 2 && state.time() > 0; });
    EXPECT_GE(frames, 2);
    EXPECT_GT(state.time(), 0);

    state.setVisible(false);
    const auto counted = frames;
    QEventLoop loop;
    // Lets the event loop run for 100 ms, so that a timer left running would have the chance to
    // raise the count.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(frames, counted);
}

}  // namespace
