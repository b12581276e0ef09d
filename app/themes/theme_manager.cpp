/*
 * Publishes the active theme as state and writes the user's choices back to the settings. Narrow
 * providers pick the font and the theme key out of the settings; ThemeManager::build watches them,
 * loads the themes and converts the chosen one. switchThemes and reloadThemes work on the same
 * loaded_, currentTheme_ and appFont_ that build fills, and publish through setData.
 * updateThemeModifiers changes only the settings, so a new font reaches the theme by way of the
 * providers and another build.
 */
#include "themes/theme_manager.h"

#include "halyx/settings/app_settings_notifier.h"

template class ValueNode<AsyncValue<ThemeState>>;
template class ValueNode<ThemeModifiers>;

const Provider<ThemeModifiers> themeModifiersProvider(QStringLiteral("themeModifiers"), [](Ref& ref) {
    return themeModifiersFromJson(ref.watch(appSettings).themeModifiers);
});

const Provider<QString> themeKeyProvider(QStringLiteral("themeKey"), [](Ref& ref) {
    return ref.watch(appSettings).themeKey.value_or(QString());
});

// Only the font of the modifiers changes the converted theme; the other modifiers must not
// reload the themes.
namespace {
const Provider<AppFont> themeFontProvider(QStringLiteral("themeFont"),
                                          [](Ref& ref) { return ref.watch(themeModifiersProvider).font; });
}  // namespace

const AsyncNotifierProvider<ThemeManager> AppState::themeData(QStringLiteral("themeData"));

QCoro::Task<ThemeState> ThemeManager::build(Ref& ref) {
    // Both watches happen before the first suspension, while this build is the current one.
    std::optional<QString> themeKey;
    // Kept for after the load: the fallback theme needs the loaded list, and C++ allows no
    // co_await inside a catch block.
    std::exception_ptr settingsError;
    try {
        // If this watch throws, appFont_ keeps its earlier value, which the conversion below then
        // uses.
        appFont_ = ref.watch(themeFontProvider);
        themeKey = ref.watch(themeKeyProvider);
    } catch (...) {
        settingsError = std::current_exception();
    }
    setCurrentAppFont(appFont_);

    QCoro::Task<LoadedThemes> loading = loadThemes();
    LoadedThemes loaded = co_await std::move(loading);
    loaded_ = loaded;

    if (settingsError) {
        Fimber::w(QStringLiteral("Error loading theme from shared preferences."), settingsError);
        currentTheme_ = fallbackTheme(loaded_.allThemes);
    } else {
        // An id whose theme is gone falls back quietly; the key stays until the next switch.
        currentTheme_ = themeOrFallback(loaded_.allThemes, *themeKey);
    }
    co_return ThemeState::of(currentTheme_, loaded_.allThemes, appFont_);
}

// The new theme is published before the write, so the widgets need not wait for it. Storing the
// key changes what build watches, and build looks the theme up by id, so `theme` should be one of
// the loaded themes; otherwise that build picks the fallback.
QCoro::Task<> ThemeManager::switchThemes(HalyxTheme theme) {
    currentTheme_ = theme;
    setData(ThemeState::of(theme, loaded_.allThemes, appFont_));
    const QString id = theme.id;
    QCoro::Task<Settings> storing = container().notifier(appSettings).update([id](const Settings& settings) {
        return settings.copyWith([&id](Settings& s) { s.themeKey = id; });
    });
    co_await std::move(storing);
    Fimber::i(QStringLiteral("Changed theme: ") + id + QLatin1Char('.'));
}

QCoro::Task<ReloadedThemes> ThemeManager::reloadThemes() {
    const QString activeId = currentTheme_.id;
    QCoro::Task<LoadedThemes> loading = loadThemes();
    LoadedThemes loaded = co_await std::move(loading);
    loaded_ = loaded;
    const ThemeState state = stateAfterReload(loaded_, activeId, appFont_);
    // Taken from the new state, because the theme of the same id may have new colours or have
    // given way to the fallback. The stored key is not changed here.
    currentTheme_ = state.currentTheme;
    setData(state);
    co_return reloadedThemes(loaded_);
}

QCoro::Task<ThemeModifiers> updateThemeModifiers(ProviderContainer& container,
                                                 std::function<void(ThemeModifiers&)> change) {
    QCoro::Task<Settings> storing =
        container.notifier(appSettings).update([change = std::move(change)](const Settings& settings) {
            // `change` is applied to the modifiers in the settings that update hands over, not to
            // a copy read earlier. All members are written back, so an unknown stored name is
            // replaced by its default.
            const ThemeModifiers next = themeModifiersFromJson(settings.themeModifiers).copyWith(change);
            return settings.copyWith([&next](Settings& s) { s.themeModifiers = toJson(next); });
        });
    const Settings stored = co_await std::move(storing);
    co_return themeModifiersFromJson(stored.themeModifiers);
}
