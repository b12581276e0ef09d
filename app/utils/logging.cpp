#include "utils/logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// Deep enough to reach Halyx's own frames below the event loop and the thread pool.
constexpr std::size_t maxCapturedFrames = 128;

std::atomic<bool> stackCapturing{true};

// "<function> (<module>+0x<offset>)" of a return address. dladdr walks a whole symbol table
// for each address, and every logged line captures a stack of the same few hundred addresses:
// each is named once. Kept for the whole run (and never destroyed: a line may be logged while
// the program's statics go).
QString frameName(const void* address) {
    static auto* const lock = new std::mutex;
    static auto* const names = new std::unordered_map<const void*, QString>;
    {
        const std::lock_guard guard(*lock);
        if (const auto found = names->find(address); found != names->end()) return found->second;
    }
    QString function;
    QString module = QStringLiteral("??");
    auto offset = reinterpret_cast<quintptr>(address);
    Dl_info info{};
    if (dladdr(address, &info) != 0) {
        if (info.dli_sname != nullptr) function = QString::fromStdString(boost::core::demangle(info.dli_sname));
        if (info.dli_fname != nullptr && *info.dli_fname != '\0') {
            module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        }
        offset -= reinterpret_cast<quintptr>(info.dli_fbase);
    }
    if (function.isEmpty()) function = QStringLiteral("??");
    const QString name = function + QStringLiteral(" (") + module + QStringLiteral("+0x") +
                         QString::number(offset, 16) + QLatin1Char(')');
    const std::lock_guard guard(*lock);
    names->emplace(address, name);
    return name;
}

struct FacadeState {
    // The loggers are read and replaced on the main thread only; entries from other
    // threads are handed over to it first.
    std::shared_ptr<LogSink> consoleLogger;
    std::shared_ptr<LogSink> fileLogger;
    std::atomic<bool> configured{false};
    // Whether a logger writes trace entries, kept beside the loggers so that any thread can ask.
    std::atomic<bool> traceWritten{false};
    std::atomic<bool> crashReportingAllowed{false};
    std::atomic<CrashReportHook*> crashReportHook{nullptr};
};

FacadeState& facade() {
    static FacadeState state;
    return state;
}

thread_local WorkerLogRelay* workerRelay = nullptr;

int relayLevelCode(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return 500;
        case LogLevel::info: return 800;
        case LogLevel::warning: return 900;
        default: return 1000;
    }
}

bool isOffMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() != application->thread();
}

}  // namespace

void StackTrace::setCapturing(bool enabled) { stackCapturing.store(enabled, std::memory_order_relaxed); }

// Kept out of line so that `skip` counts real frames.
__attribute__((noinline)) StackTrace StackTrace::current(int skip) {
    if (!stackCapturing.load(std::memory_order_relaxed)) return StackTrace();
    const boost::stacktrace::stacktrace trace(static_cast<std::size_t>(std::max(skip, 0)) + 1, maxCapturedFrames);
    QString text;
    int index = 0;
    for (const auto& frame : trace) {
        const void* address = frame.address();
        if (address == nullptr) continue;
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QLatin1Char('#') + QString::number(index++) + QLatin1Char(' ') + frameName(address);
    }
    return StackTrace(text);
}

LoggedError::LoggedError(const std::exception& error) : text_(QString::fromUtf8(error.what())) {
    if (const auto* own = dynamic_cast<const HalyxException*>(&error)) {
        stack_ = own->stackTrace();
    }
}

LoggedError::LoggedError(const std::exception_ptr& error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *this = LoggedError(e);
    } catch (...) {
        text_ = QStringLiteral("unknown error");
    }
}

__attribute__((noinline)) HalyxException::HalyxException(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()), stack_(StackTrace::current(1)) {}

HalyxException::HalyxException(QString message, ExpectedFailure)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

std::optional<StackTrace> stackTraceOfException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HalyxException& halyxError) {
        return halyxError.stackTrace();
    } catch (...) {
        return StackTrace::current();
    }
}

void Fimber::v(const std::function<QString()>& messageBuilder, const LoggedError& ex,
               const std::optional<StackTrace>& stacktrace) {
    // Trace entries never leave a worker, and nothing is built before logging exists.
    if (workerRelay != nullptr || !facade().configured || !facade().traceWritten) return;
    log(LogLevel::trace, messageBuilder(), ex, stacktrace);
}

void Fimber::d(const QString& message, const LoggedError& ex, const std::optional<StackTrace>& stacktrace) {
    log(LogLevel::debug, message, ex, stacktrace);
}

void Fimber::i(const QString& message, const LoggedError& ex, const std::optional<StackTrace>& stacktrace) {
    log(LogLevel::info, message, ex, stacktrace);
}

void Fimber::w(const QString& message, const LoggedError& ex, const std::optional<StackTrace>& stacktrace) {
    log(LogLevel::warning, message, ex, stacktrace);
}

void Fimber::e(const QString& message, const LoggedError& ex, const std::optional<StackTrace>& stacktrace) {
    log(LogLevel::error, message, ex, stacktrace);
}

void Fimber::log(LogLevel level, const QString& message, const LoggedError& ex,
                 const std::optional<StackTrace>& stacktrace) {
    if (workerRelay != nullptr) {
        workerRelay->relay(relayLevelCode(level), message,
                           ex.isPresent() ? std::optional<QString>(ex.text()) : std::nullopt,
                           stacktrace ? std::optional<QString>(stacktrace->toString()) : std::nullopt);
        return;
    }
    if (!facade().configured) return;

    LogEntry entry;
    entry.level = level;
    entry.message = message;
    entry.error = ex;
    // An exception of ours knows where it was thrown: that is the stack to show with it.
    entry.stackTrace = stacktrace ? stacktrace : ex.stackTrace();
    if (isOffMainThread()) {
        // The loggers and the log file live on the main thread. Keep the stack of the
        // thread that logged, not the event loop's that will print it (only entries from
        // warning up show one).
        if (!entry.stackTrace && level >= LogLevel::warning) entry.stackTrace = StackTrace::current();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [entry] { dispatch(entry); }, Qt::QueuedConnection);
        return;
    }
    dispatch(entry);
}

void Fimber::dispatch(const LogEntry& entry) {
    FacadeState& state = facade();
    if (!state.configured) return;
    // Copies: a logger may be replaced while an entry is on its way through it.
    if (const auto console = state.consoleLogger) console->log(entry);
    if (const auto file = state.fileLogger) file->log(entry);

    CrashReportHook* hook = state.crashReportHook;
    if (hook == nullptr) return;
    if (entry.level == LogLevel::error && state.crashReportingAllowed) {
        hook->captureException(entry.error, entry.stackTrace, scrubPath(entry.message));
    }
    if (entry.level == LogLevel::info || entry.level == LogLevel::warning || entry.level == LogLevel::error) {
        hook->addBreadcrumb(entry.level, entry.message);
    }
}

QString Fimber::scrubPath(const QString& text) {
    // User folders in any letter case and with either separator, as Windows accepts both.
    static const QRegularExpression windowsUsers(QStringLiteral(R"(\\Users[\\/][^\\/]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression macUsers(QStringLiteral(R"(/Users[\\/][^\\/]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linuxHome(QStringLiteral(R"(/home[\\/][^\\/]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString scrubbed = text;
    scrubbed.replace(windowsUsers, QStringLiteral(R"(\Users\redacted)"));
    scrubbed.replace(macUsers, QStringLiteral("/Users/<REDACTED>"));
    scrubbed.replace(linuxHome, QStringLiteral("/home/<REDACTED>"));
    return scrubbed;
}

namespace {

void noteTraceWritten() {
    const FacadeState& state = facade();
    const auto writesTrace = [](const std::shared_ptr<LogSink>& logger) {
        return logger != nullptr && logger->accepts(LogLevel::trace);
    };
    facade().traceWritten = writesTrace(state.consoleLogger) || writesTrace(state.fileLogger);
}

}  // namespace

void Fimber::setConsoleLogger(std::shared_ptr<LogSink> logger) {
    facade().consoleLogger = std::move(logger);
    noteTraceWritten();
}
void Fimber::setFileLogger(std::shared_ptr<LogSink> logger) {
    facade().fileLogger = std::move(logger);
    noteTraceWritten();
}
bool Fimber::hasFileLogger() { return facade().fileLogger != nullptr; }
void Fimber::setLoggingConfigured(bool configured) { facade().configured = configured; }
bool Fimber::isLoggingConfigured() { return facade().configured; }
void Fimber::setCrashReportingAllowed(bool allowed) { facade().crashReportingAllowed = allowed; }
bool Fimber::isCrashReportingAllowed() { return facade().crashReportingAllowed; }
void Fimber::setCrashReportHook(CrashReportHook* hook) { facade().crashReportHook = hook; }
void Fimber::setWorkerRelay(WorkerLogRelay* relay) { workerRelay = relay; }
