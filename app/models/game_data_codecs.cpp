/*
 * Turns the list and map fields of game-data records into JSON and back, into display text, and
 * into equality and hash results. Numbers go into one packed shared array and texts into shared
 * lists built by shareStringList; either pointer may be null, which is written as JSON null and
 * shown as "null". Comparing and hashing go by contents, so two equal lists read separately still
 * match and hash alike.
 */
#include "models/game_data_codecs.h"

#include "utils/number_utils.h"

// Any other kind of value, such as a boolean, a null or a list, gives nullopt and leaves the
// caller to decide whether that is an error. A text is trimmed first, so surrounding spaces do not
// matter.
std::optional<double> shipNumberValue(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parseRealNumber(fromStd(value.get_ref<const std::string&>()).trimmed());
    return std::nullopt;
}

PackedNumbers PackedNumbersCodec::read(const JsonRecordReader& reader, const char* key) {
    const Json* elements = reader.optionalList(key);
    // An absent list and an empty one take the same way out, before any array is allocated.
    if (elements == nullptr || elements->empty()) return emptyPackedNumbers();
    // Straight into the packed array: hundreds of thousands of slot positions are read.
    auto packed = std::make_shared<std::vector<double>>();
    packed->reserve(elements->size());
    for (const Json& element : *elements) {
        const auto number = shipNumberValue(element);
        // fail throws, so one bad element rejects the whole list; the dereference on the next line
        // relies on that.
        if (!number) reader.fail(key, QStringLiteral("expected a number, found ") + jsonTextForm(element));
        packed->push_back(*number);
    }
    return packed;
}

Json PackedNumbersCodec::write(const PackedNumbers& value) {
    if (!value) return Json(nullptr);
    // An explicit array, because a default Json is null: an empty list must be written as [] and
    // stay distinct from none.
    Json list = Json::array();
    for (const double number : *value) list.push_back(number);
    return list;
}

// None is shown as "[]" here, the same as an empty array; PackedNumbersCodec::text checks for none
// first to tell the two apart.
QString packedNumbersText(const PackedNumbers& numbers) {
    QStringList texts;
    if (numbers) {
        texts.reserve(static_cast<qsizetype>(numbers->size()));
        for (const double number : *numbers) texts.append(doubleTextForm(number));
    }
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString PackedNumbersCodec::text(const PackedNumbers& value) {
    return value ? packedNumbersText(value) : QStringLiteral("null");
}

SharedStringList SharedTextListCodec::read(const JsonRecordReader& reader, const char* key) {
    return shareStringList(TextListCodec::read(reader, key));
}

Json SharedTextListCodec::write(const SharedStringList& value) {
    return value ? TextListCodec::write(*value) : Json(nullptr);
}

QString SharedTextListCodec::text(const SharedStringList& value) {
    return value ? TextListCodec::text(*value) : QStringLiteral("null");
}

SharedStringList SharedStringArrayCodec::read(const JsonRecordReader& reader, const char* key) {
    return shareStringList(StringArrayHook::read(reader.value(key)));
}

Json SharedStringArrayCodec::write(const SharedStringList& value) {
    return value ? StringArrayHook::write(*value) : Json(nullptr);
}

QMap<QString, QString> TextMapCodec::read(const JsonRecordReader& reader, const char* key) {
    const Json* object = reader.optionalObject(key);
    QMap<QString, QString> map;
    // A null entry fails the record instead of becoming a text. Other values are kept in their
    // text form, so write gives an entry that was read as a number back as a JSON text.
    for (const auto& [entryKey, entryValue] : object->items()) {
        if (entryValue.is_null())
            reader.fail(key, QStringLiteral("the entry ") + fromStd(entryKey) + QStringLiteral(" is null"));
        map.insert(fromStd(entryKey), jsonTextForm(entryValue));
    }
    return map;
}

Json TextMapCodec::write(const QMap<QString, QString>& value) {
    Json object = Json::object();
    for (auto it = value.cbegin(); it != value.cend(); ++it) object[toStd(it.key())] = toStd(it.value());
    return object;
}

QString TextMapCodec::text(const QMap<QString, QString>& value) {
    QStringList texts;
    for (auto it = value.cbegin(); it != value.cend(); ++it) texts.append(it.key() + QStringLiteral(": ") + it.value());
    return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

bool samePackedNumbers(const PackedNumbers& a, const PackedNumbers& b) {
    // Covers two nones as well as a shared array, which then needs no walk through its numbers.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

size_t hashPackedNumbers(const PackedNumbers& numbers, size_t seed) {
    if (!numbers) return qHash(0, seed);
    // Each hash seeds the next, so the order of the numbers counts. An empty array returns the
    // seed unchanged, while none mixes in a 0.
    for (const double number : *numbers) seed = qHash(number, seed);
    return seed;
}

bool sameSharedList(const SharedStringList& a, const SharedStringList& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

size_t hashSharedList(const SharedStringList& list, size_t seed) { return list ? qHash(*list, seed) : qHash(0, seed); }

size_t hashTextMap(const QMap<QString, QString>& map, size_t seed) {
    // QMap iterates in key order, so equal maps hash alike however they were filled. The key's
    // hash seeds the value's, which ties each value to its key.
    for (auto it = map.cbegin(); it != map.cend(); ++it) seed = qHash(it.value(), qHash(it.key(), seed));
    return seed;
}
