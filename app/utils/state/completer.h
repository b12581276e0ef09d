#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// A result that one side completes and any number of coroutines wait for. Copies share the
// same result. Completing a second time changes nothing: the first outcome stays. Waiters
// resume from the event loop, never inside the completing code.
template <class T = void>
class Completer {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    Completer() : state_(std::make_shared<State>()) {}

    bool isCompleted() const { return state_->completed; }

    template <class U = T>
        requires(!std::is_void_v<U>)
    void complete(U value) {
        if (state_->completed) return;
        state_->value = std::move(value);
        finish();
    }
    template <class U = T>
        requires std::is_void_v<U>
    void complete() {
        if (state_->completed) return;
        state_->value = std::monostate{};
        finish();
    }
    void completeError(std::exception_ptr error) {
        if (state_->completed) return;
        state_->error = std::move(error);
        finish();
    }

    // Waits for the outcome: gives the value or rethrows the error.
    QCoro::Task<T> future() const {
        const std::shared_ptr<State> state = state_;
        if (!state->completed) {
            // A named awaiter: GCC 12 destroys a temporary awaiter twice.
            Wait wait{state.get()};
            co_await wait;
        }
        if (state->error) std::rethrow_exception(state->error);
        // A copy for each waiter: QCoro moves from a non-const lvalue given to co_return.
        if constexpr (!std::is_void_v<T>) co_return T(*state->value);
    }

private:
    struct State {
        bool completed = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Wait {
        State* state;
        bool await_ready() const noexcept { return state->completed; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    void finish() {
        state_->completed = true;
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(state_->waiters);
        for (auto waiter : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> state_;
};
