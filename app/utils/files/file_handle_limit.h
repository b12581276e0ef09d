#pragma once

#include "utils/logging.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <utility>

// Raised when a read waited too long for a free file handle.
class FileHandleLimitTimeout : public HalyxException {
public:
    FileHandleLimitTimeout()
        : HalyxException(QStringLiteral("Exceeded maximum attempts waiting for file handles to free up")) {}
};

// Bounds how many file reads are open at once, so a scan of thousands of mod folders never
// runs out of the system's file handles. Callers all run on the event loop, so testing the
// count and taking a slot happen without anyone in between.
class FileHandleLimiter {
public:
    struct Options {
        int limit = 2000;
        int maxAttempts = 50;
        // The wait doubles from the first delay after each failed attempt, up to the longest.
        std::chrono::milliseconds firstDelay{100};
        std::chrono::milliseconds longestDelay{5000};
    };

    FileHandleLimiter() = default;
    explicit FileHandleLimiter(Options options) : options_(options) {}
    FileHandleLimiter(const FileHandleLimiter&) = delete;
    FileHandleLimiter& operator=(const FileHandleLimiter&) = delete;

    // The one limiter of the process.
    static FileHandleLimiter& shared() {
        static FileHandleLimiter limiter;
        return limiter;
    }

    int openCount() const { return open_; }
    const Options& options() const { return options_; }

    // Runs the action (a callable returning a QCoro::Task) once `handles` slots are free (an
    // action that keeps several files open at once takes one for each), and gives its result
    // or passes its failure on; the slots are freed either way. Throws FileHandleLimitTimeout
    // when they did not come free in time.
    template <typename Action>
    auto run(Action action, int handles = 1) -> std::invoke_result_t<Action&> {
        handles = std::max(1, std::min(handles, options_.limit));
        std::chrono::milliseconds delay = options_.firstDelay;
        for (int attempt = 0; open_ + handles > options_.limit; ++attempt) {
            if (attempt >= options_.maxAttempts) throw FileHandleLimitTimeout();
            Fimber::v([this]() -> QString {
                return QStringLiteral("Waiting for file handles to free up. Current file handles: ") +
                       QString::number(open_);
            });
            co_await QCoro::sleepFor(delay);
            delay = std::min(delay * 2, options_.longestDelay);
        }
        Slot slot(open_, handles);
        // The task is kept in a local: GCC 12 can destroy a temporary operand of
        // "co_return co_await" twice.
        auto task = action();
        if constexpr (std::is_void_v<typename std::invoke_result_t<Action&>::value_type>) {
            co_await task;
        } else {
            auto value = co_await task;
            co_return value;
        }
    }

private:
    struct Slot {
        Slot(int& count, int taken) : count_(count), taken_(taken) { count_ += taken_; }
        ~Slot() { count_ -= taken_; }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        int& count_;
        int taken_;
    };

    Options options_;
    int open_ = 0;
};

// Runs a file read (or `handles` reads at once) under the process-wide limit of open files.
template <typename Action>
auto withFileHandleLimit(Action action, int handles = 1) -> std::invoke_result_t<Action&> {
    return FileHandleLimiter::shared().run(std::move(action), handles);
}
