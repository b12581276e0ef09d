/*
 * Scales a font in whichever unit sized it.
 */
#include "widgets/controls/scaled_font.h"

#include <QtGlobal>

#include <algorithm>

QFont scaledFont(QFont font, qreal factor) {
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else if (font.pixelSize() > 0) {
        // Pixel sizes are whole and above 0: 1 × 0.4 rounds to 0, so becomes 1.
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    }
    return font;
}
