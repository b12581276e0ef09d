/*
 * Takes paths apart and puts them together as text, by Windows or Linux rules according to a
 * platform argument. Windows normalisation splits a path into root and segments, completes the
 * root from the working folder, then resolves the dots; for Linux that work is left to Qt. The
 * FilePath methods build on these functions with the default platform and hold no state beyond the
 * text.
 */
#include "utils/files/file_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QChar backslash(u'\\');

// A Windows path taken apart: its root ("", "\", "C:", "C:\" or "\\server\share\") and the
// segments after it, still holding "." and ".." and empty parts.
struct WindowsParts {
    QString root;
    QStringList segments;
};

// Letters outside ASCII do not count, so "é:" is read as the start of an ordinary name.
bool hasDriveLetter(const QString& path) {
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128;
}

WindowsParts splitWindows(QString path) {
    // Slashes are unified first, so the tests below need to look for one separator.
    path.replace(u'/', backslash);
    WindowsParts parts;
    QString rest;
    if (path.startsWith(QStringLiteral("\\\\"))) {
        // Server and share belong to the root: ".." never climbs out of a share.
        const QStringList pieces = path.mid(2).split(backslash);
        // "//server/share/a" gives the pieces "server", "share" and "a": the root becomes
        // "\\server\share\" and "a" is the one segment. A server without a share leaves the root
        // at "\\server\".
        parts.root = QStringLiteral("\\\\") + pieces.value(0) + backslash;
        int next = 1;
        if (pieces.size() > 1) {
            parts.root += pieces[1] + backslash;
            next = 2;
        }
        parts.segments = pieces.mid(next);
        return parts;
    }
    // The root's length records which form was given: 3 characters for "C:\a", 2 for the
    // drive-relative "C:a". Later code tells the two apart by that size.
    if (hasDriveLetter(path)) {
        if (path.size() > 2 && path[2] == backslash) {
            parts.root = path.left(3);
            rest = path.mid(3);
        } else {
            parts.root = path.left(2);
            rest = path.mid(2);
        }
    } else if (path.startsWith(backslash)) {
        parts.root = QString(backslash);
        rest = path.mid(1);
    } else {
        rest = path;
    }
    // Splitting an empty text would yield one empty segment, so a bare root gets none.
    if (!rest.isEmpty()) parts.segments = rest.split(backslash);
    return parts;
}

// A drive root with its backslash has 3 characters; "C:" has 2 and "\" has 1, and both still need
// the working folder.
bool isAbsoluteRoot(const QString& root) { return root.startsWith(QStringLiteral("\\\\")) || root.size() == 3; }

// The working folder as an absolute base; one without a drive (as on a machine that has no
// drives) is rooted at "\".
WindowsParts windowsBase(const QString& workingFolder) {
    WindowsParts base = splitWindows(workingFolder);
    if (base.root.isEmpty()) {
        base.root = QString(backslash);
    } else if (base.root.size() == 2) {
        base.root += backslash;
    }
    return base;
}

QStringList resolveDots(const QStringList& segments) {
    QStringList kept;
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == u'.') continue;
        if (segment == QStringLiteral("..")) {
            // With nothing left to remove, ".." is dropped, which keeps the path at or below its
            // root: "a", "..", "..", "b" gives "b".
            if (!kept.isEmpty()) kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return kept;
}

bool isAbsoluteFor(const QString& path, OsPlatform platform) {
    if (platform == OsPlatform::linux) return path.startsWith(u'/');
    // "C:x" counts as absolute here although it depends on the drive's folder, so joinPath returns
    // it untouched instead of placing it after another path.
    return path.startsWith(u'/') || path.startsWith(backslash) || hasDriveLetter(path);
}

}  // namespace

OsPlatform currentPlatform() {
#ifdef Q_OS_WIN
    return OsPlatform::windows;
#else
    return OsPlatform::linux;
#endif
}

QString platformName(OsPlatform platform) {
    return platform == OsPlatform::windows ? QStringLiteral("windows") : QStringLiteral("linux");
}

QString joinPath(const QString& folder, const QString& relative, OsPlatform platform) {
    if (folder.isEmpty() || isAbsoluteFor(relative, platform)) return relative;
    if (relative.isEmpty()) return folder;
    const bool endsInSeparator =
        folder.endsWith(u'/') || (platform == OsPlatform::windows && folder.endsWith(backslash));
    if (endsInSeparator) return folder + relative;
    return folder + (platform == OsPlatform::windows ? backslash : QChar(u'/')) + relative;
}

QString normalizeWindowsPath(const QString& path, const QString& workingFolder) {
    WindowsParts parts = splitWindows(path);
    QString root = parts.root;
    QStringList segments = parts.segments;
    if (root.isEmpty()) {
        const WindowsParts base = windowsBase(workingFolder);
        root = base.root;
        // "mods\x" against "C:\game" becomes the root "C:\" with "game", "mods", "x". Dots are
        // resolved only after this, so a leading ".." can climb into the working folder's part.
        segments = base.segments + segments;
    } else if (root == backslash) {
        root = windowsBase(workingFolder).root;
    } else if (!isAbsoluteRoot(root)) {
        // "D:x": relative to the working folder when that lies on drive D.
        const WindowsParts base = windowsBase(workingFolder);
        // Drive letters compare without regard to case: "d:x" in "D:\games" becomes "D:\games\x",
        // with the working folder's spelling of the drive.
        if (base.root.size() == 3 && base.root.left(2).compare(root, Qt::CaseInsensitive) == 0) {
            root = base.root;
            segments = base.segments + segments;
        } else {
            root += backslash;
        }
    }
    const QStringList kept = resolveDots(segments);
    // A bare share loses its closing backslash ("\\server\share"), while "C:\" keeps it, since
    // "C:" would mean something else.
    if (kept.isEmpty() && root.startsWith(QStringLiteral("\\\\")) && root.size() > 2) {
        return root.chopped(1);
    }
    return root + kept.join(backslash);
}

QString normalizePath(const QString& path, OsPlatform platform) {
    if (platform == OsPlatform::windows) {
        return normalizeWindowsPath(path, QDir::currentPath());
    }
    const QString absolute = path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absoluteFilePath();
    return QDir::cleanPath(absolute);
}

FilePath FilePath::absolute() const {
    if (path_.isEmpty()) return FilePath(QDir::currentPath());
    return FilePath(QFileInfo(path_).absoluteFilePath());
}

FilePath FilePath::normalize() const { return FilePath(normalizePath(path_)); }

// An absolute argument replaces this path, because joinPath returns it as it is.
FilePath FilePath::resolve(const QString& relative) const {
    return FilePath(joinPath(absolute().toString(), relative));
}

QString FilePath::name() const {
    QString text = path_;
    while (text.size() > 1 && text.endsWith(u'/')) text.chop(1);
    return text.mid(text.lastIndexOf(u'/') + 1);
}

QString FilePath::extension() const {
    const QString fileName = name();
    if (fileName == u'.' || fileName == QStringLiteral("..")) return {};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot <= 0 ? QString() : fileName.mid(dot);
}

QString FilePath::relativePath(const FilePath& folder) const {
    return QDir::cleanPath(QDir(folder.absolute().toString()).relativeFilePath(absolute().toString()));
}

bool FilePath::isDirectory() const { return QFileInfo(path_).isDir(); }

bool FilePath::isFile() const { return QFileInfo(path_).isFile(); }
