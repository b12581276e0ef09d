#pragma once

// The download engine's record of one request: what was asked, and the observable status,
// progress and file that the download list, its toasts and the buttons follow.

#include "utils/state/observable_value.h"

#include "utils/logging.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

enum class DownloadStatus { queued, retrievingFileInfo, downloading, completed, failed, paused, canceled };

// "DownloadStatus.<member>", for logs.
QString toString(DownloadStatus status);
// The text shown for a status, in the active language.
QString displayString(DownloadStatus status);
bool isTerminal(DownloadStatus status);
// Queued, retrieving file info, downloading or paused.
bool isActive(DownloadStatus status);

struct DownloadRequest {
    QString url;
    QString directory;
    // The run makes a fresh temporary folder of its own when it starts (`directory` stays
    // empty): a waiting request holds no folder.
    bool intoFreshFolder = false;
    bool operator==(const DownloadRequest&) const = default;
};

size_t qHash(const DownloadRequest& request, size_t seed = 0);

struct DownloadedAmount {
    // Bytes received, with those already on disk before a resume.
    qint64 received = 0;
    // The declared length plus the bytes already on disk; -1 when the length is unknown.
    qint64 total = 0;
    double progressRatio() const { return total == 0 ? 0.0 : static_cast<double>(received) / static_cast<double>(total); }
    bool operator==(const DownloadedAmount&) const = default;
};

class DownloadTask final {
public:
    explicit DownloadTask(DownloadRequest request) : request_(std::move(request)) {}
    Q_DISABLE_COPY_MOVE(DownloadTask)

    const DownloadRequest& request() const { return request_; }

    ObservableValue<DownloadStatus> status{DownloadStatus::queued};
    ObservableValue<DownloadedAmount> downloaded;
    ObservableValue<std::optional<QString>> file;
    // Why the run failed, or, set by the download list and the installer, why installing the
    // downloaded file failed.
    std::exception_ptr error;
    // The folder the run made for a request into a fresh folder, once it started; the run
    // removes it again unless it completed.
    std::optional<QString> madeFolder;

    // The error's text; empty without one.
    QString errorText() const;

private:
    DownloadRequest request_;
};

// The wait for a task's end ran out.
class DownloadWaitTimeoutException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The task's terminal status, as soon as it has one (at once when it has). Fails with
// DownloadWaitTimeoutException after `limit`.
QCoro::Task<DownloadStatus> whenDownloadComplete(std::shared_ptr<DownloadTask> task,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(7200));
