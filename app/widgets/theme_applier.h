#pragma once

// Puts the converted theme on the running application: palette, style sheet and font, so that
// open widgets change at once.

#include "themes/theme_conversion.h"

class ProviderContainer;
class QObject;

// Sets the application's palette, style sheet and font from `themeData`. The font is the
// body style of the theme's text theme over the platform's font as it was at the first call.
void applyThemeToApplication(const HalyxThemeData& themeData);

// Applies the theme manager's state now (when loaded) and on every change of the theme data,
// for as long as `context` lives.
void followAppTheme(ProviderContainer& container, QObject* context);
