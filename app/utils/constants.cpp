#include "utils/constants.h"

#include "utils/logging.h"

#include <QDir>

#include <optional>

namespace {
std::optional<QString>& configFolder() {
    static std::optional<QString> folder;
    return folder;
}
}  // namespace

void Constants::setConfigDataFolderPath(const QString& path) {
    if (configFolder()) {
        throw HalyxException(QStringLiteral("The configuration folder is already set."));
    }
    configFolder() = QDir(path).absolutePath();
}

QString Constants::configDataFolderPath() {
    if (!configFolder()) {
        throw HalyxException(QStringLiteral("The configuration folder is read before it is set."));
    }
    return *configFolder();
}

QString Constants::cacheDirPath() { return QDir(configDataFolderPath()).filePath(QStringLiteral("cache")); }

QString Constants::viewerCacheDirPath() {
    return QDir(configDataFolderPath()).filePath(QStringLiteral("cache/viewer"));
}

void Constants::resetConfigDataFolderPathForTests() { configFolder().reset(); }
