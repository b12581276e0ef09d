#pragma once

// The colours of tooltip frames, worked out from the theme in force.

#include "themes/theme_conversion.h"
#include "utils/tooltip_placement.h"

#include <QColor>

#include <optional>

struct TooltipFrameColors {
    QColor background;
    QColor border;
    // The colour of the content's body text; none keeps the theme's own.
    std::optional<QColor> text;

    bool operator==(const TooltipFrameColors&) const = default;
};

// A plain frame: the theme's card colour with a border in its secondary colour.
TooltipFrameColors tooltipFrameColors(const HalyxThemeData& theme);

// The game-style frame: the lowest surface container (the surface when the scheme has none)
// at alpha 230, a border in the secondary colour at alpha 150, and body text in on-inverse-
// surface (surface when the scheme has none) on a light theme, on-surface on a dark one.
TooltipFrameColors starsectorTooltipColors(const HalyxThemeData& theme);

// Warning yellow or error orange for the text; none for `none`.
std::optional<QColor> tooltipWarningTextColor(TooltipWarningLevel level);

// The frame border of a warning or error tooltip: the scheme's on-secondary-container (on-
// secondary when it has none) at half opacity; none for `none`.
std::optional<QColor> tooltipWarningBorderColor(const HalyxColorScheme& scheme, TooltipWarningLevel level);
