#pragma once

#include <QColor>
#include <QMap>
#include <QString>

// "#aarrggbb" in lower case; without the "#" when `leadingHashSign` is false.
QString toHex(const QColor& color, bool leadingHashSign = true);

// A ten-shade swatch around one colour: `shades` holds the keys 50, 100, 200, ... 900,
// lighter below 500 and darker above it; `primary` is the colour it was made from.
struct MaterialColor {
    QColor primary;
    QMap<int, QColor> shades;
};

MaterialColor createMaterialColor(const QColor& color);
