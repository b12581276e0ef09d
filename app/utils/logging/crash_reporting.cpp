/*
 * Turns logged errors, log lines and the user's bug reports into Sentry events and decides what
 * may leave the machine. CrashReporter::start builds the options through configureSentry, whose
 * callbacks share one CrashReportEventFilter, and then registers the reporter with Fimber. From
 * there an error runs through captureException, send and the filter's beforeSend to the client;
 * log lines take the shorter way through beforeSendLog, and feedback goes to the client without a
 * filter. The user id is read once while the options are built, and the filter's map of sent
 * errors lives as long as those options.
 */
#include "utils/logging/crash_reporting.h"

#include "l10n/app_localizations.h"
#include "utils/collection_utils.h"
#include "utils/store/atomic_write.h"
#include "utils/constants.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#ifndef HALYX_CRASH_REPORT_DSN_BASE64
#define HALYX_CRASH_REPORT_DSN_BASE64 ""
#endif

namespace {

// Counted in QString's UTF-16 units after trimming: a stored id of 100 is kept, one of 101 is
// replaced.
constexpr int maxUserIdLength = 100;
// Entries older than this many whole minutes are forgotten.
constexpr int forgetAfterMinutes = 11;

// Empty text stands for "no id yet", both for a missing file and for one holding only white space.
// A file that exists but cannot be opened throws instead, so that getSentryUserId can log the
// reason.
QString readUserIdFile(const QString& filePath) {
    QFile file(filePath);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("Cannot read the user ID: ") + file.errorString(), filePath);
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

void writeUserIdFile(const QString& filePath, const QString& userId) {
    const QString folder = QFileInfo(filePath).absolutePath();
    // mkpath also succeeds when the folder is already there, so this fails only when the folder
    // really cannot be made.
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("Cannot create the folder of the user ID"), folder);
    }
    writeFileAtomically(filePath, userId.toUtf8());
}

// A random UUID in the version-8 layout: random bits with the version and variant marks.
QString newVersion8Uuid() {
    QByteArray bytes = QUuid::createUuid().toRfc4122();
    // Byte 6 holds the version in its upper half. createUuid marks it 4, so 0x4A becomes 0x0A
    // after the mask and 0x8A with the new mark; the lower half stays random.
    bytes[6] = static_cast<char>((static_cast<quint8>(bytes[6]) & 0x0F) | 0x80);
    bytes[8] = static_cast<char>((static_cast<quint8>(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

qint64 wholeMinutesBetween(const QDateTime& earlier, const QDateTime& later) {
    // The division cuts off the started minute: 9 min 59 s counts as 9, and 10 min 0 s as 10.
    return earlier.msecsTo(later) / 60'000;
}

// Frames as StackTrace prints them: "#<n> <function> (<module>+0x<offset>)".
QList<CrashReportStackFrame> framesOf(const StackTrace& stack) {
    // The first group is greedy, so the line splits at its last " (" and a function's own
    // parentheses stay with it: "#3 run(int) (/opt/app+0x1a2b)" gives "run(int)" and "/opt/app".
    // Being static, the pattern is compiled only once.
    static const QRegularExpression framePattern(QStringLiteral(R"(^#\d+ (.*) \((.*)\+0x[0-9a-fA-F]+\)$)"));
    QList<CrashReportStackFrame> frames;
    for (const QString& line : stack.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = framePattern.match(line);
        if (match.hasMatch()) {
            frames.append({match.captured(1), match.captured(2)});
        } else {
            frames.append({line, QString()});
        }
    }
    return frames;
}

}  // namespace

QString crashReportDsn() {
    // QByteArrayLiteral needs a quoted literal, so a build that defines the macro must include the
    // quotes. Trimming drops a line break that was encoded along with the address; start and
    // maySend test the result for emptiness.
    return QString::fromUtf8(QByteArray::fromBase64(QByteArrayLiteral(HALYX_CRASH_REPORT_DSN_BASE64))).trimmed();
}

const QStringList& feedbackNamePlaceholders() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList handles = {
        QStringLiteral("@BurnDriveEnjoyer"),     QStringLiteral("@HyperspaceDrifter"),
        QStringLiteral("@SalvageRigCaptain"),    QStringLiteral("@DerelictHunter"),
        QStringLiteral("@TransponderOffPilot"),  QStringLiteral("@SupplyRunner"),
        QStringLiteral("@NebulaMiner"),          QStringLiteral("@CoronalTapDreamer"),
        QStringLiteral("@PortsideMerchant"),     QStringLiteral("@SustainedBurnAddict"),
        QStringLiteral("@AstropolisJanitor"),    QStringLiteral("@FuelScoopFanatic"),
        QStringLiteral("@GravitonBeamPoet"),     QStringLiteral("@CryosleeperKeeper"),
    };
    return handles;
}

FeedbackFormTexts feedbackFormTexts(QLocale::Language language) {
    // The form speaks the language it is given, which need not be the active one.
    const AppLocalizations& set =
        lookupAppLocalizations(QLocale(language == QLocale::Chinese ? QLocale::Chinese : QLocale::English));
    FeedbackFormTexts texts;
    texts.nameLabel = set.text("crashReporting.feedback.nameLabel"_msg);
    texts.namePlaceholder = random(feedbackNamePlaceholders());
    texts.emailLabel = set.text("crashReporting.feedback.emailLabel"_msg);
    texts.emailPlaceholder = QStringLiteral("captain@example.com");
    texts.messageLabel = set.text("crashReporting.feedback.messageLabel"_msg);
    texts.isRequiredLabel = set.text("crashReporting.feedback.required"_msg);
    texts.messagePlaceholder = set.text("crashReporting.feedback.messagePlaceholder"_msg);
    // captureFeedback reads this flag back from the options; while it is false, feedback without
    // an e-mail address is accepted.
    texts.isEmailRequired = false;
    texts.showCaptureScreenshot = false;
    return texts;
}

// Reading and writing have separate try blocks because neither may stop crash reporting from
// starting: a failed read leads to a new id, and a failed write still returns that id. The id
// reaches the file only through this function, so later runs find it again.
QString getSentryUserId() {
    QString filePath;
    QString stored;
    try {
        filePath = QDir(Constants::configDataFolderPath()).filePath(QLatin1String(sentryUserIdFileName));
        stored = readUserIdFile(filePath);
    } catch (const std::exception& error) {
        Fimber::e(QStringLiteral("Error reading user ID from file."), error);
        stored.clear();
    }
    if (!stored.isEmpty() && stored.size() <= maxUserIdLength) return stored;

    const QString userId = newVersion8Uuid();
    try {
        // filePath is still empty when the lookup of the configuration folder threw above. The
        // throw goes to the handler just below, which keeps an empty path away from
        // writeUserIdFile.
        if (filePath.isEmpty()) throw HalyxException(QStringLiteral("The configuration folder is not known."));
        writeUserIdFile(filePath, userId);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error setting user ID."), error);
    }
    return userId;
}

// Empty functions are replaced here, so the other methods can call clock_ and scrubPath_ without a
// check; calling an empty std::function would throw.
CrashReportEventFilter::CrashReportEventFilter(QString userId, Clock clock, PathScrubber scrubPath)
    : userId_(std::move(userId)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      scrubPath_(scrubPath ? std::move(scrubPath) : PathScrubber(&Fimber::scrubPath)) {}

// Works in three steps: drop noise and recent repeats, overwrite the identifying fields, then
// scrub the exceptions. An event with neither a message nor an exception has no key and skips the
// first step.
std::optional<CrashReportEvent> CrashReportEventFilter::beforeSend(CrashReportEvent event) {
    std::optional<QString> key = event.message;
    if (!key && !event.exceptions.isEmpty()) key = event.exceptions.first().value;

    if (key) {
        // A layout that overflowed is noise, not a crash.
        if (key->contains(QStringLiteral(" overflowed by "))) return std::nullopt;

        const QDateTime now = clock_();
        // A bug report is a deliberate click with a fixed message, so two in a row would look like
        // a repeat. With an error, one sent at 12:00:00 is held back at 12:09:59 (9 whole minutes)
        // and goes out again at 12:10:00. A held-back repeat does not renew the time, so a steady
        // error still gets through about every ten minutes.
        if (event.message != QLatin1String(bugReportEventMessage)) {
            const auto last = lastSent_.find(*key);
            if (last != lastSent_.end() && wholeMinutesBetween(last->second, now) < suppressionMinutes) {
                Fimber::d(QStringLiteral("Suppressing error message already sent in the last ") +
                          QString::number(suppressionMinutes) + QStringLiteral(" mins: ") + *key);
                return std::nullopt;
            }
        }
        lastSent_[*key] = now;
        // Keeps the map from growing for the whole run. An entry goes at 12 whole minutes, past
        // the 10 that the check above looks at, so removing it never lets a repeat through early.
        std::erase_if(lastSent_, [&now](const auto& entry) {
            return wholeMinutesBetween(entry.second, now) > forgetAfterMinutes;
        });
    }

    event.serverName = QString();
    event.release = Constants::currentVersionText();
    event.dist = Constants::currentVersionText();
    event.platform = QSysInfo::prettyProductName();
    // The id is filled in only when the event already has a user, which is why CrashReporter::send
    // adds an empty one first.
    if (event.user) {
        event.user->id = userId_;
        event.user->ipAddress = QStringLiteral("127.0.0.1");
        event.user->geoLocation.reset();
    }
    if (event.device) event.device->name = QStringLiteral("redacted");
    if (event.culture) {
        event.culture->timezone = QStringLiteral("redacted");
        event.culture->locale = QStringLiteral("redacted");
    }

    try {
        for (CrashReportException& exception : event.exceptions) {
            // The scrubber may throw halfway through. The event is this function's own copy, so a
            // partly scrubbed one is simply discarded in the handler.
            for (CrashReportStackFrame& frame : exception.frames) frame.fileName = scrubPath_(frame.fileName);
            exception.value = scrubPath_(exception.value);
        }
    } catch (const std::exception& error) {
        // Better no report than one that names the user's folders.
        Fimber::i(QStringLiteral("Error scrubbing sensitive data."), error);
        return std::nullopt;
    }
    return event;
}

std::optional<CrashReportLogLine> CrashReportEventFilter::beforeSendLog(CrashReportLogLine line) const {
    // Without a body there is nothing to scrub, and the line passes unchanged.
    if (!line.body) return line;
    try {
        line.body = scrubPath_(*line.body);
    } catch (const std::exception&) {
        // Dropped without a log line of its own: that line would come straight back here.
        return std::nullopt;
    }
    return line;
}

SentryOptions configureSentry(SentryOptions options, CrashReportEventFilter::Clock clock,
                              CrashReportEventFilter::PathScrubber scrubPath) {
    // Held by shared_ptr because std::function needs copyable callbacks and both of them must
    // reach the same filter. Copies of the options therefore share one rate limit, and the filter
    // lives until the last copy is gone.
    auto filter = std::make_shared<CrashReportEventFilter>(getSentryUserId(), std::move(clock), std::move(scrubPath));

    options.dsn = crashReportDsn();
    options.debug = false;
    options.release = Constants::currentVersionText();
    options.dist = Constants::currentVersionText();
    options.enableNativeBreadcrumbs = false;
    options.enableAppLifecycleBreadcrumbs = false;
    options.enableWindowMetricBreadcrumbs = false;
    options.enableUserInteractionBreadcrumbs = false;
    options.enableUserInteractionTracing = false;
    // Only the general switch: beforeScreenshot below narrows it to bug reports, so ordinary
    // errors carry no screenshot.
    options.attachScreenshot = true;
    options.maskAllText = false;
    options.maskAllImages = false;
    // addBreadcrumb checks this switch before anything else; off, no log line reaches the client.
    options.enableLogs = true;
    options.beforeSend = [filter](CrashReportEvent event) { return filter->beforeSend(std::move(event)); };
    options.beforeSendLog = [filter](CrashReportLogLine line) { return filter->beforeSendLog(std::move(line)); };
    options.beforeScreenshot = [](const CrashReportEvent& event) {
        return event.message == QLatin1String(bugReportEventMessage);
    };
    // Uses the default locale of this moment. The texts, with the placeholder drawn at random,
    // then stay the same for as long as these options are used.
    options.feedback = feedbackFormTexts(QLocale().language());
    return options;
}

CrashReporter::CrashReporter(std::shared_ptr<CrashReportClient> client, SentryOptions options)
    : client_(std::move(client)), options_(std::move(options)) {}

CrashReporter::~CrashReporter() {
    // Fimber was given a plain pointer to this object, so it has to be cleared before the object
    // goes. A reporter that was never plugged in leaves the hook alone.
    if (plugged_) Fimber::setCrashReportHook(nullptr);
}

std::unique_ptr<CrashReporter> CrashReporter::start(std::shared_ptr<CrashReportClient> client,
                                                    bool allowCrashReporting) {
    // Checked before configureSentry, so that no user id file is read or created when reporting is
    // off.
    if (!allowCrashReporting || !client || crashReportDsn().isEmpty()) return nullptr;
    auto reporter = std::make_unique<CrashReporter>(std::move(client), configureSentry({}));
    // The object is on the heap, so the pointer given to Fimber stays right when the unique_ptr is
    // moved. The caller has to keep the result: destroying it unplugs the reporter.
    reporter->plugIntoFimber();
    return reporter;
}

void CrashReporter::plugIntoFimber() {
    Fimber::setCrashReportHook(this);
    plugged_ = true;
}

bool CrashReporter::maySend() const {
    // Read at every send, so that turning reports off stops them at once.
    return client_ && !options_.dsn.isEmpty() && Fimber::isCrashReportingAllowed();
}

void CrashReporter::send(CrashReportEvent event) {
    // Comes before the filter, so an event that may not be sent does not start the ten-minute
    // limit for its error.
    if (!maySend()) return;
    // The user's id is filled in by the filter.
    event.user = CrashReportUser{};
    std::optional<CrashReportEvent> filtered =
        options_.beforeSend ? options_.beforeSend(std::move(event)) : std::optional(std::move(event));
    if (!filtered) return;
    // Decided on the filtered event, which still has its original message, the one thing
    // beforeScreenshot looks at.
    filtered->attachScreenshot =
        options_.attachScreenshot && (!options_.beforeScreenshot || options_.beforeScreenshot(*filtered));
    client_->sendEvent(*filtered);
}

// The event's message stays unset, so the filter uses the error's text as its key; the logged
// message travels as extra data. A call without an error has no key and is not rate-limited.
void CrashReporter::captureException(const LoggedError& error, const std::optional<StackTrace>& stackTrace,
                                     const QString& message) {
    CrashReportEvent event;
    if (error.isPresent()) {
        CrashReportException exception;
        exception.value = error.text();
        if (stackTrace) exception.frames = framesOf(*stackTrace);
        event.exceptions.append(exception);
    }
    event.extraData.insert(QStringLiteral("message"), message);
    send(std::move(event));
}

void CrashReporter::addBreadcrumb(LogLevel level, const QString& message) {
    if (!options_.enableLogs || !maySend()) return;
    CrashReportLogLine line{level, message};
    std::optional<CrashReportLogLine> filtered =
        options_.beforeSendLog ? options_.beforeSendLog(std::move(line)) : std::optional(std::move(line));
    if (filtered) client_->sendLogLine(*filtered);
}

void CrashReporter::reportBug() {
    CrashReportEvent event;
    // The filter and beforeScreenshot both recognise a bug report by this exact constant; another
    // text would be rate-limited and sent without a screenshot.
    event.message = QLatin1String(bugReportEventMessage);
    send(std::move(event));
}

void CrashReporter::captureFeedback(const CrashReportFeedback& feedback) {
    // A message of white space alone counts as empty.
    if (!maySend() || feedback.message.trimmed().isEmpty()) return;
    if (options_.feedback.isEmailRequired && feedback.email.trimmed().isEmpty()) return;
    client_->sendFeedback(feedback);
}
