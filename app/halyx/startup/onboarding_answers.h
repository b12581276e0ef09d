#pragma once

// The first-run set-up's answers, from the settings they start from to the settings they
// leave behind. The dialog (app/onboarding/) only shows and edits them.

#include "halyx/settings/settings.h"

#include <QString>

#include <optional>

struct OnboardingAnswers {
    // The game folder as typed or picked; none when the field is empty.
    std::optional<QString> gamePath;
    // False: only one version of a mod is kept; true: all, up to versionCount.
    bool keepSeveralVersions = false;
    // 2 to 10, or none for no limit.
    std::optional<qint64> versionCount;
    bool allowCrashReports = false;
    bool installLinkSupport = true;

    bool operator==(const OnboardingAnswers&) const = default;

    // The answers the dialog opens with: the configured game folder, and the settings' choices.
    static OnboardingAnswers initial(const Settings& settings, const std::optional<QString>& gameFolder);

    // Whether Finish (and Next) may be pressed: the game folder holds the game's executable.
    bool hasValidGameFolder() const;
};

// The settings with the answers stored. A custom mods folder stays as the user set it.
Settings applyOnboardingAnswers(const Settings& settings, const OnboardingAnswers& answers);
