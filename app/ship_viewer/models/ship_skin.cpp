/*
 * Converts a skin record from and to JSON, and gives its text form and hash. One table ties each
 * key to its member and to a codec, and reading, writing and text all walk that table; the hash is
 * taken from the text. A new member therefore needs a line in the table, or it would be neither
 * read nor written and would be missing from text and hash. The codecs defined here cover what the
 * shared ones do not: numbers that keep their kind, lists of whole numbers, and maps of raw
 * changes.
 */
#include "ship_viewer/models/ship_skin.h"

#include "models/game_data_codecs.h"
#include "utils/json/record_mapping.h"
#include "utils/number_utils.h"

#include <cmath>

namespace {

// A whole number stays whole and a fraction a fraction, from a number or a numeric text.
struct SkinNumberCodec {
    // The JSON type decides the kind for real numbers: 12 becomes a qint64, 12.0 a double. A value
    // that is neither a number nor a numeric text ends in reader.fail with the key.
    static SkinNumber read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        if (raw.is_number_integer()) return static_cast<qint64>(raw.get<std::int64_t>());
        if (raw.is_number_unsigned()) return static_cast<qint64>(raw.get<std::uint64_t>());
        if (raw.is_number_float()) return raw.get<double>();
        if (raw.is_string()) {
            const QString text = fromStd(raw.get_ref<const std::string&>()).trimmed();
            bool whole = false;
            // The whole-number parse comes first, so "12" stays whole; the other way round it
            // would turn into a double. Text it refuses, such as "1.5" or digits too large for 64
            // bits, goes on to the real-number parse.
            const qint64 integer = text.toLongLong(&whole);
            if (whole) return integer;
            if (const auto number = parseRealNumber(text)) return *number;
        }
        reader.fail(key, QStringLiteral("expected a number, found ") + jsonTextForm(raw));
    }
    // Writes the same kind that was read, so a whole number does not come back as a fraction after
    // a round trip.
    static Json write(const SkinNumber& value) {
        if (const auto* integer = std::get_if<qint64>(&value)) return Json(static_cast<std::int64_t>(*integer));
        return Json(std::get<double>(value));
    }
    static QString text(const SkinNumber& value) {
        if (const auto* integer = std::get_if<qint64>(&value)) return QString::number(*integer);
        return doubleTextForm(std::get<double>(value));
    }
};

struct SkinIntListCodec {
    static QList<qint64> read(const JsonRecordReader& reader, const char* key) {
        // The element reader sees only the element and not its key, so it throws the mapping
        // exception itself instead of going through reader.fail.
        return reader.list<qint64>(key, [](const Json& element) {
            const auto number = shipNumberValue(element);
            // Infinity and NaN must be turned away before the rounding below, because llround has
            // no defined result for them.
            if (!number || !std::isfinite(*number)) {
                throw RecordMappingException(QStringLiteral("expected a whole number, found ") + jsonTextForm(element));
            }
            // Rounds to the nearest whole number with halves going away from zero: 2.4 gives 2,
            // 2.5 gives 3 and -2.5 gives -3.
            return static_cast<qint64>(std::llround(*number));
        });
    }
    static Json write(const QList<qint64>& value) {
        Json list = Json::array();
        for (const qint64 number : value) list.push_back(static_cast<std::int64_t>(number));
        return list;
    }
    // Gives the form "[1, 2]", and "[]" for an empty list.
    static QString text(const QList<qint64>& value) {
        QStringList texts;
        for (const qint64 number : value) texts.append(QString::number(number));
        return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

// Per key a map, kept as read; an entry that is no map fails.
struct SkinChangesCodec {
    static QMap<QString, Json> read(const JsonRecordReader& reader, const char* key) {
        const Json* object = reader.optionalObject(key);
        QMap<QString, Json> changes;
        // One bad entry fails the whole field, and the message names both the field and the entry.
        // What is inside an entry's map is not checked here.
        for (const auto& [entryKey, entryValue] : object->items()) {
            if (!entryValue.is_object()) {
                reader.fail(key, QStringLiteral("the entry ") + fromStd(entryKey) + QStringLiteral(" is no map"));
            }
            changes.insert(fromStd(entryKey), entryValue);
        }
        return changes;
    }
    static Json write(const QMap<QString, Json>& value) {
        Json object = Json::object();
        // QMap iterates in the order of the key text, so position keys come as "0", "1", "10", "2"
        // rather than by number.
        for (auto it = value.cbegin(); it != value.cend(); ++it) object[toStd(it.key())] = it.value();
        return object;
    }
    static QString text(const QMap<QString, Json>& value) { return jsonTextForm(write(value)); }
};

using SkinText = Optional<TextCodec>;
using SkinTexts = Optional<TextListCodec>;
using SkinNumberField = Optional<SkinNumberCodec>;

}  // namespace

// The single list of keys, members and codecs that readFields, writeFields and fieldsText work
// from. The key strings are the names used in the JSON, so renaming one changes what is read and
// written.
struct ShipSkinFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        // The two ids use the required codec; every other entry below is wrapped in Optional,
        // matching the optional members of the struct.
        visit("baseHullId", &ShipSkin::baseHullId, RequiredTextCodec{});
        visit("skinHullId", &ShipSkin::skinHullId, RequiredTextCodec{});
        visit("hullName", &ShipSkin::hullName, SkinText{});
        visit("hullDesignation", &ShipSkin::hullDesignation, SkinText{});
        visit("manufacturer", &ShipSkin::manufacturer, SkinText{});
        visit("tech", &ShipSkin::tech, SkinText{});
        visit("spriteName", &ShipSkin::spriteName, SkinText{});
        visit("systemId", &ShipSkin::systemId, SkinText{});
        visit("descriptionId", &ShipSkin::descriptionId, SkinText{});
        visit("descriptionPrefix", &ShipSkin::descriptionPrefix, SkinText{});
        visit("fleetPoints", &ShipSkin::fleetPoints, SkinNumberField{});
        visit("ordnancePoints", &ShipSkin::ordnancePoints, SkinNumberField{});
        visit("suppliesToRecover", &ShipSkin::suppliesToRecover, SkinNumberField{});
        visit("suppliesPerMonth", &ShipSkin::suppliesPerMonth, SkinNumberField{});
        visit("maxSpeed", &ShipSkin::maxSpeed, SkinNumberField{});
        visit("shieldEfficiency", &ShipSkin::shieldEfficiency, SkinNumberField{});
        visit("baseValue", &ShipSkin::baseValue, SkinNumberField{});
        // Unlike the number fields around it, this one is a plain double, so a whole 2 is held as
        // 2.0 and its kind is not kept.
        visit("baseValueMult", &ShipSkin::baseValueMult, Optional<DoubleCodec>{});
        visit("fighterBays", &ShipSkin::fighterBays, SkinNumberField{});
        visit("fpMod", &ShipSkin::fpMod, SkinNumberField{});
        visit("restoreToBaseHull", &ShipSkin::restoreToBaseHull, Optional<BoolCodec>{});
        visit("builtInMods", &ShipSkin::builtInMods, SkinTexts{});
        visit("removeBuiltInMods", &ShipSkin::removeBuiltInMods, SkinTexts{});
        visit("builtInWeapons", &ShipSkin::builtInWeapons, Optional<TextMapCodec>{});
        visit("removeBuiltInWeapons", &ShipSkin::removeBuiltInWeapons, SkinTexts{});
        visit("removeWeaponSlots", &ShipSkin::removeWeaponSlots, SkinTexts{});
        // These changes stay as raw JSON per slot, so interpreting an entry is left to whoever
        // applies the skin.
        visit("weaponSlotChanges", &ShipSkin::weaponSlotChanges, Optional<SkinChangesCodec>{});
        visit("removeHints", &ShipSkin::removeHints, SkinTexts{});
        visit("addHints", &ShipSkin::addHints, SkinTexts{});
        visit("tags", &ShipSkin::tags, SkinTexts{});
        visit("builtInWings", &ShipSkin::builtInWings, SkinTexts{});
        visit("removeEngineSlots", &ShipSkin::removeEngineSlots, Optional<SkinIntListCodec>{});
        visit("engineSlotChanges", &ShipSkin::engineSlotChanges, Optional<SkinChangesCodec>{});
        visit("coversColor", &ShipSkin::coversColor, Optional<SkinIntListCodec>{});
    }
};

// Puts both kinds on one scale for arithmetic and comparison. The variant itself compares by kind
// first, so a whole 5 and a fraction 5.0 are unequal as SkinNumber but give the same value here.
// Whole numbers beyond 2^53 may lose their last digits.
double skinNumberValue(const SkinNumber& number) {
    if (const auto* integer = std::get_if<qint64>(&number)) return static_cast<double>(*integer);
    return std::get<double>(number);
}

// Starts from a skin with both ids empty and all other members unset, then fills it from the
// table. An exception from a field leaves through here, so the caller never gets a half-read skin.
ShipSkin ShipSkin::fromJson(const Json& json) {
    ShipSkin skin;
    readFields<ShipSkinFields>(JsonRecordReader(json, "ShipSkin"), skin);
    return skin;
}

Json toJson(const ShipSkin& skin) { return writeFields<ShipSkinFields>(skin); }

QString ShipSkin::toString() const {
    return QStringLiteral("ShipSkin(") + fieldsText<ShipSkinFields>(*this) + QLatin1Char(')');
}

// Builds the complete text on each call, so the cost grows with the size of the skin's lists and
// maps; keep that in mind before hashing in a tight loop.
size_t qHash(const ShipSkin& skin, size_t seed) {
    // The text form covers every field in its one written form.
    return qHash(skin.toString(), seed);
}
