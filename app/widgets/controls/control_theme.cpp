/*
 * Picks the theme for a control: the loaded one from its root's container, otherwise a shared
 * fallback built from the application palette.
 */
#include "widgets/controls/control_theme.h"

#include "halyx/app_state.h"
#include "themes/theme_manager.h"
#include "widgets/controls/app_root.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

const HalyxThemeData& controlThemeData(const QWidget* widget) {
    if (ProviderContainer* container = AppRoot::containerOf(const_cast<QWidget*>(widget))) {
        if (const ThemeState* state = container->read(AppState::themeData).valueOrNull()) return state->themeData;
    }
    // Made once per palette: controls of long lists read it on every paint.
    static HalyxThemeData fallback;
    static qint64 paletteKey = -1;
    const QPalette palette = QApplication::palette();
    // The cache key changes when the palette does, so the fallback is rebuilt only then,
    // overwriting the object earlier callers refer to.
    if (palette.cacheKey() != paletteKey) {
        paletteKey = palette.cacheKey();
        fallback = tooltipThemeData(nullptr);
    }
    return fallback;
}

QColor colorWithOpacity(QColor color, double opacity) {
    // Multiplies the existing alpha: 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}
