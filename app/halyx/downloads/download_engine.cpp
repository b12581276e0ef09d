/*
 * Queues web addresses and turns them into files on disk, a limited number at a time. enqueue()
 * makes the task, startExecution() gives it a worker, and download() takes it through runSteps(),
 * which resolves the address, picks a file name and hands over to transfer(). The outcome is
 * reported through the task's status and error. A cancel is the status canceled plus an abort of
 * the running request, so the steps look at that status again after waiting. A started worker has
 * to end in releaseWorker(), because the worker count is what lets the queue move on.
 */
#include "halyx/downloads/download_engine.h"

#include "halyx/downloads/download_failure.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/http_client_provider.h"
#include "l10n/app_localizations.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/net/fix_url.h"
#include "utils/net/html_page.h"
#include "utils/store/atomic_write.h"
#include "utils/string_utils.h"
#include "utils/background_pool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <limits>

namespace {

// Every scheme but these is refused at every hop: the given address, redirects, refresh targets.
void requireWebAddress(const QString& url) {
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty()) {
        throw HalyxException(appText("downloads.error.notWebAddress"_msg).arg(addressForLog(url)));
    }
}

QString headersText(const HeaderMap& headers) {
    HttpHeaders list;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        list.append({it.key().toLatin1(), it.value().toUtf8()});
    return headersForLog(list);
}

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// What a run writes its body into: a fresh file under a temporary name beside the target, or
// the bytes appended to a partial file that a 206 answer continues.
class BodyWriter {
public:
    // An empty partial name means there is nothing to continue. partialLength is the length the
    // partial file had before this run, and discard() cuts back to it.
    BodyWriter(QString target, QString partial, qint64 partialLength)
        : target_(std::move(target)), partial_(std::move(partial)), partialLength_(partialLength) {}
    // A writer that goes away without takeFresh() or closeAppend() undoes its work, so an
    // exception in the middle of a transfer needs no cleanup of its own.
    ~BodyWriter() { discard(); }
    BodyWriter(const BodyWriter&) = delete;
    BodyWriter& operator=(const BodyWriter&) = delete;

    // The head of an attempt: 206 appends to the partial file, 200 starts a fresh file,
    // anything else takes no body.
    void begin(int statusCode) {
        discard();
        status_ = statusCode;
        // Without a partial file a 206 falls through to the next branch, since it lies within 200
        // to 299, and is written as a fresh file.
        if (statusCode == 206 && !partial_.isEmpty()) {
            append_ = std::make_unique<QFile>(partial_);
            if (!append_->open(QIODevice::WriteOnly | QIODevice::Append)) {
                throw FileSystemException(
                    QStringLiteral("Cannot append to the partial file: ") + append_->errorString(), partial_);
            }
        } else if (statusCode >= 200 && statusCode <= 299) {
            fresh_ = std::make_unique<AtomicFileWriter>(target_);
        }
    }
    void write(const QByteArray& piece) {
        if (append_) {
            if (append_->write(piece) != piece.size()) {
                throw FileSystemException(QStringLiteral("Writing the partial file failed: ") + append_->errorString(),
                                          partial_);
            }
        } else if (fresh_) {
            fresh_->write(piece);
        }
    }
    int status() const { return status_; }
    bool appends() const { return append_ != nullptr; }
    std::unique_ptr<AtomicFileWriter> takeFresh() { return std::move(fresh_); }
    void closeAppend() {
        if (!append_) return;
        // The result is kept because close() reports nothing. The error is thrown only once
        // append_ is empty, so from here on discard() no longer shortens the partial file.
        const bool flushed = append_->flush();
        append_->close();
        append_.reset();
        if (!flushed) throw FileSystemException(QStringLiteral("Writing the partial file failed."), partial_);
    }
    // Whatever this attempt wrote goes: a fresh file's temporary, or what was appended.
    void discard() {
        fresh_.reset();
        if (append_) {
            // Closing comes first: it writes out what QFile still buffers, and only then can the
            // cut remove it. With 1000 bytes before the run and 300 appended, the file goes from
            // 1300 back to 1000.
            append_->close();
            append_.reset();
            QFile::resize(partial_, partialLength_);
        }
    }

private:
    QString target_;
    QString partial_;
    qint64 partialLength_;
    int status_ = 0;
    std::unique_ptr<AtomicFileWriter> fresh_;
    std::unique_ptr<QFile> append_;
};

bool isHtml(const HalyxHttpResponse& head) {
    return QString::fromUtf8(head.header("content-type").value_or(QByteArray()))
        .toLower()
        .contains(QLatin1String("text/html"));
}

}  // namespace

// What one run shares between its coroutines and callbacks. request is the run's own copy, so
// download() can fill in the directory without changing the task's request, which enqueue()
// compares.
struct DownloadManager::Run {
    DownloadRequest request;
    std::shared_ptr<DownloadTask> task;
    std::shared_ptr<HalyxHttpClient> client;
    std::shared_ptr<HttpAbortHandle> abort = std::make_shared<HttpAbortHandle>();
    QElapsedTimer clock;
    // The addresses of this run, kept out of its log lines.
    QStringList addresses;

    void log(const QString& message) const {
        Fimber::d(QStringLiteral("Download T=%1: ").arg(clock.elapsed()) + message);
    }
    // The task's status is the one mark of a cancel, so overwriting canceled with another status
    // would bring the run back to life.
    bool cancelled() const { return task->status.value() == DownloadStatus::canceled; }
};

const Provider<std::shared_ptr<DownloadManager>> downloadManagerInstance(
    QStringLiteral("downloadManagerInstance"), [](Ref& ref) {
        // The engine may outlive the container, so it holds a QPointer and checks it at each use.
        // A null client makes download() give its worker back.
        const QPointer<ProviderContainer> container(&ref.container());
        auto engine = std::make_shared<DownloadManager>([container]() -> std::shared_ptr<HalyxHttpClient> {
            if (!container || container->isRetired()) return nullptr;
            return container->read(halyxHttpClient);
        });
        // Read at each start, not watched: a changed setting keeps the queue.
        engine->setWorkerLimitSource([container]() -> int {
            if (!container || container->isRetired()) return DownloadManager::workerLimit;
            try {
                const qint64 limit = container->read(appSettings).maxHttpRequestsAtOnce;
                // A setting of 0 or less becomes 1, and one beyond the range of int becomes the
                // largest int instead of wrapping in the cast.
                return static_cast<int>(std::clamp<qint64>(limit, 1, std::numeric_limits<int>::max()));
            } catch (...) {
                return DownloadManager::workerLimit;
            }
        });
        return engine;
    });

QString createDownloadFolder() {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/halyx-download-XXXXXX"));
    if (!folder.isValid()) {
        throw HalyxException(QStringLiteral("Could not create a temporary download folder: ") + folder.errorString());
    }
    // Without this the folder would be deleted when the QTemporaryDir goes out of scope at the
    // return. From here on the caller owns it: download() removes it unless the task completed.
    folder.setAutoRemove(false);
    return folder.path();
}

DownloadManager::DownloadManager(ClientSource clientSource, std::chrono::milliseconds pause)
    : clientSource_(std::move(clientSource)), pause_(pause) {}

int DownloadManager::currentWorkerLimit() const {
    // A limit below 1 would keep startExecution() from taking any request, so the lower bound
    // holds for whatever the source returns.
    return std::max(1, workerLimitSource_ ? workerLimitSource_() : workerLimit);
}

std::shared_ptr<DownloadTask> DownloadManager::addDownload(const QString& url, const QString& directory) {
    if (url.isEmpty()) return nullptr;
    return enqueue(DownloadRequest{url, directory.isEmpty() ? QStringLiteral(".") : directory});
}

std::shared_ptr<DownloadTask> DownloadManager::addDownloadIntoFreshFolder(const QString& url) {
    if (url.isEmpty()) return nullptr;
    // The directory stays empty until download() makes the folder, so a request cancelled in the
    // queue leaves none behind.
    return enqueue(DownloadRequest{url, QString(), true});
}

std::shared_ptr<DownloadTask> DownloadManager::enqueue(const DownloadRequest& request) {
    const QString url = request.url;
    const std::shared_ptr<DownloadTask> current = taskByUrl_.value(url);
    // An equal request that is still active shares its task. Otherwise a new task takes over the
    // address in taskByUrl_ and is then the one cancelDownload() finds.
    if (current && isActive(current->status.value()) && current->request() == request) return current;
    if (current) std::erase_if(queue_, [&url](const Queued& queued) { return queued.request.url == url; });

    auto task = std::make_shared<DownloadTask>(request);
    queue_.push_back(Queued{request, task});
    taskByUrl_.insert(url, task);
    // The coroutine runs at once up to its first wait, so with a free worker the task may already
    // have left the queue, or even have failed on a bad address, when it is returned. Dropping the
    // returned object does not stop a QCoro task.
    auto starting = startExecution();
    return task;
}

void DownloadManager::cancelDownload(const QString& url) {
    Fimber::d(QStringLiteral("Cancel Download: ") + addressForLog(url));
    const std::shared_ptr<DownloadTask> task = taskByUrl_.value(url);
    // The status has to change before the abort below: the abort can end the request with an
    // exception, and download() tells a cancel from a failure by this status.
    if (task && isActive(task->status.value())) task->status.set(DownloadStatus::canceled);
    std::erase_if(queue_, [&url](const Queued& queued) { return queued.request.url == url; });
    if (task) {
        if (const auto abort = running_.value(task.get())) abort->abort();
    }
}

QCoro::Task<void> DownloadManager::startExecution() {
    if (activeWorkers_ >= currentWorkerLimit() || queue_.empty()) co_return;
    const std::shared_ptr<DownloadManager> self = shared_from_this();
    // Both conditions are read again after the pause, since other calls may have emptied the queue
    // or taken workers meanwhile. With a limit of 2 and three requests waiting, the first starts,
    // the second follows after the pause, and the third stays queued until releaseWorker() calls
    // in.
    while (!self->queue_.empty() && self->activeWorkers_ < self->currentWorkerLimit()) {
        // Counted before download() is called, because that runs straight away and may give the
        // worker back before it returns.
        ++self->activeWorkers_;
        Fimber::d(QStringLiteral("Concurrent workers: %1").arg(self->activeWorkers_));
        Queued next = std::move(self->queue_.front());
        self->queue_.pop_front();
        // Not awaited: the loop goes on while the transfer runs, which is what lets workers
        // overlap.
        auto running = self->download(std::move(next));
        if (self->queue_.empty() || self->activeWorkers_ >= self->currentWorkerLimit()) break;
        co_await QCoro::sleepFor(self->pause_);
    }
}

void DownloadManager::releaseWorker() {
    // The count has to drop first, or startExecution() could still find the limit reached.
    --activeWorkers_;
    if (!queue_.empty()) auto starting = startExecution();
}

void DownloadManager::fail(const std::shared_ptr<DownloadTask>& task, std::exception_ptr error) {
    // The error goes in before the status, so whoever reacts to failed already finds it.
    task->error = std::move(error);
    task->status.set(DownloadStatus::failed);
}

QCoro::Task<void> DownloadManager::download(Queued queued) {
    const std::shared_ptr<DownloadManager> self = shared_from_this();
    auto run = std::make_shared<Run>();
    run->clock.start();
    run->request = queued.request;
    run->task = queued.task;
    QString clientFailure = QStringLiteral("no client");
    try {
        run->client = self->clientSource_ ? self->clientSource_() : nullptr;
    } catch (const std::exception& error) {
        clientFailure = QString::fromUtf8(error.what());
    } catch (...) {
        clientFailure = LoggedError(std::current_exception()).text();
    }
    if (!run->client) {
        // The task keeps its status; the worker is free for the next request.
        Fimber::w(QStringLiteral("Could not read halyxHttpClient, container might be disposed: ") + clientFailure);
        self->releaseWorker();
        co_return;
    }
    if (run->cancelled()) {
        self->releaseWorker();
        co_return;
    }
    // Keyed by the task and not by the address, so an older and a newer run for one address keep
    // separate abort handles. The run holds the task, which keeps the raw pointer valid.
    self->running_.insert(run->task.get(), run->abort);
    std::exception_ptr failure;
    // An exception is only stored here, so the cleanup that follows is the same for success,
    // cancel and failure.
    try {
        if (run->request.intoFreshFolder) {
            run->request.directory = createDownloadFolder();
            run->task->madeFolder = run->request.directory;
        }
        auto steps = self->runSteps(run);
        co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    self->running_.remove(run->task.get());
    // A folder made for this run goes with a run that did not complete: nothing will read it.
    if (run->task->madeFolder && run->task->status.value() != DownloadStatus::completed) {
        QDir(*run->task->madeFolder).removeRecursively();
    }
    if (failure) {
        // Aborting a request surfaces as an exception too. The task already says canceled, and
        // fail() must not turn that into failed.
        if (run->cancelled()) {
            run->log(QStringLiteral("Cancelled: ") + addressForLog(run->request.url));
        } else {
            // The message may name the address with its query, which can hold a token.
            QString message = LoggedError(failure).text();
            for (const QString& address : run->addresses) message.replace(address, addressForLog(address));
            Fimber::w(QStringLiteral("Error downloading: ") + message);
            // The card and the history show the cause, not only that the client gave up.
            if (const auto reason =
                    downloadFailureReason(failure, run->request.url, run->client->timings().idleTimeout)) {
                failure = std::make_exception_ptr(DownloadFailedException(*reason, failure));
            }
            self->fail(run->task, failure);
        }
    }
    self->releaseWorker();
}

QCoro::Task<void> DownloadManager::runSteps(std::shared_ptr<Run> run) {
    const QString given = run->request.url;
    requireWebAddress(given);
    run->task->status.set(DownloadStatus::retrievingFileInfo);

    auto directTask = makeDirectDownloadLink(given, run->client);
    const QString direct = co_await directTask;
    // download() shortens the addresses in this list when it logs a failure, so a newly found one
    // is added before the next step uses it.
    run->addresses << given << direct;
    run->log(QStringLiteral("Direct download link: '%1'").arg(addressForLog(direct)));
    requireWebAddress(direct);
    // A cancel does not stop a waiting coroutine by itself. Checking after the wait keeps the next
    // step from starting and from overwriting canceled.
    if (run->cancelled()) co_return;

    const HostType hostType = determineHostType(direct);
    auto finalTask = fetchFinalUrlAndHeaders(direct, run->client, hostType);
    const UrlResponse resolved = co_await finalTask;
    run->log(QStringLiteral("Final URL: '%1' with headers: '%2'")
                 .arg(addressForLog(resolved.url), headersText(resolved.headers)));
    if (run->cancelled()) co_return;

    // Resolving may have ended at a different address, so the rewriting is applied a second time
    // to the result.
    auto secondDirectTask = makeDirectDownloadLink(resolved.url, run->client);
    const QString link = co_await secondDirectTask;
    run->addresses << resolved.url << link;
    run->log(QStringLiteral("Final direct download link: '%1'").arg(addressForLog(link)));
    requireWebAddress(link);
    if (run->cancelled()) co_return;

    const QString folder = run->request.directory;
    if (!QFileInfo(folder).isDir()) {
        throw HalyxException(appText("downloads.error.folderMissing"_msg).arg(QDir::toNativeSeparators(folder)));
    }
    const QString fileName = fetchFileNameFromUrl(link, resolved.headers);
    // One plain name directly inside the folder, joined with the platform's separator.
    const QString target = QDir::cleanPath(QDir(folder).absolutePath() + QLatin1Char('/') + fileName);
    // cleanPath() has resolved dots by now, so a name that climbs out shows a different parent:
    // for the folder /data and the name ../a.zip the target is /a.zip, whose parent is / and not
    // /data.
    if (QFileInfo(target).absolutePath() != QDir::cleanPath(QDir(folder).absolutePath())) {
        throw HalyxException(appText("downloads.error.outsideFolder"_msg).arg(fileName));
    }
    // Set ahead of the status, so the path is known to whoever reacts to downloading. No wait lies
    // between the last check for a cancel and the change of status, so a cancel seen there is not
    // overwritten.
    run->task->file.set(QDir::toNativeSeparators(target));
    run->task->status.set(DownloadStatus::downloading);

    auto downloadableTask = isDownloadableFile(link, resolved.headers, run->client);
    const bool downloadable = co_await downloadableTask;
    if (!downloadable) {
        Fimber::w(QStringLiteral("Not a downloadable file: '%1' (Content-Type: %2, Content-Disposition: %3).")
                      .arg(addressForLog(link),
                           resolved.headers.value(QStringLiteral("content-type"), QStringLiteral("unknown")),
                           resolved.headers.value(QStringLiteral("content-disposition"), QStringLiteral("none"))));
        throw HalyxException(appText("downloads.error.webPage"_msg));
    }
    run->log(QStringLiteral("File is downloadable."));
    if (run->cancelled()) co_return;

    auto transferring = transfer(run, link, target);
    co_await transferring;
}

QCoro::Task<void> DownloadManager::transfer(std::shared_ptr<Run> run, QString link, QString target) {
    // A file under the final name counts as the finished download, and no request is made. This
    // method gives data that name only by the rename or the commit further down, not while it is
    // still arriving.
    if (QFileInfo::exists(target)) {
        run->log(QStringLiteral("File already eists: ") + target);
        run->task->status.set(DownloadStatus::completed);
        co_return;
    }
    const QString partial = target + QStringLiteral(".partial");
    // A partial file is only continued by this method, not created. An empty one still counts as
    // resuming and asks for the range from byte 0.
    const bool resuming = QFileInfo(partial).isFile();
    const qint64 offset = resuming ? QFileInfo(partial).size() : 0;
    if (resuming) run->log(QStringLiteral("Partial file already exists: ") + partial);

    auto writer = std::make_shared<BodyWriter>(target, resuming ? partial : QString(), offset);
    HttpGetOptions options;
    options.abortHandle = run->abort;
    if (resuming)
        options.headers = QMap<QString, QString>{{QStringLiteral("range"), QStringLiteral("bytes=%1-").arg(offset)}};
    // Held weakly, so the callback does not keep the task alive. A 206 answer counts only the rest
    // of the file, hence the offset: 200 of 800 bytes after a partial file of 1000 become 1200 of
    // 1800. A negative total is passed on as -1.
    const std::weak_ptr<DownloadTask> weakTask = run->task;
    options.onProgress = [weakTask, offset](qint64 received, qint64 total) {
        const auto task = weakTask.lock();
        if (!task || task->status.value() != DownloadStatus::downloading) return;
        task->downloaded.set(DownloadedAmount{received + offset, total < 0 ? -1 : total + offset});
    };
    HttpBodySink sink;
    sink.onHead = [writer](const HalyxHttpResponse& head) { writer->begin(head.statusCode); };
    sink.onPiece = [writer, run](const QByteArray& piece) {
        // A cancel between two pieces ends the transfer at once.
        if (run->cancelled()) throw HttpAbortedException(QStringLiteral("The download was cancelled."));
        writer->write(piece);
    };
    options.bodySink = sink;

    auto getting = run->client->get(link, std::move(options));
    const HalyxHttpResponse response = co_await getting;
    run->log(QStringLiteral("Got response with status: %1").arg(response.statusCode));
    if (run->cancelled()) co_return;

    const int code = response.statusCode;
    // A server that ignores the range answers 200 with the whole file, which begin() has then
    // written as a fresh one. Other codes fail the run and leave the partial file at its old
    // length.
    const bool accepted = resuming ? (code == 206 || code == 200) : (code >= 200 && code <= 299);
    if (!accepted) {
        writer->discard();
        throw HalyxException(appText("downloads.error.failedStatus"_msg).arg(code).arg(link));
    }
    if (resuming && code == 206) {
        // Only a range that starts where the partial file ends continues it.
        const QString range = QString::fromUtf8(response.header("content-range").value_or(QByteArray())).trimmed();
        static const QRegularExpression startOf(QStringLiteral("^bytes\\s+(\\d+)-"),
                                                QRegularExpression::CaseInsensitiveOption);
        // After a partial file of 1000 bytes, "bytes 1000-4999/5000" fits, while "bytes
        // 0-4999/5000" would put the start of the file behind its first 1000 bytes. A missing
        // header does not match either.
        const QRegularExpressionMatch match = startOf.match(range);
        if (!match.hasMatch() || match.captured(1).toLongLong() != offset) {
            writer->discard();
            run->log(QStringLiteral("The answer's range '%1' does not continue the partial file; starting over.")
                         .arg(range));
            QFile::remove(partial);
            // Once the partial file is gone, the second call asks without a range and cannot come
            // back to this branch.
            auto again = transfer(run, link, target);
            co_await again;
            co_return;
        }
        // Has to come before the rename, so that buffered bytes are in the file, and before the
        // writer is destroyed, which would otherwise cut the appended part off again.
        writer->closeAppend();
        if (run->cancelled()) {
            writer->discard();
            co_return;
        }
        renameSafely(partial, target);
    } else {
        std::unique_ptr<AtomicFileWriter> fresh = writer->takeFresh();
        if (!fresh) throw HalyxException(appText("downloads.error.failedStatus"_msg).arg(code).arg(link));
        // Flushing hundreds of megabytes to disk may take a while: not on the UI thread.
        std::shared_ptr<AtomicFileWriter> committing(std::move(fresh));
        QFuture<void> commit = QtConcurrent::run(&backgroundPool(), [committing] { committing->commit(); });
        co_await commit;
        if (resuming) QFile::remove(partial);
        // If the file stayed, the next download to the same target would find it and report
        // completed without a request.
        if (run->cancelled()) {
            // Too late to keep it from being written; a cancelled task never counts as complete.
            QFile::remove(target);
            co_return;
        }
    }
    // Set last, when the file stands under its final name; this status also makes download() keep
    // a folder it made.
    run->task->status.set(DownloadStatus::completed);
}

QCoro::Task<UrlResponse> DownloadManager::fetchFinalUrlAndHeaders(QString url, std::shared_ptr<HalyxHttpClient> client,
                                                                  HostType hostType) {
    auto headersTask = fetchHeadersEfficiently(url, client, hostType);
    const HeaderMap probed = co_await headersTask;
    if ((hostType == HostType::github || hostType == HostType::bitbucket || hostType == HostType::dropbox) &&
        !probed.isEmpty()) {
        auto downloadableTask = isDownloadableFile(url, probed, client);
        const bool downloadable = co_await downloadableTask;
        if (downloadable) {
            Fimber::d(QStringLiteral("Skipping additional GET request for URL: %1, headers found: %2")
                          .arg(addressForLog(url), headersText(probed)));
            co_return UrlResponse{url, probed};
        }
    }

    QString current = url;
    // One turn per address. Redirects left to this loop and refresh pages both count, so a page
    // that refreshes to itself ends at maxHops instead of running for ever.
    for (int hop = 0;; ++hop) {
        if (hop >= maxHops) throw HalyxException(appText("downloads.error.tooManyRedirects"_msg).arg(url));
        requireWebAddress(current);
        Fimber::d(QStringLiteral("Redirect count: %1, Current URL: %2").arg(hop).arg(addressForLog(current)));

        auto headTask = client->head(current);
        const HalyxHttpResponse head = co_await headTask;
        if (!head.rawResponse.redirects.isEmpty()) {
            QUrl base(current);
            // The client has already followed these. A location may be relative to the one before
            // it, so they are resolved in order: from /a/b, the steps c and /d lead to /a/c and
            // then /d.
            for (const QUrl& location : head.rawResponse.redirects) base = base.resolved(location);
            current = fixUrl(base.toString(QUrl::FullyEncoded));
        }
        const std::optional<QByteArray> location = head.header("location");
        if ((head.rawResponse.isRedirect || head.statusCode == 301 || head.statusCode == 302) && location) {
            current = QUrl(current).resolved(QUrl(QString::fromUtf8(*location))).toString(QUrl::FullyEncoded);
            continue;
        }

        // Only a web page is read; anything else is stopped once its headers are in.
        HttpGetOptions options;
        options.headers = QMap<QString, QString>{{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0")}};
        options.stopBeforeBody = [](const HalyxHttpResponse& response) { return !isHtml(response); };
        auto page = std::make_shared<QByteArray>();
        HttpBodySink sink;
        sink.onHead = [page](const HalyxHttpResponse&) { page->clear(); };
        sink.onPiece = [page](const QByteArray& piece) {
            if (page->size() + piece.size() > maxPageBytes) {
                throw HttpException(QStringLiteral("The page is larger than %1 bytes.").arg(maxPageBytes));
            }
            page->append(piece);
        };
        options.bodySink = sink;
        auto getTask = client->get(current, std::move(options));
        const HalyxHttpResponse response = co_await getTask;
        const HeaderMap headers = headerMapOf(response.headers);
        // A missing content type gives an empty text and ends the walk here as well; whether the
        // result is a file is decided later by isDownloadableFile().
        if (!headers.value(QStringLiteral("content-type")).toLower().contains(QLatin1String("text/html"))) {
            co_return UrlResponse{current, headers};
        }
        const QString html = QString::fromUtf8(*page);
        if (hostType == HostType::googleDrive) {
            if (const auto confirmed = resolveGoogleDriveConfirmation(html, current)) {
                Fimber::d(QStringLiteral("Followed Google Drive virus-scan page to: ") + addressForLog(confirmed->url));
                co_return *confirmed;
            }
        }
        const HtmlPage document(html);
        std::optional<QString> content;
        // Only the first refresh tag inside the head is used. If its content is missing or has no
        // url= part, the current page is the result.
        if (const auto headElement = document.head()) {
            for (const HtmlElement& meta : headElement->descendants(QStringLiteral("meta"))) {
                if (meta.attribute(QStringLiteral("http-equiv")).value_or(QString()).toLower() ==
                    QLatin1String("refresh")) {
                    content = meta.attribute(QStringLiteral("content")).value_or(QString());
                    break;
                }
            }
        }
        if (!content) co_return UrlResponse{current, headers};
        static const QRegularExpression refreshTarget(QStringLiteral("url=(.*)"),
                                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = refreshTarget.match(*content);
        if (!match.hasMatch()) co_return UrlResponse{current, headers};
        // Pages write the target quoted or padded: neither belongs to the address.
        QString next = match.captured(1).trimmed();
        while (next.size() >= 1 && (next.startsWith(QLatin1Char('"')) || next.startsWith(QLatin1Char('\''))))
            next.remove(0, 1);
        while (next.size() >= 1 && (next.endsWith(QLatin1Char('"')) || next.endsWith(QLatin1Char('\'')))) next.chop(1);
        next = next.trimmed();
        // Relative targets count from the page that names them. The loop then starts over with a
        // HEAD for the new address.
        current = QUrl(current).resolved(QUrl(next)).toString(QUrl::FullyEncoded);
    }
}

QCoro::Task<HeaderMap> DownloadManager::fetchHeadersEfficiently(QString url, std::shared_ptr<HalyxHttpClient> client,
                                                                HostType hostType) {
    Fimber::d(QStringLiteral("Fetching headers efficiently for URL: %1, HostType: %2")
                  .arg(addressForLog(url), toString(hostType)));
    if (hostType != HostType::googleDrive && hostType != HostType::dropbox) {
        bool failed = false;
        QString failure;
        HeaderMap headers;
        try {
            QElapsedTimer clock;
            clock.start();
            HttpGetOptions options;
            options.headers = QMap<QString, QString>{{QStringLiteral("Range"), QStringLiteral("bytes=0-0")}};
            // A server that ignores the range would send the whole file: only the headers are read.
            options.stopBeforeBody = [](const HalyxHttpResponse&) { return true; };
            auto task = client->get(url, std::move(options));
            const HalyxHttpResponse response = co_await task;
            Fimber::d(QStringLiteral("Partial GET request took %1 ms for URL: %2")
                          .arg(clock.elapsed())
                          .arg(addressForLog(url)));
            headers = headerMapOf(response.headers);
        } catch (const HttpRedirectLoopException&) {
            // A loop loops for every method: no other request can find the file.
            throw;
        } catch (const std::exception& error) {
            failed = true;
            failure = errorText(error);
        }
        if (failed) {
            Fimber::d(
                QStringLiteral("Partial GET request failed for URL: %1, falling back to normal GET request. Error: %2")
                    .arg(addressForLog(url), failure));
        } else {
            // This check stands outside the try block, so an error from it reaches the caller and
            // is not taken for a failed probe.
            auto downloadableTask = isDownloadableFile(url, headers, client);
            const bool downloadable = co_await downloadableTask;
            if (downloadable) co_return headers;
            Fimber::d(QStringLiteral(
                "No downloadable file found from efficient GET request, falling back to normal HEAD request."));
        }
    }
    try {
        QElapsedTimer clock;
        clock.start();
        auto task = client->head(url);
        const HalyxHttpResponse response = co_await task;
        Fimber::d(QStringLiteral("HEAD request took %1 ms for URL: %2").arg(clock.elapsed()).arg(addressForLog(url)));
        co_return headerMapOf(response.headers);
    } catch (const HttpRedirectLoopException&) {
        throw;
    } catch (const std::exception& error) {
        // Not fatal: with empty headers fetchFinalUrlAndHeaders() goes on to walk the address
        // itself.
        Fimber::w(QStringLiteral("HEAD request failed for URL: %1, falling back to empty headers. Error: %2")
                      .arg(addressForLog(url), errorText(error)));
    }
    co_return HeaderMap{};
}

// application/zip passes by its type, and text/plain passes when the disposition says attachment.
// Missing headers give empty texts and therefore false.
bool DownloadManager::isDownloadableByHeaders(const HeaderMap& headers) {
    if (headers.value(QStringLiteral("content-type")).toLower().startsWith(QLatin1String("application/"))) return true;
    return headers.value(QStringLiteral("content-disposition")).toLower().contains(QLatin1String("attachment"));
}

QCoro::Task<bool> DownloadManager::isDownloadableFile(QString url, HeaderMap headers,
                                                      std::shared_ptr<HalyxHttpClient> client) {
    if (isDownloadableByHeaders(headers)) co_return true;
    if (isGoogleDrive(url)) {
        auto task = checkGoogleDriveLink(url, client);
        const bool file = co_await task;
        co_return file;
    }
    if (url.contains(QLatin1String(FileHosts::megaDomain))) {
        auto task = checkMegaLink(url, client);
        const bool file = co_await task;
        co_return file;
    }
    co_return false;
}

std::optional<QString> DownloadManager::filenameFromContentDisposition(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*[^']*'[^']*'([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The extended form goes before the plain one because it can carry characters outside ASCII:
    // filename*=UTF-8''na%C3%AFve.zip gives naïve.zip. The charset label is skipped and the bytes
    // are read as UTF-8; if they are not valid, the text stays percent-encoded as it came.
    const QRegularExpressionMatch extendedMatch = extended.match(*value);
    if (extendedMatch.hasMatch()) {
        const QString raw = extendedMatch.captured(1).trimmed();
        const QByteArray decoded = QByteArray::fromPercentEncoding(raw.toLatin1());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(decoded);
        return utf8.hasError() ? raw : text;
    }
    static const QRegularExpression plain(QStringLiteral("filename\\s*=\\s*\"?([^\";]+)\"?"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch plainMatch = plain.match(*value);
    if (plainMatch.hasMatch()) return plainMatch.captured(1).trimmed();
    return std::nullopt;
}

// Returns one plain file name, or download where the given one is of no use. Both kinds of slash
// separate on every platform, so ../../a.zip and ..\a.zip both become a.zip.
QString DownloadManager::safeFileName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return QStringLiteral("download");
    // A name from outside is only ever the last part of a path.
    const QString last = trimmed.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1, -1);
    const QString fixed = fixFilenameForFileSystem(last);
    // A name of dots and underscores alone is refused: _._ has 1 dot and 2 underscores, 3 of 3
    // characters, while _a has 1 of 2 and stays.
    if (fixed.isEmpty() || fixed == QLatin1String(".") || fixed == QLatin1String("..") ||
        fixed.count(QLatin1Char('_')) + fixed.count(QLatin1Char('.')) == fixed.size()) {
        return QStringLiteral("download");
    }
    return fixed;
}

QString DownloadManager::fetchFileNameFromUrl(const QString& url, const HeaderMap& headers) {
    Fimber::d(QStringLiteral("Getting filename from url: ") + addressForLog(url));
    Fimber::d(QStringLiteral("Url %1 has headers:\n%2").arg(addressForLog(url), headersText(headers)));
    const std::optional<QString> fromHeader = filenameFromContentDisposition(
        headers.contains(QStringLiteral("content-disposition"))
            ? std::optional<QString>(headers.value(QStringLiteral("content-disposition")))
            : std::nullopt);
    // The server's name goes before the one in the address; a blank or missing one falls back to
    // the last part of the path.
    if (fromHeader && !fromHeader->trimmed().isEmpty()) return safeFileName(*fromHeader);
    // The query is not part of the path, so /files/a.zip?x=1 gives a.zip. An address that ends in
    // a slash has no segment and fails.
    const QString segment = QUrl(url).path().section(QLatin1Char('/'), -1, -1);
    if (segment.isEmpty()) throw HalyxException(appText("downloads.error.noFileName"_msg).arg(addressForLog(url)));
    // Decoding comes before safeFileName(), which then also cuts at a slash that was written as
    // %2F.
    return safeFileName(QUrl::fromPercentEncoding(segment.toUtf8()));
}
