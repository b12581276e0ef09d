/*
 * Fetches the changelog text over HTTP and cuts it for display. build and refresh both go through
 * fetchChangelog, which races the requests against a time limit; the requests ask the release list
 * for a branch, then read the Markdown file of that branch, and fall back to "main" when either
 * step fails. The coroutines share the race and the abort handle by shared_ptr, so a fetch that
 * outlives its time limit still has valid objects to write to. The functions at the end work on
 * the text alone and need no notifier.
 */
#include "halyx/changelog/changelog_notifier.h"

#include "halyx/state/http_client_provider.h"
#include "utils/logging.h"
#include "utils/net/http_client.h"
#include "utils/string_utils.h"

#include <QRegularExpression>
#include <QTimer>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcorotimer.h>

// The repository and the hosts; a build may name others.
#ifndef HALYX_SOURCE_REPOSITORY_OWNER
#define HALYX_SOURCE_REPOSITORY_OWNER "halyx-app"
#endif
#ifndef HALYX_SOURCE_REPOSITORY_NAME
#define HALYX_SOURCE_REPOSITORY_NAME "halyx"
#endif
#ifndef HALYX_GITHUB_API_BASE_URL
#define HALYX_GITHUB_API_BASE_URL "https://api.github.com"
#endif
#ifndef HALYX_GITHUB_RAW_BASE_URL
#define HALYX_GITHUB_RAW_BASE_URL "https://raw.githubusercontent.com"
#endif

namespace {

const QString mainBranch = QStringLiteral("main");

}  // namespace

// The macros must be string literals, since they are joined with their neighbours at compile time.
// With the defaults the release path ends in "/repos/halyx-app/halyx/releases". The raw base ends
// with a slash because changelogUrlForBranch appends the branch directly. The time limit is not
// named here and so keeps its default of 30 seconds.
ChangelogSource ChangelogSource::fromBuild() {
    const QString repository = QStringLiteral(HALYX_SOURCE_REPOSITORY_OWNER "/" HALYX_SOURCE_REPOSITORY_NAME);
    return {QStringLiteral(HALYX_GITHUB_API_BASE_URL "/repos/") + repository + QStringLiteral("/releases"),
            QStringLiteral(HALYX_GITHUB_RAW_BASE_URL "/") + repository + QLatin1Char('/')};
}

QString ChangelogSource::changelogUrlForBranch(const QString& branch) const {
    // Slashes stay as they are, so "release/1.2" gives a path ending in
    // "/release/1.2/changelog.md".
    return rawBaseUrl + QString::fromLatin1(QUrl::toPercentEncoding(branch, "/")) + QStringLiteral("/changelog.md");
}

const StateProvider<ChangelogSource> changelogSourceProvider(QStringLiteral("changelogSourceProvider"),
                                                             ChangelogSource::fromBuild());

// The pattern alone would let "../x" and "/x" through, as dots and slashes are allowed characters;
// the two further tests refuse them.
bool isPlainBranchName(const QString& branch) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/-]+$"));
    return plain.match(branch).hasMatch() && !branch.startsWith(QLatin1Char('/')) &&
           !branch.contains(QStringLiteral(".."));
}

std::optional<QString> changelogBranchFromReleases(const Json& releases) {
    if (!releases.is_array()) throw HalyxException(QStringLiteral("The release list is not a list."));
    // Has to come before front(), which must not be called on an empty array. With no branch
    // returned, fetchChangelogFrom goes straight to its last step, which reads "main".
    if (releases.empty()) return std::nullopt;
    const Json& first = releases.front();
    if (!first.is_object()) return mainBranch;
    const auto found = first.find("target_commitish");
    if (found == first.end() || !found->is_string()) return mainBranch;
    const QString branch = QString::fromStdString(found->get<std::string>());
    return isPlainBranchName(branch) ? branch : mainBranch;
}

QCoro::Task<QString> ChangelogNotifier::build(Ref&) {
    auto fetching = fetchChangelog();
    QString text = co_await fetching;
    co_return text;
}

QCoro::Task<> ChangelogNotifier::refresh() {
    const ProviderComputationHold hold = container().holdWhileRunning();
    const LifetimeToken alive = lifetimeToken();
    // The loading state carries the previous text along, if there was one, so listeners can still
    // reach it during the fetch.
    setState(AsyncValue<QString>::loading(state().hasValue() ? std::optional<QString>(*state().valueOrNull())
                                                             : std::nullopt));
    std::optional<QString> text;
    std::exception_ptr failure;
    try {
        auto fetching = fetchChangelog();
        text = co_await fetching;
    } catch (...) {
        // Kept for after the catch block, where it becomes the error state; callers that drop the
        // task still see the failure that way.
        failure = std::current_exception();
    }
    // The notifier may have ended during the await; from here on its state may be set only if the
    // token is still alive.
    if (alive.expired()) co_return;
    if (failure) {
        setState(AsyncValue<QString>::error(failure));
    } else {
        setData(*text);
    }
}

namespace {

QCoro::Task<QString> fetchMarkdownFromUrl(std::shared_ptr<HalyxHttpClient> client, QString url,
                                          std::shared_ptr<HttpAbortHandle> abort) {
    HttpGetOptions options;
    options.abortHandle = abort;
    auto getting = client->get(url, options);
    const HalyxHttpResponse response = co_await getting;
    if (response.statusCode != 200) throw HalyxException(QStringLiteral("Failed to load Markdown content"));
    if (response.isText()) co_return response.text();
    // A body that was parsed as JSON is turned back into text rather than refused.
    if (response.isJson()) co_return QString::fromStdString(response.json().dump());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString is what runs the decoder, so hasError() has a meaning only after this
    // line. Being stateless, the decoder counts a character cut off at the end as an error instead
    // of waiting for more bytes.
    QString text = decoder.decode(response.bytes());
    if (decoder.hasError()) throw HalyxException(QStringLiteral("The changelog is not valid UTF-8."));
    co_return text;
}

// Takes what it needs by value: after a time-out it may go on for a while without the notifier.
QCoro::Task<QString> fetchChangelogFrom(ChangelogSource source, std::shared_ptr<HalyxHttpClient> client,
                                        std::shared_ptr<HttpAbortHandle> abort) {
    std::optional<QString> found;
    try {
        HttpGetOptions options;
        options.abortHandle = abort;
        auto listing = client->get(source.releasesUrl, options);
        const HalyxHttpResponse response = co_await listing;
        // Any other status leaves `found` empty and leads to "main" without a log entry; only
        // exceptions are logged below.
        if (response.statusCode == 200) {
            Json releases;
            if (response.isJson()) {
                releases = response.json();
            } else if (response.isText()) {
                releases = Json::parse(response.text().toStdString());
            } else {
                throw HalyxException(QStringLiteral("The release list is not text."));
            }
            if (const std::optional<QString> branch = changelogBranchFromReleases(releases)) {
                auto reading = fetchMarkdownFromUrl(client, source.changelogUrlForBranch(*branch), abort);
                found = co_await reading;
            }
        }
    } catch (...) {
        // After the time limit nobody waits for the text, so an aborted fetch ends here instead of
        // sending another request for "main".
        if (abort->isAborted()) throw;
        Fimber::i(QStringLiteral("Failed to resolve changelog branch from releases API, falling back to main: ") +
                  LoggedError(std::current_exception()).text());
    }
    if (found) co_return *found;
    auto reading = fetchMarkdownFromUrl(client, source.changelogUrlForBranch(mainBranch), abort);
    QString text = co_await reading;
    co_return text;
}

// The outcome of a fetch, or of its time limit, whichever comes first; the timer fires at once
// when the fetch ends.
struct ChangelogRace {
    QTimer timer;
    std::optional<QString> text;
    std::exception_ptr failure;
};

QCoro::Task<> settleChangelogRace(std::shared_ptr<ChangelogRace> race, QCoro::Task<QString> fetching) {
    try {
        race->text = co_await fetching;
    } catch (...) {
        race->failure = std::current_exception();
    }
    // Restarting the timer with 0 replaces the remaining time limit and wakes fetchChangelog on
    // the next pass of the event loop. Both outcomes are stored before this, since the woken side
    // reads them. After a time-out the restart has no one left to wake.
    race->timer.start(0);
}

}  // namespace

// Everything needed after the co_await is held in locals, so the rest of the function does not
// touch the notifier, which may be gone by then.
QCoro::Task<QString> ChangelogNotifier::fetchChangelog() {
    const ChangelogSource source = container().read(changelogSourceProvider);
    const std::shared_ptr<HalyxHttpClient> client = container().read(halyxHttpClient);
    auto abort = std::make_shared<HttpAbortHandle>();
    auto race = std::make_shared<ChangelogRace>();
    race->timer.setSingleShot(true);
    // Must run before the fetch is started: a fetch that ends at once restarts the timer with 0,
    // and a later start would put the full limit back.
    race->timer.start(source.timeLimit);
    auto settling = settleChangelogRace(race, fetchChangelogFrom(source, client, abort));
    Q_UNUSED(settling);
    auto ended = qCoro(race->timer).waitForTimeout();
    co_await ended;
    // The timer's signal looks the same for both endings, so the stored outcome decides: a text or
    // a failure wins, and only when both are missing did the time run out.
    if (race->text) co_return *race->text;
    if (race->failure) std::rethrow_exception(race->failure);
    abort->abort();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(source.timeLimit);
    throw ChangelogTimeoutException(
        QStringLiteral("The changelog did not arrive within %1 seconds.").arg(seconds.count()));
}

const AsyncNotifierProvider<ChangelogNotifier> changelogProvider(QStringLiteral("changelogProvider"));

namespace {

// "# 1.4.0" counts; "# Notes" has no digit and "## 1.4.0" has a second hash, so neither does.
bool isVersionHeader(const QString& line) {
    static const QRegularExpression header(QStringLiteral("^# \\d"));
    return header.match(line.trimmed()).hasMatch();
}

}  // namespace

QString changelogFromVersion(const QString& text, const std::optional<Version>& version) {
    if (!version) return text;
    const QString parts = version->toStringFromParts();
    return skipLinesWhile(text, [&parts](const QString& line) { return !line.contains(parts); });
}

QStringList changelogVersionHeaders(const QString& text) {
    QStringList headers;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // mid(2) removes "# ", so "# 1.4.0" is listed as "1.4.0"; changelogFromHeader puts the
        // same two characters back to find the line again.
        if (isVersionHeader(line)) headers << line.mid(2).trimmed();
    }
    return headers;
}

QString changelogFromHeader(const QString& text, const std::optional<QString>& header) {
    if (!header) return text;
    const QString start = QStringLiteral("# ") + *header;
    return skipLinesWhile(text, [&start](const QString& line) { return !line.startsWith(start); });
}
