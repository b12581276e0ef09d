/*
 * Turns the theme modifiers, the loaded themes and the toolkit's scheme into a finished
 * description of one background. glitterAppearance settles visibility first and calls
 * resolveGlitterColors only for a background that shows, so a hidden one keeps the default
 * colours. Nothing is stored here between calls.
 */
#include "themes/backgrounds/glitter_appearance.h"

#include "themes/theme_state.h"

QList<QColor> glitterRainbowColors() {
    return {QColor(0xFF, 0x00, 0x00), QColor(0xFF, 0x8C, 0x00), QColor(0xFF, 0xD7, 0x00),
            QColor(0x00, 0xC8, 0x53), QColor(0x29, 0x79, 0xFF), QColor(0xAA, 0x00, 0xFF)};
}

BackgroundPaintContext resolveGlitterColors(const std::optional<QString>& glitterThemeKey, const ThemeState* themeState,
                                            const HalyxColorScheme& toolkitScheme) {
    const HalyxTheme* source = nullptr;
    if (themeState) {
        // A key is looked up only once there is a theme state. A null result is allowed and falls
        // through to the toolkit's scheme.
        source = glitterThemeKey ? themeState->availableThemes.find(*glitterThemeKey) : &themeState->currentTheme;
    }
    BackgroundPaintContext context;
    if (source && source->rainbowAccent) {
        context.colors = glitterRainbowColors();
        context.intensity = 2.0;
        context.isRainbow = true;
        return context;
    }
    HalyxColorScheme scheme = toolkitScheme;
    // Compares addresses, not ids: the active theme taken without a key matches, while any other
    // theme is converted below. A non-null source implies a non-null themeState, so the
    // dereference holds.
    if (source && source == &themeState->currentTheme) {
        scheme = themeState->themeData.colorScheme;  // already converted
    } else if (source) {
        scheme = convertToThemeData(*source).colorScheme;
    }
    context.colors = {scheme.primary, scheme.secondary, scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary};
    return context;
}

GlitterAppearance glitterAppearance(const ThemeModifiers& modifiers, GlitterLocation location,
                                    const ThemeState* themeState, const HalyxColorScheme& toolkitScheme) {
    GlitterAppearance appearance;
    const QString activeThemeId = themeState ? themeState->currentTheme.id : QString();
    appearance.shown =
        modifiers.motesEnabled(activeThemeId) && modifiers.glitterLocations.contains(location);
    appearance.style = modifiers.backgroundStyle;
    if (appearance.shown) appearance.colors = resolveGlitterColors(modifiers.glitterThemeKey, themeState, toolkitScheme);
    return appearance;
}
