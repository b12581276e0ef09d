#pragma once

#include "utils/logging.h"

// A failed file operation, with the path it concerned and the system's error code (0 when none).
class FileSystemException : public HalyxException {
public:
    FileSystemException(const QString& message, const QString& path, int osError = 0);
    const QString& path() const { return path_; }
    int osError() const { return osError_; }

private:
    QString path_;
    int osError_;
};
