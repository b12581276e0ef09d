/*
 * Turns a QColor into text, a shade table or numbers. The contrast ratio builds on the relative
 * luminance; the other conversions stand alone. No state is shared, so calls may come in any
 * order.
 */
#include "utils/color_utils.h"

#include <algorithm>
#include <cmath>

// Each channel is zero-padded to two digits, alpha first: opaque (255, 128, 0) gives ffff8000
// after the sign.
QString toHex(const QColor& color, bool leadingHashSign) {
    const QString hex = QStringLiteral("%1%2%3%4")
                            .arg(color.alpha(), 2, 16, QLatin1Char('0'))
                            .arg(color.red(), 2, 16, QLatin1Char('0'))
                            .arg(color.green(), 2, 16, QLatin1Char('0'))
                            .arg(color.blue(), 2, 16, QLatin1Char('0'));
    return leadingHashSign ? QStringLiteral("#%1").arg(hex) : hex;
}

MaterialColor createMaterialColor(const QColor& color) {
    static constexpr double strengths[] = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    auto shade = [](int channel, double delta) {
        // A positive delta moves the channel towards 255, a negative one towards 0. Channel 100
        // becomes 170 at strength 0.05 and 60 at 0.9.
        const double shift = delta < 0 ? channel * delta : (255 - channel) * delta;
        return static_cast<int>((channel + std::lround(shift)) & 0xFF);
    };

    MaterialColor swatch{color, {}};
    for (const double strength : strengths) {
        const double delta = 0.5 - strength;
        // Rounding keeps a product just under a whole number from truncating to the wrong key.
        // Shades are opaque even when the primary is not.
        swatch.shades.insert(static_cast<int>(std::lround(strength * 1000)),
                             QColor(shade(color.red(), delta), shade(color.green(), delta),
                                    shade(color.blue(), delta), 255));
    }
    return swatch;
}

HslColor hslOf(const QColor& color) {
    const QColor rgb = color.toRgb();
    const double r = rgb.red() / 255.0;
    const double g = rgb.green() / 255.0;
    const double b = rgb.blue() / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    double hue = 0;
    if (delta != 0) {
        if (max == r) {
            // Negative when blue exceeds green: (255, 0, 128) gives about -30, wrapped to 330
            // below.
            hue = 60.0 * std::fmod((g - b) / delta, 6.0);
        } else if (max == g) {
            hue = 60.0 * ((b - r) / delta + 2);
        } else {
            hue = 60.0 * ((r - g) / delta + 4);
        }
        if (hue < 0) hue += 360.0;
    }
    const double lightness = (max + min) / 2;
    const double saturation =
        lightness == 1.0 ? 0.0 : std::clamp(delta / (1.0 - std::abs(2.0 * lightness - 1.0)), 0.0, 1.0);
    return {hue, saturation, lightness};
}

double relativeLuminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Putting the larger luminance on top makes the argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
