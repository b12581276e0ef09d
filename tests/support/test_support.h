#pragma once

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A test's own scratch folder, removed when the test ends.
class TempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir tempDir;
    QString path(const QString& relative = {}) const;
    // Writes a file below the temp folder (creating folders) and returns its absolute path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
};

// Makes English or Chinese the active message set for a block of a test; when the block
// ends, the set is forgotten again, as before any load.
class ScopedAppLanguage {
public:
    explicit ScopedAppLanguage(QLocale::Language language);
    ~ScopedAppLanguage();
    ScopedAppLanguage(const ScopedAppLanguage&) = delete;
    ScopedAppLanguage& operator=(const ScopedAppLanguage&) = delete;
};

// The read-only fixtures shared with every developer: ../shared/fixtures beside the clone.
// Without that folder the calling test stops at once with one failure that names it (an
// exception, which GoogleTest reports and survives), instead of failing later for reasons
// that have nothing to do with what it tests.
QString fixturePath(const QString& relative = {});

// Copies a folder tree (for fixtures a test must change).
void copyTree(const QString& from, const QString& to);

// Whether this process ignores file permissions, as root does through its capabilities
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH.
bool overridesFilePermissions();

// A test of an unreadable or unwritable file proves nothing where permissions are ignored,
// and CI runs as root. Such a test begins with
//     if (rerunWithoutPermissionOverrides()) return;
// Where permissions hold, this returns false and the test runs on. Where they are ignored,
// the test runs once more in a child of this program that keeps root's user but loses those
// two capabilities (util-linux's setpriv); the child's result becomes this test's, and this
// returns true.
bool rerunWithoutPermissionOverrides();

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace test_detail {
// What a task left behind. Shared with the coroutine that runs it, so that a task still
// running when its wait gave up writes into memory that still exists.
template <class T>
struct TaskOutcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};
template <class T>
QCoro::Task<> runCapturing(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}
inline QCoro::Task<> runCapturingVoid(QCoro::Task<> task, std::shared_ptr<TaskOutcome<bool>> outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}
// Runs the outcome's event loop until the task ended or `limit` passed; whether it ended.
template <class T>
bool awaitOutcome(TaskOutcome<T>& outcome, std::chrono::milliseconds limit) {
    if (outcome.done) return true;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &outcome.loop, &QEventLoop::quit);
    timer.start(limit);
    outcome.loop.exec();
    return outcome.done;
}
inline std::string unfinishedMessage(std::chrono::milliseconds limit) {
    const bool wholeSeconds = limit.count() % 1000 == 0;
    return "waitForTask: the task did not end within " +
           (wholeSeconds ? std::to_string(limit.count() / 1000) + " s" : std::to_string(limit.count()) + " ms");
}
}  // namespace test_detail

// How long waitForTask waits: far beyond any task of a test on a busy machine, and still
// within the time CTest gives a whole test.
inline constexpr std::chrono::milliseconds waitForTaskLimit = std::chrono::seconds(120);

// Runs a task to completion in a nested event loop and returns its result or rethrows its
// exception (QCoro::waitFor never returns when the task throws). A task that has not ended
// within `limit` fails the test: as an exception, which stops it there.
template <class T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds limit = waitForTaskLimit) {
    auto outcome = std::make_shared<test_detail::TaskOutcome<T>>();
    test_detail::runCapturing<T>(std::move(task), outcome);
    if (!test_detail::awaitOutcome(*outcome, limit)) throw std::runtime_error(test_detail::unfinishedMessage(limit));
    if (outcome->error) std::rethrow_exception(outcome->error);
    return std::move(*outcome->result);
}

// The same for a task without a result. It also ends the work of tests in destructors, where
// nothing may be thrown: a task that has not ended is a failure reported, not thrown.
inline void waitForTask(QCoro::Task<> task, std::chrono::milliseconds limit = waitForTaskLimit) {
    auto outcome = std::make_shared<test_detail::TaskOutcome<bool>>();
    test_detail::runCapturingVoid(std::move(task), outcome);
    if (!test_detail::awaitOutcome(*outcome, limit)) {
        ADD_FAILURE() << test_detail::unfinishedMessage(limit);
        return;
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
}

// Runs the event loop until `condition` holds or `limit` passes; returns whether it held.
template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run for a while (for things that must NOT happen).
inline void runFor(std::chrono::milliseconds time) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class ProviderContainer;

// Whether the backups made in `folder` are packed. The settings file's backup is always packed;
// a store's only in a container that holds a packer, without one its copy stays as it is, and
// a wait for every copy to go would wait out its whole limit.
bool backupsPacked(const QString& folder, ProviderContainer& container);

// Ends what a test left running on its container, as an orderly close does: every store's
// waiting change is written (its waiters resume) and running computations end. A container
// destroyed before would leave those waiters suspended for good.
void drainPendingWork(ProviderContainer& container);

// Drains the container, then gives it up as the application does; it must be gone at once
// or once its last held work ended.
void retireDrained(std::unique_ptr<ProviderContainer> container);

// A container for one block of a test: drained and retired when the block ends. Declare it
// before the widgets that use it, so that they go first.
class ScopedContainer {
public:
    ScopedContainer();
    ~ScopedContainer();
    ScopedContainer(const ScopedContainer&) = delete;
    ScopedContainer& operator=(const ScopedContainer&) = delete;
    ProviderContainer& operator*() const { return *owned_; }
    ProviderContainer* operator->() const { return owned_.get(); }

private:
    std::unique_ptr<ProviderContainer> owned_;
};
