/*
 * Derives the app's extra theme values from a theme's seeds and blends two sets of them during an
 * animated theme change. Building copies the flags and texts from the theme and unpacks four
 * generated colour groups into flat fields. Blending sends each of those colour fields through the
 * channel blend, while the flags and texts switch over as a whole. Both return new values and
 * leave their inputs as they were.
 */
#include "themes/halyx_theme_extension.h"

#include <algorithm>
#include <cmath>

QColor lerpColor(const QColor& from, const QColor& to, double t) {
    // Rounding NaN to an integer has no defined result, so NaN counts as the end of the blend;
    // lerp agrees by taking the other's texts.
    if (std::isnan(t)) t = 1.0;
    auto channel = [t](int a, int b) {
        // Halves round away from zero: 10 to 20 at t = 0.25 gives 12.5, stored as 13. From 100 to
        // 250 at t = 1.5 gives 325, cut to 255.
        return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

HalyxThemeExtension HalyxThemeExtension::build(const HalyxTheme& theme, Brightness brightness) {
    const SemanticColors groups =
        generateAllSemanticColors(brightness, theme.infoSeed, theme.neutralSeed, theme.successSeed, theme.warningSeed);
    HalyxThemeExtension extension;
    extension.rainbowAccent = theme.rainbowAccent;
    extension.iconAsset = theme.iconAsset;
    extension.iconGradient = theme.iconGradient;
    extension.appNameOverride = theme.appNameOverride;
    extension.success = groups.success.color;
    extension.onSuccess = groups.success.onColor;
    extension.successContainer = groups.success.container;
    extension.onSuccessContainer = groups.success.onContainer;
    extension.warning = groups.warning.color;
    extension.onWarning = groups.warning.onColor;
    extension.warningContainer = groups.warning.container;
    extension.onWarningContainer = groups.warning.onContainer;
    extension.info = groups.info.color;
    extension.onInfo = groups.info.onColor;
    extension.infoContainer = groups.info.container;
    extension.onInfoContainer = groups.info.onContainer;
    extension.neutral = groups.neutral.color;
    extension.onNeutral = groups.neutral.onColor;
    extension.neutralContainer = groups.neutral.container;
    extension.onNeutralContainer = groups.neutral.onContainer;
    return extension;
}

HalyxThemeExtension HalyxThemeExtension::lerp(const std::optional<HalyxThemeExtension>& other, double t) const {
    if (!other) return *this;
    const bool takeOther = std::isnan(t) || t >= 0.5;
    const HalyxThemeExtension& texts = takeOther ? *other : *this;
    HalyxThemeExtension result;
    result.rainbowAccent = texts.rainbowAccent;
    result.iconAsset = texts.iconAsset;
    result.iconGradient = texts.iconGradient;
    result.appNameOverride = texts.appNameOverride;
    // A colour field missing from this table would stay a default, invalid QColor in the result.
    QColor HalyxThemeExtension::*colors[] = {
        &HalyxThemeExtension::success,   &HalyxThemeExtension::onSuccess,
        &HalyxThemeExtension::successContainer, &HalyxThemeExtension::onSuccessContainer,
        &HalyxThemeExtension::warning,   &HalyxThemeExtension::onWarning,
        &HalyxThemeExtension::warningContainer, &HalyxThemeExtension::onWarningContainer,
        &HalyxThemeExtension::info,      &HalyxThemeExtension::onInfo,
        &HalyxThemeExtension::infoContainer,    &HalyxThemeExtension::onInfoContainer,
        &HalyxThemeExtension::neutral,   &HalyxThemeExtension::onNeutral,
        &HalyxThemeExtension::neutralContainer, &HalyxThemeExtension::onNeutralContainer,
    };
    for (QColor HalyxThemeExtension::*color : colors) result.*color = lerpColor(this->*color, (*other).*color, t);
    return result;
}
