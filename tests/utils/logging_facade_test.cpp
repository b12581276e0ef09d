#include "utils/logging.h"
#include "utils/logging/logging_setup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

// Not inlined, so that it keeps a stack frame of its own, which a test expects as frame #0. It
// stands outside the anonymous namespace, which would otherwise show up in the printed function
// name.
__attribute__((noinline)) void throwMissingModInfoForFacadeTest() {
    throw HalyxException(QStringLiteral("missing mod_info.json"));
}

namespace {

class RecordingLogger final : public LogSink {
public:
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    std::vector<LogEntry> entries;
};

class RecordingCrashReports final : public CrashReportHook {
public:
    struct Capture {
        QString error;
        QString message;
        bool hasStack;
    };
    void captureException(const LoggedError& error, const std::optional<StackTrace>& stackTrace,
                          const QString& message) override {
        // The error is kept as text and the stack only as present or not, so the capture doesn't
        // depend on the arguments after the call.
        captures.push_back({error.text(), message, stackTrace.has_value()});
    }
    void addBreadcrumb(LogLevel level, const QString& message) override { breadcrumbs.emplace_back(level, message); }
    std::vector<Capture> captures;
    std::vector<std::pair<LogLevel, QString>> breadcrumbs;
};

class RecordingRelay final : public WorkerLogRelay {
public:
    void relay(int levelCode, const QString& message, const std::optional<QString>& error,
               const std::optional<QString>& stackTrace) override {
        messages.push_back({levelCode, message, error, stackTrace});
    }
    struct Message {
        int levelCode;
        QString message;
        std::optional<QString> error;
        std::optional<QString> stackTrace;
    };
    std::vector<Message> messages;
};

class LoggingFacadeTest : public ::testing::Test {
protected:
    void SetUp() override { LoggingTestHooks::reset(); }
    // The hook is a raw pointer to a local of the test body, which is already destroyed here, so
    // it is detached before anything can log again.
    void TearDown() override {
        Fimber::setCrashReportHook(nullptr);
        LoggingTestHooks::reset();
    }
    // Both calls are needed: a logger set without the configured flag receives nothing, as the
    // first test shows.
    void useLogger() {
        Fimber::setConsoleLogger(logger);
        Fimber::setLoggingConfigured(true);
    }
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
};

}  // namespace

// Logger and hook are both in place and only the configured flag is missing, so that flag alone
// accounts for the dropped entries. Even the error leaves no breadcrumb.
TEST_F(LoggingFacadeTest, EntriesBeforeConfigurationAreDroppedAndBuildersNeverRun) {
    RecordingCrashReports reports;
    Fimber::setCrashReportHook(&reports);
    Fimber::setConsoleLogger(logger);
    bool built = false;
    Fimber::v([&] { built = true; return QStringLiteral("never"); });
    Fimber::i(QStringLiteral("dropped"));
    Fimber::e(QStringLiteral("dropped too"), QStringLiteral("boom"));
    EXPECT_FALSE(built);
    EXPECT_TRUE(logger->entries.empty());
    EXPECT_TRUE(reports.breadcrumbs.empty());
}

TEST_F(LoggingFacadeTest, EntriesCarryLevelErrorAndTheExceptionsOwnStack) {
    useLogger();
    int builds = 0;
    Fimber::v([&] { ++builds; return QStringLiteral("built once"); });
    EXPECT_EQ(builds, 1);
    try {
        throwMissingModInfoForFacadeTest();
    } catch (const std::exception& error) {
        // The handler knows the exception only as std::exception, yet the entry must carry the
        // stack of the throw, not that of this call.
        Fimber::w(QStringLiteral("Skipping a mod"), error);
    }
    Fimber::e(QStringLiteral("with its own stack"), QStringLiteral("boom"), StackTrace(QStringLiteral("#0 given (x+0x1)")));

    // Stops the test on a wrong count, since the indexing below would otherwise read past the end.
    ASSERT_EQ(logger->entries.size(), 3u);
    EXPECT_EQ(logger->entries[0].level, LogLevel::trace);
    EXPECT_EQ(logger->entries[0].message, "built once");
    EXPECT_EQ(logger->entries[1].level, LogLevel::warning);
    EXPECT_EQ(logger->entries[1].error.text(), "missing mod_info.json");
    ASSERT_TRUE(logger->entries[1].stackTrace.has_value());
    EXPECT_TRUE(logger->entries[1].stackTrace->toString().startsWith("#0 throwMissingModInfoForFacadeTest()"))
        << logger->entries[1].stackTrace->toString().toStdString();
    EXPECT_EQ(logger->entries[2].stackTrace->toString(), "#0 given (x+0x1)");
}

TEST_F(LoggingFacadeTest, ATraceEntryIsBuiltOnlyWhileALoggerWritesTrace) {
    std::vector<LogLevel> written;
    // Builds a real logger whose output callback notes just the level, so one entry written by two
    // loggers appears twice in the list.
    const auto loggerAt = [&written](LogLevel level) {
        return std::make_shared<HalyxLogger>(level, std::make_shared<PrettyPrinterCustom>(false, 0, 0),
                                             [&written](LogLevel at, const QStringList&) { written.push_back(at); });
    };
    Fimber::setLoggingConfigured(true);
    int builds = 0;
    const auto trace = [&builds] {
        Fimber::v([&builds] {
            ++builds;
            return QStringLiteral("compared");
        });
    };

    // Neither level lets trace through, so the builder must not run. The info entry passes both
    // loggers, hence two infos and no trace.
    Fimber::setConsoleLogger(loggerAt(LogLevel::info));
    Fimber::setFileLogger(loggerAt(LogLevel::debug));
    trace();
    Fimber::i(QStringLiteral("still written"));
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(written, (std::vector<LogLevel>{LogLevel::info, LogLevel::info}));

    // A file logger that writes trace: built once and written there.
    written.clear();
    Fimber::setFileLogger(loggerAt(LogLevel::trace));
    trace();
    EXPECT_EQ(builds, 1);
    // The console logger still stands at info, so only the file logger adds the trace entry.
    EXPECT_EQ(written, std::vector<LogLevel>{LogLevel::trace});

    // A switched-off logger writes nothing, whatever its level.
    Fimber::setFileLogger(std::make_shared<HalyxLogger>(
        LogLevel::trace, std::make_shared<PrettyPrinterCustom>(false, 0, 0), [](LogLevel, const QStringList&) {},
        /*enabled=*/false));
    trace();
    // The count stays at 1 from the step before: a disabled logger at trace level doesn't cause a
    // build.
    EXPECT_EQ(builds, 1);
}

TEST_F(LoggingFacadeTest, ErrorsAreReportedOnlyWhenAllowedAndBreadcrumbsFollowInfoAndUp) {
    useLogger();
    RecordingCrashReports reports;
    Fimber::setCrashReportHook(&reports);

    // Without permission the error isn't captured, but it still leaves a breadcrumb, the first one
    // in the expected list.
    Fimber::e(QStringLiteral("not allowed yet"), QStringLiteral("boom"));
    EXPECT_TRUE(reports.captures.empty());

    Fimber::setCrashReportingAllowed(true);
    Fimber::d(QStringLiteral("debug"));
    Fimber::v([] { return QStringLiteral("trace"); });
    Fimber::i(QStringLiteral("info"));
    Fimber::w(QStringLiteral("warning"));
    Fimber::e(QStringLiteral("Failed to read /home/ann/mods/x"), QStringLiteral("boom"));

    ASSERT_EQ(reports.captures.size(), 1u);
    EXPECT_EQ(reports.captures[0].error, "boom");
    // The captured message has its user folder replaced, while the breadcrumb hook receives the
    // same text unchanged.
    EXPECT_EQ(reports.captures[0].message, "Failed to read /home/<REDACTED>/mods/x");
    // Six entries were logged. Debug and trace leave no breadcrumb, so four remain, in the order
    // of the calls.
    const std::vector<std::pair<LogLevel, QString>> expected = {
        {LogLevel::error, "not allowed yet"},
        {LogLevel::info, "info"},
        {LogLevel::warning, "warning"},
        {LogLevel::error, "Failed to read /home/ann/mods/x"},
    };
    EXPECT_EQ(reports.breadcrumbs, expected);
}

TEST_F(LoggingFacadeTest, InsideAWorkerEntriesAreRelayedInsteadOfLogged) {
    useLogger();
    RecordingRelay relay;
    bool built = false;
    std::thread worker([&] {
        // The relay is set inside the thread because it applies to the calling thread only. It is
        // taken away again before the thread ends.
        Fimber::setWorkerRelay(&relay);
        Fimber::v([&] { built = true; return QStringLiteral("trace"); });
        Fimber::d(QStringLiteral("d"));
        Fimber::i(QStringLiteral("i"));
        Fimber::w(QStringLiteral("w"), QStringLiteral("careful"));
        Fimber::e(QStringLiteral("e"), QStringLiteral("boom"), StackTrace(QStringLiteral("#0 work (x+0x2)")));
        Fimber::setWorkerRelay(nullptr);
    });
    worker.join();

    EXPECT_FALSE(built);
    // Five calls give four messages, because the trace entry is neither built nor relayed.
    ASSERT_EQ(relay.messages.size(), 4u);
    EXPECT_EQ(relay.messages[0].levelCode, 500);
    EXPECT_EQ(relay.messages[1].levelCode, 800);
    EXPECT_EQ(relay.messages[2].levelCode, 900);
    EXPECT_EQ(relay.messages[2].error, QString("careful"));
    // A relayed warning without a stack stays without one, unlike a warning from a thread that has
    // no relay.
    EXPECT_EQ(relay.messages[2].stackTrace, std::nullopt);
    EXPECT_EQ(relay.messages[3].levelCode, 1000);
    EXPECT_EQ(relay.messages[3].stackTrace, QString("#0 work (x+0x2)"));
    // The relay belongs to the worker's thread only.
    QCoreApplication::processEvents();
    // The event loop has just run, so an entry queued for the main thread would have arrived by
    // now.
    EXPECT_TRUE(logger->entries.empty());
    Fimber::i(QStringLiteral("main side"));
    EXPECT_EQ(logger->entries.size(), 1u);
}

// Backslash paths get a plain "redacted" and the spelling "Users", even from "users";
// forward-slash paths get the bracketed mark. Each user folder in a text is replaced, as in the
// copy case with two.
TEST(ScrubPath, RedactsUserFolders) {
    const std::pair<QString, QString> cases[] = {
        {R"(D:\Users\ann\mods)", R"(D:\Users\redacted\mods)"},
        {R"(C:\users\ann\mods)", R"(C:\Users\redacted\mods)"},
        {"C:/Users/ann/mods", "C:/Users/<REDACTED>/mods"},
        {"/Users/ann/Library", "/Users/<REDACTED>/Library"},
        {"/home/ann/mods", "/home/<REDACTED>/mods"},
        {"copy /home/ann/a to /home/bob/b", "copy /home/<REDACTED>/a to /home/<REDACTED>/b"},
        {"nothing to hide in C:/Games/Starsector", "nothing to hide in C:/Games/Starsector"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Fimber::scrubPath(text), expected) << text.toStdString();
}

TEST_F(LoggingFacadeTest, FromAnotherThreadOnlyWarningsAndErrorsTakeTheThreadsStack) {
    useLogger();
    std::thread other([] {
        Fimber::d(QStringLiteral("d"));
        // An error alone doesn't bring a stack: at info level the entry arrives without one.
        Fimber::i(QStringLiteral("i"), QStringLiteral("an error at info"));
        Fimber::w(QStringLiteral("w"));
        Fimber::e(QStringLiteral("e"), QStringLiteral("boom"));
    });
    other.join();
    // After the join all four entries have been sent, but they still need the main event loop. The
    // cap of 100 turns lets a lost entry fail the count below instead of hanging the test.
    for (int turn = 0; turn < 100 && logger->entries.size() < 4; ++turn) QCoreApplication::processEvents();

    ASSERT_EQ(logger->entries.size(), 4u);
    EXPECT_FALSE(logger->entries[0].stackTrace.has_value());
    EXPECT_FALSE(logger->entries[1].stackTrace.has_value());
    ASSERT_TRUE(logger->entries[2].stackTrace.has_value());
    EXPECT_FALSE(logger->entries[2].stackTrace->isEmpty());
    ASSERT_TRUE(logger->entries[3].stackTrace.has_value());
    EXPECT_FALSE(logger->entries[3].stackTrace->isEmpty());
}
