#pragma once

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// The read-only fixtures shared with every developer: ../shared/fixtures.
QString fixturePath(const QString& relative = {});

// Copies a folder tree (for fixtures a test must change).
void copyTree(const QString& from, const QString& to);

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <chrono>

#include <exception>
#include <memory>
#include <optional>

namespace test_detail {
template <class T>
QCoro::Task<> runCapturing(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done,
                           QEventLoop& loop) {
    try {
        result = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> runCapturingVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace test_detail

// Runs a task to completion in a nested event loop and returns its result or rethrows its
// exception (QCoro::waitFor never returns when the task throws).
template <class T>
T waitForTask(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    test_detail::runCapturing<T>(std::move(task), result, error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void waitForTask(QCoro::Task<> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    test_detail::runCapturingVoid(std::move(task), error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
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
