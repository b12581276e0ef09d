/*
 * Records what a parse read from disk and later checks whether the disk still looks the same. A
 * ParseRecorder collects file times and folder listings under paths relative to the source root,
 * and build hands them out as a fingerprint that converts to and from JSON. isUnchanged joins
 * those paths to a root again, lists and stats them anew and compares. Recording and checking
 * share the same helpers for times, sorting and separators, so a change to one of these must suit
 * both.
 */
#include "viewer_cache/cache_fingerprint.h"

#include "utils/files/file_system_exception.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

struct RecordedDirectoryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("recursive", &RecordedDirectory::recursive, Required<StrictBoolCodec>{});
        visit("entries", &RecordedDirectory::entries, Required<AnyTextListCodec>{});
    }
};

// Only a JSON integer: a file time written as text is no fingerprint of ours.
qint64 strictFingerprintInteger(const Json& value) {
    // The exception ends CacheFingerprint::tryDecode with none, so one bad time discards the whole
    // fingerprint rather than leaving a file unchecked.
    if (!value.is_number_integer()) throw RecordMappingException(QStringLiteral("expected an integer"));
    return value.get<std::int64_t>();
}

struct RecordedDirectoriesCodec {
    static std::map<QString, RecordedDirectory> read(const JsonRecordReader& reader, const char* key) {
        const Json& dirs = ObjectCodec::requireObject(reader, key);
        std::map<QString, RecordedDirectory> result;
        for (const auto& [path, record] : dirs.items()) {
            RecordedDirectory directory;
            // Each folder's record gets a reader of its own, and a failure in one record is not
            // caught here, so it rejects the whole map.
            readFields<RecordedDirectoryFields>(JsonRecordReader(record, "RecordedDirectory"), directory);
            result.emplace(fromStd(path), std::move(directory));
        }
        return result;
    }
    static Json write(const std::map<QString, RecordedDirectory>& dirs) {
        Json object = Json::object();
        for (const auto& [path, directory] : dirs) {
            object[toStd(path)] = writeFields<RecordedDirectoryFields>(directory);
        }
        return object;
    }
    static QString text(const std::map<QString, RecordedDirectory>& dirs) { return fromStd(write(dirs).dump()); }
};

struct FileTimesCodec {
    static std::map<QString, qint64> read(const JsonRecordReader& reader, const char* key) {
        const Json& files = ObjectCodec::requireObject(reader, key);
        std::map<QString, qint64> result;
        for (const auto& [path, time] : files.items()) result.emplace(fromStd(path), strictFingerprintInteger(time));
        return result;
    }
    static Json write(const std::map<QString, qint64>& files) {
        Json object = Json::object();
        for (const auto& [path, time] : files) object[toStd(path)] = static_cast<std::int64_t>(time);
        return object;
    }
    static QString text(const std::map<QString, qint64>& files) { return fromStd(write(files).dump()); }
};

struct CacheFingerprintFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("dirs", &CacheFingerprint::dirs, Required<RecordedDirectoriesCodec>{});
        visit("files", &CacheFingerprint::files, Required<FileTimesCodec>{});
    }
};

QString withForwardSlashes(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Entries relative to `folder`, sorted by code units, as the fingerprint keeps them.
QStringList relativeSortedEntries(const QString& folder, const QStringList& listing) {
    const QDir base(folder);
    QStringList entries;
    entries.reserve(listing.size());
    for (const QString& entry : listing) entries.append(withForwardSlashes(base.relativeFilePath(entry)));
    // QDirIterator promises no order. Without the sort, an untouched folder could compare as
    // changed, since isUnchanged compares the lists position by position.
    std::sort(entries.begin(), entries.end());
    return entries;
}

qint64 modifiedMilliseconds(const QString& path) {
    const QFileInfo info(path);
    // Throwing keeps a missing file from yielding a meaningless time: isUnchanged then answers
    // false, and ParseRecorder::file records nothing.
    if (!info.exists()) throw FileSystemException(QStringLiteral("The file does not exist."), path, ENOENT);
    return info.lastModified().toMSecsSinceEpoch();
}

void listFolderInto(const QString& folder, bool recursive, QSet<QString>& visitedRealFolders, QStringList& out) {
    const QFileInfo info(folder);
    // Checked up front because QDirIterator reports no error: a folder it cannot open would simply
    // look empty.
    if (!info.isReadable() || !info.isExecutable()) {
        throw FileSystemException(QStringLiteral("The folder cannot be read."), folder, EACCES);
    }
    // Entered before the walk goes deeper, so a link inside the folder that points back to it is
    // recognized. The canonical path has links resolved, which makes two routes to one folder
    // compare equal.
    visitedRealFolders.insert(info.canonicalFilePath());
    // QDir::System is what includes broken links on Unix, and QDir::Hidden adds the dot files.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList subfolders;
    while (it.hasNext()) {
        const QString entry = it.next();
        out.append(entry);
        // isDir follows links, so a link to a folder is queued as well, while a broken link stays
        // a plain entry.
        if (recursive && it.fileInfo().isDir()) subfolders.append(entry);
    }
    for (const QString& subfolder : subfolders) {
        // A link to a folder already listed (a parent, a sibling) is an entry, not a walk.
        if (visitedRealFolders.contains(QFileInfo(subfolder).canonicalFilePath())) continue;
        listFolderInto(subfolder, recursive, visitedRealFolders, out);
    }
}

}  // namespace

Json CacheFingerprint::toEncodable() const { return writeFields<CacheFingerprintFields>(*this); }

std::optional<CacheFingerprint> CacheFingerprint::tryDecode(const Json& value) {
    try {
        CacheFingerprint fingerprint;
        readFields<CacheFingerprintFields>(JsonRecordReader(value, "CacheFingerprint"), fingerprint);
        return fingerprint;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool CacheFingerprint::isUnchanged(const QString& sourceRoot) const {
    const QDir root(sourceRoot);
    try {
        for (const auto& [relative, recorded] : dirs) {
            const QString folder = root.filePath(relative);
            // A missing folder counts as an empty listing, not as an error. One that was absent or
            // empty at the parse and still is stays unchanged; once it has entries, the comparison
            // fails.
            const QStringList listing =
                QFileInfo(folder).isDir() ? listFolderEntries(folder, recorded.recursive) : QStringList();
            if (relativeSortedEntries(folder, listing) != recorded.entries) return false;
        }
        for (const auto& [relative, milliseconds] : files) {
            // Tests for difference, not for newer, so a file replaced by an older copy also counts
            // as changed.
            if (modifiedMilliseconds(root.filePath(relative)) != milliseconds) return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

QStringList listFolderEntries(const QString& folder, bool recursive) {
    QStringList entries;
    // Needed before the walk, because listFolderInto throws for a folder it cannot read, and a
    // missing one would fail that test.
    if (!QFileInfo(folder).isDir()) return entries;
    QSet<QString> visited;
    listFolderInto(QDir::cleanPath(folder), recursive, visited, entries);
    return entries;
}

void ParseRecorder::file(const QString& path) {
    try {
        // The right side of an assignment is evaluated first, so when modifiedMilliseconds throws,
        // operator[] has not yet added an entry with time 0. Recording the same file again
        // overwrites its time.
        recorded_.files[relativeToSource(path)] = modifiedMilliseconds(path);
    } catch (const FileSystemException&) {
        // Not there any more: nothing to compare against next time.
    }
}

void ParseRecorder::directory(const QString& folder, const QStringList& listing, bool recursive) {
    const QString key = relativeToSource(folder);
    // There is one record per folder. If a recursive listing held "data" and "data/x.csv", a later
    // shallow one with only "data" would hide changes further down. In the other cases the newer
    // listing replaces the older, flag and entries together, since isUnchanged lists again by that
    // flag.
    if (const auto existing = recorded_.dirs.find(key);
        existing != recorded_.dirs.end() && existing->second.recursive && !recursive) {
        return;
    }
    recorded_.dirs[key] = RecordedDirectory{recursive, relativeSortedEntries(folder, listing)};
}

std::optional<CacheFingerprint> ParseRecorder::build() const {
    // An empty fingerprint would have nothing to compare, so isUnchanged would answer true
    // whatever happened on disk.
    if (recorded_.dirs.empty() && recorded_.files.empty()) return std::nullopt;
    return recorded_;
}

QString ParseRecorder::relativeToSource(const QString& path) const {
    // Relative keys let the fingerprint still match after the whole source folder has moved, as
    // isUnchanged joins them to the root it is given.
    return withForwardSlashes(QDir(sourceRoot_).relativeFilePath(path));
}
