/*
 * Converts the metadata records to and from JSON and merges the user's entries with the recorded
 * ones. Each record has one table of fields, pairing a JSON key with a member and a codec, and
 * reading, writing and printing go through that table. Reading descends from the store to its mods
 * and on to their variants, passing a context down so that a warning can name the entry it
 * concerns. A wrong value usually costs one field, but a store map that isn't a map throws. The
 * merging methods build new values and leave both entries as they are.
 */
#include "halyx/state/mod_metadata.h"

#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <QDateTime>

#include <cmath>

namespace {

qint64 nowMillis() { return QDateTime::currentMSecsSinceEpoch(); }

// A value of the wrong type costs only its field: it warns, naming the mod (and variant) the
// reader's context holds, and the field takes `fallback`.
template <class T>
T warnedFallback(const JsonRecordReader& reader, const char* key, T fallback) {
    // For the mod alpha the message begins "Mod metadata of alpha:", and without a context "Mod
    // metadata:".
    const QString& context = reader.context();
    Fimber::w(QStringLiteral("Mod metadata") + (context.isEmpty() ? QString() : QStringLiteral(" of ") + context) +
              QStringLiteral(": \"") + QLatin1String(key) + QStringLiteral("\" holds ") +
              jsonTextForm(reader.value(key)) + QStringLiteral(", a value of the wrong type; using its default."));
    return fallback;
}

// A whole number of milliseconds: an integer, or a real without a fraction.
std::optional<qint64> integerOf(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        // So 1700000000000.0 is accepted, while 1.5 gives none. The upper bound is strict because
        // 2^63 itself doesn't fit in a qint64, whereas -2^63 does.
        const double number = value.get<double>();
        // Within qint64 before the conversion, which is undefined beyond it.
        if (std::isfinite(number) && std::floor(number) == number && number >= -0x1p63 && number < 0x1p63) {
            return static_cast<qint64>(number);
        }
    }
    return std::nullopt;
}

// A time of its own; a wrong value is now.
struct MillisCodec : IntCodec {
    // Hides any read inherited from IntCodec, so this codec accepts whole reals and survives a
    // wrong type; the rest of its behaviour is IntCodec's.
    static qint64 read(const JsonRecordReader& reader, const char* key) {
        if (const std::optional<qint64> time = integerOf(reader.value(key))) return *time;
        return warnedFallback(reader, key, nowMillis());
    }
};

struct OptionalMillisCodec : Optional<IntCodec> {
    static std::optional<qint64> read(const JsonRecordReader& reader, const char* key) {
        if (const std::optional<qint64> time = integerOf(reader.value(key))) return time;
        // The type is spelled out because std::nullopt alone would make T std::nullopt_t instead
        // of the optional this returns.
        return warnedFallback<std::optional<qint64>>(reader, key, std::nullopt);
    }
};

struct FlagCodec : BoolCodec {
    static bool read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (value.is_boolean()) return value.get<bool>();
        return warnedFallback(reader, key, false);
    }
};

struct OptionalTextCodec : Optional<TextCodec> {
    static std::optional<QString> read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (value.is_string()) return fromStd(value.get<std::string>());
        return warnedFallback<std::optional<QString>>(reader, key, std::nullopt);
    }
};

struct MetadataColorCodec {
    static std::optional<QColor> read(const JsonRecordReader& reader, const char* key) {
        // Only a RecordMappingException becomes a warning and an unset colour; another kind of
        // exception passes through to the caller.
        try {
            return ColorHook::read(reader.value(key));
        } catch (const RecordMappingException&) {
            return warnedFallback<std::optional<QColor>>(reader, key, std::nullopt);
        }
    }
    static Json write(const std::optional<QColor>& color) { return ColorHook::write(color); }
    static QString text(const std::optional<QColor>& color) {
        // The alpha comes first in this form: opaque red prints as #ffff0000.
        return color ? color->name(QColor::HexArgb) : QStringLiteral("null");
    }
};

// Entries by key, each read by `read(value, key, reader)`; printed as their number.
template <class V, V (*Read)(const Json&, const QString&, const JsonRecordReader&)>
struct EntryMapCodec {
    // Nothing is caught here, so an entry whose reading throws ends the whole map, not just that
    // entry. The reader is the one of the enclosing record, handed on for its context.
    static InsertionOrderedMap<V> entries(const Json& object, const JsonRecordReader& reader) {
        InsertionOrderedMap<V> map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = fromStd(it.key());
            map.insert(key, Read(it.value(), key, reader));
        }
        return map;
    }
    static Json write(const InsertionOrderedMap<V>& map) {
        Json object = Json::object();
        for (const QString& key : map.keys()) object[toStd(key)] = toJson(map.at(key));
        return object;
    }
    static QString text(const InsertionOrderedMap<V>& map) {
        return QString::number(map.size()) + QStringLiteral(" entries");
    }
};

// A variant's entry lies in its mod's: "mod/variant".
ModVariantMetadata readVariant(const Json& json, const QString& zuliId, const JsonRecordReader& mod) {
    // Variant v1 of the mod alpha gets the context "alpha/v1", as the mod's own context is its id.
    return modVariantMetadataFromJson(json, mod.context() + QLatin1Char('/') + zuliId);
}

// The store's reader goes unused: a mod's context starts afresh with its id.
ModMetadata readMod(const Json& json, const QString& modId, const JsonRecordReader&) {
    return modMetadataFromJson(json, modId);
}

// A mod's variants; another value than a map warns and gives none.
struct VariantsCodec : EntryMapCodec<ModVariantMetadata, readVariant> {
    static InsertionOrderedMap<ModVariantMetadata> read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        // Only the variants are lost here; the mod's other fields are still read.
        if (!value.is_object()) return warnedFallback(reader, key, InsertionOrderedMap<ModVariantMetadata>());
        return entries(value, reader);
    }
};

// The mods of the store, which cannot do without either map.
struct ModsCodec : EntryMapCodec<ModMetadata, readMod> {
    static constexpr bool required = true;
    static InsertionOrderedMap<ModMetadata> read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        // Throws where VariantsCodec falls back: an empty map in this place would make the store
        // look as if it held no mods.
        if (!value.is_object()) {
            throw RecordMappingException(QStringLiteral("\"") + QLatin1String(key) +
                                         QStringLiteral("\" must be a map."));
        }
        return entries(value, reader);
    }
};

// The keys are the stored format: data saved under an old key isn't found after a rename, and for
// a required key such as `firstSeen` reading then throws. A `firstSeen` that is there but of the
// wrong type becomes the current time instead.
struct ModVariantMetadataFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("firstSeen", &ModVariantMetadata::firstSeen, Required<MillisCodec>{});
        visit("downloadedFrom", &ModVariantMetadata::downloadedFrom, OptionalTextCodec{});
    }
};

// The order of the visits is the order of the keys written. A new field needs a line here as well
// as its member, or it is neither saved, read nor printed.
struct ModMetadataFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("variantsMetadata", &ModMetadata::variantsMetadata, VariantsCodec{});
        visit("firstSeen", &ModMetadata::firstSeen, Required<MillisCodec>{});
        visit("isFavorited", &ModMetadata::isFavorited, FlagCodec{});
        visit("lastEnabled", &ModMetadata::lastEnabled, OptionalMillisCodec{});
        visit("areUpdatesMuted", &ModMetadata::areUpdatesMuted, FlagCodec{});
        visit("mutedUpdateVersion", &ModMetadata::mutedUpdateVersion, OptionalTextCodec{});
        visit("color", &ModMetadata::color, MetadataColorCodec{});
    }
};

struct ModsMetadataFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("baseMetadata", &ModsMetadata::baseMetadata, ModsCodec{});
        visit("userMetadata", &ModsMetadata::userMetadata, ModsCodec{});
    }
};

}  // namespace

ModVariantMetadata ModVariantMetadata::empty() { return ModVariantMetadata{nowMillis(), std::nullopt}; }

ModVariantMetadata ModVariantMetadata::backfillWith(const ModVariantMetadata& other) const {
    // `firstSeen` stays the receiver's even if the other is earlier: 200 backfilled with 100
    // remains 200.
    return ModVariantMetadata{firstSeen, downloadedFrom ? downloadedFrom : other.downloadedFrom};
}

QString ModVariantMetadata::toString() const {
    return QStringLiteral("ModVariantMetadata(") + fieldsText<ModVariantMetadataFields>(*this) + QLatin1Char(')');
}

ModMetadata ModMetadata::empty() {
    ModMetadata metadata;
    metadata.firstSeen = nowMillis();
    return metadata;
}

ModMetadata ModMetadata::backfillWith(const ModMetadata& other) const {
    // Starting from a copy settles the fields not touched below. A user's `isFavorited` of false
    // therefore wins over a recorded true, and an unset `mutedUpdateVersion` stays unset.
    ModMetadata merged = *this;
    InsertionOrderedMap<ModVariantMetadata> variants;
    // The other entry's variants go in first and set the order; the receiver's then replace or
    // follow them. With a, b in `other` and c, b in the receiver the result is a, b, c, where b is
    // the receiver's own entry backfilled from the other's.
    for (const QString& key : other.variantsMetadata.keys()) variants.insert(key, other.variantsMetadata.at(key));
    for (const QString& key : variantsMetadata.keys()) {
        const ModVariantMetadata& own = variantsMetadata.at(key);
        const ModVariantMetadata* recorded = other.variantsMetadata.find(key);
        variants.insert(key, recorded ? own.backfillWith(*recorded) : own);
    }
    merged.variantsMetadata = std::move(variants);
    if (!merged.lastEnabled) merged.lastEnabled = other.lastEnabled;
    if (!merged.color) merged.color = other.color;
    return merged;
}

bool ModMetadata::isUpdateHidden(const QString& version) const {
    // The general mute wins whatever the version. Otherwise the texts must match exactly: hiding
    // "1.0" doesn't hide "1.0.0".
    return areUpdatesMuted || (mutedUpdateVersion && *mutedUpdateVersion == version);
}

QString ModMetadata::toString() const {
    return QStringLiteral("ModMetadata(") + fieldsText<ModMetadataFields>(*this) + QLatin1Char(')');
}

std::optional<ModMetadata> ModsMetadata::getMergedModMetadata(const QString& modId) const {
    const ModMetadata* user = userMetadata.find(modId);
    const ModMetadata* base = baseMetadata.find(modId);
    // The user's entry has to be the receiver, as the receiver's values win; swapping the two
    // would let recorded values override the user's.
    if (user && base) return user->backfillWith(*base);
    if (user) return *user;
    if (base) return *base;
    return std::nullopt;
}

// The pointer leads into this object's own maps, so it mustn't be kept once they change or the
// object is gone.
const ModMetadata* ModsMetadata::leadingModMetadata(const QString& modId) const {
    if (const ModMetadata* user = userMetadata.find(modId)) return user;
    return baseMetadata.find(modId);
}

std::optional<qint64> ModsMetadata::mergedLastEnabled(const QString& modId) const {
    const ModMetadata* user = userMetadata.find(modId);
    // Follows the same rule as ModMetadata::backfillWith, and the two must change together. A user
    // entry without a time doesn't end the search: with 500 recorded, the result is 500.
    if (user && user->lastEnabled) return user->lastEnabled;
    const ModMetadata* base = baseMetadata.find(modId);
    return base ? base->lastEnabled : std::nullopt;
}

std::optional<ModVariantMetadata> ModsMetadata::getMergedModVariantMetadata(const QString& modId,
                                                                            const QString& zuliId) const {
    const ModMetadata* user = userMetadata.find(modId);
    const ModMetadata* base = baseMetadata.find(modId);
    // A missing mod entry counts as a missing variant entry, so a variant known on one side only
    // is still found. The outcome equals looking it up in the merged mod, without merging that
    // mod's other variants.
    const ModVariantMetadata* userVariant = user ? user->variantsMetadata.find(zuliId) : nullptr;
    const ModVariantMetadata* baseVariant = base ? base->variantsMetadata.find(zuliId) : nullptr;
    if (userVariant && baseVariant) return userVariant->backfillWith(*baseVariant);
    if (userVariant) return *userVariant;
    if (baseVariant) return *baseVariant;
    return std::nullopt;
}

Json toJson(const ModVariantMetadata& metadata) { return writeFields<ModVariantMetadataFields>(metadata); }

Json toJson(const ModMetadata& metadata) { return writeFields<ModMetadataFields>(metadata); }

Json toJson(const ModsMetadata& metadata) { return writeFields<ModsMetadataFields>(metadata); }

ModVariantMetadata modVariantMetadataFromJson(const Json& json, const QString& context) {
    // `firstSeen` starts at 0 here, not at the current time as in empty(); the required key then
    // replaces it, or reading throws.
    ModVariantMetadata metadata;
    readFields<ModVariantMetadataFields>(JsonRecordReader(json, "mod variant metadata record", context), metadata);
    return metadata;
}

ModMetadata modMetadataFromJson(const Json& json, const QString& context) {
    ModMetadata metadata;
    readFields<ModMetadataFields>(JsonRecordReader(json, "mod metadata record", context), metadata);
    return metadata;
}

ModsMetadata modsMetadataFromJson(const Json& json) {
    ModsMetadata metadata;
    // No context is given at this level; the mods below it supply their ids.
    readFields<ModsMetadataFields>(JsonRecordReader(json, "mods metadata record"), metadata);
    return metadata;
}
