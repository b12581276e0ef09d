/*
 * Derives a full set of colour roles from one seed colour. The seed is reduced to its hue, the hue
 * gives five palettes beside a fixed error palette, and each role then takes one tone from a
 * palette according to the brightness.
 */
#include "themes/color_scheme.h"

#include "themes/hct.h"

#include <cmath>

namespace {

double wrappedDegrees(double degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and the next line turns it into 330.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

}  // namespace

HalyxColorScheme HalyxColorScheme::fromSeed(const QColor& seed, Brightness brightness) {
    // Only the hue is read from this, so two seeds of equal hue give the same scheme however vivid
    // or dark they are.
    const Hct source = Hct::fromColor(seed);
    const TonalPalette primary(source.hue(), 36.0);
    const TonalPalette secondary(source.hue(), 16.0);
    // The turn can pass the full circle: hue 330 gives 390, which wraps to 30.
    const TonalPalette tertiary(wrappedDegrees(source.hue() + 60.0), 24.0);
    const TonalPalette neutral(source.hue(), 6.0);
    const TonalPalette neutralVariant(source.hue(), 8.0);
    // Independent of the seed, so errors look the same in each scheme of one brightness.
    const TonalPalette error(25.0, 84.0);
    const bool dark = brightness == Brightness::dark;
    // Tone of a role: light value, dark value.
    auto pick = [dark](const TonalPalette& palette, int light, int darkTone) {
        return palette.tone(dark ? darkTone : light);
    };

    HalyxColorScheme s;
    s.brightness = brightness;
    s.primary = pick(primary, 40, 80);
    s.onPrimary = pick(primary, 100, 20);
    s.primaryContainer = pick(primary, 90, 30);
    s.onPrimaryContainer = pick(primary, 10, 90);
    s.secondary = pick(secondary, 40, 80);
    s.onSecondary = pick(secondary, 100, 20);
    s.secondaryContainer = pick(secondary, 90, 30);
    s.onSecondaryContainer = pick(secondary, 10, 90);
    s.tertiary = pick(tertiary, 40, 80);
    s.onTertiary = pick(tertiary, 100, 20);
    s.tertiaryContainer = pick(tertiary, 90, 30);
    s.onTertiaryContainer = pick(tertiary, 10, 90);
    s.error = pick(error, 40, 80);
    s.onError = pick(error, 100, 20);
    s.errorContainer = pick(error, 90, 30);
    s.onErrorContainer = pick(error, 10, 90);
    s.surface = pick(neutral, 98, 6);
    s.onSurface = pick(neutral, 10, 90);
    s.surfaceDim = pick(neutral, 87, 6);
    s.surfaceBright = pick(neutral, 98, 24);
    s.surfaceContainerLowest = pick(neutral, 100, 4);
    s.surfaceContainerLow = pick(neutral, 96, 10);
    s.surfaceContainer = pick(neutral, 94, 12);
    s.surfaceContainerHigh = pick(neutral, 92, 17);
    s.surfaceContainerHighest = pick(neutral, 90, 22);
    s.onSurfaceVariant = pick(neutralVariant, 30, 80);
    s.outline = pick(neutralVariant, 50, 60);
    s.outlineVariant = pick(neutralVariant, 80, 30);
    s.shadow = neutral.tone(0);
    s.scrim = neutral.tone(0);
    s.inverseSurface = pick(neutral, 20, 90);
    s.onInverseSurface = pick(neutral, 95, 20);
    // The primary tones swapped: a light scheme gets the 80 that primary has in a dark one, and
    // the reverse.
    s.inversePrimary = pick(primary, 80, 40);
    // Copies a role set above, so it has to stay after the assignment of primary.
    s.surfaceTint = s.primary;
    return s;
}
