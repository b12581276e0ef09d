#pragma once

#include "themes/halyx_theme.h"
#include "themes/semantic_colors.h"

#include "utils/color_utils.h"

#include <QColor>
#include <QString>

#include <optional>

// The app's own values that every converted theme carries beside the toolkit's colours: the
// rainbow accent, the app icon, the app-name override and the four status colour groups.
struct HalyxThemeExtension {
    bool rainbowAccent = false;
    std::optional<QString> iconAsset;
    std::optional<QString> iconGradient;
    std::optional<QString> appNameOverride;
    QColor success;
    QColor onSuccess;
    QColor successContainer;
    QColor onSuccessContainer;
    QColor warning;
    QColor onWarning;
    QColor warningContainer;
    QColor onWarningContainer;
    QColor info;
    QColor onInfo;
    QColor infoContainer;
    QColor onInfoContainer;
    QColor neutral;
    QColor onNeutral;
    QColor neutralContainer;
    QColor onNeutralContainer;

    bool operator==(const HalyxThemeExtension&) const = default;

    // The extension of a theme for one brightness: the flags and texts of the theme, the
    // status groups from its seeds (or the default seeds).
    static HalyxThemeExtension build(const HalyxTheme& theme, Brightness brightness);

    SemanticColorGroup successGroup() const { return {success, onSuccess, successContainer, onSuccessContainer}; }
    SemanticColorGroup warningGroup() const { return {warning, onWarning, warningContainer, onWarningContainer}; }
    SemanticColorGroup infoGroup() const { return {info, onInfo, infoContainer, onInfoContainer}; }
    SemanticColorGroup neutralGroup() const { return {neutral, onNeutral, neutralContainer, onNeutralContainer}; }

    // For animated theme changes: the other's flags and texts from t = 0.5 on (and for a t
    // that is not a number), each colour blended at t. Without another extension, this one.
    HalyxThemeExtension lerp(const std::optional<HalyxThemeExtension>& other, double t) const;
};

// The linear blend of two colours' channels (alpha too) at t, each channel rounded and kept
// within 0..255 (a t beyond 0..1 overshoots, as animation curves may ask).
QColor lerpColor(const QColor& from, const QColor& to, double t);
