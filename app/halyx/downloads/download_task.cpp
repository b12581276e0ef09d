/*
 * Turns download statuses into log names and shown texts, sorts them into ended and active, and
 * lets a coroutine wait for a task's end. The wait puts a status subscription and a timer on one
 * Completer, and whichever comes first resumes the coroutine with a status or an exception.
 */
#include "halyx/downloads/download_task.h"

#include "l10n/app_localizations.h"
#include "utils/logging.h"

#include "utils/state/completer.h"

#include <QHash>
#include <QTimer>

QString toString(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::queued: return QStringLiteral("DownloadStatus.queued");
    case DownloadStatus::retrievingFileInfo: return QStringLiteral("DownloadStatus.retrievingFileInfo");
    case DownloadStatus::downloading: return QStringLiteral("DownloadStatus.downloading");
    case DownloadStatus::completed: return QStringLiteral("DownloadStatus.completed");
    case DownloadStatus::failed: return QStringLiteral("DownloadStatus.failed");
    case DownloadStatus::paused: return QStringLiteral("DownloadStatus.paused");
    case DownloadStatus::canceled: return QStringLiteral("DownloadStatus.canceled");
    }
    return {};
}

QString displayString(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::queued: return appText("downloads.status.queued"_msg);
    case DownloadStatus::retrievingFileInfo: return appText("downloads.status.retrievingFileInfo"_msg);
    case DownloadStatus::downloading: return appText("downloads.status.downloading"_msg);
    case DownloadStatus::completed: return appText("downloads.status.completed"_msg);
    case DownloadStatus::failed: return appText("downloads.status.failed"_msg);
    case DownloadStatus::paused: return appText("downloads.status.paused"_msg);
    case DownloadStatus::canceled: return appText("downloads.status.canceled"_msg);
    }
    return {};
}

// A paused download isn't terminal, so it still counts as active and a wait for its end goes on.
bool isTerminal(DownloadStatus status) {
    return status == DownloadStatus::completed || status == DownloadStatus::failed ||
           status == DownloadStatus::canceled;
}

bool isActive(DownloadStatus status) { return !isTerminal(status); }

size_t qHash(const DownloadRequest& request, size_t seed) { return qHashMulti(seed, request.url, request.directory, request.intoFreshFolder); }

QString DownloadTask::errorText() const {
    if (!error) return {};
    return LoggedError(error).text();
}

QCoro::Task<DownloadStatus> whenDownloadComplete(std::shared_ptr<DownloadTask> task, std::chrono::milliseconds limit) {
    // A task that has already ended may not change its status again, so listening alone could last
    // until the limit.
    if (isTerminal(task->status.value())) co_return task->status.value();
    Completer<DownloadStatus> ended;
    // The subscription, the timer and the shared task live in the coroutine's frame until the wait
    // is over, so the listener stays registered and the task stays alive.
    auto subscription = task->status.listen([ended](const DownloadStatus& status) mutable {
        if (isTerminal(status)) ended.complete(status);
    });
    QTimer timer;
    timer.setSingleShot(true);
    // Running out of time fails this wait alone; the task isn't cancelled and its status stays as
    // it is.
    QObject::connect(&timer, &QTimer::timeout, [ended]() mutable {
        ended.completeError(std::make_exception_ptr(
            DownloadWaitTimeoutException(QStringLiteral("Waiting for the download's end timed out."))));
    });
    timer.start(limit);
    auto waiting = ended.future();
    // A timeout set on the completer comes out here as an exception, so the line below is reached
    // with a terminal status.
    const DownloadStatus status = co_await waiting;
    co_return status;
}
