#pragma once

// Why a download failed, as the user reads it on the download's card and in the activity
// history. The engine's own errors already say so in the user's language; a failure of the
// HTTP client or of the disk is named here by its cause, which otherwise only the log has.

#include "utils/logging.h"

#include <QString>

#include <chrono>
#include <exception>
#include <optional>

// A run's failure in the user's words; the error it was made from stays with it for the log.
class DownloadFailedException : public HalyxException {
public:
    DownloadFailedException(const QString& reason, std::exception_ptr cause)
        : HalyxException(reason), cause_(std::move(cause)) {}
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// The reason for a failed run of `address` whose client gives up on a body after
// `idleTimeout` without data, in the active language: a body cut short, a stalled body, a
// redirect loop, a full disk, or the last attempt's error when every attempt failed. None
// when the error already says what happened in the user's words.
std::optional<QString> downloadFailureReason(const std::exception_ptr& error, const QString& address,
                                             std::chrono::milliseconds idleTimeout);
