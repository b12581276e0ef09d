/*
 * Builds the status colours by turning a seed into a tonal palette and picking four tones of it.
 * generateAllSemanticColors does this for the four seeds, with a default for an absent one.
 */
#include "themes/semantic_colors.h"

#include "themes/hct.h"

SemanticColorGroup generateFromTonalPalette(const QColor& seed, Brightness brightness) {
    const TonalPalette palette = TonalPalette::fromColor(seed);
    // In both branches the text tones sit far from their backgrounds: 40 against 100 and 90
    // against 10 when light.
    if (brightness == Brightness::light) {
        return {palette.tone(40), palette.tone(100), palette.tone(90), palette.tone(10)};
    }
    return {palette.tone(80), palette.tone(20), palette.tone(30), palette.tone(90)};
}

SemanticColors generateAllSemanticColors(Brightness brightness, const std::optional<QColor>& infoSeed,
                                         const std::optional<QColor>& neutralSeed,
                                         const std::optional<QColor>& successSeed,
                                         const std::optional<QColor>& warningSeed) {
    // The initializers follow the struct's order of info, neutral, success, warning. All four
    // share one type, so a swap would still compile.
    return SemanticColors{
        generateFromTonalPalette(infoSeed.value_or(DefaultSemanticSeeds::info()), brightness),
        generateFromTonalPalette(neutralSeed.value_or(DefaultSemanticSeeds::neutral()), brightness),
        generateFromTonalPalette(successSeed.value_or(DefaultSemanticSeeds::success()), brightness),
        generateFromTonalPalette(warningSeed.value_or(DefaultSemanticSeeds::warning()), brightness),
    };
}
