#pragma once

#include <QString>

// The operating systems whose path rules Halyx knows. The game folder layout and path
// normalisation depend on it; the rules of either can be applied on any machine, so
// both are tested everywhere.
enum class OsPlatform { windows, linux };

// The platform Halyx runs on.
OsPlatform currentPlatform();
// The platform's name in lower case ("windows", "linux").
QString platformName(OsPlatform platform);

// Joins a relative path onto a folder with the platform's separator, adding none when the
// folder already ends in a separator. Nothing is normalised.
QString joinPath(const QString& folder, const QString& relative, OsPlatform platform = currentPlatform());

// Absolute (a relative path is taken against the working folder), with "." and ".." segments
// and repeated separators removed, and the platform's separators. Lexical only: links are not
// resolved and the disk is not read.
QString normalizePath(const QString& path, OsPlatform platform = currentPlatform());

// Windows normalisation as a pure text operation, against the given working folder:
// "C:/a/./b/../c" -> "C:\a\c"; "\x" lies on the working folder's drive; "D:x" is relative
// to the working folder when that is on drive D, else to D's root; "\\server\share\..." keeps
// its server and share; ".." never climbs above the root.
QString normalizeWindowsPath(const QString& path, const QString& workingFolder);

// A file or folder path: the one place where Halyx takes paths apart and compares them.
// The text is kept as given; absolute() and normalize() make the derived forms.
class FilePath {
public:
    FilePath() = default;
    explicit FilePath(QString path) : path_(std::move(path)) {}

    const QString& toString() const { return path_; }
    bool isEmpty() const { return path_.isEmpty(); }

    // Against the process's working folder; otherwise unchanged.
    FilePath absolute() const;
    // Absolute and cleaned, as normalizePath does for the platform Halyx runs on.
    FilePath normalize() const;
    // The absolute path joined with a relative one.
    FilePath resolve(const QString& relative) const;
    // The last segment, ignoring trailing separators ("mods/VIC/" -> "VIC").
    QString name() const;
    QString nameWithExtension() const { return name(); }
    // The last extension with its dot: ".json" for "mod_info.json", ".disabled" for
    // "mod_info.json.disabled"; empty for "README" and for a name that only starts with a dot.
    QString extension() const;
    // This path relative to a folder, both taken absolute, cleaned ("../x" when outside it).
    QString relativePath(const FilePath& folder) const;
    // Whether the entry on disk (links followed) is a folder / a regular file.
    bool isDirectory() const;
    bool isFile() const;

    bool operator==(const FilePath&) const = default;

private:
    QString path_;
};
