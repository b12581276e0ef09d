/*
 * Runs functions on an AppWorker and checks what returns to the main thread: results, errors, log
 * entries, and the failure of pending calls on disposal. A call to run hands over a function with
 * one argument and gives a task, which waitForTask turns into a value or an exception. Tests and
 * their tasks share a Journal, a Gate or an atomic flag through shared pointers, so a task still
 * running when the test moves on keeps valid state. The last test adds a logging setup and follows
 * entries from the worker to the console recorder and the log file.
 */
#include "utils/state/app_worker.h"

#include "utils/constants.h"
#include "utils/logging/logging_setup.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

// Stays out of line and outside the unnamed namespace, because a test below expects the top frame
// to read exactly "failInWorkerForTest(int)".
__attribute__((noinline)) int failInWorkerForTest(int) {
    throw HalyxException(QStringLiteral("mod_info.json is not an object"));
}

namespace {

// The address of the QThread object serves as the identity of a thread; it is only compared, never
// turned back into a pointer.
quintptr currentThreadId() { return reinterpret_cast<quintptr>(QThread::currentThread()); }
quintptr mainThreadId() { return reinterpret_cast<quintptr>(QCoreApplication::instance()->thread()); }

// What the tasks of a test saw, shared with the test (tests may share; real callers may not).
struct Journal {
    std::mutex mutex;
    std::vector<QString> events;
    void add(const QString& event) {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
    // Returns a copy made under the lock, so the caller can compare it while tasks may still add
    // events.
    std::vector<QString> snapshot() {
        const std::lock_guard lock(mutex);
        return events;
    }
};

// Lets the main event loop run until `done` holds or `limit` passes.
void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    QElapsedTimer timer;
    timer.start();
    // A timeout is not reported: the loop just ends, so a caller that depends on the condition has
    // to check it afterwards. A condition that is always false turns this into a plain wait that
    // keeps events flowing.
    while (!done() && timer.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
}

// A task that blocks its worker until the test releases it.
struct Gate {
    // Both flags are atomic because the worker thread and the test thread read and write them
    // without a lock.
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

// The returned function sleeps in a loop instead of suspending, so it holds the worker's thread
// and nothing queued behind it can start. It owns a share of the gate, which therefore lives as
// long as the function does.
std::function<int(int)> blockUntilReleased(std::shared_ptr<Gate> gate) {
    return [gate](int value) {
        gate->entered = true;
        while (!gate->released) std::this_thread::sleep_for(1ms);
        return value;
    };
}

}  // namespace

TEST(AppWorkerTest, RunsTasksInOrderOnOneThreadOffTheMainThread) {
    AppWorker worker;
    auto journal = std::make_shared<Journal>();
    // Returns the thread it ran on, so that one result shows both that the task ran and where.
    const auto task = [journal](int index) {
        // The first task is the slowest: the order must not come from luck.
        if (index == 0) std::this_thread::sleep_for(50ms);
        journal->add(QString::number(index));
        return currentThreadId();
    };
    EXPECT_EQ(worker.nextTaskId(), 0);
    // All three are asked for before the worker exists.
    auto first = worker.run(task, 0);
    auto second = worker.run(task, 1);
    auto third = worker.run(task, 2);
    // Ids are handed out when a task is requested, not when it finishes: three calls move the next
    // id from 0 to 3 before any result is awaited.
    EXPECT_EQ(worker.nextTaskId(), 3);

    const quintptr thread = waitForTask(std::move(first));
    EXPECT_NE(thread, mainThreadId());
    EXPECT_EQ(waitForTask(std::move(second)), thread);
    EXPECT_EQ(waitForTask(std::move(third)), thread);
    EXPECT_EQ(journal->snapshot(), (std::vector<QString>{"0", "1", "2"}));

    // Results of any copyable type, and functions without one.
    EXPECT_EQ(waitForTask(worker.run([](QString name) { return name.toUpper(); }, QStringLiteral("vic"))),
              QStringLiteral("VIC"));
    waitForTask(worker.run([journal](int) { journal->add(QStringLiteral("void")); }, 0));
    EXPECT_EQ(journal->snapshot().back(), QStringLiteral("void"));
}

TEST(AppWorkerTest, ATaskThatWaitsLetsTheNextOneStart) {
    AppWorker worker;
    auto journal = std::make_shared<Journal>();
    // The co_await gives the thread back for 150 ms, which is when the quick task gets its turn.
    // The captured journal belongs to the closure and not to the coroutine frame, so the closure
    // must live until the coroutine ends; the parameter is copied into the frame.
    auto waiting = worker.run(
        [journal](int value) -> QCoro::Task<int> {
            journal->add(QStringLiteral("waiting started"));
            co_await QCoro::sleepFor(150ms);
            journal->add(QStringLiteral("waiting finished"));
            co_return value * 2;
        },
        21);
    auto quick = worker.run([journal](int) { journal->add(QStringLiteral("quick")); return currentThreadId(); }, 0);

    EXPECT_NE(waitForTask(std::move(quick)), mainThreadId());
    // The argument 21 survives the suspension and comes back doubled as 42.
    EXPECT_EQ(waitForTask(std::move(waiting)), 42);
    EXPECT_EQ(journal->snapshot(), (std::vector<QString>{"waiting started", "quick", "waiting finished"}));
}

TEST(AppWorkerTest, AFailingFunctionFailsItsCallerWithTheRemoteErrorAndStack) {
    AppWorker worker;
    try {
        // The original type does not cross over: a std::runtime_error thrown in the worker reaches
        // the caller as a RemoteWorkerException with the same message.
        waitForTask(worker.run([](QString input) -> int { throw std::runtime_error(input.toStdString()); },
                               QStringLiteral("bad input")));
        FAIL() << "no error";
    } catch (const RemoteWorkerException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("bad input"));
        EXPECT_FALSE(error.remoteStackTrace().isEmpty());
        EXPECT_EQ(error.toString(), QStringLiteral("RemoteWorkerException: bad input\nRemote stack trace:\n") +
                                        error.remoteStackTrace());
        EXPECT_EQ(QString::fromUtf8(error.what()), error.toString());
    }

    // Our own exceptions keep the stack of where they were thrown.
    try {
        waitForTask(worker.run(&failInWorkerForTest, 1));
        FAIL() << "no error";
    } catch (const RemoteWorkerException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("mod_info.json is not an object"));
        // Frame 0 must be the throwing function, which proves that the trace was taken at the
        // throw and not where the worker caught the exception.
        EXPECT_TRUE(error.remoteStackTrace().startsWith(QStringLiteral("#0 failInWorkerForTest(int)")))
            << error.remoteStackTrace().toStdString();
    }

    // A task that fails after waiting, too; and the worker goes on serving.
    EXPECT_THROW(waitForTask(worker.run(
                     [](int) -> QCoro::Task<int> {
                         co_await QCoro::sleepFor(1ms);
                         throw std::runtime_error("late failure");
                     },
                     0)),
                 RemoteWorkerException);
    // Three tasks have failed by now, and the same worker still answers.
    EXPECT_EQ(waitForTask(worker.run([](int value) { return value + 1; }, 1)), 2);
}

TEST(AppWorkerTest, DisposeFailsPendingTasksAtOnceAndStartsNothingMore) {
    auto worker = std::make_unique<AppWorker>();
    auto gate = std::make_shared<Gate>();
    auto ranAfterDispose = std::make_shared<std::atomic<bool>>(false);
    auto blocked = worker->run(blockUntilReleased(gate), 1);
    // Cannot start while the first task holds the thread, so the flag tells whether disposal
    // really dropped it.
    auto queued = worker->run([ranAfterDispose](int) { *ranAfterDispose = true; return 0; }, 0);
    // Disposing before the first task has been entered would test two queued tasks instead of one
    // running and one queued.
    spinUntil([&] { return gate->entered.load(); });
    ASSERT_TRUE(gate->entered);

    worker->dispose();
    EXPECT_TRUE(worker->isDisposed());
    for (auto* task : {&blocked, &queued}) {
        try {
            waitForTask(std::move(*task));
            // Records the failure and goes on, whereas FAIL would leave the test before the gate
            // is opened and keep the blocked task looping.
            ADD_FAILURE() << "no error";
        } catch (const AppWorkerDisposedException& error) {
            EXPECT_STREQ(error.what(), "AppWorker disposed while task was pending");
        }
    }
    // Both failed while the first task still ran.
    EXPECT_FALSE(gate->released);
    // A disposed worker still accepts the call; the error arrives through the returned task like
    // that of a pending one.
    EXPECT_THROW(waitForTask(worker->run([](int value) { return value; }, 0)), AppWorkerDisposedException);

    // Lets the blocked function leave its loop, so that the thread would be free to take the
    // queued task.
    gate->released = true;
    worker.reset();
    // Time for the worker to pick up what was queued, had it not been stopped.
    spinUntil([] { return false; }, 100ms);
    EXPECT_FALSE(*ranAfterDispose);
}

TEST(AppWorkerTest, TheProviderKeepsOneWorkerAndDisposesItWithTheContainer) {
    // Observes the worker without owning it, so it expires as soon as the last owner lets go.
    std::weak_ptr<AppWorker> weak;
    // Declared outside the block because the pending call has to outlive the container that
    // disposes its worker.
    std::optional<QCoro::Task<int>> pending;
    auto gate = std::make_shared<Gate>();
    {
        ProviderContainer container;
        const std::shared_ptr<AppWorker> worker = container.read(appWorkerProvider);
        EXPECT_EQ(container.read(appWorkerProvider), worker);
        EXPECT_EQ(waitForTask(worker->run([](int value) { return value * 3; }, 5)), 15);
        weak = worker;
        // Nothing waits for this task to be entered, so it may be running or still queued when the
        // block ends; it must fail either way. The local pointer goes before the container, as
        // locals are destroyed in reverse order.
        pending = worker->run(blockUntilReleased(gate), 7);
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_THROW(waitForTask(std::move(*pending)), AppWorkerDisposedException);
    // Opened only now, so the block above could end only if disposal does not wait for a blocked
    // task.
    gate->released = true;
}

namespace {

// Flattens each entry to plain strings and notes whether it arrived on the main thread. The list
// has no lock, so it relies on the delivery to the main thread that the test checks.
class WorkerLogRecorder final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        QString message;
        QString error;
        QString stack;
        bool onMainThread;
        // Compares field by field, which lets the test check a whole list of entries, order
        // included, in one expectation.
        bool operator==(const Entry&) const = default;
    };
    void log(const LogEntry& entry) override {
        entries.push_back({entry.level, entry.message, entry.error.text(),
                           entry.stackTrace ? entry.stackTrace->toString() : QString(),
                           QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
    std::vector<Entry> entries;
};

class AppWorkerLoggingTest : public TempFolderTest {
protected:
    // Points the config folder into the temporary folder of the test, after clearing what an
    // earlier test may have set. The console sink swallows its lines.
    void SetUp() override {
        LoggingTestHooks::reset();
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path("config"));
        LoggingTestHooks::setConsoleSink([](const QString&) {});
    }
    // Undoes the global logging and path settings, which would otherwise reach the tests that
    // follow.
    void TearDown() override {
        LoggingTestHooks::reset();
        LoggingTestHooks::setConsoleSink({});
        Constants::resetConfigDataFolderPathForTests();
    }
};

}  // namespace

TEST_F(AppWorkerLoggingTest, LogLinesOfTasksReachTheMainSidesLogBeforeTheirResult) {
    waitForTask(configureLogging({}));
    auto console = std::make_shared<WorkerLogRecorder>();
    Fimber::setConsoleLogger(console);

    AppWorker worker;
    auto traceBuilt = std::make_shared<std::atomic<bool>>(false);
    const int result = waitForTask(worker.run(
        [traceBuilt](int value) {
            // The message is passed as a function so that it is built only when needed. The flag
            // staying false shows that this entry was dropped before its text was made.
            Fimber::v([traceBuilt] {
                *traceBuilt = true;
                return QStringLiteral("trace stays in the worker");
            });
            Fimber::d(QStringLiteral("Parsing the game log"));
            Fimber::w(QStringLiteral("Skipping a broken mod"), std::runtime_error("missing mod_info.json"));
            Fimber::e(QStringLiteral("Parse failed"), QStringLiteral("unexpected token"),
                      StackTrace(QStringLiteral("#0 parseLine() (libhalyx_core.so+0x10)")));
            return value;
        },
        1));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(*traceBuilt);

    // Already logged when the result arrived, in order, on the main thread.
    EXPECT_EQ(console->entries, (std::vector<WorkerLogRecorder::Entry>{
                                    {LogLevel::debug, "Parsing the game log", "", "", true},
                                    {LogLevel::warning, "Skipping a broken mod", "missing mod_info.json", "", true},
                                    {LogLevel::error, "Parse failed", "unexpected token",
                                     "#0 parseLine() (libhalyx_core.so+0x10)", true},
                                }));

    // Stops the test here on null, since the next line uses the pointer.
    ASSERT_NE(LoggingTestHooks::fileOutput(), nullptr);
    // Pushes out lines not yet written, so that reading the file below finds them.
    LoggingTestHooks::fileOutput()->flush();
    QFile file(path("config/Halyx-log.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping a broken mod"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("missing mod_info.json")));
    // The file takes info and above.
    EXPECT_FALSE(log.contains(QStringLiteral("Parsing the game log")));
}
