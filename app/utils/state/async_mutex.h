#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <utility>

// A lock for coroutines on the event loop: waiters get it in the order they asked for it.
// Unlocking hands the lock straight to the next waiter (so nobody can jump the queue) and
// resumes it from the event loop, never inside the unlocking code.
//
//     auto guard = co_await mutex.lock();      // held until guard goes out of scope
//     auto task = mutex.withLock([&]() -> QCoro::Task<int> { ... });  // then co_await task
class AsyncMutex {
public:
    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                unlock();
                mutex_ = std::exchange(other.mutex_, nullptr);
            }
            return *this;
        }
        ~Guard() { unlock(); }
        void unlock() {
            if (mutex_) std::exchange(mutex_, nullptr)->release();
        }

    private:
        AsyncMutex* mutex_ = nullptr;
    };

    class LockAwaiter {
    public:
        explicit LockAwaiter(AsyncMutex& mutex) : mutex_(mutex) {}
        bool await_ready() {
            if (mutex_.locked_) return false;
            mutex_.locked_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { mutex_.waiters_.push_back(handle); }
        Guard await_resume() { return Guard(&mutex_); }

    private:
        AsyncMutex& mutex_;
    };

    // Keep the awaiter in a named variable or co_await it directly; it holds no resources.
    LockAwaiter lock() { return LockAwaiter(*this); }

    // Runs the task's body while holding the lock, and releases it however the body ends.
    template <class Factory>
    auto withLock(Factory makeTask) -> decltype(makeTask()) {
        auto awaiter = lock();
        Guard guard = co_await awaiter;
        auto task = makeTask();
        if constexpr (std::is_void_v<typename decltype(makeTask())::value_type>) {
            co_await task;
        } else {
            auto value = co_await task;
            co_return value;
        }
    }

    bool isLocked() const { return locked_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    void release() {
        if (waiters_.empty()) {
            locked_ = false;
            return;
        }
        // Still locked: ownership moves to the first waiter.
        const std::coroutine_handle<> next = waiters_.front();
        waiters_.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool locked_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};
