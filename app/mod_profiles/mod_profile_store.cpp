/*
 * Peels the nested text layers off the old profiles file and builds ModProfiles from the object
 * inside, throwing at the first layer that does not fit.
 */
#include "mod_profiles/mod_profile_store.h"

#include "utils/json/record_mapping.h"
#include "utils/store/generic_settings_manager.h"

ModProfiles decodeOldModProfilesFile(const QByteArray& bytes) {
    Json level = parseStoreJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The old writer encoded the object, then that text, then that text again.
    for (int wrapping = 1; wrapping <= 2; ++wrapping) {
        // With an empty store the file reads "\"{}\"": the first pass finds the text "{}", the
        // second the text {}, which parses to the object.
        if (!level.is_string()) {
            throw RecordMappingException(QStringLiteral("Old mod profiles: level %1 is not a JSON text.").arg(wrapping));
        }
        const std::string inner = level.get<std::string>();
        level = parseStoreJson(inner);
    }
    if (!level.is_object()) throw RecordMappingException(QStringLiteral("Old mod profiles: level 3 is not an object."));
    return ModProfiles::fromJson(level);
}
