#pragma once

#include "themes/halyx_theme.h"
#include "themes/theme_conversion.h"
#include "themes/theme_loading.h"

// The theme manager's value: the converted active theme, every known theme and the active one.
struct ThemeState {
    HalyxThemeData themeData;
    ThemeMap availableThemes;
    HalyxTheme currentTheme;

    bool operator==(const ThemeState&) const = default;

    // The state of `current` among `themes`, converted with the given font.
    static ThemeState of(const HalyxTheme& current, const ThemeMap& themes, AppFont font) {
        return ThemeState{convertToThemeData(current, font), themes, current};
    }
};

// "ThemeState(currentTheme: HalyxTheme{…}, availableThemes: [ids])", for logs; the converted
// data follows from the current theme and is left out.
inline QString toString(const ThemeState& state) {
    return QStringLiteral("ThemeState(currentTheme: ") + toString(state.currentTheme) +
           QStringLiteral(", availableThemes: [") + state.availableThemes.ids().join(QStringLiteral(", ")) +
           QStringLiteral("])");
}

// What reloading the list gives the settings page: the problems of the user themes file and
// the user themes now in the list.
struct ReloadedThemes {
    QStringList problems;
    QList<HalyxTheme> themes;

    bool operator==(const ReloadedThemes&) const = default;
};

// After a reload: the active theme keeps its id when a theme of that id is still listed, else
// the fallback theme takes over; the state is rebuilt from the new list.
inline ThemeState stateAfterReload(const LoadedThemes& loaded, const QString& activeThemeId, AppFont font) {
    return ThemeState::of(themeOrFallback(loaded.allThemes, activeThemeId), loaded.allThemes, font);
}

inline ReloadedThemes reloadedThemes(const LoadedThemes& loaded) {
    return ReloadedThemes{loaded.userThemeProblems, userThemesOf(loaded.allThemes)};
}
