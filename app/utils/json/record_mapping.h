#pragma once

#include "utils/json.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>

// The rules every record shares when it is read from or written to a JSON object whose keys
// are its field names. Mod files are written by hand, so reading is loose: a text field takes
// the text form of any value, a number field a numeric text, an absent optional field its
// default. Only a missing required field, or a value that cannot be converted at all, fails
// the record.

// Reading a record failed; the message names the field's key.
class RecordMappingException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// A required field was absent or null: "Parameter <name> is missing.".
class MissingParameterException : public RecordMappingException {
public:
    explicit MissingParameterException(const QString& name)
        : RecordMappingException(QStringLiteral("Parameter ") + name + QStringLiteral(" is missing.")) {}
};

// A real number as records read it into a text field: the shortest digits that read back as
// the same number, plainly with at least one digit after the point from 1e-6 up to 1e21
// (1.0, 1.1, 2500000.0), else with a signed exponent (1e+21, 1.5e-7); "NaN", "Infinity",
// "-Infinity". So a version written as the number 1.10 reads as the text 1.1.
QString doubleTextForm(double value);

// The text form of any JSON value: texts unchanged, "true"/"false", integers in decimal,
// reals as doubleTextForm, null as "null", lists and objects as compact JSON.
QString jsonTextForm(const Json& value);

// A nullable text as a JSON value.
inline Json optionalTextToJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// Reads the fields of one JSON object by the shared rules. Every getter takes the field's
// key (which is also its name in messages).
class JsonRecordReader {
public:
    // Throws RecordMappingException when the value is not an object. `context` says where the
    // record lies (a mod's id, "mod/variant"), for codecs that warn instead of failing; a codec
    // reading nested records hands them a longer one.
    JsonRecordReader(const Json& object, const char* recordName, QString context = {});

    // The value under the key; null when absent.
    const Json& value(const char* key) const;
    // Whether the key is there, with null too.
    bool has(const char* key) const;
    const QString& context() const { return context_; }

    // Text form of any value; absent or null fails with MissingParameterException.
    QString requiredText(const char* key) const;
    // Text form of any value; absent or null gives none.
    std::optional<QString> optionalText(const char* key) const;
    // A boolean stays; a non-zero number and the exact text "true" are true; everything else
    // is false; absent or null gives the fallback.
    bool boolean(const char* key, bool fallback = false) const;
    // A number to the nearest integer, or a numeric text; absent or null fails.
    qint64 requiredInteger(const char* key) const;
    // A list, or none when absent or null; any other value fails.
    const Json* optionalList(const char* key) const;
    // An object, or none when absent or null; any other value fails.
    const Json* optionalObject(const char* key) const;

    // Each element of a list field read by `readElement`; absent or null gives an empty list.
    // A failing element fails the record, naming the field.
    template <typename T, typename ReadElement>
    QList<T> list(const char* key, ReadElement readElement) const {
        QList<T> items;
        const Json* elements = optionalList(key);
        if (elements == nullptr) return items;
        items.reserve(static_cast<qsizetype>(elements->size()));
        try {
            for (const Json& element : *elements) items.append(readElement(element));
        } catch (const MissingParameterException&) {
            throw;
        } catch (const std::exception& error) {
            fail(key, QString::fromUtf8(error.what()));
        }
        return items;
    }

    // Throws RecordMappingException naming the record and the field.
    [[noreturn]] void fail(const char* key, const QString& problem) const;

private:
    const Json* find(const char* key) const;

    const Json& object_;
    const char* recordName_;
    QString context_;
    // Where the next search starts.
    mutable std::size_t nextIndex_ = 0;
};

// ---- The field table ----------------------------------------------------------------------
// A record lists each field once, in order, with its JSON key and its codec:
//
//     struct ModInfoFields {
//         template <class Visit>
//         static void forEach(Visit&& visit) {
//             visit("id", &ModInfo::id, RequiredTextCodec{});
//             visit("name", &ModInfo::name, Optional<TextCodec>{});
//             ...
//         }
//     };
//
// and reads, writes, prints and hashes through that one list (readFields, writeFields,
// fieldsText, hashFields); equality is the defaulted operator==. The list sits in the record's
// .cpp, so only that file instantiates it.
//
// A record with a `Changes` struct (an optional of the same name for each field) takes the
// record type as forEach's first template parameter, `template <class M = ModInfo, class Visit>`,
// naming its fields `&M::id`; copyWithFields then walks the same list over the changes.
//
// A codec converts one kind of field:
//   static T read(const JsonRecordReader&, const char* key)
//       called only for a present, non-null value; throws when it cannot convert it;
//   static Json write(const T&)       null: the field has no value;
//   static QString text(const T&)     the value in the record's text form.
// A codec with `static constexpr bool required = true` fails the record with
// MissingParameterException when its value is absent or null, or with what its
// `[[noreturn]] static void missing(const char* key)` throws, for a store with errors of its own.
// A codec with `static constexpr bool readsNull = true` is also called for a null value: only
// an absent key counts as none, for sources that refuse a null where a value belongs.

// A field the record cannot do without: absent or null fails with MissingParameterException.
template <class Codec>
struct Required : Codec {
    static constexpr bool required = true;
};

// In place of a member: a key the JSON object must hold, read by its codec to check it, that
// the record does not keep. Nothing is written, printed, hashed or copied for it.
//     visit("author", checkedKey, RequiredTextCodec{});
struct CheckedKey {};
inline constexpr CheckedKey checkedKey{};

// A field that may be absent: none is written as null and printed as "null".
template <class Codec>
struct Optional {
    static auto read(const JsonRecordReader& reader, const char* key) {
        return std::optional(Codec::read(reader, key));
    }
    template <class T>
    static Json write(const std::optional<T>& value) {
        return value ? Codec::write(*value) : Json(nullptr);
    }
    template <class T>
    static QString text(const std::optional<T>& value) {
        return value ? Codec::text(*value) : QStringLiteral("null");
    }
};

// A boolean by JsonRecordReader::boolean.
struct BoolCodec {
    static bool read(const JsonRecordReader& reader, const char* key) { return reader.boolean(key); }
    static Json write(bool value) { return Json(value); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

// Only true or false; any other value fails (for records that keep a default instead).
struct StrictBoolCodec : BoolCodec {
    static bool read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_boolean()) reader.fail(key, QStringLiteral("expected true or false"));
        return value.get<bool>();
    }
};

// A whole number by JsonRecordReader::requiredInteger.
struct IntCodec {
    static qint64 read(const JsonRecordReader& reader, const char* key) { return reader.requiredInteger(key); }
    static Json write(qint64 value) { return Json(static_cast<std::int64_t>(value)); }
    static QString text(qint64 value) { return QString::number(value); }
};

// A real number, or a text that reads as one.
struct DoubleCodec {
    static double read(const JsonRecordReader& reader, const char* key);
    static Json write(double value) { return Json(value); }
    static QString text(double value) { return doubleTextForm(value); }
};

// The text form of any value.
struct TextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) { return jsonTextForm(reader.value(key)); }
    static Json write(const QString& value) { return Json(toStd(value)); }
    static QString text(const QString& value) { return value; }
};

// A text the record cannot do without.
struct RequiredTextCodec : TextCodec {
    static constexpr bool required = true;
};

// A list of texts; each element takes the text form of its value, a null element fails.
struct TextListCodec {
    static QStringList read(const JsonRecordReader& reader, const char* key);
    static Json write(const QStringList& value);
    static QString text(const QStringList& value) {
        return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

// A list of texts where every element, null too, takes its text form: for stores that keep a
// null element as the text "null" rather than refuse the file.
struct AnyTextListCodec : TextListCodec {
    static QStringList read(const JsonRecordReader& reader, const char* key) {
        return QStringList(reader.list<QString>(key, [](const Json& element) { return jsonTextForm(element); }));
    }
};

// A time as the stores keep it (stored_time.h): read from ISO-8601 text or milliseconds since
// the epoch, anything else fails; written and printed as ISO-8601 UTC text with milliseconds.
struct StoredTimeCodec {
    static QDateTime read(const JsonRecordReader& reader, const char* key);
    static Json write(const QDateTime& value) { return Json(toStd(text(value))); }
    static QString text(const QDateTime& value) { return value.toUTC().toString(Qt::ISODateWithMs); }
};

// A JSON value kept as it was read.
struct RawJsonCodec {
    static Json read(const JsonRecordReader& reader, const char* key) { return reader.value(key); }
    static Json write(const Json& value) { return value; }
    static QString text(const Json& value) { return jsonTextForm(value); }
};

// A nested record kept as its JSON object, unchanged; any other value fails.
struct ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) { return requireObject(reader, key); }
    // The present value as an object; any other value fails.
    static const Json& requireObject(const JsonRecordReader& reader, const char* key);
    static Json write(const Json& value) { return value; }
    static QString text(const Json& value) { return fromStd(value.dump()); }
};

// A nested record of type R with `static R fromJson(const Json&)`, a free `toJson(const R&)`
// and `toString()`. Its value must be an object.
template <class R>
struct RecordCodec {
    static R read(const JsonRecordReader& reader, const char* key) { return R::fromJson(*reader.optionalObject(key)); }
    static Json write(const R& value) { return toJson(value); }
    static QString text(const R& value) { return value.toString(); }
};

// A list of nested records of type R (as RecordCodec), printed as "[a, b]". A failing element
// fails the record, naming the field.
template <class R>
struct RecordListCodec {
    static QList<R> read(const JsonRecordReader& reader, const char* key) {
        return reader.list<R>(key, [](const Json& element) { return R::fromJson(element); });
    }
    static Json write(const QList<R>& value) {
        Json list = Json::array();
        for (const R& element : value) list.push_back(toJson(element));
        return list;
    }
    static QString text(const QList<R>& value) {
        QStringList texts;
        texts.reserve(value.size());
        for (const R& element : value) texts.append(element.toString());
        return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

// A field read and written by a hook of models/record_hooks.h (or VersionHook): the hook takes the
// raw value and makes the whole field, so it also decides what an unreadable value becomes.
template <class Hook, class T>
struct HookCodec {
    static T read(const JsonRecordReader& reader, const char* key) { return Hook::read(reader.value(key)); }
    static Json write(const T& value) { return Hook::write(value); }
    static QString text(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return BoolCodec::text(value);
        } else if constexpr (requires { value.has_value(); }) {
            return value ? textOf(*value) : QStringLiteral("null");
        } else {
            return textOf(value);
        }
    }

private:
    template <class V>
    static QString textOf(const V& value) {
        if constexpr (std::is_same_v<V, QString>) {
            return value;
        } else {
            return value.toString();
        }
    }
};

namespace record_fields_detail {

template <class Codec>
constexpr bool isRequired() {
    if constexpr (requires { Codec::required; }) {
        return Codec::required;
    } else {
        return false;
    }
}

template <class Codec>
[[noreturn]] void failMissing(const char* key) {
    if constexpr (requires { Codec::missing(key); }) Codec::missing(key);
    throw MissingParameterException(QString::fromLatin1(key));
}

template <class Codec>
bool hasValue(const JsonRecordReader& reader, const char* key) {
    if constexpr (requires { Codec::readsNull; }) {
        if constexpr (Codec::readsNull) return reader.has(key);
    }
    return !reader.value(key).is_null();
}

template <class Member>
constexpr bool isKept() {
    return !std::is_same_v<Member, CheckedKey>;
}

template <class T>
size_t hashValue(const T& value, size_t seed) {
    return qHash(value, seed);
}

template <class T>
size_t hashValue(const std::optional<T>& value, size_t seed) {
    return value ? qHash(*value, seed) : qHash(0, seed);
}

}  // namespace record_fields_detail

// Reads every field of `Fields` into `record`: an absent or null value leaves the field as it
// is (its default), unless its codec is required; a field that cannot be read fails the whole
// record.
template <class Fields, class Record>
void readFields(const JsonRecordReader& reader, Record& record) {
    Fields::forEach([&](const char* key, auto member, auto codec) {
        using Codec = decltype(codec);
        if (!record_fields_detail::hasValue<Codec>(reader, key)) {
            if constexpr (record_fields_detail::isRequired<Codec>()) record_fields_detail::failMissing<Codec>(key);
            return;
        }
        if constexpr (record_fields_detail::isKept<decltype(member)>()) {
            record.*member = Codec::read(reader, key);
        } else {
            Codec::read(reader, key);
        }
    });
}

// As readFields, but a field that cannot be read keeps its default and is handed to
// `onFailure(key, error)`; the other fields are still read.
template <class Fields, class Record, class OnFailure>
void readFieldsKeepingDefaults(const JsonRecordReader& reader, Record& record, OnFailure&& onFailure) {
    Fields::forEach([&](const char* key, auto member, auto codec) {
        using Codec = decltype(codec);
        if (!record_fields_detail::hasValue<Codec>(reader, key)) return;
        try {
            if constexpr (record_fields_detail::isKept<decltype(member)>()) {
                record.*member = Codec::read(reader, key);
            } else {
                Codec::read(reader, key);
            }
        } catch (const std::exception& error) {
            onFailure(key, error);
        }
    });
}

// Whether a field without a value is written as null or left out of the object.
enum class FieldsWithoutValue { writtenAsNull, leftOut };

// The JSON object of the record: one key per field, in the order of `Fields`.
template <class Fields, class Record>
Json writeFields(const Record& record, FieldsWithoutValue withoutValue = FieldsWithoutValue::writtenAsNull) {
    Json object = Json::object();
    Fields::forEach([&](const char* key, auto member, auto codec) {
        if constexpr (record_fields_detail::isKept<decltype(member)>()) {
            Json value = decltype(codec)::write(record.*member);
            if (value.is_null() && withoutValue == FieldsWithoutValue::leftOut) return;
            object[key] = std::move(value);
        }
    });
    return object;
}

// "key: text" for every field, separated by ", ", for a record's text form.
template <class Fields, class Record>
QString fieldsText(const Record& record) {
    QStringList texts;
    Fields::forEach([&](const char* key, auto member, auto codec) {
        if constexpr (record_fields_detail::isKept<decltype(member)>()) {
            texts.append(QString::fromLatin1(key) + QStringLiteral(": ") + decltype(codec)::text(record.*member));
        }
    });
    return texts.join(QStringLiteral(", "));
}

// A hash of every field (each field's type needs a qHash; an absent optional hashes as 0).
template <class Fields, class Record>
size_t hashFields(const Record& record, size_t seed) {
    Fields::forEach([&](const char*, auto member, auto) {
        if constexpr (record_fields_detail::isKept<decltype(member)>()) {
            seed = record_fields_detail::hashValue(record.*member, seed);
        }
    });
    return seed;
}

// The record with each field that `changes` sets replaced by the change; the other fields stay.
// `Fields::forEach` lists the fields of both (see the field table above).
template <class Fields, class Record, class Changes>
Record copyWithFields(const Record& record, const Changes& changes) {
    Record copy = record;
    Fields::template forEach<Changes>([&](const char* changedKey, auto changedMember, auto) {
        if constexpr (record_fields_detail::isKept<decltype(changedMember)>()) {
            const auto& change = changes.*changedMember;
            if (!change) return;
            Fields::template forEach<Record>([&](const char* key, auto member, auto) {
                if constexpr (record_fields_detail::isKept<decltype(member)>()) {
                    using Field = std::remove_reference_t<decltype(copy.*member)>;
                    if constexpr (std::is_assignable_v<Field&, decltype(*change)>) {
                        if (std::strcmp(key, changedKey) == 0) copy.*member = *change;
                    }
                }
            });
        }
    });
    return copy;
}

// In place of a codec, for a state that lives in memory only: its table serves copyWithFields,
// and nothing reads, writes or prints it.
struct InMemoryField {};

// ---- Records of several kinds -------------------------------------------------------------
// A record that is one of several kinds, a std::variant of one struct per kind, told apart by
// a text under a tag key. Its kinds are listed once, each with its tag and its field table:
//
//     struct CategoryIconKinds {
//         static constexpr const char* tagKey = "type";
//         static constexpr TagPlace tagPlace = TagPlace::afterFields;
//         template <class Visit>
//         static void forEach(Visit&& visit) {
//             visit("material", recordKind<MaterialCategoryIcon, MaterialCategoryIconFields>);
//             visit("svg", recordKind<SvgCategoryIcon, SvgCategoryIconFields>);
//         }
//         // The tag (null when absent or the value is no object) names no kind.
//         [[noreturn]] static void unknownTag(const Json& json, const Json& tag);
//     };
//
// and reads and writes through readKinds and writeKinds. A kind is read under the name its
// field table gives (`static constexpr const char* name`), else under the record's.

// Where the tag goes among the kind's fields in the written object.
enum class TagPlace { beforeFields, afterFields };

template <class R, class Fields>
struct RecordKind {
    using Record = R;
    using FieldTable = Fields;
};
template <class R, class Fields>
inline constexpr RecordKind<R, Fields> recordKind{};

// The kind the tag names, its fields read by its table from the same object.
template <class Kinds, class Variant>
Variant readKinds(const Json& json, const char* recordName = nullptr) {
    static const Json none;
    const Json* tag = &none;
    if (json.is_object()) {
        if (const auto found = json.find(Kinds::tagKey); found != json.end()) tag = &*found;
    }
    std::optional<Variant> read;
    Kinds::forEach([&](const char* name, auto kind) {
        using Kind = decltype(kind);
        if (read || !tag->is_string() || tag->template get_ref<const std::string&>() != name) return;
        const char* readAs = recordName;
        if constexpr (requires { Kind::FieldTable::name; }) readAs = Kind::FieldTable::name;
        typename Kind::Record record{};
        readFields<typename Kind::FieldTable>(JsonRecordReader(json, readAs), record);
        read.emplace(std::move(record));
    });
    if (!read) Kinds::unknownTag(json, *tag);
    return std::move(*read);
}

// The kind's fields by its table, with its tag before or after them.
template <class Kinds, class Variant>
Json writeKinds(const Variant& value) {
    Json object = Json::object();
    Kinds::forEach([&](const char* name, auto kind) {
        using Kind = decltype(kind);
        const auto* record = std::get_if<typename Kind::Record>(&value);
        if (record == nullptr) return;
        if constexpr (Kinds::tagPlace == TagPlace::beforeFields) object[Kinds::tagKey] = name;
        Json fields = writeFields<typename Kind::FieldTable>(*record);
        for (auto& [key, field] : fields.items()) object[key] = std::move(field);
        if constexpr (Kinds::tagPlace == TagPlace::afterFields) object[Kinds::tagKey] = name;
    });
    return object;
}
