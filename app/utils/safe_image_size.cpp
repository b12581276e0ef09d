/*
 * Computes one scale for both sides from the tighter limit: 4000 × 2000 under 1000 × 1000 takes
 * 0.25 and gives 1000 × 500.
 */
#include "utils/safe_image_size.h"

#include <algorithm>
#include <cmath>

QSize calculateSafeImageSize(const QSize& size, int maxWidth, int maxHeight) {
    const double width = std::max(size.width(), 0);
    const double height = std::max(size.height(), 0);
    // A side of no pixels sets no bound on the scale.
    double scale = 1;
    if (width > 0) scale = std::min(scale, maxWidth / width);
    if (height > 0) scale = std::min(scale, maxHeight / height);
    // A negative limit would give a negative scale; from zero, both sides become one pixel.
    scale = std::max(scale, 0.0);
    const auto side = [scale](double pixels) { return std::max(1, static_cast<int>(std::floor(pixels * scale))); };
    return {side(width), side(height)};
}
