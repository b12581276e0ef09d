#pragma once

#include "themes/halyx_theme.h"

#include <QColor>

#include <optional>

// Four status colours (success, warning, info, neutral), each a small group derived from one
// seed so that it suits the theme's brightness. Views use them for badges and status marks.

struct SemanticColorGroup {
    QColor color;        // the status colour itself
    QColor onColor;      // text and icons on it
    QColor container;    // a softer background
    QColor onContainer;  // text and icons on the container

    bool operator==(const SemanticColorGroup&) const = default;
};

struct SemanticColors {
    SemanticColorGroup info;
    SemanticColorGroup neutral;
    SemanticColorGroup success;
    SemanticColorGroup warning;

    bool operator==(const SemanticColors&) const = default;
};

// The seeds used when a theme names none.
struct DefaultSemanticSeeds {
    static QColor success() { return QColor(0x4C, 0xAF, 0x50); }
    static QColor warning() { return QColor(0xFD, 0xD8, 0x18); }
    static QColor info() { return QColor(0x21, 0x96, 0xF3); }
    static QColor neutral() { return QColor(0x9E, 0x9E, 0x9E); }
};

// The group of one seed: tones 40 / 100 / 90 / 10 of its tonal palette when light,
// 80 / 20 / 30 / 90 when dark.
SemanticColorGroup generateFromTonalPalette(const QColor& seed, Brightness brightness);

SemanticColors generateAllSemanticColors(Brightness brightness, const std::optional<QColor>& infoSeed,
                                         const std::optional<QColor>& neutralSeed,
                                         const std::optional<QColor>& successSeed,
                                         const std::optional<QColor>& warningSeed);
