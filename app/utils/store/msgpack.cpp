#include "utils/store/msgpack.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

class MsgpackReader {
public:
    explicit MsgpackReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.constData())), size_(std::size_t(bytes.size())) {}

    Json readAll() {
        Json value = readValue();
        if (position_ != size_) {
            fail(QStringLiteral("%1 bytes left over after the value").arg(size_ - position_));
        }
        return value;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        throw MsgpackException(QStringLiteral("Malformed MessagePack at byte %1: %2").arg(position_).arg(what));
    }

    const std::uint8_t* take(std::size_t count) {
        if (count > size_ - position_) fail(QStringLiteral("unexpected end of data"));
        const std::uint8_t* start = data_ + position_;
        position_ += count;
        return start;
    }

    template <class U>
    U readBigEndian() {
        const std::uint8_t* bytes = take(sizeof(U));
        U result = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) result = U((result << 8) | bytes[i]);
        return result;
    }

    std::string readString(std::size_t length) {
        const std::uint8_t* bytes = take(length);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }

    Json readBinary(std::size_t length) {
        const std::uint8_t* bytes = take(length);
        return Json::binary(std::vector<std::uint8_t>(bytes, bytes + length));
    }

    // Counts one level of nesting for the lifetime of a container being read.
    class Nesting {
    public:
        explicit Nesting(MsgpackReader& reader) : reader_(reader) {
            if (++reader_.depth_ > msgpackMaxDepth) {
                reader_.fail(QStringLiteral("containers nested deeper than %1").arg(msgpackMaxDepth));
            }
        }
        ~Nesting() { --reader_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        MsgpackReader& reader_;
    };

    Json readArray(std::size_t count) {
        const Nesting nesting(*this);
        Json array = Json::array();
        // Every element takes a byte at least, so a count past the bytes left asks for no memory.
        array.get_ref<Json::array_t&>().reserve(std::min(count, size_ - position_));
        for (std::size_t i = 0; i < count; ++i) array.push_back(readValue());
        return array;
    }

    Json readMap(std::size_t count) {
        const Nesting nesting(*this);
        Json object = Json::object();
        // Entries are appended to the ordered map directly: its operator[] compares the key with
        // every key before it, which made the large maps of the viewer caches quadratic. A
        // repeated key keeps its first place and takes the later value, as operator[] did.
        auto& entries = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
        // Every entry takes two bytes at least, so the entries never outgrow this and the keys
        // the positions point at stay where they are.
        entries.reserve(std::min(count, (size_ - position_) / 2));
        std::unordered_map<std::string_view, std::size_t> positions;
        for (std::size_t i = 0; i < count; ++i) {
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
            if (!positions.empty()) positions.emplace(entries.back().first, entries.size() - 1);
        }
        return object;
    }

    // The value already under `key`; past a few entries found through `positions`, which it
    // fills on first use.
    static Json* mapEntry(Json::object_t::Container& entries,
                          std::unordered_map<std::string_view, std::size_t>& positions, const std::string& key) {
        constexpr std::size_t scanLimit = 16;
        if (entries.size() <= scanLimit) {
            for (auto& entry : entries) {
                if (entry.first == key) return &entry.second;
            }
            return nullptr;
        }
        if (positions.empty()) {
            for (std::size_t i = 0; i < entries.size(); ++i) positions.emplace(entries[i].first, i);
        }
        const auto found = positions.find(key);
        return found == positions.end() ? nullptr : &entries[found->second].second;
    }

    Json readValue() {
        const std::uint8_t type = *take(1);
        if (type <= 0x7f) return std::uint64_t(type);
        if (type >= 0xe0) return std::int64_t(std::int8_t(type));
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
        default:
            --position_;
            fail(QStringLiteral("unsupported type byte 0x%1").arg(type, 2, 16, QLatin1Char('0')));
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    int depth_ = 0;
    int keysBeingRead_ = 0;
};

}  // namespace

QByteArray encodeMsgpack(const Json& value) {
    const std::vector<std::uint8_t> bytes = Json::to_msgpack(value);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Json decodeMsgpack(const QByteArray& bytes) { return MsgpackReader(bytes).readAll(); }
