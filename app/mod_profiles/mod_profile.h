#pragma once

// The records of the player's mod profiles: a profile is a named set of mod variants, at most
// one version of each mod, that the game can be switched to in one step. All of them live in
// one store file, "halyx_mod_profiles-v2.json" (mod_profile_store.h).

#include "models/mod_variant.h"
#include "models/version.h"
#include "utils/json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

class JsonRecordReader;

// A mod variant as a profile remembers it: it points at a variant by identity and does not
// hold the variant itself, so a profile survives its mods being removed.
struct ShallowModVariant {
    QString modId;
    // The mod's display name when the entry was recorded.
    std::optional<QString> modName;
    // createZuliId of the mod id and the version.
    QString zuliVariantId;
    std::optional<Version> version;

    static ShallowModVariant fromModVariant(const ModVariant& variant);

    // Keys "modId", "modName", "zuliVariantId", "version". Throws RecordMappingException.
    static ShallowModVariant fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ShallowModVariant&) const = default;
};

Json toJson(const ShallowModVariant& variant);
size_t qHash(const ShallowModVariant& variant, size_t seed = 0);

struct ModProfile {
    // A random version-4 UUID, lower case with hyphens; never changes.
    QString id;
    // Shown to the user; not necessarily unique.
    QString name;
    QString description;
    qint64 sortOrder = 0;
    // Normally one entry per mod; the active profile keeps them sorted by mod name.
    QList<ShallowModVariant> enabledModVariants;
    std::optional<QDateTime> dateCreated;
    std::optional<QDateTime> dateModified;

    // A profile with a fresh id, an empty description and both dates set to now.
    static ModProfile newProfile(const QString& name, const QList<ShallowModVariant>& variants, qint64 sortOrder = 0);

    static ModProfile fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ModProfile&) const = default;
};

Json toJson(const ModProfile& profile);
size_t qHash(const ModProfile& profile, size_t seed = 0);

// The root of the store file.
struct ModProfiles {
    QList<ModProfile> modProfiles;

    // {"modProfiles": [...]}; the key is required. Throws RecordMappingException.
    static ModProfiles fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ModProfiles&) const = default;
};

Json toJson(const ModProfiles& profiles);
size_t qHash(const ModProfiles& profiles, size_t seed = 0);

// A new random version-4 UUID in its usual lower-case 36-character form.
QString newProfileId();

// How the profile records keep a time, as a codec of the field table (utils/json/record_mapping.h):
// written and printed as ISO-8601 in UTC with milliseconds and a trailing Z; read from ISO-8601
// text or a number of milliseconds since the epoch, anything else (or a text that is no time)
// throwing RecordMappingException naming the field.
struct ProfileDateCodec {
    static QDateTime read(const JsonRecordReader& reader, const char* key);
    static Json write(const QDateTime& time);
    static QString text(const QDateTime& time);
};
