#pragma once

#include "utils/background_pool.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on the background pool and resumes the caller on its own thread with the
// result. An exception thrown by `work` reaches the caller as itself (QtConcurrent alone would
// wrap it in QUnhandledException).
template <class Work, class Result = std::invoke_result_t<Work>>
QCoro::Task<Result> runInBackground(Work work) {
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run(&backgroundPool(), [work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.value = true;
            } else {
                outcome.value = work();
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    // A named future: GCC 12 destroys a temporary awaitable twice.
    Outcome outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>) co_return std::move(*outcome.value);
}
