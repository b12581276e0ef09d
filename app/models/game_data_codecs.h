#pragma once

#include "models/record_hooks.h"
#include "starsector_json/string_pool.h"
#include "utils/json/record_mapping.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <type_traits>

// Codecs of the game-data records' field tables (ships, weapons): the game data's lists are kept in the run-wide
// pools (starsector_json/string_pool.h), so the codecs read straight into the shared forms.

// A number as the record mapping reads one: a number, or a text that parses as a number.
std::optional<double> shipNumberValue(const Json& value);

// A list of numbers packed into a fixed array; none stays none (nullptr). A list entry that is
// no number fails the record.
struct PackedNumbersCodec {
    static PackedNumbers read(const JsonRecordReader& reader, const char* key);
    static Json write(const PackedNumbers& value);
    static QString text(const PackedNumbers& value);
};

// A list of texts from the shared pool; each entry in its text form.
struct SharedTextListCodec {
    static SharedStringList read(const JsonRecordReader& reader, const char* key);
    static Json write(const SharedStringList& value);
    static QString text(const SharedStringList& value);
};

// StringArrayHook (a text split at commas; a list or other value is none) into the shared pool.
struct SharedStringArrayCodec {
    static constexpr bool readsNull = true;
    static SharedStringList read(const JsonRecordReader& reader, const char* key);
    static Json write(const SharedStringList& value);
    static QString text(const SharedStringList& value) { return SharedTextListCodec::text(value); }
};

// A map from text to text, each value in its text form; any other value than an object fails.
struct TextMapCodec {
    static QMap<QString, QString> read(const JsonRecordReader& reader, const char* key);
    static Json write(const QMap<QString, QString>& value);
    static QString text(const QMap<QString, QString>& value);
};

// "[a, b]" of numbers in the records' number form.
QString packedNumbersText(const PackedNumbers& numbers);

// Packed arrays equal by their numbers (none equals only none).
bool samePackedNumbers(const PackedNumbers& a, const PackedNumbers& b);
size_t hashPackedNumbers(const PackedNumbers& numbers, size_t seed);
// Shared lists equal by their texts (none equals only none).
bool sameSharedList(const SharedStringList& a, const SharedStringList& b);
size_t hashSharedList(const SharedStringList& list, size_t seed);
size_t hashTextMap(const QMap<QString, QString>& map, size_t seed);

// Field values of the game-data records compared and hashed: packed arrays and shared lists by
// their contents, the rest as the field table does.
template <class T>
bool sameGameDataValue(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, PackedNumbers>) {
        return samePackedNumbers(a, b);
    } else if constexpr (std::is_same_v<T, SharedStringList>) {
        return sameSharedList(a, b);
    } else {
        return a == b;
    }
}

template <class T>
size_t hashGameDataValue(const T& value, size_t seed) {
    if constexpr (std::is_same_v<T, PackedNumbers>) {
        return hashPackedNumbers(value, seed);
    } else if constexpr (std::is_same_v<T, SharedStringList>) {
        return hashSharedList(value, seed);
    } else {
        return record_fields_detail::hashValue(value, seed);
    }
}
