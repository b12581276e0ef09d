/*
 * Chooses a colour by comparing hues alone, so saturation and lightness play no part in what
 * counts as near. pickAutoColor collects the colours in use and tries the palette in order; once
 * each entry has a close neighbour it hands the same list to pickByHueGap, which computes a new
 * hue.
 */
#include "mod_tag_manager/category_auto_color.h"

#include "utils/color_utils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double nearHueDegrees = 30.0;
constexpr QRgb firstColor = 0xFF4CAF50;

}  // namespace

const QList<QRgb>& categoryAutoColorPalette() {
    static const QList<QRgb> palette = {0xFF4CAF50, 0xFF2196F3, 0xFFFF9800, 0xFF9C27B0, 0xFFE91E63, 0xFF009688,
                                        0xFFFF5722, 0xFF3F51B5, 0xFFCDDC39, 0xFF00BCD4, 0xFF795548, 0xFF607D8B};
    return palette;
}

double categoryColorHue(const QColor& color) { return hslOf(color).hue; }

double categoryColorDistance(const QColor& a, const QColor& b) {
    const double difference = std::fabs(categoryColorHue(a) - categoryColorHue(b));
    // Hue is a circle: 350 and 10 differ by 340, but the shorter way round is 20.
    return std::min(difference, 360.0 - difference);
}

QColor pickAutoColor(const QList<Category>& categories) {
    QList<QColor> used;
    for (const Category& category : categories) {
        if (category.color) used.append(*category.color);
    }
    if (used.isEmpty()) return QColor::fromRgba(firstColor);
    for (const QRgb argb : categoryAutoColorPalette()) {
        const QColor candidate = QColor::fromRgba(argb);
        const bool near = std::any_of(used.begin(), used.end(), [&](const QColor& color) {
            return categoryColorDistance(candidate, color) < nearHueDegrees;
        });
        if (!near) return candidate;
    }
    return pickByHueGap(used);
}

QColor pickByHueGap(const QList<QColor>& usedColors) {
    QList<double> hues;
    hues.reserve(usedColors.size());
    for (const QColor& color : usedColors) hues.append(categoryColorHue(color));
    std::sort(hues.begin(), hues.end());
    double bestStart = 0.0;
    double bestGap = 0.0;
    for (qsizetype i = 0; i < hues.size(); ++i) {
        // The last hue is paired with the first one turn later. Hues 100, 200 and 300 give gaps
        // 100, 100 and 160; a single hue gets a gap of 360.
        const double next = i + 1 < hues.size() ? hues[i + 1] : hues.first() + 360.0;
        const double gap = next - hues[i];
        if (gap > bestGap) {
            bestGap = gap;
            bestStart = hues[i];
        }
    }
    // The middle can pass the full turn: 300 + 80 = 380 becomes 20.
    const double hue = std::fmod(bestStart + bestGap / 2.0, 360.0);
    return storedCategoryColor(QColor::fromHslF(static_cast<float>(hue / 360.0), 0.55f, 0.55f));
}
