#include "utils/state/app_worker.h"

#include "utils/state/channel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <map>

namespace {

constexpr auto disposedWhilePendingMessage = "AppWorker disposed while task was pending";

// How a task ended, as the main side receives it.
struct TaskOutcome {
    std::any value;
    std::exception_ptr error;
};

}  // namespace

// The main side of one worker. Touched only on the thread that owns the AppWorker; the
// worker reaches it through a weak pointer, only from messages run on that thread.
struct AppWorker::State {
    int nextTaskId = 0;
    bool disposed = false;
    std::map<int, Channel<TaskOutcome>> pendingTasks;
    QPointer<QThread> thread;
    // Where requests are delivered: an object that lives on the worker's thread.
    QObject* workerInbox = nullptr;

    void complete(int id, TaskOutcome outcome) {
        const auto found = pendingTasks.find(id);
        if (found == pendingTasks.end()) return;
        Channel<TaskOutcome> pending = found->second;
        pendingTasks.erase(found);
        pending.send(std::move(outcome));
    }
};

namespace {

// Hands every message of the worker to the main side's event loop. Results and log lines
// travel the same queue, so they arrive in the order the worker sent them.
void postToMainSide(std::function<void()> message) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(application, std::move(message), Qt::QueuedConnection);
}

class RelayToMainSide final : public WorkerLogRelay {
public:
    void relay(int levelCode, const QString& message, const std::optional<QString>& error,
               const std::optional<QString>& stackTrace) override {
        WorkerLogMessage logMessage{levelCode, message, error, stackTrace};
        postToMainSide([logMessage] { AppWorker::dispatchLogMessage(logMessage); });
    }
};

class WorkerThread final : public QThread {
public:
    explicit WorkerThread(QObject* inbox) : inbox_(inbox) {}

protected:
    void run() override {
        // Inside the worker every Fimber call except the trace level goes to the main side.
        RelayToMainSide relay;
        Fimber::setWorkerRelay(&relay);
        exec();
        Fimber::setWorkerRelay(nullptr);
        // Requests still queued die with their inbox; their callers have already failed.
        delete inbox_;
    }

private:
    QObject* inbox_;
};

// One task in the worker. Detached: the frame ends itself once the job has finished.
QCoro::Task<void> executeRequest(std::weak_ptr<AppWorker::State> mainSide, int id,
                                 std::function<QCoro::Task<std::any>()> job) {
    TaskOutcome outcome;
    try {
        QCoro::Task<std::any> running = job();
        outcome.value = co_await running;
    } catch (...) {
        const LoggedError error(std::current_exception());
        // An exception of ours knows where it was thrown; for any other, where it was caught.
        const StackTrace stack = error.stackTrace() ? *error.stackTrace() : StackTrace::current();
        outcome.error = std::make_exception_ptr(RemoteWorkerException(error.text(), stack.toString()));
    }
    postToMainSide([mainSide, id, outcome = std::move(outcome)]() mutable {
        if (const auto state = mainSide.lock()) state->complete(id, std::move(outcome));
    });
}

}  // namespace

RemoteWorkerException::RemoteWorkerException(QString message, QString remoteStackTrace)
    : message_(std::move(message)),
      remoteStackTrace_(std::move(remoteStackTrace)),
      text_(QStringLiteral("RemoteWorkerException: ") + message_ + QStringLiteral("\nRemote stack trace:\n") +
            remoteStackTrace_),
      utf8_(text_.toUtf8()) {}

AppWorker::AppWorker() : state_(std::make_shared<State>()) {}

AppWorker::~AppWorker() { dispose(); }

bool AppWorker::isDisposed() const { return state_->disposed; }

int AppWorker::nextTaskId() const { return state_->nextTaskId; }

void AppWorker::ensureStarted() {
    if (state_->disposed) throw AppWorkerDisposedException(QStringLiteral("AppWorker is disposed."));
    if (state_->thread) return;
    auto* inbox = new QObject();
    auto* thread = new WorkerThread(inbox);
    thread->setObjectName(QStringLiteral("AppWorker"));
    inbox->moveToThread(thread);
    // Nobody waits for the thread: a task may still be running when the worker is disposed.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    state_->thread = thread;
    state_->workerInbox = inbox;
    thread->start();
}

QCoro::Task<std::any> AppWorker::runJob(Job job) {
    ensureStarted();
    const int id = state_->nextTaskId++;
    Channel<TaskOutcome> pending;
    state_->pendingTasks.emplace(id, pending);

    QThread* thread = state_->thread;
    const std::weak_ptr<State> mainSide = state_;
    QMetaObject::invokeMethod(
        state_->workerInbox,
        [thread, mainSide, id, job = std::move(job)]() mutable {
            // A disposed worker starts nothing more, even what was already queued.
            if (thread->isInterruptionRequested()) return;
            executeRequest(mainSide, id, std::move(job));
        },
        Qt::QueuedConnection);

    // The channel, not `this`, carries the outcome: the worker may be gone when it arrives.
    QCoro::Task<std::optional<TaskOutcome>> received = pending.receive();
    std::optional<TaskOutcome> outcome = co_await received;
    if (!outcome) throw AppWorkerDisposedException(QString::fromLatin1(disposedWhilePendingMessage));
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return std::move(outcome->value);
}

void AppWorker::dispose() {
    State& state = *state_;
    if (state.disposed) return;
    state.disposed = true;
    if (QThread* thread = state.thread) {
        thread->requestInterruption();
        thread->quit();
    }
    state.thread = nullptr;
    state.workerInbox = nullptr;

    auto pending = std::exchange(state.pendingTasks, {});
    for (auto& [id, channel] : pending) {
        channel.send(TaskOutcome{
            {}, std::make_exception_ptr(AppWorkerDisposedException(QString::fromLatin1(disposedWhilePendingMessage)))});
    }
}

void AppWorker::dispatchLogMessage(const WorkerLogMessage& message) {
    const LoggedError error = message.error ? LoggedError(*message.error) : LoggedError();
    const std::optional<StackTrace> stack =
        message.stackTrace ? std::optional<StackTrace>(StackTrace(*message.stackTrace)) : std::nullopt;
    switch (message.level) {
        case 500: Fimber::d(message.message, error, stack); break;
        case 800: Fimber::i(message.message, error, stack); break;
        case 900: Fimber::w(message.message, error, stack); break;
        case 1000: Fimber::e(message.message, error, stack); break;
        default: break;
    }
}

const Provider<std::shared_ptr<AppWorker>> appWorkerProvider(QStringLiteral("appWorkerProvider"),
                                                            [](Ref&) { return std::make_shared<AppWorker>(); });
