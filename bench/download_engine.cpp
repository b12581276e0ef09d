// A 512 MiB download through the engine from a server on 127.0.0.1, behind an HTML refresh
// page on a host the engine knows nothing of. What it must show: the file streams to disk
// (peak memory grows by less than 64 MiB), the header probes do not fetch the file again
// (bytes served stay under 1.1 times its size), and the event loop is never blocked for more
// than 50 ms. Reports the throughput.
//
//     ./build/bin/bench_download_engine

#include "halyx/downloads/download_engine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 fileSize = 512LL * 1024 * 1024;
constexpr qint64 chunkSize = 256 * 1024;

// The resident set and its peak, in bytes, from /proc.
qint64 procStatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
    }
    return -1;
}

void resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Serves "/page" (a refresh page to "/files/big.zip") and the big file, whose bytes are made
// as they are sent: the server itself holds no more than one piece. Ranges of the form
// "bytes=0-0" get one byte. Counts every byte of every body it sends.
class StreamingServer final {
public:
    bool listen() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
    qint64 bodyBytesSent() const { return sent_; }

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
        qint64 remaining = 0;
    };

    void accept(QTcpSocket* socket) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { read(connection); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, connection](qint64) { pump(connection); });
    }

    void read(const std::shared_ptr<Connection>& connection) {
        connection->buffer += connection->socket->readAll();
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = connection->buffer.left(end);
        connection->buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray path = requestLine.value(1);
        QByteArray range;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("range:")) range = line.mid(6).trimmed();
        }
        QTcpSocket* socket = connection->socket;
        if (path == "/page") {
            const QByteArray body = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/files/big.zip\"></head>"
                                    "<body>Your download starts shortly.</body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n");
            if (method != "HEAD") {
                socket->write(body);
                sent_ += body.size();
            }
            return;
        }
        if (path != "/files/big.zip") {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        if (range == "bytes=0-0") {
            socket->write("HTTP/1.1 206 Partial Content\r\nContent-Type: application/zip\r\nContent-Range: bytes 0-0/" +
                          QByteArray::number(fileSize) + "\r\nContent-Length: 1\r\n\r\n");
            if (method != "HEAD") {
                socket->write("P");
                sent_ += 1;
            }
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                      QByteArray::number(fileSize) + "\r\n\r\n");
        if (method == "HEAD") return;
        connection->remaining = fileSize;
        pump(connection);
    }

    void pump(const std::shared_ptr<Connection>& connection) {
        QTcpSocket* socket = connection->socket;
        // Keep a little in flight, never the file.
        while (connection->remaining > 0 && socket->bytesToWrite() < 2 * chunkSize &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 size = std::min(chunkSize, connection->remaining);
            if (piece_.size() != size) piece_ = QByteArray(size, 'z');
            socket->write(piece_);
            connection->remaining -= size;
            sent_ += size;
        }
        if (connection->remaining == 0 && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray piece_;
    qint64 sent_ = 0;
};

void BM_DownloadBehindARefreshPage(benchmark::State& state) {
    for (auto _ : state) {
        StreamingServer server;
        if (!server.listen()) {
            state.SkipWithError("could not listen on 127.0.0.1");
            return;
        }
        QTemporaryDir folder;
        auto client = HalyxHttpClient::create(HttpClientSettings{});
        auto engine = std::make_shared<DownloadManager>([client] { return client; });

        // The longest gap between two ticks of a 5 ms timer: how long the loop was blocked.
        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.restart());
        });

        resetPeakMemory();
        const qint64 before = procStatusBytes("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticker.start();
        const auto task = engine->addDownload(server.url(QStringLiteral("/page")), folder.path());
        while (!isTerminal(task->status.value())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ticker.stop();
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        const qint64 peakGrowth = procStatusBytes("VmHWM:") - before;

        const QString target = folder.filePath(QStringLiteral("big.zip"));
        if (task->status.value() != DownloadStatus::completed || QFileInfo(target).size() != fileSize) {
            state.SkipWithError(("the download did not complete: " + task->errorText()).toStdString().c_str());
            return;
        }
        const double servedRatio = static_cast<double>(server.bodyBytesSent()) / static_cast<double>(fileSize);
        state.counters["MiB_per_s"] = static_cast<double>(fileSize) / (1024.0 * 1024.0) / seconds;
        state.counters["peak_growth_MiB"] = static_cast<double>(peakGrowth) / (1024.0 * 1024.0);
        state.counters["served_ratio"] = servedRatio;
        state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
        if (peakGrowth >= 64LL * 1024 * 1024) state.SkipWithError("peak memory grew by 64 MiB or more");
        if (servedRatio >= 1.1) state.SkipWithError("the server sent 1.1 times the file or more");
        if (longestStall > 50) state.SkipWithError("the event loop was blocked for more than 50 ms");
    }
}
BENCHMARK(BM_DownloadBehindARefreshPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "core_benchmark_main.h"
