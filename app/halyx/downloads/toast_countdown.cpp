/*
 * Runs a pausable countdown from two timers and a stopwatch: dismissTimer_ ends it, ticker_ asks
 * for redraws. The time spent is elapsedBefore_, the sum of finished stretches, plus the stopwatch
 * while it is valid. pause moves the running stretch into the sum, and resume starts the timers
 * with the rest.
 */
#include "halyx/downloads/toast_countdown.h"

#include <algorithm>

ToastCountdown::ToastCountdown(std::chrono::milliseconds duration, std::function<void()> dismiss,
                               std::function<void()> redraw, QObject* parent)
    : QObject(parent), duration_(duration), dismiss_(std::move(dismiss)), redraw_(std::move(redraw)) {
    dismissTimer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the card closes when its time is up, not before.
    dismissTimer_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(tickInterval);
    connect(&dismissTimer_, &QTimer::timeout, this, [this] {
        ticker_.stop();
        // Invalidating the stopwatch after adding its time keeps elapsedMs from counting the
        // stretch twice.
        if (stopwatch_.isValid()) elapsedBefore_ += stopwatch_.elapsed();
        stopwatch_.invalidate();
        if (!disposed_ && dismiss_) dismiss_();
    });
    connect(&ticker_, &QTimer::timeout, this, [this] {
        if (!disposed_ && redraw_) redraw_();
    });
}

void ToastCountdown::tryStart(bool ready) {
    // A refused start is not remembered: the caller has to ask again once the content is ready or
    // the pointer has left.
    if (started_ || pointerOver_ || !ready || disposed_) return;
    started_ = true;
    elapsedBefore_ = 0;
    startTimers(duration_.count());
}

void ToastCountdown::startTimers(qint64 remainingMs) {
    stopwatch_.start();
    dismissTimer_.start(static_cast<int>(remainingMs));
    ticker_.start();
}

void ToastCountdown::setPointerOver(bool over) {
    if (over == pointerOver_) return;
    pointerOver_ = over;
    if (over) {
        pause();
    } else {
        resume();
    }
}

void ToastCountdown::pause() {
    dismissTimer_.stop();
    ticker_.stop();
    if (stopwatch_.isValid()) elapsedBefore_ += stopwatch_.elapsed();
    stopwatch_.invalidate();
}

void ToastCountdown::resume() {
    if (!started_ || disposed_ || isRunning()) return;
    // With a duration of 5000 ms and a pause after 2000, the timer starts again with 3000.
    const qint64 left = duration_.count() - elapsedMs();
    if (left > 0) {
        startTimers(left);
    } else if (dismiss_) {
        dismiss_();
    }
}

void ToastCountdown::dispose() {
    disposed_ = true;
    dismissTimer_.stop();
    ticker_.stop();
}

qint64 ToastCountdown::elapsedMs() const { return elapsedBefore_ + (stopwatch_.isValid() ? stopwatch_.elapsed() : 0); }

double ToastCountdown::remainingRatio() const {
    if (!started_ || duration_.count() <= 0) return started_ ? 0.0 : 1.0;
    // After 2000 of 5000 ms the ratio is 0.6; the clamp keeps a late timeout from going below 0.
    return std::clamp(static_cast<double>(duration_.count() - elapsedMs()) / static_cast<double>(duration_.count()), 0.0, 1.0);
}
