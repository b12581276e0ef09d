#pragma once

#include "themes/halyx_theme.h"

#include <QColor>

// The colour roles of a Material 3 colour scheme. Every page draws with these roles; the
// conversion of a theme fills them from the theme's colours and a scheme derived from its
// primary colour.
struct HalyxColorScheme {
    Brightness brightness = Brightness::dark;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    bool operator==(const HalyxColorScheme&) const = default;

    // The Material 3 "tonal spot" scheme of a seed colour at standard contrast: the seed's hue
    // at chroma 36 (primary), 16 (secondary), 6 and 8 (neutrals), the hue turned by 60 degrees
    // at chroma 24 (tertiary), and the error palette of hue 25 at chroma 84, each role taking
    // its fixed tone for the brightness.
    static HalyxColorScheme fromSeed(const QColor& seed, Brightness brightness);
};
