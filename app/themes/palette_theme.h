#pragma once

#include "themes/color_scheme.h"
#include "themes/halyx_theme.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Views that show one mod can colour themselves after the mod's icon: a palette of the icon is
// extracted once per process and turned into a dark theme.

// One representative colour of an image and how many of its pixels it stands for.
struct PaletteSwatch {
    QColor color;
    int population = 0;
    bool operator==(const PaletteSwatch&) const = default;
};

// The palette of an image: its representative colours, the most common one, and the colours
// that best fit each of the six targets (vibrant or muted, each light, normal or dark). A target
// that no colour fits is absent; each colour serves at most one target.
struct ColorPalette {
    QList<PaletteSwatch> swatches;  // most common first
    std::optional<QColor> dominantColor;
    std::optional<QColor> lightVibrantColor;
    std::optional<QColor> vibrantColor;
    std::optional<QColor> darkVibrantColor;
    std::optional<QColor> lightMutedColor;
    std::optional<QColor> mutedColor;
    std::optional<QColor> darkMutedColor;

    bool operator==(const ColorPalette&) const = default;
    bool hasColors() const { return !swatches.isEmpty(); }
};

// Extracts up to `maximumColorCount` colours by median cut over 5-bit colours, leaving out
// pixels that are mostly transparent and colours that are near black, near white or on the
// red "I line" of skin tones; then scores the colours against the six targets.
ColorPalette extractPalette(const QImage& image, int maximumColorCount = 16);

// The palettes of mod icons, by icon path, for the whole process. Entries are only added.
class ModIconPalettes {
public:
    // The icon's palette: the cached one, else extracted from the icon decoded 64 pixels wide
    // (then cached). No path, an empty path or an icon that cannot be decoded gives none, and
    // nothing is cached for it.
    static QCoro::Task<std::optional<ColorPalette>> generatePalette(std::optional<QString> iconPath);
    static std::optional<ColorPalette> cached(const QString& iconPath);
};

// A dark theme "palette" from an icon's palette, filling gaps from the current scheme; none
// without a palette or for a palette without colours.
std::optional<HalyxTheme> toHalyxTheme(const std::optional<ColorPalette>& palette,
                                       const HalyxColorScheme& currentScheme);
