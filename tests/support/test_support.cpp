#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString TempFolderTest::path(const QString& relative) const {
    return relative.isEmpty() ? tempDir.path() : tempDir.filePath(relative);
}

QString TempFolderTest::writeFile(const QString& relative, const QByteArray& content) const {
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << target.toStdString();
        return target;
    }
    file.write(content);
    return target;
}

QString fixturePath(const QString& relative) {
    const QString root = QStringLiteral(HALYX_FIXTURES_DIR);
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QFile::copy(entry, target);
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
}
