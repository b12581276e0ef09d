#pragma once

// The download engine: fetches one file per web address into a given folder. A share link
// becomes a direct link, redirects and HTML refresh pages are followed to the final address,
// the answer must be a file, and the body is streamed to disk under a temporary name and
// renamed when complete, so no archive is ever held in memory. A ".partial" file found beside
// the target is resumed. At most as many downloads run at once as the limit allows (the
// setting `maxHttpRequestsAtOnce` for the application's engine, two otherwise); the others
// wait in order and hold nothing but their task.

#include "halyx/downloads/download_task.h"
#include "halyx/downloads/file_host_links.h"
#include "utils/net/http_client.h"
#include "utils/state/provider_container.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class DownloadManager final : public std::enable_shared_from_this<DownloadManager> {
public:
    // Where each run takes the shared client from; none when it is gone (the container went).
    using ClientSource = std::function<std::shared_ptr<HalyxHttpClient>()>;
    // How many downloads may run at once, read whenever one could start.
    using WorkerLimitSource = std::function<int()>;

    // The limit without a source.
    static constexpr int workerLimit = 2;
    static constexpr std::chrono::milliseconds startPause{500};
    // More hops than this (redirects and refresh pages) fail the run.
    static constexpr int maxHops = 3;
    // A web page read for a refresh element or a download form is never larger than this.
    static constexpr qint64 maxPageBytes = 8 * 1024 * 1024;

    explicit DownloadManager(ClientSource clientSource, std::chrono::milliseconds pause = startPause);
    Q_DISABLE_COPY_MOVE(DownloadManager)

    // The address's task: the running one for the same address and folder, else a new queued
    // one. None for an empty address. An empty folder means ".".
    std::shared_ptr<DownloadTask> addDownload(const QString& url, const QString& directory);
    // The same into a fresh temporary folder that the run makes only when it starts (the
    // task's `madeFolder`); a run that fails or is cancelled removes it again.
    std::shared_ptr<DownloadTask> addDownloadIntoFreshFolder(const QString& url);
    // Cancels the address's task: a queued one never starts, a running transfer is aborted
    // and its partial body discarded.
    void cancelDownload(const QString& url);

    std::shared_ptr<DownloadTask> taskFor(const QString& url) const { return taskByUrl_.value(url); }
    int activeWorkers() const { return activeWorkers_; }
    void setWorkerLimitSource(WorkerLimitSource source) { workerLimitSource_ = std::move(source); }
    // The limit in force now; at least 1.
    int currentWorkerLimit() const;
    int queuedRequests() const { return static_cast<int>(queue_.size()); }

    // Follows redirects and refresh pages to the address that serves the file, with its
    // headers. Fails with "Too many redirects: {url}" on a third hop.
    static QCoro::Task<UrlResponse> fetchFinalUrlAndHeaders(QString url, std::shared_ptr<HalyxHttpClient> client,
                                                            HostType hostType = HostType::unknown);
    // Headers from a one-byte range request, else from a HEAD request; empty when both fail.
    // A redirect loop fails at once: the other request would loop the same way.
    static QCoro::Task<HeaderMap> fetchHeadersEfficiently(QString url, std::shared_ptr<HalyxHttpClient> client,
                                                          HostType hostType = HostType::unknown);
    static QCoro::Task<bool> isDownloadableFile(QString url, HeaderMap headers, std::shared_ptr<HalyxHttpClient> client);
    // The answer is a file by its headers alone (no host check).
    static bool isDownloadableByHeaders(const HeaderMap& headers);
    // The file name from the headers, else the address's last path segment; made safe for a
    // file name ("download" when nothing usable is left). Fails when neither gives a name.
    static QString fetchFileNameFromUrl(const QString& url, const HeaderMap& headers);
    static std::optional<QString> filenameFromContentDisposition(const std::optional<QString>& value);
    // A name from outside made one plain file name; "download" when nothing usable is left.
    static QString safeFileName(const QString& name);

private:
    struct Queued {
        DownloadRequest request;
        std::shared_ptr<DownloadTask> task;
    };
    struct Run;

    std::shared_ptr<DownloadTask> enqueue(const DownloadRequest& request);
    QCoro::Task<void> startExecution();
    QCoro::Task<void> download(Queued queued);
    QCoro::Task<void> runSteps(std::shared_ptr<Run> run);
    QCoro::Task<void> transfer(std::shared_ptr<Run> run, QString link, QString target);
    void releaseWorker();
    void fail(const std::shared_ptr<DownloadTask>& task, std::exception_ptr error);

    ClientSource clientSource_;
    WorkerLimitSource workerLimitSource_;
    std::chrono::milliseconds pause_;
    QHash<QString, std::shared_ptr<DownloadTask>> taskByUrl_;
    std::deque<Queued> queue_;
    int activeWorkers_ = 0;
    // Each running task's abort handle, so that a cancel reaches its transfer.
    QHash<const DownloadTask*, std::shared_ptr<HttpAbortHandle>> running_;
};

// The temporary folder a download goes into: a new, uniquely named folder in the system's
// temporary folder. Throws when it cannot be made.
QString createDownloadFolder();

// The one engine of the application.
extern const Provider<std::shared_ptr<DownloadManager>> downloadManagerInstance;
