#include "halyx/state/mod_metadata.h"

#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <QDateTime>

#include <cmath>

namespace {

qint64 nowMillis() { return QDateTime::currentMSecsSinceEpoch(); }

void warnWrongType(const QString& context, const char* key, const Json& value) {
    Fimber::w(QStringLiteral("Mod metadata") + (context.isEmpty() ? QString() : QStringLiteral(" of ") + context) +
              QStringLiteral(": \"") + QLatin1String(key) + QStringLiteral("\" holds ") + jsonTextForm(value) +
              QStringLiteral(", a value of the wrong type; using its default."));
}

const Json& valueOf(const Json& object, const char* key) {
    static const Json null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

void requireObject(const Json& json, const char* record) {
    if (!json.is_object()) {
        throw RecordMappingException(QStringLiteral("A ") + QLatin1String(record) +
                                     QStringLiteral(" record must be a JSON object, not ") +
                                     QString::fromUtf8(json.type_name()) + QLatin1Char('.'));
    }
}

// A whole number of milliseconds: an integer, or a real without a fraction.
std::optional<qint64> integerOf(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Within qint64 before the conversion, which is undefined beyond it.
        if (std::isfinite(number) && std::floor(number) == number && number >= -0x1p63 && number < 0x1p63) {
            return static_cast<qint64>(number);
        }
    }
    return std::nullopt;
}

qint64 requiredTime(const Json& object, const char* key, const QString& context) {
    const Json& value = valueOf(object, key);
    if (value.is_null()) throw MissingParameterException(QLatin1String(key));
    if (const std::optional<qint64> time = integerOf(value)) return *time;
    warnWrongType(context, key, value);
    return nowMillis();
}

std::optional<qint64> optionalTime(const Json& object, const char* key, const QString& context) {
    const Json& value = valueOf(object, key);
    if (value.is_null()) return std::nullopt;
    if (const std::optional<qint64> time = integerOf(value)) return time;
    warnWrongType(context, key, value);
    return std::nullopt;
}

bool flag(const Json& object, const char* key, const QString& context) {
    const Json& value = valueOf(object, key);
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    warnWrongType(context, key, value);
    return false;
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& context) {
    const Json& value = valueOf(object, key);
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return fromStd(value.get<std::string>());
    warnWrongType(context, key, value);
    return std::nullopt;
}

std::optional<QColor> optionalColor(const Json& object, const char* key, const QString& context) {
    const Json& value = valueOf(object, key);
    try {
        return ColorHook::read(value);
    } catch (const RecordMappingException&) {
        warnWrongType(context, key, value);
        return std::nullopt;
    }
}

template <class V, class Write>
Json mapToJson(const InsertionOrderedMap<V>& map, Write write) {
    Json object = Json::object();
    for (const QString& key : map.keys()) object[toStd(key)] = write(map.at(key));
    return object;
}

InsertionOrderedMap<ModMetadata> requiredModMap(const Json& json, const char* key) {
    const Json& value = valueOf(json, key);
    if (value.is_null()) throw MissingParameterException(QLatin1String(key));
    if (!value.is_object()) {
        throw RecordMappingException(QStringLiteral("\"") + QLatin1String(key) + QStringLiteral("\" must be a map."));
    }
    InsertionOrderedMap<ModMetadata> map;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const QString modId = fromStd(it.key());
        map.insert(modId, modMetadataFromJson(it.value(), modId));
    }
    return map;
}

}  // namespace

ModVariantMetadata ModVariantMetadata::empty() { return ModVariantMetadata{nowMillis(), std::nullopt}; }

ModVariantMetadata ModVariantMetadata::backfillWith(const ModVariantMetadata& other) const {
    return ModVariantMetadata{firstSeen, downloadedFrom ? downloadedFrom : other.downloadedFrom};
}

QString ModVariantMetadata::toString() const {
    return QStringLiteral("ModVariantMetadata(firstSeen: ") + QString::number(firstSeen) +
           QStringLiteral(", downloadedFrom: ") + downloadedFrom.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

ModMetadata ModMetadata::empty() {
    ModMetadata metadata;
    metadata.firstSeen = nowMillis();
    return metadata;
}

ModMetadata ModMetadata::backfillWith(const ModMetadata& other) const {
    ModMetadata merged = *this;
    InsertionOrderedMap<ModVariantMetadata> variants;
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
    return areUpdatesMuted || (mutedUpdateVersion && *mutedUpdateVersion == version);
}

QString ModMetadata::toString() const {
    return QStringLiteral("ModMetadata(variantsMetadata: ") + QString::number(variantsMetadata.size()) +
           QStringLiteral(" entries, firstSeen: ") + QString::number(firstSeen) + QStringLiteral(", isFavorited: ") +
           (isFavorited ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", lastEnabled: ") +
           (lastEnabled ? QString::number(*lastEnabled) : QStringLiteral("null")) +
           QStringLiteral(", areUpdatesMuted: ") + (areUpdatesMuted ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", mutedUpdateVersion: ") + mutedUpdateVersion.value_or(QStringLiteral("null")) +
           QStringLiteral(", color: ") + (color ? color->name(QColor::HexArgb) : QStringLiteral("null")) +
           QLatin1Char(')');
}

std::optional<ModMetadata> ModsMetadata::getMergedModMetadata(const QString& modId) const {
    const ModMetadata* user = userMetadata.find(modId);
    const ModMetadata* base = baseMetadata.find(modId);
    if (user && base) return user->backfillWith(*base);
    if (user) return *user;
    if (base) return *base;
    return std::nullopt;
}

std::optional<ModVariantMetadata> ModsMetadata::getMergedModVariantMetadata(const QString& modId,
                                                                            const QString& zuliId) const {
    const ModMetadata* user = userMetadata.find(modId);
    const ModMetadata* base = baseMetadata.find(modId);
    const ModVariantMetadata* userVariant = user ? user->variantsMetadata.find(zuliId) : nullptr;
    const ModVariantMetadata* baseVariant = base ? base->variantsMetadata.find(zuliId) : nullptr;
    if (userVariant && baseVariant) return userVariant->backfillWith(*baseVariant);
    if (userVariant) return *userVariant;
    if (baseVariant) return *baseVariant;
    return std::nullopt;
}

Json toJson(const ModVariantMetadata& metadata) {
    return Json{{"firstSeen", metadata.firstSeen}, {"downloadedFrom", optionalTextToJson(metadata.downloadedFrom)}};
}

Json toJson(const ModMetadata& metadata) {
    Json json = Json::object();
    json["variantsMetadata"] =
        mapToJson(metadata.variantsMetadata, [](const ModVariantMetadata& variant) { return toJson(variant); });
    json["firstSeen"] = metadata.firstSeen;
    json["isFavorited"] = metadata.isFavorited;
    json["lastEnabled"] = metadata.lastEnabled ? Json(*metadata.lastEnabled) : Json(nullptr);
    json["areUpdatesMuted"] = metadata.areUpdatesMuted;
    json["mutedUpdateVersion"] = optionalTextToJson(metadata.mutedUpdateVersion);
    json["color"] = ColorHook::write(metadata.color);
    return json;
}

Json toJson(const ModsMetadata& metadata) {
    Json json = Json::object();
    json["baseMetadata"] = mapToJson(metadata.baseMetadata, [](const ModMetadata& mod) { return toJson(mod); });
    json["userMetadata"] = mapToJson(metadata.userMetadata, [](const ModMetadata& mod) { return toJson(mod); });
    return json;
}

ModVariantMetadata modVariantMetadataFromJson(const Json& json, const QString& context) {
    requireObject(json, "mod variant metadata");
    ModVariantMetadata metadata;
    metadata.firstSeen = requiredTime(json, "firstSeen", context);
    metadata.downloadedFrom = optionalText(json, "downloadedFrom", context);
    return metadata;
}

ModMetadata modMetadataFromJson(const Json& json, const QString& context) {
    requireObject(json, "mod metadata");
    ModMetadata metadata;
    const Json& variants = valueOf(json, "variantsMetadata");
    if (variants.is_object()) {
        for (auto it = variants.begin(); it != variants.end(); ++it) {
            const QString zuliId = fromStd(it.key());
            metadata.variantsMetadata.insert(
                zuliId, modVariantMetadataFromJson(it.value(), context + QLatin1Char('/') + zuliId));
        }
    } else if (!variants.is_null()) {
        warnWrongType(context, "variantsMetadata", variants);
    }
    metadata.firstSeen = requiredTime(json, "firstSeen", context);
    metadata.isFavorited = flag(json, "isFavorited", context);
    metadata.lastEnabled = optionalTime(json, "lastEnabled", context);
    metadata.areUpdatesMuted = flag(json, "areUpdatesMuted", context);
    metadata.mutedUpdateVersion = optionalText(json, "mutedUpdateVersion", context);
    metadata.color = optionalColor(json, "color", context);
    return metadata;
}

ModsMetadata modsMetadataFromJson(const Json& json) {
    requireObject(json, "mods metadata");
    ModsMetadata metadata;
    metadata.baseMetadata = requiredModMap(json, "baseMetadata");
    metadata.userMetadata = requiredModMap(json, "userMetadata");
    return metadata;
}
