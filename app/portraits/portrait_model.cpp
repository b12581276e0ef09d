/*
 * Computes the hash that identifies a portrait and converts portraits to and from their stored
 * form. Bytes pass through portraitHashUpdate, which carries the state, and portraitHashText,
 * which formats it. Reading and writing JSON share one field list, so the two directions use the
 * same keys.
 */
#include "portraits/portrait_model.h"

#include "utils/json/record_mapping.h"

#include <array>
#include <cstring>

#include <QtEndian>

namespace {

// Slicing by eight: eight tables let the loop take a whole 64-bit word per step, several
// times faster than a byte per step over the megabytes of a full scan.
using PortraitCrcTables = std::array<std::array<quint64, 256>, 8>;

// Built on the first call; the language makes the initialisation of a local static safe across
// threads.
const PortraitCrcTables& portraitCrcTables() {
    static const PortraitCrcTables tables = [] {
        PortraitCrcTables built{};
        for (quint64 index = 0; index < 256; ++index) {
            quint64 crc = index;
            // For index 1 the first step gives 0xD800000000000000 and the other seven only shift
            // it, leaving 0x01B0000000000000.
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xD800000000000000ULL : crc >> 1;
            built[0][index] = crc;
        }
        // Table n holds the effect of a byte followed by n zero bytes, so entry 1 of table 1 is
        // 0x0001B00000000000.
        for (int slice = 1; slice < 8; ++slice) {
            for (int index = 0; index < 256; ++index) {
                const quint64 previous = built[slice - 1][index];
                built[slice][index] = (previous >> 8) ^ built[0][previous & 0xFF];
            }
        }
        return built;
    }();
    return tables;
}

// The texts are the stored keys, so renaming one makes existing data unreadable under the new
// name. The variant is left out.
struct PortraitFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using P = Portrait;
        visit("imageFile", &P::imageFile, RequiredTextCodec{});
        visit("relativePath", &P::relativePath, RequiredTextCodec{});
        visit("width", &P::width, Required<IntCodec>{});
        visit("height", &P::height, Required<IntCodec>{});
        visit("hash", &P::hash, RequiredTextCodec{});
        visit("fileSizeInBytes", &P::fileSizeInBytes, IntCodec{});
    }
};

}  // namespace

quint64 portraitHashUpdate(quint64 crc, const char* data, qsizetype size) {
    const PortraitCrcTables& t = portraitCrcTables();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    while (size >= 8) {
        quint64 word;
        // Copied because the data may not be aligned for a 64-bit read. The first byte must be in
        // the lowest bits, hence the swap on big-endian machines.
        std::memcpy(&word, bytes, 8);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) word = qbswap(word);
        word ^= crc;
        // The lowest byte came first and has seven more behind it in the word, so it uses table 7,
        // and the last byte uses table 0. One such step equals eight single-byte steps, so 20
        // bytes, taken as two words and four single bytes, hash the same however they are split
        // into pieces.
        crc = t[7][word & 0xFF] ^ t[6][(word >> 8) & 0xFF] ^ t[5][(word >> 16) & 0xFF] ^ t[4][(word >> 24) & 0xFF] ^
              t[3][(word >> 32) & 0xFF] ^ t[2][(word >> 40) & 0xFF] ^ t[1][(word >> 48) & 0xFF] ^ t[0][word >> 56];
        bytes += 8;
        size -= 8;
    }
    while (size-- > 0) crc = t[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Padded to 16 digits so that leading zeros stay: the single byte 0x01 hashes to 01b0000000000000.
QString portraitHashText(quint64 crc) { return QStringLiteral("%1").arg(crc, 16, 16, QLatin1Char('0')); }

QString hashImagesBytes(const QByteArray& bytes) {
    return portraitHashText(portraitHashUpdate(0, bytes.constData(), bytes.size()));
}

// Only the hash and the file size come from the bytes; the width and height are taken as the
// caller gives them.
Portrait Portrait::fromBytes(std::optional<ModVariant> modVariant, QString imageFile, QString relativePath,
                             qint64 width, qint64 height, const QByteArray& bytes) {
    return Portrait{std::move(modVariant),  std::move(imageFile), std::move(relativePath), width, height,
                    hashImagesBytes(bytes), bytes.size()};
}

// modVariant stays empty, so the caller has to set it from the source it is loading.
Portrait Portrait::fromJson(const Json& json) {
    Portrait portrait;
    readFields<PortraitFields>(JsonRecordReader(json, "Portrait"), portrait);
    return portrait;
}

Json toJson(const Portrait& portrait) { return writeFields<PortraitFields>(portrait); }

QString Portrait::toString() const {
    return QStringLiteral("Portrait{zuliId: ") + (modVariant ? modVariant->zuliId() : QStringLiteral("null")) +
           QStringLiteral(", path: ") + imageFile + QStringLiteral(", size: ") + QString::number(width) +
           QLatin1Char('x') + QString::number(height) + QStringLiteral(", hash: ") + hash + QLatin1Char('}');
}
