/*
 * Turns the theme state, the stored settings and, until a theme is there, the application palette
 * into what the bars show: colours, icons, glitter and the application's name. Most functions read
 * the container afresh at each call and keep nothing, so a caller that stores a result has to ask
 * again after a change. Only followGlitterAppearance subscribes, and it recomputes from the same
 * sources whichever of them changed.
 */
#include "widgets/controls/toolbar_style.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "themes/backgrounds/glitter_appearance.h"
#include "themes/theme_manager.h"
#include "utils/constants.h"
#include "widgets/tooltip/glitter_background.h"
#include "widgets/icons/halyx_icons.h"

#include <QApplication>
#include <QPalette>

namespace {

// Null as long as the theme data holds no value; callers need a fallback for that case.
const ThemeState* themeState(ProviderContainer& container) { return container.read(AppState::themeData).valueOrNull(); }

}  // namespace

// Replaces the alpha and does not multiply it: a half transparent colour given 0.5 stays at 0.5.
// Values outside the range are clamped, so 1.5 gives an opaque colour.
QColor withOpacity(const QColor& color, double opacity) {
    QColor result = color;
    result.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

ToolbarColors toolbarColors(ProviderContainer& container) {
    ToolbarColors colors;
    if (const ThemeState* state = themeState(container)) {
        const HalyxThemeData& data = state->themeData;
        const HalyxColorScheme& scheme = data.colorScheme;
        colors.primary = scheme.primary;
        colors.onPrimary = scheme.onPrimary;
        colors.onSurface = scheme.onSurface;
        colors.surface = scheme.surface;
        // A scheme may leave this role unset, which shows as an invalid QColor; a related role
        // stands in so that the bars do not paint with an invalid colour. The tertiary, icon and
        // card colours below follow the same pattern.
        colors.surfaceContainer = scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface;
        colors.success = data.extension.success;
        colors.onSuccess = data.extension.onSuccess;
        colors.tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
        colors.error = scheme.error;
        colors.divider = scheme.outlineVariant;
        colors.icon = data.iconColor.isValid() ? data.iconColor : scheme.onSurface;
        colors.card = data.cardColor.isValid() ? data.cardColor : scheme.surfaceContainer;
        colors.rainbowAccent = data.extension.rainbowAccent;
        return colors;
    }
    // No theme yet: the nearest palette roles serve. Success and error have no palette role and
    // get fixed colours, and rainbowAccent keeps its default of false.
    const QPalette palette = QApplication::palette();
    colors.primary = palette.color(QPalette::Highlight);
    colors.onPrimary = palette.color(QPalette::HighlightedText);
    colors.onSurface = palette.color(QPalette::WindowText);
    colors.surface = palette.color(QPalette::Window);
    colors.surfaceContainer = palette.color(QPalette::Base);
    colors.success = QColor(0xFF00C853);
    colors.onSuccess = Qt::white;
    colors.tertiary = palette.color(QPalette::Link);
    colors.error = QColor(0xFFFC6300);
    colors.divider = palette.color(QPalette::Mid);
    colors.icon = palette.color(QPalette::ButtonText);
    colors.card = palette.color(QPalette::Base);
    return colors;
}

QIcon glyphIcon(const QString& name, const QColor& color, int size) { return halyxIcon(name, color, size); }

QIcon toolIcon(HalyxTools tool, const QColor& color, int size) {
    // The log viewer's picture asks for a smaller size than the slot.
    const HalyxToolIcon icon = HalyxToolsUI::icon(tool, color, size);
    // The size comes from the looked-up icon, not from the argument, since the lookup may have
    // changed it.
    return glyphIcon(icon.source, color, icon.size);
}

QList<HalyxIconRequest> toolIconRequests(HalyxTools tool, const QColor& color, int size) {
    // Has to be the same lookup as in toolIcon: a request made with the plain `size` would differ
    // from what is drawn later for a tool whose picture has its own size.
    const HalyxToolIcon icon = HalyxToolsUI::icon(tool, color, size);
    return halyxIconRequests(icon.source, color, icon.size);
}

ThemeModifiers storedThemeModifiers(ProviderContainer& container) {
    return themeModifiersFromJson(container.read(appSettings).themeModifiers);
}

void followGlitterAppearance(ProviderContainer& container, GlitterBackground* background) {
    // Captures the container by reference and the background as a plain pointer. Both
    // subscriptions below have the background as their context and end with it; the container has
    // to outlive them.
    auto apply = [&container, background] {
        const ThemeState* state = themeState(container);
        // Before a theme has loaded, a dark scheme grown from the palette's highlight colour takes
        // its place, while `state` is still passed on as null.
        const HalyxColorScheme toolkitScheme =
            state ? state->themeData.colorScheme
                  : HalyxColorScheme::fromSeed(QApplication::palette().color(QPalette::Highlight), Brightness::dark);
        background->setAppearance(
            glitterAppearance(storedThemeModifiers(container), background->location(), state, toolkitScheme));
    };
    // This subscription fires at once and so sets the first appearance; the one on the theme below
    // need not, or the same work would be done twice. The value handed over is ignored because
    // apply() reads the stored modifiers itself.
    container.listen(
        settingsSelector<&Settings::themeModifiers>(), background, [apply](const Json&) { apply(); },
        /*fireImmediately=*/true);
    container.listen(AppState::themeData, background, [apply](const AsyncValue<ThemeState>&) { apply(); });
}

QString appNameWithModifiers(ProviderContainer& container) {
    static const QString halyx = QStringLiteral("Halyx");
    const ThemeModifiers modifiers = storedThemeModifiers(container);
    // There is no default label, so a compiler that checks switches can point out an enumerator
    // without a case. The return after the switch serves a value that matches none.
    switch (modifiers.appNameOverride) {
    case AppNameOverride::defaultName: {
        const ThemeState* state = themeState(container);
        // An override of blanks only counts as none. Trimming is just for this test: " Fleet " is
        // returned with its spaces.
        if (state && state->themeData.extension.appNameOverride &&
            !state->themeData.extension.appNameOverride->trimmed().isEmpty()) {
            return *state->themeData.extension.appNameOverride;
        }
        return halyx;
    }
    case AppNameOverride::hegemony:
    case AppNameOverride::bi:
    case AppNameOverride::sindrian:
    case AppNameOverride::independents:
    case AppNameOverride::pirates:
    case AppNameOverride::luddicChurch:
    case AppNameOverride::luddicPath:
    case AppNameOverride::remnants:
    case AppNameOverride::player:
    case AppNameOverride::knightsOfLudd: return alternativeAppName(modifiers.appNameOverride);
    // An explicit choice of this name wins over the theme's override, unlike defaultName.
    case AppNameOverride::halyx: return halyx;
    }
    return halyx;
}

QString appVersionText() { return QStringLiteral("v") + Constants::currentVersionText(); }
