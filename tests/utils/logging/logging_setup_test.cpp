/*
 * Exercises the logging setup end to end: a fixture test points the config folder at a temporary
 * directory, configures logging, writes entries through Fimber and compares what reaches the log
 * file and a captured console. Logging, the config path and one environment variable belong to the
 * whole process, so the fixture resets them before and after a test. File entries are buffered and
 * an error entry forces them to disk, which is why many tests log an error just before reading the
 * file. The last two tests check plain values and need no fixture.
 */
#include "utils/constants.h"
#include "utils/logging/logging_setup.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

// The level is captured by value, so the returned function stays valid after this call. It copies
// the settings it is handed, so the other fields keep their current values.
std::function<LoggingSettings(const LoggingSettings&)> withFileLevel(LogLevel level) {
    return [level](const LoggingSettings& settings) { return settings.copyWith({.fileLoggingLevel = level}); };
}

class LoggingSetupTest : public TempFolderTest {
protected:
    void SetUp() override {
        // Resetting first means a test starts from the default settings, not from those an earlier
        // test left behind.
        LoggingTestHooks::reset();
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path("config"));
        // Old logs go to a trash of the test's own. Its data folder must exist: Qt 6.4
        // otherwise "trashes" into the working folder.
        QDir().mkpath(path("share"));
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // Kept apart from the value so that TearDown can remove a variable that was not there
        // before, instead of leaving it set to an empty string.
        hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", path("share").toUtf8());
        LoggingTestHooks::setConsoleSink([this](const QString& line) { console << line; });
    }

    void TearDown() override {
        LoggingTestHooks::reset();
        // The sink captures this fixture, so it has to be replaced before the fixture is
        // destroyed; a later entry would otherwise append to a dead list.
        LoggingTestHooks::setConsoleSink({});
        Constants::resetConfigDataFolderPathForTests();
        if (hadDataHome) {
            qputenv("XDG_DATA_HOME", previousDataHome);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }

    // Blocks on the coroutine while the event loop keeps running, so tests can treat configuration
    // as one synchronous step.
    static void configure(const LoggingSettings& settings = {}) { QCoro::waitFor(configureLogging(settings)); }

    QString logFile() const { return path("config/Halyx-log.log"); }

    // Returns only what is already on disk; buffered entries do not show up. The file is opened
    // without text translation, so CR LF pairs survive for the framing checks. A file that cannot
    // be opened gives an empty string, which means a check that some text is absent also passes
    // when there is no file.
    QString readLog() const {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }

    QString consoleText() const { return console.join('\n'); }

    QStringList console;
    QByteArray previousDataHome;
    bool hadDataHome = false;
};

// Lets the event loop run for a while (the file's flush timer, queued entries).
void spinEventLoop(std::chrono::milliseconds duration) { QCoro::waitFor(QCoro::sleepFor(duration)); }

}  // namespace

TEST_F(LoggingSetupTest, EntriesLoggedWhileTheFirstConfigurationRunsAreLost) {
    // The task is held and not awaited yet, which leaves a gap between the start and the end of
    // the configuration in which to log.
    auto configuring = configureLogging({});
    EXPECT_FALSE(Fimber::isLoggingConfigured());
    Fimber::e(QStringLiteral("logged while configuring"));
    QCoro::waitFor(std::move(configuring));
    EXPECT_TRUE(Fimber::isLoggingConfigured());
    Fimber::e(QStringLiteral("logged afterwards"));

    const QString log = readLog();
    EXPECT_TRUE(log.contains("│ ⛔ logged afterwards"));
    EXPECT_FALSE(log.contains("logged while configuring"));
    // The configuration logs this line itself, before logging is switched on, so the first run
    // loses it too.
    EXPECT_FALSE(log.contains("Crash reporting is"));
    EXPECT_FALSE(consoleText().contains("logged while configuring"));
    EXPECT_TRUE(consoleText().contains("logged afterwards"));
    EXPECT_EQ(logFilePath(), logFile());
    EXPECT_EQ(logFolderPath(), path("config"));
}

TEST_F(LoggingSetupTest, InfoWaitsForAnErrorOrTheTimerAndEntriesAreFramedWithCrLf) {
    configure();
    Fimber::i(QStringLiteral("first"));
    // An info entry stays in the buffer. The error that follows writes the buffer out, so both
    // entries arrive in the order they were logged.
    EXPECT_FALSE(readLog().contains("first"));
    Fimber::e(QStringLiteral("second"));

    const QString log = readLog();
    const qsizetype first = log.indexOf("│ 💡 first");
    const qsizetype second = log.indexOf("│ ⛔ second");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);

    // Every block: its lines joined by CR LF, then one LF.
    const QStringList blocks = log.split("\n┌");
    // The separator swallows the LF that ends one block and the corner that opens the next. The
    // first block therefore keeps its corner and lacks its LF, and the last one is the other way
    // round.
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(log.startsWith("┌"));
    EXPECT_TRUE(log.endsWith(QStringLiteral("└") + QString(119, QChar(0x2500)) + "\n"));
    for (const QString& block : blocks) {
        // Only the last block still ends in LF. Once that is cut off, a split at CR LF must leave
        // no single CR or LF inside a line.
        const QStringList lines = block.chopped(block.endsWith('\n') ? 1 : 0).split("\r\n");
        // The shortest block has five lines: top border, time, divider, message and bottom border.
        // An error block may add frames.
        EXPECT_GE(lines.size(), 5);
        for (const QString& line : lines) EXPECT_FALSE(line.contains('\n') || line.contains('\r'));
    }
    // Character 27 is the escape that opens a colour code; colours belong to the console, not to
    // the file.
    EXPECT_FALSE(log.contains(QChar(27)));

    Fimber::w(QStringLiteral("third"));
    EXPECT_FALSE(readLog().contains("third"));
    // A warning does not force a write, so the entry needs the flush timer, which only fires while
    // the event loop runs.
    spinEventLoop(2200ms);
    EXPECT_TRUE(readLog().contains("│ ⚠️ third"));
}

TEST_F(LoggingSetupTest, AFullBufferIsWrittenOut) {
    configure();
    // The bound is inclusive, so one entry more than the maximum is logged, all at a level that
    // does not force a write by itself.
    for (int n = 0; n <= LogFileOutput::maxBufferedEntries; ++n) Fimber::i(QStringLiteral("entry %1").arg(n));
    const QString log = readLog();
    EXPECT_TRUE(log.contains("│ 💡 entry 0\r\n"));
    EXPECT_TRUE(log.contains("│ 💡 entry 2000\r\n"));
    // An empty buffer shows that the last entry triggered the write and went out with the rest.
    EXPECT_EQ(LoggingTestHooks::fileOutput()->bufferedEntries(), 0);
}

TEST_F(LoggingSetupTest, AnOversizedLogIsRotatedToATimeStampName) {
    {
        QDir().mkpath(path("config"));
        QFile big(logFile());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Sets the length without writing data, which makes a file of exactly the allowed size.
        // The inner scope closes it before logging opens the same path.
        ASSERT_TRUE(big.resize(LogFileOutput::maxFileSize));
    }
    configure();
    LogFileOutput* output = LoggingTestHooks::fileOutput();
    ASSERT_NE(output, nullptr);
    output->checkFileSize();
    // A file exactly at the limit stays in place; one byte more, as set below, is needed for a
    // rotation.
    EXPECT_EQ(QFileInfo(logFile()).size(), LogFileOutput::maxFileSize);
    EXPECT_EQ(QDir(path("config")).entryList(QDir::Files), QStringList{"Halyx-log.log"});

    ASSERT_TRUE(QFile(logFile()).resize(LogFileOutput::maxFileSize + 1));
    output->checkFileSize();
    const QStringList files = QDir(path("config")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    // Sorted by name, the time stamp's leading digit comes before the H, so the rotated file is
    // files[0].
    EXPECT_EQ(files[1], "Halyx-log.log");
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d-\d{3}\.log$)").match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_EQ(QFileInfo(path("config/" + files[0])).size(), LogFileOutput::maxFileSize + 1);

    Fimber::e(QStringLiteral("after the rotation"));
    // The oversized content moved away with the rotated file, so the new log holds little more
    // than this entry.
    EXPECT_LT(QFileInfo(logFile()).size(), 100'000);
    EXPECT_TRUE(readLog().contains("after the rotation"));
}

TEST_F(LoggingSetupTest, OldLogFilesGoToTheTrashAndTheLogIsAppended) {
    writeFile("config/notes.log", "notes");
    writeFile("config/2026-03-07-09-05-02-042.log", "rotated");
    // The suffix match is case-sensitive, so this file stays where it is.
    writeFile("config/NOTES.LOG", "upper case");
    writeFile("config/settings.json", "{}");
    writeFile("config/Halyx-log.log", "previous run\n");
    // A folder whose name ends in .log must survive, since only files are cleaned up.
    QDir().mkpath(path("config/old.log"));

    configure();
    Fimber::e(QStringLiteral("this run"));

    EXPECT_FALSE(QFile::exists(path("config/notes.log")));
    EXPECT_FALSE(QFile::exists(path("config/2026-03-07-09-05-02-042.log")));
    // The desktop trash lives in Trash/files below XDG_DATA_HOME, which SetUp points into the
    // temporary folder.
    EXPECT_TRUE(QFile::exists(path("share/Trash/files/notes.log")));
    EXPECT_TRUE(QFile::exists(path("share/Trash/files/2026-03-07-09-05-02-042.log")));
    EXPECT_TRUE(QFile::exists(path("config/NOTES.LOG")));
    EXPECT_TRUE(QFile::exists(path("config/settings.json")));
    EXPECT_TRUE(QFileInfo(path("config/old.log")).isDir());
    const QString log = readLog();
    // The current log is spared by the clean-up and opened for appending, so the first new block
    // follows directly after the old text.
    EXPECT_TRUE(log.startsWith("previous run\n┌"));
    EXPECT_TRUE(log.contains("this run"));
}

TEST_F(LoggingSetupTest, OldLogsAreCleanedOnlyOncePerRun) {
    configure();
    writeFile("config/later.log", "made after the start");
    // Changing a setting configures logging again, but this second pass must leave alone a log
    // file made after the first one.
    QCoro::waitFor(modifyLoggingSettings(withFileLevel(LogLevel::debug)));
    EXPECT_TRUE(QFile::exists(path("config/later.log")));
}

TEST_F(LoggingSetupTest, AFolderThatCannotBeMadeFallsBackToTheConsole) {
    writeFile("blocker", "a file where the folder should be");
    Constants::resetConfigDataFolderPathForTests();
    // A path below a regular file can never become a folder, so creating it fails whatever rights
    // the user running the tests has.
    Constants::setConfigDataFolderPath(path("blocker/config"));

    configure();
    EXPECT_TRUE(Fimber::isLoggingConfigured());
    EXPECT_FALSE(Fimber::hasFileLogger());
    EXPECT_EQ(LoggingTestHooks::fileOutput(), nullptr);
    // The fallback does not alter the requested settings. Because consoleOnly stays false, the
    // next configuration tries the file again.
    EXPECT_FALSE(loggingSettings().consoleOnly);
    Fimber::e(QStringLiteral("still visible"));
    EXPECT_TRUE(consoleText().contains("│ ⛔ still visible"));

    // The next change tries the file again; now that logging runs, the failure is seen.
    console.clear();
    // The function returns the settings unchanged; the call still runs the whole configuration
    // again.
    QCoro::waitFor(modifyLoggingSettings([](const LoggingSettings& s) { return s; }));
    EXPECT_TRUE(consoleText().contains("│ ⛔ Error setting up file logging. Falling back to console only."));
    EXPECT_TRUE(consoleText().contains("blocker/config"));
    EXPECT_FALSE(Fimber::hasFileLogger());
    EXPECT_FALSE(QFileInfo::exists(path("blocker/config")));
}

TEST_F(LoggingSetupTest, TheFileLevelCanBeChangedForTheRun) {
    configure();
    Fimber::d(QStringLiteral("debug before"));
    QCoro::waitFor(modifyLoggingSettings(withFileLevel(LogLevel::debug)));
    EXPECT_EQ(loggingSettings().fileLoggingLevel, LogLevel::debug);
    Fimber::d(QStringLiteral("debug after"));
    QCoro::waitFor(modifyLoggingSettings(withFileLevel(LogLevel::warning)));
    Fimber::i(QStringLiteral("info when only warnings count"));
    // Debug and info entries wait in the buffer, so this error brings them to disk before the file
    // is read.
    Fimber::e(QStringLiteral("flush"));

    const QString log = readLog();
    EXPECT_FALSE(log.contains("debug before"));
    EXPECT_TRUE(log.contains("│ 🐛 debug after"));
    EXPECT_FALSE(log.contains("info when only warnings count"));
    // Logging already ran when the first change began, so its opening line was kept.
    EXPECT_TRUE(log.contains("│ 💡 Crash reporting is disabled."));

    // A changed level lasts only for the run: after a reset the default, info, is back.
    LoggingTestHooks::reset();
    EXPECT_EQ(loggingSettings().fileLoggingLevel, LogLevel::info);
}

TEST_F(LoggingSetupTest, ConsoleOnlyDropsTheFileLoggerButKeepsTheOutput) {
    configure({.consoleOnly = true});
    Fimber::e(QStringLiteral("console only"));
    EXPECT_FALSE(QFile::exists(logFile()));
    EXPECT_TRUE(consoleText().contains("console only"));

    configure();
    LogFileOutput* output = LoggingTestHooks::fileOutput();
    ASSERT_NE(output, nullptr);
    configure({.consoleOnly = true});
    EXPECT_FALSE(Fimber::hasFileLogger());
    // The output object outlives the switch to console only; it merely has no logger feeding it.
    EXPECT_EQ(LoggingTestHooks::fileOutput(), output);
    Fimber::e(QStringLiteral("not in the file"));
    // An error would have been written at once, so its absence shows that it never reached the
    // file output.
    EXPECT_FALSE(readLog().contains("not in the file"));
}

TEST_F(LoggingSetupTest, TheConsoleTakesItsOwnLevelAndColours) {
    configure({.consoleLoggingLevel = LogLevel::warning});
    Fimber::i(QStringLiteral("info"));
    Fimber::w(QStringLiteral("warning"));
    EXPECT_FALSE(consoleText().contains("info"));
    ASSERT_FALSE(console.isEmpty());
    // The info entry is below the chosen level, so the first captured line is the warning's top
    // border, in the warning colour 208.
    EXPECT_TRUE(console.first().startsWith("\x1b[38;5;208m┌"));
    EXPECT_TRUE(consoleText().contains("⚠️ warning"));
}

TEST_F(LoggingSetupTest, ToolkitErrorsAreLoggedAndOtherMessagesPassOn) {
    configure();
    qCritical("toolkit broke");
    qWarning("only a warning");
    const QString log = readLog();
    EXPECT_TRUE(log.contains("│ toolkit broke\r\n"));
    // One toolkit message fills two parts of the block: the error text at the top and the marked
    // message line below.
    EXPECT_TRUE(log.contains("│ ⛔ Error :  toolkit broke\r\n"));
    EXPECT_FALSE(log.contains("only a warning"));
}

TEST_F(LoggingSetupTest, EntriesFromOtherThreadsReachTheFileThroughTheMainLoop) {
    configure();
    std::thread worker([] { Fimber::e(QStringLiteral("from a worker thread")); });
    // Joining ensures that the entry was handed over before the check. It is still missing from
    // the file because the main loop has not run since.
    worker.join();
    EXPECT_FALSE(readLog().contains("from a worker thread"));
    spinEventLoop(50ms);
    EXPECT_TRUE(readLog().contains("│ ⛔ from a worker thread"));
}

TEST_F(LoggingSetupTest, StartedInformationListsThePlatform) {
    configure({.printPlatformInfo = true});
    Fimber::e(QStringLiteral("flush"));
    const QString log = readLog();
    const QStringList expectedInOrder = {
        "│ 💡 Logging started.\r\n", "│ 💡 Platform: linux - ", "│ 💡 Qt runtime: ", "│ 💡 Processors: ",
        "│ 💡 Executable: " + QCoreApplication::applicationFilePath(),
#ifdef HALYX_DEVELOPMENT_BUILD
        "│ 💡 Release mode: false\r\n",
#else
        "│ 💡 Release mode: true\r\n",
#endif
        "│ 💡 Startup timestamp: ", "│ 💡 Memory (RSS): "};
    qsizetype from = 0;
    for (const QString& expected : expectedInOrder) {
        // Searching from the previous hit enforces the order. A missing line gives -1 and fails
        // the check, while from stays put so that the remaining lines are still searched for.
        const qsizetype at = log.indexOf(expected, from);
        EXPECT_GE(at, from) << expected.toStdString();
        from = std::max(from, at);
    }
    EXPECT_TRUE(QRegularExpression(R"(Memory \(RSS\): \d+\.\d\d MB\r\n)").match(log).hasMatch());
}

TEST(LoggingSettings, CopyWithChangesOnlyTheGivenFields) {
    const LoggingSettings defaults;
    EXPECT_EQ(defaults.consoleLoggingLevel, LogLevel::error);
    EXPECT_EQ(defaults.fileLoggingLevel, LogLevel::info);
    const LoggingSettings changed =
        defaults.copyWith({.allowSentryReporting = true, .fileLoggingLevel = LogLevel::trace});
    EXPECT_TRUE(changed.allowSentryReporting);
    EXPECT_EQ(changed.fileLoggingLevel, LogLevel::trace);
    // A field given as false counts as given, so passing false and info undoes both changes and
    // yields the defaults again.
    EXPECT_EQ(changed.copyWith({.allowSentryReporting = false, .fileLoggingLevel = LogLevel::info}), defaults);
}

TEST(ProviderDebugLine, CutsEachValueToItsFirst200Characters) {
    // With 250 characters the value is cut to 200, while the shorter values pass through
    // unchanged.
    const QString longValue(250, 'x');
    EXPECT_EQ(providerDebugLine("modsProvider", "short", longValue, "root"),
              "Provider: modsProvider, prev: short, new: " + QString(200, 'x') + ", container: root");
}
