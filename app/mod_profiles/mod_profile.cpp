/*
 * Converts mod profiles, the lists of them and the short variant records inside them to and from
 * JSON, text and hashes. Each record type has one field list, and reading, writing, toString and
 * qHash all walk that same list through shared templates. Profile dates go through a codec of
 * their own that reads several forms and writes one.
 */
#include "mod_profiles/mod_profile.h"

#include "utils/json/record_mapping.h"
#include "utils/json/stored_time.h"

#include <QUuid>

namespace {

// A field added here takes part in the JSON, the text form and the hash at once. The quoted names
// are the keys of saved profiles, so renaming one makes existing data unreadable under the new
// name.
struct ShallowModVariantFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using V = ShallowModVariant;
        visit("modId", &V::modId, RequiredTextCodec{});
        visit("modName", &V::modName, Optional<TextCodec>{});
        visit("zuliVariantId", &V::zuliVariantId, RequiredTextCodec{});
        // The version may be absent and is converted by VersionHook rather than by a plain text
        // codec.
        visit("version", &V::version, HookCodec<VersionHook, std::optional<Version>>{});
    }
};

struct ModProfileFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using P = ModProfile;
        visit("id", &P::id, RequiredTextCodec{});
        visit("name", &P::name, RequiredTextCodec{});
        visit("description", &P::description, RequiredTextCodec{});
        visit("sortOrder", &P::sortOrder, Required<IntCodec>{});
        // Each entry is itself a record, read and written through the ShallowModVariant
        // conversions, so a change to that field list also changes the saved form of profiles.
        visit("enabledModVariants", &P::enabledModVariants, Required<RecordListCodec<ShallowModVariant>>{});
        // Both dates are optional, so a profile without them can be read; one that is present but
        // no date goes to the codec's exception.
        visit("dateCreated", &P::dateCreated, Optional<ProfileDateCodec>{});
        visit("dateModified", &P::dateModified, Optional<ProfileDateCodec>{});
    }
};

struct ModProfilesFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("modProfiles", &ModProfiles::modProfiles, Required<RecordListCodec<ModProfile>>{});
    }
};

// "Name{key: value, ...}", the text form of the profile records.
template <class Fields, class Record>
QString profileRecordText(const char* name, const Record& record) {
    // Fields cannot be deduced from the arguments, so callers name the field list explicitly while
    // Record follows from the value passed.
    return QLatin1String(name) + QLatin1Char('{') + fieldsText<Fields>(record) + QLatin1Char('}');
}

}  // namespace

// Gives a random id of 36 characters, lowercase hex digits and hyphens, without the braces Qt adds
// by default.
QString newProfileId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

QDateTime ProfileDateCodec::read(const JsonRecordReader& reader, const char* key) {
    const Json& value = reader.value(key);
    // Text and numbers are both tried as stored times. A null, boolean, list or object, as well as
    // text that yields no time, falls through to the exception, which names the key and quotes the
    // value.
    if (value.is_string() || value.is_number()) {
        if (std::optional<QDateTime> time = storedTimeFromJson(value)) return *time;
    }
    throw RecordMappingException(QStringLiteral("Field ") + QLatin1String(key) + QStringLiteral(" is not a date: ") +
                                 jsonTextForm(value));
}

// Writes the same text that toString shows, so the two forms cannot drift apart.
Json ProfileDateCodec::write(const QDateTime& time) { return Json(toStd(text(time))); }

// The conversion to UTC makes the text independent of the machine's time zone: 14:30 at two hours
// ahead of UTC ends as 12:30:00.000Z. Milliseconds are kept.
QString ProfileDateCodec::text(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// ---- ShallowModVariant ---------------------------------------------------------------------

ShallowModVariant ShallowModVariant::fromModVariant(const ModVariant& variant) {
    // The zuliVariantId is computed from the same id and version that are copied here, so the
    // three agree. Designated initializers must follow the order in which the struct declares its
    // members.
    return ShallowModVariant{.modId = variant.modInfo.id,
                             .modName = variant.modInfo.name,
                             .zuliVariantId = createZuliId(variant.modInfo.id, variant.modInfo.version),
                             .version = variant.modInfo.version};
}

ShallowModVariant ShallowModVariant::fromJson(const Json& json) {
    ShallowModVariant variant;
    // Fills a default-made variant field by field according to the list at the top; an exception
    // on the way means no half-read variant is returned.
    readFields<ShallowModVariantFields>(JsonRecordReader(json, "ShallowModVariant"), variant);
    return variant;
}

QString ShallowModVariant::toString() const {
    return profileRecordText<ShallowModVariantFields>("ShallowModVariant", *this);
}

Json toJson(const ShallowModVariant& variant) { return writeFields<ShallowModVariantFields>(variant); }

size_t qHash(const ShallowModVariant& variant, size_t seed) {
    // A QHash or QSet needs equal records to hash alike, so a field that equality ignores must not
    // influence this hash.
    return hashFields<ShallowModVariantFields>(variant, seed);
}

// ---- ModProfile ----------------------------------------------------------------------------

ModProfile ModProfile::newProfile(const QString& name, const QList<ShallowModVariant>& variants, qint64 sortOrder) {
    // The description is not a parameter and keeps its default. The variants are taken as given,
    // in their order and with any duplicates.
    ModProfile profile;
    profile.id = newProfileId();
    profile.name = name;
    profile.sortOrder = sortOrder;
    profile.enabledModVariants = variants;
    // Local time is fine here because ProfileDateCodec converts it to UTC on writing. The clock is
    // read once for each field, so the two stamps of a new profile need not be equal.
    profile.dateCreated = QDateTime::currentDateTime();
    profile.dateModified = QDateTime::currentDateTime();
    return profile;
}

ModProfile ModProfile::fromJson(const Json& json) {
    ModProfile profile;
    readFields<ModProfileFields>(JsonRecordReader(json, "ModProfile"), profile);
    return profile;
}

QString ModProfile::toString() const { return profileRecordText<ModProfileFields>("ModProfile", *this); }

Json toJson(const ModProfile& profile) { return writeFields<ModProfileFields>(profile); }

size_t qHash(const ModProfile& profile, size_t seed) { return hashFields<ModProfileFields>(profile, seed); }

// ---- ModProfiles ---------------------------------------------------------------------------

ModProfiles ModProfiles::fromJson(const Json& json) {
    ModProfiles profiles;
    // Reads the nested profiles through their own field list, so an exception from one profile
    // ends the reading of the whole list.
    readFields<ModProfilesFields>(JsonRecordReader(json, "ModProfiles"), profiles);
    return profiles;
}

QString ModProfiles::toString() const { return profileRecordText<ModProfilesFields>("ModProfiles", *this); }

Json toJson(const ModProfiles& profiles) { return writeFields<ModProfilesFields>(profiles); }

size_t qHash(const ModProfiles& profiles, size_t seed) { return hashFields<ModProfilesFields>(profiles, seed); }
