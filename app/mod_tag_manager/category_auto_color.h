#pragma once

// The colour a new category gets when the player chose none: a palette colour whose hue is
// far from every colour in use, else the middle of the widest gap between the hues in use.

#include "mod_tag_manager/category.h"

#include <QColor>
#include <QList>

// The palette, in the order it is tried (opaque ARGB). The built-in categories use all twelve.
const QList<QRgb>& categoryAutoColorPalette();

// The hue of `color` in degrees [0, 360) by the standard RGB-to-HSL conversion; 0 for grey.
double categoryColorHue(const QColor& color);

// The distance between the two hues in degrees, the shorter way round (0 to 180).
double categoryColorDistance(const QColor& a, const QColor& b);

// 0xFF4CAF50 when no category has a colour; else the first palette colour no used colour
// comes nearer than 30 degrees of hue to; else pickByHueGap of the used colours.
QColor pickAutoColor(const QList<Category>& categories);

// Saturation and lightness 0.55, at the middle of the widest gap between the used hues (the
// first of equal gaps in ascending hue order), opaque.
QColor pickByHueGap(const QList<QColor>& usedColors);
