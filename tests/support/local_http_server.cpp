/*
 * Answers HTTP requests from inside the test's own event loop, so the test has to keep that loop
 * running for anything to be received or sent. A new socket becomes a connection record; its bytes
 * gather in a buffer until a whole request is there, a handler picks the response, and that is
 * sent at once, after a pause, in pieces or on release. The record's busy flag keeps answers in
 * request order, and its socket pointer turns null when the client leaves, which each later step
 * checks before it writes.
 */
#include "local_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

QByteArray LocalHttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        // The first match wins when a header was sent more than once, since the list keeps the
        // order of arrival.
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QString LocalHttpRequest::path() const {
    // The host in front only makes the target a full URL that QUrl can split. The path comes back
    // percent-decoded, so "/a%20b?x=1" gives "/a b", and routes must be registered in that decoded
    // form.
    return QUrl::fromEncoded("http://127.0.0.1" + target).path();
}

LocalHttpResponse LocalHttpResponse::text(const QByteArray& body, const QByteArray& contentType) {
    LocalHttpResponse response;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

LocalHttpResponse LocalHttpResponse::json(const QByteArray& body) {
    return text(body, "application/json; charset=utf-8");
}

LocalHttpResponse LocalHttpResponse::bytes(const QByteArray& body, const QByteArray& contentType) {
    return text(body, contentType);
}

LocalHttpResponse LocalHttpResponse::withStatus(int status, const QByteArray& body, const QByteArray& contentType) {
    LocalHttpResponse response = text(body, contentType);
    response.status = status;
    return response;
}

// The body stays empty, so the answer goes out with "Content-Length: 0" and the client can follow
// without waiting for more.
LocalHttpResponse LocalHttpResponse::redirect(const QByteArray& location, int status) {
    LocalHttpResponse response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

LocalHttpResponse LocalHttpResponse::dropped() {
    LocalHttpResponse response;
    response.dropConnection = true;
    return response;
}

LocalHttpResponse LocalHttpResponse::truncated() {
    LocalHttpResponse response = text("the start of a longer body");
    response.truncate = true;
    return response;
}

// Appends without replacing: a name that is already in the list, such as the Content-Type set by
// text(), is then sent twice.
LocalHttpResponse& LocalHttpResponse::header(const QByteArray& name, const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

LocalHttpResponse& LocalHttpResponse::delayed(std::chrono::milliseconds delay) {
    delayBeforeHead = delay;
    return *this;
}

LocalHttpResponse& LocalHttpResponse::held() {
    hold = true;
    return *this;
}

LocalHttpResponse& LocalHttpResponse::inPieces(QList<Piece> bodyPieces) {
    pieces = std::move(bodyPieces);
    return *this;
}

// Shared by the connection list, the held answers and running timers, so the record can outlive
// its socket. It does not own the socket through the pointer; null means the client has gone.
struct LocalHttpServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool busy = false;     // a request of this connection is being answered
    bool counted = false;  // that request counts as active
    bool closed = false;
};

// Hands out sockets that speak TLS with the given certificate.
class LocalHttpServer::TlsServer final : public QTcpServer {
public:
    TlsServer(QSslCertificate certificate, QSslKey key) : certificate_(std::move(certificate)), key_(std::move(key)) {}

protected:
    // The plain QTcpServer would hand out unencrypted sockets. With a QSslSocket in their place,
    // readyRead announces decrypted bytes, so the reading and answering code is the same for both
    // kinds of server.
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key have to be in place before startServerEncryption, because the
        // handshake presents them.
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A client that rejects the certificate just goes away.
        QObject::connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->ignoreSslErrors(); });
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    QSslCertificate certificate_;
    QSslKey key_;
};

LocalHttpServer::LocalHttpServer() = default;

LocalHttpServer::~LocalHttpServer() {
    *alive_ = false;
    // Deleting the sockets now cancels their pending timers, which refer to this server.
    for (const auto& connection : connections_) {
        if (connection->socket != nullptr) {
            // Cuts the signal handlers first: abort would otherwise run the disconnected handler,
            // which removes entries from the list this loop is walking.
            connection->socket->disconnect();
            connection->socket->abort();
            delete connection->socket;
            connection->socket = nullptr;
        }
    }
    connections_.clear();
    held_.clear();
}

bool LocalHttpServer::listen() {
    server_ = std::make_unique<QTcpServer>();
    tls_ = false;
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) accept(socket);
    });
    clock_.start();
    // Port 0 lets the system choose a free port, so port() and url() are only useful once this has
    // succeeded.
    return server_->listen(QHostAddress(QHostAddress::LocalHost), 0);
}

bool LocalHttpServer::listenTls(const QSslCertificate& certificate, const QSslKey& key) {
    server_ = std::make_unique<TlsServer>(certificate, key);
    tls_ = true;
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) accept(socket);
    });
    clock_.start();
    return server_->listen(QHostAddress(QHostAddress::LocalHost), 0);
}

quint16 LocalHttpServer::port() const { return server_ ? server_->serverPort() : 0; }

QString LocalHttpServer::url(const QString& path) const {
    // The path is filled in last, so a "%20" in it cannot be taken for a placeholder by a later
    // arg().
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(path);
}

// Handlers are looked up for each request, so a route can be added or replaced while the server is
// already listening.
void LocalHttpServer::route(const QString& path, Handler handler) { routes_.insert(path, std::move(handler)); }

void LocalHttpServer::setFallback(Handler handler) { fallback_ = std::move(handler); }

// To be called before the first request: one counted in the old tally would be taken off the new
// one when it finishes.
void LocalHttpServer::shareTally(std::shared_ptr<LocalHttpTally> tally) { tally_ = std::move(tally); }

int LocalHttpServer::requestCount(const QString& path) const {
    int count = 0;
    for (const auto& request : requests_) {
        if (request.path() == path) ++count;
    }
    return count;
}

bool LocalHttpServer::releaseHeld() {
    if (held_.isEmpty()) return false;
    Held next = held_.takeFirst();
    // Without this, answer() would put the response back in the queue and releaseAllHeld() would
    // never end.
    next.response.hold = false;
    // A held answer whose client has left is dropped silently, but still counts as released. The
    // empty request is enough because answer() does not read it.
    if (!next.connection->closed) answer(next.connection, LocalHttpRequest{}, std::move(next.response));
    return true;
}

void LocalHttpServer::releaseAllHeld() {
    while (releaseHeld()) {
    }
}

void LocalHttpServer::accept(QTcpSocket* socket) {
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    // The server owns the socket from here on (the listener must not delete it).
    socket->setParent(nullptr);
    connections_.append(connection);
    // The handlers hold the record weakly, so they do not keep it alive after the server has let
    // go of it.
    std::weak_ptr<Connection> weak = connection;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, weak] {
        if (auto c = weak.lock()) readFrom(c);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, weak] {
        auto c = weak.lock();
        if (!c || c->closed) return;
        // Set first, so that a repeated signal is ignored and releaseHeld() sees that the client
        // has gone.
        c->closed = true;
        finishRequest(c);
        connections_.removeAll(c);
        // This runs inside a signal of the socket itself, so the deletion has to wait for the
        // event loop.
        c->socket->deleteLater();
        c->socket = nullptr;
    });
    // Bytes that came before readyRead was connected would otherwise lie unread until the client
    // sent more.
    if (socket->bytesAvailable() > 0) readFrom(connection);
}

void LocalHttpServer::readFrom(const std::shared_ptr<Connection>& connection) {
    if (connection->socket == nullptr) return;
    connection->buffer.append(connection->socket->readAll());
    // One request at a time per connection; the next waits until this one is answered.
    while (!connection->busy && connection->socket != nullptr) {
        const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
        // Nothing is taken from the buffer until the request is complete; the next readyRead
        // parses it again from the start.
        if (headEnd < 0) return;
        const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
        LocalHttpRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing header converts to 0, meaning no body. For "POST /a HTTP/1.1" with only
        // "Content-Length: 5", the head ends at 35, the body starts at 39, and 44 bytes must be
        // there before the request is handled.
        const qsizetype bodyLength = request.header("Content-Length").toLongLong();
        if (connection->buffer.size() < headEnd + 4 + bodyLength) return;
        request.body = connection->buffer.mid(headEnd + 4, bodyLength);
        connection->buffer.remove(0, headEnd + 4 + bodyLength);
        request.receivedAtMs = clock_.elapsed();

        // Recorded before the handler runs, so a handler that asks requestCount() finds its own
        // request included.
        requests_.append(request);
        connection->busy = true;
        connection->counted = true;
        ++tally_->received;
        ++tally_->active;
        tally_->peakActive = std::max(tally_->peakActive, tally_->active);

        const QString path = request.path();
        LocalHttpResponse response;
        if (routes_.contains(path)) {
            // value() returns a copy of the handler, so a handler may replace its own route while
            // it runs.
            response = routes_.value(path)(request);
        } else if (fallback_) {
            response = fallback_(request);
        } else {
            response = LocalHttpResponse::withStatus(404, "not found");
        }
        // An answer sent at once clears the busy flag and the loop takes the next buffered
        // request; a held or delayed one leaves it set and ends the loop.
        answer(connection, request, std::move(response));
    }
}

void LocalHttpServer::answer(const std::shared_ptr<Connection>& connection, const LocalHttpRequest&,
                             LocalHttpResponse response) {
    if (connection->socket == nullptr) return;
    // Tested before the other options, so a held response keeps its delay or drop until it is
    // released. Until then the request counts as active.
    if (response.hold) {
        held_.append({connection, std::move(response)});
        return;
    }
    if (response.dropConnection) {
        finishRequest(connection);
        connection->socket->abort();
        return;
    }
    if (response.delayBeforeHead.count() > 0) {
        const auto delay = response.delayBeforeHead;
        response.delayBeforeHead = std::chrono::milliseconds(0);
        // The socket is the timer's context, so deleting the socket cancels the timer.
        QTimer::singleShot(delay, connection->socket, [this, connection, response] { sendNow(connection, response); });
        return;
    }
    sendNow(connection, std::move(response));
}

void LocalHttpServer::sendNow(const std::shared_ptr<Connection>& connection, LocalHttpResponse response) {
    QTcpSocket* socket = connection->socket;
    if (socket == nullptr) return;
    QList<LocalHttpResponse::Piece> pieces = response.pieces;
    // Pieces win over the body; a plain body becomes one piece without a pause, leaving a single
    // way of sending.
    if (pieces.isEmpty() && !response.body.isEmpty()) pieces.append({std::chrono::milliseconds(0), response.body});
    qsizetype total = 0;
    for (const auto& piece : pieces) total += piece.data.size();

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    if (response.truncate) {
        // Announces 1000 bytes more than will follow: the 26 bytes of truncated() go out under a
        // length of 1026, so the close comes too early for the client.
        head += "Content-Length: " + QByteArray::number(total + 1000) + "\r\n";
    } else if (response.sendContentLength) {
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    } else {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    // The head leaves before the first piece's pause, so a client can have the status while the
    // body is still to come.
    socket->write(head);

    sendPieces(connection, std::move(pieces), 0, !response.sendContentLength || response.truncate);
}

// Writes pieces up to the next pause, then continues from a timer. With pauses of 0, 50 and 0 ms,
// the first call writes piece 0 and the second, 50 ms later, writes pieces 1 and 2.
void LocalHttpServer::sendPieces(const std::shared_ptr<Connection>& connection, QList<LocalHttpResponse::Piece> pieces,
                                 qsizetype index, bool closeAfter) {
    if (connection->socket == nullptr) return;
    // Writing may find the connection closed, which clears the socket.
    while (connection->socket != nullptr && index < pieces.size() && pieces.at(index).pauseBefore.count() == 0) {
        connection->socket->write(pieces.at(index).data);
        ++index;
    }
    if (connection->socket == nullptr) return;
    if (index < pieces.size()) {
        const auto pause = pieces.at(index).pauseBefore;
        // The pause is now spent; left as it was, the next call would stop at the same piece and
        // wait again without end.
        pieces[index].pauseBefore = std::chrono::milliseconds(0);
        QTimer::singleShot(pause, connection->socket, [this, connection, pieces, index, closeAfter] {
            sendPieces(connection, pieces, index, closeAfter);
        });
        return;
    }
    connection->socket->flush();
    // Only now does the request stop counting as active, so the pauses between pieces are part of
    // its active time.
    finishRequest(connection);
    if (connection->socket == nullptr) return;
    if (closeAfter) {
        connection->socket->disconnectFromHost();
    } else if (!connection->buffer.isEmpty()) {
        // The next request came on the same connection while this one was answered.
        QTimer::singleShot(0, connection->socket, [this, connection] { readFrom(connection); });
    }
}

void LocalHttpServer::finishRequest(const std::shared_ptr<Connection>& connection) {
    // A request can be finished twice: a dropped one here and again by the disconnect that
    // follows. The flag lets it leave the active count only once.
    if (connection->counted) {
        connection->counted = false;
        --tally_->active;
    }
    connection->busy = false;
}

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeLimit) {
    QDeadlineTimer deadline(timeLimit);
    while (!condition()) {
        // The condition gets a last look after the time is up, since the final round of events may
        // have fulfilled it.
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the wait
        // from using a whole core.
        QThread::msleep(1);
    }
    return true;
}

void processEventsFor(std::chrono::milliseconds duration) {
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

std::optional<QPair<QSslCertificate, QSslKey>> makeSelfSignedCertificate(const QString& folder) {
    if (!QSslSocket::supportsSsl()) return std::nullopt;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) return std::nullopt;
    const QString keyPath = folder + QStringLiteral("/key.pem");
    const QString certificatePath = folder + QStringLiteral("/certificate.pem");
    QProcess process;
    // "-nodes" leaves the key without a passphrase, so it can be read back unattended. The address
    // is also given as subjectAltName because clients check an IP address there.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
                            QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) return std::nullopt;
    // The algorithm has to match the "ec" key requested above, or the key comes back null.
    QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    QSslCertificate certificate(certificateFile.readAll(), QSsl::Pem);
    if (key.isNull() || certificate.isNull()) return std::nullopt;
    return QPair<QSslCertificate, QSslKey>{certificate, key};
}
