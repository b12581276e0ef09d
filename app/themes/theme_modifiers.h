#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

// The user's cosmetic overrides beside the colour theme: the app's icon and name, the launch
// button's style, the font, and the animated background ("glitter"). Kept in the settings as
// `themeModifiers`.
//
// Every enumeration is stored by member name and reads a name that matches no member (or a
// value that is not a text) as its fallback member, so a setting written by another version
// never stops the settings from loading.

enum class AppFont { system, roboto, inter, openSans, comicSans };

enum class BackgroundStyle { motes, starfield, nebula, constellation, embers, aurora, rain, radar, circuitry };

enum class GlitterLocation { sidebar, toolbar, tooltip };

enum class LaunchButtonOverride { defaultStyle, pride };

enum class AppIconOverride {
    defaultIcon,
    pride,
    hegemony,
    bi,
    sindrian,
    independents,
    pirates,
    luddicChurch,
    luddicPath,
    remnants,
    player,
    lionsGuard,
    knightsOfLudd,
    derelict,
    mercenary,
    halyx,
};

// `defaultName` keeps the app's usual name; the others pick a themed name: seven after game
// factions, one after a flag, one after the player, one after the Knights of Ludd, and last
// the product name. Declaration order is the stored order; the settings page lists them in
// an order of its own.
enum class AppNameOverride {
    defaultName,
    hegemony,
    bi,
    sindrian,
    independents,
    pirates,
    luddicChurch,
    luddicPath,
    remnants,
    player,
    knightsOfLudd,
    halyx,
};

// The name and the member names of each enumeration, in declaration order.
template <class E>
struct EnumNames;

template <>
struct EnumNames<AppFont> {
    static constexpr const char* typeName = "AppFont";
    static constexpr std::array<std::string_view, 5> names{"system", "roboto", "inter", "openSans", "comicSans"};
    static constexpr AppFont fallback = AppFont::roboto;
};
template <>
struct EnumNames<BackgroundStyle> {
    static constexpr const char* typeName = "BackgroundStyle";
    static constexpr std::array<std::string_view, 9> names{"motes",  "starfield", "nebula", "constellation", "embers",
                                                           "aurora", "rain",      "radar",  "circuitry"};
    static constexpr BackgroundStyle fallback = BackgroundStyle::motes;
};
template <>
struct EnumNames<GlitterLocation> {
    static constexpr const char* typeName = "GlitterLocation";
    static constexpr std::array<std::string_view, 3> names{"sidebar", "toolbar", "tooltip"};
    static constexpr GlitterLocation fallback = GlitterLocation::sidebar;
};
template <>
struct EnumNames<LaunchButtonOverride> {
    static constexpr const char* typeName = "LaunchButtonOverride";
    static constexpr std::array<std::string_view, 2> names{"defaultStyle", "pride"};
    static constexpr LaunchButtonOverride fallback = LaunchButtonOverride::defaultStyle;
};
template <>
struct EnumNames<AppIconOverride> {
    static constexpr const char* typeName = "AppIconOverride";
    static constexpr std::array<std::string_view, 16> names{
        "defaultIcon", "pride",    "hegemony",   "bi",       "sindrian",      "independents", "pirates",   "luddicChurch",
        "luddicPath",  "remnants", "player",     "lionsGuard", "knightsOfLudd", "derelict",   "mercenary", "halyx"};
    static constexpr AppIconOverride fallback = AppIconOverride::defaultIcon;
};
template <>
struct EnumNames<AppNameOverride> {
    static constexpr const char* typeName = "AppNameOverride";
    static constexpr std::array<std::string_view, 12> names{"defaultName", "hegemony",     "bi",         "sindrian",
                                                            "independents", "pirates",     "luddicChurch", "luddicPath",
                                                            "remnants",    "player",       "knightsOfLudd", "halyx"};
    static constexpr AppNameOverride fallback = AppNameOverride::defaultName;
};

// All members of an enumeration, in declaration order.
template <class E>
constexpr auto enumMembers() {
    std::array<E, EnumNames<E>::names.size()> members{};
    for (std::size_t i = 0; i < members.size(); ++i) members[i] = static_cast<E>(i);
    return members;
}

// Constrained to these enumerations: the settings' enumerations have an enumName of their own.
template <class E>
    requires requires { EnumNames<E>::names; }
QString enumName(E value) {
    const std::string_view name = EnumNames<E>::names.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The member of that exact name (case matters), else the fallback member.
template <class E>
E enumFromName(const QString& name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size()))) return static_cast<E>(i);
    }
    return EnumNames<E>::fallback;
}

template <class E>
E enumFromJson(const Json& value) {
    if (!value.is_string()) return EnumNames<E>::fallback;
    return enumFromName<E>(fromStd(value.get<std::string>()));
}

// The themed name an app-name choice stands for, the same in every language; empty for
// `defaultName` (the theme decides) and the product name for `halyx`.
QString alternativeAppName(AppNameOverride name);

// "Motes", "Starfield", … in the active language.
QString label(BackgroundStyle style);

struct ThemeModifiers {
    AppIconOverride appIconOverride = AppIconOverride::defaultIcon;
    AppNameOverride appNameOverride = AppNameOverride::defaultName;
    LaunchButtonOverride launchButtonOverride = LaunchButtonOverride::defaultStyle;
    // None: the animated background follows the theme (see motesEnabled).
    std::optional<bool> enableGlitter;
    QList<GlitterLocation> glitterLocations{GlitterLocation::sidebar, GlitterLocation::toolbar,
                                            GlitterLocation::tooltip};
    // Id of the theme whose colours the background uses; none: the active theme's.
    std::optional<QString> glitterThemeKey;
    BackgroundStyle backgroundStyle = BackgroundStyle::motes;
    AppFont font = AppFont::roboto;

    bool operator==(const ThemeModifiers&) const = default;

    // Whether the animated background is on under the active theme: enableGlitter when set,
    // else only under the theme "Pride".
    bool motesEnabled(const QString& activeThemeId) const;

    // A copy with `change` applied; any member may be replaced, and enableGlitter and
    // glitterThemeKey may also be set back to absent.
    ThemeModifiers copyWith(const std::function<void(ThemeModifiers&)>& change) const {
        ThemeModifiers copy = *this;
        change(copy);
        return copy;
    }
};

// The JSON object of the modifiers: every member, enumerations by name, absent values as null.
Json toJson(const ThemeModifiers& modifiers);
// Reads each member on its own: a member that is missing, of the wrong kind or names no member
// of its enumeration takes its default, and the other members are kept. A value that is not an
// object gives the defaults.
ThemeModifiers themeModifiersFromJson(const Json& json);

// "ThemeModifiers(appIconOverride: AppIconOverride.defaultIcon, …)", for logs.
QString toString(const ThemeModifiers& modifiers);
