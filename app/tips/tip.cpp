/*
 * Reads tips files into values, writes them back as JSON, and builds the keys, hashes and search
 * texts that go with a tip. One field list drives reading, writing and printing of a single tip,
 * while the looser forms found in mods' files are first brought into that shape by the file
 * parser. A tip grouped with its variants carries a ready-made search text, so the copying methods
 * here renew it whenever they change a part it is made from.
 */
#include "tip.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"
#include "utils/string_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

// The single list of a tip's fields, visited by reading, writing and printing alike. A new field
// must be added here, and also in copyWith and in the comparison of Tips, which name the fields
// themselves.
struct TipFields {
    template <class T = Tip, class Visit>
    static void forEach(Visit&& visit) {
        visit("freq", &T::freq, Optional<TextCodec>{});
        visit("tip", &T::tip, Optional<TextCodec>{});
        visit("originalFreq", &T::originalFreq, Optional<TextCodec>{});
    }
};

// The outer optional says whether to change a field, the inner one is the new value. An outer
// value holding nullopt therefore clears the field, while an empty outer optional keeps it.
Tip Tip::copyWith(const Changes& changes) const {
    Tip copy = *this;
    if (changes.freq) copy.freq = *changes.freq;
    if (changes.tip) copy.tip = *changes.tip;
    if (changes.originalFreq) copy.originalFreq = *changes.originalFreq;
    return copy;
}

QString Tip::toString() const { return QStringLiteral("Tip(") + fieldsText<TipFields>(*this) + QLatin1Char(')'); }

Tip Tip::fromJson(const Json& json) {
    Tip tip;
    readFields<TipFields>(JsonRecordReader(json, "Tip"), tip);
    return tip;
}

Json toJson(const Tip& tip) { return writeFields<TipFields>(tip); }

// Hashes the text alone, because equality looks at the text alone; adding a weight would give
// equal tips different hashes.
size_t qHash(const Tip& tip, size_t seed) { return ::qHash(tip.tip ? tipHash(*tip.tip) : 0u, seed); }

QString Tips::toString() const {
    QStringList texts;
    if (tips) {
        for (const Tip& tip : *tips) texts.append(tip.toString());
    }
    return QStringLiteral("Tips(tips: ") +
           (tips ? QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']') : QStringLiteral("null")) +
           QLatin1Char(')');
}

bool Tips::operator==(const Tips& other) const {
    // Here a missing list and an empty list are different, just as they are written differently,
    // as null and [].
    if (tips.has_value() != other.tips.has_value()) return false;
    if (!tips) return true;
    if (tips->size() != other.tips->size()) return false;
    // By value: every field counts here, not only the text.
    for (qsizetype i = 0; i < tips->size(); ++i) {
        const Tip& a = tips->at(i);
        const Tip& b = other.tips->at(i);
        if (a.freq != b.freq || a.tip != b.tip || a.originalFreq != b.originalFreq) return false;
    }
    return true;
}

Json toJson(const Tips& tips) {
    Json list = Json::array();
    if (tips.tips) {
        for (const Tip& tip : *tips.tips) list.push_back(toJson(tip));
    }
    Json root = Json::object();
    root["tips"] = tips.tips ? std::move(list) : Json(nullptr);
    return root;
}

// The values end up in stored keys through tipKey, so another hash function would orphan the
// hidden tips already remembered.
std::uint32_t tipHash(const QString& text) { return stringHash(text); }

QString tipKey(const QString& modId, const Tip& tip) {
    return modId + QLatin1Char('-') + QString::number(tip.tip ? tipHash(*tip.tip) : 0u);
}

QString tipsFileOf(const ModVariant& variant) {
    return QDir(variant.modFolder).filePath(QStringLiteral("data/strings/tips.json"));
}

namespace {

// Keeps null apart from text: without this check a null would go on to jsonTextForm and no longer
// count as absent.
std::optional<QString> tipTextForm(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

// Brings both entry forms to one shape. "Hello" and {"tip": "Hello"} both become the text Hello
// with weight "1" and no original weight.
Tip tipOfEntry(const Json& entry, qsizetype index) {
    if (entry.is_string()) return Tip{QStringLiteral("1"), fromStd(entry.get<std::string>()), std::nullopt};
    if (!entry.is_object()) {
        throw TipsFileException(QStringLiteral("Entry ") + QString::number(index) +
                                QStringLiteral(" of \"tips\" is neither a text nor an object: ") + jsonTextForm(entry));
    }
    const auto field = [&entry](const char* key) -> std::optional<QString> {
        const auto found = entry.find(key);
        return found == entry.end() ? std::nullopt : tipTextForm(*found);
    };
    // The default applies to the weight alone; a missing "tip" stays empty, and tipKey then uses 0
    // for it.
    return Tip{field("freq").value_or(QStringLiteral("1")), field("tip"), field("originalFreq")};
}

}  // namespace

// A missing or null "tips" gives a value without a list, not an error. One bad entry throws and so
// rejects the whole file.
Tips parseTips(const QString& text) {
    const Json root = parseStarsectorJson(text);
    if (!root.is_object()) throw TipsFileException(QStringLiteral("A tips file holds one object."));
    const auto list = root.find("tips");
    if (list == root.end() || list->is_null()) return Tips{};
    if (!list->is_array()) throw TipsFileException(QStringLiteral("\"tips\" is not a list: ") + jsonTextForm(*list));
    QList<Tip> tips;
    tips.reserve(qsizetype(list->size()));
    // Each entry adds exactly one tip or throws, so the size so far is the entry's zero-based
    // index for the error text.
    for (const Json& entry : *list) tips.append(tipOfEntry(entry, tips.size()));
    return Tips{std::move(tips)};
}

std::optional<Tips> readTipsFile(const QString& file) {
    const QFileInfo info(file);
    // No file is an ordinary case and gives nullopt; a file that exists but cannot be read throws
    // below.
    if (!info.exists()) return std::nullopt;
    const std::optional<QString> text = readStrictUtf8(file);
    if (!text) throw TipsFileException(QStringLiteral("Cannot read ") + file + QStringLiteral(" as UTF-8 text."));
    return parseTips(*text);
}

// Goes through the normalised form, so a plain text entry comes back as an object with three keys,
// and other keys the original entry had are gone.
QByteArray encodeTips(const Tips& tips) {
    const Json json = toJson(tips);
    return QByteArray::fromStdString(json.dump(2));
}

QString ModTip::modId() const { return variants.isEmpty() ? QString() : variants.first().modInfo.id; }

QString ModTip::modName() const {
    if (variants.isEmpty()) return QString();
    const ModInfo& info = variants.first().modInfo;
    return info.name ? *info.name : info.id;
}

// The search text is not among the changes: it is derived, and is rebuilt in full as soon as one
// of its sources is replaced.
ModTip ModTip::copyWith(const Changes& changes) const {
    ModTip copy = *this;
    if (changes.tipObj) copy.tipObj = *changes.tipObj;
    if (changes.variants) copy.variants = *changes.variants;
    if (changes.tipFile) copy.tipFile = *changes.tipFile;
    if (changes.tipObj || changes.variants || changes.tipFile) copy.searchText = modTipSearchText(copy);
    return copy;
}

ModTip ModTip::withTipObj(Tip tip) const {
    ModTip copy = *this;
    copy.tipObj = std::move(tip);
    const qsizetype end = searchText.indexOf(QLatin1Char('\n'));
    // Without a line break, as when no search text has been made yet, the whole text is built.
    copy.searchText = end < 0 ? modTipSearchText(copy) : mapText(toJson(copy.tipObj)).toLower() + searchText.mid(end);
    return copy;
}

Json ModTip::toMap() const {
    Json variantMaps = Json::array();
    for (const ModVariant& variant : variants) variantMaps.push_back(toJson(variant));
    Json map = Json::object();
    map["tipObj"] = toJson(tipObj);
    map["variants"] = std::move(variantMaps);
    map["tipFile"] = toStd(tipFile);
    return map;
}

QString ModTip::toString() const {
    QStringList variantTexts;
    for (const ModVariant& variant : variants) variantTexts.append(variant.toString());
    return QStringLiteral("ModTip(tipObj: ") + tipObj.toString() + QStringLiteral(", variants: [") +
           variantTexts.join(QStringLiteral(", ")) + QStringLiteral("], tipFile: ") + tipFile + QLatin1Char(')');
}

size_t qHash(const ModTip& tip, size_t seed) {
    const std::uint32_t text = tip.tipObj.tip ? tipHash(*tip.tipObj.tip) : 0u;
    const std::uint32_t mod = tip.variants.isEmpty() ? 0u : tipHash(tip.variants.first().modInfo.id);
    return ::qHash(text ^ mod, seed);
}

// Walks objects and lists recursively and adds no quotes or escapes, so the result is for
// searching and cannot be parsed back. {"a": ["x", "y"]} gives "{a: [x, y]}".
QString mapText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        QStringList entries;
        for (auto it = value.begin(); it != value.end(); ++it) {
            entries.append(fromStd(it.key()) + QStringLiteral(": ") + mapText(it.value()));
        }
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Json::value_t::array: {
        QStringList items;
        for (const Json& item : value) items.append(mapText(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default: return jsonTextForm(value);
    }
}

// Puts the tip first, then the variants in brackets, then the file, with line breaks between.
// withTipObj replaces what stands before the first break, so a change to this order or to the
// separators must be made there too. Lower-casing the whole means a search term must be
// lower-cased as well.
QString modTipSearchText(const ModTip& tip, const QStringList& variantTexts) {
    return (mapText(toJson(tip.tipObj)) + QLatin1Char('\n') + QLatin1Char('[') +
            variantTexts.join(QStringLiteral(", ")) + QLatin1Char(']') + QLatin1Char('\n') + tip.tipFile)
        .toLower();
}

// Turns each variant into text on every call. For many tips that share variants, making those
// texts once and passing them to the other overload saves the repeated work.
QString modTipSearchText(const ModTip& tip) {
    QStringList texts;
    for (const ModVariant& variant : tip.variants) texts.append(mapText(toJson(variant)));
    return modTipSearchText(tip, texts);
}
