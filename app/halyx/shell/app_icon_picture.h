#pragma once

// Which picture the app's icon shows, from the user's icon choice and the active theme.

#include "themes/halyx_theme_extension.h"
#include "themes/theme_modifiers.h"

#include <QString>

#include <optional>

struct AppIconPicture {
    enum class Kind {
        crest,           // a faction's crest image (`asset`)
        themeImage,      // the theme's own icon image (`asset`)
        rainbowEmblem,   // the emblem under the turning rainbow
        triColourEmblem, // the emblem in three hard bands
        tintedEmblem,    // the emblem in the given colour, else the theme's primary colour
    };
    Kind kind = Kind::tintedEmblem;
    QString asset;

    bool operator==(const AppIconPicture&) const = default;
};

// The crest asset of an icon choice that is a crest; none for the others.
std::optional<QString> crestAsset(AppIconOverride choice);

// The picture for the choice, the theme's extension (none when the theme has none) and whether
// the caller gives a colour.
AppIconPicture appIconPicture(AppIconOverride choice, const std::optional<HalyxThemeExtension>& extension,
                              bool colorGiven);

// The six colours of the app's rainbow, and the tri-colour bands (colour, end stop).
inline constexpr unsigned appRainbow[] = {0xFFFF0000, 0xFFFF8C00, 0xFFFFD700, 0xFF00C853, 0xFF2979FF, 0xFFAA00FF};
