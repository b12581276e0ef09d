#pragma once

// A small store and a log recorder shared by the tests of the stores and store notifiers.

#include "support/test_support.h"
#include "utils/files/file_system_exception.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/logging.h"
#include "utils/logging/logging_setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <vector>

class RecordingLogger final : public LogSink {
public:
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    std::vector<LogEntry> entries;

    QStringList messages(LogLevel level) const {
        QStringList found;
        for (const auto& entry : entries) {
            if (entry.level == level) found << entry.message;
        }
        return found;
    }
    bool contains(LogLevel level, const QString& part) const {
        for (const auto& message : messages(level)) {
            if (message.contains(part)) return true;
        }
        return false;
    }
};

// Installs a recorder behind Fimber for one test.
class LogCapture {
public:
    LogCapture() {
        LoggingTestHooks::reset();
        Fimber::setConsoleLogger(logger);
        Fimber::setLoggingConfigured(true);
    }
    ~LogCapture() { LoggingTestHooks::reset(); }
    RecordingLogger* operator->() const { return logger.get(); }

    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
};

// The value of the test store: a record with a name and a list.
struct Shelf {
    QString name;
    QStringList books;
    bool operator==(const Shelf&) const = default;
};

inline Json shelfToJson(const Shelf& shelf) {
    Json books = Json::array();
    for (const auto& book : shelf.books) books.push_back(toStd(book));
    return Json{{"name", toStd(shelf.name)}, {"books", books}};
}

inline Shelf shelfFromJson(const Json& map) {
    Shelf shelf;
    shelf.name = fromStd(map.at("name").get<std::string>());
    for (const auto& book : map.at("books")) shelf.books << fromStd(book.get<std::string>());
    return shelf;
}

// A store in a folder of the test's choice, with a chosen quiet time. Its file access is the
// real one, except that a test may make the next attempts fail with a chosen system error
// (lock collisions cannot be produced on this platform), and its pauses between retries are
// recorded and shortened.
class ShelfStore : public GenericAsyncSettingsManager<Shelf> {
public:
    ShelfStore(QString folder, std::chrono::milliseconds delay, FileFormat format = FileFormat::json,
               QString name = QStringLiteral("shelf.json"))
        : folder_(std::move(folder)), delay_(delay), format_(format), name_(std::move(name)) {}

    QString fileName() const override { return name_; }
    FileFormat fileFormat() const override { return format_; }
    std::chrono::milliseconds debounceDuration() const override { return delay_; }
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    QCoro::Task<QString> getConfigDataFolderPath() override { co_return QString(folder_); }
    Json toMap(const Shelf& value) const override { return shelfToJson(value); }
    Shelf fromMap(const Json& map) const override {
        decodeThreads.push_back(QThread::currentThread());
        return shelfFromJson(map);
    }

    using GenericAsyncSettingsManager<Shelf>::performWriteSettingsToDisk;
    using GenericAsyncSettingsManager<Shelf>::resetResolvedFile;

    int writeFailuresLeft = 0;
    int writeFailureError = EBUSY;
    int readFailuresLeft = 0;
    int writeAttempts = 0;
    int writes = 0;
    int reads = 0;
    QList<QByteArray> written;
    std::vector<std::chrono::milliseconds> pauses;
    // The threads that read the file and that turned its map into the value.
    std::vector<QThread*> readThreads;
    mutable std::vector<QThread*> decodeThreads;
    // Called as each write attempt starts.
    std::function<void()> beforeWrite;

protected:
    // On a worker thread; the test reads the counts once the read it awaited is done.
    QByteArray readFileBytes(const QString& path) override {
        ++reads;
        readThreads.push_back(QThread::currentThread());
        if (readFailuresLeft > 0) {
            --readFailuresLeft;
            throw FileSystemException(QStringLiteral("Reading failed: Input/output error"), path, EIO);
        }
        return GenericAsyncSettingsManager<Shelf>::readFileBytes(path);
    }
    QCoro::Task<> writeFileReplacing(QString temporaryPath, QString targetPath, QByteArray bytes) override {
        ++writeAttempts;
        if (beforeWrite) beforeWrite();
        if (writeFailuresLeft > 0) {
            --writeFailuresLeft;
            // Leave a partial temporary file behind, as a failed write would.
            QFile partial(temporaryPath);
            if (partial.open(QIODevice::WriteOnly)) partial.write(bytes.left(3));
            throw FileSystemException(QStringLiteral("The file is in use"), temporaryPath, writeFailureError);
        }
        co_await GenericAsyncSettingsManager<Shelf>::writeFileReplacing(temporaryPath, targetPath, bytes);
        ++writes;
        written << bytes;
    }
    QCoro::Task<> sleepFor(std::chrono::milliseconds delay) override {
        pauses.push_back(delay);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }

private:
    QString folder_;
    std::chrono::milliseconds delay_;
    FileFormat format_;
    QString name_;
};

// The event-loop wait of the shared test support, under the name these tests use.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return runUntil(condition, limit);
}
