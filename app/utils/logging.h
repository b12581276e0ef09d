#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

// Logging facade. Every part of Halyx logs through Fimber; the loggers behind it are
// set up by configureLogging (logging_setup.h). Until the first configuration has
// completed, every entry is dropped, so code that logs can run before logging exists.

enum class LogLevel { all, trace, debug, info, warning, error, fatal, off };

// A captured call stack. Frame lines read "#<n> <function> (<module>+<offset>)".
class StackTrace {
public:
    StackTrace() = default;
    explicit StackTrace(QString text) : text_(std::move(text)) {}
    // The stack of the caller, without this function's own frame and `skip` more.
    static StackTrace current(int skip = 0);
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

// An exception that remembers where it was thrown, so the log can show it.
class HalyxException : public std::exception {
public:
    explicit HalyxException(QString message);
    const char* what() const noexcept override { return utf8_.constData(); }
    const QString& message() const { return message_; }
    const StackTrace& stackTrace() const { return stack_; }

private:
    QString message_;
    QByteArray utf8_;
    StackTrace stack_;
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
};
