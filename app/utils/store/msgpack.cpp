/*
 * Turns MessagePack bytes into Json values and back. The reader moves one position through a
 * borrowed buffer, and its reads go through a bounds-checked take, so a short or malformed input
 * ends in a MsgpackException that names the byte. A caller can decode a whole value, skip it, or
 * step through it by reading a header and then the items itself, passing the number of containers
 * it has entered so that the depth limit still holds. The writer appends to one byte buffer and
 * picks the shortest header or integer form that fits.
 */
#include "utils/store/msgpack.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The value already under `key`; past a few entries found through `positions`, which it
// fills on first use.
Json* mapEntry(Json::object_t::Container& entries, std::unordered_map<std::string_view, std::size_t>& positions,
               const std::string& key) {
    // Up to 16 entries a plain scan does the job and no index is built. The lookup that finds 17
    // entries is the first to fill `positions`.
    constexpr std::size_t scanLimit = 16;
    if (entries.size() <= scanLimit) {
        for (auto& entry : entries) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    // Empty means not built yet. Once filled, the index is not rebuilt, so the caller must add
    // each entry it appends or a repeated key would be missed.
    if (positions.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i) positions.emplace(entries[i].first, i);
    }
    const auto found = positions.find(key);
    return found == positions.end() ? nullptr : &entries[found->second].second;
}

}  // namespace

// Counts one level of nesting for the lifetime of a container being read.
class MsgpackNesting {
public:
    explicit MsgpackNesting(MsgpackReader& reader) : reader_(reader) {
        // A container at exactly the limit is accepted, one deeper is refused. When this throws,
        // the destructor does not run and the count stays raised; fromDepth puts depth_ back.
        if (++reader_.depth_ > msgpackMaxDepth) {
            reader_.fail(QStringLiteral("containers nested deeper than %1").arg(msgpackMaxDepth));
        }
    }
    ~MsgpackNesting() { --reader_.depth_; }
    // A copy would lower the depth a second time when destroyed.
    MsgpackNesting(const MsgpackNesting&) = delete;
    MsgpackNesting& operator=(const MsgpackNesting&) = delete;

private:
    MsgpackReader& reader_;
};

void MsgpackReader::fail(const QString& what) const {
    // Reports the position as it stands now. Callers that have already taken a bad type byte step
    // back one first, so that the message points at that byte.
    throw MsgpackException(QStringLiteral("Malformed MessagePack at byte %1: %2").arg(position_).arg(what));
}

const std::uint8_t* MsgpackReader::take(std::size_t count) {
    // Compares with the bytes left instead of adding to position_, so a huge count cannot overflow
    // the sum. This relies on position_ never passing size_, and a refused take leaves it unmoved.
    if (count > size_ - position_) fail(QStringLiteral("unexpected end of data"));
    const std::uint8_t* start = data_ + position_;
    position_ += count;
    return start;
}

template <class U>
U MsgpackReader::readBigEndian() {
    const std::uint8_t* bytes = take(sizeof(U));
    U result = 0;
    // Each byte pushes the earlier ones up: 0x01 0x02 gives 0x01, then 0x0102, which is 258. The
    // cast brings the promoted int back to U.
    for (std::size_t i = 0; i < sizeof(U); ++i) result = U((result << 8) | bytes[i]);
    return result;
}

std::string MsgpackReader::readString(std::size_t length) {
    // The length is checked before the string is allocated. The bytes are copied as they are, with
    // no check that they are UTF-8.
    const std::uint8_t* bytes = take(length);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

Json MsgpackReader::readBinary(std::size_t length) {
    const std::uint8_t* bytes = take(length);
    return Json::binary(std::vector<std::uint8_t>(bytes, bytes + length));
}

Json MsgpackReader::readArray(std::size_t count) {
    const MsgpackNesting nesting(*this);
    Json array = Json::array();
    // Every element takes a byte at least, so a count past the bytes left asks for no memory.
    array.get_ref<Json::array_t&>().reserve(std::min(count, size_ - position_));
    // A count larger than the data holds is not refused up front: the loop runs until a read meets
    // the end and throws.
    for (std::size_t i = 0; i < count; ++i) array.push_back(readValue());
    return array;
}

Json MsgpackReader::readMap(std::size_t count) {
    const MsgpackNesting nesting(*this);
    Json object = Json::object();
    // Entries are appended to the ordered map directly: its operator[] compares the key with
    // every key before it, which made the large maps of the viewer caches quadratic. A
    // repeated key keeps its first place and takes the later value, as operator[] did.
    auto& entries = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    // Every entry takes two bytes at least, so the entries never outgrow this and the keys
    // the positions point at stay where they are.
    entries.reserve(std::min(count, (size_ - position_) / 2));
    // Holds views of the key texts inside `entries`, so it is valid only while those strings do
    // not move, and only for this one map.
    std::unordered_map<std::string_view, std::size_t> positions;
    for (std::size_t i = 0; i < count; ++i) {
        // Stays raised while the key is read, including all that is nested in it, so a map inside
        // the key can tell that it is part of one. Back at zero, a list as a key is allowed: [1]
        // becomes the text "[1]".
        ++keysBeingRead_;
        Json key = readValue();
        --keysBeingRead_;
        // The text form of a key escapes the texts of the keys inside it, so keys nested in
        // keys would double the text at each level: a few hundred bytes would ask for more
        // than any memory.
        if (key.is_structured() && keysBeingRead_ > 0) {
            fail(QStringLiteral("a map or list as a key inside another key"));
        }
        // A key such as a list may hold texts that are not UTF-8: they become U+FFFD.
        std::string text = key.is_string() ? std::move(key.get_ref<std::string&>())
                                           : key.dump(-1, ' ', false, Json::error_handler_t::replace);
        Json value = readValue();
        if (Json* existing = mapEntry(entries, positions, text)) {
            *existing = std::move(value);
            continue;
        }
        entries.emplace_back(std::move(text), std::move(value));
        // Keeps the index complete once it exists. On the 18th distinct key, mapEntry indexes the
        // 17 entries present, and the new one is added here as position 17.
        if (!positions.empty()) positions.emplace(entries.back().first, entries.size() - 1);
    }
    return object;
}

// Dispatches on the type byte: the ranges that carry their value or length in the byte itself come
// first, then the types followed by a length or a fixed number of bytes.
Json MsgpackReader::readValue() {
    const std::uint8_t type = *take(1);
    if (type <= 0x7f) return std::uint64_t(type);
    // The signed cast makes 0xff into -1 and 0xe0 into -32.
    if (type >= 0xe0) return std::int64_t(std::int8_t(type));
    // The low bits hold the count: 0x82 is a map of two entries, 0x93 a list of three, 0xa5 a text
    // of five bytes.
    if ((type & 0xf0) == 0x80) return readMap(type & 0x0f);
    if ((type & 0xf0) == 0x90) return readArray(type & 0x0f);
    if ((type & 0xe0) == 0xa0) return readString(type & 0x1f);
    switch (type) {
    case 0xc0: return nullptr;
    case 0xc2: return false;
    case 0xc3: return true;
    case 0xc4: return readBinary(readBigEndian<std::uint8_t>());
    case 0xc5: return readBinary(readBigEndian<std::uint16_t>());
    case 0xc6: return readBinary(readBigEndian<std::uint32_t>());
    case 0xca: return double(std::bit_cast<float>(readBigEndian<std::uint32_t>()));
    case 0xcb: return std::bit_cast<double>(readBigEndian<std::uint64_t>());
    case 0xcc: return std::uint64_t(readBigEndian<std::uint8_t>());
    case 0xcd: return std::uint64_t(readBigEndian<std::uint16_t>());
    case 0xce: return std::uint64_t(readBigEndian<std::uint32_t>());
    case 0xcf: return readBigEndian<std::uint64_t>();
    // Narrows to the signed type of the same width before widening, so the sign is carried along:
    // 0x80 becomes -128, where widening directly would give 128.
    case 0xd0: return std::int64_t(std::int8_t(readBigEndian<std::uint8_t>()));
    case 0xd1: return std::int64_t(std::int16_t(readBigEndian<std::uint16_t>()));
    case 0xd2: return std::int64_t(std::int32_t(readBigEndian<std::uint32_t>()));
    case 0xd3: return std::int64_t(readBigEndian<std::uint64_t>());
    case 0xd9: return readString(readBigEndian<std::uint8_t>());
    case 0xda: return readString(readBigEndian<std::uint16_t>());
    case 0xdb: return readString(readBigEndian<std::uint32_t>());
    case 0xdc: return readArray(readBigEndian<std::uint16_t>());
    case 0xdd: return readArray(readBigEndian<std::uint32_t>());
    case 0xde: return readMap(readBigEndian<std::uint16_t>());
    case 0xdf: return readMap(readBigEndian<std::uint32_t>());
    // Extension types and the unused 0xc1 end here.
    default: --position_; fail(QStringLiteral("unsupported type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    }
}

// Walks over a value without building it. It keeps the same depth limit, key rule and set of types
// as readValue, so data that is skipped is held to the same rules as data that is read; a change
// to one belongs in the other.
void MsgpackReader::skipValue() {
    const std::uint8_t type = *take(1);
    const auto skipMap = [this](std::size_t count) {
        const MsgpackNesting nesting(*this);
        for (std::size_t i = 0; i < count; ++i) {
            // Has to be asked before the key is skipped, since afterwards the position is past its
            // type byte and no Json is left to ask.
            const bool structured = nextIsMap() || nextIsArray();
            ++keysBeingRead_;
            skipValue();
            --keysBeingRead_;
            if (structured && keysBeingRead_ > 0) fail(QStringLiteral("a map or list as a key inside another key"));
            skipValue();
        }
    };
    const auto skipArray = [this](std::size_t count) {
        const MsgpackNesting nesting(*this);
        for (std::size_t i = 0; i < count; ++i) skipValue();
    };
    // The whole value was in the type byte, which is already taken.
    if (type <= 0x7f || type >= 0xe0) return;
    if ((type & 0xf0) == 0x80) return skipMap(type & 0x0f);
    if ((type & 0xf0) == 0x90) return skipArray(type & 0x0f);
    if ((type & 0xe0) == 0xa0) {
        take(type & 0x1f);
        return;
    }
    switch (type) {
    case 0xc0:
    case 0xc2:
    case 0xc3: return;
    // Binary data and texts have the same layout, a length and then that many bytes, so they share
    // the cases by width of the length.
    case 0xc4:
    case 0xd9: take(readBigEndian<std::uint8_t>()); return;
    case 0xc5:
    case 0xda: take(readBigEndian<std::uint16_t>()); return;
    case 0xc6:
    case 0xdb: take(readBigEndian<std::uint32_t>()); return;
    case 0xcc:
    case 0xd0: take(1); return;
    case 0xcd:
    case 0xd1: take(2); return;
    case 0xca:
    case 0xce:
    case 0xd2: take(4); return;
    case 0xcb:
    case 0xcf:
    case 0xd3: take(8); return;
    case 0xdc: return skipArray(readBigEndian<std::uint16_t>());
    case 0xdd: return skipArray(readBigEndian<std::uint32_t>());
    case 0xde: return skipMap(readBigEndian<std::uint16_t>());
    case 0xdf: return skipMap(readBigEndian<std::uint32_t>());
    default: --position_; fail(QStringLiteral("unsupported type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    }
}

// Runs `read` as if `enclosing` containers were already open. mapHeader and arrayHeader do not
// count depth, so a caller that walks containers by hand states it here: with 2, the first
// container read counts as level 3.
template <class Read>
auto MsgpackReader::fromDepth(int enclosing, Read read) {
    const int before = depth_;
    depth_ = enclosing;
    // A destructor restores the depth, so it is put back when `read` throws as well.
    struct Restore {
        int& depth;
        int before;
        ~Restore() { depth = before; }
    } restore{depth_, before};
    return read();
}

void MsgpackReader::skip(int enclosing) {
    fromDepth(enclosing, [this] { skipValue(); });
}

bool MsgpackReader::nextIsNumber() const {
    const std::uint8_t type = peekType();
    // The range 0xca to 0xd3 covers floats, unsigned and signed integers without a gap, matching
    // what number() accepts.
    return type <= 0x7f || type >= 0xe0 || (type >= 0xca && type <= 0xd3);
}

// Accepts integers as well as floats. Integers beyond 2^53 may be rounded to the nearest double.
double MsgpackReader::number() {
    const std::uint8_t type = *take(1);
    if (type <= 0x7f) return double(type);
    if (type >= 0xe0) return double(std::int8_t(type));
    switch (type) {
    case 0xca: return double(std::bit_cast<float>(readBigEndian<std::uint32_t>()));
    case 0xcb: return std::bit_cast<double>(readBigEndian<std::uint64_t>());
    case 0xcc: return double(readBigEndian<std::uint8_t>());
    case 0xcd: return double(readBigEndian<std::uint16_t>());
    case 0xce: return double(readBigEndian<std::uint32_t>());
    case 0xcf: return double(readBigEndian<std::uint64_t>());
    case 0xd0: return double(std::int8_t(readBigEndian<std::uint8_t>()));
    case 0xd1: return double(std::int16_t(readBigEndian<std::uint16_t>()));
    case 0xd2: return double(std::int32_t(readBigEndian<std::uint32_t>()));
    case 0xd3: return double(std::int64_t(readBigEndian<std::uint64_t>()));
    default:
        --position_;
        fail(QStringLiteral("expected a number, found type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    }
}

std::uint8_t MsgpackReader::peekType() const {
    // Running out of data throws, so the nextIs checks do not answer false at the end; a caller
    // walking a container has to stop by its count.
    if (position_ >= size_) fail(QStringLiteral("unexpected end of data"));
    return data_[position_];
}

bool MsgpackReader::nextIsString() const {
    const std::uint8_t type = peekType();
    // Covers 0xa0 to 0xbf and the three longer text forms. Binary data does not count as a text.
    return (type & 0xe0) == 0xa0 || (type >= 0xd9 && type <= 0xdb);
}

bool MsgpackReader::nextIsMap() const {
    const std::uint8_t type = peekType();
    return (type & 0xf0) == 0x80 || type == 0xde || type == 0xdf;
}

bool MsgpackReader::nextIsArray() const {
    const std::uint8_t type = peekType();
    return (type & 0xf0) == 0x90 || type == 0xdc || type == 0xdd;
}

// Expects the type byte to be taken already. For a map, 0x83 gives 3, and 0xde 0x01 0x00 gives
// 256.
std::size_t MsgpackReader::containerCount(std::uint8_t type, std::uint8_t fixMask, std::uint8_t bits16,
                                          std::uint8_t bits32) {
    if ((type & 0xf0) == fixMask) return type & 0x0f;
    if (type == bits16) return readBigEndian<std::uint16_t>();
    if (type == bits32) return readBigEndian<std::uint32_t>();
    --position_;
    fail(QStringLiteral("unexpected type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
}

// Reads the header alone: the caller must then read or skip that many keys, each followed by its
// value. The count is not compared with the bytes left, so it is no measure for reserving memory.
std::size_t MsgpackReader::mapHeader() { return containerCount(*take(1), 0x80, 0xde, 0xdf); }

std::size_t MsgpackReader::arrayHeader() { return containerCount(*take(1), 0x90, 0xdc, 0xdd); }

// Returns a view into the reader's buffer without copying, so it must not outlive that buffer.
std::string_view MsgpackReader::string() {
    const std::uint8_t type = *take(1);
    std::size_t length = 0;
    if ((type & 0xe0) == 0xa0) {
        length = type & 0x1f;
    } else if (type == 0xd9) {
        length = readBigEndian<std::uint8_t>();
    } else if (type == 0xda) {
        length = readBigEndian<std::uint16_t>();
    } else if (type == 0xdb) {
        length = readBigEndian<std::uint32_t>();
    } else {
        --position_;
        fail(QStringLiteral("expected a text, found type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    }
    return {reinterpret_cast<const char*>(take(length)), length};
}

// Unlike number(), refuses floats, even those with a whole value.
std::int64_t MsgpackReader::integer() {
    const std::uint8_t type = *take(1);
    if (type <= 0x7f) return type;
    if (type >= 0xe0) return std::int8_t(type);
    switch (type) {
    case 0xcc: return readBigEndian<std::uint8_t>();
    case 0xcd: return readBigEndian<std::uint16_t>();
    case 0xce: return readBigEndian<std::uint32_t>();
    case 0xcf: {
        const std::uint64_t value = readBigEndian<std::uint64_t>();
        // The unsigned form reaches twice as far as the result type: 2^63 - 1 passes, 2^63 would
        // turn negative and is refused.
        if (value > std::uint64_t(INT64_MAX)) fail(QStringLiteral("a whole number past 64 signed bits"));
        return std::int64_t(value);
    }
    case 0xd0: return std::int8_t(readBigEndian<std::uint8_t>());
    case 0xd1: return std::int16_t(readBigEndian<std::uint16_t>());
    case 0xd2: return std::int32_t(readBigEndian<std::uint32_t>());
    case 0xd3: return std::int64_t(readBigEndian<std::uint64_t>());
    default:
        --position_;
        fail(QStringLiteral("expected a whole number, found type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    }
}

void MsgpackReader::nil() {
    if (*take(1) != 0xc0) {
        --position_;
        fail(QStringLiteral("expected nil"));
    }
}

Json MsgpackReader::value(int enclosing) {
    return fromDepth(enclosing, [this] { return readValue(); });
}

void MsgpackReader::expectEnd() const {
    // Call it after the last value, so that trailing bytes count as an error.
    if (position_ != size_) fail(QStringLiteral("%1 bytes left over after the value").arg(size_ - position_));
}

template <class U>
void MsgpackWriter::bigEndian(std::uint8_t type, U value) {
    char bytes[sizeof(U) + 1];
    bytes[0] = char(type);
    // Fills from the back, lowest byte last: 258 as 16 bits with type 0xcd becomes 0xcd 0x01 0x02.
    for (std::size_t i = 0; i < sizeof(U); ++i) bytes[sizeof(U) - i] = char(std::uint8_t(value >> (8 * i)));
    bytes_.append(bytes, qsizetype(sizeof bytes));
}

// Writes the header alone, and the caller must follow it with exactly `count` items. `fixed` needs
// its low four bits clear to hold the count: 15 entries give 0x8f, while 16 give 0xde 0x00 0x10.
void MsgpackWriter::containerHeader(std::uint8_t fixed, std::uint8_t bits16, std::uint8_t bits32, std::size_t count) {
    if (count <= 15) {
        bytes_.push_back(char(fixed | count));
    } else if (count <= 0xffff) {
        bigEndian(bits16, std::uint16_t(count));
    } else {
        bigEndian(bits32, std::uint32_t(count));
    }
}

void MsgpackWriter::mapHeader(std::size_t entries) { containerHeader(0x80, 0xde, 0xdf, entries); }

void MsgpackWriter::arrayHeader(std::size_t elements) { containerHeader(0x90, 0xdc, 0xdd, elements); }

void MsgpackWriter::string(std::string_view utf8) {
    stringHeader(utf8.size());
    bytes_.append(utf8.data(), qsizetype(utf8.size()));
}

// The length is in bytes, not characters. Texts have an 8-bit form that containers lack: 31 gives
// 0xbf, 32 gives 0xd9 0x20.
void MsgpackWriter::stringHeader(std::size_t length) {
    if (length <= 31) {
        bytes_.push_back(char(0xa0 | length));
    } else if (length <= 0xff) {
        bigEndian(0xd9, std::uint8_t(length));
    } else if (length <= 0xffff) {
        bigEndian(0xda, std::uint16_t(length));
    } else {
        bigEndian(0xdb, std::uint32_t(length));
    }
}

void MsgpackWriter::string(const QString& text) {
    // Converted first because the header needs the UTF-8 size: "é" is one character but two bytes.
    const QByteArray utf8 = text.toUtf8();
    string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void MsgpackWriter::string(QStringView first, QStringView second) {
    const auto ascii = [](QStringView text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    // Paths are almost always ASCII: their bytes are their characters, without a UTF-8 copy.
    if (!ascii(first) || !ascii(second)) {
        // Joined before the conversion, so a surrogate pair split between the two parts still
        // becomes one character.
        string(first.toString().append(second));
        return;
    }
    // Character counts can serve as the byte length only because both parts are known to be ASCII
    // here.
    stringHeader(std::size_t(first.size() + second.size()));
    const qsizetype start = bytes_.size();
    bytes_.resize(start + first.size() + second.size());
    // Taken after the resize, which may move the buffer.
    char* out = bytes_.data() + start;
    for (const QChar c : first) *out++ = char(c.unicode());
    for (const QChar c : second) *out++ = char(c.unicode());
}

void MsgpackWriter::integer(std::int64_t value) {
    if (value >= 0) {
        // Values from zero up use the unsigned forms, which integer() reads back: 200 becomes 0xcc
        // 0xc8.
        const auto unsignedValue = std::uint64_t(value);
        if (unsignedValue <= 0x7f) {
            bytes_.push_back(char(unsignedValue));
        } else if (unsignedValue <= 0xff) {
            bigEndian(0xcc, std::uint8_t(unsignedValue));
        } else if (unsignedValue <= 0xffff) {
            bigEndian(0xcd, std::uint16_t(unsignedValue));
        } else if (unsignedValue <= 0xffffffff) {
            bigEndian(0xce, std::uint32_t(unsignedValue));
        } else {
            bigEndian(0xcf, unsignedValue);
        }
    } else if (value >= -32) {
        // The byte itself is the value: -1 is 0xff and -32 is 0xe0. From -33 down a type byte is
        // needed, giving 0xd0 0xdf.
        bytes_.push_back(char(std::int8_t(value)));
    } else if (value >= INT8_MIN) {
        bigEndian(0xd0, std::uint8_t(std::int8_t(value)));
    } else if (value >= INT16_MIN) {
        bigEndian(0xd1, std::uint16_t(std::int16_t(value)));
    } else if (value >= INT32_MIN) {
        bigEndian(0xd2, std::uint32_t(std::int32_t(value)));
    } else {
        bigEndian(0xd3, std::uint64_t(value));
    }
}

void MsgpackWriter::value(const Json& json) {
    const std::vector<std::uint8_t> bytes = Json::to_msgpack(json);
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray encodeMsgpack(const Json& value) {
    const std::vector<std::uint8_t> bytes = Json::to_msgpack(value);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The buffer must hold exactly one value. Empty input throws at the first type byte, and bytes
// after the value throw in expectEnd.
Json decodeMsgpack(const QByteArray& bytes) {
    MsgpackReader reader(bytes);
    Json value = reader.value();
    reader.expectEnd();
    return value;
}
