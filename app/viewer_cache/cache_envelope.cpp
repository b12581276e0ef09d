/*
 * Turns a cache envelope into MessagePack bytes and back. One field table ties each key to a
 * member and a codec, and both directions walk it, so they cannot drift apart. On reading, a codec
 * for a required field reports a wrong type through the reader, which ends the whole decode with
 * none, while the codecs for game version and fingerprint answer a wrong type with none for that
 * field alone.
 */
#include "viewer_cache/cache_envelope.h"

#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"

namespace {

// Only a JSON integer: a schema version stored as text marks a file that is not ours.
struct EnvelopeVersionCodec {
    static int read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_number_integer()) reader.fail(key, QStringLiteral("expected an integer"));
        return value.get<int>();
    }
    static Json write(int value) { return Json(value); }
    static QString text(int value) { return QString::number(value); }
};

struct EnvelopeTextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_string()) reader.fail(key, QStringLiteral("expected a text"));
        return fromStd(value.get<std::string>());
    }
    static Json write(const QString& value) { return Json(toStd(value)); }
    static QString text(const QString& value) { return value; }
};

// A text, and anything else none: an older file without a usable game version is a miss, not
// a broken file.
struct EnvelopeGameVersionCodec {
    // Does not call reader.fail on a wrong type, unlike the codecs above, so a number stored here
    // leaves the rest of the envelope readable.
    static std::optional<QString> read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_string()) return std::nullopt;
        return fromStd(value.get<std::string>());
    }
    static Json write(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }
    static QString text(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }
};

// A byte string; other writers of MessagePack store bytes as a list of integers.
struct EnvelopePayloadCodec {
    static QByteArray read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        // The native byte string is tried first and copied whole; only a list takes the slower
        // path below, element by element.
        if (value.is_binary()) {
            const auto& bytes = value.get_binary();
            return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
        if (!value.is_array()) reader.fail(key, QStringLiteral("expected bytes"));
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(value.size()));
        for (const Json& element : value) {
            if (!element.is_number_integer()) reader.fail(key, QStringLiteral("expected a list of integers"));
            // The mask keeps the low eight bits, so lists of signed and of unsigned bytes give the
            // same result: -56 and 200 both become the byte 0xC8.
            bytes.append(static_cast<char>(element.get<std::int64_t>() & 0xFF));
        }
        return bytes;
    }
    static Json write(const QByteArray& value) {
        // Json::binary is needed here: a plain vector of bytes would turn into a JSON list of
        // numbers.
        return Json::binary(std::vector<std::uint8_t>(value.cbegin(), value.cend()));
    }
    static QString text(const QByteArray& value) { return QStringLiteral("%1 bytes").arg(value.size()); }
};

// A fingerprint that does not decode is dropped, the envelope kept: the source is then parsed
// again, which costs less than losing the payload.
struct EnvelopeFingerprintCodec {
    static std::optional<CacheFingerprint> read(const JsonRecordReader& reader, const char* key) {
        // CacheFingerprint::tryDecode turns its own exceptions into none, so a malformed
        // fingerprint does not reach the catch in CacheEnvelope::tryDecode.
        return CacheFingerprint::tryDecode(reader.value(key));
    }
    static Json write(const std::optional<CacheFingerprint>& value) {
        return value ? value->toEncodable() : Json(nullptr);
    }
    static QString text(const std::optional<CacheFingerprint>& value) {
        return value ? fromStd(value->toEncodable().dump()) : QStringLiteral("null");
    }
};

// The keys are the stored format: renaming one makes existing files lose that field, or fail to
// decode when it is a required one.
struct CacheEnvelopeFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("v", &CacheEnvelope::v, Required<EnvelopeVersionCodec>{});
        visit("zuliId", &CacheEnvelope::zuliId, Required<EnvelopeTextCodec>{});
        visit("payload", &CacheEnvelope::payload, Required<EnvelopePayloadCodec>{});
        visit("gameVersion", &CacheEnvelope::gameVersion, EnvelopeGameVersionCodec{});
        visit("fingerprint", &CacheEnvelope::fingerprint, EnvelopeFingerprintCodec{});
    }
};

}  // namespace

QByteArray CacheEnvelope::encode() const {
    return encodeMsgpack(writeFields<CacheEnvelopeFields>(*this, FieldsWithoutValue::leftOut));
}

std::optional<CacheEnvelope> CacheEnvelope::tryDecode(const QByteArray& bytes) {
    // Broken MessagePack and a failed field both arrive here as exceptions. The envelope is local
    // to the block, so a half-filled one is never returned. The version is read but not compared
    // with an expected one, so an envelope of another schema version decodes normally.
    try {
        const Json decoded = decodeMsgpack(bytes);
        CacheEnvelope envelope;
        readFields<CacheEnvelopeFields>(JsonRecordReader(decoded, "CacheEnvelope"), envelope);
        return envelope;
    } catch (const std::exception& error) {
        // Copied into a QString because the text behind what() belongs to the exception, while the
        // lambda holds its own copy.
        const QString problem = QString::fromUtf8(error.what());
        Fimber::v([problem] { return QStringLiteral("CacheEnvelope decode failed: ") + problem; });
        return std::nullopt;
    }
}
