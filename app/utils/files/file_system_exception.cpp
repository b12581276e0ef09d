#include "utils/files/file_system_exception.h"

FileSystemException::FileSystemException(const QString& message, const QString& path, int osError)
    : HalyxException(path.isEmpty() ? message : message + QStringLiteral(", path = '") + path + QStringLiteral("'")),
      path_(path),
      osError_(osError) {}
