#pragma once

#include <QColor>
#include <QMap>
#include <QString>

// A colour by the standard RGB-to-HSL conversion at full precision: hue in degrees [0, 360),
// 0 for grey (QColor's own hue has 1/100-degree steps and is -1 for grey); saturation and
// lightness from 0 to 1.
struct HslColor {
    double hue;
    double saturation;
    double lightness;
};

HslColor hslOf(const QColor& color);

// The WCAG 2 relative luminance of a colour, alpha left out.
double relativeLuminance(const QColor& color);
// The contrast ratio of two opaque colours by their relative luminance, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// "#aarrggbb" in lower case; without the "#" when `leadingHashSign` is false.
QString toHex(const QColor& color, bool leadingHashSign = true);

// A ten-shade swatch around one colour: `shades` holds the keys 50, 100, 200, ... 900,
// lighter below 500 and darker above it; `primary` is the colour it was made from.
struct MaterialColor {
    QColor primary;
    QMap<int, QColor> shades;
};

MaterialColor createMaterialColor(const QColor& color);
