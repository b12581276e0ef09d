/*
 * Works out tooltip colours from a converted theme. Colours the scheme may lack pass through one
 * fallback helper, and the functions keep no state.
 */
#include "themes/tooltip_colors.h"

namespace {

QColor withAlphaValue(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// A default-constructed QColor is invalid, which is how an absent scheme colour shows up here.
QColor orFallback(const QColor& color, const QColor& fallback) { return color.isValid() ? color : fallback; }

}  // namespace

TooltipFrameColors tooltipFrameColors(const HalyxThemeData& theme) {
    return TooltipFrameColors{theme.cardColor, theme.colorScheme.secondary, std::nullopt};
}

TooltipFrameColors starsectorTooltipColors(const HalyxThemeData& theme) {
    const HalyxColorScheme& scheme = theme.colorScheme;
    const QColor text = theme.brightness == Brightness::light ? orFallback(scheme.onInverseSurface, scheme.surface)
                                                              : scheme.onSurface;
    // The alphas are set on copies, so the theme's own colours stay opaque or not as they were.
    return TooltipFrameColors{withAlphaValue(orFallback(scheme.surfaceContainerLowest, scheme.surface), 230),
                              withAlphaValue(scheme.secondary, 150), text};
}

std::optional<QColor> tooltipWarningTextColor(TooltipWarningLevel level) {
    switch (level) {
        case TooltipWarningLevel::none: return std::nullopt;
        case TooltipWarningLevel::warning: return QColor::fromRgba(0xFFFDD418);
        case TooltipWarningLevel::error: return QColor::fromRgba(0xFFFC6300);
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return std::nullopt;
}

std::optional<QColor> tooltipWarningBorderColor(const HalyxColorScheme& scheme, TooltipWarningLevel level) {
    if (level == TooltipWarningLevel::none) return std::nullopt;
    QColor border = orFallback(scheme.onSecondaryContainer, scheme.onSecondary);
    border.setAlphaF(0.5);
    return border;
}
