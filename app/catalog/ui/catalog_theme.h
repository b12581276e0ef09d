#pragma once

// The theme the catalog's views are drawn in. A card is built before it joins the window, where
// the theme would be found through the window's root; its container already has the theme.

#include "halyx/app_state.h"
#include "themes/theme_manager.h"
#include "widgets/controls/control_theme.h"

inline const HalyxThemeData& catalogTheme(ProviderContainer& container, const QWidget* widget) {
    if (const ThemeState* state = container.read(AppState::themeData).valueOrNull()) return state->themeData;
    return controlThemeData(widget);
}
