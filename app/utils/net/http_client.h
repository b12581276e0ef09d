#pragma once

#include "utils/json.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
// A platform client, deleted from the event loop (a reply of it may still be inside a signal).
using NetworkAccessManagerPtr = std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)>;
// Bytes received so far, and the total the response announced (-1 when it announced none).
using HttpProgressCallback = std::function<void(qint64 received, qint64 total)>;

// A request that could not be made or did not complete.
class HttpException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The body stopped sending data for longer than the idle time-out.
class HttpTimeoutException : public HttpException {
public:
    using HttpException::HttpException;
};

// No answer came: the connection was refused, could not be made or broke off (a failure of the
// connection, TLS or protocol, as opposed to an answer with an error status).
class HttpConnectionException : public HttpException {
public:
    using HttpException::HttpException;
};

// The server answered, but not with a success status where one was required.
class HttpStatusException : public HttpException {
public:
    HttpStatusException(const QString& message, int statusCode) : HttpException(message), statusCode_(statusCode) {}
    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

// The two user settings the shared client is made from.
struct HttpClientSettings {
    int maxHttpRequestsAtOnce = 20;
    // Accept servers whose certificate fails verification; the user's explicit choice.
    bool allowInsecureConnections = false;
    bool operator==(const HttpClientSettings&) const = default;
};

// Waits of the client; fixed in the program, shorter in tests.
struct HttpClientTimings {
    // A body that sends nothing for this long fails the attempt.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // After a failed attempt n the next one starts n times this later.
    std::chrono::milliseconds retryDelayUnit = std::chrono::seconds(2);
};

// Headers set on every request of a client (before the caller's own).
struct ApiClientConfig {
    HttpHeaders defaultHeaders;
};

// What the platform client reports beyond status, headers and body.
struct HttpRawResponse {
    QUrl requestedUrl;
    // Where the body finally came from, after the redirects that were followed.
    QUrl url;
    QList<QUrl> redirects;
    QString reasonPhrase;
    // A redirect status with a location that was not followed.
    bool isRedirect = false;
};

struct HalyxHttpResponse {
    // Parsed JSON for "application/json", UTF-8 text for "text/...", otherwise the raw bytes.
    std::variant<Json, QString, QByteArray> data;
    int statusCode = 0;
    HttpHeaders headers;
    HttpRawResponse rawResponse;

    bool isJson() const { return std::holds_alternative<Json>(data); }
    bool isText() const { return std::holds_alternative<QString>(data); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(data); }
    const Json& json() const { return std::get<Json>(data); }
    const QString& text() const { return std::get<QString>(data); }
    const QByteArray& bytes() const { return std::get<QByteArray>(data); }
    // The first value of a header, by name in any letter case; none when absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// A redirect to an address that is not http or https (or from https down to http): never
// followed, and not worth a second attempt.
class HttpRedirectRefusedException : public HttpException {
public:
    using HttpException::HttpException;
};

// More redirects than the client follows within one request: the address redirects in a loop
// (or a chain too long to be anything else). Not worth a second attempt.
class HttpRedirectLoopException : public HttpException {
public:
    using HttpException::HttpException;
};

// The connection closed before the body was as long as its Content-Length said.
class HttpIncompleteBodyException : public HttpException {
public:
    HttpIncompleteBodyException(const QString& message, qint64 received, qint64 expected)
        : HttpException(message), received_(received), expected_(expected) {}
    qint64 received() const { return received_; }
    qint64 expected() const { return expected_; }

private:
    qint64 received_;
    qint64 expected_;
};

// Every attempt of a request failed; the last attempt's own error says why.
class HttpAttemptsFailedException : public HttpException {
public:
    HttpAttemptsFailedException(const QString& message, int attempts, std::exception_ptr lastAttemptError)
        : HttpException(message), attempts_(attempts), lastAttemptError_(std::move(lastAttemptError)) {}
    int attempts() const { return attempts_; }
    const std::exception_ptr& lastAttemptError() const { return lastAttemptError_; }

private:
    int attempts_;
    std::exception_ptr lastAttemptError_;
};

// Whether a request failed because its server did not answer at all: every attempt was refused,
// could not connect or timed out. The next request to that server would most likely fare the same.
bool isServerNotAnswering(const std::exception_ptr& error);

// Lets the owner of a request end it early (a cancelled download): a request that is waiting
// never starts, a running one is aborted, and neither is tried again. Ends in
// HttpAbortedException.
class HttpAbortHandle {
public:
    void abort();
    bool isAborted() const { return aborted_; }

private:
    friend class HalyxHttpClient;
    bool aborted_ = false;
    std::function<void()> abortRunning_;
};

class HttpAbortedException : public HttpException {
public:
    using HttpException::HttpException;
};

// Where a body goes instead of memory. `onHead` runs at the start of every attempt, once
// status and headers are known (a retry starts the body over); `onPiece` gets the body.
struct HttpBodySink {
    std::function<void(const HalyxHttpResponse& head)> onHead = nullptr;
    std::function<void(const QByteArray& piece)> onPiece = nullptr;
};

struct HttpGetOptions {
    // None takes the client's default.
    std::optional<bool> allowSelfSignedCertificates = std::nullopt;
    std::optional<QMap<QString, QString>> headers = std::nullopt;
    HttpProgressCallback onProgress = nullptr;
    // When set, the body is streamed to it and the response's data stays empty bytes.
    std::optional<HttpBodySink> bodySink = std::nullopt;
    // Asked once the head is in: true ends the request there, before its body (the response
    // then has status and headers, and empty bytes as data).
    std::function<bool(const HalyxHttpResponse& head)> stopBeforeBody = nullptr;
    std::shared_ptr<HttpAbortHandle> abortHandle = nullptr;
};

// The one shared client for web resources (version files, changelogs, catalog pages).
// Requests wait in a first-in, first-out queue and at most `maxConcurrentRequests` run at
// once; each is tried twice (a redirect loop or a refused redirect once); a body that stops
// sending fails its attempt, and so does one that ends before its Content-Length. Lives on the main
// thread. Requests already queued keep the client alive until they end.
class HalyxHttpClient final : public std::enable_shared_from_this<HalyxHttpClient> {
    struct Token {};

public:
    // Redirects followed within one request; one more fails it with HttpRedirectLoopException.
    static constexpr int maxRedirects = 10;

    static std::shared_ptr<HalyxHttpClient> create(const HttpClientSettings& settings,
                                                   HttpClientTimings timings = {}, ApiClientConfig config = {});
    HalyxHttpClient(Token, const HttpClientSettings& settings, HttpClientTimings timings, ApiClientConfig config);
    ~HalyxHttpClient();
    HalyxHttpClient(const HalyxHttpClient&) = delete;
    HalyxHttpClient& operator=(const HalyxHttpClient&) = delete;

    // A GET of `url`. Fails when the address cannot be used, with HttpRedirectLoopException
    // after more than `maxRedirects` redirects (at once, without a second attempt), or with
    // HttpAttemptsFailedException ("Request failed after 2 attempts", carrying the last
    // attempt's error) when both attempts failed. Any status code comes back as a response.
    QCoro::Task<HalyxHttpResponse> get(QString url, HttpGetOptions options = {});
    // A HEAD request, through the same queue and retries.
    QCoro::Task<HalyxHttpResponse> head(QString url, HttpGetOptions options = {});

    int maxConcurrentRequests() const { return maxConcurrentRequests_; }
    bool allowSelfSignedCertificates() const { return allowSelfSignedCertificates_; }
    const ApiClientConfig& config() const { return config_; }
    const HttpClientTimings& timings() const { return timings_; }
    int runningRequests() const { return running_; }
    int waitingRequests() const { return static_cast<int>(waiting_.size()); }

private:
    class SlotAwaiter;
    class SlotGuard;
    QCoro::Task<HalyxHttpResponse> send(QByteArray method, QString url, HttpGetOptions options);
    QCoro::Task<HalyxHttpResponse> performGet(QByteArray method, QString url, HttpGetOptions options);
    QCoro::Task<HalyxHttpResponse> retry(QByteArray method, QUrl url, bool permissive, HttpGetOptions options);
    QCoro::Task<HalyxHttpResponse> createRequest(QByteArray method, QUrl url, bool permissive,
                                                 HttpGetOptions options);
    void releaseSlot();

    int maxConcurrentRequests_;
    bool allowSelfSignedCertificates_;
    HttpClientTimings timings_;
    ApiClientConfig config_;
    NetworkAccessManagerPtr strictClient_;
    NetworkAccessManagerPtr permissiveClient_;
    int running_ = 0;
    std::deque<std::coroutine_handle<>> waiting_;
};

// What to do with a reply while it arrives. The head handler runs once, before the first
// piece of the body; a handler that throws ends the reply with that error.
struct HttpReplyHandlers {
    std::function<void(QNetworkReply& reply)> onHead = nullptr;
    std::function<void(const QByteArray& piece)> onPiece = nullptr;
    std::function<void(const QUrl& location)> onRedirect = nullptr;
    // Zero waits for ever.
    std::chrono::milliseconds idleTimeout{0};
};

// Follows a reply from its sending to its end. Fails with HttpTimeoutException when nothing
// arrives for the idle time-out (the reply is then aborted), or with HttpException when the
// connection, TLS or protocol failed. An error status is not a failure here. Does not own
// the reply.
QCoro::Task<void> streamReply(QNetworkReply* reply, HttpReplyHandlers handlers);

// Collects a reply's body, calling onProgress after each piece; fails when no data arrives
// for `idleTimeout`.
QCoro::Task<QByteArray> readStreamWithIdleTimeout(QNetworkReply* reply, HttpProgressCallback onProgress,
                                                  std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));

// One GET through a plain client: the platform's defaults, certificates always checked, no
// queue, no second attempt, no idle time-out. Any status comes back.
struct PlainHttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    // The headers the request was sent with.
    HttpHeaders requestHeaders;
    // The body as text: by the announced character set, else UTF-8.
    QString bodyText() const;
};
QCoro::Task<PlainHttpResponse> plainHttpGet(QString url, HttpHeaders headers);
// Loads the TLS library on a worker thread, so that the first request, made from the UI thread,
// does not load it there. Once per process; later calls do nothing.
void loadTlsInBackground();
// Ends once the TLS library is loaded, starting the load if nothing has: the requests wait for
// it without blocking their thread.
QCoro::Task<void> tlsLoaded();
// A plain client of the kind plainHttpGet uses: redirects followed as long as they stay as
// safe, certificates checked.
NetworkAccessManagerPtr makePlainNetworkAccessManager();

// Checks that `url` is an absolute http or https address with a host; throws HttpException
// ("Invalid URL: ...") otherwise.
QUrl parseWebAddress(const QString& url);

// Header lines for logs, one "name: value" per line; credentials and cookies are redacted.
QString headersForLog(const HttpHeaders& headers);
// A web address as it may be logged: without user info, query and fragment.
QString addressForLog(const QString& address);
// A response body for logs, cut after `maxCharacters`.
QString bodyForLog(const QString& body, qsizetype maxCharacters = 2000);
// A duration as hours, minutes, seconds and microseconds: 0:00:30.000000.
QString formatDurationForLog(std::chrono::microseconds duration);
// The MIME type of a Content-Type value, lower case, without parameters.
QString mimeTypeOf(const QByteArray& contentType);
