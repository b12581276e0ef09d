#pragma once

#include <QColor>

// The HCT colour space of Material Design 3: hue and chroma from the CAM16 colour appearance
// model (sRGB viewed under the standard conditions: D65 white, a mid-grey background, average
// surround), tone from CIE L*. Holding hue and chroma while moving tone gives the same colour
// lighter or darker, which is what tonal palettes are made of.

// CAM16 hue (degrees, 0 to 360) and chroma of an opaque sRGB colour.
struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;  // lightness

    static Cam16 fromColor(const QColor& color);
};

class Hct {
public:
    static Hct fromColor(const QColor& color);
    // The sRGB colour nearest to the given hue and chroma at exactly the given tone: chroma is
    // reduced until the colour fits in sRGB; hue and tone are kept.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    QColor toColor() const { return color_; }

private:
    Hct(const QColor& color, double hue, double chroma, double tone)
        : color_(color), hue_(hue), chroma_(chroma), tone_(tone) {}
    QColor color_;
    double hue_;
    double chroma_;
    double tone_;
};

// One hue and chroma at every tone from 0 (black) to 100 (white).
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    static TonalPalette fromColor(const QColor& color);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    // Opaque colour of the tone (0 to 100).
    QColor tone(int tone) const;

private:
    double hue_;
    double chroma_;
};

namespace hct_detail {
// The sRGB colour of the given hue (degrees), chroma and L*; exposed for tests.
QColor solveToColor(double hueDegrees, double chroma, double lstar);
double lstarFromColor(const QColor& color);
double yFromLstar(double lstar);
}  // namespace hct_detail
