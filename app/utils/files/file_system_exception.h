#pragma once

#include "utils/logging.h"

// A failed file operation, with the path it concerned and the system's error code (0 when none).
class FileSystemException : public HalyxException {
public:
    FileSystemException(const QString& message, const QString& path, int osError = 0);
    // One of an expected outcome (a file that may well be missing): no stack is recorded.
    FileSystemException(const QString& message, const QString& path, ExpectedFailure);
    const QString& path() const { return path_; }
    int osError() const { return osError_; }

private:
    QString path_;
    int osError_;
};
