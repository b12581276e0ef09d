/*
 * Carries the set-up's choices from the settings into the answers and back into a copy of the
 * settings. The stored version count is split in two on the way in and joined again on the way
 * out: 1 becomes keepSeveralVersions false without a count, and returns as 1.
 */
#include "halyx/startup/onboarding_answers.h"

#include "utils/files/file_path.h"
#include "utils/game/game_folder_paths.h"

OnboardingAnswers OnboardingAnswers::initial(const Settings& settings, const std::optional<QString>& gameFolder) {
    OnboardingAnswers answers;
    if (gameFolder && !gameFolder->isEmpty()) answers.gamePath = *gameFolder;
    // An unset count does not equal 1, so it opens as several versions without a limit; 5 opens as
    // several versions with a count of 5.
    const bool keepOne = settings.keepLastNVersions == 1;
    answers.keepSeveralVersions = !keepOne;
    answers.versionCount = keepOne ? std::nullopt : settings.keepLastNVersions;
    answers.allowCrashReports = settings.allowCrashReporting.value_or(false);
    answers.installLinkSupport = settings.deepLinkProtocolRegistered.value_or(true);
    return answers;
}

bool OnboardingAnswers::hasValidGameFolder() const {
    return gamePath && validateGameRootFolderPath(*gamePath);
}

Settings applyOnboardingAnswers(const Settings& settings, const OnboardingAnswers& answers) {
    Settings result = settings;
    // An answer without a path clears the stored game folder, and below also the mods folder
    // unless that is a custom one.
    result.gameDir = answers.gamePath ? std::optional<QString>(normalizePath(*answers.gamePath)) : std::nullopt;
    if (!settings.hasCustomModsDir) {
        result.modsDir = answers.gamePath ? std::optional<QString>(generateModsFolderPath(*answers.gamePath))
                                          : std::nullopt;
    }
    result.keepLastNVersions = answers.keepSeveralVersions ? answers.versionCount : std::optional<qint64>(1);
    result.allowCrashReporting = answers.allowCrashReports;
    result.deepLinkProtocolRegistered = answers.installLinkSupport;
    return result;
}
