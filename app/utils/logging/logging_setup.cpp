/*
 * Connects Fimber to its outputs: the console, the log file and Qt's own error messages.
 * modifyLoggingSettings stores the new settings and runs configureLogging, which wraps each output
 * in a HalyxLogger with its own level and hands it to Fimber. File entries gather in one
 * LogFileOutput, which writes them in batches and moves the file aside when it grows too large.
 * Settings, paths and that output are shared through setup(). When the file cannot be set up,
 * logging goes on with the console alone, and failures inside the loggers go to standard output
 * because logging them would lead back into the same code.
 */
#include "utils/logging/logging_setup.h"

#include "utils/constants.h"
#include "utils/files/file_system_exception.h"
#include "utils/json/record_mapping.h"
#include "utils/platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <QThread>

#include <qcoro/qcorotimer.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct SetupState {
    LoggingSettings loggingSettings;
    std::optional<QString> logFolderPath;
    std::optional<QString> logFilePath;
    // Made once per run, owned by the application object so that it is flushed
    // before the program ends.
    QPointer<LogFileOutput> fileOutput;
    std::function<void(const QString&)> consoleSink;
};

SetupState& setup() {
    // Created on first use, so code that runs early in the program finds it ready.
    static SetupState state;
    return state;
}

void printToStandardOutput(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Flushed every time, so the text is out even if the program dies right after.
    std::fflush(stdout);
}

void printErrorToStandardOutput(const std::exception& error) {
    const auto* own = dynamic_cast<const HalyxException*>(&error);
    // Only a HalyxException brings its own stack trace. For other exceptions the trace shows where
    // the error was handled, not where it was thrown.
    const StackTrace stack = own != nullptr ? own->stackTrace() : StackTrace::current();
    printToStandardOutput(QString::fromUtf8(error.what()) + QLatin1Char('\n') + stack.toString());
}

bool consolePrintsInThisBuild() {
#ifdef HALYX_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

// Every ".log" file beside the log file is a leftover of an earlier run: a rotated log
// or an old log of another name.
void moveOldLogFilesToTrash(const QString& folderPath) {
    try {
        const QFileInfo folder(folderPath);
        // entryInfoList would return an empty list for an unreadable folder, which looks the same
        // as having nothing to clean up.
        if (!folder.isDir() || !folder.isReadable()) {
            throw FileSystemException(QStringLiteral("Cannot list the log folder"), folderPath);
        }
        const QFileInfoList entries =
            QDir(folderPath).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // A leading dot starts a hidden name, not an extension; ".LOG" is not ".log".
            const bool isLog = dot > 0 && name.mid(dot) == QStringLiteral(".log");
            // The current log file has to be skipped: it is already open for writing when
            // configureLogging calls this. The extension must come last, so "app.log.1" stays
            // where it is.
            if (!entry.isFile() || !isLog || name == QLatin1String(logFileName)) continue;
            try {
                Platform::instance().moveToTrash(entry.absoluteFilePath());
            } catch (...) {
                // One stuck file must not keep the others.
            }
        }
    } catch (const std::exception& error) {
        // Old files that remain do no harm to the new log, so the error is logged and the setup
        // continues.
        Fimber::e(QStringLiteral("Error cleaning up old log files."), error);
    }
}

}  // namespace

// Prints to standard output, or to the test sink. A class, so that its frames are
// recognised as logging machinery.
class ConsoleLogOutput {
public:
    static void print(const std::function<void(const QString&)>& sink, const QStringList& lines) {
        for (const QString& line : lines) {
            if (sink) {
                sink(line);
            } else {
                printToStandardOutput(line);
            }
        }
    }
};

// The toolkit's own errors go to the log; everything else it says keeps its old way.
class LoggingQtMessageHook {
public:
    static void install() {
        const QtMessageHandler old = qInstallMessageHandler(&LoggingQtMessageHook::handle);
        // configureLogging runs again with every change of settings, and Qt then returns our own
        // handler as the old one. Storing that would make handle call itself without end.
        if (old != &LoggingQtMessageHook::handle) previous = old;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Logging can itself make Qt complain (a file that fails to write): never loop.
        if ((type == QtCriticalMsg || type == QtFatalMsg) && !inside) {
            inside = true;
            Fimber::e(QStringLiteral("Error :  ") + message, LoggedError(message), StackTrace::current());
            inside = false;
            return;
        }
        if (previous != nullptr) {
            previous(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
    }

private:
    static inline QtMessageHandler previous = nullptr;
    static inline thread_local bool inside = false;
};

namespace {

// The list of fields copyWith passes to copyWithFields; a setting has to be named here to take
// part in the copy.
struct LoggingSettingsFields {
    template <class S = LoggingSettings, class Visit>
    static void forEach(Visit&& visit) {
        visit("printPlatformInfo", &S::printPlatformInfo, InMemoryField{});
        visit("allowSentryReporting", &S::allowSentryReporting, InMemoryField{});
        visit("consoleOnly", &S::consoleOnly, InMemoryField{});
        visit("shouldDebugProviders", &S::shouldDebugProviders, InMemoryField{});
        visit("consoleLoggingLevel", &S::consoleLoggingLevel, InMemoryField{});
        visit("fileLoggingLevel", &S::fileLoggingLevel, InMemoryField{});
    }
};

}  // namespace

LoggingSettings LoggingSettings::copyWith(const Changes& changes) const {
    return copyWithFields<LoggingSettingsFields>(*this, changes);
}

HalyxLogger::HalyxLogger(LogLevel level, std::shared_ptr<PrettyPrinterCustom> printer, Output output, bool enabled)
    : level_(level), printer_(std::move(printer)), output_(std::move(output)), enabled_(enabled) {}

// An error while printing or writing must not reach the code that only wanted to log, so
// everything is caught here. It is shown on standard output, as another Fimber call could end up
// in this same logger.
void HalyxLogger::log(const LogEntry& entry) {
    if (!enabled_ || entry.level < level_) return;
    try {
        output_(entry.level, printer_->log(entry));
    } catch (const std::exception& error) {
        printErrorToStandardOutput(error);
    } catch (...) {
        printToStandardOutput(QStringLiteral("Unknown error while writing a log entry."));
    }
}

// Has to be created on a thread with an event loop, or the two timers never fire. Anything thrown
// here reaches configureLogging, which then falls back to the console.
LogFileOutput::LogFileOutput(const QString& folderPath, QObject* parent)
    : QObject(parent), folderPath_(folderPath), filePath_(QDir(folderPath).filePath(QLatin1String(logFileName))) {
    if (!QDir().mkpath(folderPath_)) {
        throw FileSystemException(QStringLiteral("Cannot create the log folder"), folderPath_);
    }
    flushTimer_.setInterval(flushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &LogFileOutput::flush);
    flushTimer_.start();
    sizeCheckTimer_.setInterval(sizeCheckIntervalMs);
    connect(&sizeCheckTimer_, &QTimer::timeout, this, &LogFileOutput::checkFileSize);
    sizeCheckTimer_.start();
    openFile();
    // The file may already be too large from an earlier run, so it is checked at once rather than
    // at the first timer tick. openFile must come first, because flush does nothing while the file
    // is closed.
    checkFileSize();
}

// Writes what has gathered since the last timer tick; without it the final entries of a run would
// be lost.
LogFileOutput::~LogFileOutput() { flush(); }

void LogFileOutput::openFile() {
    file_.setFileName(filePath_);
    // Append keeps what earlier runs wrote to the same file.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw FileSystemException(QStringLiteral("Cannot open the log file: ") + file_.errorString(), filePath_);
    }
}

void LogFileOutput::add(LogLevel level, const QStringList& lines) {
    buffer_.append(lines.join(QStringLiteral("\r\n")).toUtf8() + '\n');
    // Errors are written at once, since the program may be about to end; milder entries wait for
    // the timer. The limit counts entries, not bytes, and is passed at maxBufferedEntries + 1.
    if (level >= LogLevel::error || buffer_.size() > maxBufferedEntries) flush();
}

void LogFileOutput::flush() {
    if (!file_.isOpen() || buffer_.isEmpty()) return;
    for (const QByteArray& entry : std::as_const(buffer_)) {
        if (file_.write(entry) != entry.size()) {
            printToStandardOutput(QStringLiteral("Cannot write the log file: ") + file_.errorString());
            // After a failed write the remaining entries are dropped with the buffer below, so a
            // full disk gives one message per flush and the same entries are not tried again and
            // again.
            break;
        }
    }
    file_.flush();
    buffer_.clear();
}

// Moves the file aside once it is larger than maxFileSize; a file of exactly that size stays. The
// size is read from disk, so entries still in the buffer do not count yet.
void LogFileOutput::checkFileSize() {
    try {
        const QFileInfo info(filePath_);
        if (!info.exists() || info.size() <= maxFileSize) return;
        // Waiting entries belong to the old file, so they are written before it is closed; flush
        // would skip a closed file.
        flush();
        file_.close();
        // Milliseconds keep two quick rotations apart, and the fixed-width parts make the names
        // sort by time. The ".log" ending is what lets moveOldLogFilesToTrash find the file in a
        // later run.
        const QString rotatedPath = QDir(folderPath_).filePath(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss-zzz")) + QStringLiteral(".log"));
        if (!QFile::rename(filePath_, rotatedPath)) {
            throw FileSystemException(QStringLiteral("Cannot move the log file to ") + rotatedPath, filePath_);
        }
        openFile();
    } catch (const std::exception& error) {
        printErrorToStandardOutput(error);
        // A QFile that is still open cannot be opened again, so it is closed first. After a failed
        // rename, openFile takes up the same file, logging continues in it, and the next timer
        // tick tries the move again.
        file_.close();
        try {
            openFile();
        } catch (const std::exception& reopenError) {
            printErrorToStandardOutput(reopenError);
        }
    }
}

// A coroutine that may pause once, on the way to creating the file output. The settings come by
// value because a reference could be dead by the time it resumes. Calling it again is normal: the
// loggers are replaced, while the file output is kept.
QCoro::Task<void> configureLogging(LoggingSettings settings) {
    SetupState& state = setup();
    Fimber::i(QStringLiteral("Crash reporting is ") +
              (settings.allowSentryReporting ? QStringLiteral("enabled") : QStringLiteral("disabled")) +
              QStringLiteral("."));

    try {
        const QString folder = QDir(Constants::configDataFolderPath()).absolutePath();
        state.logFolderPath = folder;
        state.logFilePath = QDir(folder).filePath(QLatin1String(logFileName));
    } catch (const std::exception& error) {
        // The paths then keep their earlier values. On a first run they are unset, which the file
        // setup below turns into the fallback to the console.
        Fimber::e(QStringLiteral("Error getting log folder name."), error);
    }

    auto consolePrinter = std::make_shared<PrettyPrinterCustom>(true, 20, 0);
    LoggingQtMessageHook::install();

    // The logger keeps its own copy, so a sink set later is used only after the next
    // configureLogging.
    const auto sink = state.consoleSink;
    Fimber::setConsoleLogger(std::make_shared<HalyxLogger>(
        settings.consoleLoggingLevel, consolePrinter,
        [sink](LogLevel, const QStringList& lines) { ConsoleLogOutput::print(sink, lines); },
        consolePrintsInThisBuild() || sink != nullptr));

    if (!settings.consoleOnly) {
        // co_await is not allowed inside a catch block, so the error is kept here and dealt with
        // after it.
        std::optional<LoggedError> failure;
        try {
            if (state.logFolderPath && !QDir(*state.logFolderPath).exists() && !QDir().mkpath(*state.logFolderPath)) {
                throw FileSystemException(QStringLiteral("Cannot create the log folder"), *state.logFolderPath);
            }
            if (!state.fileOutput) {
                // Returns to the event loop once, so on a first run the call comes back before
                // file logging is ready. Code that needs the log file has to await the task.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                // Another configuration may have made it while this one waited.
                if (!state.fileOutput) {
                    if (!state.logFolderPath) throw HalyxException(QStringLiteral("The log folder is not known."));
                    // The new output opens its file before the old logs are cleared away. From
                    // here on, later configurations find it set and skip both steps.
                    state.fileOutput = new LogFileOutput(*state.logFolderPath, QCoreApplication::instance());
                    moveOldLogFilesToTrash(*state.logFolderPath);
                }
            }
            // Fimber may hold the logger longer than the application object holds the output. The
            // QPointer becomes null when the output is deleted, and the entry is then skipped
            // instead of written through a dead pointer.
            const QPointer<LogFileOutput> output = state.fileOutput;
            Fimber::setFileLogger(std::make_shared<HalyxLogger>(
                settings.fileLoggingLevel, std::make_shared<PrettyPrinterCustom>(false, 7, 4),
                [output](LogLevel level, const QStringList& lines) {
                    if (output) output->add(level, lines);
                }));
        } catch (const std::exception& error) {
            failure = LoggedError(error);
        }
        // The second call asks for the console only, so it passes over the file branch and cannot
        // recurse further. It also sets the flags at the end of this function, hence the early
        // return after it.
        if (failure) {
            Fimber::e(QStringLiteral("Error setting up file logging. Falling back to console only."), *failure);
            // The kept settings stay as they are, so the next change tries the file again.
            co_await configureLogging(state.loggingSettings.copyWith({.consoleOnly = true}));
            co_return;
        }
    } else {
        Fimber::setFileLogger(nullptr);
    }

    // CrashReporter::maySend asks for this flag at every send, so a changed setting reaches a
    // running reporter without a restart.
    Fimber::setCrashReportingAllowed(settings.allowSentryReporting);
    Fimber::setLoggingConfigured(true);
    if (settings.printPlatformInfo) printLoggingStartedInfo();
}

// Not a coroutine itself: `change` is called before this returns, so it need not outlive the call.
// The settings are stored first and stay stored even when file logging fails.
QCoro::Task<void> modifyLoggingSettings(const std::function<LoggingSettings(const LoggingSettings&)>& change) {
    SetupState& state = setup();
    state.loggingSettings = change(state.loggingSettings);
    return configureLogging(state.loggingSettings);
}

// Refers to the live settings, so a held reference shows later changes; copy it to keep a
// snapshot.
const LoggingSettings& loggingSettings() { return setup().loggingSettings; }

std::optional<QString> logFolderPath() { return setup().logFolderPath; }
// Unset until configureLogging has found the folder. It is also set with consoleOnly, so a path
// here does not mean that a file is being written.
std::optional<QString> logFilePath() { return setup().logFilePath; }

// Each line comes from its own function, so one that fails is left out and the others still
// appear. They are joined into a single log entry.
void printLoggingStartedInfo() {
    const std::vector<std::function<QString()>> lines = {
        []() -> QString {
            return QStringLiteral("Platform: ") + QSysInfo::kernelType() + QStringLiteral(" - ") +
                   QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
        },
        []() -> QString { return QStringLiteral("Qt runtime: ") + QString::fromLatin1(qVersion()); },
        []() -> QString { return QStringLiteral("Processors: ") + QString::number(QThread::idealThreadCount()); },
        []() -> QString {
            const QString path = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                                         : QString();
            if (path.isEmpty()) throw HalyxException(QStringLiteral("The executable's path is not known."));
            return QStringLiteral("Executable: ") + path;
        },
        []() -> QString {
            return QStringLiteral("Release mode: ") + QLatin1String(consolePrintsInThisBuild() ? "false" : "true");
        },
        []() -> QString {
            return QStringLiteral("Startup timestamp: ") + QString::number(QDateTime::currentMSecsSinceEpoch());
        },
        []() -> QString {
            // Linux lists memory figures here in pages, the second being the resident ones. With
            // 4096-byte pages, 25,600 of them make 104,857,600 bytes, shown as 100.00 MB.
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (!statm.open(QIODevice::ReadOnly)) {
                throw FileSystemException(QStringLiteral("Cannot read the memory use"), statm.fileName());
            }
            const QList<QByteArray> fields = statm.readAll().split(' ');
            bool ok = false;
            const qint64 pages = fields.size() > 1 ? fields[1].toLongLong(&ok) : 0;
            // Catches both a missing second field and one that is not a number, as ok stays false
            // in either case.
            if (!ok) {
                throw HalyxException(QStringLiteral("Unexpected memory figures: ") +
                                     QString::fromLatin1(fields.join(' ')));
            }
            const double bytes = static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
            return QStringLiteral("Memory (RSS): ") + QString::number(bytes / 1'048'576.0, 'f', 2) +
                   QStringLiteral(" MB");
        },
    };
    QString block = QStringLiteral("Logging started.\n");
    for (const auto& line : lines) {
        try {
            block += line() + QLatin1Char('\n');
        } catch (const std::exception& error) {
            printToStandardOutput(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        }
    }
    Fimber::i(block.trimmed());
}

// Values and the container are cut to 200 characters each, so a large state cannot flood the log;
// the provider's own description is kept whole.
QString providerDebugLine(const QString& providerDescription, const QString& previousValue, const QString& newValue,
                          const QString& containerDescription) {
    return QStringLiteral("Provider: ") + providerDescription + QStringLiteral(", prev: ") + previousValue.left(200) +
           QStringLiteral(", new: ") + newValue.left(200) + QStringLiteral(", container: ") +
           containerDescription.left(200);
}

void LoggingTestHooks::reset() {
    SetupState& state = setup();
    Fimber::setLoggingConfigured(false);
    Fimber::setCrashReportingAllowed(false);
    Fimber::setConsoleLogger(nullptr);
    Fimber::setFileLogger(nullptr);
    // Deleted only after Fimber has let go of the loggers. The destructor writes the waiting
    // entries, and the cleared pointer makes the next configureLogging create a fresh output. The
    // console sink is not reset here.
    delete state.fileOutput.data();
    state.fileOutput = nullptr;
    state.loggingSettings = {};
    state.logFolderPath.reset();
    state.logFilePath.reset();
}

void LoggingTestHooks::setConsoleSink(std::function<void(const QString& line)> sink) {
    setup().consoleSink = std::move(sink);
}

void flushLogFile() {
    // Does nothing before the file output exists or after it has been deleted.
    if (LogFileOutput* output = setup().fileOutput.data()) output->flush();
}

LogFileOutput* LoggingTestHooks::fileOutput() { return setup().fileOutput.data(); }
