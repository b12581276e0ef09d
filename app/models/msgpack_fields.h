#pragma once

#include "models/game_data_codecs.h"
#include "models/record_hooks.h"
#include "starsector_json/string_pool.h"
#include "utils/json/record_mapping.h"
#include "utils/number_utils.h"
#include "utils/store/msgpack.h"

#include <bitset>
#include <cstring>
#include <functional>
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

// A text, or a number in the text form the JSON reading gives it; other values (flags, whole
// numbers past 64 signed bits, lists, maps) are left to the JSON reading.
template <>
struct StraightRead<TextCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, QString& out) {
        if (reader.nextIsString()) {
            // Slot ids, sizes and kinds repeat across thousands of records: taken from the pool.
            out = internShortUtf8(reader.string());
            return true;
        }
        if (!reader.nextIsNumber()) return false;
        const std::uint8_t type = reader.peekType();
        if (type == 0xca || type == 0xcb) {
            out = doubleTextForm(reader.number());
            return true;
        }
        if (type == 0xcf) return false;
        out = QString::number(reader.integer());
        return true;
    }
};

// A text the record cannot do without: read as any text; absent or null is the caller's.
template <>
struct StraightRead<RequiredTextCodec> : StraightRead<TextCodec> {};

// Called for a nil too (the codec reads null): a text is split as the hook splits it, any
// other plain value gives no list.
template <>
struct StraightRead<SharedStringArrayCodec> {
    static constexpr bool supported = true;
    static bool read(MsgpackReader& reader, SharedStringList& out) {
        if (reader.nextIsString()) {
            out = shareStringList(StringArrayHook::read(Json(std::string(reader.string()))));
            return true;
        }
        if (reader.nextIsNil()) {
            reader.nil();
        } else if (reader.nextIsNumber()) {
            reader.number();
        } else {
            return false;
        }
        out = shareStringList(std::optional<QStringList>());
        return true;
    }
};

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

// A record's fields as the straight reading meets them: each key once, with how its present,
// non-null value is read. Made once per table, so a key is found by one short scan and read by
// one call, not by visiting every field of the table.
template <class Fields, class Record>
struct StraightFields {
    struct Field {
        std::string_view key;
        bool required = false;
        // The decoded map keeps a null for such a field: its straight reading is given the nil.
        bool readsNull = false;
        // False: the value has no straight form. Empty: no value of the field has one.
        std::function<bool(MsgpackReader&, Record&)> read;
    };
    std::vector<Field> fields;

    static const StraightFields& get() {
        static const StraightFields table = [] {
            StraightFields made;
            Fields::forEach([&](const char* key, auto member, auto codec) {
                using Codec = decltype(codec);
                Field field;
                field.key = key;
                field.required = record_fields_detail::isRequired<Codec>();
                field.readsNull = requires { Codec::readsNull; };
                if constexpr (StraightRead<Codec>::supported && record_fields_detail::isKept<decltype(member)>()) {
                    field.read = [member](MsgpackReader& reader, Record& record) {
                        return StraightRead<Codec>::read(reader, record.*member);
                    };
                }
                made.fields.push_back(std::move(field));
            });
            return made;
        }();
        return table;
    }

    // The place of the first field under the key; -1 for none.
    int placeOf(std::string_view key) const {
        for (std::size_t place = 0; place < fields.size(); ++place) {
            if (fields[place].key == key) return static_cast<int>(place);
        }
        return -1;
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
    const StraightFields<Fields, Record>& table = StraightFields<Fields, Record>::get();
    const std::size_t count = reader.mapHeader();
    // Which fields were met, by their place in the table; a key of a field past these places
    // is left to readFields.
    constexpr int places = 128;
    std::bitset<places> seen;
    std::bitset<places> present;
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (!reader.nextIsString()) return false;
        const int place = table.placeOf(reader.string());
        // A key the record does not read is passed over, as readFields passes it over.
        if (place < 0) {
            reader.skip();
            continue;
        }
        // A repeated key, or a value not read straight.
        if (place >= places || seen[place]) return false;
        seen[place] = true;
        const auto& field = table.fields[std::size_t(place)];
        // A codec that reads null is given the nil as any other value.
        if (field.readsNull) {
            if (!field.read || !field.read(reader, record)) return false;
            present[place] = true;
            continue;
        }
        if (reader.nextIsNil()) {
            reader.nil();
            continue;
        }
        if (!field.read || !field.read(reader, record)) return false;
        present[place] = true;
    }
    for (std::size_t place = 0; place < table.fields.size(); ++place) {
        if (table.fields[place].required && (place >= places || !present[place])) return false;
    }
    return true;
}
