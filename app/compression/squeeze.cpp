/*
 * Packs byte arrays into gzip streams and back through zlib, all in memory. squeeze runs the whole
 * input through one deflate call into a buffer sized beforehand; unsqueeze, not knowing the
 * unpacked size, inflates in 64 KiB pieces until zlib reports the end of the stream. Failures are
 * thrown as HalyxException, once any zlib state that was set up has been released.
 */
#include "compression/squeeze.h"

#include "utils/logging.h"

#include <zlib.h>

namespace {

// 15 window bits plus 16: a gzip header and trailer instead of zlib's.
constexpr int gzipWindowBits = 15 + 16;

QString zlibProblem(const char* step, int code, const z_stream& stream) {
    return QStringLiteral("gzip %1 failed (%2): %3")
        .arg(QLatin1String(step))
        .arg(code)
        .arg(stream.msg != nullptr ? QString::fromLatin1(stream.msg) : QStringLiteral("no message"));
}

}  // namespace

QByteArray squeeze(const QByteArray& bytes) {
    // Zeroed, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    int code = deflateInit2(&stream, 6, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) throw HalyxException(zlibProblem("set-up", code, stream));
    QByteArray packed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                      Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    // deflateBound leaves room for the whole stream, so one call finishes it.
    code = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (code != Z_STREAM_END) throw HalyxException(zlibProblem("compression", code, stream));
    packed.truncate(written);
    return packed;
}

QByteArray unsqueeze(const QByteArray& bytes) {
    // Empty or one-byte input cannot hold the magic; the size test comes first to keep the
    // indexing in range.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1F ||
        static_cast<unsigned char>(bytes[1]) != 0x8B) {
        return bytes;
    }
    z_stream stream{};
    int code = inflateInit2(&stream, gzipWindowBits);
    if (code != Z_OK) throw HalyxException(zlibProblem("set-up", code, stream));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    QByteArray unpacked;
    char chunk[64 * 1024];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        code = inflate(&stream, Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END) {
            // Z_BUF_ERROR means no progress was possible, as when the last round used up the input
            // and exactly filled the chunk; it is reported as corrupt data.
            const QString problem = zlibProblem("decompression", code == Z_BUF_ERROR ? Z_DATA_ERROR : code, stream);
            inflateEnd(&stream);
            throw HalyxException(problem);
        }
        // 100,000 unpacked bytes arrive as 65,536 and then 34,464. A full chunk may leave output
        // pending inside zlib, so the loop goes on even when avail_in is 0.
        unpacked.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        // Input used up before the end of the stream: it was cut short.
        if (code == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw HalyxException(QStringLiteral("gzip decompression failed: the data ends before the stream does"));
        }
    } while (code != Z_STREAM_END);
    inflateEnd(&stream);
    return unpacked;
}
