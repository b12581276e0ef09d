/*
 * Keeps one copy of repeated texts and text lists, and clears number fields that hold something
 * else. Short UTF-8 bytes are looked up in a map keyed by bytes and reach the text pool only on a
 * miss, so both routes hand out the same pooled text. The pools are per thread and never evict,
 * while the empty list and the empty number array are single constant objects shared by all
 * threads. Clearing numbers uses no pool.
 */
#include "starsector_json/string_pool.h"

#include "utils/number_utils.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <string>
#include <unordered_map>

namespace {

// Counted in UTF-16 units by internShortString but in bytes by internShortUtf8: ten characters of
// three bytes each make 30 bytes, so only the former pools them.
constexpr qsizetype kShortStringLength = 24;

// Per thread: the pools are plain containers, and a worker thread keeps its own.
QSet<QString>& stringPool() {
    thread_local QSet<QString> pool;
    return pool;
}

// Keyed by the list itself, so two lists only share an entry when their texts are equal.
QHash<QStringList, SharedStringList>& listPool() {
    thread_local QHash<QStringList, SharedStringList> pool;
    return pool;
}

const SharedStringList& emptyStringList() {
    static const SharedStringList empty = std::make_shared<const QStringList>();
    return empty;
}

// A string comes back without its JSON quotes, so the number parsers see the bare characters;
// arrays and objects come back as their JSON text.
QString unusableNumberText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

}  // namespace

QString internString(const QString& text) {
    if (text.isEmpty()) return QString();
    auto& pool = stringPool();
    const auto found = pool.constFind(text);
    if (found != pool.cend()) return *found;
    pool.insert(text);
    return text;
}

QString internShortString(const QString& text) {
    return text.size() <= kShortStringLength ? internString(text) : text;
}

QString internShortUtf8(std::string_view text) {
    const auto make = [text] { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); };
    if (text.empty()) return QString();
    if (text.size() > kShortStringLength) return make();
    // Found by the bytes themselves; each entry holds the pooled text of its bytes.
    struct BytesHash {
        using is_transparent = void;
        // Equal contents hash alike as std::string or string_view; together with the transparent
        // std::equal_to<> this lets find() take the view without building a std::string key.
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    thread_local std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> byBytes;
    const auto found = byBytes.find(text);
    if (found != byBytes.end()) return found->second;
    QString pooled = internString(make());
    byBytes.emplace(std::string(text), pooled);
    return pooled;
}

SharedStringList shareStringList(const QStringList& texts) {
    if (texts.isEmpty()) return emptyStringList();
    auto& pool = listPool();
    const auto found = pool.constFind(texts);
    if (found != pool.cend()) return *found;
    auto shared = std::make_shared<const QStringList>(texts);
    pool.insert(texts, shared);
    return shared;
}

SharedStringList shareStringList(const std::optional<QStringList>& texts) {
    return texts ? shareStringList(*texts) : nullptr;
}

PackedNumbers emptyPackedNumbers() {
    static const PackedNumbers nothing = std::make_shared<const std::vector<double>>();
    return nothing;
}

PackedNumbers packNumbersOrNull(const Json& numbers) {
    return numbers.is_null() ? nullptr : packNumbers(numbers);
}

BlankedNumbers blankUnusableNumbers(const RecordMapping& mapping, std::shared_ptr<const Json> json) {
    BlankedNumbers result;
    std::shared_ptr<Json> copy;
    if (json && json->is_object()) {
        for (const MappedField& field : mapping.fields) {
            if (field.type != MappedFieldType::integer && field.type != MappedFieldType::real) continue;
            const std::string key = field.jsonKey.toStdString();
            const auto found = json->find(key);
            // A missing key, a null or a value that is already a number needs no clearing and
            // reports no problem.
            if (found == json->end() || found->is_null() || found->is_number()) continue;
            const QString text = unusableNumberText(*found);
            const QStringView trimmed = QStringView(text).trimmed();
            // A text such as "12" passes here and stays a string in the JSON; nothing is
            // converted.
            if (parseWholeNumber(trimmed) || parseRealNumber(trimmed)) continue;
            // Copied at the first bad value and reused for later ones. Lookups stay on the
            // original, so two fields that read the same key each report its bad value.
            if (!copy) copy = std::make_shared<Json>(*json);
            (*copy)[key] = nullptr;
            result.problems.emplace_back(field.name, QStringLiteral("\"") + field.jsonKey + QStringLiteral("\" is \"") +
                                                         text + QStringLiteral("\", which is not a number."));
        }
    }
    result.json = copy ? std::shared_ptr<const Json>(std::move(copy)) : std::move(json);
    return result;
}
