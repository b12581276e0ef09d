#include "mod_profiles/mod_profile.h"

#include "models/record_mapping.h"
#include "models/stored_time.h"

#include <QUuid>

namespace {

QString dateText(const std::optional<QDateTime>& time) {
    return time ? time->toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

QString versionText(const std::optional<Version>& version) {
    return version ? version->toString() : QStringLiteral("null");
}

}  // namespace

QString newProfileId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

Json profileDateToJson(const std::optional<QDateTime>& time) {
    if (!time) return Json(nullptr);
    return Json(toStd(time->toUTC().toString(Qt::ISODateWithMs)));
}

std::optional<QDateTime> profileDateFromJson(const Json& value, const char* key) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string() || value.is_number()) {
        if (std::optional<QDateTime> time = storedTimeFromJson(value)) return time;
    }
    throw RecordMappingException(QStringLiteral("Field ") + QLatin1String(key) +
                                 QStringLiteral(" is not a date: ") + jsonTextForm(value));
}

// ---- ShallowModVariant ---------------------------------------------------------------------

ShallowModVariant ShallowModVariant::fromModVariant(const ModVariant& variant) {
    return ShallowModVariant{.modId = variant.modInfo.id,
                             .modName = variant.modInfo.name,
                             .zuliVariantId = createZuliId(variant.modInfo.id, variant.modInfo.version),
                             .version = variant.modInfo.version};
}

ShallowModVariant ShallowModVariant::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "ShallowModVariant");
    return ShallowModVariant{.modId = reader.requiredText("modId"),
                             .modName = reader.optionalText("modName"),
                             .zuliVariantId = reader.requiredText("zuliVariantId"),
                             .version = VersionHook::read(reader.value("version"))};
}

QString ShallowModVariant::toString() const {
    return QStringLiteral("ShallowModVariant{modId: ") + modId + QStringLiteral(", modName: ") +
           modName.value_or(QStringLiteral("null")) + QStringLiteral(", zuliVariantId: ") + zuliVariantId +
           QStringLiteral(", version: ") + versionText(version) + QLatin1Char('}');
}

Json toJson(const ShallowModVariant& variant) {
    Json json = Json::object();
    json["modId"] = toStd(variant.modId);
    json["modName"] = optionalTextToJson(variant.modName);
    json["zuliVariantId"] = toStd(variant.zuliVariantId);
    json["version"] = VersionHook::write(variant.version);
    return json;
}

size_t qHash(const ShallowModVariant& variant, size_t seed) {
    return qHashMulti(seed, variant.modId, variant.modName.value_or(QString()), variant.modName.has_value(),
                      variant.zuliVariantId, versionText(variant.version));
}

// ---- ModProfile ----------------------------------------------------------------------------

ModProfile ModProfile::newProfile(const QString& name, const QList<ShallowModVariant>& variants, qint64 sortOrder) {
    ModProfile profile;
    profile.id = newProfileId();
    profile.name = name;
    profile.sortOrder = sortOrder;
    profile.enabledModVariants = variants;
    profile.dateCreated = QDateTime::currentDateTime();
    profile.dateModified = QDateTime::currentDateTime();
    return profile;
}

ModProfile ModProfile::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "ModProfile");
    ModProfile profile;
    profile.id = reader.requiredText("id");
    profile.name = reader.requiredText("name");
    profile.description = reader.requiredText("description");
    profile.sortOrder = reader.requiredInteger("sortOrder");
    if (reader.optionalList("enabledModVariants") == nullptr) throw MissingParameterException(QStringLiteral("enabledModVariants"));
    profile.enabledModVariants = reader.list<ShallowModVariant>("enabledModVariants", &ShallowModVariant::fromJson);
    profile.dateCreated = profileDateFromJson(reader.value("dateCreated"), "dateCreated");
    profile.dateModified = profileDateFromJson(reader.value("dateModified"), "dateModified");
    return profile;
}

QString ModProfile::toString() const {
    QStringList variants;
    for (const ShallowModVariant& variant : enabledModVariants) variants.append(variant.toString());
    return QStringLiteral("ModProfile{id: ") + id + QStringLiteral(", name: ") + name + QStringLiteral(", description: ") +
           description + QStringLiteral(", sortOrder: ") + QString::number(sortOrder) +
           QStringLiteral(", enabledModVariants: [") + variants.join(QStringLiteral(", ")) +
           QStringLiteral("], dateCreated: ") + dateText(dateCreated) + QStringLiteral(", dateModified: ") +
           dateText(dateModified) + QLatin1Char('}');
}

Json toJson(const ModProfile& profile) {
    Json variants = Json::array();
    for (const ShallowModVariant& variant : profile.enabledModVariants) variants.push_back(toJson(variant));
    Json json = Json::object();
    json["id"] = toStd(profile.id);
    json["name"] = toStd(profile.name);
    json["description"] = toStd(profile.description);
    json["sortOrder"] = static_cast<std::int64_t>(profile.sortOrder);
    json["enabledModVariants"] = std::move(variants);
    json["dateCreated"] = profileDateToJson(profile.dateCreated);
    json["dateModified"] = profileDateToJson(profile.dateModified);
    return json;
}

size_t qHash(const ModProfile& profile, size_t seed) {
    size_t hash = qHashMulti(seed, profile.id, profile.name, profile.description, profile.sortOrder,
                             dateText(profile.dateCreated), dateText(profile.dateModified));
    for (const ShallowModVariant& variant : profile.enabledModVariants) hash = qHash(variant, hash);
    return hash;
}

// ---- ModProfiles ---------------------------------------------------------------------------

ModProfiles ModProfiles::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "ModProfiles");
    if (reader.optionalList("modProfiles") == nullptr) throw MissingParameterException(QStringLiteral("modProfiles"));
    return ModProfiles{reader.list<ModProfile>("modProfiles", &ModProfile::fromJson)};
}

QString ModProfiles::toString() const {
    QStringList profiles;
    for (const ModProfile& profile : modProfiles) profiles.append(profile.toString());
    return QStringLiteral("ModProfiles{modProfiles: [") + profiles.join(QStringLiteral(", ")) + QStringLiteral("]}");
}

Json toJson(const ModProfiles& profiles) {
    Json list = Json::array();
    for (const ModProfile& profile : profiles.modProfiles) list.push_back(toJson(profile));
    Json json = Json::object();
    json["modProfiles"] = std::move(list);
    return json;
}

size_t qHash(const ModProfiles& profiles, size_t seed) {
    size_t hash = seed;
    for (const ModProfile& profile : profiles.modProfiles) hash = qHash(profile, hash);
    return hash;
}
