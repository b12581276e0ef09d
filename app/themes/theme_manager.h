#pragma once

// The active colour theme and the user's theme modifiers, as application state. The theme
// manager loads every known theme, picks the one the settings name in `themeKey`, and
// publishes its converted theme data; the widget side applies that data whenever it changes.

#include "halyx/app_state.h"
#include "halyx/settings/settings.h"
#include "themes/theme_loading.h"
#include "themes/theme_modifiers.h"
#include "themes/theme_state.h"
#include "utils/state/provider_container.h"

#include <qcoro/qcorotask.h>

#include <functional>

// The settings' `themeModifiers`, read member by member (an unknown stored value is that
// member's default; the rest of the settings are untouched).
extern const Provider<ThemeModifiers> themeModifiersProvider;
// The settings' `themeKey`, empty when absent.
extern const Provider<QString> themeKeyProvider;

// Instantiated once, in theme_manager.cpp.
extern template class ValueNode<AsyncValue<ThemeState>>;
extern template class ValueNode<ThemeModifiers>;

class ThemeManager final : public AsyncNotifier<ThemeState> {
public:
    // Loads every theme, follows the settings' font and `themeKey` (a change of either runs it
    // again), and gives the state of the theme that key names, else of the fallback theme.
    QCoro::Task<ThemeState> build(Ref& ref) override;

    // Makes `theme` current at once, then stores its id as the settings' `themeKey`; completes
    // once the settings are written.
    QCoro::Task<> switchThemes(HalyxTheme theme);

    // Reads the themes again (the user may have edited the user themes file) and keeps the
    // active theme by its id, or takes the fallback theme when that id is gone.
    QCoro::Task<ReloadedThemes> reloadThemes();

    // The font of the current modifiers, as of the last build.
    AppFont appFont() const { return appFont_; }
    const ThemeMap& allThemes() const { return loaded_.allThemes; }
    const QStringList& userThemeProblems() const { return loaded_.userThemeProblems; }

private:
    LoadedThemes loaded_;
    HalyxTheme currentTheme_ = starsectorHalyxTheme();
    AppFont appFont_ = AppFont::roboto;
};

// Changes the settings' `themeModifiers` through the settings notifier; completes with the
// new modifiers once the settings are written.
QCoro::Task<ThemeModifiers> updateThemeModifiers(ProviderContainer& container,
                                                 std::function<void(ThemeModifiers&)> change);
