#pragma once

#include "utils/state/sleep_group.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// A queue of values from one coroutine to another on the event loop. Copies share the same
// queue. The sender stops when the channel is closed; a receiver gets the values still queued,
// then none.
template <typename T>
class Channel {
public:
    Channel() : state_(std::make_shared<State>()) {}

    // False, and nothing queued, when the channel is closed.
    bool send(T value) {
        if (state_->closed) return false;
        state_->items.push_back(std::move(value));
        wakeWaiters();
        return true;
    }

    void close() {
        if (state_->closed) return;
        state_->closed = true;
        wakeWaiters();
        state_->sleeps.wakeAll();
    }

    bool isClosed() const { return state_->closed; }

    // The next value; none once the channel is closed and empty.
    std::optional<T> tryReceive() {
        if (state_->items.empty()) return std::nullopt;
        T value = std::move(state_->items.front());
        state_->items.pop_front();
        return value;
    }

    // Waits for the next value; none once the channel is closed and empty.
    QCoro::Task<std::optional<T>> receive() {
        const std::shared_ptr<State> state = state_;
        while (state->items.empty() && !state->closed) {
            co_await Wait{state.get()};
        }
        if (state->items.empty()) co_return std::nullopt;
        T value = std::move(state->items.front());
        state->items.pop_front();
        co_return value;
    }

    // Waits for `time`, or less when the channel closes: a sender that pauses between
    // sends ends as soon as nobody listens instead of sleeping on.
    QCoro::Task<> sleepUnlessClosed(std::chrono::milliseconds time) {
        const std::shared_ptr<State> state = state_;
        if (state->closed) co_return;
        auto sleeping = state->sleeps.sleep(time);
        co_await sleeping;
    }

private:
    struct State {
        std::deque<T> items;
        bool closed = false;
        std::vector<std::coroutine_handle<>> waiters;
        SleepGroup sleeps;
    };

    // Holds a plain pointer: the receiving frame keeps the state alive, and GCC 12 may destroy
    // a temporary awaiter twice, which a shared pointer would not survive.
    struct Wait {
        State* state;
        bool await_ready() const noexcept { return !state->items.empty() || state->closed; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    // Receivers resume from the event loop, not inside send(), so a sender never runs a
    // receiver's code in the middle of its own.
    void wakeWaiters() {
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(state_->waiters);
        for (auto waiter : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> state_;
};
