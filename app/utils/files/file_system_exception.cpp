/*
 * Appends the path, when there is one, to the message given to the base class, and keeps path and
 * error code as separate values; an expected failure has code 0.
 */
#include "utils/files/file_system_exception.h"

namespace {

QString withPath(const QString& message, const QString& path) {
    return path.isEmpty() ? message : message + QStringLiteral(", path = '") + path + QStringLiteral("'");
}

}  // namespace

FileSystemException::FileSystemException(const QString& message, const QString& path, int osError)
    : HalyxException(withPath(message, path)), path_(path), osError_(osError) {}

FileSystemException::FileSystemException(const QString& message, const QString& path, ExpectedFailure expected)
    : HalyxException(withPath(message, path), expected), path_(path), osError_(0) {}
