/*
 * Runs the clock of one animated background and drives its effect. setMoving and setVisible start
 * the frame timer through startIfWanted; each timeout runs tick, which eases motion_, advances
 * time_ by the eased step, updates the effect and tells the host to repaint. An effect is updated
 * only after seeding, which needs both an effect and a size with an area, whichever comes first.
 */
#include "themes/backgrounds/glitter_background_state.h"

#include "themes/backgrounds/background_effects.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

GlitterBackgroundState::GlitterBackgroundState(double speed, QObject* parent)
    : GlitterBackgroundState(speed, EffectRandom::unseeded(), {}, parent) {}

GlitterBackgroundState::GlitterBackgroundState(double speed, EffectRandom random, Stopwatch stopwatch, QObject* parent)
    : QObject(parent), speed_(speed), random_(random), stopwatch_(std::move(stopwatch)) {
    if (!stopwatch_) {
        elapsed_.start();
        // The lambda keeps a pointer to this object, which is one reason it must never be copied
        // or moved.
        stopwatch_ = [this] { return elapsed_.elapsed(); };
    }
    timer_.setInterval(frameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &GlitterBackgroundState::tick);
}

GlitterBackgroundState::~GlitterBackgroundState() = default;

double GlitterBackgroundState::nowSeconds() const { return static_cast<double>(stopwatch_()) / 1000.0; }

void GlitterBackgroundState::ensureEffect(BackgroundStyle style) {
    if (effect_ && effect_->style() == style) return;
    effect_ = createBackgroundEffect(style, speed_);
    // Cleared before updateSize, which would otherwise resize the unseeded effect instead of
    // seeding it.
    seeded_ = false;
    // The view keeps its size, so no new layout would come to seed the new effect.
    if (lastSize_) updateSize(*lastSize_);
}

void GlitterBackgroundState::setMoving(bool moving) {
    moving_ = moving;
    // Passing false does not stop the timer: the ticks still running ease the motion out, and tick
    // stops the timer itself.
    startIfWanted();
}

void GlitterBackgroundState::setVisible(bool visible) {
    visible_ = visible;
    if (visible) {
        startIfWanted();
    } else {
        // motion_ and time_ keep their values, so showing the view again resumes from the same
        // picture.
        timer_.stop();
    }
}

void GlitterBackgroundState::startIfWanted() {
    if (!visible_ || timer_.isActive()) return;
    // A stopped animation stays stopped until the app comes back.
    if (!moving_ && motion_ <= stopLevel) return;
    // The first step is measured from now, not from when the clock stopped.
    lastTick_ = nowSeconds();
    timer_.start();
}

void GlitterBackgroundState::updateSize(const QSizeF& size) {
    if (hasArea(size) && effect_) {
        if (!seeded_) {
            effect_->seed(size, random_);
            seeded_ = true;
        } else if (lastSize_ && hasArea(*lastSize_) && *lastSize_ != size) {
            effect_->resize(*lastSize_, size);
        }
    }
    lastSize_ = size;
}

void GlitterBackgroundState::setPointerSource(PointerSource source) { pointerSource_ = std::move(source); }

void GlitterBackgroundState::tick() {
    const double now = nowSeconds();
    const double dt = std::clamp(now - lastTick_, 0.0, maxFrameStep);
    lastTick_ = now;

    const double target = moving_ ? 1.0 : 0.0;
    // Closes a share of the gap that depends on the step, so the easing does not depend on the
    // frame rate: 0.016 s closes about 2.6% of it, 0.1 s about 15%.
    motion_ = std::clamp(motion_ + (target - motion_) * (1 - std::exp(-dt / easeTimeConstant)), 0.0, 1.0);
    const double previousTime = time_;
    time_ += dt * motion_;

    if (effect_ && lastSize_ && seeded_) {
        std::optional<QPointF> pointer;
        if (effect_->reactsToPointer() && pointerSource_) pointer = pointerSource_();
        // The effect gets the eased step, so particles slow down together with the animated time.
        effect_->update(*lastSize_, pointer, dt * motion_, time_);
    }

    // The easing only approaches zero, so it is cut off here; from full motion that takes about
    // 4.1 s.
    if (!moving_ && motion_ < stopLevel) {
        motion_ = 0;
        timer_.stop();
    }
    if (time_ != previousTime) emit frameAdvanced();
}

void GlitterBackgroundState::paint(QPainter& painter, const QSizeF& size, BackgroundPaintContext context) {
    if (!effect_ || !hasArea(size)) return;
    // The context is a copy, so the caller's object keeps its own time.
    context.time = time_;
    effect_->paint(painter, size, context);
}

#include "moc_glitter_background_state.cpp"
