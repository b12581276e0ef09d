#pragma once

#include "models/game_data_codecs.h"
#include "starsector_json/string_pool.h"
#include "utils/json/record_mapping.h"
#include "utils/number_utils.h"
#include "utils/store/msgpack.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Reading a record's fields straight from the MessagePack map of a cached payload, by the
// record's field table, without decoding the map into a JSON object first. Tens of thousands
// of hulls with dozens of weapon slots each are read this way on every list build.
//
// The straight reading covers the plain forms (each key once, as text; values of the kinds
// the field's codec reads the same from either form). On anything else it gives up, and the
// caller decodes the map and reads it by readFields, whose verdict and messages stand. So the
// records never differ between the two paths; the straight one is only faster.

namespace msgpack_fields_detail {

inline std::optional<double> numberOrNumericText(MsgpackReader& reader) {
    if (reader.nextIsNumber()) return reader.number();
    if (reader.nextIsString()) {
        const std::string_view text = reader.string();
        return parseRealNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed());
    }
    return std::nullopt;
}

// Per codec, how one present, non-null value is read straight; false: not decided here.
template <class Codec>
struct StraightRead {
    static constexpr bool supported = false;
};

template <>
struct StraightRead<DoubleCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, double& out) {
        const auto number = numberOrNumericText(reader);
        if (!number) return false;
        out = *number;
        return true;
    }
};

template <>
struct StraightRead<Optional<DoubleCodec>> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, std::optional<double>& out) {
        double number = 0;
        if (!StraightRead<DoubleCodec>::read(reader, number)) return false;
        out = number;
        return true;
    }
};

// Texts only: another value's text form is left to the JSON reading.
template <>
struct StraightRead<TextCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, QString& out) {
        if (!reader.nextIsString()) return false;
        // Slot ids, sizes and kinds repeat across thousands of records: taken from the pool.
        out = internShortUtf8(reader.string());
        return true;
    }
};

// A text the record cannot do without: read as any text; absent or null is the caller's.
template <>
struct StraightRead<RequiredTextCodec> : StraightRead<TextCodec> {};

// Whole numbers only: a real or a numeric text is left to the JSON reading, which rounds.
template <>
struct StraightRead<IntCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, qint64& out) {
        const std::uint8_t type = reader.peekType();
        const bool whole = type <= 0x7f || type >= 0xe0 || (type >= 0xcc && type <= 0xd3);
        if (!whole) return false;
        // Past 64 signed bits it throws: the caller reads the decoded map then.
        out = reader.integer();
        return true;
    }
};

// True and false only: a number or a text is left to the JSON reading.
template <>
struct StraightRead<BoolCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, bool& out) {
        const std::uint8_t type = reader.peekType();
        if (type != 0xc2 && type != 0xc3) return false;
        reader.skip();
        out = type == 0xc3;
        return true;
    }
};

// Any other optional field, as its value.
template <class Codec>
struct StraightRead<Optional<Codec>> {
    static constexpr bool supported = StraightRead<Codec>::supported;
    template <class T>
    static bool read(MsgpackReader& reader, std::optional<T>& out) {
        T value{};
        if (!StraightRead<Codec>::read(reader, value)) return false;
        out = std::move(value);
        return true;
    }
};

template <>
struct StraightRead<PackedNumbersCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, PackedNumbers& out) {
        if (!reader.nextIsArray()) return false;
        const std::size_t count = reader.arrayHeader();
        if (count == 0) {
            out = emptyPackedNumbers();
            return true;
        }
        auto packed = std::make_shared<std::vector<double>>();
        packed->reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto number = numberOrNumericText(reader);
            if (!number) return false;
            packed->push_back(*number);
        }
        out = std::move(packed);
        return true;
    }
};

}  // namespace msgpack_fields_detail

// Reads the fields of `Fields` from the map that `reader` is at, as readFields reads them from
// its decoded JSON object, into `record` (default-built). False when the straight reading gave
// up: `record` and the reader's place are then of no use, and the caller reads the decoded map
// instead. Fields whose codecs have no straight form make every map with their key give up.
// The bytes were checked whole before (MsgpackReader::skip), so a key passed over never fails.
template <class Fields, class Record>
bool readFieldsFromMsgpack(MsgpackReader& reader, Record& record) {
    using namespace msgpack_fields_detail;
    if (!reader.nextIsMap()) return false;
    const std::size_t count = reader.mapHeader();
    // Which fields were met, by their place in the table; a key of a field past these places
    // is left to readFields.
    constexpr int places = 128;
    std::bitset<places> seen;
    std::bitset<places> present;
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (!reader.nextIsString()) return false;
        const std::string_view key = reader.string();
        int index = 0;
        bool known = false;
        bool read = false;
        Fields::forEach([&](const char* fieldKey, auto member, auto codec) {
            const int place = index++;
            // The first letter first: most fields are passed over without measuring their keys.
            if (known || key.empty() || key[0] != fieldKey[0] || key.size() != std::strlen(fieldKey) ||
                std::memcmp(key.data(), fieldKey, key.size()) != 0) {
                return;
            }
            known = true;
            using Codec = decltype(codec);
            if (place >= places || seen[place]) return;
            seen[place] = true;
            if constexpr (requires { Codec::readsNull; }) return;
            if (reader.nextIsNil()) {
                reader.nil();
                read = true;
                return;
            }
            if constexpr (StraightRead<Codec>::supported && record_fields_detail::isKept<decltype(member)>()) {
                read = StraightRead<Codec>::read(reader, record.*member);
                if (read) present[place] = true;
            }
        });
        // A key the record does not read is passed over, as readFields passes it over.
        if (!known) {
            reader.skip();
            continue;
        }
        // A repeated key, or a value not read straight.
        if (!read) return false;
    }
    bool complete = true;
    int index = 0;
    Fields::forEach([&](const char*, auto, auto codec) {
        const int place = index++;
        if constexpr (record_fields_detail::isRequired<decltype(codec)>()) {
            if (place >= places || !present[place]) complete = false;
        }
    });
    return complete;
}
