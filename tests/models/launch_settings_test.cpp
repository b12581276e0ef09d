/*
 * Follows launch options from stored text to the settings in effect. Stored key and value texts
 * become typed preferences, preferences become LaunchSettings whose fields may each be absent, and
 * user settings are then laid over the launcher's. Absence carries meaning throughout: it marks a
 * value that could not be read or was not chosen, and it has to survive conversion, overriding and
 * the trip through JSON.
 */
#include "models/launch_settings.h"

#include <gtest/gtest.h>

namespace {

struct PreferenceCase {
    const char* name;
    QHash<QString, QString> values;
    StarsectorVanillaLaunchPreferences expected;
};

// The samples and scale default to absent, which is also the expected result when their stored
// text is not a number.
StarsectorVanillaLaunchPreferences prefs(bool fullscreen, const char* resolution, bool sound,
                                         std::optional<qint64> samples = std::nullopt,
                                         std::optional<double> scale = std::nullopt) {
    return {fullscreen, QString::fromLatin1(resolution), sound, samples, scale};
}

TEST(LauncherPreferences, StoredValuesConvertByTheirTable) {
    // Missing keys take defaults: not fullscreen, 1920x1080, sound on. The word true counts in any
    // letter case, but "1" does not.
    const QList<PreferenceCase> cases{
        {"no values", {}, prefs(false, "1920x1080", true)},
        {"TRUE is true", {{"fullscreen", "TRUE"}}, prefs(true, "1920x1080", true)},
        {"1 is not true", {{"fullscreen", "1"}}, prefs(false, "1920x1080", true)},
        {"sound off", {{"sound", "false"}}, prefs(false, "1920x1080", false)},
        {"resolution as written", {{"resolution", "2560x1440"}}, prefs(false, "2560x1440", true)},
        {"eight samples", {{"numAASamples", "8"}}, prefs(false, "1920x1080", true, 8)},
        {"samples in words", {{"numAASamples", "eight"}}, prefs(false, "1920x1080", true)},
        {"scale", {{"screenScale", "1.25"}}, prefs(false, "1920x1080", true, std::nullopt, 1.25)},
        {"scale not a number", {{"screenScale", "big"}}, prefs(false, "1920x1080", true)},
    };
    for (const PreferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StarsectorVanillaLaunchPreferences::fromValues(c.values), c.expected);
    }
}

TEST(LauncherPreferences, ResolutionSplitsIntoWidthAndHeight) {
    struct Case {
        const char* resolution;
        std::optional<qint64> width;
        std::optional<qint64> height;
    };
    // Each side of the "x" is parsed on its own, so one unreadable half does not discard the
    // other: "x900" has no width but a height of 900.
    for (const Case& c : {Case{"1920x1080", 1920, 1080}, Case{"2560x1440", 2560, 1440}, Case{"2560", 2560, std::nullopt},
                          Case{"wide", std::nullopt, std::nullopt}, Case{"x900", std::nullopt, 900}}) {
        SCOPED_TRACE(c.resolution);
        const LaunchSettings settings = prefs(true, c.resolution, false).toLaunchSettings();
        EXPECT_EQ(settings.resolutionWidth, c.width);
        EXPECT_EQ(settings.resolutionHeight, c.height);
        EXPECT_EQ(settings.isFullscreen, true);
        EXPECT_EQ(settings.hasSound, false);
    }
}

TEST(LauncherPreferences, RegistryNamesMarkUpperCaseLettersWithASlash) {
    // The slash before each upper-case letter is dropped and the letter kept, so two capitals in a
    // row need two slashes.
    EXPECT_EQ(decodeJavaPreferenceName(QStringLiteral("num/A/A/Samples")), QStringLiteral("numAASamples"));
    EXPECT_EQ(decodeJavaPreferenceName(QStringLiteral("screen/Scale")), QStringLiteral("screenScale"));
    EXPECT_EQ(decodeJavaPreferenceName(QStringLiteral("fullscreen")), QStringLiteral("fullscreen"));
}

TEST(LauncherPreferences, TextFormNamesEveryValue) {
    EXPECT_EQ(prefs(false, "1920x1080", true).toString(),
              QStringLiteral("StarsectorVanillaLaunchPreferences{isFullscreen: false, resolution: 1920x1080, "
                             "hasSound: true, numAASamples: null, screenScaling: null}"));
}

TEST(LaunchSettings, TheUserSettingsOverrideFieldByField) {
    const LaunchSettings launcher = prefs(true, "2560x1440", true).toLaunchSettings();
    LaunchSettings user;
    user.isFullscreen = false;
    user.resolutionWidth = 1280;
    // A present false is a choice and overrides the launcher's true; only an absent field lets the
    // launcher's value through.
    const LaunchSettings effective = launcher.overrideWith(user);
    EXPECT_EQ(effective.isFullscreen, false);
    EXPECT_EQ(effective.hasSound, true);  // absent: the launcher's
    EXPECT_EQ(effective.resolutionWidth, 1280);
    EXPECT_EQ(effective.resolutionHeight, 1440);  // the width alone changes nothing else
}

TEST(LaunchSettings, CopyClearsAFieldAndJsonKeepsEveryField) {
    LaunchSettings all{true, false, 2560, 1440, 4, 1.25};
    // Clearing needs an editing function, because overrideWith takes an absent field as "keep the
    // other value".
    EXPECT_EQ(all.copyWith([](LaunchSettings& s) { s.numAASamples.reset(); }).numAASamples, std::nullopt);
    EXPECT_EQ(all.copyWith([](LaunchSettings&) {}), all);
    // The round trip covers both extremes, every field absent and every field set.
    for (const LaunchSettings& settings : {LaunchSettings{}, all}) {
        EXPECT_EQ(launchSettingsFromJson(toJson(settings)), settings);
    }
    // Absent fields are still written, so the JSON has all six keys even for empty settings.
    EXPECT_EQ(toJson(LaunchSettings{}).size(), 6u);
    // A missing key, a null and a value of the wrong kind read as absent; the rest stays.
    const LaunchSettings read = launchSettingsFromJson(
        Json::parse(R"({"isFullscreen": true, "hasSound": null, "resolutionWidth": "wide", "numAASamples": 2})"));
    EXPECT_EQ(read, (LaunchSettings{true, std::nullopt, std::nullopt, std::nullopt, 2, std::nullopt}));
    // JSON that is not an object reads as settings with every field absent instead of failing.
    EXPECT_EQ(launchSettingsFromJson(Json::array()), LaunchSettings{});
}

}  // namespace
