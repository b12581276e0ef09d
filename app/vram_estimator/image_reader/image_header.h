#pragma once

// The size of an image from the first bytes of its file, never a decode: the estimator reads
// thousands of images per run and only needs their sides, bit depth and channels.

#include "utils/logging.h"

#include <QByteArray>
#include <QString>

struct ImageHeader {
    qint64 width = 0;
    qint64 height = 0;
    int bitDepth = 0;
    int numChannels = 0;

    // "ImageHeader{width: 1, height: 2, bitDepth: 8, numChannels: 4}".
    QString toString() const;
    bool operator==(const ImageHeader&) const = default;
};

// A file whose first bytes are not the header its name promises (or promise an impossible
// size). The message is the reader's own text.
class ImageHeaderException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The widest side any reader accepts. A header claiming a side of 0 or beyond it is damaged
// or hostile, and its figure would swamp every total.
inline constexpr qint64 maxImageSide = 65536;

// The header of a PNG from its first bytes (at least 29; chunk lengths and CRCs are ignored).
// Throws ImageHeaderException.
ImageHeader readPngHeadersFromBytes(const QByteArray& bytes);

// The file readers open the file, read only the bytes their format needs from its start and
// close it again on every path. A file that cannot be opened throws FileSystemException; a
// header that cannot be read, ImageHeaderException. They share no state, so any number may
// run at once on any thread.
ImageHeader readPngFileHeaders(const QString& path);   // up to 33 bytes
ImageHeader readGifFileHeaders(const QString& path);   // up to 13 bytes
ImageHeader readJpegFileHeaders(const QString& path);  // blocks of 4 KiB up to 64 KiB
ImageHeader readWebpFileHeaders(const QString& path);  // up to 30 bytes

// The folder of the last image read, kept open so that the next image in it is opened by its
// name alone: a scan reads its images a folder after another, and the walk of each full path
// from the root cost about as much as the read. One per thread; a path it cannot serve is
// opened whole, with the same outcome.
class ImageFolderCache {
public:
    ImageFolderCache() = default;
    ~ImageFolderCache();
    ImageFolderCache(const ImageFolderCache&) = delete;
    ImageFolderCache& operator=(const ImageFolderCache&) = delete;

    // The file opened read-only, or -1 with errno set.
    int open(const QString& path);

private:
    QString folder_;
    int fd_ = -1;
};

// The reader chosen by the path's ending in lower case (.png, .jpg/.jpeg, .gif, .webp); any
// other ending throws "Not an image." without opening the file. With a folder cache, the file
// is opened through it.
ImageHeader readImageDeterminingBest(const QString& path, ImageFolderCache* folders = nullptr);

enum class ImageFileKind { none, png, jpeg, gif, webp };
// Which reader the path's ending in lower case picks (none for any other ending).
ImageFileKind imageFileKind(const QString& path);

// The end of path.toLower() that holds at least its last `count` characters: only those
// when they are ASCII (no copy of the whole path for each file), else the whole.
QString lowerCaseEnd(const QString& path, qsizetype count);
