#pragma once

#include "utils/logging.h"
#include "utils/state/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs functions on one background thread with its own event loop, so long work (parsing
// the game's log, say) never stalls the user interface. The thread starts with the first
// task and serves every later one. Tasks start in the order of their run() calls; a task
// that waits (its function returns a QCoro::Task) lets the next one start meanwhile, the
// others run strictly one after another. Results come back to the thread that owns the
// AppWorker (the main thread); so do the log lines that tasks write, which the main side's
// Fimber then logs as its own.
//
// A function and its argument are copied into the worker and its result is copied back:
// use plain values, and functions that capture nothing of the main side's state.

// A function failed in the worker. Only its text and its stack's text cross over.
class RemoteWorkerException : public std::exception {
public:
    RemoteWorkerException(QString message, QString remoteStackTrace);
    const QString& message() const { return message_; }
    const QString& remoteStackTrace() const { return remoteStackTrace_; }
    // "RemoteWorkerException: <message>", then "Remote stack trace:" and the stack, each on its own line.
    const QString& toString() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString remoteStackTrace_;
    QString text_;
    QByteArray utf8_;
};

// A task could not finish because its worker was disposed.
class AppWorkerDisposedException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// A log line written inside the worker, as it travels to the main side. Level codes:
// debug 500, info 800, warning 900, error 1000.
struct WorkerLogMessage {
    int level = 800;
    QString message;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

namespace app_worker_detail {

template <class T>
struct TaskValue {
    static constexpr bool isTask = false;
    using type = T;
};
template <class T>
struct TaskValue<QCoro::Task<T>> {
    static constexpr bool isTask = true;
    using type = T;
};

template <class Function, class Argument>
using Returned = std::invoke_result_t<Function&, Argument>;

template <class Function, class Argument>
using Result = typename TaskValue<Returned<Function, Argument>>::type;

// Runs in the worker. Takes both by value so that they live in this frame for as long as
// the function's own task needs them.
template <class Function, class Argument>
QCoro::Task<std::any> invoke(Function function, Argument argument) {
    using R = Returned<Function, Argument>;
    if constexpr (TaskValue<R>::isTask) {
        R task = function(std::move(argument));
        if constexpr (std::is_void_v<typename TaskValue<R>::type>) {
            co_await task;
            co_return std::any();
        } else {
            auto value = co_await task;
            co_return std::any(std::move(value));
        }
    } else if constexpr (std::is_void_v<R>) {
        function(std::move(argument));
        co_return std::any();
    } else {
        co_return std::any(function(std::move(argument)));
    }
}

}  // namespace app_worker_detail

class AppWorker final {
public:
    AppWorker();
    // Disposes: a running task is abandoned, pending callers fail.
    ~AppWorker();
    Q_DISABLE_COPY_MOVE(AppWorker)

    // Runs function(argument) in the worker, starting it when needed, and yields the result
    // (a function that returns a QCoro::Task yields that task's value). Fails with a
    // RemoteWorkerException when the function throws, and with AppWorkerDisposedException when
    // the worker is disposed first. Call it on the thread that made the AppWorker.
    template <class Function, class Argument>
        requires std::copy_constructible<Function> && std::copy_constructible<Argument> &&
                 (std::is_void_v<app_worker_detail::Result<Function, Argument>> ||
                  std::copy_constructible<app_worker_detail::Result<Function, Argument>>)
    QCoro::Task<app_worker_detail::Result<Function, Argument>> run(Function function, Argument argument) {
        using R = app_worker_detail::Result<Function, Argument>;
        // Named locals: GCC 12 destroys temporaries inside a co_await expression twice.
        Job job = [function = std::move(function), argument = std::move(argument)]() mutable {
            return app_worker_detail::invoke(std::move(function), std::move(argument));
        };
        QCoro::Task<std::any> running = runJob(std::move(job));
        std::any value = co_await running;
        if constexpr (!std::is_void_v<R>) co_return std::any_cast<R>(std::move(value));
    }

    // Stops the worker at once without waiting for a running task, and fails every pending
    // task with "AppWorker disposed while task was pending". A disposed worker never starts again.
    void dispose();

    bool isDisposed() const;
    // The id the next task gets; the first task has id 0.
    int nextTaskId() const;

    // Logs a line relayed from the worker through the main side's Fimber, at its level.
    static void dispatchLogMessage(const WorkerLogMessage& message);

    struct State;

private:
    // A task as the worker sees it: starts the function and yields its result.
    using Job = std::function<QCoro::Task<std::any>()>;
    QCoro::Task<std::any> runJob(Job job);
    void ensureStarted();

    std::shared_ptr<State> state_;
};

// The application's worker, for as long as the container lives; disposed with it (or when
// the provider is rebuilt and nobody holds the old one any more).
extern const Provider<std::shared_ptr<AppWorker>> appWorkerProvider;
