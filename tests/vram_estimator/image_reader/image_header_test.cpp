/*
 * Builds image headers byte by byte and checks the sides, bit depth and channel count read from
 * them, or the exact failure message. Small builders write the layouts, with big-endian numbers
 * for PNG and JPEG and little-endian ones for GIF and WebP. PNG is read from bytes in memory
 * first; after that the tests go through files in a temp folder, where the ending of the name
 * picks the reader. Later tests compare reads through a folder cache with plain reads, check the
 * helpers for file names, and hold the sides against Qt's for the fixture images.
 */
#include "vram_estimator/image_reader/image_header.h"
#include "vram_estimator/selectors/vram_selector.h"

#include "support/test_support.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Takes ints so that bytes above 127, such as 0xFF, can be written plainly; a braced list of char
// would refuse them as narrowing where char is signed.
QByteArray headerBytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values) bytes.append(static_cast<char>(value));
    return bytes;
}

// Writes the lowest `count` bytes, highest first, and drops what lies above them: 320 in two bytes
// is 01 40.
void appendBigEndian(QByteArray& bytes, quint32 value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Same as above but lowest byte first: 3999 in three bytes is 9F 0F 00.
void appendLittleEndian(QByteArray& bytes, quint32 value, int count) {
    for (int i = 0; i < count; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Signature, IHDR length and name, the sides, bit depth and colour type: 26 bytes, padded with
// `tail` zero bytes (compression, filter, interlace, CRC...).
QByteArray pngHeader(quint32 width, quint32 height, int bitDepth, int colorType, int tail = 7) {
    // Eight signature bytes, then the IHDR length of 13: two sides of 4 bytes, depth, colour type
    // and three method bytes. The default tail of 7 stands for these three and the 4-byte CRC. The
    // CRC stays zero, so these headers pass only as long as the reader does not check it.
    QByteArray bytes = headerBytes({137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13});
    bytes.append("IHDR");
    appendBigEndian(bytes, width, 4);
    appendBigEndian(bytes, height, 4);
    bytes.append(static_cast<char>(bitDepth));
    bytes.append(static_cast<char>(colorType));
    bytes.append(QByteArray(tail, '\0'));
    return bytes;
}

QByteArray jpegSegment(int code, const QByteArray& payload) {
    QByteArray bytes = headerBytes({0xFF, code});
    // The length of a JPEG segment counts its own two bytes but not the marker: a payload of 30
    // bytes gives 32.
    appendBigEndian(bytes, quint32(payload.size() + 2), 2);
    bytes.append(payload);
    return bytes;
}

// JPEG stores the height before the width, and the parameters follow that order, while ImageHeader
// takes the width first. Each component adds three filler bytes, so three components make a
// payload of 6 + 9 = 15 bytes.
QByteArray jpegFrame(int code, int precision, quint32 height, quint32 width, int components) {
    QByteArray payload;
    payload.append(static_cast<char>(precision));
    appendBigEndian(payload, height, 2);
    appendBigEndian(payload, width, 2);
    payload.append(static_cast<char>(components));
    payload.append(QByteArray(3 * components, '\x11'));
    return jpegSegment(code, payload);
}

// `chunk` must have four characters, so that the body starts at byte 20. The sizes 100 and 10 are
// fixed and do not follow the body, which works as long as the reader ignores them. Zero bytes
// fill the header up to 30, since a shorter file is at risk of being refused before its chunk is
// looked at.
QByteArray webpHeader(const char* chunk, const QByteArray& body) {
    QByteArray bytes("RIFF");
    appendLittleEndian(bytes, 100, 4);
    bytes.append("WEBP");
    bytes.append(chunk);
    appendLittleEndian(bytes, 10, 4);
    bytes.append(body);
    return bytes.leftJustified(30, '\0');
}

// The marker text returned without a failure equals none of the expected messages, so a read that
// wrongly succeeds fails the comparison. Exceptions of another type are not caught here and end
// the test.
QString headerFailure(const std::function<ImageHeader()>& read) {
    try {
        read();
    } catch (const ImageHeaderException& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

TEST(PngHeaderBytesTest, ReadsTheSidesDepthAndChannelsOfEachColourType) {
    struct Case {
        int colorType;
        int bitDepth;
        int channels;
    };
    // A palette image (type 3) counts one channel, as its pixels are indexes. Types 4 and 6 are
    // grey and colour with alpha, hence 2 and 4.
    for (const Case& c : {Case{0, 8, 1}, Case{2, 8, 3}, Case{3, 8, 1}, Case{4, 8, 2}, Case{6, 16, 4}}) {
        SCOPED_TRACE(c.colorType);
        EXPECT_EQ(readPngHeadersFromBytes(pngHeader(320, 200, c.bitDepth, c.colorType)),
                  (ImageHeader{.width = 320, .height = 200, .bitDepth = c.bitDepth, .numChannels = c.channels}));
    }
    EXPECT_EQ(readPngHeadersFromBytes(pngHeader(1, 2, 8, 6)).toString(),
              QStringLiteral("ImageHeader{width: 1, height: 2, bitDepth: 8, numChannels: 4}"));
}

TEST(PngHeaderBytesTest, RefusesShortForeignAndDamagedHeaders) {
    QByteArray notPng = pngHeader(4, 4, 8, 6);
    notPng[1] = 'X';
    QByteArray noIhdr = pngHeader(4, 4, 8, 6);
    // Offset 12 is the chunk name, after 8 signature bytes and 4 length bytes.
    noIhdr.replace(12, 4, "IDAT");
    // The length is checked before the signature: a tail of 2 gives 26 + 2 = 28 bytes, one too
    // few, and empty input gets the same message. The side 0xFFFFFFFF must be reported as
    // 4294967295, so the sides have to be read as unsigned numbers before the range check.
    const struct {
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {pngHeader(4, 4, 8, 6, 2), QStringLiteral("Insufficient bytes to read PNG header. Need at least 29 bytes.")},
        {QByteArray(), QStringLiteral("Insufficient bytes to read PNG header. Need at least 29 bytes.")},
        {notPng, QStringLiteral("This file is not a PNG.")},
        {QByteArray(40, 'a'), QStringLiteral("This file is not a PNG.")},
        {noIhdr, QStringLiteral("IHDR chunk not found.")},
        {pngHeader(4, 4, 8, 5), QStringLiteral("Invalid color type: 5")},
        // A claimed side of 0 or past 65,536 is no image the game could load.
        {pngHeader(100000, 100000, 8, 6), QStringLiteral("Image size out of range: 100000 x 100000.")},
        {pngHeader(0, 16, 8, 6), QStringLiteral("Image size out of range: 0 x 16.")},
        {pngHeader(0xFFFFFFFFu, 1, 8, 6), QStringLiteral("Image size out of range: 4294967295 x 1.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        EXPECT_EQ(headerFailure([&] { return readPngHeadersFromBytes(c.bytes); }), c.failure);
    }
    // 29 bytes are enough; 65,536 is still a side.
    EXPECT_EQ(readPngHeadersFromBytes(pngHeader(65536, 3, 8, 6, 3)).width, 65536);
}

class ImageFileHeaderTest : public TempFolderTest {};

TEST_F(ImageFileHeaderTest, ReadsGifAndWebpHeaders) {
    // Six bytes of signature, two sides of two bytes, then three more bytes of the screen
    // descriptor: 13 in all.
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, 320, 2);
    appendLittleEndian(gif, 200, 2);
    gif.append(headerBytes({0xF7, 0, 0}));
    QByteArray gif87 = gif;
    // Index 4 is the 9 of GIF89a, so this makes the older signature GIF87a.
    gif87[4] = '7';

    QByteArray lossless = headerBytes({0x2F});
    // After the signature byte 0x2F, 32 bits hold the width less one in 14 bits, the height less
    // one in the next 14, and the alpha flag in bit 28. So 399 and 299 mean 400 x 300, and the
    // flag makes four channels.
    appendLittleEndian(lossless, (399u) | (299u << 14) | (1u << 28), 4);
    QByteArray losslessOpaque = headerBytes({0x2F});
    // Without the alpha flag the same layout gives three channels.
    appendLittleEndian(losslessOpaque, 15u | (7u << 14), 4);
    // The first byte holds the flags, with 0x10 for alpha, and three reserved bytes follow. Both
    // sides are again stored less one, here in three bytes each.
    QByteArray extended = headerBytes({0x10, 0, 0, 0});
    appendLittleEndian(extended, 3999, 3);
    appendLittleEndian(extended, 2999, 3);
    QByteArray lossy(6, '\0');                   // frame tag and start code
    appendLittleEndian(lossy, 640 | 0xC000, 2);  // the scale bits above the 14 are dropped
    appendLittleEndian(lossy, 480, 2);

    // Some endings are in upper or mixed case, since the choice of reader must not depend on it.
    const struct {
        QString name;
        QByteArray bytes;
        ImageHeader header;
    } cases[] = {
        {QStringLiteral("a.gif"), gif, {320, 200, 8, 4}},
        {QStringLiteral("b.GIF"), gif87, {320, 200, 8, 4}},
        {QStringLiteral("c.webp"), webpHeader("VP8L", lossless), {400, 300, 8, 4}},
        {QStringLiteral("d.webp"), webpHeader("VP8L", losslessOpaque), {16, 8, 8, 3}},
        {QStringLiteral("e.webp"), webpHeader("VP8X", extended), {4000, 3000, 8, 4}},
        {QStringLiteral("f.WebP"), webpHeader("VP8 ", lossy), {640, 480, 8, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(readImageDeterminingBest(writeFile(c.name, c.bytes)), c.header);
    }
}

TEST_F(ImageFileHeaderTest, RefusesDamagedGifAndWebpHeaders) {
    // The lossless signature byte is 0x2F; 0x2E is one off.
    QByteArray badVp8l = headerBytes({0x2E});
    appendLittleEndian(badVp8l, 1, 4);
    // The WebP text with zero bytes inside needs its explicit length of 16, because a QByteArray
    // made from a plain C string ends at the first zero byte.
    const struct {
        QString name;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {QStringLiteral("short.gif"), QByteArray("GIF89a\1\0"), QStringLiteral("This file is not a GIF.")},
        {QStringLiteral("png.gif"), pngHeader(2, 2, 8, 6), QStringLiteral("This file is not a GIF.")},
        {QStringLiteral("short.webp"), QByteArray("RIFF\0\0\0\0WEBPVP8L", 16),
         QStringLiteral("This file is not a WEBP.")},
        {QStringLiteral("avi.webp"), QByteArray("RIFF0000AVI LIST").leftJustified(30, '\0'),
         QStringLiteral("This file is not a WEBP.")},
        {QStringLiteral("vp8l.webp"), webpHeader("VP8L", badVp8l), QStringLiteral("Invalid VP8L signature.")},
        {QStringLiteral("alph.webp"), webpHeader("ALPH", {}), QStringLiteral("Unknown WEBP chunk: ALPH")},
        // The name decides the reader, not the content.
        {QStringLiteral("png.jpg"), pngHeader(2, 2, 8, 6), QStringLiteral("This file is not a JPEG.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = writeFile(c.name, c.bytes);
        EXPECT_EQ(headerFailure([&] { return readImageDeterminingBest(file); }), c.failure);
    }
}

TEST_F(ImageFileHeaderTest, WalksJpegMarkersToTheFrame) {
    const QByteArray start = headerBytes({0xFF, 0xD8});
    // The explicit 14 keeps the zero bytes. The whole segment takes 4 + 14 = 18 bytes, so with the
    // two start bytes the next marker is due at offset 20, the number in the message expected for
    // stray.jpg.
    const QByteArray app0 = jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    // Metadata segments of 60,000 bytes each: a frame behind one is still found, behind two it
    // lies past the first 64 KiB.
    const QByteArray bigExif = jpegSegment(0xE1, QByteArray(60000, 'x'));
    // Fills the file to four bytes below 64 KiB. The start and the first segment take 2 + 60004 =
    // 60006 bytes; a payload of 65536 - 60006 - 8 = 5522 with its 4 bytes of marker and length
    // brings that to 65532. The frame's marker and length still fit into the first 64 KiB but its
    // sides do not, which gives "truncated" and not "not found".
    QByteArray nearLimit = start + bigExif;
    nearLimit.append(jpegSegment(0xE2, QByteArray(65536 - nearLimit.size() - 4 - 4, 'y')));
    // A case has either a header or a failure text. Code 0xC4 lies among the frame codes but marks
    // Huffman tables, so progressive.JPEG shows that it is stepped over. In fill.jpg, mid(1) drops
    // the frame's own 0xFF because the two bytes before it already supply one fill byte and the
    // marker's start. In length.jpg the length 1 is impossible, as the field alone takes two
    // bytes.
    const struct {
        QString name;
        QByteArray bytes;
        std::optional<ImageHeader> header;
        QString failure;
    } cases[] = {
        {QStringLiteral("baseline.jpg"),
         start + app0 + jpegFrame(0xC0, 8, 1080, 1920, 3),
         ImageHeader{1920, 1080, 8, 3},
         {}},
        {QStringLiteral("progressive.JPEG"),
         start + app0 + jpegSegment(0xC4, QByteArray(30, 'h')) + jpegFrame(0xC2, 8, 2048, 2048, 3),
         ImageHeader{2048, 2048, 8, 3},
         {}},
        {QStringLiteral("cmyk.jpg"), start + jpegFrame(0xC1, 12, 64, 32, 4), ImageHeader{32, 64, 12, 4}, {}},
        // Fill bytes before a marker and markers without a length are stepped over.
        {QStringLiteral("fill.jpg"),
         start + headerBytes({0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01}) + app0 + headerBytes({0xFF, 0xFF}) +
             jpegFrame(0xC0, 8, 10, 20, 1).mid(1),
         ImageHeader{20, 10, 8, 1},
         {}},
        {QStringLiteral("behind-exif.jpg"),
         start + bigExif + jpegFrame(0xC0, 8, 600, 800, 3),
         ImageHeader{800, 600, 8, 3},
         {}},
        {QStringLiteral("far.jpg"),
         start + bigExif + jpegSegment(0xE2, QByteArray(10000, 'z')) + jpegFrame(0xC0, 8, 600, 800, 3), std::nullopt,
         QStringLiteral("JPEG SOF not found within first 64 KB.")},
        {QStringLiteral("cut.jpg"), nearLimit + jpegFrame(0xC0, 8, 600, 800, 3), std::nullopt,
         QStringLiteral("JPEG SOF segment truncated.")},
        {QStringLiteral("ends.jpg"), start + app0, std::nullopt,
         QStringLiteral("JPEG SOF not found within first 64 KB.")},
        {QStringLiteral("empty.jpg"), QByteArray(), std::nullopt, QStringLiteral("This file is not a JPEG.")},
        {QStringLiteral("stray.jpg"), start + app0 + headerBytes({0x12, 0x34, 0x56}), std::nullopt,
         QStringLiteral("JPEG marker expected at offset 20.")},
        {QStringLiteral("length.jpg"), start + headerBytes({0xFF, 0xE0, 0x00, 0x01}), std::nullopt,
         QStringLiteral("Invalid JPEG segment length: 1.")},
        {QStringLiteral("zero.jpg"), start + jpegFrame(0xC0, 8, 0, 20, 3), std::nullopt,
         QStringLiteral("Image size out of range: 20 x 0.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = writeFile(c.name, c.bytes);
        if (c.header) {
            EXPECT_EQ(readImageDeterminingBest(file), *c.header);
        } else {
            EXPECT_EQ(headerFailure([&] { return readImageDeterminingBest(file); }), c.failure);
        }
    }
}

TEST_F(ImageFileHeaderTest, OpensOnlyTheFormatsItKnows) {
    // Never opened: a missing file with another ending is refused by its name alone.
    EXPECT_EQ(headerFailure([&] { return readImageDeterminingBest(path(QStringLiteral("picture.tga"))); }),
              QStringLiteral("Not an image."));
    // A name that is merely "png", without a dot, has no ending and is refused too.
    EXPECT_EQ(headerFailure([&] { return readImageDeterminingBest(path(QStringLiteral("png"))); }),
              QStringLiteral("Not an image."));
    EXPECT_EQ(readImageDeterminingBest(writeFile(QStringLiteral("picture.PNG"), pngHeader(7, 9, 8, 2))).numChannels, 3);
    // The file system's own failure comes through as such.
    EXPECT_THROW(readImageDeterminingBest(path(QStringLiteral("missing.png"))), FileSystemException);
    // A folder with an image's name passes the check of the ending, so the failure has to come
    // from the file system.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.png"))));
    EXPECT_THROW(readImageDeterminingBest(path(QStringLiteral("folder.png"))), FileSystemException);
}

TEST_F(ImageFileHeaderTest, ReadsThroughTheFolderCacheWhatAPlainReadGives) {
    // Folders left and entered again, a folder whose name starts another's, a name with a
    // non-ASCII letter, and files that fail: each gives what it gives without the cache.
    const QStringList files{
        writeFile(QStringLiteral("a/one.png"), pngHeader(3, 5, 8, 6)),
        writeFile(QStringLiteral("a/two.gif"), QByteArray("GIF89a\x07\x00\x09\x00", 10).leftJustified(13, '\0')),
        writeFile(QStringLiteral("ab/three.png"), pngHeader(16, 2, 8, 2)),
        path(QStringLiteral("a/missing.png")),
        writeFile(QStringLiteral("a/\u00e9t\u00e9.png"), pngHeader(9, 9, 16, 0)),
        writeFile(QStringLiteral("a/short.png"), QByteArray("\x89PNG")),
        path(QStringLiteral("gone/x.png")),
        writeFile(QStringLiteral("ab/four.PNG"), pngHeader(1, 1, 8, 4))};
    // The folder is kept out of `files`, which holds files and missing paths, and is added to the
    // list in the loop below.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("a/folder.png"))));
    // Turns header, file failure and header failure into one text each, so a cached and a plain
    // read can be compared whatever happens. The prefix keeps the two kinds of failure apart.
    const auto outcome = [](const QString& file, ImageFolderCache* folders) {
        try {
            return readImageDeterminingBest(file, folders).toString();
        } catch (const FileSystemException& error) {
            return QStringLiteral("file: ") + error.message();
        } catch (const ImageHeaderException& error) {
            return QStringLiteral("header: ") + error.message();
        }
    };
    ImageFolderCache folders;
    // The cache lives through both passes, so the second one meets whatever state the first has
    // left, failed lookups included.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& file : files + QStringList{path(QStringLiteral("a/folder.png"))}) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(outcome(file, &folders), outcome(file, nullptr));
        }
    }
    // Two equal outcomes could both be wrong, so the kind of failure is pinned for a/missing.png,
    // at index 3. The lines below do the same for ab/three.png at index 2; changing the order of
    // `files` breaks them.
    EXPECT_EQ(outcome(files.at(3), &folders).left(6), QStringLiteral("file: "));
    // A folder replaced while its handle is held: the new folder's file is read.
    EXPECT_EQ(outcome(files.at(2), &folders), ImageHeader({16, 2, 8, 3}).toString());
    ASSERT_TRUE(QDir(path(QStringLiteral("ab"))).removeRecursively());
    writeFile(QStringLiteral("ab/three.png"), pngHeader(4, 4, 8, 6));
    EXPECT_EQ(outcome(files.at(2), &folders), ImageHeader({4, 4, 8, 4}).toString());
}

TEST(ImageFileNameTest, TheLowerCaseEndIsTheEndOfTheWholePathInLowerCase) {
    for (const QString& path :
         {QStringLiteral("/Mods/Ünï/Ship.PNG"), QStringLiteral("a.JpEg"), QStringLiteral("x.g\u0130f"),
          QStringLiteral("\u212A.png"), QStringLiteral("ab"), QStringLiteral("ÄÖÜ.WEBP")}) {
        SCOPED_TRACE(path.toStdString());
        const QString end = lowerCaseEnd(path, 5);
        EXPECT_TRUE(path.toLower().endsWith(end));
        EXPECT_GE(end.size(), std::min<qsizetype>(5, path.size()));
        // The quick check on the name must agree with the general one on a path that is already in
        // lower case.
        EXPECT_EQ(isVramImageFile(path), PathNormalizer::hasImageExtension(path.toLower()));
    }
}

TEST(ImageFileHeaderFixturesTest, AgreesWithQtOnEveryImageOfTheFixtureMods) {
    // Qt's PNG plugin complains about colour profiles it still reads.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.warning=false"));
    // Counted so that a missing fixture folder, where the loop would never run, cannot pass.
    int checked = 0;
    QDirIterator it(fixturePath(QStringLiteral("mods")),
                    {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                     QStringLiteral("*.gif"), QStringLiteral("*.webp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QImageReader reader(file);
        const QSize size = reader.size();
        SCOPED_TRACE(file.toStdString());
        const ImageHeader header = readImageDeterminingBest(file);
        EXPECT_EQ(header.width, size.width());
        EXPECT_EQ(header.height, size.height());
        ++checked;
    }
    // The rules hold for the whole process, so they are cleared for the tests that follow.
    QLoggingCategory::setFilterRules({});
    // Has to be changed whenever fixture images of these types are added or removed.
    EXPECT_EQ(checked, 981);
}

}  // namespace
