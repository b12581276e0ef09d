#pragma once

// The countdown of a toast that closes itself: it starts once, when the toast's content is
// ready and the pointer is not over it; the pointer resting on the toast pauses it, and
// leaving resumes it with the time that was left. A ticker redraws the toast's countdown bar.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class ToastCountdown final : public QObject {
public:
    static constexpr std::chrono::milliseconds tickInterval{16};

    ToastCountdown(std::chrono::milliseconds duration, std::function<void()> dismiss, std::function<void()> redraw,
                   QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ToastCountdown)

    // Starts the countdown once: not while the pointer is over the toast, not before `ready`.
    void tryStart(bool ready);
    void setPointerOver(bool over);
    void pause();
    void resume();
    // Stops both timers for good.
    void dispose();

    bool hasStarted() const { return started_; }
    bool isRunning() const { return dismissTimer_.isActive(); }
    bool pointerOver() const { return pointerOver_; }
    qint64 elapsedMs() const;
    // What the countdown bar shows: 1 until the countdown starts, then down to 0.
    double remainingRatio() const;

private:
    void startTimers(qint64 remainingMs);

    std::chrono::milliseconds duration_;
    std::function<void()> dismiss_;
    std::function<void()> redraw_;
    QTimer dismissTimer_;
    QTimer ticker_;
    QElapsedTimer stopwatch_;
    qint64 elapsedBefore_ = 0;
    bool started_ = false;
    bool pointerOver_ = false;
    bool disposed_ = false;
};
