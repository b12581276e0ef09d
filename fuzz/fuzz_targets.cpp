/*
 * Holds the table that pairs each fuzz body with its name, and the failure and NaN helpers the
 * bodies share.
 */
#include "fuzz_support.h"

#include <cmath>

// Built on the first call; the reference stays valid until the program ends. The larger limit, 1
// << 20, is 1,048,576.
const std::vector<FuzzTarget>& fuzzTargets() {
    static const std::vector<FuzzTarget> targets = {
        {"lenient_json", fuzzLenientJson},
        {"version", fuzzVersion},
        {"game_csv", fuzzGameCsv},
        {"mod_info", fuzzModInfo},
        {"version_checker", fuzzVersionChecker},
        {"msgpack", fuzzMsgpack},
        {"records", fuzzRecords},
        {"user_themes", fuzzUserThemes},
        {"mod_info_edit", fuzzModInfoEdit},
        {"archive_listing", fuzzArchiveListing},
        // Nesting deep enough to exhaust a stack takes a few hundred kilobytes.
        {"settings_file", fuzzSettingsFile, 1 << 20},
        {"category_store", fuzzCategoryStore},
        {"download_page", fuzzDownloadPage},
        {"shared_mod_list", fuzzSharedModList},
        {"deep_link", fuzzDeepLink},
        // Elements nested deep enough to exhaust a stack take a few hundred kilobytes.
        {"save_descriptor", fuzzSaveDescriptor, 1 << 20},
        {"changelog", fuzzChangelog},
        {"game_log", fuzzGameLog},
        {"release_list", fuzzReleaseList},
        {"vmparams", fuzzVmparams},
        {"game_settings", fuzzGameSettings},
    };
    return targets;
}

// Never returns. Callers rely on that: fuzzCategoryStore dereferences its second store right after
// a catch block that ends here.
void fuzzFail(const QString& message) { throw FuzzCheckFailure(message.toStdString()); }

// Descends into arrays and the values of objects, so {"a": [1, NaN]} gives true. Integers, strings
// and null give false.
bool containsNaN(const Json& value) {
    if (value.is_number_float()) return std::isnan(value.get<double>());
    if (value.is_structured()) {
        for (const Json& element : value) {
            if (containsNaN(element)) return true;
        }
    }
    return false;
}
