/*
 * Reads processes from a folder laid out like /proc: numbered subfolders give the ids, the "exe"
 * link the program, and "cmdline" the arguments. Processes can end between these calls, so a
 * failed read of one process gives none, while an unreadable list throws.
 */
#include "process_detection/process_list.h"

#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <array>

namespace {

QString entryOf(const QString& procFolder, qint64 processId, const char* name) {
    return procFolder + QLatin1Char('/') + QString::number(processId) + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

QList<qint64> ProcFsProcessList::processIds() {
    const QDir folder(procFolder_);
    // entryList() would give an empty list here, which JrePathDetector takes as proof that the
    // game isn't running.
    if (!folder.exists() || !folder.isReadable()) {
        throw FileSystemException(QStringLiteral("The process list cannot be read."), procFolder_);
    }
    QList<qint64> ids;
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        // /proc also holds folders such as "sys" and "net", which fail the conversion and are
        // skipped.
        const qint64 id = name.toLongLong(&isNumber);
        if (isNumber && id > 0) ids.append(id);
    }
    return ids;
}

std::optional<QString> ProcFsProcessList::executablePath(qint64 processId) {
    // The link itself, not what it resolves to: it already names the program's real file.
    const QByteArray link = QFile::encodeName(entryOf(procFolder_, processId, "exe"));
    std::array<char, 4096> buffer{};
    // readlink() writes no ending NUL, so the returned length alone marks the end of the path; it
    // is -1 on failure.
    const ssize_t length = ::readlink(link.constData(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::nullopt;
    return QFile::decodeName(QByteArray(buffer.data(), static_cast<qsizetype>(length)));
}

std::optional<QStringList> ProcFsProcessList::commandLine(qint64 processId) {
    QFile file(entryOf(procFolder_, processId, "cmdline"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringList arguments;
    // "java", NUL, "-version", NUL splits into three pieces, the last one empty. An empty file
    // ends as an empty list, not none, so callers check before taking first().
    for (const QByteArray& argument : bytes.split('\0')) arguments.append(QString::fromLocal8Bit(argument));
    // The arguments end with a NUL, which leaves one empty piece.
    if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
    return arguments;
}
