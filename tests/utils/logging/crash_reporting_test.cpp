/*
 * Checks what crash reporting sends, what it holds back and what it removes first. Some tests call
 * CrashReportEventFilter directly; others plug a CrashReporter into Fimber, log through it and
 * look at what arrived in a recording client. A clock moved by hand drives the ten-minute limit on
 * repeated errors, so no test has to wait. Fimber, the logging setup and the config folder are
 * shared by the whole process, so the fixture sets them before each test and resets them after.
 */
#include "utils/logging/crash_reporting.h"

#include "utils/constants.h"
#include "utils/logging/logging_setup.h"

#include "recording_crash_report_client.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Takes the place of the console logger and keeps a copy of each entry, so that tests can ask what
// was logged.
class CrashLogRecorder final : public LogSink {
public:
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    // Both the level and the whole text must match; part of a message is not enough.
    bool has(LogLevel level, const QString& message) const {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const LogEntry& e) { return e.level == level && e.message == message; });
    }
    std::vector<LogEntry> entries;
};

// A clock the test moves by hand.
struct ManualClock {
    // Shared, so that a filter built earlier sees the time move when the test calls advance().
    std::shared_ptr<QDateTime> now =
        std::make_shared<QDateTime>(QDate(2026, 3, 7), QTime(9, 5, 2));
    CrashReportEventFilter::Clock function() const {
        // Captures the pointer and not the time, so each call reads the current value, and the
        // time stays alive as long as the function does.
        return [now = now] { return *now; };
    }
    void advance(std::chrono::seconds by) const { *now = now->addSecs(by.count()); }
};

// Has the signature of a path scrubber but always fails, to test what happens to text that could
// not be scrubbed.
QString throwingScrubber(const QString&) { throw std::runtime_error("scrubber broke"); }

CrashReportEvent eventWithMessage(const QString& message) {
    CrashReportEvent event;
    event.message = message;
    return event;
}

// Leaves the message unset, so the filter has to fall back on the exception's text.
CrashReportEvent eventWithException(const QString& value, QList<CrashReportStackFrame> frames = {}) {
    CrashReportEvent event;
    event.exceptions.append({QString(), value, std::move(frames)});
    return event;
}

class CrashReportingTest : public TempFolderTest {
protected:
    void SetUp() override {
        // Resets come first, so that nothing from an earlier test is left before this test's own
        // folder and logger are set.
        LoggingTestHooks::reset();
        Constants::resetConfigDataFolderPathForTests();
        // Points the config folder into the temp folder, so the user id file is created there and
        // not in the real settings.
        Constants::setConfigDataFolderPath(path("config"));
        Fimber::setConsoleLogger(logger);
        Fimber::setLoggingConfigured(true);
    }

    void TearDown() override {
        // A reporter made by startReporter plugs itself into Fimber. Left in place, that hook
        // would carry over into the next test.
        Fimber::setCrashReportHook(nullptr);
        LoggingTestHooks::reset();
        Constants::resetConfigDataFolderPathForTests();
    }

    QString userIdFile() const { return path("config/user_id_sentry.txt"); }

    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray readUserIdFile() const {
        QFile file(userIdFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A reporter plugged into Fimber, as start() makes it, but with a service address the
    // test names (the build's is empty).
    std::unique_ptr<CrashReporter> startReporter(CrashReportEventFilter::PathScrubber scrubber = {}) {
        SentryOptions options = configureSentry({}, clock.function(), std::move(scrubber));
        // Any text that is not empty will do, since the recording client sends nothing. With an
        // empty address the reporter would stay silent, as the options test shows.
        options.dsn = QStringLiteral("test-only");
        auto reporter = std::make_unique<CrashReporter>(client, options);
        reporter->plugIntoFimber();
        return reporter;
    }

    // The logger and the client are held here as well as by Fimber and the reporter, so a test can
    // read what they recorded.
    std::shared_ptr<CrashLogRecorder> logger = std::make_shared<CrashLogRecorder>();
    std::shared_ptr<RecordingCrashReportClient> client = std::make_shared<RecordingCrashReportClient>();
    ManualClock clock;
};

// The third group must start with 8, the UUID version, and the fourth with 8, 9, a or b, the
// standard variant.
const QRegularExpression version8Uuid(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

}  // namespace

TEST_F(CrashReportingTest, UserIdFileIsCreatedOnceAndReused) {
    ASSERT_FALSE(QFile::exists(userIdFile()));
    const QString first = getSentryUserId();
    EXPECT_TRUE(version8Uuid.match(first).hasMatch()) << first.toStdString();
    // Only the id: no line break.
    EXPECT_EQ(readUserIdFile(), first.toUtf8());

    // The second call must take the id from the file: a newly made one would differ, and the
    // file's content would change.
    EXPECT_EQ(getSentryUserId(), first);
    EXPECT_EQ(readUserIdFile(), first.toUtf8());
    EXPECT_TRUE(logger->entries.empty());
}

TEST_F(CrashReportingTest, UserIdFileContentIsKeptOnlyWhenItHasOneToHundredCharacters) {
    const QString hundred(100, QLatin1Char('x'));
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<QString> kept;
    };
    // The length is counted after trimming: "  abc \n" gives "abc", and blanks alone count as
    // empty. 100 characters are still kept, 101 are not.
    const std::vector<Case> cases = {
        {"trimmed", "  abc \n", QStringLiteral("abc")},
        {"hundred characters", hundred.toUtf8(), hundred},
        {"empty", "", std::nullopt},
        {"only blanks", " \n\t", std::nullopt},
        {"101 characters", QByteArray(101, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("config/user_id_sentry.txt"), c.content);
        const QString id = getSentryUserId();
        if (c.kept) {
            EXPECT_EQ(id, *c.kept);
            // A usable id is trimmed only for the caller; the file keeps its blanks and line
            // break.
            EXPECT_EQ(readUserIdFile(), c.content);
        } else {
            EXPECT_TRUE(version8Uuid.match(id).hasMatch()) << id.toStdString();
            // An unusable id is replaced in the file too, so the next call finds the new one and
            // the user keeps it.
            EXPECT_EQ(readUserIdFile(), id.toUtf8());
            EXPECT_EQ(getSentryUserId(), id);
        }
    }
}

TEST_F(CrashReportingTest, UnreadableAndUnwritableUserIdFileStillGivesAnIdForThisRun) {
    // A folder where the file should be can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(userIdFile()));
    const QString id = getSentryUserId();
    EXPECT_TRUE(version8Uuid.match(id).hasMatch()) << id.toStdString();
    // Reading and writing fail separately and each leaves its own line, yet the caller still gets
    // an id.
    EXPECT_TRUE(logger->has(LogLevel::error, QStringLiteral("Error reading user ID from file.")));
    EXPECT_TRUE(logger->has(LogLevel::warning, QStringLiteral("Error setting user ID.")));
    EXPECT_TRUE(QFileInfo(userIdFile()).isDir());
}

TEST_F(CrashReportingTest, TheSameErrorGoesOutAtMostOnceInTenMinutes) {
    CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function());

    EXPECT_TRUE(filter.beforeSend(eventWithMessage(QStringLiteral("Mod folder vanished"))));
    // The steps add up to 4:00, 9:59 and 11:00 after the first event. The last one goes out
    // although the same message was held back only 61 seconds before, so a suppressed event does
    // not start the ten minutes anew.
    clock.advance(std::chrono::minutes(4));
    EXPECT_FALSE(filter.beforeSend(eventWithMessage(QStringLiteral("Mod folder vanished"))));
    EXPECT_TRUE(logger->has(LogLevel::debug, QStringLiteral("Suppressing error message already sent in the last 10 "
                                                            "mins: Mod folder vanished")));
    // Another message is not held back by the first.
    EXPECT_TRUE(filter.beforeSend(eventWithMessage(QStringLiteral("Another failure"))));

    // 9 minutes 59 seconds after the first: still within the ten minutes.
    clock.advance(std::chrono::seconds(5 * 60 + 59));
    EXPECT_FALSE(filter.beforeSend(eventWithMessage(QStringLiteral("Mod folder vanished"))));
    // Eleven minutes after the first it goes out again.
    clock.advance(std::chrono::seconds(61));
    EXPECT_TRUE(filter.beforeSend(eventWithMessage(QStringLiteral("Mod folder vanished"))));

    // Without a message, the first exception's text is what counts.
    EXPECT_TRUE(filter.beforeSend(eventWithException(QStringLiteral("disk full"))));
    EXPECT_FALSE(filter.beforeSend(eventWithException(QStringLiteral("disk full"))));
}

TEST_F(CrashReportingTest, OldEntriesAreForgottenAfterElevenWholeMinutes) {
    CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function());
    ASSERT_TRUE(filter.beforeSend(eventWithMessage(QStringLiteral("old"))));
    // At 11:59 the age of "old" is still eleven whole minutes, so it stays in the map beside
    // "newer". One second later it is twelve, and the next event that is let through finds it
    // gone, leaving "newer" and "newest".
    clock.advance(std::chrono::seconds(11 * 60 + 59));
    ASSERT_TRUE(filter.beforeSend(eventWithMessage(QStringLiteral("newer"))));
    EXPECT_EQ(filter.lastErrorMessagesAndTimestamps().size(), 2u);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(filter.beforeSend(eventWithMessage(QStringLiteral("newest"))));
    EXPECT_EQ(filter.lastErrorMessagesAndTimestamps().count(QStringLiteral("old")), 0u);
    EXPECT_EQ(filter.lastErrorMessagesAndTimestamps().size(), 2u);
}

TEST_F(CrashReportingTest, BugReportsAlwaysGoOutAndLayoutOverflowsNever) {
    CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function());
    // On the first pass nothing has been sent yet, and the later passes lie twenty minutes apart,
    // so the ten-minute limit cannot be what refuses the overflow events. They are refused for
    // their text, in a message as well as in an exception.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(filter.beforeSend(eventWithMessage(QLatin1String(bugReportEventMessage))));
        EXPECT_FALSE(filter.beforeSend(eventWithMessage(QStringLiteral("A RenderFlex overflowed by 12 pixels"))));
        EXPECT_FALSE(filter.beforeSend(eventWithException(QStringLiteral("Column overflowed by 3 pixels"))));
        clock.advance(std::chrono::minutes(20));
    }
}

TEST_F(CrashReportingTest, EventsLoseWhatIdentifiesTheMachine) {
    CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function());
    CrashReportEvent event;
    event.serverName = QStringLiteral("anns-desktop");
    event.platform = QStringLiteral("whatever");
    event.user = CrashReportUser{QStringLiteral("someone"), QStringLiteral("203.0.113.9"), QStringLiteral("Berlin")};
    event.device = CrashReportDevice{QStringLiteral("anns-desktop")};
    event.culture = CrashReportCulture{QStringLiteral("Europe/Berlin"), QStringLiteral("de_DE")};

    // The filter works on a copy and returns it. An empty result would mean that the event must
    // not be sent.
    const std::optional<CrashReportEvent> sent = filter.beforeSend(event);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->serverName, QString());
    EXPECT_EQ(sent->release, Constants::currentVersionText());
    EXPECT_EQ(sent->dist, Constants::currentVersionText());
    // Only the change is checked, not the new value.
    EXPECT_NE(sent->platform, QStringLiteral("whatever"));
    // The whole user is replaced: the id is the one given to the filter, the address is the local
    // one and the place is dropped.
    EXPECT_EQ(sent->user, (CrashReportUser{QStringLiteral("user-1"), QStringLiteral("127.0.0.1"), std::nullopt}));
    EXPECT_EQ(sent->device->name, QStringLiteral("redacted"));
    EXPECT_EQ(sent->culture, (CrashReportCulture{QStringLiteral("redacted"), QStringLiteral("redacted")}));
    // Without a message or an exception there is nothing to rate-limit.
    EXPECT_TRUE(filter.lastErrorMessagesAndTimestamps().empty());
    // The same event goes out twice in a row, because there was no text to remember it by.
    EXPECT_TRUE(filter.beforeSend(event));
}

TEST_F(CrashReportingTest, UserFoldersAreScrubbedFromExceptionsAndFrames) {
    struct Case {
        const char* name;
        QString path;
        QString scrubbed;
    };
    // The two kinds of path get different replacements, <REDACTED> under /home and redacted under
    // C:\Users. Only the user's name is replaced and the rest of the path stays readable. A path
    // outside a user folder comes through unchanged.
    const std::vector<Case> cases = {
        {"linux home", QStringLiteral("/home/ann/.local/share/Halyx/mods/x.json"),
         QStringLiteral("/home/<REDACTED>/.local/share/Halyx/mods/x.json")},
        {"windows user", QStringLiteral(R"(C:\Users\ann\app\main)"), QStringLiteral(R"(C:\Users\redacted\app\main)")},
        {"no user folder", QStringLiteral("/opt/starsector/mods"), QStringLiteral("/opt/starsector/mods")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function());
        // The path is placed in the exception's text and in two frames, so scrubbing only the
        // first frame would fail the test.
        const std::optional<CrashReportEvent> sent = filter.beforeSend(eventWithException(
            QStringLiteral("Cannot open ") + c.path, {{QStringLiteral("readMod"), c.path}, {QStringLiteral("main"), c.path}}));
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->exceptions[0].value, QStringLiteral("Cannot open ") + c.scrubbed);
        EXPECT_EQ(sent->exceptions[0].frames[0], (CrashReportStackFrame{QStringLiteral("readMod"), c.scrubbed}));
        EXPECT_EQ(sent->exceptions[0].frames[1].fileName, c.scrubbed);

        const std::optional<CrashReportLogLine> line = filter.beforeSendLog({LogLevel::warning, c.path});
        ASSERT_TRUE(line);
        EXPECT_EQ(line->body, c.scrubbed);
    }
    CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function());
    // A line without a body has nothing to scrub and passes as it is.
    EXPECT_EQ(filter.beforeSendLog({LogLevel::info, std::nullopt}), (CrashReportLogLine{LogLevel::info, std::nullopt}));
}

TEST_F(CrashReportingTest, AnEventThatCannotBeScrubbedIsDropped) {
    CrashReportEventFilter filter(QStringLiteral("user-1"), clock.function(), &throwingScrubber);
    // A failing scrubber must neither let the raw path through nor throw into the caller: the
    // event is dropped and the failure is logged.
    EXPECT_FALSE(filter.beforeSend(eventWithException(QStringLiteral("Cannot open /home/ann/mods"))));
    ASSERT_TRUE(logger->has(LogLevel::info, QStringLiteral("Error scrubbing sensitive data.")));
    EXPECT_FALSE(filter.beforeSendLog({LogLevel::info, QStringLiteral("/home/ann/mods")}));
    // Nothing to scrub: it goes out.
    EXPECT_TRUE(filter.beforeSend(eventWithMessage(QLatin1String(bugReportEventMessage))));
}

TEST_F(CrashReportingTest, ErrorsAndLogLinesReachTheClientScrubbed) {
    QCoro::waitFor(modifyLoggingSettings(
        [](const LoggingSettings& s) { return s.copyWith({.allowSentryReporting = true, .consoleOnly = true}); }));
    Fimber::setConsoleLogger(logger);
    const auto reporter = startReporter();

    Fimber::i(QStringLiteral("Reading /home/ann/mods"));
    Fimber::d(QStringLiteral("debug lines stay home"));
    // One error reaches the client twice: as an event, with the exception's text as its value and
    // the logged text in extraData, and as a log line with the logged text alone.
    Fimber::e(QStringLiteral("Failed to read /home/ann/mods/x"),
              std::runtime_error(R"(cannot open C:\Users\ann\Saves)"), StackTrace(QStringLiteral("#0 readMod() (libhalyx_core.so+0x1f)")));

    ASSERT_EQ(client->events.size(), 1u);
    const CrashReportEvent& event = client->events[0];
    ASSERT_EQ(event.exceptions.size(), 1);
    EXPECT_EQ(event.exceptions[0].value, QStringLiteral(R"(cannot open C:\Users\redacted\Saves)"));
    // The trace line "#0 readMod() (libhalyx_core.so+0x1f)" is split into function and file; the
    // frame number and the offset are not kept.
    EXPECT_EQ(event.exceptions[0].frames,
              (QList<CrashReportStackFrame>{{QStringLiteral("readMod()"), QStringLiteral("libhalyx_core.so")}}));
    EXPECT_EQ(event.extraData.value(QStringLiteral("message")), QStringLiteral("Failed to read /home/<REDACTED>/mods/x"));
    ASSERT_TRUE(event.user);
    // The event carries the id from the user id file, which configureSentry created while the
    // reporter was being set up.
    EXPECT_EQ(event.user->id, QString::fromUtf8(readUserIdFile()));
    EXPECT_FALSE(event.attachScreenshot);

    // Level and text are enough to compare. The debug line must be missing, while info and error
    // lines arrive in the order they were logged.
    std::vector<std::pair<LogLevel, QString>> lines;
    for (const auto& line : client->logLines) lines.emplace_back(line.level, line.body.value_or(QString()));
    EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, QString>>{
                         {LogLevel::info, QStringLiteral("Reading /home/<REDACTED>/mods")},
                         {LogLevel::error, QStringLiteral("Failed to read /home/<REDACTED>/mods/x")}}));
}

TEST_F(CrashReportingTest, TurningConsentOffAndOnTakesEffectAtOnce) {
    // Changes the setting the way the app does, through modifyLoggingSettings, while the reporter
    // created below lives on. Consent must therefore be looked up for each report and not just at
    // the start.
    const auto allowReports = [this](bool allowed) {
        QCoro::waitFor(modifyLoggingSettings([allowed](const LoggingSettings& s) {
            return s.copyWith({.allowSentryReporting = allowed, .consoleOnly = true});
        }));
        Fimber::setConsoleLogger(logger);
    };
    allowReports(true);
    const auto reporter = startReporter();
    const auto reportEverything = [&reporter](const QString& text) {
        // Its own error text: the same error twice within ten minutes would be held back.
        Fimber::e(text, text);
        Fimber::w(text);
        reporter->reportBug();
        reporter->captureFeedback({QString(), QString(), text});
    };

    // Lists events first, then log lines, then feedback, whatever the order in which they were
    // sent. That is why the "disabled" line stands before "feedback: first".
    const auto sentTexts = [this] {
        QStringList texts;
        for (const auto& event : client->events) {
            texts << (event.message ? *event.message : event.extraData.value(QStringLiteral("message")));
        }
        for (const auto& line : client->logLines) texts << QStringLiteral("log: ") + line.body.value_or(QString());
        for (const auto& feedback : client->feedbacks) texts << QStringLiteral("feedback: ") + feedback.message;
        return texts;
    };

    // One round gives two events, two log lines and one feedback, because the error counts both as
    // an event and as a line. The clock stands still in this test, so the later bug report passes
    // only because such reports are exempt from the ten-minute limit.
    reportEverything(QStringLiteral("first"));
    EXPECT_EQ(sentTexts(), (QStringList{"first", "User clicked Report Bug", "log: first", "log: first",
                                        "feedback: first"}));

    allowReports(false);
    // Nothing of this round may show up, neither now nor after consent returns: reports made
    // without consent are dropped and not saved up.
    reportEverything(QStringLiteral("second"));
    allowReports(true);
    // The line that announces the change is logged while the old setting still holds.
    EXPECT_EQ(sentTexts(), (QStringList{"first", "User clicked Report Bug", "log: first", "log: first",
                                        "log: Crash reporting is disabled.", "feedback: first"}));

    reportEverything(QStringLiteral("third"));
    EXPECT_EQ(sentTexts(), (QStringList{"first", "User clicked Report Bug", "third", "User clicked Report Bug",
                                        "log: first", "log: first", "log: Crash reporting is disabled.",
                                        "log: third", "log: third", "feedback: first", "feedback: third"}));
}

TEST_F(CrashReportingTest, OnlyTheBugReportTakesAScreenshotAndFeedbackNeedsADescription) {
    Fimber::setCrashReportingAllowed(true);
    const auto reporter = startReporter();
    reporter->reportBug();
    Fimber::e(QStringLiteral("an error"), QStringLiteral("boom"));
    ASSERT_EQ(client->events.size(), 2u);
    EXPECT_EQ(client->events[0].message, QLatin1String(bugReportEventMessage));
    EXPECT_TRUE(client->events[0].attachScreenshot);
    // The options allow screenshots in general, so it is the event's own flag that keeps one off
    // an ordinary error.
    EXPECT_FALSE(client->events[1].attachScreenshot);

    // A description of blanks alone counts as missing, even when a name is given.
    reporter->captureFeedback({QStringLiteral("@someone"), QString(), QStringLiteral("  ")});
    reporter->captureFeedback({QString(), QString(), QStringLiteral("The grid froze")});
    ASSERT_EQ(client->feedbacks.size(), 1u);
    EXPECT_EQ(client->feedbacks[0].message, QStringLiteral("The grid froze"));
}

TEST_F(CrashReportingTest, OptionsAndTheBuildsEmptyServiceAddress) {
    const SentryOptions options = configureSentry({});
    // Nothing is written into the source: the build names the address, and by default none.
    EXPECT_TRUE(crashReportDsn().isEmpty());
    EXPECT_EQ(options.dsn, crashReportDsn());
    EXPECT_FALSE(options.debug);
    // The version is written out here, so this line has to change together with the build's
    // version.
    EXPECT_EQ(options.release, QStringLiteral("1.7.1-preview05"));
    EXPECT_EQ(options.dist, options.release);
    // A single check for all five: one switch that is on fails it, without telling which.
    EXPECT_FALSE(options.enableNativeBreadcrumbs || options.enableAppLifecycleBreadcrumbs ||
                 options.enableWindowMetricBreadcrumbs || options.enableUserInteractionBreadcrumbs ||
                 options.enableUserInteractionTracing);
    EXPECT_TRUE(options.attachScreenshot);
    EXPECT_FALSE(options.maskAllText || options.maskAllImages);
    EXPECT_TRUE(options.enableLogs);
    EXPECT_FALSE(options.feedback.isEmailRequired);
    EXPECT_FALSE(options.feedback.showCaptureScreenshot);
    // Building the options is enough to create the id file, even though no address is set.
    EXPECT_TRUE(QFile::exists(userIdFile()));

    // Without an address nothing starts, allowed or not; an address alone is not enough either.
    EXPECT_EQ(CrashReporter::start(client, true), nullptr);
    EXPECT_EQ(CrashReporter::start(client, false), nullptr);
    Fimber::setCrashReportingAllowed(true);
    // start() gives no reporter without an address, so this one is built directly. It is plugged
    // in and reporting is allowed, which leaves the empty address as the only thing that keeps it
    // silent.
    CrashReporter withoutAddress(client, options);
    withoutAddress.plugIntoFimber();
    Fimber::e(QStringLiteral("an error"), QStringLiteral("boom"));
    withoutAddress.reportBug();
    EXPECT_TRUE(client->events.empty());
    EXPECT_TRUE(client->logLines.empty());
}

TEST_F(CrashReportingTest, FeedbackFormSpeaksEnglishOrChinese) {
    const FeedbackFormTexts english = feedbackFormTexts(QLocale::English);
    EXPECT_EQ(english.nameLabel, QStringLiteral("Username (not required)"));
    EXPECT_EQ(english.emailLabel, QStringLiteral("Email (definitely not required!)"));
    EXPECT_EQ(english.messageLabel, QStringLiteral("Description"));
    EXPECT_EQ(english.isRequiredLabel, QStringLiteral("(required)"));
    // Only the beginning is compared, so the rest of the text may change without touching this
    // test.
    EXPECT_TRUE(english.messagePlaceholder.startsWith(
        QStringLiteral("Please describe the issue you are experiencing with Halyx.\n\nHalyx is not affiliated")));
    // The name shown is one out of a list, so the test asks for membership and not for a certain
    // name.
    EXPECT_TRUE(feedbackNamePlaceholders().contains(english.namePlaceholder));
    EXPECT_EQ(feedbackNamePlaceholders().size(), 14);
    for (const QString& handle : feedbackNamePlaceholders()) EXPECT_TRUE(handle.startsWith(QLatin1Char('@')));

    const FeedbackFormTexts chinese = feedbackFormTexts(QLocale::Chinese);
    EXPECT_EQ(chinese.nameLabel, QStringLiteral("用户名（选填）"));
    EXPECT_EQ(chinese.emailLabel, QStringLiteral("邮箱（真的不必填！）"));
    EXPECT_EQ(chinese.messageLabel, QStringLiteral("问题描述"));
    EXPECT_EQ(chinese.isRequiredLabel, QStringLiteral("（必填）"));
    EXPECT_TRUE(chinese.messagePlaceholder.startsWith(QStringLiteral("请描述你在使用 Halyx 时遇到的问题。\n\nHalyx 与")));
    // The sample address is the one text checked here that both languages share.
    EXPECT_EQ(chinese.emailPlaceholder, english.emailPlaceholder);
}
