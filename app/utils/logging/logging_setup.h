#pragma once

#include "utils/logging.h"
#include "utils/logging/pretty_printer_custom.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// How logging runs. Held in memory only; start-up, the settings notifier and the
// settings page's debug section change it through modifyLoggingSettings.
struct LoggingSettings {
    bool printPlatformInfo = false;
    bool allowSentryReporting = false;
    bool consoleOnly = false;
    bool shouldDebugProviders = false;
    LogLevel consoleLoggingLevel = LogLevel::error;
    LogLevel fileLoggingLevel = LogLevel::info;

    // The fields to change in copyWith; unset fields keep their value.
    struct Changes {
        std::optional<bool> printPlatformInfo = std::nullopt;
        std::optional<bool> allowSentryReporting = std::nullopt;
        std::optional<bool> consoleOnly = std::nullopt;
        std::optional<bool> shouldDebugProviders = std::nullopt;
        std::optional<LogLevel> consoleLoggingLevel = std::nullopt;
        std::optional<LogLevel> fileLoggingLevel = std::nullopt;
    };
    LoggingSettings copyWith(const Changes& changes) const;

    bool operator==(const LoggingSettings&) const = default;
};

// Applies `settings`: a new console logger, and unless console-only, the log file
// "Halyx-log.log" in the configuration folder with a new file logger. Must run on the
// main thread. The first configuration with file logging on waits once for the event
// loop before it makes the file output; entries logged meanwhile are lost.
QCoro::Task<void> configureLogging(LoggingSettings settings);

// Changes the current settings with `change`, keeps the result and applies it.
QCoro::Task<void> modifyLoggingSettings(const std::function<LoggingSettings(const LoggingSettings&)>& change);

// The settings kept by modifyLoggingSettings (the defaults until it first runs).
const LoggingSettings& loggingSettings();

// Logs the "Logging started." block: platform, runtime, processors, executable, build
// kind, start time and memory.
void printLoggingStartedInfo();

// The configuration folder and the log file in it; none until a configuration has
// determined them.
std::optional<QString> logFolderPath();
std::optional<QString> logFilePath();

inline constexpr auto logFileName = "Halyx-log.log";

// Writes the log file's buffered entries out now (the orderly close); nothing without a file.
void flushLogFile();

// The debug line for one provider update: "Provider: <provider>, prev: <old>, new:
// <new>, container: <container>", each value cut to its first 200 characters.
QString providerDebugLine(const QString& providerDescription, const QString& previousValue,
                          const QString& newValue, const QString& containerDescription);

// A logger: drops entries below its level, turns the rest into a block with its
// printer and hands the lines to its output. An output that fails costs the entry,
// never the caller.
class HalyxLogger final : public LogSink {
public:
    using Output = std::function<void(LogLevel level, const QStringList& lines)>;
    HalyxLogger(LogLevel level, std::shared_ptr<PrettyPrinterCustom> printer, Output output, bool enabled = true);
    void log(const LogEntry& entry) override;
    bool accepts(LogLevel level) const override { return enabled_ && level >= level_; }
    LogLevel level() const { return level_; }

private:
    LogLevel level_;
    std::shared_ptr<PrettyPrinterCustom> printer_;
    Output output_;
    bool enabled_;
};

// The log file with its buffer. Errors are written at once; other entries wait for the
// 2-second flush or for the buffer to pass 2000 entries. Every 60 seconds the file's
// size is checked, and a file over 25,600,000 bytes is renamed to a time-stamp name and
// started anew. Lives on the main thread.
class LogFileOutput final : public QObject {
public:
    static constexpr qint64 maxFileSize = 25'600'000;
    static constexpr int maxBufferedEntries = 2000;
    static constexpr int flushIntervalMs = 2000;
    static constexpr int sizeCheckIntervalMs = 60'000;

    // Throws FileSystemException when the folder cannot be made or the file not opened.
    explicit LogFileOutput(const QString& folderPath, QObject* parent = nullptr);
    ~LogFileOutput() override;
    Q_DISABLE_COPY_MOVE(LogFileOutput)

    void add(LogLevel level, const QStringList& lines);
    // Writes the buffer out, oldest entry first; keeps it while the file is closed.
    void flush();
    // Rotates the file when it has grown too big; called by the 60-second timer.
    void checkFileSize();
    const QString& filePath() const { return filePath_; }
    qsizetype bufferedEntries() const { return buffer_.size(); }

private:
    void openFile();

    QString folderPath_;
    QString filePath_;
    QFile file_;
    QList<QByteArray> buffer_;
    QTimer flushTimer_;
    QTimer sizeCheckTimer_;
};

// Tests only.
class LoggingTestHooks {
public:
    // Forgets the whole logging state: loggers, paths, kept settings and the file output
    // (flushed first). The run's start time stays.
    static void reset();
    // Makes the console logger print into `sink` in every build; an empty function
    // restores the normal console. Takes effect at the next configuration.
    static void setConsoleSink(std::function<void(const QString& line)> sink);
    // The file output of this run, when it has been made.
    static LogFileOutput* fileOutput();
};
