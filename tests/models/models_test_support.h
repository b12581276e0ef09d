#pragma once

#include "support/test_support.h"
#include "utils/logging.h"
#include "utils/logging/logging_setup.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

// Records every log entry for the lifetime of the object, at every level.
class LogRecorder {
public:
    LogRecorder() {
        LoggingTestHooks::reset();
        Fimber::setConsoleLogger(sink_);
        Fimber::setLoggingConfigured(true);
    }
    ~LogRecorder() { LoggingTestHooks::reset(); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<LogEntry>& entries() const { return sink_->entries; }
    std::vector<LogEntry> at(LogLevel level) const {
        std::vector<LogEntry> matching;
        for (const LogEntry& entry : sink_->entries) {
            if (entry.level == level) matching.push_back(entry);
        }
        return matching;
    }
    // Entries at the level (trace when verbose) whose message contains the text.
    int count(LogLevel level, const QString& text) const {
        int found = 0;
        for (const LogEntry& entry : sink_->entries) {
            if (entry.level == level && entry.message.contains(text)) ++found;
        }
        return found;
    }
    void clear() { sink_->entries.clear(); }

private:
    struct Sink final : LogSink {
        // Work on the thread pool logs too (the viewer cache's reads and writes).
        void log(const LogEntry& entry) override {
            const std::lock_guard guard(lock);
            entries.push_back(entry);
        }
        std::mutex lock;
        std::vector<LogEntry> entries;
    };
    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};
