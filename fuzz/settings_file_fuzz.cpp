// The settings file (halyx_settings-v1.json) as start-up reads it, its load-time upgrades
// included. Any bytes either read or are refused as no JSON object; none may exhaust the stack
// (a field nested 100,000 deep once ended every start). What is read, written back, reads as
// the same settings, drops nothing more and writes the same bytes again.

#include "fuzz_support.h"
#include "halyx/settings/settings_file_manager.h"
#include "utils/json/record_mapping.h"
#include "utils/files/file_helpers.h"

#include <optional>

int fuzzSettingsFile(const std::uint8_t* data, std::size_t size) {
    std::optional<SettingsFileContent> content;
    try {
        content = SettingsFileManager::readSettingsBytes(bytesArray(data, size));
    } catch (const Json::exception&) {
        return 0;
    } catch (const RecordMappingException&) {
        return 0;
    }
    const QByteArray written = jsonEncodePrettily(toJson(content->settings)).toUtf8();
    std::optional<SettingsFileContent> again;
    try {
        again = SettingsFileManager::readSettingsBytes(written);
    } catch (const std::exception& error) {
        fuzzFail(QStringLiteral("written settings do not read back: ") + QString::fromUtf8(error.what()));
    }
    FUZZ_CHECK(again->settings == content->settings, QStringLiteral("written settings read back differently"));
    FUZZ_CHECK(again->droppedFields.isEmpty(),
               QStringLiteral("written settings lose fields when read again: ") +
                   again->droppedFields.join(QStringLiteral(", ")));
    FUZZ_CHECK(jsonEncodePrettily(toJson(again->settings)).toUtf8() == written,
               QStringLiteral("settings read back write different bytes"));
    return 0;
}
