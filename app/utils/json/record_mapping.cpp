/*
 * Turns the fields of a JSON object into C++ values, and gives numbers and JSON values their text
 * form. A JsonRecordReader is laid over one object; its converting getters and the codecs fetch a
 * field through value(), which makes an absent key look like null, and then choose by the type
 * found. A field that does not convert ends in fail(), whose exception names the record and the
 * key. The reader copies nothing of the object, so the object must outlive the reader and every
 * pointer or reference taken from it.
 */
#include "utils/json/record_mapping.h"

#include "utils/json/stored_time.h"
#include "utils/number_utils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

// The views cut out of a number's buffer have no terminating zero, so the length must go along
// with the pointer.
QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A static, so that value() can return a reference for an absent key that stays valid after the
// call.
const Json& nullJson() {
    static const Json value(nullptr);
    return value;
}

}  // namespace

QString doubleTextForm(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero lies below the 1e-6 limit and would otherwise come out in exponent form; signbit is
    // needed because -0.0 == 0.0.
    if (value == 0.0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // Ample for both branches: the fixed form is used only below 1e21, so it has at most 21 digits
    // before the point, and to_chars cannot run out of room.
    char buffer[400];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // Without a precision, to_chars gives the shortest digits that read back the same.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
        QString text = QString::fromLatin1(buffer, end - buffer);
        // The shortest digits of a whole number carry no point: 2500000.0 arrives as "2500000" and
        // leaves as "2500000.0".
        if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
        return text;
    }
    // to_chars writes a sign and at least two exponent digits, and the zeros in front are dropped:
    // 1.5e-7 arrives as "1.5e-07", splits into "1.5", '-' and "07", and leaves as "1.5e-7".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    const char sign = text[e + 1];
    std::string_view exponent = text.substr(e + 2);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    return latin1(mantissa) + QLatin1Char('e') + QLatin1Char(sign) + latin1(exponent);
}

// A string is returned without quotes, so the text "true" and the boolean true give the same
// result.
QString jsonTextForm(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: return fromStd(value.get_ref<const std::string&>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: return doubleTextForm(value.get<double>());
    case Json::value_t::null: return QStringLiteral("null");
    default:
        // A list or object from a MessagePack store may hold bytes that are not UTF-8: they
        // read as U+FFFD, as they do in a text field, instead of failing the record.
        return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

JsonRecordReader::JsonRecordReader(const Json& object, const char* recordName, QString context)
    : object_(object), recordName_(recordName), context_(std::move(context)) {
    if (!object.is_object()) {
        throw RecordMappingException(QStringLiteral("A ") + QString::fromLatin1(recordName) +
                                     QStringLiteral(" must be a JSON object, not ") +
                                     QString::fromLatin1(object.type_name()) + QLatin1Char('.'));
    }
}

// Moves nextIndex_ although it is const, so one reader must not be used from two threads at once.
const Json* JsonRecordReader::find(const char* key) const {
    // A record's fields are read in table order, which is mostly the order of the object's
    // keys: the search starts after the last key found, so a whole record costs about one
    // comparison per field instead of a scan of the object per field. Keys are unique, so
    // where the search starts does not change what it finds.
    const auto& entries = static_cast<const Json::object_t::Container&>(object_.get_ref<const Json::object_t&>());
    const std::size_t count = entries.size();
    if (count == 0) return nullptr;
    const std::string_view wanted(key);
    // After the last key was found nextIndex_ equals count, and the search starts over at 0. With
    // keys id, name, version and name found last, a search for id looks at index 2, wraps, and
    // finds it at 0.
    std::size_t index = nextIndex_ < count ? nextIndex_ : 0;
    for (std::size_t step = 0; step < count; ++step) {
        const auto& entry = entries[index];
        if (std::string_view(entry.first) == wanted) {
            nextIndex_ = index + 1;
            return &entry.second;
        }
        if (++index == count) index = 0;
    }
    // An absent key costs one full round and leaves nextIndex_ alone, so the next field still
    // continues from the last key found.
    return nullptr;
}

const Json& JsonRecordReader::value(const char* key) const {
    const Json* found = find(key);
    return found ? *found : nullJson();
}

// Asks find() rather than value(), which could not tell an explicit null from an absent key.
bool JsonRecordReader::has(const char* key) const { return find(key) != nullptr; }

QString JsonRecordReader::requiredText(const char* key) const {
    const Json& raw = value(key);
    if (raw.is_null()) throw MissingParameterException(QString::fromLatin1(key));
    return jsonTextForm(raw);
}

std::optional<QString> JsonRecordReader::optionalText(const char* key) const {
    const Json& raw = value(key);
    if (raw.is_null()) return std::nullopt;
    return jsonTextForm(raw);
}

bool JsonRecordReader::boolean(const char* key, bool fallback) const {
    const Json& raw = value(key);
    switch (raw.type()) {
    case Json::value_t::null: return fallback;
    case Json::value_t::boolean: return raw.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return raw.get<double>() != 0.0;
    // The comparison is exact: "True" and "1" read as false.
    case Json::value_t::string: return raw.get_ref<const std::string&>() == "true";
    default: return false;
    }
}

qint64 JsonRecordReader::requiredInteger(const char* key) const {
    const Json& raw = value(key);
    if (raw.is_null()) throw MissingParameterException(QString::fromLatin1(key));
    if (raw.is_number_integer()) return raw.get<qint64>();
    std::optional<double> number;
    if (raw.is_number()) {
        number = raw.get<double>();
    } else if (raw.is_string()) {
        const QString text = fromStd(raw.get_ref<const std::string&>()).trimmed();
        // Tried before the real-number parse because a double holds every integer only up to 2^53;
        // 9007199254740993 would come back as 9007199254740992.
        if (const auto whole = parseWholeNumber(text)) return *whole;
        number = parseRealNumber(text);
    }
    // Booleans, lists and objects arrive here with no number set. The limit lies just under 2^63
    // (about 9.22e18), so llround's result fits in 64 bits.
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) {
        fail(key, QStringLiteral("expected a whole number, found ") + jsonTextForm(raw));
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(*number);
}

const Json* JsonRecordReader::optionalList(const char* key) const {
    const Json& raw = value(key);
    if (raw.is_null()) return nullptr;
    if (!raw.is_array()) fail(key, QStringLiteral("expected a list, found ") + QString::fromLatin1(raw.type_name()));
    return &raw;
}

const Json* JsonRecordReader::optionalObject(const char* key) const {
    const Json& raw = value(key);
    if (raw.is_null()) return nullptr;
    if (!raw.is_object()) {
        fail(key, QStringLiteral("expected an object, found ") + QString::fromLatin1(raw.type_name()));
    }
    return &raw;
}

void JsonRecordReader::fail(const char* key, const QString& problem) const {
    throw RecordMappingException(QStringLiteral("Cannot read field \"") + QString::fromLatin1(key) +
                                 QStringLiteral("\" of ") + QString::fromLatin1(recordName_) + QStringLiteral(": ") +
                                 problem);
}

double DoubleCodec::read(const JsonRecordReader& reader, const char* key) {
    const Json& raw = reader.value(key);
    if (raw.is_number()) return raw.get<double>();
    if (raw.is_string()) {
        if (const auto number = parseRealNumber(fromStd(raw.get_ref<const std::string&>()).trimmed())) return *number;
    }
    reader.fail(key, QStringLiteral("expected a number, found ") + jsonTextForm(raw));
}

// The exception for a null element carries no key; list() catches it and passes its message to
// fail(), which adds the field and the record.
QStringList TextListCodec::read(const JsonRecordReader& reader, const char* key) {
    return QStringList(reader.list<QString>(key, [](const Json& element) {
        if (element.is_null()) throw RecordMappingException(QStringLiteral("a list element is null"));
        return jsonTextForm(element);
    }));
}

Json TextListCodec::write(const QStringList& value) {
    // Starting from an array makes an empty list come out as [], not as null, which writeFields
    // may leave out.
    Json list = Json::array();
    for (const QString& item : value) list.push_back(toStd(item));
    return list;
}

QDateTime StoredTimeCodec::read(const JsonRecordReader& reader, const char* key) {
    const Json& raw = reader.value(key);
    if (const std::optional<QDateTime> time = storedTimeFromJson(raw)) return *time;
    reader.fail(key, QStringLiteral("not a date-time: ") + jsonTextForm(raw));
}

// optionalObject() already fails on a value of another type, so the check here catches only an
// absent or null one.
const Json& ObjectCodec::requireObject(const JsonRecordReader& reader, const char* key) {
    const Json* object = reader.optionalObject(key);
    if (object == nullptr) reader.fail(key, QStringLiteral("expected an object"));
    return *object;
}
