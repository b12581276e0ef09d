/*
 * Sends GET and HEAD requests through Qt as coroutines and turns replies into responses or
 * exceptions. In HalyxHttpClient a request passes from send, which waits for a free slot, to
 * performGet, which checks the address, to retry and then createRequest, which sends one request
 * per redirect hop. plainHttpGet is the short way, with neither queue nor retry. Both wait for the
 * TLS libraries and then use streamReply, where a ReplyStream turns the reply's signals into one
 * result. Requests of a client share its running_ count and waiting_ queue, and those that waited
 * resume on the application object's thread.
 */
#include "utils/net/http_client.h"

#include "utils/constants.h"
#include "utils/background_pool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

void deleteManagerLater(QNetworkAccessManager* manager) {
    // A manager may go while one of its replies is still inside a signal.
    if (manager != nullptr) manager->deleteLater();
}

// Deletion waits for the event loop, because the owner may let go of a reply that is still
// emitting a signal.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply != nullptr) reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// An error of the connection itself rather than an answer with an error status: Qt also
// reports 404 or 500 as reply errors, and those are answers.
bool isTransportFailure(QNetworkReply& reply) {
    // Qt numbers connection and proxy errors below 200 and answers with an error status above. A
    // 404 is error 203 with a status, so it is an answer; a connection closed by the host in
    // mid-body is error 2, so it is a failure although a status came.
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) return false;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return true;
    return static_cast<int>(error) < 200 || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

// Reads back what was set on the request, so the result leaves out headers that Qt adds when
// sending.
HttpHeaders requestHeadersOf(const QNetworkRequest& request) {
    HttpHeaders headers;
    for (const QByteArray& name : request.rawHeaderList()) headers.append({name, request.rawHeader(name)});
    return headers;
}

// Follows one reply: hands its head and pieces to the handlers, restarts the idle timer on
// every sign of life, and settles once, with or without an error. Later events of the reply
// change nothing. The waiting coroutine is resumed from the event loop, never from inside a
// signal of the reply.
class ReplyStream {
public:
    // The reply is borrowed: it must outlive this object.
    ReplyStream(QNetworkReply* reply, HttpReplyHandlers handlers) : reply_(reply), handlers_(std::move(handlers)) {
        timer_.setSingleShot(true);
    }
    ~ReplyStream() { disconnectAll(); }
    ReplyStream(const ReplyStream&) = delete;
    ReplyStream& operator=(const ReplyStream&) = delete;

    // Connects first and looks at the reply's state afterwards. A reply that finished or received
    // data before this call may not signal again, and the waiting coroutine would then hang.
    void start() {
        connections_.append(QObject::connect(reply_, &QNetworkReply::readyRead, &timer_, [this] { onReadyRead(); }));
        connections_.append(
            QObject::connect(reply_, &QNetworkReply::metaDataChanged, &timer_, [this] { restartTimer(); }));
        connections_.append(
            QObject::connect(reply_, &QNetworkReply::redirected, &timer_, [this](const QUrl& location) {
                if (settled_) return;
                restartTimer();
                // An exception must not leave a slot and enter Qt's event loop, so each handler's
                // exception becomes the stream's error.
                try {
                    if (handlers_.onRedirect) handlers_.onRedirect(location);
                } catch (...) {
                    fail(std::current_exception());
                }
            }));
        connections_.append(QObject::connect(reply_, &QNetworkReply::finished, &timer_, [this] { onFinished(); }));
        connections_.append(QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { onTimeout(); }));
        restartTimer();
        if (reply_->isFinished()) {
            onFinished();
        } else if (reply_->bytesAvailable() > 0) {
            onReadyRead();
        }
    }

    // Null once settled means that an answer came, whatever its status.
    std::exception_ptr error() const { return error_; }

    // Lets one coroutine wait for the end; a second would overwrite the first one's handle. If
    // start already settled the stream, there is no suspension at all. Errors are not thrown here:
    // streamReply reads them from error().
    class Awaiter {
    public:
        explicit Awaiter(ReplyStream& stream) : stream_(stream) {}
        bool await_ready() const noexcept { return stream_.settled_; }
        void await_suspend(std::coroutine_handle<> waiter) { stream_.waiter_ = waiter; }
        void await_resume() const noexcept {}

    private:
        ReplyStream& stream_;
    };

private:
    // An idleTimeout of zero or less sets no limit. Each start replaces the running countdown, so
    // the limit is on silence and not on the whole transfer.
    void restartTimer() {
        if (!settled_ && handlers_.idleTimeout.count() > 0) timer_.start(handlers_.idleTimeout);
    }

    void ensureHead() {
        if (headSeen_) return;
        // Set before the call, so that a handler that throws is not called a second time.
        headSeen_ = true;
        if (handlers_.onHead) handlers_.onHead(*reply_);
    }

    // Takes whatever has arrived and hands over the head before the first piece. An empty read
    // does nothing, so a reply without a body gets its head from onFinished.
    void consume() {
        const QByteArray piece = reply_->readAll();
        if (piece.isEmpty()) return;
        received_ += piece.size();
        ensureHead();
        if (handlers_.onPiece) handlers_.onPiece(piece);
    }

    void onReadyRead() {
        if (settled_) return;
        restartTimer();
        try {
            consume();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The order matters: connection failures first, then the head for answers without a body, then
    // bytes not yet read, and only then the length check, which needs the full count. With 1000
    // bytes stated and 600 received, 600 < 1000 ends in an error; more bytes than stated are
    // accepted.
    void onFinished() {
        if (settled_) return;
        if (isTransportFailure(*reply_)) {
            // No network, or a host that refuses: an expected outcome, handed on without a throw.
            fail(std::make_exception_ptr(HttpConnectionException(reply_->errorString(), ExpectedFailure{})));
            return;
        }
        try {
            ensureHead();
            consume();
            // Now and then the platform ends a reply cut off in its body without an error.
            if (const std::optional<qint64> stated = statedBodyLength(); stated && received_ < *stated) {
                throw HttpConnectionException(QStringLiteral("The connection closed after %1 of the answer's %2 bytes.")
                                                  .arg(received_)
                                                  .arg(*stated));
            }
            settle(nullptr);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The body's length as the head states it; none for a head request or a compressed body,
    // whose delivered length differs from the stated one.
    std::optional<qint64> statedBodyLength() const {
        if (reply_->operation() == QNetworkAccessManager::HeadOperation) return std::nullopt;
        const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity") return std::nullopt;
        // An answer sent without a length, such as a chunked one, cannot be checked for
        // completeness.
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) return std::nullopt;
        return length.toLongLong();
    }

    // A limit of 30 seconds gives the message "No data received for 0:00:30.000000".
    void onTimeout() {
        if (settled_) return;
        const auto idle = std::chrono::duration_cast<std::chrono::microseconds>(handlers_.idleTimeout);
        fail(std::make_exception_ptr(
            HttpTimeoutException(QStringLiteral("No data received for ") + formatDurationForLog(idle))));
    }

    void fail(std::exception_ptr error) {
        // Settling comes before the abort because abort emits finished at once. By then the
        // connections are cut and settled_ is set, so the first error is kept.
        settle(std::move(error));
        // Nothing more is wanted from this reply.
        if (!reply_->isFinished()) reply_->abort();
    }

    // The first call wins. When it comes from within start, no coroutine waits yet and the handle
    // is empty; the Awaiter then sees settled_ and does not suspend.
    void settle(std::exception_ptr error) {
        if (settled_) return;
        settled_ = true;
        error_ = std::move(error);
        timer_.stop();
        disconnectAll();
        if (waiter_) {
            const std::coroutine_handle<> waiter = std::exchange(waiter_, {});
            // Resuming directly would let the coroutine destroy this stream and release the reply
            // while the reply's signal is still running. With the timer as context, the queued
            // call is dropped if the stream goes first.
            QMetaObject::invokeMethod(&timer_, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    void disconnectAll() {
        for (const auto& connection : connections_) QObject::disconnect(connection);
        connections_.clear();
    }

    QNetworkReply* reply_;
    HttpReplyHandlers handlers_;
    QTimer timer_;
    QList<QMetaObject::Connection> connections_;
    bool headSeen_ = false;
    bool settled_ = false;
    // Body bytes handed on so far, compared with the stated length at the end.
    qint64 received_ = 0;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

QString lowerHeaderName(const QByteArray& name) { return QString::fromLatin1(name).toLower(); }

// Thrown from a head handler to end a reply whose head was all that was wanted.
struct StopBeforeBody {};

}  // namespace

// Names are compared without regard to case, and the first header of that name wins.
std::optional<QByteArray> HalyxHttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

// The reply stays the caller's and must live until this task ends. The handlers move into the
// stream, so they may refer to the caller's locals as long as the caller awaits the task. Error
// statuses do not throw.
QCoro::Task<void> streamReply(QNetworkReply* reply, HttpReplyHandlers handlers) {
    ReplyStream stream(reply, std::move(handlers));
    stream.start();
    ReplyStream::Awaiter settled(stream);
    co_await settled;
    if (stream.error()) std::rethrow_exception(stream.error());
}

QCoro::Task<QByteArray> readStreamWithIdleTimeout(QNetworkReply* reply, HttpProgressCallback onProgress,
                                                  std::chrono::milliseconds idleTimeout) {
    QByteArray body;
    qint64 received = 0;
    // Stays -1 when the answer states no length, and onProgress receives it like that.
    qint64 contentLength = -1;
    HttpReplyHandlers handlers;
    handlers.idleTimeout = idleTimeout;
    handlers.onHead = [&contentLength](QNetworkReply& head) {
        const QVariant length = head.header(QNetworkRequest::ContentLengthHeader);
        contentLength = length.isValid() ? length.toLongLong() : -1;
    };
    handlers.onPiece = [&](const QByteArray& piece) {
        body.append(piece);
        received += piece.size();
        if (onProgress) onProgress(received, contentLength);
    };
    co_await streamReply(reply, std::move(handlers));
    co_return body;
}

// ---------------------------------------------------------------------------------------------
// The queued client

class HalyxHttpClient::SlotAwaiter {
public:
    explicit SlotAwaiter(HalyxHttpClient& client) : client_(client) {}
    // A newcomer takes a slot only when nobody is waiting, so it cannot overtake the queue. Taking
    // the slot counts it at once, without suspending.
    bool await_ready() {
        if (client_.running_ < client_.maxConcurrentRequests_ && client_.waiting_.empty()) {
            ++client_.running_;
            return true;
        }
        return false;
    }
    // The slot is handed over by releaseSlot; the count stays with it.
    void await_suspend(std::coroutine_handle<> waiter) { client_.waiting_.push_back(waiter); }
    void await_resume() const noexcept {}

private:
    HalyxHttpClient& client_;
};

// Gives the slot back on every way out of send, by return or by exception. It must be made only
// after the slot has been granted, or the count would drop below the true number of running
// requests.
class HalyxHttpClient::SlotGuard {
public:
    explicit SlotGuard(HalyxHttpClient* client) : client_(client) {}
    ~SlotGuard() { client_->releaseSlot(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    HalyxHttpClient* client_;
};

// The client has to live in a shared_ptr, because send calls shared_from_this.
std::shared_ptr<HalyxHttpClient> HalyxHttpClient::create(const HttpClientSettings& settings,
                                                         HttpClientTimings timings, ApiClientConfig config) {
    return std::make_shared<HalyxHttpClient>(Token{}, settings, timings, std::move(config));
}

HalyxHttpClient::HalyxHttpClient(Token, const HttpClientSettings& settings, HttpClientTimings timings,
                                 ApiClientConfig config)
    // Below 1 no request would ever start.
    : maxConcurrentRequests_(std::max(1, settings.maxHttpRequestsAtOnce)),
      allowSelfSignedCertificates_(settings.allowInsecureConnections),
      timings_(timings),
      config_(std::move(config)),
      strictClient_(makePlainNetworkAccessManager()),
      permissiveClient_(makePlainNetworkAccessManager()) {
    // Only requests that allow it come here, and their connections are never shared with
    // the checked ones.
    QObject::connect(permissiveClient_.get(), &QNetworkAccessManager::sslErrors, permissiveClient_.get(),
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         QStringList texts;
                         for (const QSslError& error : errors) texts.append(error.errorString());
                         Fimber::w(QStringLiteral("Accepting the certificate of %1 although it failed verification "
                                                  "(%2), because insecure connections are allowed.")
                                       .arg(reply->url().host(), texts.join(QStringLiteral("; "))));
                         // Has to be called while the signal is being handled; otherwise Qt ends
                         // the connection with the certificate error.
                         reply->ignoreSslErrors();
                     });
}

HalyxHttpClient::~HalyxHttpClient() = default;

QCoro::Task<HalyxHttpResponse> HalyxHttpClient::get(QString url, HttpGetOptions options) {
    auto task = send(QByteArrayLiteral("GET"), std::move(url), std::move(options));
    auto response = co_await task;
    co_return response;
}

QCoro::Task<HalyxHttpResponse> HalyxHttpClient::head(QString url, HttpGetOptions options) {
    auto task = send(QByteArrayLiteral("HEAD"), std::move(url), std::move(options));
    auto response = co_await task;
    co_return response;
}

// One slot covers the whole request: both attempts, the pause between them and all redirects. The
// guard holds a bare pointer, which stays valid because self is declared earlier and so destroyed
// later.
QCoro::Task<HalyxHttpResponse> HalyxHttpClient::send(QByteArray method, QString url, HttpGetOptions options) {
    // Queued requests keep the client alive even when the provider has made a new one.
    const std::shared_ptr<HalyxHttpClient> self = shared_from_this();
    SlotAwaiter slot(*self);
    co_await slot;
    SlotGuard guard(self.get());
    auto task = self->performGet(std::move(method), std::move(url), std::move(options));
    auto response = co_await task;
    co_return response;
}

// With somebody waiting, the count is not lowered: the slot passes to the front of the queue. With
// a limit of 2 and both slots in use, running_ stays 2 until the next request resumes, so no
// newcomer can slip in between. Queueing the call keeps the next request from running inside the
// guard's destructor.
void HalyxHttpClient::releaseSlot() {
    if (waiting_.empty()) {
        --running_;
        return;
    }
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

// The address is checked before retry, so a bad one fails at once with its own error and without a
// second attempt. The request's own choice on certificates outranks the client's setting.
QCoro::Task<HalyxHttpResponse> HalyxHttpClient::performGet(QByteArray method, QString url, HttpGetOptions options) {
    const QUrl parsed = parseWebAddress(url);
    const bool permissive = options.allowSelfSignedCertificates.value_or(allowSelfSignedCertificates_);
    auto task = retry(std::move(method), parsed, permissive, std::move(options));
    auto response = co_await task;
    co_return response;
}

// Makes up to two attempts. An answer with an error status such as 500 is a result and is returned
// from the first one. Exceptions other than refused or looping redirects and cancellation lead to
// the next attempt, bad JSON included. A second attempt starts the answer afresh, so a bodySink
// can get onHead and the first pieces again.
QCoro::Task<HalyxHttpResponse> HalyxHttpClient::retry(QByteArray method, QUrl url, bool permissive,
                                                      HttpGetOptions options) {
    constexpr int attempts = 2;
    std::exception_ptr lastError;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Catches a cancellation made while the request was queued or pausing, when there was no
        // reply to abort.
        if (options.abortHandle && options.abortHandle->isAborted()) {
            throw HttpAbortedException(QStringLiteral("The request was cancelled."));
        }
        try {
            auto task = createRequest(method, url, permissive, options);
            auto response = co_await task;
            co_return response;
        } catch (const HttpRedirectRefusedException&) {
            throw;
        } catch (const HttpRedirectLoopException&) {
            // The same address would loop the same way again.
            throw;
        } catch (const HttpTimeoutException& timeout) {
            lastError = std::current_exception();
            Fimber::w(QStringLiteral("Request timed out on attempt %1: %2").arg(attempt).arg(timeout.message()));
        } catch (const std::exception& error) {
            // Aborting a running reply surfaces as a connection failure; the flag is what tells it
            // from a real one and stops the retrying.
            if (options.abortHandle && options.abortHandle->isAborted()) {
                throw HttpAbortedException(QStringLiteral("The request was cancelled."));
            }
            lastError = std::current_exception();
            Fimber::w(QStringLiteral("Request failed on attempt %1: %2").arg(attempt).arg(QString::fromUtf8(error.what())),
                      error);
        }
        // The pause grows with the attempt number: one retryDelayUnit after the first. None
        // follows the last.
        if (attempt < attempts) co_await QCoro::sleepFor(timings_.retryDelayUnit * attempt);
    }
    // The last error travels along, and isServerNotAnswering looks into it.
    throw HttpAttemptsFailedException(QStringLiteral("Request failed after %1 attempts").arg(attempts), attempts,
                                      lastError);
}

QCoro::Task<HalyxHttpResponse> HalyxHttpClient::createRequest(QByteArray method, QUrl url, bool permissive,
                                                              HttpGetOptions options) {
    // A request's reply reads the TLS settings as it is made: on this thread, it would load the
    // TLS libraries itself (about 20 ms) instead of waiting for the worker that loads them.
    co_await tlsLoaded();
    // Redirects are followed here, one request per hop, so that every hop's address is checked
    // and counted before it is requested: the platform's own following sent more requests
    // than its limit for a loop.
    const QUrl requestedUrl = url;
    // Holds the targets in order: a request for A sent on to B and then C ends with [B, C], while
    // requestedUrl stays A.
    QList<QUrl> followedRedirects;
    static const QList<int> redirectStatuses{301, 302, 303, 307, 308};
    // Only http and https, never from https down to http.
    const auto refusal = [](const QUrl& target) {
        return HttpRedirectRefusedException(
            QStringLiteral("Refused to follow a redirect to %1: only http and https addresses are fetched, and "
                           "never from https down to http.")
                .arg(addressForLog(target.toString())));
    };
    // Each pass sends one request. Only a redirect that passes the checks starts another pass,
    // with url set to its target; otherwise the pass returns or throws.
    for (;;) {
        QNetworkRequest request(url);
        // Overrides the policy that makePlainNetworkAccessManager sets on the manager, under which
        // Qt would follow redirects itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Later headers replace earlier ones of the same name: first the built-in user agent, then
        // the client's defaults, then the caller's, which therefore win.
        bool callerSetsUserAgent = false;
        if (options.headers) {
            for (auto it = options.headers->cbegin(); it != options.headers->cend(); ++it) {
                if (it.key().compare(QStringLiteral("user-agent"), Qt::CaseInsensitive) == 0) callerSetsUserAgent = true;
            }
        }
        if (!callerSetsUserAgent) request.setRawHeader("user-agent", Constants::userAgent().toUtf8());
        for (const auto& [name, value] : config_.defaultHeaders) request.setRawHeader(name, value);
        if (options.headers) {
            for (auto it = options.headers->cbegin(); it != options.headers->cend(); ++it) {
                request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
            }
        }
        Fimber::v([&] {
            return QStringLiteral("Request: %1 %2\nHeaders:\n%3")
                .arg(QString::fromLatin1(method), addressForLog(url.toString()), headersForLog(requestHeadersOf(request)));
        });

        QNetworkAccessManager& manager = permissive ? *permissiveClient_ : *strictClient_;
        ReplyPtr reply(method == "HEAD" ? manager.head(request) : manager.get(request));

        // Made anew for each hop, so nothing from a redirect's answer gets into the final one.
        HalyxHttpResponse response;
        response.rawResponse.requestedUrl = requestedUrl;
        response.rawResponse.redirects = followedRedirects;
        QByteArray body;
        qint64 received = 0;
        qint64 contentLength = -1;
        HttpReplyHandlers handlers;
        handlers.idleTimeout = timings_.idleTimeout;
        QNetworkReply* const replyHandle = reply.get();
        // A streamed body is handed on in small pieces: neither memory nor one long write grows
        // with the speed of the connection.
        if (options.bodySink) reply->setReadBufferSize(512 * 1024);
        if (options.abortHandle) options.abortHandle->abortRunning_ = [replyHandle] { replyHandle->abort(); };
        // Removes the abort hook when the hop ends, also by exception. It is declared after reply
        // and so destroyed before it, which keeps abort() from reaching a reply that has been let
        // go.
        struct ClearAbort {
            HttpAbortHandle* handle;
            ~ClearAbort() {
                if (handle) handle->abortRunning_ = nullptr;
            }
        } clearAbort{options.abortHandle.get()};
        bool stoppedBeforeBody = false;
        // A redirect's own head and body are not the answer: the head taken is the final one.
        bool headTaken = false;
        // The status alone is not enough: a 302 without a Location header is taken as an ordinary
        // answer.
        const auto isRedirectHead = [](QNetworkReply& head) {
            const int status = head.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return redirectStatuses.contains(status) && head.hasRawHeader("location");
        };
        // Fills the response from the final head and then asks stopBeforeBody. The exception
        // thrown for a yes is caught by ReplyStream, which aborts the reply, and comes back out of
        // streamReply below. The sink's onHead comes after that question, so it hears nothing of a
        // body that will not be read.
        const auto takeHead = [&](QNetworkReply& head) {
            headTaken = true;
            response.statusCode = head.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            response.headers = head.rawHeaderPairs();
            response.rawResponse.url = head.url();
            const QVariant length = head.header(QNetworkRequest::ContentLengthHeader);
            contentLength = length.isValid() ? length.toLongLong() : -1;
            Fimber::v([&] {
                return QStringLiteral("Response:%1 %2:  %3")
                    .arg(QString::fromLatin1(method), addressForLog(url.toString()))
                    .arg(response.statusCode);
            });
            Fimber::v([&] { return QStringLiteral("Headers: ") + headersForLog(response.headers); });
            if (options.stopBeforeBody && options.stopBeforeBody(response)) {
                stoppedBeforeBody = true;
                throw StopBeforeBody();
            }
            if (options.bodySink && options.bodySink->onHead) options.bodySink->onHead(response);
        };
        handlers.onHead = [&](QNetworkReply& head) {
            if (!isRedirectHead(head)) takeHead(head);
        };
        // The body of a redirect is dropped here and does not count as progress.
        handlers.onPiece = [&](const QByteArray& piece) {
            if (!headTaken) {
                if (isRedirectHead(*replyHandle)) return;
                takeHead(*replyHandle);
            }
            if (options.bodySink) {
                if (options.bodySink->onPiece) options.bodySink->onPiece(piece);
            } else {
                body.append(piece);
            }
            received += piece.size();
            if (options.onProgress) options.onProgress(received, contentLength);
        };
        try {
            auto streaming = streamReply(reply.get(), std::move(handlers));
            co_await streaming;
        } catch (const StopBeforeBody&) {
            // The head was all that was wanted.
        } catch (const HttpException&) {
            // A body cut off before its announced length: say how much came. (A reply we aborted
            // ourselves, for a time-out or a handler's error, keeps that error.)
            const QNetworkReply::NetworkError error = reply->error();
            // If Qt itself reported no error and ReplyStream found the body too short, error is
            // NoError and the exception goes on unchanged. With a closed connection, 400 bytes
            // received and 1000 stated, the error carries both numbers.
            const bool cutOff = error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError;
            if (cutOff && headTaken && method != "HEAD" && contentLength >= 0 && received < contentLength) {
                throw HttpIncompleteBodyException(
                    QStringLiteral("The connection closed after %1 of %2 bytes of the body (%3).")
                        .arg(received)
                        .arg(contentLength)
                        .arg(reply->errorString()),
                    received, contentLength);
            }
            throw;
        }
        if (!headTaken && !stoppedBeforeBody && isRedirectHead(*replyHandle)) {
            // Location may be relative, so it is resolved against the address of this hop, not the
            // first one.
            const QUrl target = url.resolved(QUrl(QString::fromUtf8(replyHandle->rawHeader("location"))));
            const QString scheme = target.scheme().toLower();
            const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !target.host().isEmpty();
            const bool downgrade = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                                   scheme == QLatin1String("http");
            if (!web || downgrade) throw refusal(target);
            // Checked before the target is added: with a limit of 5, five redirects are followed
            // and the sixth throws, after six requests at most.
            if (followedRedirects.size() >= maxRedirects) {
                throw HttpRedirectLoopException(QStringLiteral("Redirect loop: %1 still redirected after %2 redirects.")
                                                    .arg(addressForLog(requestedUrl.toString()))
                                                    .arg(maxRedirects));
            }
            followedRedirects.append(target);
            url = target;
            // Leaving the pass releases this hop's reply and clears its abort hook before the next
            // request is made.
            continue;
        }
        // Covers an answer whose head was not taken while streaming. takeHead can throw
        // StopBeforeBody here too, outside the stream, so it needs a catch of its own.
        if (!headTaken && !stoppedBeforeBody) {
            try {
                takeHead(*replyHandle);
            } catch (const StopBeforeBody&) {
                // The head was all that was wanted.
            }
        }
        if (stoppedBeforeBody) {
            response.rawResponse.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            response.data = QByteArray();
            co_return response;
        }

        response.rawResponse.url = reply->url();
        response.rawResponse.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        response.rawResponse.isRedirect =
            redirectStatuses.contains(response.statusCode) && response.header("location").has_value();

        // The content type decides what data holds: "application/json; charset=utf-8" gives parsed
        // JSON, "text/html" a string, and other or missing types the raw bytes. This applies to
        // error statuses as well. With a bodySink the bytes have already been handed on, so data
        // stays empty.
        const QString mimeType = mimeTypeOf(response.header("content-type").value_or(QByteArray()));
        if (options.bodySink) {
            response.data = QByteArray();
        } else if (mimeType == QLatin1String("application/json")) {
            try {
                response.data = Json::parse(body.constData(), body.constData() + body.size());
            } catch (const std::exception& error) {
                throw HttpException(QStringLiteral("The JSON from %1 is not valid: %2")
                                        .arg(url.toString(), QString::fromUtf8(error.what())));
            }
        } else if (mimeType.startsWith(QLatin1String("text/"))) {
            // Stateless: a sequence cut off at the end is an error too, not a pending state.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Text is read as UTF-8 whatever charset the header names, and bytes that do not fit
            // are an error.
            QString text = decoder.decode(body);
            if (decoder.hasError()) {
                throw HttpException(QStringLiteral("The text from %1 is not valid UTF-8.").arg(url.toString()));
            }
            response.data = std::move(text);
        } else {
            response.data = body;
        }
        co_return response;
    }
}

// Looks only inside the exception that retry throws once its attempts are used up. Null, a bare
// connection error or a cancellation gives false, as does an exhausted retry whose last error was
// something else, such as bad JSON.
bool isServerNotAnswering(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const HttpAttemptsFailedException& failed) {
        if (!failed.lastAttemptError()) return false;
        try {
            std::rethrow_exception(failed.lastAttemptError());
        } catch (const HttpIncompleteBodyException&) {
            // It answered, but cut the body off.
            return false;
        } catch (const HttpConnectionException&) {
            return true;
        } catch (const HttpTimeoutException&) {
            return true;
        } catch (...) {
            return false;
        }
    } catch (...) {
        return false;
    }
}

void HttpAbortHandle::abort() {
    // The flag is set first because aborting a reply acts at once, and retry reads the flag to
    // recognise the cancellation. Without a running request the flag alone does the work. The hook
    // is emptied before it is called, so a second abort does not run it again.
    aborted_ = true;
    if (const auto running = std::exchange(abortRunning_, nullptr)) running();
}

// ---------------------------------------------------------------------------------------------
// The plain client and shared helpers

QString PlainHttpResponse::bodyText() const {
    // If the header occurs more than once, the last one counts.
    QByteArray contentType;
    for (const auto& [name, value] : headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0) contentType = value;
    }
    QByteArray charset;
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            // Skips the 8 characters of "charset=". From text/html; charset="ISO-8859-1" this
            // takes the quoted name, and the next line removes the quotes.
            charset = trimmed.mid(8).trimmed();
            if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A charset name unknown to Qt gives an invalid decoder, and the body is then read as
        // UTF-8. That last step replaces bad bytes instead of failing, unlike the text handling in
        // createRequest.
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// Makes a single attempt with a manager of its own. Redirects are followed by Qt under that
// manager's policy, so status and headers are those of the last answer. An error status is
// returned, while a connection failure throws. Only the caller's headers are set, without the
// client's user agent.
QCoro::Task<PlainHttpResponse> plainHttpGet(QString url, HttpHeaders headers) {
    const QUrl parsed = parseWebAddress(url);
    co_await tlsLoaded();
    const NetworkAccessManagerPtr manager = makePlainNetworkAccessManager();
    QNetworkRequest request(parsed);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);

    PlainHttpResponse response;
    response.requestHeaders = requestHeadersOf(request);
    ReplyPtr reply(manager->get(request));
    HttpReplyHandlers handlers;
    handlers.onPiece = [&response](const QByteArray& piece) { response.body.append(piece); };
    co_await streamReply(reply.get(), std::move(handlers));
    response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply->rawHeaderPairs();
    co_return response;
}

namespace {

// Started once per process, by the first call. On a thread of its own: requests wait for it, and
// the shared pool may be busy with long work (a scan) when the first one is made.
QFuture<void> tlsLoading() {
    // Both statics are set up once, even if several threads call at the same time; later calls get
    // the same future, finished or not.
    static QThreadPool* const pool = newPoolWaitedForAtExit(QStringLiteral("halyxTlsLoading"), 1);
    // The answer is thrown away: the call is made for its side effect of loading the TLS
    // libraries.
    static const QFuture<void> loading = QtConcurrent::run(pool, [] { (void)QSslSocket::supportsSsl(); });
    return loading;
}

}  // namespace

// Returns at once. Calling it early only saves time, since tlsLoaded starts the loading itself
// when needed.
void loadTlsInBackground() { (void)tlsLoading(); }

QCoro::Task<void> tlsLoaded() {
    const QFuture<void> loading = tlsLoading();
    // Once loading is done, the caller goes on without a trip through the event loop.
    if (!loading.isFinished()) co_await loading;
}

// Returns a new manager each time, and connections are not shared between managers. The policy
// follows redirects except from https to http; createRequest replaces it for each request.
NetworkAccessManagerPtr makePlainNetworkAccessManager() {
    NetworkAccessManagerPtr manager(new QNetworkAccessManager, &deleteManagerLater);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

// Returns only http or https addresses with a host and throws for the rest. A text without a
// scheme, such as "abc/x", parses as a bare path and is refused for its missing host. The scheme
// is compared in lower case, so "HTTPS" passes.
QUrl parseWebAddress(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid()) {
        throw HttpException(QStringLiteral("Could not parse the address %1: %2").arg(url, parsed.errorString()));
    }
    if (parsed.host().isEmpty()) throw HttpException(QStringLiteral("Invalid URL: ") + parsed.toString());
    const QString scheme = parsed.scheme().toLower();
    // Addresses come from mods and catalogs: only web addresses, never local files.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw HttpException(QStringLiteral("Unsupported scheme \"%1\" in URL: %2").arg(parsed.scheme(), url));
    }
    return parsed;
}

// User name, password, query and fragment can hold keys, so only scheme, host, port and path are
// kept. An address that does not parse, an empty one included, is not repeated but replaced by a
// fixed word.
QString addressForLog(const QString& address) {
    QUrl url(address);
    if (!url.isValid()) return QStringLiteral("(address)");
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

QString headersForLog(const HttpHeaders& headers) {
    // Entries must be in lower case, because names are lowered before the lookup. A hidden header
    // keeps its name in the log and loses only its value.
    static const QStringList secret{QStringLiteral("authorization"), QStringLiteral("cookie"),
                                    QStringLiteral("set-cookie"), QStringLiteral("proxy-authorization")};
    QStringList lines;
    for (const auto& [name, value] : headers) {
        const bool hidden = secret.contains(lowerHeaderName(name));
        lines.append(QString::fromLatin1(name) + QStringLiteral(": ") +
                     (hidden ? QStringLiteral("<redacted>") : QString::fromUtf8(value)));
    }
    return lines.join(QLatin1Char('\n'));
}

// With a limit of 10, a body of 12 characters gives its first 10 and a note of 2 more; one of
// exactly 10 is returned whole.
QString bodyForLog(const QString& body, qsizetype maxCharacters) {
    if (body.size() <= maxCharacters) return body;
    return body.left(maxCharacters) +
           QStringLiteral("… (%1 more characters)").arg(body.size() - maxCharacters);
}

// 90.5 seconds are 90,500,000 microseconds: 0 hours, 1 minute, 90 % 60 = 30 seconds and 500,000
// left over, written "0:01:30.500000". Hours are neither padded nor wrapped at 24.
QString formatDurationForLog(std::chrono::microseconds duration) {
    const qint64 total = duration.count();
    const qint64 hours = total / 3'600'000'000LL;
    const qint64 minutes = (total / 60'000'000LL) % 60;
    const qint64 seconds = (total / 1'000'000LL) % 60;
    const qint64 micros = total % 1'000'000LL;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

// "Text/HTML; charset=utf-8" gives "text/html", and an empty header gives an empty string.
QString mimeTypeOf(const QByteArray& contentType) {
    return QString::fromLatin1(contentType.split(';').value(0)).trimmed().toLower();
}
