/*
 * Turns the theme in force and the stored settings into what the bars draw with: a set of colours,
 * icons painted from text glyphs, the glitter background's look, the application's name and its
 * version. The theme comes from AppState::themeData and may have no value yet, so whatever depends
 * on it has a fallback. The colour and name functions read the container when called and return
 * plain values, so a widget that must keep up with a theme change has to call them again. The
 * glitter background is the exception: it is subscribed to both the settings and the theme.
 */
#include "toolbar/toolbar_style.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "themes/backgrounds/glitter_appearance.h"
#include "themes/theme_manager.h"
#include "utils/constants.h"
#include "widgets/background_effects/glitter_background.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <map>

namespace {

// Null while the theme has no value. Callers then fall back on their own: the application palette
// for the colours, a dark scheme seeded from the highlight colour for the glitter, the plain name
// for the title. Look the state up again for each use, as they do, rather than keeping the pointer
// across a theme change.
const ThemeState* themeState(ProviderContainer& container) {
    return container.read(AppState::themeData).valueOrNull();
}

}  // namespace

// The icon set's glyphs, by the names the pages and buttons use.
const std::map<QString, QString>& toolbarGlyphs() {
    // Built on the first call and shared from then on. A key has to match the icon's source string
    // exactly, path and extension included. Several keys may share one glyph, as both admin
    // shields do, so a glyph cannot be mapped back to its name.
    static const std::map<QString, QString> table{
        {QStringLiteral("dashboard"), QStringLiteral("\u2302")},
        {QStringLiteral("flag"), QStringLiteral("\u2691")},
        {QStringLiteral("settings"), QStringLiteral("\u2699")},
        {QStringLiteral("cloud-download"), QStringLiteral("\u21E9")},
        {QStringLiteral("light-bulb"), QStringLiteral("\u2605")},
        {QStringLiteral("scatter-plot"), QStringLiteral("\u2735")},
        {QStringLiteral("open-book"), QStringLiteral("\u25A5")},
        {QStringLiteral("assets/images/icon-castigator.svg"), QStringLiteral("\u2630")},
        {QStringLiteral("assets/images/icon-view-carousel.svg"), QStringLiteral("\u25A4")},
        {QStringLiteral("assets/images/icon-weight.svg"), QStringLiteral("\u2696")},
        {QStringLiteral("assets/images/brannix/icon.png"), QStringLiteral("\u270E")},
        {QStringLiteral("assets/images/icon-account-box-outline.svg"), QStringLiteral("\u263A")},
        {QStringLiteral("assets/images/icon-target.svg"), QStringLiteral("\u2295")},
        {QStringLiteral("assets/images/icon-onslaught.svg"), QStringLiteral("\u2708")},
        {QStringLiteral("assets/images/icon-hullmod.svg"), QStringLiteral("\u2B22")},
        {QStringLiteral("assets/images/icon-folder-game.svg"), QStringLiteral("\u25A3")},
        {QStringLiteral("assets/images/icon-file-debug.svg"), QStringLiteral("\u2261")},
        {QStringLiteral("assets/images/icon-info.svg"), QStringLiteral("\u2139")},
        {QStringLiteral("assets/images/icon-bullhorn-variant.svg"), QStringLiteral("\u2709")},
        {QStringLiteral("assets/images/icon-donate.svg"), QStringLiteral("\u2665")},
        {QStringLiteral("assets/images/icon-admin-shield-half.svg"), QStringLiteral("\u26A0")},
        {QStringLiteral("assets/images/icon-admin-shield.svg"), QStringLiteral("\u26A0")},
        {QStringLiteral("bug"), QStringLiteral("\u2620")},
        {QStringLiteral("bug-outlined"), QStringLiteral("\u2622")},
        {QStringLiteral("sidebar"), QStringLiteral("\u25E7")},
        {QStringLiteral("web-page"), QStringLiteral("\u25A4")},
        {QStringLiteral("download"), QStringLiteral("\u2B07")},
        {QStringLiteral("check"), QStringLiteral("\u2713")},
        {QStringLiteral("close"), QStringLiteral("\u2715")},
        {QStringLiteral("power"), QStringLiteral("\u26A1")},
        {QStringLiteral("menu"), QStringLiteral("\u2630")},
        {QStringLiteral("menu-open"), QStringLiteral("\u2261")},
        {QStringLiteral("sparkle"), QStringLiteral("\u2726")},
        {QStringLiteral("eye"), QStringLiteral("\u25C9")},
        {QStringLiteral("eye-off"), QStringLiteral("\u25CE")},
        {QStringLiteral("play"), QStringLiteral("\u25B6")},
        {QStringLiteral("coffee"), QStringLiteral("\u2615")},
        {QStringLiteral("drag"), QStringLiteral("\u2725")},
        {QStringLiteral("restart"), QStringLiteral("\u21BB")},
    };
    return table;
}

// Replaces the alpha instead of multiplying it: a colour at 0.5 given 0.2 ends at 0.2, not 0.1.
// The clamp is there because setAlphaF accepts 0 to 1 only.
QColor withOpacity(const QColor& color, double opacity) {
    QColor result = color;
    result.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

// A snapshot taken from one source as a whole: the theme when it has a value, else the application
// palette. The two are not mixed, so a colour added to ToolbarColors needs a line in both
// branches.
ToolbarColors toolbarColors(ProviderContainer& container) {
    ToolbarColors colors;
    if (const ThemeState* state = themeState(container)) {
        const HalyxThemeData& data = state->themeData;
        const HalyxColorScheme& scheme = data.colorScheme;
        colors.primary = scheme.primary;
        colors.onPrimary = scheme.onPrimary;
        colors.onSurface = scheme.onSurface;
        colors.surface = scheme.surface;
        // A scheme may leave some roles unset, which shows as an invalid colour; those tested here
        // take a neighbouring role instead.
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
    const QPalette palette = QApplication::palette();
    colors.primary = palette.color(QPalette::Highlight);
    colors.onPrimary = palette.color(QPalette::HighlightedText);
    colors.onSurface = palette.color(QPalette::WindowText);
    colors.surface = palette.color(QPalette::Window);
    colors.surfaceContainer = palette.color(QPalette::Base);
    // QPalette has no role for success or error, so these are fixed colours. QColor drops the
    // alpha byte of a plain QRgb value, so both come out opaque.
    colors.success = QColor(0xFF00C853);
    colors.onSuccess = Qt::white;
    colors.tertiary = palette.color(QPalette::Link);
    colors.error = QColor(0xFFFC6300);
    colors.divider = palette.color(QPalette::Mid);
    colors.icon = palette.color(QPalette::ButtonText);
    colors.card = palette.color(QPalette::Base);
    return colors;
}

// Takes either a name from the table or the text to draw: "check" gives the tick, while a string
// that is no key is painted as it stands. A mistyped name therefore shows up as clipped text, not
// as an empty icon.
QIcon glyphIcon(const QString& glyph, const QColor& color, int size) {
    const auto found = toolbarGlyphs().find(glyph);
    const QString text = found != toolbarGlyphs().end() ? found->second : glyph;
    // Drawn at twice the size so it stays sharp on scaled screens.
    const qreal ratio = 2.0;
    // For size 18 the pixmap holds 36 x 36 device pixels. With the ratio set before the painter
    // opens, drawing still uses coordinates from 0 to 18.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QApplication::font();
    // Integer arithmetic leaves a small margin around the glyph: 20 gives 18 and 18 gives 16. Size
    // 1 would give 0, which setPixelSize rejects, hence the lower bound.
    font.setPixelSize(std::max(1, size * 9 / 10));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    painter.end();
    return QIcon(pixmap);
}

QIcon toolIcon(HalyxTools tool, const QColor& color, int size) {
    return glyphIcon(HalyxToolsUI::icon(tool).source, color, size);
}

ThemeModifiers storedThemeModifiers(ProviderContainer& container) {
    return themeModifiersFromJson(container.read(appSettings).themeModifiers);
}

// Both listeners run the same function, which reads settings and theme afresh, so it does not
// matter which of them changed. The container is captured by reference and must outlive the
// subscriptions.
void followGlitterAppearance(ProviderContainer& container, GlitterBackground* background) {
    auto apply = [&container, background] {
        const ThemeState* state = themeState(container);
        const HalyxColorScheme toolkitScheme =
            state ? state->themeData.colorScheme
                  : HalyxColorScheme::fromSeed(QApplication::palette().color(QPalette::Highlight), Brightness::dark);
        background->setAppearance(
            glitterAppearance(storedThemeModifiers(container), background->location(), state, toolkitScheme));
    };
    // Firing at once gives the background its first look. The theme listener below does not, since
    // this first run has already read the theme.
    container.listen(appSettings, background, [apply](const Settings&) { apply(); }, /*fireImmediately=*/true);
    container.listen(AppState::themeData, background, [apply](const AsyncValue<ThemeState>&) { apply(); });
}

// A name chosen in the settings wins over the theme's own. The theme is asked only under
// defaultName, and a theme name that is blank or missing gives the plain name.
QString appNameWithModifiers(ProviderContainer& container) {
    static const QString halyx = QStringLiteral("Halyx");
    const ThemeModifiers modifiers = storedThemeModifiers(container);
    switch (modifiers.appNameOverride) {
        case AppNameOverride::defaultName: {
            const ThemeState* state = themeState(container);
            if (state && state->themeData.extension.appNameOverride &&
                !state->themeData.extension.appNameOverride->trimmed().isEmpty()) {
                // Trimming serves the blank test alone; the name is returned with its spaces
                // intact.
                return *state->themeData.extension.appNameOverride;
            }
            return halyx;
        }
        case AppNameOverride::hegemony: return QStringLiteral("Hegemony Halyx");
        case AppNameOverride::tritachyon: return QStringLiteral("Tri-Halyx");
        case AppNameOverride::persean: return QStringLiteral("Persean Halyx");
        case AppNameOverride::sindrian: return QStringLiteral("Sindrian Halyx");
        case AppNameOverride::luddicChurch: return QStringLiteral("Halyx of Ludd");
        case AppNameOverride::luddicPath: return QStringLiteral("Pather Halyx");
        case AppNameOverride::pirates: return QStringLiteral("Pirate Halyx");
        case AppNameOverride::remnants: return QStringLiteral("HALYX-OMEGA");
        case AppNameOverride::pride: return QStringLiteral("Pride Halyx");
        case AppNameOverride::player: return QStringLiteral("Captain's Halyx");
        // Unlike defaultName, this choice keeps the plain name even when the theme brings one.
        case AppNameOverride::halyx: return halyx;
    }
    // Reached by a value that matches none of the cases above.
    return halyx;
}

QString appVersionText() { return QStringLiteral("v") + Constants::currentVersionText(); }
