#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Logging facade. Every part of Halyx logs through Fimber; the loggers behind it are
// set up by configureLogging (logging_setup.h). Until the first configuration has
// completed, every entry is dropped, so code that logs can run before logging exists.

enum class LogLevel { all, trace, debug, info, warning, error, fatal, off };

// A captured call stack. Frame lines read "#<n> <function> (<module>+0x<offset>)".
class StackTrace {
public:
    StackTrace() = default;
    explicit StackTrace(QString text) : text_(std::move(text)) {}
    // The stack of the caller, without this function's own frame and `skip` more.
    static StackTrace current(int skip = 0);
    // Whether current() captures anything (on unless turned off). The fuzz programs turn it
    // off: they throw millions of exceptions whose stacks nobody reads.
    static void setCapturing(bool enabled);
    const QString& toString() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    QString text_;
};

// The error attached to a log entry: any error value, of which only the text is printed.
class LoggedError {
public:
    LoggedError() = default;
    LoggedError(const std::exception& error);  // NOLINT(google-explicit-constructor)
    LoggedError(const std::exception_ptr& error);  // NOLINT(google-explicit-constructor)
    LoggedError(const QString& text) : text_(text) {}  // NOLINT(google-explicit-constructor)
    LoggedError(const char* text) : text_(QString::fromUtf8(text)) {}  // NOLINT
    bool isPresent() const { return text_.has_value(); }
    QString text() const { return text_.value_or(QString()); }
    // The stack recorded where the error was raised, when it carried one.
    const std::optional<StackTrace>& stackTrace() const { return stack_; }

private:
    std::optional<QString> text_;
    std::optional<StackTrace> stack_;
};

// Marks an exception that reports an expected outcome (a missing optional file, no network): it
// records no stack, since naming the frames costs more than such an outcome is worth to the log.
struct ExpectedFailure {};

// An exception that remembers where it was thrown, so the log can show it.
class HalyxException : public std::exception {
public:
    explicit HalyxException(QString message);
    HalyxException(QString message, ExpectedFailure);
    const char* what() const noexcept override { return utf8_.constData(); }
    const QString& message() const { return message_; }
    const StackTrace& stackTrace() const { return stack_; }

private:
    QString message_;
    QByteArray utf8_;
    StackTrace stack_;
};

// The stack trace an exception carries, else the current one.
std::optional<StackTrace> stackTraceOfException(const std::exception_ptr& error);

// One log entry as the loggers receive it.
struct LogEntry {
    LogLevel level = LogLevel::info;
    QString message;
    LoggedError error;
    std::optional<StackTrace> stackTrace;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();
};

// A logger behind the facade (the console logger, the file logger).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void log(const LogEntry& entry) = 0;
    // Whether an entry of this level would be written; a trace entry nobody writes is never
    // built.
    virtual bool accepts(LogLevel) const { return true; }
};

// Where errors and breadcrumbs go when crash reporting is allowed. The crash-report
// client plugs in here; without one nothing is reported.
class CrashReportHook {
public:
    virtual ~CrashReportHook() = default;
    // `message` has already been through Fimber::scrubPath.
    virtual void captureException(const LoggedError& error, const std::optional<StackTrace>& stackTrace,
                                  const QString& message) = 0;
    // The client's own log channel; it sends nothing while the client is not running.
    virtual void addBreadcrumb(LogLevel level, const QString& message) = 0;
};

// Inside a background worker the facade does not log by itself: it hands each entry
// to the worker's relay, which sends it to the main side. Level codes: debug 500,
// info 800, warning 900, error 1000.
class WorkerLogRelay {
public:
    virtual ~WorkerLogRelay() = default;
    virtual void relay(int levelCode, const QString& message, const std::optional<QString>& error,
                       const std::optional<QString>& stackTrace) = 0;
};

class Fimber {
public:
    // Trace: the builder runs only when the entry reaches a logger.
    static void v(const std::function<QString()>& messageBuilder, const LoggedError& ex = {},
                  const std::optional<StackTrace>& stacktrace = std::nullopt);
    static void d(const QString& message, const LoggedError& ex = {},
                  const std::optional<StackTrace>& stacktrace = std::nullopt);
    static void i(const QString& message, const LoggedError& ex = {},
                  const std::optional<StackTrace>& stacktrace = std::nullopt);
    static void w(const QString& message, const LoggedError& ex = {},
                  const std::optional<StackTrace>& stacktrace = std::nullopt);
    static void e(const QString& message, const LoggedError& ex = {},
                  const std::optional<StackTrace>& stacktrace = std::nullopt);

    // Replaces user folder names in paths, for texts that leave the machine.
    static QString scrubPath(const QString& text);

    // Wiring, used by the logging set-up and by the crash-report client.
    static void setConsoleLogger(std::shared_ptr<LogSink> logger);
    static void setFileLogger(std::shared_ptr<LogSink> logger);
    static bool hasFileLogger();
    static void setLoggingConfigured(bool configured);
    static bool isLoggingConfigured();
    static void setCrashReportingAllowed(bool allowed);
    static bool isCrashReportingAllowed();
    // Not owned; null (the default) reports nothing.
    static void setCrashReportHook(CrashReportHook* hook);
    // Set by a background worker on its own thread; not owned. Null elsewhere.
    static void setWorkerRelay(WorkerLogRelay* relay);

private:
    static void log(LogLevel level, const QString& message, const LoggedError& ex,
                    const std::optional<StackTrace>& stacktrace);
    static void dispatch(const LogEntry& entry);
};
