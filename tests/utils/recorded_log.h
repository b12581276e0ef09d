#pragma once

#include "utils/logging.h"
#include "utils/logging/logging_setup.h"

#include <QStringList>

#include <memory>
#include <vector>

// Sends every log entry of a test, trace included, to a list the test can read.
class RecordedLog {
public:
    RecordedLog() {
        LoggingTestHooks::reset();
        Fimber::setConsoleLogger(sink_);
        Fimber::setLoggingConfigured(true);
    }
    ~RecordedLog() { LoggingTestHooks::reset(); }
    RecordedLog(const RecordedLog&) = delete;
    RecordedLog& operator=(const RecordedLog&) = delete;

    const std::vector<LogEntry>& entries() const { return sink_->entries; }
    QStringList messages(LogLevel level) const {
        QStringList result;
        for (const auto& entry : sink_->entries) {
            if (entry.level == level) result.append(entry.message);
        }
        return result;
    }
    // Every message of every level, one after the other.
    QString allText() const {
        QStringList result;
        for (const auto& entry : sink_->entries) result.append(entry.message);
        return result.join(QLatin1Char('\n'));
    }

private:
    struct Sink final : LogSink {
        void log(const LogEntry& entry) override { entries.push_back(entry); }
        std::vector<LogEntry> entries;
    };
    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};
