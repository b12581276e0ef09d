#pragma once

// The display choices a direct launch passes to the game itself, since it skips the game's
// own launcher window: the user's optional settings (`LaunchSettings`, kept in the settings as
// "launchSettings") over what the game's launcher remembered
// (`StarsectorVanillaLaunchPreferences`, read at each direct launch).

#include "utils/json.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

struct LaunchSettings {
    std::optional<bool> isFullscreen;
    std::optional<bool> hasSound;
    std::optional<qint64> resolutionWidth;
    std::optional<qint64> resolutionHeight;
    std::optional<qint64> numAASamples;
    std::optional<double> screenScaling;

    bool operator==(const LaunchSettings&) const = default;

    // Each field of `other` that has a value, else this record's.
    LaunchSettings overrideWith(const LaunchSettings& other) const;

    // A copy with `change` applied (a field may also be set back to absent).
    LaunchSettings copyWith(const std::function<void(LaunchSettings&)>& change) const {
        LaunchSettings copy = *this;
        change(copy);
        return copy;
    }

    // "LaunchSettings(isFullscreen: true, hasSound: null, …)", for logs.
    QString toString() const;
    static LaunchSettings fromJson(const Json& json);
};

// The object of the six fields in order, absent ones as null.
Json toJson(const LaunchSettings& settings);
// A missing or null key reads as absent; a value of the wrong kind too (one bad field never
// costs the others). A value that is not an object gives all fields absent.
LaunchSettings launchSettingsFromJson(const Json& json);
size_t qHash(const LaunchSettings& settings, size_t seed = 0);

struct StarsectorVanillaLaunchPreferences {
    bool isFullscreen = false;
    QString resolution = QStringLiteral("1920x1080");
    bool hasSound = true;
    std::optional<qint64> numAASamples;
    std::optional<double> screenScaling;

    bool operator==(const StarsectorVanillaLaunchPreferences&) const = default;

    // Width from the first "x"-separated piece, height from the second; a missing piece or
    // one that is not a whole number leaves that field absent.
    LaunchSettings toLaunchSettings() const;
    // "StarsectorVanillaLaunchPreferences{isFullscreen: false, resolution: 1920x1080, …}".
    QString toString() const;

    // From the launcher's stored values, by their plain names ("fullscreen", "resolution",
    // "sound", "numAASamples", "screenScale"); a missing value takes its default.
    static StarsectorVanillaLaunchPreferences fromValues(const QHash<QString, QString>& values);
};

// A name of the Java preferences store as the Windows registry writes it: each upper-case
// letter is "/" followed by the letter ("num/A/A/Samples" is numAASamples).
QString decodeJavaPreferenceName(const QString& registryName);
