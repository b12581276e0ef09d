#pragma once

#include "themes/backgrounds/background_effect.h"
#include "themes/color_scheme.h"
#include "themes/theme_modifiers.h"

#include <QList>

#include <optional>

struct ThemeState;

// What an animated background at one place should show, worked out from the theme modifiers
// and the themes; the hosting view applies it.
struct GlitterAppearance {
    // False: the view shows its content alone and draws nothing.
    bool shown = false;
    BackgroundStyle style = BackgroundStyle::motes;
    // The colours, intensity and rainbow flag (the animated time is the clock's).
    BackgroundPaintContext colors;

    bool operator==(const GlitterAppearance&) const = default;
};

// The app's rainbow, in order: red, orange, gold, green, blue, violet.
QList<QColor> glitterRainbowColors();

// The colours of the theme named by `glitterThemeKey`, or of the active theme when there is no
// key. A theme with the rainbow accent gives the rainbow at intensity 2.0; another gives its
// scheme's primary, secondary and tertiary (the secondary again without a tertiary) at 1.0;
// when there is no such theme (an unknown key, or no theme state yet) the toolkit's current
// scheme is used.
BackgroundPaintContext resolveGlitterColors(const std::optional<QString>& glitterThemeKey, const ThemeState* themeState,
                                            const HalyxColorScheme& toolkitScheme);

// Whether the background shows at `location` (glitter is on for the active theme and the place
// is among the chosen ones), in which style and colours. `themeState` is null until the themes
// have loaded.
GlitterAppearance glitterAppearance(const ThemeModifiers& modifiers, GlitterLocation location,
                                    const ThemeState* themeState, const HalyxColorScheme& toolkitScheme);
