/*
 * Extracts a small colour palette from a mod's icon and turns it into a dark theme. Opaque pixels
 * are counted in a histogram of 5-bit channels, poor theme colours are dropped, and if too many
 * remain, median cut merges them into averaged swatches. Six targets then each claim the best
 * swatch left, in a fixed order. Decoding is handed to a background task and its result kept in a
 * cache keyed by path, whose mutex is held only for the lookup or the insert, not while waiting.
 * Theme building fills the roles that got no swatch from the current scheme.
 */
#include "themes/palette_theme.h"

#include "l10n/app_localizations.h"
#include "utils/color_utils.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// Near black, near white, or on the red "I line" where skin tones sit: such colours make poor
// theme colours.
bool isIgnored(const QColor& color) {
    const HslColor hsl = hslOf(color);
    if (hsl.lightness <= 0.05 || hsl.lightness >= 0.95) return true;
    // The red range is ignored only up to a saturation of 0.82, so a strong orange survives.
    return hsl.hue >= 10 && hsl.hue <= 37 && hsl.saturation <= 0.82;
}

// A colour with 5 bits per channel: rrrrrgggggbbbbb.
using Quantized = int;

int redOf(Quantized c) { return (c >> 10) & 0x1F; }
int greenOf(Quantized c) { return (c >> 5) & 0x1F; }
int blueOf(Quantized c) { return c & 0x1F; }

// The low three bits stay 0, so white (31 per channel) becomes 248 and not 255. Its lightness,
// 0.973, is still high enough for isIgnored to drop it.
QColor toColor(Quantized c) { return QColor(redOf(c) << 3, greenOf(c) << 3, blueOf(c) << 3); }

// A range of MedianCut's colour list with the channel limits of the colours in it. The limits and
// the population hold only after fit has run on the range.
struct ColorBox {
    int lower;  // indexes into the colour list, inclusive
    int upper;
    int population = 0;
    int minRed = 0, maxRed = 0, minGreen = 0, maxGreen = 0, minBlue = 0, maxBlue = 0;

    // Both limits count, so a box with a single colour has volume 1 and one with two different
    // colours at least 2.
    int volume() const { return (maxRed - minRed + 1) * (maxGreen - minGreen + 1) * (maxBlue - minBlue + 1); }
    bool canSplit() const { return upper - lower + 1 > 1; }
};

// Boxes are neighbouring ranges of one shared list, and splitting sorts only the range of its own
// box, so the others stay valid. The list must hold at least one colour, without duplicates, and
// each must be a key of the histogram, as at() throws otherwise.
class MedianCut {
public:
    MedianCut(std::vector<Quantized> colors, const std::map<Quantized, int>& histogram)
        : colors_(std::move(colors)), histogram_(histogram) {}

    std::vector<PaletteSwatch> run(int maximumColorCount) {
        std::vector<ColorBox> boxes{fit(ColorBox{0, static_cast<int>(colors_.size()) - 1})};
        while (static_cast<int>(boxes.size()) < maximumColorCount) {
            auto largest = std::max_element(boxes.begin(), boxes.end(),
                                            [](const ColorBox& a, const ColorBox& b) { return a.volume() < b.volume(); });
            // A box that cannot be split has the smallest possible volume, so if it is the
            // largest, no other box can be split either.
            if (!largest->canSplit()) break;
            // Copied because the slot is overwritten with the first half. That write must also
            // come before push_back, which may move the vector's storage and invalidate the
            // iterator.
            const ColorBox box = *largest;
            const auto [first, second] = split(box);
            *largest = first;
            boxes.push_back(second);
        }
        std::vector<PaletteSwatch> swatches;
        for (const ColorBox& box : boxes) {
            const PaletteSwatch swatch = average(box);
            // Averaging can land on an ignored colour even though none went in, so the test runs
            // again; the result can therefore be shorter than maximumColorCount.
            if (!isIgnored(swatch.color)) swatches.push_back(swatch);
        }
        return swatches;
    }

private:
    ColorBox fit(ColorBox box) const {
        box.population = 0;
        // The limits start inverted, so the first colour sets both ends of each channel.
        box.minRed = box.minGreen = box.minBlue = 31;
        box.maxRed = box.maxGreen = box.maxBlue = 0;
        for (int i = box.lower; i <= box.upper; ++i) {
            const Quantized c = colors_[static_cast<std::size_t>(i)];
            box.population += histogram_.at(c);
            box.minRed = std::min(box.minRed, redOf(c));
            box.maxRed = std::max(box.maxRed, redOf(c));
            box.minGreen = std::min(box.minGreen, greenOf(c));
            box.maxGreen = std::max(box.maxGreen, greenOf(c));
            box.minBlue = std::min(box.minBlue, blueOf(c));
            box.maxBlue = std::max(box.maxBlue, blueOf(c));
        }
        return box;
    }

    // Splits at the population's median along the box's longest side.
    std::pair<ColorBox, ColorBox> split(const ColorBox& box) {
        const int redRange = box.maxRed - box.minRed;
        const int greenRange = box.maxGreen - box.minGreen;
        const int blueRange = box.maxBlue - box.minBlue;
        // Blue is used only when it is strictly the longest side; on a tie red goes before green,
        // and green before blue.
        int (*primaryChannel)(Quantized) = blueOf;
        if (redRange >= greenRange && redRange >= blueRange) {
            primaryChannel = redOf;
        } else if (greenRange >= redRange && greenRange >= blueRange) {
            primaryChannel = greenOf;
        }
        auto begin = colors_.begin() + box.lower;
        auto end = colors_.begin() + box.upper + 1;
        // The split point is an index, so the range must be ordered by the chosen channel first.
        // Equal channels fall back to the whole value, which makes the order, and so the palette,
        // the same on every run.
        std::sort(begin, end, [primaryChannel](Quantized a, Quantized b) {
            const int ka = primaryChannel(a);
            const int kb = primaryChannel(b);
            return ka != kb ? ka < kb : a < b;
        });
        const int midPoint = box.population / 2;
        int count = 0;
        int splitPoint = box.lower;
        for (int i = box.lower; i <= box.upper; ++i) {
            count += histogram_.at(colors_[static_cast<std::size_t>(i)]);
            if (count >= midPoint) {
                // Stopping one short of the end leaves the second box at least one colour. With
                // populations 1, 1, 6 the midpoint 4 is reached only at the last colour, so the
                // cut moves back to after the second.
                splitPoint = std::min(box.upper - 1, i);
                break;
            }
        }
        return {fit(ColorBox{box.lower, splitPoint}), fit(ColorBox{splitPoint + 1, box.upper})};
    }

    // The mean weighted by pixel count: red 80 on three pixels and 160 on one gives 400 / 4 = 100.
    PaletteSwatch average(const ColorBox& box) const {
        double red = 0, green = 0, blue = 0;
        int population = 0;
        for (int i = box.lower; i <= box.upper; ++i) {
            const Quantized c = colors_[static_cast<std::size_t>(i)];
            const int count = histogram_.at(c);
            population += count;
            red += (redOf(c) << 3) * static_cast<double>(count);
            green += (greenOf(c) << 3) * static_cast<double>(count);
            blue += (blueOf(c) << 3) * static_cast<double>(count);
        }
        auto mean = [population](double sum) {
            return std::clamp(static_cast<int>(std::lround(sum / population)), 0, 255);
        };
        return {QColor(mean(red), mean(green), mean(blue)), population};
    }

    std::vector<Quantized> colors_;
    // Only a reference, so the caller's map must outlive this object.
    const std::map<Quantized, int>& histogram_;
};

// Limits are inclusive. The targets below are filled by position: minimum, target and maximum
// saturation, then the same for lightness.
struct PaletteTarget {
    double minSaturation = 0, targetSaturation = 0.5, maxSaturation = 1;
    double minLightness = 0, targetLightness = 0.5, maxLightness = 1;
};

constexpr double saturationWeight = 0.24;
constexpr double lightnessWeight = 0.52;
constexpr double populationWeight = 0.24;

const PaletteTarget lightVibrantTarget{0.35, 1.0, 1.0, 0.55, 0.74, 1.0};
const PaletteTarget vibrantTarget{0.35, 1.0, 1.0, 0.3, 0.5, 0.7};
const PaletteTarget darkVibrantTarget{0.35, 1.0, 1.0, 0.0, 0.26, 0.45};
const PaletteTarget lightMutedTarget{0.0, 0.3, 0.4, 0.55, 0.74, 1.0};
const PaletteTarget mutedTarget{0.0, 0.3, 0.4, 0.3, 0.5, 0.7};
const PaletteTarget darkMutedTarget{0.0, 0.3, 0.4, 0.0, 0.26, 0.45};

// Returns the highest-scoring swatch within the target's limits and adds it to used. The targets'
// ranges overlap, so without that list one colour could fill several roles.
std::optional<QColor> bestFor(const PaletteTarget& target, const QList<PaletteSwatch>& swatches, int dominantPopulation,
                              QList<QColor>& used) {
    const PaletteSwatch* best = nullptr;
    double bestScore = 0;
    for (const PaletteSwatch& swatch : swatches) {
        const HslColor hsl = hslOf(swatch.color);
        if (hsl.saturation < target.minSaturation || hsl.saturation > target.maxSaturation ||
            hsl.lightness < target.minLightness || hsl.lightness > target.maxLightness || used.contains(swatch.color)) {
            continue;
        }
        const double score = saturationWeight * (1.0 - std::abs(hsl.saturation - target.targetSaturation)) +
                             lightnessWeight * (1.0 - std::abs(hsl.lightness - target.targetLightness)) +
                             populationWeight * (dominantPopulation > 0
                                                     ? static_cast<double>(swatch.population) / dominantPopulation
                                                     : 0.0);
        // Only a strictly better score replaces the best, so on a tie the earlier swatch wins,
        // which is the more populous one as the caller sorts them.
        if (best == nullptr || score > bestScore) {
            best = &swatch;
            bestScore = score;
        }
    }
    if (best == nullptr) return std::nullopt;
    used.append(best->color);
    return best->color;
}

QMutex cacheMutex;
// Callers must hold cacheMutex for as long as they use the returned reference or an iterator into
// it.
QHash<QString, ColorPalette>& cache() {
    static QHash<QString, ColorPalette> palettes;
    return palettes;
}

std::optional<ColorPalette> decodeAndExtract(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0) {
        // Scales to 64 pixels wide before decoding, which bounds the work for large icons: 512 x
        // 256 becomes 64 x 32. The minimum of 1 matters for very flat images, where 1000 x 5 would
        // round to height 0.
        reader.setScaledSize(QSize(64, std::max(1, static_cast<int>(std::lround(64.0 * size.height() / size.width())))));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        Fimber::w(QStringLiteral("Couldn't decode icon for palette: %1").arg(path), reader.errorString());
        return std::nullopt;
    }
    return extractPalette(image);
}

}  // namespace

ColorPalette extractPalette(const QImage& source, int maximumColorCount) {
    // Gives every pixel the 32-bit QRgb layout that the scan line cast below relies on, with
    // colours not multiplied by alpha.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::map<Quantized, int> histogram;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // The transparent surroundings of an icon are not part of its colours.
            if (qAlpha(pixel) < 128) continue;
            // Packs the top five bits of each channel: (200, 100, 50) becomes 25, 12, 6 and so
            // 25990.
            const Quantized c = ((qRed(pixel) >> 3) << 10) | ((qGreen(pixel) >> 3) << 5) | (qBlue(pixel) >> 3);
            ++histogram[c];
        }
    }
    std::vector<Quantized> colors;
    for (const auto& [color, count] : histogram) {
        if (!isIgnored(toColor(color))) colors.push_back(color);
    }

    std::vector<PaletteSwatch> swatches;
    if (static_cast<int>(colors.size()) <= maximumColorCount) {
        for (const Quantized c : colors) swatches.push_back({toColor(c), histogram.at(c)});
    } else {
        swatches = MedianCut(colors, histogram).run(maximumColorCount);
    }
    // Puts the dominant swatch first, as the code below expects; the stable sort keeps equal
    // populations in a repeatable order.
    std::stable_sort(swatches.begin(), swatches.end(),
                     [](const PaletteSwatch& a, const PaletteSwatch& b) { return a.population > b.population; });

    ColorPalette palette;
    palette.swatches = QList<PaletteSwatch>(swatches.begin(), swatches.end());
    // Reached when all pixels are transparent or ignored; first() needs a non-empty list.
    if (palette.swatches.isEmpty()) return palette;
    palette.dominantColor = palette.swatches.first().color;
    const int dominantPopulation = palette.swatches.first().population;
    QList<QColor> used;
    // The order decides who gets a contested colour, since each call removes its choice for the
    // later ones. The dominant colour is not marked as used and may fill one of these roles too.
    palette.lightVibrantColor = bestFor(lightVibrantTarget, palette.swatches, dominantPopulation, used);
    palette.vibrantColor = bestFor(vibrantTarget, palette.swatches, dominantPopulation, used);
    palette.darkVibrantColor = bestFor(darkVibrantTarget, palette.swatches, dominantPopulation, used);
    palette.lightMutedColor = bestFor(lightMutedTarget, palette.swatches, dominantPopulation, used);
    palette.mutedColor = bestFor(mutedTarget, palette.swatches, dominantPopulation, used);
    palette.darkMutedColor = bestFor(darkMutedTarget, palette.swatches, dominantPopulation, used);
    return palette;
}

std::optional<ColorPalette> ModIconPalettes::cached(const QString& iconPath) {
    const QMutexLocker lock(&cacheMutex);
    const auto found = cache().constFind(iconPath);
    if (found == cache().constEnd()) return std::nullopt;
    // The copy is made while the lock is still held, so the caller's palette does not depend on
    // later inserts.
    return *found;
}

QCoro::Task<std::optional<ColorPalette>> ModIconPalettes::generatePalette(std::optional<QString> iconPath) {
    if (!iconPath || iconPath->isEmpty()) co_return std::nullopt;
    if (std::optional<ColorPalette> known = cached(*iconPath)) co_return known;
    // The task captures its own copy of the path and so does not rely on this coroutine's
    // parameter.
    const QString path = *iconPath;
    auto decode = [path] { return decodeAndExtract(path); };
    // Named locals: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<std::optional<ColorPalette>> decoding = runInBackground(std::move(decode));
    // No lock is held here, so two calls for the same new path may both decode it; the later
    // insert simply replaces the earlier.
    std::optional<ColorPalette> palette = co_await std::move(decoding);
    // Failures are not cached, so the next call tries the file again. A decoded icon without
    // usable colours is cached, as an empty palette.
    if (!palette) co_return std::nullopt;
    Fimber::v([path] { return QStringLiteral("Generated palette for ") + path; });
    {
        const QMutexLocker lock(&cacheMutex);
        cache().insert(path, *palette);
    }
    co_return palette;
}

std::optional<HalyxTheme> toHalyxTheme(const std::optional<ColorPalette>& palette,
                                       const HalyxColorScheme& currentScheme) {
    if (!palette || !palette->hasColors()) return std::nullopt;
    auto first = [](std::initializer_list<std::optional<QColor>> candidates, const QColor& fallback) {
        for (const std::optional<QColor>& candidate : candidates) {
            if (candidate) return *candidate;
        }
        return fallback;
    };
    HalyxTheme theme;
    theme.id = QStringLiteral("palette");
    theme.displayName = appText("themes.palette.displayName"_msg);
    theme.isDark = true;
    theme.primary = first({palette->dominantColor}, currentScheme.primary);
    // Surface and surfaceContainer prefer opposite dark swatches so that they differ when both
    // exist; if only one does, both take it.
    theme.surface = first({palette->darkVibrantColor, palette->darkMutedColor}, currentScheme.surface);
    theme.onSurface = first({palette->lightVibrantColor, palette->lightMutedColor}, currentScheme.onSurface);
    theme.surfaceContainer =
        first({palette->darkMutedColor, palette->darkVibrantColor}, currentScheme.surfaceContainer);
    theme.secondary = first({palette->vibrantColor}, currentScheme.secondary);
    return theme;
}
