#pragma once

#include "utils/state/completer.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs an action once calls have stopped for `duration`. Every caller of a burst gets the
// result of the action that finally runs (the last one given). The very first action of a
// debouncer runs at the next turn of the event loop, without the wait.
template <class R>
class Debouncer {
public:
    using Action = std::function<QCoro::Task<R>()>;

    explicit Debouncer(std::chrono::milliseconds duration) : duration_(duration) {
        timer_.setSingleShot(true);
        // A coarse timer may fire early; the quiet time is a promise to the burst.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { runAction(); });
    }
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    std::chrono::milliseconds duration() const { return duration_; }

    // `action` gives its result at once or as a task.
    template <class F>
    QCoro::Task<R> debounce(F action) {
        if (!pending_) pending_.emplace();
        schedule(std::move(action));
        return pending_->future();
    }

    // The same for a caller that does not wait for the result: no waiter is left behind when
    // the debouncer goes before its action ran.
    template <class F>
    void schedule(F action) {
        timer_.stop();
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, QCoro::Task<R>>) {
            action_ = std::move(action);
        } else {
            action_ = wrap(std::move(action));
        }
        timer_.start(hasRun_ ? duration_ : std::chrono::milliseconds(0));
    }

    // Drops the waiting action. Futures already given out complete with the outcome of the
    // next action that runs.
    void cancel() { timer_.stop(); }

private:
    template <class F>
    static Action wrap(F action) {
        return [action = std::move(action)]() mutable -> QCoro::Task<R> {
            if constexpr (std::is_void_v<R>) {
                action();
                co_return;
            } else {
                co_return action();
            }
        };
    }

    QCoro::Task<> runAction() {
        hasRun_ = true;
        // Calls made while this action runs start a new burst with a future of their own.
        std::optional<Completer<R>> completer = std::exchange(pending_, std::nullopt);
        const Action action = std::exchange(action_, {});
        std::exception_ptr failure;
        if constexpr (std::is_void_v<R>) {
            try {
                co_await action();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure && completer) completer->complete();
        } else {
            std::optional<R> result;
            try {
                result = co_await action();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure && completer) completer->complete(std::move(*result));
        }
        if (failure && completer) completer->completeError(failure);
    }

    std::chrono::milliseconds duration_;
    QTimer timer_;
    bool hasRun_ = false;
    Action action_;
    std::optional<Completer<R>> pending_;
};
