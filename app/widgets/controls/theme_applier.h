#pragma once

// Puts the converted theme on the running application: palette, style sheet and font, so that
// open widgets change at once.

#include "themes/theme_conversion.h"

#include <functional>

class ProviderContainer;
class QObject;

// Sets the application's palette, style sheet and font from `themeData`. The font is the
// body style of the theme's text theme over the platform's font as it was at the first call.
void applyThemeToApplication(const HalyxThemeData& themeData);
// Whether a theme is in force on the application (its style sheet is set): not yet on a cold
// start, always after a soft restart.
bool isAppThemeApplied();

// Applies the theme manager's state now (when loaded) and on every change of the theme data,
// for as long as `context` lives.
void followAppTheme(ProviderContainer& container, QObject* context);

// For a widget that bakes theme colours into a style sheet, an icon or a palette of its own:
// runs `apply` now and again whenever the theme in force changes (its first load included),
// for as long as `context` lives. Colours read while painting need none of this.
void followThemeColors(ProviderContainer& container, QObject* context, std::function<void()> apply);

// The same for a widget that takes its colours from the application's palette (the theme's, once
// applied): runs `apply` now and after every change of that palette, while `context` lives.
void followAppPalette(QObject* context, std::function<void()> apply);
