#pragma once

// The file of the mod profiles, "halyx_mod_profiles-v2.json" in the configuration folder, and
// the one-time move of the profiles that earlier versions wrote to "halyx_mod_profiles.json".
// That older file held the store's JSON encoded as a JSON text, three times over.

#include "mod_profiles/mod_profile.h"
#include "utils/store/generic_settings_manager.h"

#include <QByteArray>
#include <QString>

class ModProfilesSettingsManager final : public GenericAsyncSettingsManager<ModProfiles> {
public:
    static constexpr const char* storeFileName = "halyx_mod_profiles-v2.json";
    static constexpr const char* oldStoreFileName = "halyx_mod_profiles.json";

    QString fileName() const override { return QLatin1String(storeFileName); }
    Json toMap(const ModProfiles& value) const override { return toJson(value); }
    ModProfiles fromMap(const Json& map) const override { return ModProfiles::fromJson(map); }
};

// The profiles of the old file's bytes: decoded as JSON three times, the first two giving a
// text and the third an object. Throws when a level is of another kind or does not parse, or
// when the object is no ModProfiles.
ModProfiles decodeOldModProfilesFile(const QByteArray& bytes);
