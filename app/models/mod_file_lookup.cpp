#include "models/mod_file_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

std::optional<QString> resolveInsideFolder(const QString& folder, const QString& relative) {
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.trimmed().isEmpty() || QDir::isAbsolutePath(path)) return std::nullopt;
    // A drive-relative Windows path ("C:x") is no path inside the mod either.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return std::nullopt;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString resolved = QDir::cleanPath(root + QLatin1Char('/') + path);
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!resolved.startsWith(prefix) || resolved.size() == prefix.size()) return std::nullopt;
    return resolved;
}

std::optional<QString> findExistingInsideFolder(const QString& folder, const QString& relative) {
    const std::optional<QString> resolved = resolveInsideFolder(folder, relative);
    if (!resolved) return std::nullopt;
    if (QFileInfo::exists(*resolved)) return resolved;

    // Walk down from the folder, matching each segment in any letter case.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList segments = resolved->mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = root;
    for (const QString& segment : segments) {
        const QString exact = current + QLatin1Char('/') + segment;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        const auto match = std::find_if(entries.cbegin(), entries.cend(), [&](const QString& entry) {
            return entry.compare(segment, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.cend()) return std::nullopt;
        current += QLatin1Char('/') + *match;
    }
    return current;
}
