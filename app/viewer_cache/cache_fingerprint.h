#pragma once

// What a parser read from one source (the game core or a mod variant), kept in the source's
// cache file so the next start can tell, without parsing, whether the cached result still
// stands: every folder listing and every file's modification time it used.

#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// One folder a parser listed.
struct RecordedDirectory {
    bool recursive = false;
    // The listing relative to the folder, "/" separators, sorted by code units.
    QStringList entries;

    bool operator==(const RecordedDirectory&) const = default;
};

struct CacheFingerprint {
    // By path relative to the source root, "/" separators.
    std::map<QString, RecordedDirectory> dirs;
    // Last-modified time in milliseconds since the epoch, by path relative to the source root.
    std::map<QString, qint64> files;

    bool operator==(const CacheFingerprint&) const = default;

    // {"dirs": {path: {"recursive", "entries"}}, "files": {path: milliseconds}}.
    Json toEncodable() const;
    // None when the value is not of that shape anywhere (keys are taken as texts).
    static std::optional<CacheFingerprint> tryDecode(const Json& value);

    // Whether every recorded folder lists the same entries and every recorded file has the same
    // modification time below `sourceRoot`. Any error reading them counts as changed. Blocks on
    // the disk: call it off the user-interface thread.
    bool isUnchanged(const QString& sourceRoot) const;
};

// The entries of a folder as the fingerprint compares them: files, folders and links (a
// broken one too), hidden ones included, as absolute paths; below it as well when
// `recursive`. Links are followed, but each real folder is listed once, so a link back to a
// parent ends. A missing folder lists nothing. Throws FileSystemException when a folder
// cannot be read. Parsers list through it, so what they record is what the check lists.
QStringList listFolderEntries(const QString& folder, bool recursive);

// Hands to a parser of one source; it tells the recorder each file it read and each folder
// listing it used. Used by one parse on one thread.
class ParseRecorder {
public:
    explicit ParseRecorder(QString sourceRoot) : sourceRoot_(std::move(sourceRoot)) {}

    const QString& sourceRoot() const { return sourceRoot_; }

    // Records the file's modification time; a file that vanished or cannot be read is not
    // recorded (the parse fails on it anyway, or goes on without it).
    void file(const QString& path);
    // Records a listing of `folder` (absolute paths, as listFolderEntries gives them). A
    // recursive record is not replaced by a shallow one.
    void directory(const QString& folder, const QStringList& listing, bool recursive = false);
    // None when nothing was recorded.
    std::optional<CacheFingerprint> build() const;

private:
    QString relativeToSource(const QString& path) const;

    QString sourceRoot_;
    CacheFingerprint recorded_;
};
