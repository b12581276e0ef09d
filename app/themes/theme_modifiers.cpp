/*
 * Converts the theme modifiers to and from JSON and to log text, and supplies the texts for some
 * of their choices. ThemeModifiersFields pairs each JSON key with its member and a codec, and
 * writing, reading and logging all walk that one table. A codec's read throws on a value it cannot
 * take; themeModifiersFromJson starts from a default object, so such a member simply keeps its
 * initial value.
 */
#include "themes/theme_modifiers.h"

#include "l10n/app_localizations.h"
#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"

#include <QStringList>

namespace {

// Each member is read on its own: a value of the wrong kind throws, and the reading below
// keeps that member's default.

template <class E>
struct ModifierEnumCodec {
    // An unknown name becomes the enumeration's fallback member. For the five enumerations read
    // through this codec, that fallback equals the initial value in ThemeModifiers; keep the two
    // in step, or a bad name and a failed read would give different results.
    static E read(const JsonRecordReader& reader, const char* key) { return decodeEnum<E>(reader.value(key)); }
    static Json write(E value) { return encodeEnum(value); }
    static QString text(E value) { return enumText(value); }
};

// Replaces only the reading of TextCodec; writing and log text are inherited. A value that is not
// a string fails the member.
struct StrictTextCodec : TextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_string()) reader.fail(key, QStringLiteral("expected a text"));
        return fromStd(value.get<std::string>());
    }
};

// The stored list is decoded here, element by element, so one unknown location cannot fail the rest.
struct GlitterLocationsCodec {
    static QList<GlitterLocation> read(const JsonRecordReader& reader, const char* key) {
        const Json& locations = SafeDecodeHook::read(reader.value(key));
        // Only a value that is not a list fails the member and brings back the default locations.
        // An empty list is valid and stays empty.
        if (!locations.is_array()) reader.fail(key, QStringLiteral("expected a list"));
        QList<GlitterLocation> decoded;
        // An unknown name turns into the fallback `sidebar` and is not dropped: "toolbar", "moon"
        // reads as toolbar, sidebar.
        for (const Json& location : locations) decoded.append(decodeEnum<GlitterLocation>(location));
        return decoded;
    }
    static Json write(const QList<GlitterLocation>& locations) {
        Json list = Json::array();
        for (const GlitterLocation location : locations) list.push_back(encodeEnum(location));
        return list;
    }
    static QString text(const QList<GlitterLocation>& locations) {
        QStringList texts;
        for (const GlitterLocation location : locations) texts.append(enumText(location));
        return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

// A new member of ThemeModifiers needs a line here, or it is neither stored, read nor logged. The
// strings are the stored keys: after a rename, values saved under the old key are no longer found
// and the default applies. The order of the lines is also the order in the log text.
struct ThemeModifiersFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using M = ThemeModifiers;
        visit("appIconOverride", &M::appIconOverride, ModifierEnumCodec<AppIconOverride>{});
        visit("appNameOverride", &M::appNameOverride, ModifierEnumCodec<AppNameOverride>{});
        visit("launchButtonOverride", &M::launchButtonOverride, ModifierEnumCodec<LaunchButtonOverride>{});
        // Optional keeps "not set" apart from false, which motesEnabled relies on.
        visit("enableGlitter", &M::enableGlitter, Optional<StrictBoolCodec>{});
        visit("glitterLocations", &M::glitterLocations, GlitterLocationsCodec{});
        visit("glitterThemeKey", &M::glitterThemeKey, Optional<StrictTextCodec>{});
        visit("backgroundStyle", &M::backgroundStyle, ModifierEnumCodec<BackgroundStyle>{});
        visit("font", &M::font, ModifierEnumCodec<AppFont>{});
    }
};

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
    // Reached only by a value without a case above; it shows the member's name instead of a
    // translated text.
    return enumName(style);
}

bool ThemeModifiers::motesEnabled(const QString& activeThemeId) const {
    // Tests whether a choice is present, not whether it is true: a stored false turns the
    // background off even under "Pride".
    if (enableGlitter) return *enableGlitter;
    // The id must match exactly, including case.
    return activeThemeId == QStringLiteral("Pride");
}

Json toJson(const ThemeModifiers& modifiers) { return writeFields<ThemeModifiersFields>(modifiers); }

ThemeModifiers themeModifiersFromJson(const Json& json) {
    ThemeModifiers modifiers;
    // Also covers a JSON null, which has no keys to read.
    if (!json.is_object()) return modifiers;
    // The empty callback drops each member's error without logging it. With enableGlitter "yes"
    // and backgroundStyle "rain", the first stays unset and the second is still read as rain.
    readFieldsKeepingDefaults<ThemeModifiersFields>(JsonRecordReader(json, "ThemeModifiers"), modifiers,
                                                    [](const char*, const std::exception&) {});
    return modifiers;
}

QString toString(const ThemeModifiers& modifiers) {
    return QStringLiteral("ThemeModifiers(") + fieldsText<ThemeModifiersFields>(modifiers) + QLatin1Char(')');
}

// An empty result means that no themed name replaces the usual one. A new member without a case
// here would therefore act like `defaultName`.
QString alternativeAppName(AppNameOverride name) {
    switch (name) {
    case AppNameOverride::defaultName: return {};
    case AppNameOverride::hegemony: return QStringLiteral("Hegemony Halyx");
    case AppNameOverride::bi: return QStringLiteral("Bi Halyx");
    case AppNameOverride::sindrian: return QStringLiteral("Sindrian Halyx");
    case AppNameOverride::independents: return QStringLiteral("Free Halyx");
    case AppNameOverride::pirates: return QStringLiteral("Pirate Halyx");
    case AppNameOverride::luddicChurch: return QStringLiteral("Halyx of Ludd");
    case AppNameOverride::luddicPath: return QStringLiteral("Pather Halyx");
    case AppNameOverride::remnants: return QStringLiteral("HALYX-OMEGA");
    case AppNameOverride::player: return QStringLiteral("Captain's Halyx");
    case AppNameOverride::knightsOfLudd: return QStringLiteral("Knightly Halyx");
    case AppNameOverride::halyx: return QStringLiteral("Halyx");
    }
    return {};
}
