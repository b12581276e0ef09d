#pragma once

#include "utils/enum_table.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

HALYX_ENUM_TABLE(AppFont, roboto, false,  //
                 {AppFont::system, "system", "system"}, {AppFont::roboto, "roboto", "roboto"},
                 {AppFont::inter, "inter", "inter"}, {AppFont::openSans, "openSans", "openSans"},
                 {AppFont::comicSans, "comicSans", "comicSans"});
HALYX_ENUM_TABLE(BackgroundStyle, motes, false,  //
                 {BackgroundStyle::motes, "motes", "motes"}, {BackgroundStyle::starfield, "starfield", "starfield"},
                 {BackgroundStyle::nebula, "nebula", "nebula"},
                 {BackgroundStyle::constellation, "constellation", "constellation"},
                 {BackgroundStyle::embers, "embers", "embers"}, {BackgroundStyle::aurora, "aurora", "aurora"},
                 {BackgroundStyle::rain, "rain", "rain"}, {BackgroundStyle::radar, "radar", "radar"},
                 {BackgroundStyle::circuitry, "circuitry", "circuitry"});
HALYX_ENUM_TABLE(GlitterLocation, sidebar, false,  //
                 {GlitterLocation::sidebar, "sidebar", "sidebar"}, {GlitterLocation::toolbar, "toolbar", "toolbar"},
                 {GlitterLocation::tooltip, "tooltip", "tooltip"});
HALYX_ENUM_TABLE(LaunchButtonOverride, defaultStyle, false,  //
                 {LaunchButtonOverride::defaultStyle, "defaultStyle", "defaultStyle"},
                 {LaunchButtonOverride::pride, "pride", "pride"});
HALYX_ENUM_TABLE(AppIconOverride, defaultIcon, false,  //
                 {AppIconOverride::defaultIcon, "defaultIcon", "defaultIcon"},
                 {AppIconOverride::pride, "pride", "pride"}, {AppIconOverride::hegemony, "hegemony", "hegemony"},
                 {AppIconOverride::bi, "bi", "bi"}, {AppIconOverride::sindrian, "sindrian", "sindrian"},
                 {AppIconOverride::independents, "independents", "independents"},
                 {AppIconOverride::pirates, "pirates", "pirates"},
                 {AppIconOverride::luddicChurch, "luddicChurch", "luddicChurch"},
                 {AppIconOverride::luddicPath, "luddicPath", "luddicPath"},
                 {AppIconOverride::remnants, "remnants", "remnants"}, {AppIconOverride::player, "player", "player"},
                 {AppIconOverride::lionsGuard, "lionsGuard", "lionsGuard"},
                 {AppIconOverride::knightsOfLudd, "knightsOfLudd", "knightsOfLudd"},
                 {AppIconOverride::derelict, "derelict", "derelict"},
                 {AppIconOverride::mercenary, "mercenary", "mercenary"}, {AppIconOverride::halyx, "halyx", "halyx"});
HALYX_ENUM_TABLE(AppNameOverride, defaultName, false,  //
                 {AppNameOverride::defaultName, "defaultName", "defaultName"},
                 {AppNameOverride::hegemony, "hegemony", "hegemony"}, {AppNameOverride::bi, "bi", "bi"},
                 {AppNameOverride::sindrian, "sindrian", "sindrian"},
                 {AppNameOverride::independents, "independents", "independents"},
                 {AppNameOverride::pirates, "pirates", "pirates"},
                 {AppNameOverride::luddicChurch, "luddicChurch", "luddicChurch"},
                 {AppNameOverride::luddicPath, "luddicPath", "luddicPath"},
                 {AppNameOverride::remnants, "remnants", "remnants"}, {AppNameOverride::player, "player", "player"},
                 {AppNameOverride::knightsOfLudd, "knightsOfLudd", "knightsOfLudd"},
                 {AppNameOverride::halyx, "halyx", "halyx"});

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
