#pragma once

// A small HTTP/1.1 server for tests, listening on 127.0.0.1 only, on a free port. Routes
// answer with canned responses that can be delayed, sent in timed pieces, redirected,
// dropped or held until the test releases them. It records every request and counts how
// many are being answered at once. Optionally serves TLS with a given certificate.
//
//     LocalHttpServer server;
//     server.route("/mods.json", [](const LocalHttpRequest&) { return LocalHttpResponse::json("[]"); });
//     ASSERT_TRUE(server.listen());
//     client->get(server.url("/mods.json"));

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

struct LocalHttpRequest {
    QByteArray method;
    // The request target as sent: path and query.
    QByteArray target;
    HttpHeaderList headers;
    QByteArray body;
    // Milliseconds since the server started listening.
    qint64 receivedAtMs = 0;
    // The value of a header, by name in any letter case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The path without the query.
    QString path() const;
};

struct LocalHttpResponse {
    int status = 200;
    HttpHeaderList headers;
    QByteArray body;
    // When not empty, the body is sent in these pieces (instead of `body`), each after its pause.
    struct Piece {
        std::chrono::milliseconds pauseBefore{0};
        QByteArray data;
    };
    QList<Piece> pieces;
    // Pause before anything of the answer is sent.
    std::chrono::milliseconds delayBeforeHead{0};
    // Without a length the body ends when the connection closes.
    bool sendContentLength = true;
    // Closes the connection without answering. (A platform client may quietly send the
    // request again on a new connection; `truncated` fails for sure.)
    bool dropConnection = false;
    // Sends the head with a Content-Length larger than what follows, then closes.
    bool truncate = false;
    // Waits for LocalHttpServer::releaseHeld before answering.
    bool hold = false;

    static LocalHttpResponse text(const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8");
    static LocalHttpResponse json(const QByteArray& body);
    static LocalHttpResponse bytes(const QByteArray& body, const QByteArray& contentType = "application/octet-stream");
    static LocalHttpResponse withStatus(int status, const QByteArray& body = {},
                                        const QByteArray& contentType = "text/plain; charset=utf-8");
    static LocalHttpResponse redirect(const QByteArray& location, int status = 302);
    static LocalHttpResponse dropped();
    // An answer cut off in its body: the head, part of the body, then the connection closes.
    static LocalHttpResponse truncated();

    LocalHttpResponse& header(const QByteArray& name, const QByteArray& value);
    LocalHttpResponse& delayed(std::chrono::milliseconds delay);
    LocalHttpResponse& held();
    LocalHttpResponse& inPieces(QList<Piece> bodyPieces);
};

// Counts shared by several servers (one test may spread its requests over several ports).
struct LocalHttpTally {
    int received = 0;
    int active = 0;
    int peakActive = 0;
};

class LocalHttpServer final {
public:
    using Handler = std::function<LocalHttpResponse(const LocalHttpRequest&)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Listens on 127.0.0.1 on a free port; with a certificate and key it speaks TLS only.
    bool listen();
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key);
    quint16 port() const;
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    QString url(const QString& path = QStringLiteral("/")) const;

    // Answers requests for this path (without the query); others get 404 unless a fallback is set.
    void route(const QString& path, Handler handler);
    void setFallback(Handler handler);

    // Counts into `tally` instead of this server's own, so several servers add up.
    void shareTally(std::shared_ptr<LocalHttpTally> tally);

    const QList<LocalHttpRequest>& requests() const { return requests_; }
    // How many requests came for this path.
    int requestCount(const QString& path) const;
    int receivedCount() const { return tally_->received; }
    int activeCount() const { return tally_->active; }
    int peakActiveCount() const { return tally_->peakActive; }
    int heldCount() const { return static_cast<int>(held_.size()); }
    // Answers the oldest held request; false when none is held.
    bool releaseHeld();
    void releaseAllHeld();

private:
    struct Connection;
    class TlsServer;
    void accept(QTcpSocket* socket);
    void readFrom(const std::shared_ptr<Connection>& connection);
    void answer(const std::shared_ptr<Connection>& connection, const LocalHttpRequest& request,
                LocalHttpResponse response);
    void sendNow(const std::shared_ptr<Connection>& connection, LocalHttpResponse response);
    void sendPieces(const std::shared_ptr<Connection>& connection, QList<LocalHttpResponse::Piece> pieces,
                    qsizetype index, bool closeAfter);
    void finishRequest(const std::shared_ptr<Connection>& connection);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QMap<QString, Handler> routes_;
    Handler fallback_;
    QList<LocalHttpRequest> requests_;
    std::shared_ptr<LocalHttpTally> tally_ = std::make_shared<LocalHttpTally>();
    QElapsedTimer clock_;
    struct Held {
        std::shared_ptr<Connection> connection;
        LocalHttpResponse response;
    };
    QList<Held> held_;
    QList<std::shared_ptr<Connection>> connections_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs the event loop until `condition` holds or the time is up; returns the condition's value.
bool processEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
// Runs the event loop for a while.
void processEventsFor(std::chrono::milliseconds duration);

// A self-signed certificate for 127.0.0.1 made with the openssl program in `folder`; none when
// openssl is missing or TLS is not available.
std::optional<QPair<QSslCertificate, QSslKey>> makeSelfSignedCertificate(const QString& folder);
