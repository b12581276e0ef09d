/*
 * Reads the size, bit depth and channel count of PNG, JPEG, GIF and WEBP images from the start of
 * the file, without decoding any pixels. The ending of the file name picks the format, an
 * ImageFile fetches the bytes, and a reader for that format checks the signature and takes the
 * fields from their offsets. PNG, GIF and WEBP need one short read of fixed length, whereas JPEG
 * is walked marker by marker. Open and read errors leave as FileSystemException, unsuitable
 * content as ImageHeaderException. An optional ImageFolderCache keeps the last folder open between
 * calls, which pays off when images are visited folder by folder.
 */
#include "vram_estimator/image_reader/image_header.h"

#include "utils/files/file_system_exception.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A frame header near the start costs a single block; the search gives up after 16 blocks, which
// is 65,536 bytes.
constexpr qint64 jpegBlockBytes = 4096;
constexpr qint64 jpegMaxBytes = 65536;

[[noreturn]] void failImageHeader(const QString& message) { throw ImageHeaderException(message); }

// Every format reader returns through this check, so a header that reaches a caller has sides from
// 1 to maxImageSide. PNG sides are 32-bit numbers and could otherwise be as large as
// 4,294,967,295.
ImageHeader checkedImageSides(const ImageHeader& header) {
    if (header.width < 1 || header.height < 1 || header.width > maxImageSide || header.height > maxImageSide) {
        failImageHeader(QStringLiteral("Image size out of range: %1 x %2.").arg(header.width).arg(header.height));
    }
    return header;
}

// Like the two readers below, this does not check the range: the caller must have made sure that
// the bytes are there. The cast to unsigned char matters, since a signed 0xFF would widen to -1
// and spoil the higher bits.
quint32 bigEndian32At(const QByteArray& bytes, qsizetype at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

quint32 bigEndian16At(const QByteArray& bytes, qsizetype at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return (quint32(b[0]) << 8) | quint32(b[1]);
}

// Starts at the last byte, which is the most significant, and shifts it up as the others follow:
// 0x20 0x03 gives 0x0320 = 800. The result has room for a `count` of up to 4.
quint32 littleEndianAt(const QByteArray& bytes, qsizetype at, int count) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | quint32(b[i]);
    return value;
}

unsigned char headerByteAt(const QByteArray& bytes, qsizetype at) { return static_cast<unsigned char>(bytes.at(at)); }

// An image file opened for reading its first bytes, closed on every path out (also while an
// exception leaves). Plain POSIX calls: a run opens thousands of files for a few bytes each,
// and QFile's engine added a stat and several allocations to every one of them.
int openReadOnly(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // A signal can interrupt the call before it opens anything; that is no failure of the file, so
    // it is tried again.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class ImageFile {
public:
    explicit ImageFile(const QString& path, ImageFolderCache* folders = nullptr) : path_(path) {
        fd_ = folders ? folders->open(path) : openReadOnly(path);
        // A throwing constructor means the destructor does not run, so the close there always has
        // a valid descriptor.
        if (fd_ < 0) throw FileSystemException(QStringLiteral("Cannot open file: ") + qt_error_string(errno), path);
    }
    ~ImageFile() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Up to `count` bytes from where the last read ended; fewer only at the end of the file.
    QByteArray read(qint64 count) {
        QByteArray bytes(count, Qt::Uninitialized);
        qint64 got = 0;
        // One call may deliver fewer bytes than asked for without being at the end, so only a
        // return of 0 ends the loop early.
        while (got < count) {
            const ssize_t n = ::read(fd_, bytes.data() + got, size_t(count - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw FileSystemException(QStringLiteral("Cannot read file: ") + qt_error_string(errno), path_);
            if (n == 0) break;
            got += n;
        }
        // Cuts off the part of the uninitialized buffer that was not filled. The format readers
        // rely on this size to notice a file that is too short.
        bytes.truncate(got);
        return bytes;
    }

private:
    // A reference and not a copy, so the path given to the constructor must outlive the object.
    const QString& path_;
    int fd_ = -1;
};

// The JPEG reader's window on the file: blocks are read only as the marker walk needs them.
class JpegWindow {
public:
    explicit JpegWindow(ImageFile& file) : file_(file) { readBlock(); }

    // Whether the first `count` bytes are in the buffer, reading blocks up to the 64 KiB limit.
    bool makeAvailable(qint64 count) {
        while (bytes_.size() < count) {
            if (readSoFar_ >= jpegMaxBytes) return false;
            if (!readBlock()) return false;
        }
        return true;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    // False only when the file has no more bytes. A short last block still counts as success, and
    // makeAvailable then checks the size again. Blocks are appended and nothing is discarded, so
    // an index into the buffer is also the offset in the file.
    bool readBlock() {
        const qint64 wanted = std::min(jpegBlockBytes, jpegMaxBytes - readSoFar_);
        const QByteArray block = file_.read(wanted);
        readSoFar_ += block.size();
        bytes_.append(block);
        return !block.isEmpty();
    }

    ImageFile& file_;
    QByteArray bytes_;
    qint64 readSoFar_ = 0;
};

// The codes C0 to CF announce a frame, except C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic coding conditions), whose segments hold no image size.
bool isJpegStartOfFrame(unsigned code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Walks from marker to marker until a start of frame appears. Here `p` is the offset where a
// marker must begin and `m` the offset of its code byte. Each access is preceded by makeAvailable
// with the index plus one, because the buffer holds only what was asked for so far.
ImageHeader readJpegWindow(JpegWindow& window) {
    const QString notJpeg = QStringLiteral("This file is not a JPEG.");
    const QString noFrame = QStringLiteral("JPEG SOF not found within first 64 KB.");
    if (!window.makeAvailable(2)) failImageHeader(notJpeg);
    if (headerByteAt(window.bytes(), 0) != 0xFF || headerByteAt(window.bytes(), 1) != 0xD8) failImageHeader(notJpeg);
    qint64 p = 2;
    while (true) {
        if (!window.makeAvailable(p + 2)) failImageHeader(noFrame);
        if (headerByteAt(window.bytes(), p) != 0xFF) {
            failImageHeader(QStringLiteral("JPEG marker expected at offset %1.").arg(p));
        }
        qint64 m = p + 1;
        // A marker may be preceded by any number of 0xFF fill bytes; the first other byte is its
        // code.
        while (headerByteAt(window.bytes(), m) == 0xFF) {
            ++m;
            if (!window.makeAvailable(m + 1)) failImageHeader(noFrame);
        }
        const unsigned code = headerByteAt(window.bytes(), m);
        // These markers stand alone, with no length after them. Reading one would take the next
        // marker's bytes for a length.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD9)) {
            p = m + 1;
            continue;
        }
        if (!window.makeAvailable(m + 3)) failImageHeader(noFrame);
        const qint64 length = bigEndian16At(window.bytes(), m + 1);
        // The length counts its own two bytes, so a smaller value cannot be right and would set
        // the walk down inside the length field.
        if (length < 2) failImageHeader(QStringLiteral("Invalid JPEG segment length: %1.").arg(length));
        if (!isJpegStartOfFrame(code)) {
            // With a marker at offset 2, its code at 3 and a length of 16, the next marker is
            // expected at 3 + 1 + 16 = 20.
            p = m + 1 + length;
            continue;
        }
        // After the code come the length (2 bytes), the precision (1), the height (2), the width
        // (2) and the component count (1), so the last byte needed is at m + 8. The height
        // precedes the width.
        if (!window.makeAvailable(m + 9)) failImageHeader(QStringLiteral("JPEG SOF segment truncated."));
        const QByteArray& bytes = window.bytes();
        return checkedImageSides({.width = bigEndian16At(bytes, m + 6),
                                  .height = bigEndian16At(bytes, m + 4),
                                  .bitDepth = headerByteAt(bytes, m + 3),
                                  .numChannels = headerByteAt(bytes, m + 8)});
    }
}

ImageHeader readGifBytes(const QByteArray& bytes) {
    const QString notGif = QStringLiteral("This file is not a GIF.");
    // The 6 bytes of signature and version and the 7 of the logical screen descriptor.
    if (bytes.size() < 13) failImageHeader(notGif);
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) failImageHeader(notGif);
    // The logical screen's size; GIFs load as 8-bit RGBA whatever their colour table says.
    return checkedImageSides(
        {.width = littleEndianAt(bytes, 6, 2), .height = littleEndianAt(bytes, 8, 2), .bitDepth = 8, .numChannels = 4});
}

ImageHeader readWebpBytes(const QByteArray& bytes) {
    const QString notWebp = QStringLiteral("This file is not a WEBP.");
    // 30 bytes reach the end of the size fields in each of the three layouts below. The chunk name
    // at offset 12 tells which one applies, and the chunk's data begins at 20.
    if (bytes.size() < 30) failImageHeader(notWebp);
    if (bytes.mid(0, 4) != "RIFF" || bytes.mid(8, 4) != "WEBP") failImageHeader(notWebp);
    const QByteArray chunk = bytes.mid(12, 4);
    if (chunk == "VP8 ") {
        // Lossy form: the size follows a 3-byte frame tag and a 3-byte start code. The low 14 bits
        // are the side, and the upper two are a scaling hint that must be masked off.
        return checkedImageSides({.width = littleEndianAt(bytes, 26, 2) & 0x3FFF,
                                  .height = littleEndianAt(bytes, 28, 2) & 0x3FFF,
                                  .bitDepth = 8,
                                  .numChannels = 3});
    }
    if (chunk == "VP8L") {
        if (headerByteAt(bytes, 20) != 0x2F) failImageHeader(QStringLiteral("Invalid VP8L signature."));
        // Lossless form: 14 bits of width, 14 of height and the alpha bit are packed into one
        // number. Sides are stored less one, so 511 means 512.
        const quint32 b = littleEndianAt(bytes, 21, 4);
        const bool alpha = (b >> 28) & 1;
        return checkedImageSides({.width = (b & 0x3FFF) + 1,
                                  .height = ((b >> 14) & 0x3FFF) + 1,
                                  .bitDepth = 8,
                                  .numChannels = alpha ? 4 : 3});
    }
    if (chunk == "VP8X") {
        const bool alpha = headerByteAt(bytes, 20) & 0x10;
        // Extended form: the canvas sides are 24-bit numbers, again stored less one.
        return checkedImageSides({.width = qint64(littleEndianAt(bytes, 24, 3)) + 1,
                                  .height = qint64(littleEndianAt(bytes, 27, 3)) + 1,
                                  .bitDepth = 8,
                                  .numChannels = alpha ? 4 : 3});
    }
    failImageHeader(QStringLiteral("Unknown WEBP chunk: ") + QString::fromLatin1(chunk));
}

}  // namespace

QString ImageHeader::toString() const {
    return QStringLiteral("ImageHeader{width: %1, height: %2, bitDepth: %3, numChannels: %4}")
        .arg(width)
        .arg(height)
        .arg(bitDepth)
        .arg(numChannels);
}

ImageHeader readPngHeadersFromBytes(const QByteArray& bytes) {
    // The signature (8), the chunk's length and name (8) and the 13 data bytes of IHDR; the
    // checksum after them is not examined.
    if (bytes.size() < 29)
        failImageHeader(QStringLiteral("Insufficient bytes to read PNG header. Need at least 29 bytes."));
    static constexpr std::array<unsigned char, 8> signature{137, 80, 78, 71, 13, 10, 26, 10};
    for (qsizetype i = 0; i < qsizetype(signature.size()); ++i) {
        if (headerByteAt(bytes, i) != signature[i]) failImageHeader(QStringLiteral("This file is not a PNG."));
    }
    if (bytes.mid(12, 4) != "IHDR") failImageHeader(QStringLiteral("IHDR chunk not found."));
    int channels = 0;
    // Channels as stored in the file: grey 1, RGB 3, grey with alpha 2, RGBA 4. A palette image
    // (type 3) counts as 1, for its index, not for the colours it stands for.
    switch (const int colorType = headerByteAt(bytes, 25)) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: failImageHeader(QStringLiteral("Invalid color type: %1").arg(colorType));
    }
    return checkedImageSides({.width = bigEndian32At(bytes, 16),
                              .height = bigEndian32At(bytes, 20),
                              .bitDepth = headerByteAt(bytes, 24),
                              .numChannels = channels});
}

namespace {

// The window keeps a reference to the file. The temporary that callers pass lives until their
// whole expression ends, so it outlasts the walk and is closed afterwards.
ImageHeader readJpegFile(ImageFile&& file) {
    JpegWindow window(file);
    return readJpegWindow(window);
}

// Whether `end` (at most 5 characters) finishes with the ASCII `extension`, ASCII letters
// compared in lower case.
bool endsWithLowerCase(const char16_t* end, qsizetype size, QLatin1StringView extension) {
    if (size < extension.size()) return false;
    const char16_t* from = end + size - extension.size();
    for (qsizetype i = 0; i < extension.size(); ++i) {
        char16_t c = from[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != char16_t(extension.at(i).unicode())) return false;
    }
    return true;
}

}  // namespace

// 33 bytes are the signature and the complete IHDR chunk with its checksum.
ImageHeader readPngFileHeaders(const QString& path) { return readPngHeadersFromBytes(ImageFile(path).read(33)); }

ImageHeader readGifFileHeaders(const QString& path) { return readGifBytes(ImageFile(path).read(13)); }

ImageHeader readJpegFileHeaders(const QString& path) { return readJpegFile(ImageFile(path)); }

ImageHeader readWebpFileHeaders(const QString& path) { return readWebpBytes(ImageFile(path).read(30)); }

ImageFolderCache::~ImageFolderCache() {
    if (fd_ >= 0) ::close(fd_);
}

// Opens a file relative to the folder kept from the previous call, so the system need not resolve
// the whole path for every file in it. The descriptor returned belongs to the caller; the folder's
// stays with the cache. Calls change fd_ and folder_ without a lock, so two threads must not share
// one cache at the same time.
int ImageFolderCache::open(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // No folder part to keep ("a.png", "/a.png") or no file name after the slash.
    if (slash <= 0 || slash == path.size() - 1) return openReadOnly(path);
    const QStringView folder = QStringView(path).left(slash);
    // Folders are compared as text. A folder that failed to open leaves fd_ negative, so the next
    // call tries it again.
    if (fd_ < 0 || folder != folder_) {
        if (fd_ >= 0) ::close(fd_);
        folder_ = folder.toString();
        do {
            fd_ = ::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
    }
    if (fd_ >= 0) {
        const QByteArray name = QFile::encodeName(path.mid(slash + 1));
        int fd = -1;
        do {
            fd = ::openat(fd_, name.constData(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return fd;
    }
    // Whatever went wrong, the whole path tells it as a plain open would.
    return openReadOnly(path);
}

// Judges by the name alone. Five characters are enough for the longest endings, ".jpeg" and
// ".webp", and looking at only these avoids a lower-case copy of the path. "Hull.PNG" takes the
// short way; "Café.png" takes the long one, since its last five characters include the "é".
ImageFileKind imageFileKind(const QString& path) {
    const QStringView end = QStringView(path).right(5);
    if (!std::all_of(end.begin(), end.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // Lower case may change the length of other text: the whole path decides.
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".png"))) return ImageFileKind::png;
        if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return ImageFileKind::jpeg;
        if (lower.endsWith(QLatin1String(".gif"))) return ImageFileKind::gif;
        if (lower.endsWith(QLatin1String(".webp"))) return ImageFileKind::webp;
        return ImageFileKind::none;
    }
    // The view is not ended by a zero character, so its size has to go along with the pointer.
    const char16_t* chars = end.utf16();
    const qsizetype size = end.size();
    if (endsWithLowerCase(chars, size, QLatin1StringView(".png"))) return ImageFileKind::png;
    if (endsWithLowerCase(chars, size, QLatin1StringView(".jpg")) ||
        endsWithLowerCase(chars, size, QLatin1StringView(".jpeg")))
        return ImageFileKind::jpeg;
    if (endsWithLowerCase(chars, size, QLatin1StringView(".gif"))) return ImageFileKind::gif;
    if (endsWithLowerCase(chars, size, QLatin1StringView(".webp"))) return ImageFileKind::webp;
    return ImageFileKind::none;
}

// The content must match the ending: a JPEG named ".png" is refused by the PNG reader, and no
// other format is tried. A name with no known ending fails before any file is opened.
ImageHeader readImageDeterminingBest(const QString& path, ImageFolderCache* folders) {
    switch (imageFileKind(path)) {
    case ImageFileKind::png: return readPngHeadersFromBytes(ImageFile(path, folders).read(33));
    case ImageFileKind::jpeg: return readJpegFile(ImageFile(path, folders));
    case ImageFileKind::gif: return readGifBytes(ImageFile(path, folders).read(13));
    case ImageFileKind::webp: return readWebpBytes(ImageFile(path, folders).read(30));
    case ImageFileKind::none: break;
    }
    failImageHeader(QStringLiteral("Not an image."));
}

// The result is meant for comparing endings of at most `count` characters. It is that short only
// for an ASCII end; otherwise the whole path comes back in lower case, so callers must not rely on
// its length.
QString lowerCaseEnd(const QString& path, qsizetype count) {
    const QStringView end = QStringView(path).right(count);
    if (!std::all_of(end.begin(), end.end(), [](QChar c) { return c.unicode() < 0x80; })) return path.toLower();
    QString lower(end.size(), Qt::Uninitialized);
    std::transform(end.begin(), end.end(), lower.begin(), [](QChar c) {
        return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
    });
    return lower;
}
