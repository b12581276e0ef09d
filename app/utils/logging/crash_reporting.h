#pragma once

#include "utils/logging.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// Crash reports: errors, log lines and the user's bug reports for the Sentry service. Only
// the set-up is ours (options, user id, the filter that drops, rate-limits and scrubs
// events); delivery belongs to a CrashReportClient. Reporting runs only when the user allows
// it and the build names a service address (empty by default, which turns it off).
// Everything here runs on the main thread, where Fimber hands over its errors.

inline constexpr auto sentryUserIdFileName = "user_id_sentry.txt";
// The event of the user's bug-report button; the filter never holds it back.
inline constexpr auto bugReportEventMessage = "User clicked Report Bug";

// The service address the build was given (decoded from its base64 form); empty when none.
QString crashReportDsn();

struct CrashReportStackFrame {
    QString function;
    QString fileName;
    bool operator==(const CrashReportStackFrame&) const = default;
};

struct CrashReportException {
    QString type;
    QString value;
    QList<CrashReportStackFrame> frames;
    bool operator==(const CrashReportException&) const = default;
};

struct CrashReportUser {
    QString id;
    std::optional<QString> ipAddress;
    std::optional<QString> geoLocation;
    bool operator==(const CrashReportUser&) const = default;
};

struct CrashReportDevice {
    QString name;
    bool operator==(const CrashReportDevice&) const = default;
};

struct CrashReportCulture {
    QString timezone;
    QString locale;
    bool operator==(const CrashReportCulture&) const = default;
};

struct CrashReportEvent {
    std::optional<QString> message;
    QList<CrashReportException> exceptions;
    QString serverName;
    QString release;
    QString dist;
    QString platform;
    std::optional<CrashReportUser> user;
    std::optional<CrashReportDevice> device;
    std::optional<CrashReportCulture> culture;
    // The "extra-data" context.
    QMap<QString, QString> extraData;
    // Whether the client should take a screenshot for this event.
    bool attachScreenshot = false;
    bool operator==(const CrashReportEvent&) const = default;
};

// One line of the structured log channel.
struct CrashReportLogLine {
    LogLevel level = LogLevel::info;
    std::optional<QString> body;
    bool operator==(const CrashReportLogLine&) const = default;
};

// What the user typed into the feedback form.
struct CrashReportFeedback {
    QString name;
    QString email;
    QString message;
    bool operator==(const CrashReportFeedback&) const = default;
};

struct FeedbackFormTexts {
    QString nameLabel;
    QString namePlaceholder;
    QString emailLabel;
    QString emailPlaceholder;
    QString messageLabel;
    QString isRequiredLabel;
    QString messagePlaceholder;
    bool isEmailRequired = false;
    bool showCaptureScreenshot = true;
};

// The feedback form's texts, in Chinese for Chinese and in English otherwise; the name
// placeholder is picked anew on each call.
FeedbackFormTexts feedbackFormTexts(QLocale::Language language);
// The made-up handles the name field suggests.
const QStringList& feedbackNamePlaceholders();

// The client's options. The defaults are the client's own; configureSentry sets ours.
struct SentryOptions {
    QString dsn;
    bool debug = true;
    QString release;
    QString dist;
    bool enableNativeBreadcrumbs = true;
    bool enableAppLifecycleBreadcrumbs = true;
    bool enableWindowMetricBreadcrumbs = true;
    bool enableUserInteractionBreadcrumbs = true;
    bool enableUserInteractionTracing = true;
    bool attachScreenshot = false;
    bool maskAllText = true;
    bool maskAllImages = true;
    bool enableLogs = false;
    // Each returns what to send; none drops it.
    std::function<std::optional<CrashReportEvent>(CrashReportEvent)> beforeSend;
    std::function<std::optional<CrashReportLogLine>(CrashReportLogLine)> beforeSendLog;
    std::function<bool(const CrashReportEvent&)> beforeScreenshot;
    FeedbackFormTexts feedback;
};

// Delivers what the reporter lets through to the crash-report service.
class CrashReportClient {
public:
    virtual ~CrashReportClient() = default;
    virtual void sendEvent(const CrashReportEvent& event) = 0;
    virtual void sendLogLine(const CrashReportLogLine& line) = 0;
    virtual void sendFeedback(const CrashReportFeedback& feedback) = 0;
};

// The user id of this installation, kept in "user_id_sentry.txt" in the configuration
// folder: the file's trimmed text when it has 1 to 100 characters, else a new random UUID
// that replaces it. A file that cannot be written still gives an id, for this run only.
QString getSentryUserId();

// Drops, rate-limits and scrubs events before they leave the machine.
class CrashReportEventFilter {
public:
    using Clock = std::function<QDateTime()>;
    using PathScrubber = std::function<QString(const QString&)>;
    // The same error goes out at most once in this many minutes.
    static constexpr int suppressionMinutes = 10;

    // `clock` gives the local time (the system clock when empty); `scrubPath` removes user
    // folders from texts (Fimber::scrubPath when empty).
    explicit CrashReportEventFilter(QString userId, Clock clock = {}, PathScrubber scrubPath = {});

    // The event to send, or none when it is dropped. An event whose paths cannot be scrubbed
    // is dropped rather than sent as it is.
    std::optional<CrashReportEvent> beforeSend(CrashReportEvent event);
    // The line with its body scrubbed, or none when scrubbing fails.
    std::optional<CrashReportLogLine> beforeSendLog(CrashReportLogLine line) const;

    const QString& userId() const { return userId_; }
    // The message of each error let through, with the local time it last went out.
    const std::map<QString, QDateTime>& lastErrorMessagesAndTimestamps() const { return lastSent_; }

private:
    QString userId_;
    Clock clock_;
    PathScrubber scrubPath_;
    std::map<QString, QDateTime> lastSent_;
};

// Fills in our options over the client's: service address, release, what is collected
// automatically, screenshots, the log channel, the feedback form, and an event filter that
// keeps the user id (read here) for the whole run.
SentryOptions configureSentry(SentryOptions options, CrashReportEventFilter::Clock clock = {},
                              CrashReportEventFilter::PathScrubber scrubPath = {});

// The running crash reporting: receives Fimber's errors and log lines, and the user's bug
// reports, and passes what the options let through to the client. Nothing at all is sent
// while the user does not allow crash reports (Fimber's flag, which follows the setting)
// or when there is no service address.
class CrashReporter final : public CrashReportHook {
public:
    CrashReporter(std::shared_ptr<CrashReportClient> client, SentryOptions options);
    // Unplugs itself from Fimber when it was plugged in.
    ~CrashReporter() override;
    Q_DISABLE_COPY_MOVE(CrashReporter)

    // Starts crash reporting for this run and plugs it into Fimber, when the user allows it
    // and the build has a service address; none otherwise. Throws when configureSentry fails.
    static std::unique_ptr<CrashReporter> start(std::shared_ptr<CrashReportClient> client,
                                                bool allowCrashReporting);
    // Makes this reporter the one Fimber hands its errors and log lines to.
    void plugIntoFimber();

    void captureException(const LoggedError& error, const std::optional<StackTrace>& stackTrace,
                          const QString& message) override;
    void addBreadcrumb(LogLevel level, const QString& message) override;
    // The user's bug-report button.
    void reportBug();
    // The feedback form; a report without a description is not sent.
    void captureFeedback(const CrashReportFeedback& feedback);

    const SentryOptions& options() const { return options_; }

private:
    bool maySend() const;
    void send(CrashReportEvent event);

    std::shared_ptr<CrashReportClient> client_;
    SentryOptions options_;
    bool plugged_ = false;
};
