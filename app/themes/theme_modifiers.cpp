#include "themes/theme_modifiers.h"

#include "l10n/app_localizations.h"
#include "models/record_hooks.h"

#include <QStringList>

namespace {

template <class E>
Json enumToJson(E value) {
    return Json(std::string(EnumNames<E>::names.at(static_cast<std::size_t>(value))));
}

const Json& member(const Json& object, const char* key) {
    static const Json null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

template <class E>
QString qualifiedName(const char* typeName, E value) {
    return QString::fromLatin1(typeName) + QLatin1Char('.') + enumName(value);
}

}  // namespace

QString label(BackgroundStyle style) {
    switch (style) {
        case BackgroundStyle::motes: return appText("themes.backgroundStyle.motes"_msg);
        case BackgroundStyle::starfield: return appText("themes.backgroundStyle.starfield"_msg);
        case BackgroundStyle::nebula: return appText("themes.backgroundStyle.nebula"_msg);
        case BackgroundStyle::constellation: return appText("themes.backgroundStyle.constellation"_msg);
        case BackgroundStyle::embers: return appText("themes.backgroundStyle.embers"_msg);
        case BackgroundStyle::aurora: return appText("themes.backgroundStyle.aurora"_msg);
        case BackgroundStyle::rain: return appText("themes.backgroundStyle.rain"_msg);
        case BackgroundStyle::radar: return appText("themes.backgroundStyle.radar"_msg);
        case BackgroundStyle::circuitry: return appText("themes.backgroundStyle.circuitry"_msg);
    }
    return enumName(style);
}

bool ThemeModifiers::motesEnabled(const QString& activeThemeId) const {
    if (enableGlitter) return *enableGlitter;
    return activeThemeId == QStringLiteral("Pride");
}

Json toJson(const ThemeModifiers& modifiers) {
    Json locations = Json::array();
    for (const GlitterLocation location : modifiers.glitterLocations) locations.push_back(enumToJson(location));
    Json json = Json::object();
    json["appIconOverride"] = enumToJson(modifiers.appIconOverride);
    json["appNameOverride"] = enumToJson(modifiers.appNameOverride);
    json["launchButtonOverride"] = enumToJson(modifiers.launchButtonOverride);
    json["enableGlitter"] = modifiers.enableGlitter ? Json(*modifiers.enableGlitter) : Json(nullptr);
    json["glitterLocations"] = std::move(locations);
    json["glitterThemeKey"] = modifiers.glitterThemeKey ? Json(toStd(*modifiers.glitterThemeKey)) : Json(nullptr);
    json["backgroundStyle"] = enumToJson(modifiers.backgroundStyle);
    json["font"] = enumToJson(modifiers.font);
    return json;
}

ThemeModifiers themeModifiersFromJson(const Json& json) {
    ThemeModifiers modifiers;
    if (!json.is_object()) return modifiers;
    modifiers.appIconOverride = enumFromJson<AppIconOverride>(member(json, "appIconOverride"));
    modifiers.appNameOverride = enumFromJson<AppNameOverride>(member(json, "appNameOverride"));
    modifiers.launchButtonOverride = enumFromJson<LaunchButtonOverride>(member(json, "launchButtonOverride"));
    if (const Json& glitter = member(json, "enableGlitter"); glitter.is_boolean()) {
        modifiers.enableGlitter = glitter.get<bool>();
    }
    // The stored list is decoded here, element by element, so one unknown location cannot fail the rest.
    if (const Json& locations = SafeDecodeHook::read(member(json, "glitterLocations")); locations.is_array()) {
        modifiers.glitterLocations.clear();
        for (const Json& location : locations) {
            modifiers.glitterLocations.append(enumFromJson<GlitterLocation>(location));
        }
    }
    if (const Json& key = member(json, "glitterThemeKey"); key.is_string()) {
        modifiers.glitterThemeKey = fromStd(key.get<std::string>());
    }
    modifiers.backgroundStyle = enumFromJson<BackgroundStyle>(member(json, "backgroundStyle"));
    modifiers.font = enumFromJson<AppFont>(member(json, "font"));
    return modifiers;
}

QString toString(const ThemeModifiers& modifiers) {
    QStringList locations;
    for (const GlitterLocation location : modifiers.glitterLocations) {
        locations.append(qualifiedName("GlitterLocation", location));
    }
    const QString glitter =
        modifiers.enableGlitter ? (*modifiers.enableGlitter ? QStringLiteral("true") : QStringLiteral("false"))
                                : QStringLiteral("null");
    return QStringLiteral("ThemeModifiers(appIconOverride: %1, appNameOverride: %2, launchButtonOverride: %3, "
                          "enableGlitter: %4, glitterLocations: [%5], glitterThemeKey: %6, backgroundStyle: %7, "
                          "font: %8)")
        .arg(qualifiedName("AppIconOverride", modifiers.appIconOverride),
             qualifiedName("AppNameOverride", modifiers.appNameOverride),
             qualifiedName("LaunchButtonOverride", modifiers.launchButtonOverride), glitter,
             locations.join(QStringLiteral(", ")), modifiers.glitterThemeKey.value_or(QStringLiteral("null")),
             qualifiedName("BackgroundStyle", modifiers.backgroundStyle), qualifiedName("AppFont", modifiers.font));
}
