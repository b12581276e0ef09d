/*
 * Resolves the picture behind the app's icon by falling through a fixed order. The user's explicit
 * choice comes first: a crest, then a named emblem style. Only when the choice is the default icon
 * do the theme's wishes count, and the tinted emblem is left when nothing else applies. Nothing is
 * loaded here; the result only carries an asset path or none.
 */
#include "halyx/shell/app_icon_picture.h"

std::optional<QString> crestAsset(AppIconOverride choice) {
    switch (choice) {
        case AppIconOverride::hegemony: return QStringLiteral("assets/images/hegemony_crest.png");
        case AppIconOverride::sindrian: return QStringLiteral("assets/images/sindrian_diktat_crest.png");
        case AppIconOverride::independents: return QStringLiteral("assets/images/independents_crest.png");
        case AppIconOverride::pirates: return QStringLiteral("assets/images/pirates_crest.png");
        case AppIconOverride::luddicChurch: return QStringLiteral("assets/images/luddic_church_crest.png");
        case AppIconOverride::luddicPath: return QStringLiteral("assets/images/luddic_path_crest.png");
        case AppIconOverride::remnants: return QStringLiteral("assets/images/remnants_crest.png");
        case AppIconOverride::player: return QStringLiteral("assets/images/player_crest.png");
        case AppIconOverride::lionsGuard: return QStringLiteral("assets/images/lions_guard_crest.png");
        case AppIconOverride::knightsOfLudd: return QStringLiteral("assets/images/knights_of_ludd_crest.png");
        case AppIconOverride::derelict: return QStringLiteral("assets/images/derelict_crest.png");
        case AppIconOverride::mercenary: return QStringLiteral("assets/images/mercenary_crest.png");
        case AppIconOverride::defaultIcon:
        case AppIconOverride::pride:
        case AppIconOverride::bi:
        case AppIconOverride::halyx: return std::nullopt;
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return std::nullopt;
}

AppIconPicture appIconPicture(AppIconOverride choice, const std::optional<HalyxThemeExtension>& extension,
                              bool colorGiven) {
    using Kind = AppIconPicture::Kind;
    if (const auto crest = crestAsset(choice)) return {Kind::crest, *crest};
    switch (choice) {
        case AppIconOverride::pride: return {Kind::rainbowEmblem, {}};
        case AppIconOverride::bi: return {Kind::triColourEmblem, {}};
        case AppIconOverride::halyx: return {Kind::tintedEmblem, {}};
        // Only the default icon gets past here, because crest choices have already returned.
        default: break;
    }
    if (extension) {
        // The theme's image wins even when the caller gives a colour; the two emblem variants
        // below give way to it. With a "bi" gradient, a rainbow accent and a colour, the result is
        // the tinted emblem.
        if (extension->iconAsset) return {Kind::themeImage, *extension->iconAsset};
        if (extension->iconGradient == QStringLiteral("bi") && !colorGiven) return {Kind::triColourEmblem, {}};
        if (extension->rainbowAccent && !colorGiven) return {Kind::rainbowEmblem, {}};
    }
    return {Kind::tintedEmblem, {}};
}
